// Refitting camera-set placement and timing on the sample project, with
// globs on the truth projections and the marked range solved first.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <Xm/MessageB.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/SuiteSampleWindow.h"
#include "setup/CameraParams.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"
#include "windows/motif/CamerasDialogLocalData.h"

namespace {

// Success is the null text: the cameras window shows any other.
std::string textOf(const VtStr& s) { return s.isNull() ? "" : (s.isEmpty() ? "(empty)" : s.chars()); }

// The sample once for the suite; every test opens it afresh.
class Optimize : public pvtest::SuiteSampleWindow<Optimize> {
 public:
  static SampleSettings sampleSettings() {
    SampleSettings s;
    s.cameras = 4;
    s.frames = 30;
    return s;
  }

 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openSample(500, 400));
    master = mw->cameraSets.master;
    ASSERT_NE(master, nullptr);
  }
  void TearDown() override {
    closeWindow();
    VtGlobalExceptionHandler().clear();
  }

  // The camera-motion solve writes its definitions under the temporary
  // folder: this test's own.
  pvtest::TempDir scratch;
  pvtest::ScopedEnv tmpdir{"TMPDIR", scratch.path().c_str()};

  // Globs of the set on the truth projections, identified; a camera list
  // limits which cameras see them.
  void truthGlobs(CameraSet* set, std::vector<int> cameras = {}) {
    const int n = scene.settings().cameras;
    if (cameras.empty())
      for (int c = 0; c < n; ++c) cameras.push_back(c);
    VhRawData& raw = *set->rawData.data;
    for (int f = 1; f <= scene.settings().frames; ++f) {
      const std::vector<VtPoint> world = scene.markerPositions(scene.pose(f));
      VhRDFrame frame;
      frame.number = f;
      frame.setCameraCount(n);
      for (int c = 0; c < n; ++c) {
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
    for (int f = 1; f <= scene.settings().frames; ++f)
      for (int c : cameras)
        for (int m = 0; m < scene.markerCount(); ++m) mw->_setGlobId(m, m + 1, set, c, f);
  }
  // Motion > Analyze Range over the whole take.
  void solve() {
    mw->_markTimesFromFrames(1, scene.settings().frames);
    testing::internal::CaptureStderr();
    mw->analyzeMarkedRange();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(mw->motion.data->frameCount(), scene.settings().frames);
  }
  // A second set with the master's cameras, globs and ids.
  CameraSet* secondSet() {
    CameraSet* set = mw->_createCameraSet(kCameraSetRawData, "second");
    *set->calibration.data = *master->calibration.data;
    set->frameRate = master->frameRate;
    set->startTime = master->startTime;
    truthGlobs(set);
    mw->cameraSets.combined.rebuildCameraTransforms();
    mw->_setCombinedCamerasToSceneFrame();
    return set;
  }
  // The camera distance from the world origin, for placement tolerances.
  float cameraDistance() {
    VtPoint o, d;
    master->calibration.data->imagePointRay(o, d, 0, 256.0f, 220.0f);
    return std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);
  }
  // Calibration frames 1 .. n for master camera 0, all at its calibration:
  // a camera with motion whose true transforms are the identity.
  void cameraFrames(int n) {
    VhCalibration& cal = *master->calibration.data;
    for (int f = 1; f <= n; ++f) cal.storeFrame(0, f);
    master->rebuildCameraTransforms();
    mw->_setCombinedCamerasToSceneFrame();
  }
  // The rotation angle (degrees) and translation length of a transform.
  static float degrees(const VtCoordSystem& t) {
    const double trace = double(t.m[0][0]) + t.m[1][1] + t.m[2][2];
    return float(std::acos(std::max(-1.0, std::min(1.0, (trace - 1.0) / 2.0))) * 180.0 / M_PI);
  }
  static float shift(const VtCoordSystem& t) {
    return std::sqrt(t.m[3][0] * t.m[3][0] + t.m[3][1] * t.m[3][1] + t.m[3][2] * t.m[3][2]);
  }

  template <class F>
  std::string traced(F command) {
    testing::internal::CaptureStderr();
    command();
    return testing::internal::GetCapturedStderr();
  }
  // What an evaluation must leave as it found it.
  struct Model {
    std::vector<float> placement;
    float startTime, frameRate;
    int combinedFrame;
    std::vector<double> predicted, measured;
    bool operator==(const Model& o) const {
      return placement == o.placement && startTime == o.startTime && frameRate == o.frameRate &&
             combinedFrame == o.combinedFrame && predicted == o.predicted && measured == o.measured;
    }
  };
  Model model(CameraSet* set) {
    Model m;
    for (float v : set->placement) m.placement.push_back(v);
    m.startTime = set->startTime;
    m.frameRate = set->frameRate;
    m.combinedFrame = mw->cameraSets.combined.currentFrame;
    for (int id = 1; id <= scene.markerCount(); ++id) {
      if (const VpPosVector* p = mw->analyzeManager.predictedPosition(id))
        m.predicted.insert(m.predicted.end(), {p->x, p->y, p->z});
      if (const VpPosVector* p = mw->analyzeManager.measuredPosition(id))
        m.measured.insert(m.measured.end(), {p->x, p->y, p->z});
    }
    return m;
  }

  SampleScene scene{sampleSettings()};
  CameraSet* master = nullptr;
};

