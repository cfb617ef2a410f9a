// Evaluating a long animation curve, as playback and the solver's priors do
// once per frame and marker: a 10,000-key spline curve evaluated at a
// million times spread over its range. The slopes are derived once; each
// evaluation is a binary search and one cubic.
#include <benchmark/benchmark.h>

#include <cmath>

#include "toolkit/math/VtFCurve.h"

namespace {

const int kKeys = 10000;
const int kTimes = 1000000;

VtFCurve longCurve() {
  VtFCurve c;
  for (int i = 0; i < kKeys; ++i) c.addKey(VtTangentSpline, nullptr, float(i), std::sin(float(i) * 0.1f));
  c.evaluate(0.0f);  // derive the slopes before timing
  return c;
}

// Times in a scattered order, so that the search cannot ride on the cache.
void BM_FCurveEvaluateScattered(benchmark::State& state) {
  VtFCurve c = longCurve();
  const float span = float(kKeys - 1);
  for (auto _ : state) {
    float sum = 0.0f;
    unsigned step = 0;
    for (int i = 0; i < kTimes; ++i) {
      step = step * 1664525u + 1013904223u;
      sum += c.evaluate(float(step >> 8) * (span / 16777216.0f));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kTimes);
}
BENCHMARK(BM_FCurveEvaluateScattered)->Unit(benchmark::kMillisecond);

// Times in playback order.
void BM_FCurveEvaluateInOrder(benchmark::State& state) {
  VtFCurve c = longCurve();
  const float dt = float(kKeys - 1) / float(kTimes);
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 0; i < kTimes; ++i) sum += c.evaluate(float(i) * dt);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kTimes);
}
BENCHMARK(BM_FCurveEvaluateInOrder)->Unit(benchmark::kMillisecond);

// An edit between evaluations: every change costs one slope update.
void BM_FCurveEditThenEvaluate(benchmark::State& state) {
  VtFCurve c = longCurve();
  int i = 0;
  for (auto _ : state) {
    c.setKeyValue(i % kKeys, 0.5f);
    benchmark::DoNotOptimize(c.evaluate(float(i % kKeys) + 0.5f));
    ++i;
  }
}
BENCHMARK(BM_FCurveEditThenEvaluate)->Unit(benchmark::kMicrosecond);

}  // namespace
