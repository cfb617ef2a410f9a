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
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"

namespace pvtest {

struct ShownSample {
  // Writes the sample of settings (2 cameras and 4 frames unless changed
  // before) and opens it in a shell of that size, at the screen's corner
  // when asked; fatal failures through gtest.
  void openSample(Dimension width, Dimension height, bool atCorner = false) {
    VtGlobalExceptionHandler().clear();
    settings.cameras = 2;
    settings.frames = 4;
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), settings));
    Widget parent = XtTestApp::get().shell;
    shell = atCorner ? XtVaCreatePopupShell("pendravine", topLevelShellWidgetClass, parent, XtNx, 0, XtNy, 0,
                                            XtNwidth, width, XtNheight, height, nullptr)
                     : XtVaCreatePopupShell("pendravine", topLevelShellWidgetClass, parent, XtNwidth, width,
                                            XtNheight, height, nullptr);
    window = std::make_unique<MotifMainWindow>();
    window->buildWidgets(shell);
    window->manage();
    XtPopup(shell, XtGrabNone);
    ASSERT_TRUE(pumpUntil([this] { return isViewable(shell); }));
    mw = window->motifImpl();
    ASSERT_TRUE(pumpUntil([this] { return mw->glView.normal.glInitialised; }));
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
    window.reset();
    if (shell) XtDestroyWidget(shell);
    shell = nullptr;
    drain();
    VtGlobalExceptionHandler().clear();
  }

  TempDir dir;
  SampleSettings settings;
  Widget shell = nullptr;
  std::unique_ptr<MotifMainWindow> window;
  MotifMainWindow::Impl* mw = nullptr;
  CameraSet* set = nullptr;
};

}  // namespace pvtest
