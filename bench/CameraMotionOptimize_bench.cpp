// Optimize Camera Motion over 100 frames of the sample project (4 cameras,
// globs on the truth projections, the true motion, camera 1 given a
// calibration frame per frame): time per frame of the first pass, beside
// one evaluation of the solver at a frame's values, in the same run. The
// ratio is what a frame's solve costs in evaluations.
#include <benchmark/benchmark.h>

#include <iostream>

#include "bench/SampleWindow.h"
#include "solver/VpVector.h"

namespace {

constexpr int kFrames = 100;

SampleSettings benchSettings() {
  SampleSettings s;
  s.cameras = 4;
  s.frames = kFrames;
  s.width = 160;
  s.height = 120;
  return s;
}

pvbench::SampleWindow& project() {
  static pvbench::SampleWindow* p = [] {
    auto* w = new pvbench::SampleWindow(benchSettings());
    w->removeFolderAtExit();
    if (!w->ok) return w;
    w->truthMotion();
    CameraSet* master = w->mw()->cameraSets.master;
    for (int f = 1; f <= kFrames; ++f) master->calibration.data->storeFrame(0, f);
    master->rebuildCameraTransforms();
    w->mw()->_setCombinedCamerasToSceneFrame();
    return w;
  }();
  return *p;
}

void BM_CameraMotionFirstPass(benchmark::State& state) {
  pvbench::SampleWindow& p = project();
  if (!p.ok) return state.SkipWithError("no sample project");
  MotifMainWindow::Impl* mw = p.mw();
  mw->cameraSets.current = mw->cameraSets.master;
  mw->cameraSets.master->currentCamera = 0;
  std::streambuf* err = std::cerr.rdbuf(nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(mw->optimizeCameraMotion(1, kFrames, 0.0f, 0.0f, 1.0f));
  std::cerr.rdbuf(err);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_CameraMotionFirstPass)->Unit(benchmark::kMillisecond);

void BM_SolverEvaluate(benchmark::State& state) {
  pvbench::SampleWindow& p = project();
  if (!p.ok) return state.SkipWithError("no sample project");
  MotifMainWindow::Impl* mw = p.mw();
  VpVector values(unsigned(mw->analyzeManager.sysVarCount()));
  values.assignFromFrame(*mw->motion.data->frame(kFrames / 2));
  mw->_feedAnalysisFrame(kFrames / 2, 0);
  for (auto _ : state) benchmark::DoNotOptimize(mw->analyzeManager.evaluate(values));
}
BENCHMARK(BM_SolverEvaluate)->Unit(benchmark::kMicrosecond);

}  // namespace
