// The operator's road on larger takes than the default sample, as the
// generator makes them: HD pictures, where markers move several times as
// many pixels between frames, and eight cameras. Generate Raw Data, Id From
// Motion in every camera, all twelve markers selected and tracked forward
// to the mark in every camera, then Analyze Range; every marker must reach
// the last frame on every camera and the solved pose the truth.
//
// HD pictures are large (6 MB a frame): the HD road runs over a few frames
// here, enough for the first tracked frames, where a search region fitting
// small pictures lost the fast markers. The full takes, 4 x 150 HD frames
// and 8 x 60 at 640 x 480, are the DISABLED_ suites, run by hand with
// --gtest_also_run_disabled_tests.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/IntrinsicP.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "app/sample/SampleScene.h"
#include "app/tests/SampleTruth.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/SuiteSampleWindow.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtReferenceFrame.h"
#include "widgets/tests/GuiProbe.h"

namespace {

SampleSettings take(int cameras, int frames, int width, int height) {
  SampleSettings s;
  s.cameras = cameras;
  s.frames = frames;
  s.width = width;
  s.height = height;
  return s;
}

template <int Cameras, int Frames, int Width, int Height>
class LargeTakeRoad : public pvtest::SuiteSampleWindow<LargeTakeRoad<Cameras, Frames, Width, Height>> {
 public:
  static SampleSettings sampleSettings() { return take(Cameras, Frames, Width, Height); }

 protected:
  typedef pvtest::SuiteSampleWindow<LargeTakeRoad<Cameras, Frames, Width, Height>> Base;
  using Base::dir_;
  using Base::mw;
  LargeTakeRoad() : scene(sampleSettings()) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(this->openSample(700, 560, &log));
    pvtest::drain();
    set = mw->cameraSets.current;
    ASSERT_TRUE(set);
    this->expectQuestion();
    mw->warningShown = [this](const char* text) { warnings.push_back(text); };
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    log += testing::internal::GetCapturedStderr();
    this->stopTracking();
    this->closeWindow();
    VtGlobalExceptionHandler().clear();
  }

  int cameras() const { return Cameras; }
  VtPoint2D truthPixel(int frame, int c, int m) const {
    VtPoint2D p;
    scene.projectToPixel(scene.markerPositions(scene.pose(frame))[size_t(m - 1)], c, p.x, p.y);
    return p;
  }
  // Marker m's glob on the frame of camera c: its distance from the truth
  // in pixels, a large value without one.
  float error(int frame, int c, int m) {
    const int g = mw->_globIndexWithId(m, frame, c + 1, set);
    if (g < 0) return 1e9f;
    const VhRDGlob& glob = set->rawData.data->frame(frame)->cameras[c]->globs[g];
    VtPoint2D p;
    VtReferenceToImage(glob.x, glob.y, Width, Height, 0.0f, p.x, p.y);
    const VtPoint2D t = truthPixel(frame, c, m);
    return std::hypot(p.x - t.x, p.y - t.y);
  }
  void goTo(int frame) {
    Transaction t;
    mw->_setCurrentFrameId(t, frame);
  }
  void runJob() {
    pvtest::pumpUntil([this] { return mw->trackStep == 0 && mw->autoIdStep == 0 && !mw->idleWorkInstalled; },
                      pvtest::waitMs() * 20);
    pvtest::drain();
    log += testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
  }

