// The operator's road on the sample project in a shown main window, each
// step run as the menu runs it and checked against the sample's truth:
// Generate Raw Data over the marked range, Id From Motion on the first
// frame, Auto Id Forward Range, Track Forward to Mark, and Analyze Range.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/IntrinsicP.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "app/sample/SampleScene.h"
#include "app/tests/SampleTruth.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/SuiteSampleWindow.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtReferenceFrame.h"
#include "widgets/tests/GuiProbe.h"
#include "windows/motif/VarDialog.h"

namespace {

// The sample as the generator writes it by default; the road runs over
// the whole take as the marked range.
const int kLast = SampleSettings().frames;

class SampleRoad : public pvtest::SuiteSampleWindow<SampleRoad> {
 public:
  static SampleSettings sampleSettings() { return SampleSettings(); }

 protected:
  SampleRoad() : scene(SampleSettings()) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openSample(700, 560, &log));
    pvtest::drain();
    set = mw->cameraSets.current;
    ASSERT_TRUE(set);
    expectQuestion();
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    log += testing::internal::GetCapturedStderr();
    stopTracking();
    closeWindow();
    VtGlobalExceptionHandler().clear();
  }

  int cameras() const { return scene.settings().cameras; }
  VtPoint world(int frame, int m) const { return scene.markerPositions(scene.pose(frame))[size_t(m - 1)]; }
  // Marker m's truth on camera c (from 0), in pixels of the picture.
  VtPoint2D truthPixel(int frame, int c, int m) const {
    VtPoint2D p;
    scene.projectToPixel(world(frame, m), c, p.x, p.y);
    return p;
  }
  VtPoint2D pixelOf(const VhRDGlob& g) const {
    VtPoint2D p;
    VtReferenceToImage(g.x, g.y, scene.settings().width, scene.settings().height, 0.0f, p.x, p.y);
    return p;
  }
  // The markers whose blob lies wholly inside camera c's picture.
  std::vector<int> visible(int frame, int c) const {
    const float reach = SampleScene::kBlobRadius + SampleScene::kBlobEdge / 2.0f;
    const float w = float(scene.settings().width), h = float(scene.settings().height);
    std::vector<int> out;
    for (int m = 1; m <= scene.markerCount(); ++m) {
      const VtPoint2D p = truthPixel(frame, c, m);
      if (p.x >= reach && p.y >= reach && p.x <= w - reach && p.y <= h - reach) out.push_back(m);
    }
    return out;
  }

  // Marker m's glob on the frame of camera c: its distance from the truth,
  // a large value without one.
  float error(int frame, int c, int m) {
    const int g = mw->_globIndexWithId(m, frame, c + 1, set);
    if (g < 0) return 1e9f;
    const VtPoint2D p = pixelOf(set->rawData.data->frame(frame)->cameras[c]->globs[g]);
    const VtPoint2D t = truthPixel(frame, c, m);
    return std::hypot(p.x - t.x, p.y - t.y);
  }
  // Where the globs of the markers visible on frame 1 lie on frames 2 ..
  // last, in pixels: one "frame camera marker x y" line each, -1 -1 for a
  // marker without a glob.
  std::vector<std::string> trackedPositions(int last) {
    std::vector<std::string> out;
    for (int f = 2; f <= last; ++f)
      for (int c = 0; c < cameras(); ++c)
        for (int m : visible(1, c)) {
          const int g = mw->_globIndexWithId(m, f, c + 1, set);
          VtPoint2D p{-1, -1};
          if (g >= 0) p = pixelOf(set->rawData.data->frame(f)->cameras[c]->globs[g]);
          std::ostringstream line;
          line.precision(9);
          line << f << " " << c + 1 << " " << m << " " << p.x << " " << p.y;
          out.push_back(line.str());
        }
    return out;
  }

  // The globs of the frame of camera c that carry an id other than the
  // marker whose truth lies under them.
  std::vector<std::string> wrongIds(int frame, int c) {
    std::vector<std::string> out;
    const VhRDCamera* camera = mw->_rawDataCameraAt(frame, c + 1, set);
    const VhGIDFrameCam* record = mw->_globIdRecord(frame, c + 1, set);
    if (!camera || !record) return out;
    for (int g = 0; g < camera->globs.count() && g < record->ids.count(); ++g) {
      const int id = record->ids[g];
      if (id == 0) continue;
      const VtPoint2D p = pixelOf(camera->globs[g]), t = truthPixel(frame, c, id);
      if (std::hypot(p.x - t.x, p.y - t.y) > 0.5f)
        out.push_back("frame " + std::to_string(frame) + " camera " + std::to_string(c + 1) + " glob " +
                      std::to_string(g) + " id " + std::to_string(id));
    }
    return out;
  }

  void goTo(int frame) {
    Transaction t;
    mw->_setCurrentFrameId(t, frame);
  }
  void onCamera(int c) {
    mw->_setCurrentCamera(c);
    pvtest::drain();
  }
  // As typed into the mark fields, which the range commands apply first.
  void setMarks(int first, int last) {
    XmTextFieldSetString(mw->firstMarkText, const_cast<char*>(std::to_string(first).c_str()));
    XmTextFieldSetString(mw->lastMarkText, const_cast<char*>(std::to_string(last).c_str()));
    mw->_markTimesFromFrames(first, last);
  }
  void select(const std::vector<int>& markers) {
    VtDArray<int> list;
    for (int m : markers) list.append(m);
    mw->_setSelectedMarkers(list);
    Transaction t;
    mw->postUpdateSelectedGlob(t);
  }
  void runJob() {
    pvtest::pumpUntil([this] { return mw->trackStep == 0 && mw->autoIdStep == 0 && !mw->idleWorkInstalled; },
                      pvtest::waitMs() * 4);
    pvtest::drain();
    log += testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
  }

  // Generate Raw Data over the marks, then Id From Motion on frame 1 (the
  // project's one-frame motion) in every camera.
  void findAndIdentify(int last) {
    setMarks(1, last);
    mw->generateRawData();
    pvtest::drain();
    goTo(1);
    for (int c = 0; c < cameras(); ++c) {
      onCamera(c);
      mw->idFromMotion();
    }
    pvtest::drain();
  }
  // Track Forward to Mark from frame 1 in every camera, templates set there.
  void trackEveryCamera(int last) {
    setMarks(1, last);
    for (int c = 0; c < cameras(); ++c) {
      goTo(1);
      onCamera(c);
      select(visible(1, c));
      mw->resetTemplates();
      mw->trackForwardToMark();
      runJob();
      EXPECT_EQ(set->currentFrame, last) << "camera " << c + 1 << "\n" << log;
    }
  }

  SampleScene scene;
  CameraSet* set = nullptr;
  std::string log;
};

