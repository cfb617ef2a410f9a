#pragma once
// The sample written to a fresh folder and opened in a shown main window,
// frame 1's globs found and camera 1 current: what the tests of the views
// over the sample start from. A fixture takes it in beside its test base.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/Shell.h>

#include <memory>

#include "app/sample/SampleProject.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"

namespace pvtest {

struct ShownSample : MainWindowFixture {
  // Writes the sample of settings (2 cameras and 4 frames unless changed
  // before) and opens it in a shell of that size, at the screen's corner
  // when asked; fatal failures through gtest.
  void openSample(Dimension width, Dimension height, bool atCorner = false) {
    VtGlobalExceptionHandler().clear();
    settings.cameras = 2;
    settings.frames = 4;
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), settings));
    ASSERT_TRUE(showMainWindow(atCorner ? cornerShell(width, height) : sizedShell(width, height), false));
    ASSERT_TRUE(waitForGL());
    testing::internal::CaptureStderr();
    const bool opened = window->openProject(VtStr(dir.file(kSampleProjectFile).c_str()));
    drain();
    set = mw->cameraSets.current;
    if (opened && set) mw->findGlobs(5, nullptr, 1, 1);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened);
    ASSERT_TRUE(set);
    set->currentCamera = 0;
  }
  void closeSample() {
    closeMainWindow();
    VtGlobalExceptionHandler().clear();
  }

  TempDir dir;
  SampleSettings settings;
  CameraSet* set = nullptr;
};

}  // namespace pvtest
