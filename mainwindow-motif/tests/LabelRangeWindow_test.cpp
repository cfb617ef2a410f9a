// Globs > Label Range in a shown main window on a small stage take: the
// tolerance asked and kept in the project, Cancel that does nothing, the
// ghosts it leaves told apart, and the 3-D points the 3D View draws.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/IntrinsicP.h>
#include <Xm/Xm.h>

#include <memory>
#include <string>

#include "app/sample/SampleProject.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "road/RoadSteps.h"
#include "setup/PendravineProject.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace {

const int kFrames = 12;

class LabelRangeWindow : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    SampleSettings s;
    s.stage = true;
    s.cameras = 6;
    s.frames = kFrames;
    s.width = 320;
    s.height = 240;
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), s));
    pvtest::XtTestApp& app = pvtest::XtTestApp::get();
    ASSERT_TRUE(app.ok()) << "no test display";
    showMainWindow({}, false);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(window->openProject(VtStr(dir.file(kSampleProjectFile).c_str())));
    pvtest::drain();
    mw->_markTimesFromFrames(1, kFrames);
    ASSERT_GT(road::generateRawData(*mw, {1, kFrames}, mw->processingOperation, nullptr, true).globs, 0);
    ASSERT_GT(road::idFromMotion(*mw, 1, nullptr).ids, 0);
    mw->warningShown = [this](const char* text) { warnings.push_back(text); };
  }
  void TearDown() override {
    testing::internal::GetCapturedStderr();
    closeMainWindow();
  }
  int labelled(int frame) const {
    int n = 0;
    for (int cam = 1; cam <= 6; ++cam)
      if (const VhGIDFrameCam* r = mw->_globIdRecord(frame, cam, mw->cameraSets.master))
        for (short id : r->ids) n += id != 0;
    return n;
  }

  pvtest::TempDir dir;
  std::vector<std::string> warnings;
};

TEST_F(LabelRangeWindow, CancelLeavesTheTakeAsItWas) {
  double asked = 0;
  mw->labelToleranceAnswer = [&](double& t) {
    asked = t;
    return false;
  };
  mw->labelRange();
  EXPECT_NEAR(asked, road::labelToleranceDefault(*mw), 1e-9) << "the default is offered";
  EXPECT_EQ(labelled(5), 0);
  EXPECT_TRUE(mw->labelReport.points.empty());
  EXPECT_EQ(mw->labelTolerance, 0.0f);
}

TEST_F(LabelRangeWindow, LabelsTheRangeKeepsTheToleranceAndTellsTheGhosts) {
  mw->labelToleranceAnswer = [](double& t) {
    t = 0.3;
    return true;
  };
  mw->labelRange();
  pvtest::drain();
  EXPECT_EQ(mw->labelTolerance, 0.3f);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  for (int f = 2; f <= kFrames; ++f) EXPECT_GT(labelled(f), 50) << f;
  // Each frame's points, the ghosts among them, for the 3D View.
  ASSERT_EQ(mw->labelReport.points.size(), size_t(kFrames));
  int ghosts = 0;
  for (const road::LabelledPoint& p : mw->labelReport.points[5]) ghosts += p.marker == 0;
  EXPECT_GT(ghosts, 0);
  // On a labelled frame of the master set, exactly the unlabelled globs are
  // drawn as ghosts.
  {
    Transaction t;
    mw->_setCurrentFrameId(t, 5);
  }
  mw->_setCurrentCamera(0);
  const VhRDCamera* raw = mw->_rawDataCameraAt(5, 1, mw->cameraSets.master);
  ASSERT_TRUE(raw);
  int ghostGlobs = 0;
  for (int g = 0; g < raw->globs.count(); ++g) {
    const bool unlabelled = mw->_globIdOf(g) < 1;
    EXPECT_EQ(mw->_isLabelGhost(g), unlabelled) << g;
    ghostGlobs += unlabelled;
  }
  EXPECT_GT(ghostGlobs, 0) << "the stage's ghosts";
  // The tolerance is saved with the project.
  const std::string path = dir.file("again.pvp");
  ASSERT_TRUE(road::saveProject(*mw, path.c_str()));
  PendravineProject saved;
  ASSERT_TRUE(saved.readFile(path.c_str()));
  ASSERT_FALSE(saved.labelTolerance.isNull());
  EXPECT_EQ(saved.labelTolerance.value(), 0.3f);
}

}  // namespace