  // The whole road, checked against the truth.
  void walk() {
    XmTextFieldSetString(mw->firstMarkText, const_cast<char*>("1"));
    XmTextFieldSetString(mw->lastMarkText, const_cast<char*>(std::to_string(Frames).c_str()));
    mw->_markTimesFromFrames(1, Frames);
    mw->generateRawData();
    pvtest::drain();
    goTo(1);
    for (int c = 0; c < Cameras; ++c) {
      mw->_setCurrentCamera(c);
      pvtest::drain();
      mw->idFromMotion();
    }
    pvtest::drain();
    VtDArray<int> all;
    for (int m = 1; m <= scene.markerCount(); ++m) all.append(m);
    for (int c = 0; c < Cameras; ++c) {
      goTo(1);
      mw->_setCurrentCamera(c);
      pvtest::drain();
      mw->_setSelectedMarkers(all);
      {
        Transaction t;
        mw->postUpdateSelectedGlob(t);
      }
      mw->resetTemplates();
      const size_t before = warnings.size();
      mw->trackForwardToMark();
      runJob();
      // Every camera is tracked to the last mark; a marker whose template
      // meets the picture's edge stops there alone, named with the edge,
      // and every frame before it is tracked.
      EXPECT_EQ(set->currentFrame, Frames) << "camera " << c + 1;
      stoppedAt.emplace_back(size_t(scene.markerCount() + 1), Frames + 1);
      while (warnings.size() > before) {
        const std::string said = warnings.back();
        warnings.pop_back();
        const std::regex stop("Marker ([0-9]+) stopped on frame ([0-9]+) of camera ([0-9]+): ([^\n]*)");
        for (std::sregex_iterator i(said.begin(), said.end(), stop), end; i != end; ++i) {
          EXPECT_EQ(std::stoi((*i)[3]), c + 1) << said;
          EXPECT_NE((*i)[4].str().find("reached the picture's edge"), std::string::npos) << said;
          const int m = std::stoi((*i)[1]);
          if (m >= 1 && m <= scene.markerCount()) stoppedAt.back()[size_t(m)] = std::stoi((*i)[2]);
        }
      }
    }
    for (int f = 1; f <= Frames; ++f)
      for (int c = 0; c < Cameras; ++c)
        for (int m = 1; m <= scene.markerCount(); ++m) {
          if (f < stoppedAt[size_t(c)][size_t(m)]) {
            EXPECT_LT(error(f, c, m), 0.5f) << "frame " << f << " camera " << c + 1 << " marker " << m;
          }
        }
    EXPECT_EQ(log.find("Error is too high"), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(warnings, std::vector<std::string>{});

    goTo(1);
    mw->analyzeMarkedRange();
    runJob();
    SampleTruth truth;
    ASSERT_TRUE(truth.read(dir_->file(kSampleTruthFile)));
    std::vector<bool> rotation(scene.sysVarNames().size(), false);
    for (const SampleBody& b : scene.bodies())
      for (const SampleDof& d : b.dofs) rotation[size_t(d.sysVar - 1)] = d.code >= 4;
    float worstAngle = 0, worstShift = 0;
    for (int f = 1; f <= Frames; ++f) {
      const VaFrame* frame = mw->motion.data->frame(f);
      ASSERT_TRUE(frame) << "frame " << f;
      const std::vector<float>& pose = truth.poses[size_t(f - 1)];
      for (size_t k = 0; k < pose.size(); ++k) {
        float& worst = rotation[k] ? worstAngle : worstShift;
        worst = std::max(worst, std::fabs(frame->values[int(k)] - pose[k]));
      }
    }
    // The default sample's tolerances: a quarter inch and half a degree.
    EXPECT_LT(worstShift, 0.25f);
    EXPECT_LT(worstAngle, 0.5f * float(M_PI) / 180.0f);
  }

  SampleScene scene;
  CameraSet* set = nullptr;
  std::string log;
  std::vector<std::string> warnings;
  // Per camera and marker, the frame its track stopped on, else Frames + 1.
  std::vector<std::vector<int>> stoppedAt;
};

typedef LargeTakeRoad<4, 6, 1920, 1080> HdRoad;
TEST_F(HdRoad, TracksEveryMarkerToTheLastFrameAndSolvesThePose) { walk(); }

typedef LargeTakeRoad<8, 60, 640, 480> EightCameraRoad;
TEST_F(EightCameraRoad, TracksEveryMarkerToTheLastFrameAndSolvesThePose) { walk(); }

typedef LargeTakeRoad<4, 150, 1920, 1080> DISABLED_FullHdRoad;
TEST_F(DISABLED_FullHdRoad, TracksEveryMarkerToTheLastFrameAndSolvesThePose) { walk(); }

}  // namespace
