// Glob finding on generated takes against the true projections of their
// markers, in both centroid modes, and the mode as the project keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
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
// Where the markers the camera has in front of it lie in its picture.
std::vector<std::pair<float, float>> truthPixels(const SampleScene& scene, const std::vector<VtPoint>& world,
                                                 int cam) {
  std::vector<std::pair<float, float>> truth;
  for (const VtPoint& p : world) {
    float px, py;
    scene.projectToPixel(p, cam, px, py);
    if (scene.inFront(p, cam)) truth.emplace_back(px, py);
  }
  return truth;
}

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
      const std::vector<std::pair<float, float>> truth = truthPixels(scene, world, cam);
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

// One tracked glob (a glob the tracks identified) against the true
// projection nearest it.
struct TrackedOff {
  double offBy;
  int frame, camera;  // from 1
  float x, y;         // the truth, in pixels
  float edge;         // pixels from the nearest border
  float near;         // pixels to the nearest other marker
  int id;
  float dx, dy;          // glob minus truth
  double fromStart = 0;  // how far the offset is from the track's first
};

// Every identified glob of the take tracked forward from frame 1's globs,
// up to the picture's edge: tracks stop where their template reaches it.
// Globs of crowded markers (another within 12 px) are left out.
std::vector<TrackedOff> trackedOffsets(const SampleSettings& settings, int mode, road::Result* tracked) {
  VtGlobalExceptionHandler().clear();
  pvtest::TempDir dir;
  EXPECT_TRUE(writeSampleProject(dir.path().c_str(), settings));
  HeadlessController c;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(c.openProject(dir.file(kSampleProjectFile).c_str()));
  c.globCentroid = mode;
  c._markTimesFromFrames(1, settings.frames);
  road::generateRawData(c, {1, settings.frames}, c.processingOperation, nullptr);
  EXPECT_EQ(road::idFromMotion(c, 1, nullptr).frames, settings.cameras);
  const road::Result r = road::trackForward(c, {1, settings.frames}, nullptr);
  if (tracked) *tracked = r;
  testing::internal::GetCapturedStderr();
  const SampleScene scene(settings);
  std::vector<TrackedOff> out;
  const CameraSet* set = c.cameraSets.current;
  const VhRawData* raw = set ? set->rawData.data : nullptr;
  if (!raw) return out;
  const float w = float(settings.width), h = float(settings.height);
  for (int f = 1; f <= settings.frames; ++f) {
    const std::vector<VtPoint> world = scene.markerPositions(scene.pose(f));
    const VhRDFrame* frame = raw->frame(f);
    if (!frame) continue;
    for (int cam = 0; cam < frame->cameraCount() && cam < settings.cameras; ++cam) {
      const std::vector<std::pair<float, float>> truth = truthPixels(scene, world, cam);
      const VhGIDFrameCam* ids = c._globIdRecord(f, cam + 1, set);
      const VtDArray<VhRDGlob>& globs = frame->cameras[cam]->globs;
      for (int g = 0; ids && g < globs.count() && g < ids->ids.count(); ++g) {
        if (ids->ids[g] == 0) continue;
        float gx, gy;
        VtReferenceToImage(globs[g].x, globs[g].y, settings.width, settings.height, 0.0f, gx, gy);
        size_t best = truth.size();
        double d = 1e9;
        for (size_t m = 0; m < truth.size(); ++m) {
          const double e = std::hypot(truth[m].first - gx, truth[m].second - gy);
          if (e < d) {
            d = e;
            best = m;
          }
        }
        if (best == truth.size()) continue;
        const float px = truth[best].first, py = truth[best].second;
        float near = 1e9f;
        for (size_t o = 0; o < truth.size(); ++o)
          if (o != best) near = std::min(near, std::hypot(truth[o].first - px, truth[o].second - py));
        if (near < 12.0f) continue;
        out.push_back(TrackedOff{d, f, cam + 1, px, py, std::min(std::min(px, py), std::min(w - px, h - py)),
                                 near, ids->ids[g], gx - px, gy - py});
      }
    }
  }
  std::map<std::pair<int, int>, const TrackedOff*> firsts;
  for (const TrackedOff& o : out)
    if (o.frame == 1) firsts[{o.camera, o.id}] = &o;
  for (TrackedOff& o : out) {
    const auto first = firsts.find({o.camera, o.id});
    if (first != firsts.end()) o.fromStart = std::hypot(o.dx - first->second->dx, o.dy - first->second->dy);
  }
  return out;
}

// Sixteen cameras with small pictures: many blobs come to the edges.
SampleSettings edgeTake() {
  SampleSettings s;
  s.cameras = 16;
  s.width = 240;
  s.height = 180;
  return s;
}

// Tracks from weighted globs stay within a twentieth of a pixel of the
// truth up to where they stop at the edge, many of them close to it; and
// in the large pictures, whose stored glob positions are rounded to steps
// of 0.03 px, the tracks start from the unrounded centroids (the frames of
// camera 1 that hold the worst of the 1920 x 1080 take).
TEST(GlobCentroid, TracksFromWeightedGlobsStayExactUpToTheEdge) {
  struct Case {
    SampleSettings take;
    size_t globs;
    bool reachesEdge;
  };
  for (const Case& k : {Case{edgeTake(), 1000, true}, Case{take(1, 31, 1920, 1080), 300, false}}) {
    SCOPED_TRACE(testing::Message() << k.take.width << " x " << k.take.height);
    road::Result tracked;
    std::vector<TrackedOff> off = trackedOffsets(k.take, 1, &tracked);
    ASSERT_GT(off.size(), k.globs);
    std::sort(off.begin(), off.end(),
              [](const TrackedOff& a, const TrackedOff& b) { return a.offBy < b.offBy; });
    EXPECT_LE(off[off.size() / 2].offBy, 0.02);
    const TrackedOff& worst = off.back();
    EXPECT_LE(worst.offBy, 0.05) << "frame " << worst.frame << " camera " << worst.camera << " at " << worst.x
                                 << ", " << worst.y;
    if (!k.reachesEdge) continue;
    int nearTheEdge = 0;
    for (const TrackedOff& o : off) nearTheEdge += o.edge < 10;
    EXPECT_GT(nearTheEdge, 10);
    EXPECT_NE(tracked.warning.find("reached the picture's edge"), std::string::npos) << tracked.warning;
  }
}

