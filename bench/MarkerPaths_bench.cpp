// The marker paths of a take computed as the exports compute them, alone and
// with the default fill (spline:10, rigid, solve) and a 6 Hz filter, side by
// side in one run: 10,000 frames of two cameras with globs on the truth, the
// truth as the solved motion, markers hidden from one camera for runs of 1
// to 100 frames (the occluded sample's, repeated every 300 frames). Two
// takes: the occluded sample's 13 markers, and 50 (the sample's skeleton
// with 38 more markers on its bodies, each hidden as the sample's marker of
// its number modulo 13 is). And the fill and filter alone on 50 synthetic
// markers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "app/sample/SampleScene.h"
#include "mainwindow/export/TakeExports.h"
#include "motion/VaMotion.h"
#include "problem/VhBodyDefData.h"
#include "problem/VhProbDefData.h"
#include "road/HeadlessController.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

const int kFrames = 10000;

MarkerPathOptions fillAndFilter() {
  MarkerPathOptions o;
  o.fill = defaultMarkerFill();
  o.filterHz = kDefaultMarkerFilterHz;
  return o;
}

// More markers on the sample's bodies: its problem and body definitions
// rewritten with markers 14..count, each at a local offset of its own on
// the body of marker (id - 1) % 13 + 1.
bool addMarkers(const pvtest::TempDir& dir, int count) {
  VhProbDefData pd;
  VhBodyDefData bd;
  const std::string pdf = dir.file(kSampleProblemFile), bdf = dir.file(kSampleBodyFile);
  if (!pd.readFile(pdf.c_str()) || !bd.readFile(bdf.c_str(), pd)) return false;
  const int sampleMarkers = pd.realMarkers.count();
  for (int id = sampleMarkers + 1; id <= count; ++id) {
    const VhPDDRealMarker* like = pd.realMarkers[(id - 1) % sampleMarkers];
    const VhBDMarker* at = bd.realMarkers[(id - 1) % sampleMarkers];
    pd.realMarkers.append(new VhPDDRealMarker(id, 0, 1.0f, like->bodyName));
    auto* m = new VhBDMarker;
    m->id = id;
    const float k = float(id / sampleMarkers);
    m->x = at->x + 1.5f * k;
    m->y = at->y - 1.0f * k;
    m->z = at->z + 0.75f * k;
    bd.realMarkers.append(m);
  }
  bd.probDef = &pd;
  return pd.writeFile(pdf.c_str()) && bd.writeFile(bdf.c_str(), pd);
}

struct OccludedTake {
  pvtest::TempDir dir;
  HeadlessController c;
  bool ok = false;

  explicit OccludedTake(int markers) {
    SampleSettings s;
    s.cameras = 2;
    s.frames = 1;
    s.occlusion = true;
    if (!writeSampleProject(VtStr(dir.path().c_str()), s)) return;
    if (markers > 13 && !addMarkers(dir, markers)) return;
    if (!c.openProject(dir.file(kSampleProjectFile).c_str()) || !c.cameraSets.master) return;
    CameraSet* set = c.cameraSets.master;
    // The frames come from the raw data, not the one-frame take's pictures.
    set->kind = kCameraSetRawData;
    SampleSettings schedule = s;
    schedule.frames = 300;
    const std::vector<SampleOcclusion> hidden = sampleOcclusions(schedule);
    const SampleScene scene(s);
    VhRawData& raw = *set->rawData.data;
    VaMotion& motion = *c.motion.data;
    for (int f = 1; f <= kFrames; ++f) {
      VtDArray<VaVar> values;
      for (float v : scene.pose(f)) values.append(VaVar(v));
      if (motion.frame(f))
        motion.updateFrame(VaFrame(f, values));
      else
        motion.insertFrame(VaFrame(f, values));
    }
    const auto seen = [&](int id, int f, int cam) {
      return sampleMarkerSeen(hidden, (id - 1) % 13, (f - 1) % 300 + 1, cam);
    };
    for (int f = 1; f <= kFrames; ++f) {
      // The markers where the solver's skeleton puts them in the true pose.
      if (!c.setAnalyzeManagerFromMotion(f)) return;
      VhRDFrame frame;
      frame.number = f;
      frame.setCameraCount(s.cameras);
      for (int cam = 0; cam < s.cameras; ++cam) {
        frame.cameras[cam] = new VhRDCamera(cam + 1);
        for (int id = 1; id <= markers; ++id) {
          const VpPosVector* p = c.analyzeManager.predictedPosition(id);
          if (!p || !seen(id, f, cam)) continue;
          float x, y;
          scene.project(VtPoint(float(p->x), float(p->y), float(p->z)), cam, x, y);
          frame.cameras[cam]->globs.append(VhRDGlob{5, x, y});
        }
      }
      raw.addFrame(frame);
    }
    set->globIds.data->resizeToRawData(raw);
    for (int f = 1; f <= kFrames; ++f)
      for (int cam = 0; cam < s.cameras; ++cam) {
        int g = 0;
        for (int id = 1; id <= markers; ++id)
          if (seen(id, f, cam)) c._setGlobId(g++, id, set, cam, f);
      }
    c._markTimesFromFrames(1, kFrames);
    ok = true;
  }
};