TEST_F(SampleRoad, IdFromMotionThenAutoIdForwardRangeCarriesEveryIdToTheLastMark) {
  findAndIdentify(kLast);
  ASSERT_TRUE(set->rawData.data);
  for (int c = 0; c < cameras(); ++c) {
    for (int m : visible(1, c)) EXPECT_LT(error(1, c, m), 0.5f) << "camera " << c + 1 << " marker " << m;
    EXPECT_EQ(wrongIds(1, c), std::vector<std::string>{});
  }

  for (int c = 0; c < cameras(); ++c) {
    goTo(1);
    onCamera(c);
    select(visible(1, c));
    mw->autoIdForwardRange();
    runJob();
    EXPECT_EQ(set->currentFrame, kLast) << "camera " << c + 1 << "\n" << log;
  }
  for (int f = 2; f <= kLast; ++f)
    for (int c = 0; c < cameras(); ++c) {
      EXPECT_EQ(wrongIds(f, c), std::vector<std::string>{});
      const std::vector<int> seen = visible(f, c);
      for (int m : visible(1, c))
        if (std::find(seen.begin(), seen.end(), m) != seen.end()) {
          EXPECT_LT(error(f, c, m), 0.5f) << "frame " << f << " camera " << c + 1 << " marker " << m;
        }
    }
}

// A copy whose frames after the first hold no globs: tracking finds them.
TEST_F(SampleRoad, TrackForwardToMarkFollowsEveryMarkerOnAClearedCopy) {
  findAndIdentify(1);
  ASSERT_EQ(set->rawData.data->frame(2), nullptr);
  trackEveryCamera(kLast);
  for (int f = 2; f <= kLast; ++f)
    for (int c = 0; c < cameras(); ++c) {
      EXPECT_EQ(wrongIds(f, c), std::vector<std::string>{});
      const std::vector<int> seen = visible(f, c);
      for (int m : visible(1, c))
        if (std::find(seen.begin(), seen.end(), m) != seen.end()) {
          EXPECT_LT(error(f, c, m), 0.5f) << "frame " << f << " camera " << c + 1 << " marker " << m;
        }
    }
  // Where the tracker put every marker, against the positions it gave when
  // they were recorded: changes to the tracker's speed keep them to 1e-4 px.
  std::ifstream recorded(PV_TEST_DATA_DIR "/SampleRoadTracked.txt");
  ASSERT_TRUE(recorded.good());
  std::vector<std::string> want;
  for (std::string line; std::getline(recorded, line);) want.push_back(line);
  const std::vector<std::string> got = trackedPositions(kLast);
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) {
    std::istringstream a(got[k]), b(want[k]);
    int fa, ca, ma, fb, cb, mb;
    double xa, ya, xb, yb;
    a >> fa >> ca >> ma >> xa >> ya;
    b >> fb >> cb >> mb >> xb >> yb;
    ASSERT_EQ(fa * 10000 + ca * 100 + ma, fb * 10000 + cb * 100 + mb) << want[k];
    EXPECT_NEAR(xa, xb, 1e-4) << want[k];
    EXPECT_NEAR(ya, yb, 1e-4) << want[k];
  }
}

