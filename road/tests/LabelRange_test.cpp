// Labelling in 3-D on stage takes: rays that meet, the labels against the
// take's truth (merging blobs, markers the figure hides, ghosts, noise),
// frames whose pose cannot be placed, and a stop.
#include "road/LabelRange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/sample/SampleProject.h"
#include "mainwindow/export/TakeExports.h"
#include "motion/VaMotion.h"
#include "road/HeadlessController.h"
#include "road/RayPoints.h"
#include "road/tests/StageScore.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

road::GlobRay rayTo(int camera, int glob, const VtPoint& from, const VtPoint& to) {
  road::GlobRay r;
  r.camera = camera;
  r.glob = glob;
  r.origin = from;
  const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
  const float n = std::sqrt(dx * dx + dy * dy + dz * dz);
  r.direction = VtPoint(dx / n, dy / n, dz / n);
  return r;
}

// Three cameras around two points; a ray of camera 2 passes between them.
TEST(MeetRays, EachGlobJoinsTheBestPointOnceAndLoneRaysMakeNone) {
  const VtPoint a(0, 30, 0), b(4, 30, 0);
  const VtPoint eyes[3] = {VtPoint(100, 60, 0), VtPoint(0, 60, 100), VtPoint(-100, 40, 10)};
  std::vector<road::GlobRay> rays;
  for (int cam = 0; cam < 3; ++cam) {
    rays.push_back(rayTo(cam, 0, eyes[cam], a));
    rays.push_back(rayTo(cam, 1, eyes[cam], b));
  }
  rays.push_back(rayTo(2, 2, eyes[2], VtPoint(2, 31.5f, 0)));  // a stray glob of camera 3
  rays.push_back(rayTo(0, 3, eyes[0], VtPoint(0, 80, 40)));    // one camera's ghost
  const std::vector<road::RayPoint> points = road::meetRays(rays, 0.2);
  ASSERT_EQ(points.size(), 2u);
  std::vector<int> owners(rays.size(), 0);
  for (const road::RayPoint& p : points) {
    EXPECT_EQ(p.rays.size(), 3u);
    EXPECT_LT(p.spread, 1e-3);
    for (int r : p.rays) ++owners[size_t(r)];
    const VtPoint& q = p.position;
    EXPECT_LT(std::min(std::hypot(q.x - a.x, q.y - a.y), std::hypot(q.x - b.x, q.y - b.y)), 1e-3);
  }
  EXPECT_EQ(owners, (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0}));
  // Within a wider tolerance than the points lie apart, still each ray once.
  for (const road::RayPoint& p : road::meetRays(rays, 5.0))
    for (int r : p.rays) EXPECT_LE(++owners[size_t(r)], 2);
}

class StageLabels : public testing::Test {
 protected:
  void open(const SampleSettings& s) {
    VtGlobalExceptionHandler().clear();
    ASSERT_TRUE(writeSampleProject(dir.path().c_str(), s));
    ASSERT_TRUE(truth.read(dir.file(kSampleTruthFile)));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(c.openProject(dir.file(kSampleProjectFile).c_str()));
    range = road::FrameRange(1, s.frames);
    c._markTimesFromFrames(1, s.frames);
    ASSERT_GT(road::generateRawData(c, range, c.processingOperation, nullptr, true).frames, 0);
    ASSERT_GT(road::idFromMotion(c, 1, nullptr).ids, 0);
  }
  void TearDown() override { testing::internal::GetCapturedStderr(); }
  static SampleSettings stage(int cameras, int frames) {
    SampleSettings s;
    s.stage = true;
    s.cameras = cameras;
    s.frames = frames;
    s.width = 640;
    s.height = 480;
    return s;
  }

  pvtest::TempDir dir;
  HeadlessController c;
  pvtest::StageTruth truth;
  road::FrameRange range{1, 0};
};

TEST_F(StageLabels, HoldAgainstTheTruthThroughHiddenMarkersGhostsAndNoise) {
  open(stage(6, 90));
  road::LabelReport report;
  const road::Result r = road::labelRange(c, range, road::LabelSettings(), nullptr, &report);
  EXPECT_EQ(r.frames, 90);
  EXPECT_EQ(r.solved, 90) << r.warning;
  EXPECT_TRUE(r.warning.empty()) << r.warning;
  const pvtest::StageScore s = pvtest::scoreStageLabels(c, truth, 1, 90);
  EXPECT_GE(s.precision(), 0.999) << s.wrongLabels << " wrong of " << s.labelled;
  EXPECT_GE(s.recall(), 0.995) << s.rightLabels << " of " << s.seenGlobs;
  EXPECT_LE(s.longestWrongRun, 1);
  EXPECT_LE(s.ghostRate(), 0.001) << s.ghostsLabelled << " of " << s.ghostGlobs;
  // The ghosts' 3-D points are there, unlabelled, for the 3D View.
  int ghosts = 0, labelled = 0;
  for (const auto& f : report.points)
    for (const road::LabelledPoint& p : f.second) (p.marker ? labelled : ghosts) += 1;
  EXPECT_GT(labelled, 80 * 12);
  EXPECT_GT(report.ghostGlobs, 0);
}