// By hand, the tracked globs up to the edge: their median and worst; how
// far each lies from its track's first offset (what the matches add to the
// start's error); the worst by distance from the edge; where the worst lie.
//   build/pv_road_tests --gtest_also_run_disabled_tests --gtest_filter='*TrackedToTheEdge*'
TEST(GlobCentroid, DISABLED_TrackedToTheEdge) {
  for (const SampleSettings& s :
       {SampleSettings(), take(8, 300, 640, 480), take(4, 120, 1920, 1080), edgeTake()})
    for (int mode : {0, 1}) {
      std::vector<TrackedOff> off = trackedOffsets(s, mode, nullptr);
      std::sort(off.begin(), off.end(),
                [](const TrackedOff& a, const TrackedOff& b) { return a.offBy > b.offBy; });
      size_t over = 0;
      for (const TrackedOff& o : off) over += o.offBy > 0.05;
      printf("%d x %d at %d x %d, %s: %zu tracked globs, median %.4f px, worst %.4f px, %zu over 0.05 px\n",
             s.cameras, s.frames, s.width, s.height, mode ? "weighted" : "binary", off.size(),
             off.empty() ? 0.0 : off[off.size() / 2].offBy, off.empty() ? 0.0 : off.front().offBy, over);
      std::vector<double> fs;
      for (const TrackedOff& o : off) fs.push_back(o.fromStart);
      std::sort(fs.begin(), fs.end());
      if (!fs.empty())
        printf("  from the start's offset: median %.4f, worst %.4f\n", fs[fs.size() / 2], fs.back());
      const float bands[] = {0, 5, 6, 7, 8, 9, 10, 12, 15, 1e9f};
      for (int b = 0; b + 1 < 10 && mode; ++b) {
        double worst = 0;
        int n = 0;
        for (const TrackedOff& o : off)
          if (o.edge >= bands[b] && o.edge < bands[b + 1]) {
            worst = std::max(worst, o.offBy);
            ++n;
          }
        printf("  %g to %g px from the edge: %d globs, worst %.4f px\n", double(bands[b]),
               double(bands[b + 1]), n, worst);
      }
      for (size_t k = 0; k < off.size() && k < 8 && mode; ++k)
        printf(
            "  %.4f px: frame %d camera %d at %.2f, %.2f, %.1f px from the edge, %.1f px from another, %.4f "
            "from the start\n",
            off[k].offBy, off[k].frame, off[k].camera, double(off[k].x), double(off[k].y),
            double(off[k].edge), double(off[k].near), off[k].fromStart);
      fflush(stdout);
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

// The raw data just found keeps each glob's centroid unrounded, where a
// track started from it starts; the binary file rounds it to the 1/128
// steps of the glob finder's own rounded position, so that its bytes are
// those the rounded globs gave.
TEST(GlobCentroid, FoundGlobsKeepTheirUnroundedCentroidsUntilTheBinaryFileRoundsThem) {
  VtGlobalExceptionHandler().clear();
  pvtest::TempDir dir;
  ASSERT_TRUE(writeSampleProject(dir.path().c_str(), take(1, 1, 1920, 1080)));
  HeadlessController c;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(c.openProject(dir.file(kSampleProjectFile).c_str()));
  c._markTimesFromFrames(1, 1);
  road::generateRawData(c, {1, 1}, c.processingOperation, nullptr);
  std::vector<FoundGlob> found;
  road::findGlobs(c, {1, 1}, c.processingOperation, nullptr,
                  [&](int, int, const FoundGlob* g, int count) { found.assign(g, g + count); });
  testing::internal::GetCapturedStderr();
  const int n = int(found.size());
  VhRawData* raw = c.cameraSets.current->rawData.data;
  ASSERT_TRUE(raw && raw->frame(1));
  const VhRDGlobArray& globs = raw->frame(1)->cameras[0]->globs;
  ASSERT_GT(n, 0);
  ASSERT_EQ(globs.count(), n);
  int offTheSteps = 0;
  for (int k = 0; k < n; ++k) {
    EXPECT_EQ(globs[k].x, found[size_t(k)].exactX);
    EXPECT_EQ(globs[k].y, found[size_t(k)].exactY);
    offTheSteps += globs[k].x != float(found[size_t(k)].x) / 128.0f;
  }
  EXPECT_GT(offTheSteps, n / 2);

  raw->fileFormat = VhRawData::kBinaryFormat;
  const std::string path = dir.file("take.raw");
  ASSERT_TRUE(raw->writeFile(VtStr(path.c_str())));
  VhRawData back;
  ASSERT_TRUE(back.readFile(VtStr(path.c_str())));
  ASSERT_TRUE(back.frame(1));
  const VhRDGlobArray& read = back.frame(1)->cameras[0]->globs;
  ASSERT_EQ(read.count(), n);
  for (int k = 0; k < n; ++k) {
    EXPECT_EQ(read[k].x, float(found[size_t(k)].x) / 128.0f);
    EXPECT_EQ(read[k].y, float(found[size_t(k)].y) / 128.0f);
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