TEST_F(Optimize, RefusalsComeBackAsTexts) {
  // No glob carries an id yet: refused before any evaluation.
  std::string text;
  std::string trace = traced([&] { text = textOf(mw->optimizeTransformForRange()); });
  EXPECT_EQ(text, "No identified globs in this camera set.");
  EXPECT_EQ(trace.find("error="), std::string::npos) << trace;

  truthGlobs(master);
  for (int frame : {0, 31}) {
    mw->setSceneFrame(frame);
    trace = traced([&] { text = textOf(mw->optimizeTransformForFrame()); });
    EXPECT_EQ(text, "") << frame;
    EXPECT_EQ(trace, "") << frame;
  }

  CameraSet* second = secondSet();
  mw->analyzeManager.reset();
  EXPECT_STREQ(mw->optimizeSync(second, false, nullptr).chars(), "There is no problem setup.");
  mw->cameraSets.combined.merged.clear();
  EXPECT_STREQ(mw->optimizeSync(second, false, nullptr).chars(), "There is no calibration.");
}

// Each evaluation puts back the placement, the timing, the combined
// cameras' frame and the solver's measured and predicted positions.
TEST_F(Optimize, EvaluationsRestoreTheWorkingModel) {
  truthGlobs(master);
  solve();
  CameraSet* second = secondSet();
  mw->setSceneFrame(5);
  mw->_backToSceneFrame();
  const Model before = model(master), beforeSecond = model(second);
  const VtArray<float> moved(6, 3.0f);
  traced([&] {
    mw->transformError(moved, MotifMainWindow::Impl::FrameRange(2, 9), 1);
    mw->transformError(moved, MotifMainWindow::Impl::FrameRange(2, 9), 2);
    int rays = 0;
    mw->modelRayError(7, rays);
    mw->_backToSceneFrame();
    VtArray<float> timing;
    timing.append(0.25f);
    timing.append(29.0f);
    mw->_syncError(timing, second);
  });
  EXPECT_TRUE(model(master) == before);
  EXPECT_TRUE(model(second) == beforeSecond);
}

// Without real markers the rays of each marker are met against each
// other, so only where the sets lie to each other counts; a marker that one
// camera alone sees adds nothing.
TEST_F(Optimize, RayIntersectionErrorWithoutAProblemSetup) {
  const MotifMainWindow::Impl::FrameRange range(1, 4);
  const VtArray<float> still(6, 0.0f);
  VtArray<float> moved = still;
  moved[3] = 2.0f;
  truthGlobs(master, {1});
  float one = 0, truth = 0, rigid = 0, off = 0;
  traced([&] { one = mw->transformError(moved, range, 1); });
  EXPECT_EQ(one, 0.0f);
  truthGlobs(master);
  traced([&] { rigid = mw->transformError(moved, range, 1); });
  EXPECT_LT(rigid, 1e-8f);  // one set moved as a whole: its rays still meet
  CameraSet* second = secondSet();
  mw->cameraSets.current = second;
  const std::string trace = traced([&] {
    truth = mw->transformError(still, range, 1);
    off = mw->transformError(moved, range, 1);
  });
  EXPECT_LT(truth, 1e-8f);
  EXPECT_GT(off, 1e-5f);
  EXPECT_NE(trace.find("error="), std::string::npos);

  mw->analyzeManager.reset();
  EXPECT_NE(traced([&] { mw->optimizeTransformForRange(); }).find("have_problem_setup=0\nerror_type=1\n"),
            std::string::npos);
}

