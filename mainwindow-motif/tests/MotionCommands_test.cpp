// The Motion menu on the sample project: analysing frames from the globs of
// the truth projections, and copying, pasting, zeroing and deleting frames.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "animation/VagAnim.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/SuiteSampleWindow.h"
#include "solver/VpCamera.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace {

// One sample project for the whole suite; every test opens it afresh.
class MotionCommands : public pvtest::SuiteSampleWindow<MotionCommands> {
 public:
  static SampleSettings sampleSettings() {
    SampleSettings s;
    s.cameras = 4;
    s.frames = 20;
    return s;
  }

 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openSample(500, 400));
    ASSERT_NE(mw->cameraSets.master, nullptr);
    ASSERT_GT(mw->analyzeManager.sysVarCount(), 0);
    mw->warningShown = [this](const char* text) { warnings.push_back(text); };
  }
  void TearDown() override {
    closeWindow();
    VtGlobalExceptionHandler().clear();
  }

  // The motion's frame ids.
  std::vector<int> ids() const {
    std::vector<int> out;
    for (const VaFrame* f : mw->motion.data->frames) out.push_back(f->id);
    return out;
  }
  // Replaces the motion by frames of the given ids, frame f holding f, f + 1, ...
  void motionWith(const std::vector<int>& frameIds) {
    VaMotion& m = *mw->motion.data;
    const int n = mw->analyzeManager.sysVarCount();
    while (m.frameCount() > 0) m.deleteFrame(m.frameAt(0)->id, false);
    m.setNumSysVars(n);
    for (int id : frameIds) {
      VaFrame f(id, n);
      for (int k = 0; k < n; ++k) f.values[k] = float(id + k);
      m.insertFrame(f);
    }
    mw->_setSceneMotion(mw->modelAnims, &m);
  }
  std::vector<float> values(int id) const {
    std::vector<float> out;
    if (const VaFrame* f = mw->motion.data->frame(id))
      for (int k = 0; k < f->numSysVars(); ++k) out.push_back(f->values[k]);
    return out;
  }
  void marks(int first, int last) { mw->_markTimesFromFrames(first, last); }
  void noMarks() { mw->_setMarkTimes(-MainWindow::Impl::kNoMark, MainWindow::Impl::kNoMark); }
  void at(int frame) { mw->setSceneFrame(frame); }
  // Globs on the truth projections of frames first..last, each identified
  // with its marker.
  void truthGlobs(int first, int last) {
    CameraSet* set = mw->cameraSets.master;
    VhRawData& raw = *set->rawData.data;
    for (int f = first; f <= last; ++f) {
      const std::vector<VtPoint> world = scene.markerPositions(scene.pose(f));
      VhRDFrame frame;
      frame.number = f;
      frame.setCameraCount(scene.settings().cameras);
      for (int c = 0; c < scene.settings().cameras; ++c) {
        frame.cameras[c] = new VhRDCamera(c + 1);
        for (const VtPoint& p : world) {
          float x, y;
          scene.project(p, c, x, y);
          frame.cameras[c]->globs.append(VhRDGlob{5, x, y});
        }
      }
      raw.addFrame(frame);
    }
    set->globIds.data->resizeToRawData(raw);
    for (int f = first; f <= last; ++f)
      for (int c = 0; c < scene.settings().cameras; ++c)
        for (int m = 0; m < scene.markerCount(); ++m) mw->_setGlobId(m, m + 1, set, c, f);
  }
  // The 2-D view's redraws while the command runs.
  template <class F>
  int redraws(F command) {
    int count = 0;
    mw->glView.normal.setDrawCallback([](VgwGLWidget*, void* n) { ++*static_cast<int*>(n); }, &count);
    command();
    mw->glView.normal.setDrawCallback(nullptr, nullptr);
    return count;
  }
  // What the command writes on standard error.
  template <class F>
  std::string traced(F command) {
    testing::internal::CaptureStderr();
    command();
    return testing::internal::GetCapturedStderr();
  }

  SampleScene scene{sampleSettings()};
  std::vector<std::string> warnings;
};

