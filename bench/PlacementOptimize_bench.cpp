// Refitting the master set's placement over the 300 frames of the sample
// project (4 cameras, globs on the truth projections, the true motion):
// one transformError evaluation beside whole direction-set minimisations
// from a perturbed placement, in the same run. "evaluationsPerPass" is the
// ratio of a pass to one evaluation (aim: under 60), "passes" the passes
// to converge, "usPerPass" the time of one pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <iostream>

#include "bench/SampleWindow.h"

namespace {

SampleSettings benchSettings() {
  SampleSettings s;
  s.cameras = 4;
  s.frames = 300;
  s.width = 160;
  s.height = 120;
  return s;
}

pvbench::SampleWindow& project() {
  static pvbench::SampleWindow* p = [] {
    auto* w = new pvbench::SampleWindow(benchSettings());
    w->removeFolderAtExit();
    if (w->ok) w->truthMotion();
    return w;
  }();
  return *p;
}

typedef MotifMainWindow::Impl::FrameRange Range;

void BM_TransformErrorEvaluation(benchmark::State& state) {
  pvbench::SampleWindow& p = project();
  if (!p.ok) return state.SkipWithError("no sample project");
  VtArray<float> pose(6, 0.5f);
  std::streambuf* err = std::cerr.rdbuf(nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(p.mw()->transformError(pose, Range(1, p.frames()), 2));
  std::cerr.rdbuf(err);
}
BENCHMARK(BM_TransformErrorEvaluation)->Unit(benchmark::kMillisecond);

struct Counting : Function {
  Function* inner = nullptr;
  int evaluations = 0;
  float evaluate(const VtArray<float>& p) override {
    ++evaluations;
    return inner->evaluate(p);
  }
};

void BM_PlacementMinimisation(benchmark::State& state) {
  pvbench::SampleWindow& p = project();
  if (!p.ok) return state.SkipWithError("no sample project");
  MotifMainWindow::Impl* mw = p.mw();
  MotifMainWindow::Impl::RangeTransformError error(mw, Range(1, p.frames()), 2);
  std::streambuf* err = std::cerr.rdbuf(nullptr);
  int passes = 0, evaluations = 0;
  double seconds = 0;
  for (auto _ : state) {
    Counting counting;
    counting.inner = &error;
    VtArray<float> pose;
    for (float v : {3.0f, -3.0f, 3.0f, 2.0f, -2.0f, 2.0f}) pose.append(v);
    const VtArray<float> steps(6, 100.0f);
    int pass = 0;
    const auto start = std::chrono::steady_clock::now();
    directionSetMinimize(pose, steps, counting, [&pass] {
      ++pass;
      return false;
    });
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    passes += pass;
    evaluations += counting.evaluations - 1;  // the starting error is no pass's
  }
  std::cerr.rdbuf(err);
  const double n = double(state.iterations());
  state.counters["passes"] = double(passes) / n;
  state.counters["evaluationsPerPass"] = double(evaluations) / double(passes);
  state.counters["usPerPass"] = 1e6 * seconds / double(passes);
}
BENCHMARK(BM_PlacementMinimisation)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