TEST_F(Optimize, PlacementComesBackFromAPerturbation) {
  truthGlobs(master);
  solve();
  const float distance = cameraDistance();
  ASSERT_GT(distance, 0.0f);
  const float pose[6] = {0.02f * distance, -0.02f * distance, 0.02f * distance, 2.0f, -2.0f, 2.0f};
  setCameraSetPlacement(mw->cameraSets, *master, pose);
  mw->_markTimesFromFrames(1, scene.settings().frames);
  std::string text;
  const std::string trace = traced([&] { text = textOf(mw->optimizeTransformForRange()); });
  EXPECT_EQ(text, "");
  EXPECT_NE(trace.find("have_problem_setup=1\nerror_type=2\n"), std::string::npos);
  for (int i = 0; i < 3; ++i) EXPECT_LT(std::fabs(master->placement[i]) / distance, 0.002f) << i;
  for (int i = 3; i < 6; ++i) EXPECT_LT(std::fabs(master->placement[i]), 0.1f) << i;
}

TEST_F(Optimize, StartTimeAndFrameRateComeBack) {
  truthGlobs(master);
  solve();
  CameraSet* second = secondSet();
  const float period = 1.0f / second->frameRate;
  second->startTime = 0.1f;
  std::string trace = traced([&] { EXPECT_TRUE(mw->optimizeSync(second, false, nullptr).isNull()); });
  EXPECT_NE(trace.find("step=0.0333333"), std::string::npos);
  EXPECT_EQ(trace.find("Direction 1 "), std::string::npos);
  EXPECT_LT(std::fabs(second->startTime), 0.5f * period);

  second->startTime = 0.0f;
  second->frameRate = 30.0f * 1.01f;
  trace = traced([&] { EXPECT_TRUE(mw->optimizeSync(second, true, nullptr).isNull()); });
  EXPECT_NE(trace.find("Direction 1 "), std::string::npos);
  EXPECT_NE(trace.find(", frame_rate="), std::string::npos);
  EXPECT_LT(std::fabs(second->frameRate - 30.0f) / 30.0f, 0.001f);
}

// A timing at which no ray meets a model marker is the worst, not the best.
TEST_F(Optimize, NoCorrespondingRaysScoresTheLargestError) {
  truthGlobs(master);
  solve();
  CameraSet* second = secondSet();
  VtArray<float> away;
  away.append(1000.0f);
  master->globIds.data->clear();  // the second set's frames lie beyond the take
  float e = 0;
  const std::string trace = traced([&] { e = mw->_syncError(away, second); });
  EXPECT_NE(trace.find("No rays found with corresponding markers.\n"), std::string::npos) << trace;
  EXPECT_EQ(e, FLT_MAX);
  // A frame rate too large or not a number under trial puts the set's
  // later frames nowhere rather than at an int the conversion cannot make.
  VtArray<float> timing;
  timing.append(0.0f);
  timing.append(1e12f);
  traced([&] { e = mw->_syncError(timing, second); });
  EXPECT_TRUE(std::isfinite(e));
  timing[1] = std::nanf("");
  traced([&] { e = mw->_syncError(timing, second); });
  EXPECT_EQ(e, FLT_MAX);
}

