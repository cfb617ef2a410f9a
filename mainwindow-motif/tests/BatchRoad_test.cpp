// The road through the menus of a shown main window and through
// pendravine-batch on the same sample give the same project: Generate Raw
// Data, Id From Motion, Auto Id Forward Range and Track Forward to Mark in
// every camera, Analyze Range and Save Project, and the exports.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/IntrinsicP.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/sample/SampleScene.h"
#include "mainwindow/export/TakeExports.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/SuiteSampleWindow.h"
#include "road/RoadSteps.h"
#include "road/tests/BatchRun.h"
#include "setup/PendravineProject.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace {

constexpr int kFrames = 24;

class BatchRoad : public pvtest::SuiteSampleWindow<BatchRoad> {
 public:
  static SampleSettings sampleSettings() {
    SampleSettings s;
    s.frames = kFrames;
    return s;
  }

 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openSample(700, 560, &log));
    pvtest::drain();
    set = mw->cameraSets.current;
    ASSERT_TRUE(set);
    // The one question of the road: Track Forward to Mark over globs that
    // auto id gave the ids, answered as the batch answers it.
    expectQuestion("Keep existing globs?");
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    log += testing::internal::GetCapturedStderr();
    stopTracking();
    closeWindow();
    VtGlobalExceptionHandler().clear();
  }

  void goTo(int frame) {
    Transaction t;
    mw->_setCurrentFrameId(t, frame);
    pvtest::drain();
  }
  void onCamera(int c) {
    mw->_setCurrentCamera(c);
    pvtest::drain();
  }
  // As the operator picks them: the markers of the frame's identified globs.
  void selectIdentified() {
    VtDArray<int> markers;
    for (int g : road::identifiedGlobs(*mw)) markers.append(mw->_globIdOf(g));
    mw->_setSelectedMarkers(markers);
    Transaction t;
    mw->postUpdateSelectedGlob(t);
  }
  void runJob() {
    ASSERT_TRUE(pvtest::pumpUntil(
        [this] { return mw->trackStep == 0 && mw->autoIdStep == 0 && !mw->idleWorkInstalled; }, pvtest::waitMs() * 4));
    pvtest::drain();
  }

  CameraSet* set = nullptr;
  std::string log;
};

