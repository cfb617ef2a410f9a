// Analysing frames of the sample project (4 cameras, 300 frames, globs on
// the truth projections) through the main window's hook analyzeFrame -
// feeding the rays, seeding, inserting, solving and storing - beside the
// solver's analyze alone on the same fed rays and seed, in the same run;
// and Analyze Range over all 300 frames beside the solver alone over them.
// The aim is the hook within 1.2 times the solve alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/SampleWindow.h"

namespace {

constexpr int kFrames = 300;

SampleSettings benchSettings() {
  SampleSettings s;
  s.cameras = 4;
  s.frames = kFrames;
  s.width = 160;
  s.height = 120;
  return s;
}

struct Project : pvbench::SampleWindow {
  Project() : SampleWindow(benchSettings()) {}
};

Project& project() {
  static Project* p = new Project;
  return *p;
}

// The solve starts from the previous frame's true pose; the frame itself
// is taken out first, so that the hook inserts it again.
void BM_AnalyzeFrameHook(benchmark::State& state) {
  Project& p = project();
  if (!p.ok) return state.SkipWithError("no sample project");
  p.truthMotion();
  std::streambuf* err = std::cerr.rdbuf(nullptr);
  int f = 1;
  for (auto _ : state) {
    state.PauseTiming();
    f = f == kFrames ? 2 : f + 1;
    p.mw()->motion.data->deleteFrame(f, false);
    state.ResumeTiming();
    p.mw()->analyzeFrame(f, f - 1);
  }
  std::cerr.rdbuf(err);
}
BENCHMARK(BM_AnalyzeFrameHook)->Unit(benchmark::kMicrosecond);

void BM_AnalyzeFrameSolverAlone(benchmark::State& state) {
  Project& p = project();
  if (!p.ok) return state.SkipWithError("no sample project");
  p.truthMotion();
  MotifMainWindow::Impl* mw = p.mw();
  VpVector values(unsigned(mw->analyzeManager.sysVarCount()));
  int f = 1;
  for (auto _ : state) {
    state.PauseTiming();
    f = f == kFrames ? 2 : f + 1;
    mw->_feedAnalysisFrame(f, -1);
    values.assignFromFrame(*mw->motion.data->frame(f - 1));
    state.ResumeTiming();
    benchmark::DoNotOptimize(mw->analyzeManager.analyze(values, true));
  }
}
BENCHMARK(BM_AnalyzeFrameSolverAlone)->Unit(benchmark::kMicrosecond);

// Analyze Range from the first frame's pose alone: each frame is seeded
// from the one before. Items are frames.
void BM_AnalyzeRange(benchmark::State& state) {
  Project& p = project();
  if (!p.ok) return state.SkipWithError("no sample project");
  MotifMainWindow::Impl* mw = p.mw();
  std::streambuf* err = std::cerr.rdbuf(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    p.truthMotion();
    mw->deleteFrames(2, kFrames);
    mw->_markTimesFromFrames(1, kFrames);
    state.ResumeTiming();
    mw->analyzeMarkedRange();
  }
  std::cerr.rdbuf(err);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_AnalyzeRange)->Unit(benchmark::kMillisecond);

// The solver alone over the same frames: rays fed and seeded from the
// previous solution outside the timing.
void BM_AnalyzeRangeSolverAlone(benchmark::State& state) {
  Project& p = project();
  if (!p.ok) return state.SkipWithError("no sample project");
  MotifMainWindow::Impl* mw = p.mw();
  p.truthMotion();
  VpVector values(unsigned(mw->analyzeManager.sysVarCount()));
  for (auto _ : state) {
    values.assignFromFrame(*mw->motion.data->frame(1));
    for (int f = 1; f <= kFrames; ++f) {
      state.PauseTiming();
      mw->_feedAnalysisFrame(f, -1);
      state.ResumeTiming();
      benchmark::DoNotOptimize(mw->analyzeManager.analyze(values, true));
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_AnalyzeRangeSolverAlone)->Unit(benchmark::kMillisecond);

}  // namespace
