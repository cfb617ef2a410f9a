// Projection of world points into a distorted camera (lens inverse by
// iteration), rays back through image points, and the plain DLT projection
// beside them. One iteration is a million calls.
#include <benchmark/benchmark.h>

#include <vector>

#include "capture/VhCalibration.h"
#include "capture/VhCalibrationData.h"
#include "toolkit/math/VtPoint.h"

namespace {

// The three benchmarks share one camera and one set of world points, built before timing starts,
// and write into vectors sized beforehand, so the loops here time the calls and no setup. The ray
// benchmark first projects the points, untimed, so that the image points it traces back are ones
// this same camera yields.
const int kBatch = 1000;
// With kBatch this makes 1,000 x 1,000 calls per iteration, so a time printed in milliseconds
// reads directly as nanoseconds per call: 25 ms means 25 ns.
const int kRounds = 1000;

VhCalibration distortedCamera() {
  const float l[11] = {31.2f, -8.5f, 12.25f, 3.5f, 4.75f, 40.1f, -6.2f, -2.25f, 0.021f, -0.013f, -0.085f};
  VhCalibrationData d;
  d.setCameraCount(1);
  for (int k = 0; k < 11; ++k) d.setCoefficient(0, k, l[k]);
  // This has to stay a reference: the lens values are written through it into d, from which the
  // calibration is built below.
  VhCalibrationData::ExtraParameters& p = d.extraParameters(0);
  p.radial1 = 0.08f, p.radial2 = -0.01f, p.tangential1 = 0.002f, p.tangential2 = -0.001f;
  p.centerX = 250, p.centerY = 262, p.scaleX = 300, p.scaleY = 290;
  return VhCalibration(d);
}

// The digits of i pick a place in a 10 x 10 x 10 grid with a spacing of 0.6: i = 457 gives x = 7 *
// 0.6 - 3 = 1.2, y = 5 * 0.6 - 3 = 0 and z = 4 * 0.6 - 2 = 0.4.
std::vector<VtPoint> worldPoints() {
  std::vector<VtPoint> v(kBatch);
  for (int i = 0; i < kBatch; ++i)
    v[size_t(i)] =
        VtPoint(float(i % 10) * 0.6f - 3, float((i / 10) % 10) * 0.6f - 3, float(i / 100) * 0.6f - 2);
  return v;
}

void BM_ProjectIdeal(benchmark::State& state) {
  const VhCalibration cal = distortedCamera();
  const std::vector<VtPoint> points = worldPoints();
  std::vector<float> xs(kBatch), ys(kBatch);
  for (auto _ : state) {
    for (int r = 0; r < kRounds; ++r) {
      for (int i = 0; i < kBatch; ++i) cal.projectIdeal(points[size_t(i)], 0, xs[size_t(i)], ys[size_t(i)]);
      // Every round stores the same results over the last ones; the barrier is there to keep the
      // compiler from dropping the earlier stores.
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch * kRounds);
}

void BM_ProjectPoint(benchmark::State& state) {
  const VhCalibration cal = distortedCamera();
  const std::vector<VtPoint> points = worldPoints();
  std::vector<float> xs(kBatch), ys(kBatch);
  for (auto _ : state) {
    for (int r = 0; r < kRounds; ++r) {
      for (int i = 0; i < kBatch; ++i) cal.projectPoint(points[size_t(i)], 0, xs[size_t(i)], ys[size_t(i)]);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch * kRounds);
}

void BM_ImagePointRay(benchmark::State& state) {
  const VhCalibration cal = distortedCamera();
  const std::vector<VtPoint> points = worldPoints();
  std::vector<float> xs(kBatch), ys(kBatch);
  for (int i = 0; i < kBatch; ++i) cal.projectPoint(points[size_t(i)], 0, xs[size_t(i)], ys[size_t(i)]);
  std::vector<VtPoint> origins(kBatch), directions(kBatch);
  for (auto _ : state) {
    for (int r = 0; r < kRounds; ++r) {
      for (int i = 0; i < kBatch; ++i)
        cal.imagePointRay(origins[size_t(i)], directions[size_t(i)], 0, xs[size_t(i)], ys[size_t(i)]);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch * kRounds);
}

}  // namespace

BENCHMARK(BM_ProjectIdeal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImagePointRay)->Unit(benchmark::kMillisecond);
