// Glob finding on generated takes against the true projections of their
// markers, in both centroid modes, and the mode as the project keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "app/sample/SampleScene.h"
#include "capture/VhRawData.h"
#include "mainwindow/export/TakeExports.h"
#include "mainwindow/images/GlobFinding.h"
#include "road/Batch.h"
#include "road/HeadlessController.h"
#include "road/RoadSteps.h"
#include "road/tests/OccludedTake.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtReferenceFrame.h"

namespace {

struct Offsets {
  double rms = 0;
  double worst = 0;
  int globs = 0;
};

SampleSettings take(int cameras, int frames, int width, int height) {
  SampleSettings s;
  s.cameras = cameras;
  s.frames = frames;
  s.width = width;
  s.height = height;
  return s;
}

// Every glob of a whole blob (well inside the picture, no other marker
// near) against its marker's true projection, the take generated and its
// globs found as Generate Raw Data finds them, by the given mode; tracked,
// the globs of frame 1 identified from the motion and every camera tracked
// forward from them, each later glob the tracker's.
Offsets globOffsets(const SampleSettings& settings, int mode, bool tracked = false) {
  VtGlobalExceptionHandler().clear();
  pvtest::TempDir dir;
  EXPECT_TRUE(writeSampleProject(dir.path().c_str(), settings));
  HeadlessController c;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(c.openProject(dir.file(kSampleProjectFile).c_str()));
  c.globCentroid = mode;
  c._markTimesFromFrames(1, settings.frames);
  road::generateRawData(c, {1, settings.frames}, c.processingOperation, nullptr);
  if (tracked) {
    EXPECT_EQ(road::idFromMotion(c, 1, nullptr).frames, settings.cameras);
    road::trackForward(c, {1, settings.frames}, nullptr);
  }
  testing::internal::GetCapturedStderr();
  const SampleScene scene(settings);
  const VhRawData* raw = c.cameraSets.current ? c.cameraSets.current->rawData.data : nullptr;
  Offsets out;
  if (!raw) return out;
  const float inset = SampleScene::kBlobRadius + SampleScene::kBlobEdge + 2.0f;
  double sum = 0;
  for (int f = 1; f <= settings.frames; ++f) {
    const std::vector<VtPoint> world = scene.markerPositions(scene.pose(f));
    const VhRDFrame* frame = raw->frame(f);
    if (!frame) continue;
    for (int cam = 0; cam < frame->cameraCount() && cam < settings.cameras; ++cam) {
      std::vector<std::pair<float, float>> truth;
      for (const VtPoint& p : world) {
        float px, py;
        scene.projectToPixel(p, cam, px, py);
        if (scene.inFront(p, cam)) truth.emplace_back(px, py);
      }
      for (size_t m = 0; m < truth.size(); ++m) {
        const float px = truth[m].first, py = truth[m].second;
        if (px < inset || py < inset || px > float(settings.width) - inset ||
            py > float(settings.height) - inset)
          continue;
        bool crowded = false;
        for (size_t o = 0; o < truth.size(); ++o)
          crowded |= o != m && std::hypot(truth[o].first - px, truth[o].second - py) < 12.0f;
        if (crowded) continue;
        double best = 1e9;
        for (const VhRDGlob& g : frame->cameras[cam]->globs) {
          float gx, gy;
          VtReferenceToImage(g.x, g.y, settings.width, settings.height, 0.0f, gx, gy);
          best = std::min(best, double(std::hypot(gx - px, gy - py)));
        }
        EXPECT_LT(best, 0.5) << "frame " << f << " camera " << cam + 1 << " has no glob at " << px << ", "
                             << py;
        if (best >= 0.5) continue;
        sum += best * best;
        out.worst = std::max(out.worst, best);
        ++out.globs;
      }
    }
  }
  if (out.globs) out.rms = std::sqrt(sum / out.globs);
  return out;
}

// The weighted globs lie within the pictures' limit of the truth; the
// binary ones, locked to the pixel grid, several times further.
TEST(GlobCentroid, WeightedGlobsOfGeneratedTakesLieWithinAFiftiethOfAPixel) {
  for (const SampleSettings& s : {take(4, 8, 320, 240), take(2, 4, 640, 480), take(1, 2, 1920, 1080)}) {
    SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
    const Offsets weighted = globOffsets(s, 1), binary = globOffsets(s, 0);
    ASSERT_GT(weighted.globs, 0);
    EXPECT_EQ(weighted.globs, binary.globs);
    EXPECT_LE(weighted.rms, 0.02);
    EXPECT_LE(weighted.worst, 0.05);
    EXPECT_GT(binary.rms, 3 * weighted.rms);
  }
}

// Tracks from the weighted globs keep their exactness frame after frame.
TEST(GlobCentroid, TracksFromWeightedGlobsStayExact) {
  for (const SampleSettings& s : {take(2, 12, 320, 240), take(1, 6, 640, 480)}) {
    SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
    const Offsets o = globOffsets(s, 1, true);
    ASSERT_GT(o.globs, 0);
    EXPECT_LE(o.rms, 0.03);
    EXPECT_LE(o.worst, 0.06);
  }
}

// By hand, for the figures of the full takes:
//   build/pv_road_tests --gtest_also_run_disabled_tests --gtest_filter='*FullTakes*'
TEST(GlobCentroid, DISABLED_FullTakes) {
  for (const SampleSettings& s : {SampleSettings(), take(8, 300, 640, 480), take(4, 120, 1920, 1080)})
    for (int mode : {0, 1}) {
      const Offsets o = globOffsets(s, mode);
      printf("%d x %d at %d x %d, %s: %d globs, RMS %.4f px, worst %.4f px\n", s.cameras, s.frames, s.width,
             s.height, mode ? "weighted" : "binary", o.globs, o.rms, o.worst);
      const Offsets t = globOffsets(s, mode, true);
      printf("  tracked: %d globs, RMS %.4f px, worst %.4f px\n", t.globs, t.rms, t.worst);
      fflush(stdout);
    }
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A generated project made as before the choice: without GLOB_CENTROID.
void dropCentroid(const std::string& path) {
  std::string text = readAll(path);
  const std::string line = "GLOB_CENTROID: weighted\n";
  const size_t at = text.find(line);
  if (at != std::string::npos) text.erase(at, line.size());
  std::ofstream(path, std::ios::binary) << text;
}

// By hand, what follows from the centroid, binary against weighted: the
// 8-camera calibration take's solve (its notes, and the camera centres
// against the truth), and the sample's marker paths against the truth:
//   build/pv_road_tests --gtest_also_run_disabled_tests --gtest_filter='*DownstreamFigures*'
TEST(GlobCentroid, DISABLED_DownstreamFigures) {
  for (int mode : {0, 1}) {
    printf("---- %s\n", mode ? "weighted" : "binary");
    pvtest::TempDir dir;
    SampleSettings s;
    s.calibrationTake = true;
    s.cameras = 8;
    s.frames = 300;
    const std::string folder = dir.file("calibration");
    ASSERT_TRUE(writeSampleProject(folder.c_str(), s));
    const std::string project = folder + "/" + kSampleProjectFile;
    if (!mode) dropCentroid(project);
    BatchOptions options;
    options.steps = {"calibrate"};
    options.outDir = dir.path();
    const BatchTakeReport report = runBatchTake(project, "day", options, nullptr, nullptr);
    for (const BatchStepReport& step : report.steps)
      for (const std::string& m : step.messages) printf("  %s\n", m.c_str());
    VhCalibration solved;
    if (solved.readFile(dir.file("day.cal").c_str())) {
      const SampleScene scene(s);
      double worst = 0, sum = 0;
      for (int c = 0; c < solved.cameraCount(); ++c) {
        const VtPoint a = solved.position(c), b = scene.cameraPosition(c);
        const double d = std::sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.y - b.y) * (a.y - b.y) +
                                   double(a.z - b.z) * (a.z - b.z)) *
                         25.4;
        worst = std::max(worst, d);
        sum += d;
      }
      printf("  camera centres: mean %.3f mm, worst %.3f mm off the truth\n", sum / solved.cameraCount(),
             worst);
    }

    pvtest::TempDir road;
    const SampleSettings plain;
    ASSERT_TRUE(writeSampleProject(road.path().c_str(), plain));
    const std::string sample = road.file(kSampleProjectFile);
    if (!mode) dropCentroid(sample);
    HeadlessController c;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(c.openProject(sample.c_str()));
    const SampleScene scene(plain);
    const bool solvedRoad = pvtest::solveOccludedTake(c, scene);
    MarkerPaths paths;
    gatherMarkerPaths(c, markerPathCount(c), paths, ExportProgress());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(solvedRoad);
    std::vector<double> errors;
    for (size_t m = 0; m < paths.paths.size(); ++m)
      for (size_t k = 0; k < paths.paths[m].size(); ++k) {
        if (paths.paths[m][k].state != MarkerSampleState::Measured) continue;
        const VtPoint t = scene.markerPositions(scene.pose(paths.first + int(k)))[m];
        const VtPoint& p = paths.paths[m][k].point;
        errors.push_back(std::sqrt(double(p.x - t.x) * (p.x - t.x) + double(p.y - t.y) * (p.y - t.y) +
                                   double(p.z - t.z) * (p.z - t.z)) *
                         25.4);
      }
    std::sort(errors.begin(), errors.end());
    if (!errors.empty())
      printf("  marker paths on the true calibration: %zu samples, median %.4f mm, worst %.4f mm\n",
             errors.size(), errors[errors.size() / 2], errors.back());
    fflush(stdout);
  }
}