TEST_F(MotionCommands, DeleteRemovesExactlyTheExistingFramesInside) {
  motionWith({5, 12, 15, 25});
  marks(10, 20);
  mw->analysisFrameLoaded = true;
  mw->deleteRange();
  EXPECT_EQ(ids(), (std::vector<int>{5, 25}));
  EXPECT_FALSE(mw->analysisFrameLoaded);
  for (VagAnim* anim : mw->modelAnims.anims) {
    EXPECT_FALSE(anim->hasMotionFrame(12));
    EXPECT_TRUE(anim->hasMotionFrame(25));
  }
  at(20);  // frames on both sides, none here
  mw->deleteFrame();
  EXPECT_EQ(ids(), (std::vector<int>{5, 25}));
  at(25);
  mw->deleteFrame();
  EXPECT_EQ(ids(), (std::vector<int>{5}));
  EXPECT_EQ(mw->modelAnims.anims[0]->motionFrame(25), nullptr);
}

TEST_F(MotionCommands, ZeroChangesOnlyFramesThatHaveMotion) {
  motionWith({5, 25});
  const std::vector<float> five = values(5);
  at(5);
  marks(10, 20);
  mw->analysisFrameLoaded = false;
  // Nothing in the range: no value changes, but the predicted positions
  // are reloaded from the scene frame's pose and the view is redrawn.
  EXPECT_GT(redraws([&] { mw->zeroRange(); }), 0);
  EXPECT_EQ(values(5), five);
  EXPECT_TRUE(mw->analysisFrameLoaded);

  marks(1, 20);
  mw->zeroRange();
  EXPECT_EQ(values(5), std::vector<float>(five.size(), 0.0f));
  EXPECT_NE(values(25), std::vector<float>(five.size(), 0.0f));
  at(25);
  mw->zeroFrame();
  EXPECT_EQ(values(25), std::vector<float>(five.size(), 0.0f));
  EXPECT_EQ(ids(), (std::vector<int>{5, 25}));
}

// Without marks, or without a master, the range commands change no frame
// but still bring the views in line.
TEST_F(MotionCommands, RangeCommandsWithoutARangeOnlyRefresh) {
  struct Case {
    const char* what;
    bool master;
  };
  for (const Case& c : {Case{"no marks", true}, Case{"no master", false}}) {
    SCOPED_TRACE(c.what);
    motionWith({5, 12});
    const std::vector<float> twelve = values(12);
    at(5);
    noMarks();
    CameraSet* master = mw->cameraSets.master;
    if (!c.master) mw->cameraSets.master = nullptr;
    mw->analysisFrameLoaded = false;
    EXPECT_GT(redraws([&] { mw->zeroRange(); }), 0);
    EXPECT_GT(redraws([&] { mw->deleteRange(); }), 0);
    std::string trace = traced([&] { mw->analyzeMarkedRange(); });
    mw->cameraSets.master = master;
    EXPECT_EQ(ids(), (std::vector<int>{5, 12}));
    EXPECT_EQ(values(12), twelve);
    EXPECT_EQ(trace.find("analyze error"), std::string::npos) << trace;
  }
}

TEST_F(MotionCommands, CopyWithoutAFrameDropsTheEarlierCopy) {
  motionWith({1});
  at(1);
  EXPECT_EQ(traced([&] { mw->copyFrame(); }), "Frame 1 copied.\n");
  at(3);
  EXPECT_EQ(traced([&] { mw->copyFrame(); }), "No current frame.\n");
  EXPECT_EQ(mw->copiedFrame, nullptr);
  mw->pasteFrame();
  EXPECT_EQ(ids(), (std::vector<int>{1}));
}

TEST_F(MotionCommands, PasteInsertsAtTheSceneFrameThenReplaces) {
  motionWith({1});
  at(1);
  traced([&] { mw->copyFrame(); });
  at(7);
  mw->pasteFrame();
  EXPECT_EQ(ids(), (std::vector<int>{1, 7}));
  EXPECT_EQ(values(7), values(1));
  // The scene plays the new frame at once.
  const VaFrame* shown = mw->modelAnims.anims[0]->currentMotionFrame(true);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->id, 7);

  mw->motion.data->frame(1)->values[0] = 123.0f;
  at(1);
  traced([&] { mw->copyFrame(); });
  at(7);
  mw->pasteFrame();
  EXPECT_EQ(ids(), (std::vector<int>{1, 7}));
  EXPECT_EQ(values(7)[0], 123.0f);
}

