// What Auto Id's restarts cost beside the steps they serve, in one run, on
// the whole human (8 cameras, 39 markers): one frame of Auto Id Forward
// over every camera, restarts included, and the restart of one frame
// alone, with every glob labelled (the rays and points only) and with a
// quarter of the labels taken away (markers given back).
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>

#include "app/sample/SampleProject.h"
#include "app/tests/TruthGlobs.h"
#include "road/AutoIdRestart.h"
#include "road/HeadlessController.h"
#include "road/LabelRange.h"
#include "road/RoadSteps.h"
#include "testsupport/TempDir.h"

namespace {

constexpr int kFrames = 40;

struct Take {
  Take() : scene(settings()) {
    SampleSettings s = scene.settings();
    s.frames = 2;  // the steps read the globs, placed on every frame
    ok = writeSampleProject(dir.path().c_str(), s) && c.openProject(dir.file(kSampleProjectFile).c_str());
    if (!ok) return;
    pvtest::placeTruthGlobs(c, scene, 1, kFrames);
    c._markTimesFromFrames(1, kFrames);
    c.takeMessages();
    set = c.cameraSets.current;
    tolerance = road::labelToleranceDefault(c);
  }
  static SampleSettings settings() {
    SampleSettings s;
    s.figure = SampleFigure::Full;
    s.cameras = 8;
    s.frames = kFrames;
    s.width = 1280;
    s.height = 720;
    return s;
  }
  // Every glob of the frame labelled with its marker, or every fourth not.
  void label(int frame, bool quarterGone) {
    for (int cam = 0; cam < scene.settings().cameras; ++cam)
      for (int m = 0; m < scene.markerCount(); ++m) {
        const bool gone = quarterGone ? (m + cam) % 4 == 0 : false;
        if (gone)
          c._unidGlob(m, frame, cam + 1);
        else
          c._setGlobId(m, m + 1, set, cam, frame);
      }
  }

  SampleScene scene;
  pvtest::TempDir dir;
  HeadlessController c;
  CameraSet* set = nullptr;
  double tolerance = 0;
  bool ok = false;
};

Take& take() {
  static std::unique_ptr<Take> t;
  if (!t) t.reset(new Take);
  return *t;
}

void BM_AutoIdOneFrame(benchmark::State& state) {
  Take& t = take();
  if (!t.ok) return state.SkipWithError("no sample project");
  std::streambuf* err = std::cerr.rdbuf(nullptr);
  int f = 1;
  for (auto _ : state) {
    state.PauseTiming();
    f = f + 1 >= kFrames ? 1 : f + 1;
    t.label(f, false);
    for (int cam = 1; cam <= t.scene.settings().cameras; ++cam)
      for (int m = 0; m < t.scene.markerCount(); ++m) t.c._unidGlob(m, f + 1, cam);
    state.ResumeTiming();
    road::autoIdForward(t.c, {f, f + 1}, nullptr);
  }
  std::cerr.rdbuf(err);
}
BENCHMARK(BM_AutoIdOneFrame)->Unit(benchmark::kMicrosecond);

void BM_RestartOneFrame(benchmark::State& state) {
  Take& t = take();
  if (!t.ok) return state.SkipWithError("no sample project");
  const bool quarterGone = state.range(0) != 0;
  int f = 1;
  for (auto _ : state) {
    state.PauseTiming();
    f = f >= kFrames ? 1 : f + 1;
    t.label(f, quarterGone);
    state.ResumeTiming();
    road::restartFromOtherCameras(t.c, t.set, f, t.tolerance, 3.0);
  }
}
BENCHMARK(BM_RestartOneFrame)->ArgName("quarter_gone")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
