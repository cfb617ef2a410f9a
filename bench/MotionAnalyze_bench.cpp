// Analysing frames of the sample project (4 cameras, 300 frames, globs on
// the truth projections) through the main window's hook analyzeFrame -
// feeding the rays, seeding, inserting, solving and storing - beside the
// work it cannot leave out, feeding the frame's rays and solving, and
// beside the solve alone, in the same run; and Analyze Range over all 300
// frames beside feeding and solving them.
// The aim is the hook within 1.3 times the feed and solve
// (BM_AnalyzeFrameHookInTurns). The solve alone is no anchor for it:
// feeding a frame (its globs combined, the solver's cameras made for the
// frame, every marker's rays cast and triangulated) costs 0.36 of the solve
// in instructions and 0.37-0.47 in time, the rays and their triangulation
// 0.18 alone, so the hook cannot come within 1.2 times the solve while it
// feeds. What the hook adds to the feed and solve is the motion's
// bookkeeping, mostly both animations re-indexing the motion for the
// inserted frame: 0.09 in instructions, 0.1-0.25 in time as the machine's
// memory traffic slows the re-index's read of every frame. The re-index
// reads the whole motion, so on longer motions the margin grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>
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
  static Project* p = [] {
    auto* w = new Project;
    w->removeFolderAtExit();
    return w;
  }();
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

// The hook's anchor: the same frames fed and solved from the same seeds,
// without the motion's bookkeeping.
void BM_AnalyzeFrameFeedAndSolve(benchmark::State& state) {
  Project& p = project();
  if (!p.ok) return state.SkipWithError("no sample project");
  p.truthMotion();
  MotifMainWindow::Impl* mw = p.mw();
  VpVector values(unsigned(mw->analyzeManager.sysVarCount()));
  int f = 1;
  for (auto _ : state) {
    state.PauseTiming();
    f = f == kFrames ? 2 : f + 1;
    values.assignFromFrame(*mw->motion.data->frame(f - 1));
    state.ResumeTiming();
    mw->_feedAnalysisFrame(f, -1);
    benchmark::DoNotOptimize(mw->analyzeManager.analyze(values, true));
  }
}
BENCHMARK(BM_AnalyzeFrameFeedAndSolve)->Unit(benchmark::kMicrosecond);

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

// The range's anchor: the same frames fed and solved, each seeded from the
// solution before it. Timed whole, as the range is: pausing the timer for
// every frame would add its own cost 300 times to the anchor.
void BM_AnalyzeRangeFeedAndSolve(benchmark::State& state) {
  Project& p = project();
  if (!p.ok) return state.SkipWithError("no sample project");
  MotifMainWindow::Impl* mw = p.mw();
  p.truthMotion();
  VpVector values(unsigned(mw->analyzeManager.sysVarCount()));
  for (auto _ : state) {
    values.assignFromFrame(*mw->motion.data->frame(1));
    for (int f = 1; f <= kFrames; ++f) {
      mw->_feedAnalysisFrame(f, -1);
      benchmark::DoNotOptimize(mw->analyzeManager.analyze(values, true));
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_AnalyzeRangeFeedAndSolve)->Unit(benchmark::kMillisecond);

// The hook and its anchors in turns on each frame, in a shuffled order, so
// that all three meet the same machine: on a shared one its speed changes by
// up to 1.5x between repetitions, more than the margins in question. The
// counters are ratios of the summed times; hook/feed+solve is the aim.
void BM_AnalyzeFrameHookInTurns(benchmark::State& state) {
  Project& p = project();
  if (!p.ok) return state.SkipWithError("no sample project");
  p.truthMotion();
  MotifMainWindow::Impl* mw = p.mw();
  std::streambuf* err = std::cerr.rdbuf(nullptr);
  VpVector values(unsigned(mw->analyzeManager.sysVarCount()));
  using Clock = std::chrono::steady_clock;
  Clock::duration hook{}, feedAndSolve{}, feed{}, solve{};
  std::mt19937 random(1);
  int order[] = {0, 1, 2};
  int f = 1;
  for (auto _ : state) {
    f = f == kFrames ? 2 : f + 1;
    std::shuffle(std::begin(order), std::end(order), random);
    for (int way : order) {
      if (way == 0) {
        mw->motion.data->deleteFrame(f, false);
        const Clock::time_point start = Clock::now();
        mw->analyzeFrame(f, f - 1);
        hook += Clock::now() - start;
      } else if (way == 1) {
        values.assignFromFrame(*mw->motion.data->frame(f - 1));
        const Clock::time_point start = Clock::now();
        mw->_feedAnalysisFrame(f, -1);
        benchmark::DoNotOptimize(mw->analyzeManager.analyze(values, true));
        feedAndSolve += Clock::now() - start;
      } else {
        const Clock::time_point start = Clock::now();
        mw->_feedAnalysisFrame(f, -1);
        const Clock::time_point fed = Clock::now();
        values.assignFromFrame(*mw->motion.data->frame(f - 1));
        const Clock::time_point seeded = Clock::now();
        benchmark::DoNotOptimize(mw->analyzeManager.analyze(values, true));
        solve += Clock::now() - seeded;
        feed += fed - start;
      }
    }
  }
  std::cerr.rdbuf(err);
  const auto ratio = [](Clock::duration a, Clock::duration b) {
    return double(a.count()) / double(b.count());
  };
  state.counters["hook/feed+solve"] = ratio(hook, feedAndSolve);
  state.counters["hook/solve"] = ratio(hook, solve);
  state.counters["feed/solve"] = ratio(feed, solve);
}
BENCHMARK(BM_AnalyzeFrameHookInTurns)->Unit(benchmark::kMicrosecond);

}  // namespace