// Every glob of a run of frames gone (a camera's cable pulled on all at
// once): those frames are named with their reason, and the frames after
// them are labelled again from the last pose solved.
TEST_F(StageLabels, FramesWithoutAPoseAreNamedAndTheRestRelabelled) {
  open(stage(6, 40));
  for (int f = 11; f <= 14; ++f)
    for (VhRDCamera* cam : c.cameraSets.master->rawData.data->frame(f)->cameras) cam->globs.clear();
  c.cameraSets.master->globIds.data->resizeToRawData(*c.cameraSets.master->rawData.data);
  const road::Result r = road::labelRange(c, range, road::LabelSettings(), nullptr);
  EXPECT_EQ(r.solved, 36);
  EXPECT_NE(
      r.warning.find("could not place the pose on frames 11-14 (11: 0 markers labelled, the pose needs 3"),
      std::string::npos)
      << r.warning;
  const pvtest::StageScore s = pvtest::scoreStageLabels(c, truth, 15, 40);
  EXPECT_GE(s.recall(), 0.99);
  EXPECT_GE(s.precision(), 0.999);
}

TEST_F(StageLabels, AStopEndsAfterTheFrameInHand) {
  open(stage(6, 20));
  const road::Result r =
      road::labelRange(c, range, road::LabelSettings(), [](const road::Tick& t) { return t.frame < 7; });
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.frames, 7);
  EXPECT_EQ(pvtest::scoreStageLabels(c, truth, 8, 8).labelled, 0);
}

}  // namespace

namespace {

// The figures of a take processed by the batch (generate, id-from-motion,
// label or the old road, analyze, fill-gaps, save), measured by hand: run
// with --gtest_also_run_disabled_tests and PV_MEASURE_TAKE set to the
// take's folder. Prints the labels' scores against the truth (stage takes
// only) and the marker paths' median error, gaps and frames solved.
TEST(StageFigures, DISABLED_MeasureATakeByHand) {
  const char* folder = getenv("PV_MEASURE_TAKE");
  ASSERT_TRUE(folder) << "PV_MEASURE_TAKE names the take's folder";
  const std::string dir = folder;
  pvtest::StageTruth truth;
  ASSERT_TRUE(truth.read(dir + "/" + kSampleTruthFile));
  testing::internal::CaptureStderr();
  HeadlessController c;
  ASSERT_TRUE(c.openProject((dir + "/" + kSampleProjectFile).c_str()));
  const pvtest::StageScore s = pvtest::scoreStageLabels(c, truth, 1, truth.frames);
  MarkerPaths paths;
  ASSERT_TRUE(gatherMarkerPaths(c, markerPathCount(c), paths, ExportProgress(), c.markerPathOptions));
  testing::internal::GetCapturedStderr();
  std::vector<double> errors;
  long long gaps = 0;
  for (size_t m = 0; m < paths.paths.size() && m < size_t(truth.markers); ++m)
    for (int f = paths.first; f <= paths.last && f <= truth.frames; ++f) {
      const MarkerPathSample& p = paths.paths[m][size_t(f - paths.first)];
      if (!p.placed) {
        ++gaps;
        continue;
      }
      const VtPoint& t = truth.world[size_t(f - 1)][m];
      errors.push_back(25.4 * std::sqrt(double(p.point.x - t.x) * (p.point.x - t.x) +
                                        double(p.point.y - t.y) * (p.point.y - t.y) +
                                        double(p.point.z - t.z) * (p.point.z - t.z)));
    }
  std::sort(errors.begin(), errors.end());
  const VaMotion* motion = c.motion.data;
  int solved = 0;
  for (int f = 1; f <= truth.frames; ++f) solved += motion && motion->frame(f) != nullptr;
  printf(
      "labels: precision %.5f recall %.5f F1 %.5f (%lld of %lld seen globs right, %lld wrong of %lld "
      "labelled, "
      "%lld unscored), longest wrong run %d, ghosts labelled %lld of %lld (%.4f%%)\n",
      s.precision(), s.recall(), s.f1(), s.rightLabels, s.seenGlobs, s.wrongLabels, s.labelled, s.unscored,
      s.longestWrongRun, s.ghostsLabelled, s.ghostGlobs, 100 * s.ghostRate());
  printf(
      "paths: median error %.4f mm over %zu samples, %lld samples without a place; %d of %d frames solved\n",
      errors.empty() ? -1.0 : errors[errors.size() / 2], errors.size(), gaps, solved, truth.frames);
}

}  // namespace