TEST_F(Optimize, OptimizeSyncAndMotionAsksAboutFrameRates) {
  truthGlobs(master);
  solve();
  CameraSet* second = secondSet();
  second->startTime = 0.05f;
  // Cancel changes nothing.
  pvtest::answerBox(mw->mainForm, "questionMessageBox", XmDIALOG_HELP_BUTTON);
  std::string trace = traced([&] { mw->optimizeSyncAndMotion(); });
  EXPECT_EQ(second->startTime, 0.05f);
  EXPECT_EQ(trace.find("final error: "), std::string::npos);
  // No: start times only.
  std::string question;
  pvtest::answerBox(mw->mainForm, "questionMessageBox", XmDIALOG_CANCEL_BUTTON, &question);
  trace = traced([&] { mw->optimizeSyncAndMotion(); });
  EXPECT_EQ(question, "Optimize Frame Rate?");
  EXPECT_LT(std::fabs(second->startTime), 0.5f / 30.0f);
  EXPECT_EQ(second->frameRate, 30.0f);
  EXPECT_NE(trace.find("final error: "), std::string::npos);
  EXPECT_NE(trace.find("analyze error: "), std::string::npos);
}

TEST_F(Optimize, OnlyTheMasterAnalysesAndTracesTheFinalError) {
  truthGlobs(master);
  mw->_markTimesFromFrames(1, 5);
  pvtest::answerBox(mw->mainForm, "questionMessageBox", XmDIALOG_OK_BUTTON);
  const std::string trace = traced([&] { mw->optimizeSyncAndMotion(); });
  EXPECT_EQ(trace.find("Starting error"), std::string::npos);
  EXPECT_NE(trace.find("Frame 5 analyze error: "), std::string::npos);
  EXPECT_NE(trace.find("final error: "), std::string::npos);
}

// Stop in the work dialog ends the minimisation at its next pass; what the
// passes before reached stays.
TEST_F(Optimize, StopInTheWorkDialogKeepsWhatWasReached) {
  truthGlobs(master);
  solve();
  CameraSet* second = secondSet();
  second->startTime = 0.1f;
  // Presses Stop during the first pass, as the operator would while it runs.
  struct PressingStop : Function {
    MotifMainWindow::Impl* mw;
    CameraSet* set;
    int calls = 0;
    float evaluate(const VtArray<float>& p) override {
      if (++calls == 2) pvtest::pressBoxButton(mw->workDialog.dialog, XmDIALOG_CANCEL_BUTTON);
      return mw->_syncError(p, set);
    }
  } error;
  error.mw = mw;
  error.set = second;
  VtArray<float> parameters;
  parameters.append(second->startTime);
  const VtArray<float> steps(1, 0.0333333f);
  const std::string trace = traced([&] { mw->optimize(parameters, steps, error, "Sync"); });
  EXPECT_EQ(std::string(mw->workDialog.message.chars()), "Optimizing Sync");
  EXPECT_TRUE(mw->stopRequested);
  EXPECT_EQ(trace.find("Direction 0 travel"), trace.rfind("Direction 0 travel")) << "one pass only";
  EXPECT_LT(std::fabs(parameters[0]), 0.1f);  // the first pass's gain is kept
  EXPECT_FALSE(mw->workDialog.isShown());
}

// The cameras window's button runs the refit inside the work dialog; a
// shot of the screen is taken while it works.
TEST_F(Optimize, CamerasWindowButtonShowsTheWorkDialog) {
  truthGlobs(master);
  solve();
  const float pose[6] = {2.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
  setCameraSetPlacement(mw->cameraSets, *master, pose);
  mw->showCamerasWindow();
  Widget dialog = mw->camerasDialog.dialogWidget();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(XtParent(dialog)); }));
  XtVaSetValues(XtParent(dialog), XmNx, 520, XmNy, 0, nullptr);
  Widget button = XtNameToWidget(dialog, "*optimizeTransformBtn");
  ASSERT_NE(button, nullptr);
  struct Seen {
    MotifMainWindow::Impl* mw;
    std::string message;
    bool shot = false;
    int rounds = 0;
  } seen{mw, "", false, 0};
  // Runs in the event dispatch between passes, again until the dialog is
  // up; the dialog's own show waits for its map, so nothing is pumped here.
  struct Shot {
    static void take(XtPointer data, XtIntervalId*) {
      Seen* s = static_cast<Seen*>(data);
      VwWorkingDialog& work = s->mw->workDialog;
      // Once up, one more round lets the passes' dispatch draw it.
      if (!work.dialog || !pvtest::isViewable(XtParent(work.dialog)) || s->rounds++ < 1) {
        XtAppAddTimeOut(pvtest::XtTestApp::get().app, 30, take, data);
        return;
      }
      s->message = work.message.chars();
      Display* dpy = XtDisplay(work.dialog);
      XSync(dpy, False);
      s->shot = pvtest::saveScreenshot(dpy, DefaultRootWindow(dpy), "optimize-transform-for-range");
    }
  };
  XtAppAddTimeOut(pvtest::XtTestApp::get().app, 0, Shot::take, &seen);
  traced([&] { XtCallCallbacks(button, XmNactivateCallback, nullptr); });
  EXPECT_EQ(seen.message, "Optimizing Transform");
  EXPECT_TRUE(seen.shot);
  EXPECT_FALSE(mw->workDialog.isShown());
  EXPECT_LT(std::fabs(master->placement[0]), 0.05f);
}

