// The near-pair search that joins vertex normals across body seams, beside
// comparing all pairs of the same points, and at two sizes to show that the
// sweep stays linear after the sort.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>

#include "animation/VtSortedBoxNearestFunc.h"

namespace {

constexpr float kDistance = 0.01f;

// Seam-like clusters: every third point repeated, every seventh one nudged
// by about the distance, over a cube of side 2 for 20,000 points that grows
// with the count, so that the density (and the pairs per point) stay alike.
const VtDArray<VtPoint>& seamPoints(int n) {
  static std::map<int, VtDArray<VtPoint>> sets;
  VtDArray<VtPoint>& points = sets[n];
  if (points.count()) return points;
  std::mt19937 random(11);
  const float half = float(std::cbrt(n / 20000.0));
  std::uniform_real_distribution<float> coordinate(-half, half);
  std::uniform_real_distribution<float> jitter(-0.012f, 0.012f);
  while (points.count() < n) {
    const VtPoint p(coordinate(random), coordinate(random), coordinate(random));
    points.append(p);
    if (points.count() % 3 == 0) points.append(p);
    if (points.count() % 7 == 0) points.append(VtPoint(p.x + jitter(random), p.y + jitter(random), p.z));
  }
  points.setCount(n);
  return points;
}

void BM_NearPairsSortedBoxes(benchmark::State& state) {
  const VtDArray<VtPoint>& points = seamPoints(int(state.range(0)));
  for (auto _ : state) {
    long pairs = 0;
    VtSortedBoxNearestFunc<VtDArray<VtPoint>>(points).forEachPairWithin([&pairs](int, int) { ++pairs; },
                                                                        kDistance);
    benchmark::DoNotOptimize(pairs);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NearPairsSortedBoxes)->Arg(20000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_NearPairsAllPairs(benchmark::State& state) {
  const VtDArray<VtPoint>& points = seamPoints(int(state.range(0)));
  const float d2 = kDistance * kDistance;
  for (auto _ : state) {
    long pairs = 0;
    for (int i = 0; i < points.count(); ++i)
      for (int j = i + 1; j < points.count(); ++j) {
        const float dx = points[i].x - points[j].x, dy = points[i].y - points[j].y,
                    dz = points[i].z - points[j].z;
        if (dx * dx + dy * dy + dz * dz <= d2) ++pairs;
      }
    benchmark::DoNotOptimize(pairs);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NearPairsAllPairs)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