// The end of the road: the motion solved from the tracked globs.
TEST_F(SampleRoad, AnalyzeRangeAfterTrackingSolvesTheTruePose) {
  findAndIdentify(kLast);
  trackEveryCamera(kLast);
  ASSERT_TRUE(mw->cameraSets.master);
  goTo(1);
  mw->analyzeMarkedRange();
  runJob();

  // The solved variables against the pose lines of the sample's truth file,
  // which the README points the operator at.
  SampleTruth truthFile;
  ASSERT_TRUE(truthFile.read(dir_->file(kSampleTruthFile)));
  ASSERT_EQ(truthFile.frames, kLast);
  std::vector<bool> rotation(scene.sysVarNames().size(), false);
  for (const SampleBody& b : scene.bodies())
    for (const SampleDof& d : b.dofs) rotation[size_t(d.sysVar - 1)] = d.code >= 4;
  float worstAngle = 0, worstShift = 0, worstPixel = 0;
  for (int f = 1; f <= kLast; ++f) {
    const VaFrame* frame = mw->motion.data->frame(f);
    ASSERT_TRUE(frame) << "frame " << f << "\n" << log;
    const std::vector<float>& truth = truthFile.poses[size_t(f - 1)];
    ASSERT_EQ(frame->numSysVars(), int(truth.size()));
    for (size_t k = 0; k < truth.size(); ++k) {
      float& worst = rotation[k] ? worstAngle : worstShift;
      worst = std::max(worst, std::fabs(frame->values[int(k)] - truth[k]));
    }
    // The solved markers, as the views show them on that frame.
    ASSERT_TRUE(mw->setAnalyzeManagerFromMotion(f));
    VtDArray<VtPoint> points;
    VtDArray<int> ids;
    mw->markerPositions(f, points, ids);
    ASSERT_EQ(ids.count(), scene.markerCount());
    for (int i = 0; i < ids.count(); ++i)
      for (int c = 0; c < cameras(); ++c) {
        VtPoint2D p;
        scene.projectToPixel(points[i], c, p.x, p.y);
        const VtPoint2D t = truthPixel(f, c, ids[i]);
        worstPixel = std::max(worstPixel, std::hypot(p.x - t.x, p.y - t.y));
      }
  }
  // The found globs lie within 0.5 px of the truth; at the sample's scale
  // (about 3 px per inch) that moves a marker by 0.17 inch, a quarter of 1%
  // of the skeleton's height, and turns a body, whose markers sit 7 inches or
  // more from its joint, by less than 1.5 degrees: the solve over 4 cameras
  // and 12 markers averages well below that.
  float low = 1e9f, high = -1e9f;
  for (const VtPoint& p : scene.markerPositions(scene.pose(1))) {
    low = std::min(low, p.y);
    high = std::max(high, p.y);
  }
  const float shiftTolerance = 0.25f, angleTolerance = 0.5f * float(M_PI) / 180.0f;
  ASSERT_LT(shiftTolerance, 0.01f * (high - low));
  EXPECT_LT(worstShift, shiftTolerance);
  EXPECT_LT(worstAngle, angleTolerance);
  EXPECT_LT(worstPixel, 1.0f);
  EXPECT_EQ(log.find("analyze error: -1"), std::string::npos) << log;

  // What the operator looks at next: the skeleton over the markers in the
  // 3D View, through the current camera, and the solved variables.
  goTo(kLast);
  pvtest::drain();
  mw->showThreeDWindow();
  MotifThreeDDialog& threeD = mw->threeDDialog;
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(threeD.shell()); }));
  EXPECT_TRUE(mw->modelAnims.anims[1]->showBones);
  threeD.localData->lookThroughCamera();
  threeD.localData->viewer.glWidget.normal.redrawNow();
  pvtest::drain();
  EXPECT_TRUE(
      pvtest::saveScreenshot(XtDisplay(threeD.shell()), XtWindow(threeD.shell()), "SampleRoadThreeDView"));
  mw->showVariablesWindow();
  Widget variables = mw->varDialog.dialogWidget();
  ASSERT_NE(variables, nullptr);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(XtParent(variables)); }));
  pvtest::drain();
  // Its rows, read as the operator reads them against the last frame's pose
  // line: the variables in the line's order, the values as shown (inches
  // and radians, three decimals).
  const VtArray<VtStr> rows = mw->varDialog.localData()->list.items();
  const std::vector<float>& lastPose = truthFile.poses[size_t(kLast - 1)];
  ASSERT_EQ(rows.count(), int(lastPose.size()));
  for (int k = 0; k < rows.count(); ++k) {
    const std::string row = rows[k].chars();
    ASSERT_GT(row.size(), 60u) << row;
    std::string name = row.substr(0, 60);
    name.erase(name.find_last_not_of(' ') + 1);
    EXPECT_EQ(name, scene.sysVarNames()[size_t(k)]) << row;
    const float tolerance = (rotation[size_t(k)] ? angleTolerance : shiftTolerance) + 0.0005f;
    EXPECT_NEAR(std::stof(row.substr(60)), lastPose[size_t(k)], tolerance) << row;
  }
  EXPECT_TRUE(pvtest::saveScreenshot(XtDisplay(variables), XtWindow(XtParent(variables)),
                                     "SampleRoadSystemVariables"));
}

}  // namespace
