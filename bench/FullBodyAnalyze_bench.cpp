// Analysing one frame of the whole human (41 variables, 39 markers) beside
// one of the small figure (7 variables, 12 markers), in the same run, on a
// controller without a window: globs on the truth projections of four
// cameras, the solve starting from the previous frame's true pose, as
// Analyze Range goes. The counters give each figure's variables times
// markers, so that the cost per frame can be set against that product:
// no worse than linear in it is the aim; and the minimiser's line searches
// and error evaluations per frame, so that the cost per search can be too.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>

#include "app/sample/SampleProject.h"
#include "app/tests/TruthGlobs.h"
#include "motion/VaMotion.h"
#include "road/HeadlessController.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

constexpr int kFrames = 120;

struct Take {
  explicit Take(SampleFigure figure) : scene(settings(figure)) {
    // Two frames of pictures: the analysis reads the globs, placed on every frame.
    SampleSettings s = scene.settings();
    s.frames = 2;
    ok = writeSampleProject(dir.path().c_str(), s) && c.openProject(dir.file(kSampleProjectFile).c_str());
    if (!ok) return;
    pvtest::placeTruthGlobs(c, scene, 1, kFrames);
    VaMotion& motion = *c.motion.data;
    for (int f = 1; f <= kFrames; ++f) {
      VtDArray<VaVar> values;
      for (float v : scene.pose(f)) values.append(VaVar(v));
      const VaFrame frame(f, values);
      if (motion.frame(f))
        motion.updateFrame(frame);
      else
        motion.insertFrame(frame);
    }
    c.takeMessages();
  }
  static SampleSettings settings(SampleFigure figure) {
    SampleSettings s;
    s.figure = figure;
    s.cameras = 4;
    s.frames = kFrames;
    s.width = 320;
    s.height = 240;
    return s;
  }

  SampleScene scene;
  pvtest::TempDir dir;
  HeadlessController c;
  bool ok = false;
};

Take& take(SampleFigure figure) {
  static std::unique_ptr<Take> small, full;
  std::unique_ptr<Take>& t = figure == SampleFigure::Full ? full : small;
  if (!t) t.reset(new Take(figure));
  return *t;
}

void BM_AnalyzeFrame(benchmark::State& state) {
  Take& t = take(state.range(0) ? SampleFigure::Full : SampleFigure::Small);
  if (!t.ok) return state.SkipWithError("no sample project");
  std::streambuf* err = std::cerr.rdbuf(nullptr);
  int f = 1;
  long searches0, calls0;
  t.c.analyzeManager.optimiserCounts(searches0, calls0);
  for (auto _ : state) {
    state.PauseTiming();
    f = f == kFrames ? 2 : f + 1;
    t.c.motion.data->deleteFrame(f, false);
    state.ResumeTiming();
    t.c.analyzeFrame(f, f - 1);
  }
  std::cerr.rdbuf(err);
  const double variables = double(t.scene.sysVarNames().size()), markers = double(t.scene.markerCount());
  state.counters["variables"] = variables;
  state.counters["markers"] = markers;
  state.counters["vars_x_markers"] = variables * markers;
  // The minimiser's line searches and their error evaluations per frame:
  // how much of the cost is more steps rather than dearer ones.
  long searches, calls;
  t.c.analyzeManager.optimiserCounts(searches, calls);
  const double frames = double(state.iterations());
  state.counters["searches"] = double(searches - searches0) / frames;
  state.counters["error_calls"] = double(calls - calls0) / frames;
}
BENCHMARK(BM_AnalyzeFrame)->ArgName("full")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