TEST_F(Optimize, CameraMotionRefusals) {
  typedef std::string S;
  EXPECT_EQ(textOf(mw->optimizeCameraMotion(1, 5, 0, 1, 1)), S("The current camera has no motion."));
  cameraFrames(5);
  mw->motion.data->deleteFrame(1, false);
  EXPECT_EQ(textOf(mw->optimizeCameraMotion(1, 5, 0, 1, 1)),
            S("There are no frames of motion in the scene.\nOnly frames that have motion are used in the "
              "optimization."));
  mw->cameraSets.current = secondSet();
  EXPECT_EQ(textOf(mw->optimizeCameraMotion(1, 5, 0, 1, 1)),
            S("Only a camera from the master camera set can be optimized."));
}

// The poses of camera 0, knocked off by 1% of its distance and 1 degree,
// come back on the frames of the range; the others keep theirs bit for bit.
TEST_F(Optimize, CameraMotionComesBackInsideTheRange) {
  truthGlobs(master);
  solve();
  cameraFrames(30);
  const float distance = cameraDistance();
  FrameTransform off;
  off.translation = VtPoint(0.01f * distance / std::sqrt(3.0f), -0.01f * distance / std::sqrt(3.0f),
                            0.01f * distance / std::sqrt(3.0f));
  const float radian = float(M_PI / 180.0);
  off.rotation = VtPoint(0.6f * radian, -0.6f * radian, 0.5f * radian);
  VtDArray<VtCoordSystem>& transforms = *mw->cameraSets.combined.cameraTransforms(0);
  for (VtCoordSystem& t : transforms) t = frameTransformToCoordSystem(off);
  const VtDArray<VtCoordSystem> before = transforms;
  ASSERT_GT(degrees(before[0]), 0.9f);
  mw->cameraAxisPaths3.setCount(3);  // an earlier run's smoothed set
  std::string text;
  const std::string trace = traced([&] { text = textOf(mw->optimizeCameraMotion(5, 25, 0, 0, 1)); });
  EXPECT_EQ(text, "");
  EXPECT_NE(trace.find("Selecting sysvar "), std::string::npos);
  EXPECT_NE(trace.find("Frame 5 visibility = "), std::string::npos);
  EXPECT_NE(trace.find("transform: "), std::string::npos);
  EXPECT_EQ(trace.find("fixed points: left="), std::string::npos);
  float worstShift = 0, worstAngle = 0;
  for (int f = 1; f <= 30; ++f) {
    const VtCoordSystem& t = transforms[f - 1];
    if (f < 5 || f > 25) {
      EXPECT_EQ(std::memcmp(&t, &before[f - 1], sizeof t), 0) << f;
      continue;
    }
    worstShift = std::max(worstShift, shift(t) / distance);
    worstAngle = std::max(worstAngle, degrees(t));
  }
  EXPECT_LT(worstShift, 0.001f);
  EXPECT_LT(worstAngle, 0.05f);
  ASSERT_EQ(mw->cameraAxisPaths1.count(), 3);
  EXPECT_EQ(mw->cameraAxisPaths1[0].count(), 30);
  EXPECT_EQ(mw->cameraAxisPaths3.count(), 0) << "nothing smoothed this time";
}

