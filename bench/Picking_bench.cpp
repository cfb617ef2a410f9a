// Stats over 300 master frames of 8 cameras x 40 identified globs, on 1, 2,
// 4 and 8 workers and on one per core (the caller's thread counted), beside
// building the same 300 combined frames alone; and the nearest of 500
// candidate markers to a click, beside projecting the 500 points alone.
// ("vs_base" is each one's time over its base in the same run.)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "app/sample/SampleScene.h"
#include "mainwindow-motif/MotifMainWindow.h"

namespace {

// Times the statistics over a range of frames and the search for the marker nearest a click, each
// against a simpler base job. All benchmarks share the single StatsModel from model(), a window
// with one synthetic camera set. Each base benchmark leaves its seconds per run in a global, which
// the benchmark after it divides by to report "vs_base". The bases must therefore be registered,
// and so run, before the benchmarks that use them.
constexpr int kFrames = 300, kCameras = 8, kGlobs = 40;

// Fills a real window object with a set made in memory, without project files. mw() reaches the
// internals that the benchmarks call directly.
struct StatsModel {
  MotifMainWindow window;
  CameraSet* set = nullptr;
  MotifMainWindow::Impl* mw() { return window.motifImpl(); }

  StatsModel() {
    SampleSettings settings;
    settings.cameras = kCameras;
    const SampleScene scene(settings);
    set = mw()->_createCameraSet(kCameraSetRawData, "bench");
    // The scene is local to this constructor, so the set gets its own copy of the calibration.
    set->calibration.data = new VhCalibration(scene.calibration());
    VhRawData& raw = *set->rawData.data;
    for (int f = 1; f <= kFrames; ++f) {
      VhRDFrame frame;
      frame.number = f;
      frame.setCameraCount(kCameras);
      for (int c = 0; c < kCameras; ++c) {
        frame.cameras[c] = new VhRDCamera(c + 1);
        // Globs form an 8 x 5 grid whose depth changes with the frame. For g = 13 in frame 1, x is
        // 5 * 3 - 10 = 5, y is 1 * 4 - 8 = -4 and z is 30 + 92 % 20 = 42.
        for (int g = 0; g < kGlobs; ++g) {
          // Points spread through the scene, seen a little off by each camera.
          const VtPoint p(float(g % 8) * 3 - 10, float(g / 8) * 4 - 8, 30 + float((g * 7 + f) % 20));
          float x = 0, y = 0;
          scene.calibration().projectIdeal(p, c, x, y);
          // The shift grows from 0 for the first camera to 0.07 for the eighth, so the rays to one
          // point do not all meet exactly and there is an error to measure.
          frame.cameras[c]->globs.append(VhRDGlob{6, x + 0.01f * float(c), y});
        }
      }
      raw.addFrame(frame);
    }
    // Comes after all frames are added, because the id table takes its size from the raw data.
    set->globIds.data->resizeToRawData(raw);
    for (int f = 1; f <= kFrames; ++f)
      for (int c = 1; c <= kCameras; ++c) {
        VhGIDFrameCam* r = set->globIds.data->newFrameCam(f, c, kGlobs);
        // A glob has the same id, 1 to 40, in every camera and frame, so each id is seen by all
        // eight cameras.
        for (int g = 0; g < kGlobs; ++g) r->ids[g] = short(g + 1);
      }
    mw()->_setMasterCameraSet(set);
    mw()->cameraSets.current = set;
    set->currentCamera = 0;
    set->currentFrame = 1;
  }
  // The window is a member and is destroyed after this body. Its pointers to the set are therefore
  // cleared before the set is deleted, and the list is emptied after.
  ~StatsModel() {
    mw()->cameraSets.current = nullptr;
    mw()->_setMasterCameraSet(nullptr);
    for (CameraSet* s : mw()->cameraSets.sets) delete s;
    mw()->cameraSets.sets.clear();
  }
};

StatsModel& model() {
  static StatsModel m;
  return m;
}

// Seconds for one pass over the 300 frames. It stays 0 when the base was filtered out of the run,
// and "vs_base" is then left out.
double gCombinedSeconds = 0;

void BM_CombinedFrames300(benchmark::State& state) {
  StatsModel& m = model();
  const auto start = std::chrono::steady_clock::now();
  int64_t runs = 0;
  for (auto _ : state) {
    for (int f = 1; f <= kFrames; ++f) {
      VhRDFrame frame;
      VtDArray<GIDCamera*> ids;
      m.mw()->_buildCombinedFrame(frame, ids, m.mw()->cameraSets.sets, f, 1);
      m.mw()->cameraSets.combined.setCurrentFrame(f);
      benchmark::DoNotOptimize(frame.cameraCount());
      // The id objects and the cameras are released for each frame, so their cost belongs to the
      // base time.
      for (GIDCamera* g : ids) delete g;
      frame.deleteCameras();
    }
    ++runs;
  }
  gCombinedSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(runs);
}
BENCHMARK(BM_CombinedFrames300)->Unit(benchmark::kMillisecond);

// state.range(0) workers (0: one per core).
void BM_Stats300(benchmark::State& state) {
  StatsModel& m = model();
  // This setting stays on the shared model after the benchmark, so each run sets it anew.
  m.mw()->trackingWorkers = int(state.range(0));
  const auto start = std::chrono::steady_clock::now();
  int64_t runs = 0;
  double error = 0;
  for (auto _ : state) {
    RayStats stats;
    error = m.mw()->rangeError(stats, 1, kFrames);
    benchmark::DoNotOptimize(error);
    ++runs;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(runs);
  // A base of 0.2 s and statistics of 0.1 s give 0.5; values under 1 mean the workers more than
  // make up for the added work.
  if (gCombinedSeconds > 0) state.counters["vs_base"] = seconds / gCombinedSeconds;
  state.counters["error"] = error;
}
// Real time is used because the default CPU time covers the calling thread and would miss the work
// of the others.
BENCHMARK(BM_Stats300)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kCandidates = 500;

// A grid of 25 columns and 20 rows with ids 1 to 500. For k = 26 the point is (-11, -9, 30) and
// its id is 27.
struct Candidates {
  VtDArray<VtPoint> points;
  VtDArray<int> ids;
  Candidates() {
    for (int k = 0; k < kCandidates; ++k) {
      points.append(VtPoint(float(k % 25) - 12, float(k / 25) - 10, 25 + float(k % 7)));
      ids.append(k + 1);
    }
  }
};

double gProjectSeconds = 0;

void BM_Project500(benchmark::State& state) {
  StatsModel& m = model();
  static Candidates c;
  const VhCalibration& calibration = *m.set->calibration.data;
  const auto start = std::chrono::steady_clock::now();
  int64_t runs = 0;
  for (auto _ : state) {
    // Adding up the results keeps the compiler from dropping projections that nothing else uses.
    float sum = 0;
    for (const VtPoint& p : c.points) {
      float x = 0, y = 0;
      calibration.projectPoint(p, 0, x, y);
      sum += x + y;
    }
    benchmark::DoNotOptimize(sum);
    ++runs;
  }
  gProjectSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(runs);
}
BENCHMARK(BM_Project500)->Unit(benchmark::kMicrosecond);

void BM_ClosestPos500(benchmark::State& state) {
  StatsModel& m = model();
  static Candidates c;
  // BM_CombinedFrames300 leaves the shared model at frame 300, so the frame is set here to make
  // the result independent of what ran before.
  m.mw()->cameraSets.combined.setCurrentFrame(1);
  const auto start = std::chrono::steady_clock::now();
  int64_t runs = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.mw()->_closestPos(c.points, c.ids, 200, 150));
    ++runs;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(runs);
  if (gProjectSeconds > 0) state.counters["vs_base"] = seconds / gProjectSeconds;
}
BENCHMARK(BM_ClosestPos500)->Unit(benchmark::kMicrosecond);

}  // namespace
