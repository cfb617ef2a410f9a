// The camera solve of a calibration take (8 cameras of 640 x 480, the
// L-frame's 30 frames and 200 of the wand), its globs already found, beside
// Generate Raw Data of the same frames in the same run: the solve should
// cost no more. The counter solve_over_generate is the first's time over
// the second's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "app/sample/SampleCalibrationTake.h"
#include "app/sample/SampleProject.h"
#include "bench/QuietStderr.h"
#include "bench/RemoveAtExit.h"
#include "mainwindow/images/GlobFinding.h"
#include "road/CameraCalibrationSteps.h"
#include "road/HeadlessController.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using pvbench::QuietStderr;

struct CalibrationTakeBench {
  CalibrationTakeBench() {
    SampleSettings s;
    s.cameras = 8;
    s.width = 640;
    s.height = 480;
    s.frames = SampleCalibrationRig::kLFrameFrames + 200;
    s.calibrationTake = true;
    if (!writeSampleProject(VtStr(dir.file("take").c_str()), s)) return;
    controller = std::make_unique<HeadlessController>();
    if (!controller->openProject(dir.file("take/sample.pvp").c_str()) || !controller->cameraSets.current)
      return;
    frames = road::FrameRange(1, s.frames);
    input.cameras.assign(size_t(s.cameras), CalibrationInput::Camera());
    input.lFrameFrames = input.wandFrames = frames;
    QuietStderr quiet;
    road::findGlobs(*controller, frames, controller->processingOperation, road::Progress(),
                    [&](int camera, int frame, const FoundGlob* globs, int count) {
                      CalibrationInput::Camera& cam = input.cameras[size_t(camera)];
                      cam.width = s.width;
                      cam.height = s.height;
                      for (int k = 0; k < count; ++k)
                        cam.frames[frame].push_back(
                            {float(globs[k].x) / 128.0f, float(globs[k].y) / 128.0f, globs[k].pixels});
                    });
    ready = true;
  }
  pvtest::TempDir dir;
  std::unique_ptr<HeadlessController> controller;
  road::FrameRange frames;
  CalibrationInput input;
  bool ready = false;
};

CalibrationTakeBench& take() {
  static CalibrationTakeBench* t = pvbench::madeForTheRun<CalibrationTakeBench>();
  return *t;
}

double generateSeconds = 0;

void BM_GenerateRawDataOfTheCalibrationTake(benchmark::State& state) {
  CalibrationTakeBench& t = take();
  if (!t.ready) {
    state.SkipWithError("the calibration take could not be made");
    return;
  }
  QuietStderr quiet;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(road::generateRawData(*t.controller, t.frames, t.controller->processingOperation,
                                                   road::Progress(), true));
    generateSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
}
BENCHMARK(BM_GenerateRawDataOfTheCalibrationTake)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SolveTheCalibrationTake(benchmark::State& state) {
  CalibrationTakeBench& t = take();
  if (!t.ready) {
    state.SkipWithError("the calibration take could not be made");
    return;
  }
  double solveSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const CalibrationResult r = solveCameras(t.input, CalibrationSettings());
    solveSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!r.ok) state.SkipWithError("the solve failed");
  }
  if (generateSeconds > 0) state.counters["solve_over_generate"] = solveSeconds / generateSeconds;
}
BENCHMARK(BM_SolveTheCalibrationTake)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