// Every pass writes its definitions again into one private folder of the
// process, instead of leaving a folder behind per pass.
TEST_F(Optimize, CameraMotionPassesKeepTheirDefinitionsInOneFolder) {
  truthGlobs(master);
  solve();
  cameraFrames(30);
  for (int pass = 0; pass < 2; ++pass)
    traced([&] { EXPECT_EQ(textOf(mw->optimizeCameraMotion(5, 25, 0, 0, 1)), ""); });
  std::vector<std::string> folders;
  for (const auto& e : std::filesystem::directory_iterator(scratch.path()))
    if (e.path().filename().string().rfind("pendravine-optcam-", 0) == 0)
      folders.push_back(e.path().string());
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(std::filesystem::status(folders[0]).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_TRUE(std::filesystem::is_regular_file(folders[0] + "/optcam.pdf"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folders[0] + "/optcam.bdf"));
}

// With smoothing the axis paths are smoothed and the poses fitted to them;
// they stay close to the solved ones.
TEST_F(Optimize, SmoothedCameraMotionStaysNearThePath) {
  truthGlobs(master);
  solve();
  cameraFrames(30);
  const float distance = cameraDistance();
  FrameTransform off;
  off.translation = VtPoint(0.01f * distance, 0, 0);
  off.rotation = VtPoint(0, 0, float(M_PI / 180.0));
  VtDArray<VtCoordSystem>& transforms = *mw->cameraSets.combined.cameraTransforms(0);
  for (VtCoordSystem& t : transforms) t = frameTransformToCoordSystem(off);
  const std::string trace =
      traced([&] { EXPECT_EQ(textOf(mw->optimizeCameraMotion(5, 25, 1, 0.01f, 1)), ""); });
  EXPECT_NE(trace.find("fixed points: left=2, right=2\n"), std::string::npos);
  ASSERT_EQ(mw->cameraAxisPaths3.count(), 3);
  EXPECT_EQ(mw->cameraAxisPaths3[0].count(), 30);
  for (int f = 5; f <= 25; ++f) EXPECT_LT(shift(transforms[f - 1]) / distance, 0.005f) << f;
}

// The cameras window's Optimize Camera Motion asks for the range and its
// three numbers, then refits the camera; a shot shows the filled dialog.
TEST_F(Optimize, CamerasWindowOptimizesCameraMotion) {
  truthGlobs(master);
  solve();
  cameraFrames(30);
  FrameTransform off;
  off.translation = VtPoint(1.0f, 0, 0);
  VtDArray<VtCoordSystem>& transforms = *mw->cameraSets.combined.cameraTransforms(0);
  for (VtCoordSystem& t : transforms) t = frameTransformToCoordSystem(off);
  mw->showCamerasWindow();
  Widget dialog = mw->camerasDialog.dialogWidget();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(XtParent(dialog)); }));
  XtVaSetValues(XtParent(dialog), XmNx, 520, XmNy, 0, nullptr);
  CamerasDialog_LocalData* data = mw->camerasDialog.localData();
  Widget button = XtNameToWidget(dialog, "*optimizeMotionBtn");
  ASSERT_NE(button, nullptr);
  bool shot = false;
  pvtest::after(50, [&] {
    VwRangeDialog<int>& range = data->frameRangeDialog;
    if (!range.dialogWidget() || !pvtest::isViewable(XtParent(range.dialogWidget()))) return;
    XmTextFieldSetString(range.firstText, const_cast<char*>("5"));
    XmTextFieldSetString(range.lastText, const_cast<char*>("25"));
    XmTextFieldSetString(data->smoothnessText, const_cast<char*>("0"));
    XmTextFieldSetString(data->currentWeightText, const_cast<char*>("0"));
    XmTextFieldSetString(data->sceneMarkerWeightText, const_cast<char*>("1"));
    pvtest::drain();
    Display* dpy = XtDisplay(dialog);
    shot = pvtest::saveScreenshot(dpy, DefaultRootWindow(dpy), "optimize-camera-motion");
    range.pressButton(VwDialogOk);
  });
  traced([&] { XtCallCallbacks(button, XmNactivateCallback, nullptr); });
  EXPECT_TRUE(shot);
  EXPECT_LT(shift(transforms[14]), 1e-3f);
  EXPECT_GT(shift(transforms[0]), 0.9f);  // outside the range
}

}  // namespace
