// A processed take's folder moved elsewhere, the original gone, opened in a
// shown main window: identification and tracking through the menus run on
// its pictures, and the analysis, the export and the save come from its
// new place.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/IntrinsicP.h>
#include <X11/Shell.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <stdio.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/sample/SampleProject.h"
#include "mainwindow/export/TakeExports.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "road/RoadSteps.h"
#include "road/tests/BatchRun.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace {

// Length of the sample take, and also the last mark and the frame that tracking has to reach in
// each camera, so the three change together.
constexpr int kFrames = 8;

TEST(MovedFolder, AProcessedTakeRunsTheRoadAndExportsFromItsNewPlace) {
  ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
  pvtest::TempDir root;
  const std::string day = root.file("day"), moved = root.file("moved");
  SampleSettings s = pvtest::smallSample(kFrames);
  ASSERT_TRUE(writeSampleProject(VtStr(day.c_str()), s));
  std::string output;
  ASSERT_EQ(pvtest::runBatch({day + "/" + kSampleProjectFile}, root, output), 0) << output;
  // Both names lie under the same temporary root, so a plain rename is enough. Afterwards nothing
  // is left at the old path, and a lookup that still uses it finds no file.
  ASSERT_EQ(rename(day.c_str(), moved.c_str()), 0);

  // The handler is global: it is cleared here and again at the end so that messages do not pass
  // between tests.
  VtGlobalExceptionHandler().clear();
  pvtest::MainWindowFixture shown;
  shown.showMainWindow(pvtest::sizedShell(700, 560));
  MotifMainWindow::Impl* mw = shown.mw;
  shown.expectQuestion("Keep existing globs?");
  // Held back until the capture ends after the save, where the text is dropped unchecked.
  testing::internal::CaptureStderr();
  const std::string project = moved + "/" + kSampleProjectFile;
  ASSERT_TRUE(shown.window->openProject(VtStr(project.c_str())));
  CameraSet* set = mw->cameraSets.current;
  ASSERT_TRUE(set);
  EXPECT_EQ(set->takePath, (moved + "/" + kSampleTakeFile).c_str());

  XmTextFieldSetString(mw->firstMarkText, const_cast<char*>("1"));
  XmTextFieldSetString(mw->lastMarkText, const_cast<char*>(std::to_string(kFrames).c_str()));
  mw->_markTimesFromFrames(1, kFrames);
  // Each camera goes back to frame 1 first, because tracking the one before it leaves the current
  // frame at the last mark.
  for (int c = 0; c < set->cameraCount(); ++c) {
    Transaction t;
    mw->_setCurrentFrameId(t, 1);
    t.process();
    mw->_setCurrentCamera(c);
    pvtest::drain();
    mw->idFromMotion();
    VtDArray<int> markers;
    // The selection takes marker ids, not glob indices, so each identified glob is mapped to its
    // id.
    for (int g : road::identifiedGlobs(*mw)) markers.append(mw->_globIdOf(g));
    mw->_setSelectedMarkers(markers);
    Transaction selected;
    mw->postUpdateSelectedGlob(selected);
    selected.process();
    mw->resetTemplates();
    mw->trackForwardToMark();
    // Tracking goes on as idle work after the call returns, so events are pumped until both step
    // states are 0 and no idle work is installed.
    ASSERT_TRUE(pvtest::pumpUntil(
        [&] { return mw->trackStep == 0 && mw->autoIdStep == 0 && !mw->idleWorkInstalled; }, pvtest::waitMs() * 4));
    pvtest::drain();
    // Tracking stops at a frame whose picture does not load.
    EXPECT_EQ(set->currentFrame, kFrames) << "camera " << c + 1;
  }
  mw->analyzeMarkedRange();
  const std::string c3d = root.file("out.c3d");
  EXPECT_TRUE(exportMarkerPathsC3D(*mw, VtStr(c3d.c_str()), ExportProgress())) << pvtest::newestMessage();
  EXPECT_FALSE(pvtest::TempDir::read(c3d).empty());
  EXPECT_TRUE(mw->saveProjectAs(project.c_str()));
  testing::internal::GetCapturedStderr();
  // The save went over the opened project; its text may name root/moved but nowhere root/day.
  EXPECT_EQ(pvtest::TempDir::read(project).find(day), std::string::npos);

  // Idle work has to end before the window it works on is closed.
  mw->stopTracking();
  pvtest::pumpUntil([&] { return !mw->idleWorkInstalled; });
  shown.closeMainWindow();
  VtGlobalExceptionHandler().clear();
}

}  // namespace
