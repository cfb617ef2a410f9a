// Labels that a camera lost or put on the wrong blob, as a person's take
// gives them: Auto Id gives a lost marker back from the cameras that still
// hold it, and Analyze leaves out a ray that misses the solved skeleton.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/sample/SampleProject.h"
#include "app/tests/TruthGlobs.h"
#include "mainwindow/export/TakeExports.h"
#include "motion/VaMotion.h"
#include "road/AutoIdRestart.h"
#include "road/HeadlessController.h"
#include "road/LabelRange.h"
#include "road/RoadSteps.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

class WrongLabels : public testing::Test {
 protected:
  void open(int frames, SampleFigure figure = SampleFigure::Small) {
    VtGlobalExceptionHandler().clear();
    SampleSettings s;
    s.figure = figure;
    s.cameras = figure == SampleFigure::Full ? 8 : 4;
    s.frames = frames;
    s.width = figure == SampleFigure::Full ? 1280 : 320;
    s.height = figure == SampleFigure::Full ? 720 : 240;
    scene.reset(new SampleScene(s));
    ASSERT_TRUE(writeSampleProject(dir.path().c_str(), s)) << pvtest::newestMessage();
    ASSERT_TRUE(c.openProject(dir.file(kSampleProjectFile).c_str())) << pvtest::newestMessage();
    c._markTimesFromFrames(1, frames);
    set = c.cameraSets.current;
    ASSERT_TRUE(set);
  }
  void SetUp() override { testing::internal::CaptureStderr(); }
  void TearDown() override { testing::internal::GetCapturedStderr(); }

  // The glob of the camera-frame nearest to where the marker (from 1) lies.
  int globOf(int marker, int frame, int camera) const {
    const std::vector<VtPoint> world = scene->markerPositions(scene->pose(frame));
    float x, y;
    scene->project(world[size_t(marker - 1)], camera - 1, x, y);
    const VhRDCamera* raw = c._rawDataCameraAt(frame, camera, set);
    int best = -1;
    float bestD = 1e9f;
    for (int g = 0; raw && g < raw->globs.count(); ++g) {
      const float d = std::hypot(raw->globs[g].x - x, raw->globs[g].y - y);
      if (d < bestD) {
        bestD = d;
        best = g;
      }
    }
    return bestD < 2.0f ? best : -1;
  }

  std::unique_ptr<SampleScene> scene;
  pvtest::TempDir dir;
  HeadlessController c;
  CameraSet* set = nullptr;
};

// A marker that lost its label in camera 2 on the first frame is labelled
// there again on every frame, on its own glob, since the other three
// cameras place it. Where its glob in camera 2 is two markers' blobs on
// that frame, it is left unlabelled there, and given back on the next.
TEST_F(WrongLabels, AutoIdGivesAMarkerOneCameraLostBackFromTheOthers) {
  const int frames = 8, marker = 5, camera = 2;
  for (const bool merged : {false, true}) {
    SCOPED_TRACE(merged ? "merged on the first frame" : "alone");
    ASSERT_NO_FATAL_FAILURE(open(frames));
    ASSERT_EQ(road::generateRawData(c, {1, frames}, c.processingOperation, nullptr).frames, frames);
    road::idFromMotion(c, 1, nullptr);
    const int first = globOf(marker, 1, camera);
    ASSERT_GE(first, 0);
    ASSERT_EQ(c._globIndexWithId(marker, 1, camera, set), first);
    c._unidGlob(first, 1, camera);
    if (merged) set->rawData.data->frame(1)->cameras[camera - 1]->globs[first].pixels *= 3;
    road::autoIdForward(c, {1, frames}, nullptr);
    for (int f = 1; f <= frames; ++f) {
      const int want = merged && f == 1 ? -1 : globOf(marker, f, camera);
      EXPECT_EQ(c._globIndexWithId(marker, f, camera, set), want) << "frame " << f;
    }
    // Every other label of the camera stays on its own marker.
    for (int f = 1; f <= frames; ++f)
      for (int m = 1; m <= scene->markerCount(); ++m) {
        const int g = c._globIndexWithId(m, f, camera, set);
        if (g >= 0) {
          EXPECT_EQ(g, globOf(m, f, camera)) << "marker " << m << " frame " << f;
        }
      }
  }
}

// A marker no two cameras hold any more comes back from what the restarts
// remember of it: the whole human's finger, alone on its hand and swinging,
// a frame on at the speed its last two points gave (where it was is pixels
// off); the head's, after more frames than a speed holds for, where the
// shape it made with the head's three other markers puts it. Each of its
// labels lies on its own glob, and most cameras place it.
struct MemoryCase {
  const char* name;
  SampleFigure figure;
  int marker, lostFrom, frames;
  bool fromShape;
};

