// Analysing frames of the sample project (4 cameras, 300 frames, globs on
// the truth projections) through the main window's hook analyzeFrame -
// feeding the rays, seeding, inserting, solving and storing - beside the
// solver's analyze alone on the same fed rays and seed, in the same run;
// and Analyze Range over all 300 frames beside the solver alone over them.
// The aim is the hook within 1.2 times the solve alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/sample/SampleProject.h"
#include "bench/BenchDisplay.h"
#include "mainwindow/MotifMainWindow.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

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

struct Project {
  pvtest::TempDir dir;
  SampleScene scene{benchSettings()};
  Widget shell = nullptr;
  MotifMainWindow window;
  bool ok = false;
  MotifMainWindow::Impl* mw() { return window.motifImpl(); }

  Project() {
    pvbench::BenchDisplay& d = pvbench::benchDisplay();
    if (!d.shell || !writeSampleProject(VtStr(dir.path().c_str()), benchSettings())) return;
    shell = XtVaCreatePopupShell("pendravine", topLevelShellWidgetClass, d.shell, XtNwidth, 400, XtNheight,
                                 300, nullptr);
    window.buildWidgets(shell);
    if (!window.openProject(VtStr(dir.file(kSampleProjectFile).c_str())) || !mw()->cameraSets.master) return;
    VtGlobalExceptionHandler().clear();
    truthGlobs();
    ok = mw()->analyzeManager.sysVarCount() > 0;
  }
  void truthGlobs() {
    CameraSet* set = mw()->cameraSets.master;
    VhRawData& raw = *set->rawData.data;
    const int cameras = scene.settings().cameras;
    for (int f = 1; f <= kFrames; ++f) {
      const std::vector<VtPoint> world = scene.markerPositions(scene.pose(f));
      VhRDFrame frame;
      frame.number = f;
      frame.setCameraCount(cameras);
      for (int c = 0; c < cameras; ++c) {
        frame.cameras[c] = new VhRDCamera(c + 1);
        for (const VtPoint& p : world) {
          float x, y;
          scene.project(p, c, x, y);
          frame.cameras[c]->globs.append(VhRDGlob{5, x, y});
        }
      }
      raw.addFrame(frame);
    }
    set->globIds.data->resizeToRawData(raw);
    for (int f = 1; f <= kFrames; ++f)
      for (int c = 0; c < cameras; ++c)
        for (int m = 0; m < scene.markerCount(); ++m) mw()->_setGlobId(m, m + 1, set, c, f);
  }
  // The motion holds the true pose of every frame.
  void truthMotion() {
    VaMotion& m = *mw()->motion.data;
    const int n = mw()->analyzeManager.sysVarCount();
    while (m.frameCount() > 0) m.deleteFrame(m.frameAt(0)->id, false);
    m.setNumSysVars(n);
    for (int f = 1; f <= kFrames; ++f) {
      const std::vector<float> pose = scene.pose(f);
      VaFrame frame(f, n);
      for (int k = 0; k < n; ++k) frame.values[k] = pose[size_t(k)];
      m.insertFrame(frame);
    }
    mw()->_setSceneMotion(mw()->modelAnims, &m);
  }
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