OccludedTake& take(int markers) {
  static std::map<int, OccludedTake*> takes;
  OccludedTake*& t = takes[markers];
  if (!t) t = new OccludedTake(markers);
  return *t;
}

void computePaths(benchmark::State& state, bool withOptions) {
  OccludedTake& t = take(int(state.range(0)));
  if (!t.ok) return state.SkipWithError("the take could not be made");
  const MarkerPathOptions options = withOptions ? fillAndFilter() : MarkerPathOptions();
  MarkerPaths paths;
  for (auto _ : state) {
    if (!gatherMarkerPaths(t.c, markerPathCount(t.c), paths, ExportProgress(), options))
      return state.SkipWithError("the paths could not be computed");
    benchmark::DoNotOptimize(paths);
  }
  state.counters["markers"] = double(markerPathCount(t.c));
  state.counters["gaps"] = paths.counts.gaps;
  state.counters["left"] = paths.counts.left;
}

void BM_ComputeMarkerPaths(benchmark::State& state) { computePaths(state, false); }
BENCHMARK(BM_ComputeMarkerPaths)->Arg(13)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_ComputeFillAndFilterMarkerPaths(benchmark::State& state) { computePaths(state, true); }
BENCHMARK(BM_ComputeFillAndFilterMarkerPaths)->Arg(13)->Arg(50)->Unit(benchmark::kMillisecond);

// Fifty markers on ten rigid bodies turning as the frames go, every fifth
// marker with gaps of 1 to 100 frames, each solved frame's position the
// truth.
MarkerPaths fiftyMarkers() {
  MarkerPaths paths;
  paths.first = 1;
  paths.last = kFrames;
  paths.frameRate = 30;
  const int lengths[] = {1, 3, 5, 8, 10, 15, 25, 40, 60, 100};
  for (int m = 0; m < 50; ++m) {
    paths.bodies.push_back(m / 5);
    std::vector<MarkerPathSample> path;
    path.resize(size_t(kFrames));
    for (int f = 1; f <= kFrames; ++f) {
      const double a = 0.02 * f + m / 5, r = 5 + m % 5;
      MarkerPathSample& s = path[size_t(f - 1)];
      s.point = VtPoint(float(r * std::cos(a) + 0.01 * f), float(30 + (m % 5) * 2.0), float(r * std::sin(a)));
      s.solved = true;
      s.solvedPoint = s.point;
      s.placed = true;
      s.state = MarkerSampleState::Measured;
      s.residual = 0.01f;
    }
    if (m % 5 == 0)
      for (int start = 50, k = 0; start + 100 < kFrames; start += 200, ++k)
        for (int f = start; f < start + lengths[k % 10]; ++f) path[size_t(f - 1)] = MarkerPathSample();
    paths.paths.push_back(path);
  }
  return paths;
}

void BM_FillAndFilterFiftyMarkers(benchmark::State& state) {
  const MarkerPaths original = fiftyMarkers();
  const MarkerPathOptions options = fillAndFilter();
  for (auto _ : state) {
    state.PauseTiming();
    MarkerPaths paths = original;
    state.ResumeTiming();
    applyMarkerPathOptions(paths, options);
    benchmark::DoNotOptimize(paths);
  }
}
BENCHMARK(BM_FillAndFilterFiftyMarkers)->Unit(benchmark::kMillisecond);

}  // namespace