// The generator names the weighted mode; a project that names none (as all
// did before the choice) opens, finds and saves with the binary one; a new
// project is weighted.
TEST(GlobCentroid, TheModeAsTheProjectKeepsIt) {
  VtGlobalExceptionHandler().clear();
  pvtest::TempDir dir;
  SampleSettings s = take(2, 2, 320, 240);
  ASSERT_TRUE(writeSampleProject(dir.path().c_str(), s));
  const std::string path = dir.file(kSampleProjectFile);
  std::string text = readAll(path);
  const std::string line = "GLOB_CENTROID: weighted\n";
  const size_t at = text.find(line);
  ASSERT_NE(at, std::string::npos) << text;
  testing::internal::CaptureStderr();
  HeadlessController weighted;
  ASSERT_TRUE(weighted.openProject(path.c_str()));
  EXPECT_EQ(weighted.globCentroid, 1);

  text.erase(at, line.size());
  const std::string older = dir.file("older.pvp");
  std::ofstream(older, std::ios::binary) << text;
  HeadlessController binary;
  ASSERT_TRUE(binary.openProject(older.c_str()));
  EXPECT_EQ(binary.globCentroid, 0);
  const std::string again = dir.file("again.pvp");
  ASSERT_TRUE(binary.saveProject(VtStr(again.c_str())));
  EXPECT_EQ(readAll(again).find("GLOB_CENTROID"), std::string::npos);

  // Binary globs are today's: the same as labelled without weights.
  binary._markTimesFromFrames(1, 1);
  road::generateRawData(binary, {1, 1}, binary.processingOperation, nullptr);
  FoundGlob found[kMaxFoundGlobs];
  const CameraSet* set = binary.cameraSets.current;
  ASSERT_TRUE(set);
  const int n = labelGlobRuns(binary.globRuns, binary.globRunCount, set->imageBufferWidth,
                              set->imageBufferHeight, found);
  FoundGlob same[kMaxFoundGlobs];
  ASSERT_EQ(binary.labelGlobs(same), n);
  for (int k = 0; k < n; ++k) {
    EXPECT_EQ(same[k].x, found[k].x);
    EXPECT_EQ(same[k].y, found[k].y);
  }

  HeadlessController fresh;
  fresh.newProject();
  EXPECT_EQ(fresh.globCentroid, 1);
  testing::internal::GetCapturedStderr();
}

}  // namespace