TEST_F(BatchRoad, TheMenusAndTheBatchGiveTheSameProject) {
  const int cameras = set->cameraCount();
  // The menus, on the marks the project opened with: the whole take, as
  // the batch's range (which the batch does not save over the marks).
  const VtNullable<MainWindow::Impl::FrameRange> marked = mw->_markedFrameRange();
  ASSERT_FALSE(marked.isNull());
  ASSERT_EQ(marked.value(), MainWindow::Impl::FrameRange(1, kFrames));
  mw->generateRawData();
  pvtest::drain();
  goTo(1);
  for (int c = 0; c < cameras; ++c) {
    onCamera(c);
    mw->idFromMotion();
  }
  for (int c = 0; c < cameras; ++c) {
    goTo(1);
    onCamera(c);
    selectIdentified();
    mw->autoIdForwardRange();
    ASSERT_NO_FATAL_FAILURE(runJob());
    EXPECT_EQ(set->currentFrame, kFrames) << "camera " << c + 1;
  }
  for (int c = 0; c < cameras; ++c) {
    goTo(1);
    onCamera(c);
    selectIdentified();
    mw->resetTemplates();
    mw->trackForwardToMark();
    ASSERT_NO_FATAL_FAILURE(runJob());
    EXPECT_EQ(set->currentFrame, kFrames) << "camera " << c + 1;
  }
  mw->analyzeMarkedRange();
  // The road's result against the truth of the generated take, which
  // neither side computes: every identified glob lies nearer its marker's
  // projection than any other marker's, every marker in the picture is
  // identified (the sample keeps its blobs apart), and the solve puts the
  // markers where the scene has them.
  const SampleScene scene(sampleSettings());
  int identified = 0, inPicture = 0;
  double worst = 0;
  for (int f = 1; f <= kFrames; ++f) {
    const std::vector<VtPoint> truth = scene.markerPositions(scene.pose(f));
    for (int c = 0; c < cameras; ++c) {
      std::vector<VtPoint2D> at;
      for (const VtPoint& p : truth) {
        float x, y, px, py;
        scene.project(p, c, x, y);
        scene.projectToPixel(p, c, px, py);
        at.push_back(VtPoint2D(x, y));
        inPicture += scene.insidePicture(px, py);
      }
      for (int m = 0; m < scene.markerCount(); ++m) {
        const VtNullable<VtPoint2D> glob = mw->_globPositionWithId(m + 1, f, c, set);
        if (glob.isNull()) continue;
        ++identified;
        int nearest = 0;
        for (int k = 1; k < scene.markerCount(); ++k)
          if (std::hypot(glob.value().x - at[size_t(k)].x, glob.value().y - at[size_t(k)].y) <
              std::hypot(glob.value().x - at[size_t(nearest)].x, glob.value().y - at[size_t(nearest)].y))
            nearest = k;
        EXPECT_EQ(nearest, m) << "frame " << f << " camera " << c + 1 << " marker " << m + 1;
      }
    }
    const VaFrame* solved = mw->motion.data->frame(f);
    ASSERT_NE(solved, nullptr) << "frame " << f;
    std::vector<float> pose;
    for (int v = 0; v < solved->values.count(); ++v) pose.push_back(solved->values[v].value);
    const std::vector<VtPoint> placed = scene.markerPositions(pose);
    for (size_t m = 0; m < truth.size(); ++m)
      worst = std::max(worst, double((placed[m] - truth[m]).length()));
  }
  EXPECT_EQ(identified, inPicture);
  EXPECT_LT(worst, 0.1) << "inches off the truth";
  // The exports, as the File menu's commands write them, under the name the
  // batch gives them (the files hold it).
  pvtest::TempDir menuExports;
  const std::vector<std::string> extensions = {".cal", ".markers", ".c3d", ".trc",
                                               ".bvh", ".asf",     ".amc", ".htr"};
  const auto menuFile = [&](const char* extension) {
    return VtStr(menuExports.file(std::string("batch") + extension).c_str());
  };
  ASSERT_TRUE(mw->writeCalibration(menuFile(".cal")));
  ASSERT_TRUE(mw->exportMarkerPaths(menuFile(".markers")));
  ASSERT_TRUE(exportMarkerPathsC3D(*mw, menuFile(".c3d"), ExportProgress()));
  ASSERT_TRUE(exportMarkerPathsTRC(*mw, menuFile(".trc"), ExportProgress()));
  ASSERT_TRUE(exportSolvedMotion(*mw, MotionExportFormat::Bvh, menuFile(".bvh"), ExportProgress()));
  ASSERT_TRUE(exportSolvedMotion(*mw, MotionExportFormat::AsfAmc, menuFile(".asf"), ExportProgress()));
  ASSERT_TRUE(exportSolvedMotion(*mw, MotionExportFormat::Htr, menuFile(".htr"), ExportProgress()));
  const std::string menuPath = dir_->file("menus.pvp");
  ASSERT_TRUE(mw->saveProjectAs(menuPath.c_str()));

  // The batch, on the same sample as it was written.
  const std::string batchPath = dir_->file("batch.pvp");
  ASSERT_FALSE(dir_->write("batch.pvp", pvtest::TempDir::read(dir_->file(kSampleProjectFile))).empty());
  std::string output;
  pvtest::TempDir batchExports;
  ASSERT_EQ(
      pvtest::runBatch(
          {"--steps",
           "generate,id-from-motion,auto-id,track,analyze,save,export-calibration,export-markers,export-c3d,"
           "export-trc,export-bvh,export-asf,export-htr",
           "--out", batchExports.path(), batchPath},
          *dir_, output),
      0)
      << output;

  PendravineProject menus, batch;
  ASSERT_TRUE(menus.readFile(menuPath.c_str()));
  ASSERT_TRUE(batch.readFile(batchPath.c_str()));
  ASSERT_EQ(menus.cameraSets.size(), 1u);
  ASSERT_EQ(batch.cameraSets.size(), 1u);
  const PendravineProject::CameraSet &m = menus.cameraSets[0], &b = batch.cameraSets[0];
  ASSERT_FALSE(m.rawData.contents.isNull());
  ASSERT_FALSE(m.globIds.contents.isNull());
  ASSERT_FALSE(menus.motion.contents.isNull());
  EXPECT_TRUE(m.rawData.contents == b.rawData.contents) << "raw data";
  EXPECT_TRUE(m.globIds.contents == b.globIds.contents) << "glob ids";
  EXPECT_TRUE(menus.motion.contents == batch.motion.contents) << "motion";
  // And the whole project file, byte for byte.
  EXPECT_EQ(pvtest::TempDir::read(menuPath), pvtest::TempDir::read(batchPath));
  // The exports, named after the take in --out.
  for (const std::string& extension : extensions) {
    const std::string menu = pvtest::TempDir::read(menuFile(extension.c_str()).chars());
    EXPECT_FALSE(menu.empty()) << extension;
    EXPECT_TRUE(menu == pvtest::TempDir::read(batchExports.file("batch" + extension))) << extension;
  }
}

}  // namespace
