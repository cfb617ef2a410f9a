// Id From Motion on one frame and camera: 200 globs given the ids of 100
// projected markers by the least-cost assignment, beside a plain search of
// the nearest marker within the same limit for each glob (which may give a
// marker to two globs). Half the globs lie near a marker, half are clutter.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "app/sample/SampleScene.h"
#include "capture/VhGlobId.h"
#include "capture/VhRawData.h"
#include "mainwindow/GlobIdOperations.h"

namespace {

const int kMarkers = 100;
const int kGlobs = 200;

struct Frame {
  SampleScene scene{SampleSettings()};
  VtDArray<AutoIdOperation::MarkerPoint> markers;
  VhRDCamera raw{1};

  Frame() {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-25.0f, 25.0f), up(0.0f, 90.0f), noise(-1.0f, 1.0f);
    std::uniform_real_distribution<float> x(0.0f, 512.0f), y(0.0f, 440.0f);
    for (int m = 0; m < kMarkers; ++m) {
      AutoIdOperation::MarkerPoint p;
      p.id = m + 1;
      p.position = VtPoint(across(random), across(random), up(random));
      markers.append(p);
      float px = 0, py = 0;
      scene.calibration().projectPoint(p.position, 0, px, py);
      raw.globs.append(VhRDGlob{20, px + noise(random), py + noise(random)});
    }
    while (raw.globs.count() < kGlobs) raw.globs.append(VhRDGlob{20, x(random), y(random)});
  }
};

Frame& frame() {
  static Frame f;
  return f;
}

void BM_IdFromMotionAssignment(benchmark::State& state) {
  Frame& f = frame();
  AutoIdOperation operation(f.markers, &f.scene.calibration(), 0);
  VhGIDFrameCam record(1, 1, kGlobs);
  for (auto _ : state) {
    operation.apply(f.raw, &record);
    benchmark::DoNotOptimize(record.ids[0]);
  }
}
BENCHMARK(BM_IdFromMotionAssignment)->Unit(benchmark::kMicrosecond);

void BM_IdFromMotionNearestMarker(benchmark::State& state) {
  Frame& f = frame();
  const float limit2 = 20.0f * 20.0f;
  std::vector<short> ids(kGlobs);
  std::vector<float> best(kGlobs);
  for (auto _ : state) {
    std::fill(ids.begin(), ids.end(), short(0));
    std::fill(best.begin(), best.end(), limit2);
    for (const AutoIdOperation::MarkerPoint& m : f.markers) {
      float x = 0, y = 0;
      f.scene.calibration().projectPoint(m.position, 0, x, y);
      for (int i = 0; i < kGlobs; ++i) {
        const float dx = f.raw.globs[i].x - x, dy = f.raw.globs[i].y - y;
        const float d = dx * dx + dy * dy;
        if (d < best[size_t(i)]) {
          best[size_t(i)] = d;
          ids[size_t(i)] = short(m.id);
        }
      }
    }
    benchmark::DoNotOptimize(ids.data());
  }
}
BENCHMARK(BM_IdFromMotionNearestMarker)->Unit(benchmark::kMicrosecond);

}  // namespace
