// Label Range on an 8-camera stage take (30 frames of 640 x 480, markers
// hidden by the figure, merging blobs, three ghosts a camera, noise) once
// its globs are found, beside Generate Raw Data of the same frames,
// measured in the same run: labelling in 3-D, with a pose solved on every
// frame, is to cost no more than finding the globs.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/sample/SampleProject.h"
#include "bench/QuietStderr.h"
#include "road/HeadlessController.h"
#include "road/LabelRange.h"
#include "road/RoadSteps.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

const int kFrames = 30;

struct StageTake {
  StageTake() {
    SampleSettings s;
    s.stage = true;
    s.cameras = 8;
    s.frames = kFrames;
    s.width = 640;
    s.height = 480;
    pvbench::QuietStderr quiet;
    if (!writeSampleProject(VtStr(dir.path().c_str()), s)) return;
    c = std::make_unique<HeadlessController>();
    if (!c->openProject(dir.file(kSampleProjectFile).c_str())) return;
    c->_markTimesFromFrames(1, kFrames);
    if (road::generateRawData(*c, {1, kFrames}, c->processingOperation, nullptr, true).globs == 0) return;
    ready = road::idFromMotion(*c, 1, nullptr).ids > 0;
    VtGlobalExceptionHandler().clear();
  }
  pvtest::TempDir dir;
  std::unique_ptr<HeadlessController> c;
  bool ready = false;
};

StageTake& take() {
  static StageTake t;
  return t;
}

void BM_StageGenerateRawData(benchmark::State& state) {
  StageTake& t = take();
  if (!t.ready) {
    state.SkipWithError("the stage take could not be made");
    return;
  }
  pvbench::QuietStderr quiet;
  for (auto _ : state) {
    // The first frame's labels stay: only the others are found again.
    const road::Result r = road::generateRawData(*t.c, {2, kFrames}, t.c->processingOperation, nullptr, true);
    benchmark::DoNotOptimize(r.globs);
  }
  state.counters["frames"] = kFrames - 1;
}
BENCHMARK(BM_StageGenerateRawData)->Unit(benchmark::kMillisecond);

void BM_StageLabelRange(benchmark::State& state) {
  StageTake& t = take();
  if (!t.ready) {
    state.SkipWithError("the stage take could not be made");
    return;
  }
  pvbench::QuietStderr quiet;
  for (auto _ : state) {
    const road::Result r = road::labelRange(*t.c, {1, kFrames}, road::LabelSettings(), nullptr);
    benchmark::DoNotOptimize(r.ids);
  }
  state.counters["frames"] = kFrames - 1;
}
BENCHMARK(BM_StageLabelRange)->Unit(benchmark::kMillisecond);

}  // namespace