class RestartMemories : public WrongLabels, public testing::WithParamInterface<MemoryCase> {};

TEST_P(RestartMemories, AMarkerNoCameraHoldsComesBackFromWhatTheyRemember) {
  const MemoryCase& k = GetParam();
  ASSERT_NO_FATAL_FAILURE(open(k.frames, k.figure));
  pvtest::placeTruthGlobs(c, *scene, 1, k.frames);
  // From the shape only after longer than a speed is trusted for.
  if (k.fromShape) {
    ASSERT_GT(k.frames - k.lostFrom + 1, road::kRestartMemoryFrames);
  }
  const int cameras = scene->settings().cameras;
  for (int f = k.lostFrom; f <= k.frames; ++f)
    for (int cam = 1; cam <= cameras; ++cam) {
      const int g = c._globIndexWithId(k.marker, f, cam, set);
      if (g >= 0) c._unidGlob(g, f, cam);
    }
  road::RestartMemory memory;
  const double tolerance = road::labelToleranceDefault(c);
  for (int f = 1; f < k.frames; ++f) {
    road::restartFromOtherCameras(c, set, f, tolerance, 3.0, &memory);
    // Frames before the last stay as lost: only the last is judged.
    if (f >= k.lostFrom)
      for (int cam = 1; cam <= cameras; ++cam) {
        const int g = c._globIndexWithId(k.marker, f, cam, set);
        if (g >= 0) c._unidGlob(g, f, cam);
      }
  }
  road::restartFromOtherCameras(c, set, k.frames, tolerance, 3.0, &memory);
  int placed = 0;
  for (int cam = 1; cam <= cameras; ++cam) {
    const int g = c._globIndexWithId(k.marker, k.frames, cam, set);
    if (g < 0) continue;
    ++placed;
    EXPECT_EQ(g, k.marker - 1) << "camera " << cam;  // glob m is marker m + 1's
  }
  EXPECT_GT(placed, cameras / 2);
}

INSTANTIATE_TEST_SUITE_P(Takes, RestartMemories,
                         testing::Values(MemoryCase{"AtItsSpeed", SampleFigure::Full, 16, 3, 3, false},
                                         MemoryCase{"FromItsBodysShape", SampleFigure::Full, 2, 2, 16, true}),
                         [](const testing::TestParamInfo<MemoryCase>& i) {
                           return std::string(i.param.name);
                         });

// Two markers' labels swapped in one camera: their rays there miss the
// skeleton by the markers' distance apart. The frame is solved again
// without them, and the pose is the truth's, as with the right labels; the
// marker paths (the C3D's points) leave them out too.
TEST_F(WrongLabels, AnalyzeLeavesOutRaysThatMissTheSkeleton) {
  ASSERT_NO_FATAL_FAILURE(open(1));
  pvtest::placeTruthGlobs(c, *scene, 1, 1);
  ASSERT_GE(c.analyzeFrameAt(1), 0.0);
  std::vector<float> right;
  for (int v = 0; v < c.motion.data->frame(1)->numSysVars(); ++v)
    right.push_back(c.motion.data->frame(1)->values[v]);
  c.motion.data->deleteFrame(1, false);
  // Glob m is marker m + 1's (placeTruthGlobs): markers 1 and 3 swapped.
  c._setGlobId(0, 3, set, 0, 1);
  c._setGlobId(2, 1, set, 0, 1);
  ASSERT_GE(c.analyzeFrameAt(1), 0.0);
  const VaFrame* solved = c.motion.data->frame(1);
  ASSERT_TRUE(solved);
  for (size_t v = 0; v < right.size(); ++v) {
    EXPECT_NEAR(solved->values[int(v)], right[v], 1e-3) << scene->sysVarNames()[v];
    EXPECT_NEAR(solved->values[int(v)], scene->pose(1)[v], 2e-3) << scene->sysVarNames()[v];
  }
  // The marker paths leave the two rays out as well: each marker where it is.
  MarkerPaths paths;
  ASSERT_TRUE(gatherMarkerPaths(c, scene->markerCount(), paths, ExportProgress()));
  const std::vector<VtPoint> truth = scene->markerPositions(scene->pose(1));
  for (int m = 0; m < scene->markerCount(); ++m) {
    const MarkerPathSample& s = paths.paths[size_t(m)][0];
    ASSERT_TRUE(s.placed) << "marker " << m + 1;
    EXPECT_LT(std::hypot(s.point.x - truth[size_t(m)].x, s.point.y - truth[size_t(m)].y,
                         s.point.z - truth[size_t(m)].z),
              0.01)
        << "marker " << m + 1;
  }
}

}  // namespace