TEST_F(MotionCommands, PasteIntoAnEmptyMotionTakesTheMappingsVariableCount) {
  motionWith({1});
  at(1);
  traced([&] { mw->copyFrame(); });
  motionWith({});
  mw->motion.data->setNumSysVars(0);
  delete mw->motion.snapshot;
  mw->motion.snapshot = new VaMotion(*mw->motion.data);
  ASSERT_TRUE(mw->motion.isUnchangedSinceSaved());
  at(4);
  mw->pasteFrame();
  EXPECT_EQ(ids(), (std::vector<int>{4}));
  EXPECT_EQ(mw->motion.data->numSysVars(), mw->modelAnims.anims[0]->mapping()->numSysVars);
  EXPECT_EQ(mw->motion.data->frame(4)->numSysVars(), mw->motion.data->numSysVars());
  EXPECT_FALSE(mw->motion.isUnchangedSinceSaved());
  EXPECT_NE(mw->modelAnims.anims[0]->motionFrame(4), nullptr);
}

// The solver sees no rays on frame 12: with nothing measured the frame is
// not solved, whatever it would start from, and the motion keeps what it
// had there (a stored pose, or no frame).
TEST_F(MotionCommands, AFrameWithNoIdentifiedGlobIsNotSolved) {
  struct Case {
    const char* what;
    std::vector<int> motion;
  };
  const Case cases[] = {
      {"after a stored frame", {10, 11}},
      {"over a stored pose", {11, 12}},
      {"nothing before it", {9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    motionWith(c.motion);
    const bool stored = mw->motion.data->frame(12) != nullptr;
    const std::vector<float> before = stored ? values(12) : std::vector<float>();
    at(12);
    EXPECT_EQ(traced([&] { mw->analyzeSceneFrame(); }), "Frame 12 has no identified glob: not solved\n");
    EXPECT_EQ(ids(), c.motion);
    if (stored) {
      EXPECT_EQ(values(12), before);
    }
  }
}

TEST_F(MotionCommands, AnalyzeRangeSolvesEveryMarkedFrame) {
  truthGlobs(1, 20);
  motionWith({});
  marks(3, 17);
  at(3);
  const std::string trace = traced([&] { mw->analyzeMarkedRange(); });
  std::vector<int> expected;
  for (int f = 3; f <= 17; ++f) expected.push_back(f);
  ASSERT_EQ(ids(), expected);
  for (int f = 3; f <= 17; ++f) {
    EXPECT_NE(trace.find("Frame " + std::to_string(f) + " analyze error: "), std::string::npos);
    const std::vector<float> truth = scene.pose(f), got = values(f);
    for (size_t k = 0; k < truth.size(); ++k) EXPECT_NEAR(got[k], truth[k], 1e-3) << "frame " << f;
  }
  // The scene frame's solution is loaded for the views.
  EXPECT_TRUE(mw->analysisFrameLoaded);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

// A body whose markers, and those of the bodies it carries, have no
// identified glob on a run of frames keeps its variables there; Analyze
// Range says so once, in the window and on standard error.
TEST_F(MotionCommands, AnalyzeRangeNamesTheBodiesThatLostTheirMarkers) {
  truthGlobs(1, 20);
  CameraSet* set = mw->cameraSets.master;
  auto unidentify = [&](int firstMarker, int lastMarker, int firstFrame, int lastFrame) {
    for (int f = firstFrame; f <= lastFrame; ++f)
      for (int c = 0; c < scene.settings().cameras; ++c)
        for (int m = firstMarker; m <= lastMarker; ++m) mw->_setGlobId(m - 1, 0, set, c, f);
  };
  unidentify(4, 6, 2, 20);  // the Chest from frame 2 on
  unidentify(7, 9, 5, 5);   // the LeftLeg on frame 5
  unidentify(1, 3, 8, 9);   // the Pelvis, which its legs still carry
  marks(1, 20);
  at(1);
  const std::string trace = traced([&] { mw->analyzeMarkedRange(); });
  const std::string said =
      "Chest has no identified markers on frames 2-20; its variables were kept from frame 1.\n"
      "LeftLeg has no identified markers on frame 5; its variables were kept from frame 4.\n";
  EXPECT_EQ(warnings, std::vector<std::string>{said});
  EXPECT_NE(trace.find(said), std::string::npos) << trace;
  // Kept indeed: the Chest's rotation (variable 5) is frame 1's all along.
  EXPECT_EQ(values(20)[4], values(1)[4]);
  EXPECT_NEAR(values(10)[0], scene.pose(10)[0], 1e-3) << "the Pelvis, carried by its legs, is solved";

  // Again, over the frames now stored: each keeps its own.
  warnings.clear();
  traced([&] { mw->analyzeMarkedRange(); });
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(
      warnings[0].substr(0, warnings[0].find('\n')),
      "Chest has no identified markers on frames 2-20; its variables were kept as the motion held them.");

  // With every marker identified there is nothing to say.
  warnings.clear();
  truthGlobs(1, 20);
  traced([&] { mw->analyzeMarkedRange(); });
  EXPECT_EQ(warnings, std::vector<std::string>{});
}

// The solver's cameras are kept between frames; a calibration edit makes
// them again, so the next analysis sees where the camera is now.
TEST_F(MotionCommands, SolverCamerasFollowACalibrationEdit) {
  VhCalibration& calibration = *mw->cameraSets.master->calibration.data;
  ASSERT_NE(mw->_solverCameras(1)[0], nullptr);
  const VpPosVector before = mw->_solverCameras(2)[0]->focalPoint;
  float l[VhCalibration::kCoefficientCount];
  for (int k = 0; k < VhCalibration::kCoefficientCount; ++k) l[k] = calibration.coefficient(0, k);
  l[3] += 5.0f;  // the image moves sideways
  calibration.setCameraCoefficients(0, l);
  const VpCamera* after = mw->_solverCameras(2)[0];
  ASSERT_NE(after, nullptr);
  EXPECT_GT(std::fabs(after->focalPoint.x - before.x) + std::fabs(after->focalPoint.y - before.y) +
                std::fabs(after->focalPoint.z - before.z),
            1e-3);
}

// A solve that fails leaves the values as given: nothing of it is stored,
// and its reason is reported once, after the frame's line.
TEST_F(MotionCommands, AFailedSolveStoresNothing) {
  truthGlobs(6, 7);
  motionWith({6});
  mw->motion.data->frame(6)->values[0] = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> six = values(6);
  at(7);
  mw->analysisFrameLoaded = false;
  std::string trace = traced([&] { mw->analyzeSceneFrame(); });
  EXPECT_EQ(trace.rfind("Frame 7 analyze error: -1\n", 0), 0u) << trace;
  EXPECT_NE(trace.find("not finite"), std::string::npos) << trace;
  EXPECT_EQ(ids(), (std::vector<int>{6}));
  EXPECT_EQ(mw->modelAnims.anims[0]->motionFrame(7), nullptr);
  EXPECT_FALSE(mw->analysisFrameLoaded);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());

  at(6);
  trace = traced([&] { mw->analyzeSceneFrame(); });
  EXPECT_EQ(trace.rfind("Frame 6 analyze error: -1\n", 0), 0u) << trace;
  ASSERT_EQ(ids(), (std::vector<int>{6}));
  EXPECT_TRUE(std::isnan(values(6)[0]));
  for (size_t k = 1; k < six.size(); ++k) EXPECT_EQ(values(6)[k], six[k]);
}

TEST_F(MotionCommands, InvalidFrames) {
  motionWith({1});
  EXPECT_EQ(traced([&] { mw->analyzeFrameAt(0); }), "Invalid frame\n");
  EXPECT_EQ(traced([&] { mw->analyzeFrame(-3, 0); }), "Invalid frame\n");
  EXPECT_EQ(ids(), (std::vector<int>{1}));
}

// A window without a project: its solver has no variables.
TEST(MotionCommandsWithoutProject, AnalysisWithoutVariablesCreatesNoMotion) {
  ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
  MotifMainWindow window;
  MotifMainWindow::Impl* mw = window.motifImpl();
  mw->setSceneFrame(3);
  testing::internal::CaptureStderr();
  mw->analyzeSceneFrame();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No sysvars\n");
  EXPECT_EQ(mw->motion.data->frameCount(), 0);
  EXPECT_EQ(mw->motion.data->numSysVars(), 0);
  EXPECT_TRUE(mw->motion.isUnchangedSinceSaved());
}

}  // namespace
