// The camera solve against the wand's frames, in one run:
// - BM_AdjustmentPass: one pass of the bundle adjustment (the median time
//   between the solve's pass reports, over every round) on 8 cameras of
//   640 x 480, the wand's globs projected from the true cameras with 0.1 px
//   of noise, at 300, 1,200 and 2,400 wand frames; the counter
//   us_per_frame should stay flat from one to the next.
// - BM_SolveOverGenerateRawData: Generate Raw Data of a calibration take of
//   4 cameras of 640 x 480 and 1,200 wand frames (4.5 GB of channels, made
//   for the run), then the whole solve of
//   the same frames' globs, in each round; solve_over_generate is the
//   median over the rounds of each round's solve over its own Generate
//   Raw Data, so a busy machine slows both sides of one ratio (generate_ms
//   and solve_ms, the medians of each side, say which moved).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

#include "app/sample/SampleCalibrationTake.h"
#include "app/sample/SampleProject.h"
#include "app/sample/SampleScene.h"
#include "bench/QuietStderr.h"
#include "bench/RemoveAtExit.h"
#include "mainwindow/images/GlobFinding.h"
#include "road/CameraCalibrationSteps.h"
#include "road/HeadlessController.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using pvbench::QuietStderr;
typedef std::chrono::steady_clock Clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The globs of a calibration take of `wandFrames` wand frames projected
// from the true cameras, without pictures.
CalibrationInput projectedTake(int wandFrames) {
  SampleSettings s;
  s.cameras = 8;
  s.width = 640;
  s.height = 480;
  s.frames = SampleCalibrationRig::kLFrameFrames + wandFrames;
  s.calibrationTake = true;
  const SampleScene scene(s);
  CalibrationInput input;
  input.cameras.assign(size_t(s.cameras), CalibrationInput::Camera());
  input.lFrameFrames = {1, SampleCalibrationRig::kLFrameFrames};
  input.wandFrames = {SampleCalibrationRig::kLFrameFrames + 1, s.frames};
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0.0, 0.1);
  for (int f = 1; f <= s.frames; ++f) {
    const std::vector<VtPoint> markers = sampleCalibrationMarkers(scene, f);
    for (int c = 0; c < s.cameras; ++c) {
      CalibrationInput::Camera& camera = input.cameras[size_t(c)];
      camera.width = s.width;
      camera.height = s.height;
      std::vector<CalibrationGlob> globs;
      for (const VtPoint& p : markers) {
        float x, y;
        scene.project(p, c, x, y);
        x += float(noise(random) * 512.0 / s.width);
        y += float(noise(random) * 440.0 / s.height);
        if (!scene.inFront(p, c) || x < 8 || x > 504 || y < 8 || y > 432) continue;
        globs.push_back({x, y, 30});
      }
      if (!globs.empty()) camera.frames[f] = globs;
    }
  }
  return input;
}

void BM_AdjustmentPass(benchmark::State& state) {
  const int wandFrames = int(state.range(0));
  const CalibrationInput input = projectedTake(wandFrames);
  // Every pass of every round: a solve converges in a few passes, and one
  // round's median of them is at the mercy of one busy moment.
  std::vector<double> passes;
  for (auto _ : state) {
    const size_t first = passes.size();
    Clock::time_point last;
    bool adjusting = false;
    const CalibrationResult r = solveCameras(input, CalibrationSettings(), [&](const std::string& text) {
      const bool isPass = text.rfind("Adjusting: pass ", 0) == 0;
      if (isPass && adjusting) passes.push_back(seconds(last));
      adjusting = isPass;
      last = Clock::now();
      return true;
    });
    if (!r.ok) state.SkipWithError("the solve failed");
    state.SetIterationTime(median(std::vector<double>(passes.begin() + long(first), passes.end())));
  }
  state.counters["us_per_frame"] = 1e6 * median(passes) / wandFrames;
}
BENCHMARK(BM_AdjustmentPass)
    ->Arg(300)
    ->Arg(1200)
    ->Arg(2400)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

struct CalibrationTakeBench {
  CalibrationTakeBench() {
    SampleSettings s;
    s.cameras = 4;
    s.width = 640;
    s.height = 480;
    s.frames = SampleCalibrationRig::kLFrameFrames + 1200;
    s.calibrationTake = true;
    QuietStderr quiet;
    if (!writeSampleProject(VtStr(dir.file("take").c_str()), s)) return;
    controller = std::make_unique<HeadlessController>();
    if (!controller->openProject(dir.file("take/sample.pvp").c_str()) || !controller->cameraSets.current)
      return;
    frames = road::FrameRange(1, s.frames);
    run = road::projectCalibrationRun(*controller);
    run.lFrameFrames = road::FrameRange(1, SampleCalibrationRig::kLFrameFrames);
    run.wandFrames = road::FrameRange(SampleCalibrationRig::kLFrameFrames + 1, s.frames);
    ready = true;
  }
  pvtest::TempDir dir;
  std::unique_ptr<HeadlessController> controller;
  road::FrameRange frames;
  road::CalibrationRun run;
  bool ready = false;
};

void BM_SolveOverGenerateRawData(benchmark::State& state) {
  static CalibrationTakeBench* take = pvbench::madeForTheRun<CalibrationTakeBench>();
  if (!take->ready) {
    state.SkipWithError("the calibration take could not be made");
    return;
  }
  QuietStderr quiet;
  std::vector<double> ratios, generates, solves;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(road::generateRawData(
        *take->controller, take->frames, take->controller->processingOperation, road::Progress(), true));
    const double generate = seconds(start);
    // The calibration finds its own globs as Generate Raw Data does; the
    // solve alone is timed from its first report.
    Clock::time_point solveStart;
    bool solving = false;
    const CalibrationResult r =
        road::calibrateCameras(*take->controller, take->run, [&](const std::string& text, double) {
          if (!solving && text.rfind("Calibrating: ", 0) != 0) solving = true, solveStart = Clock::now();
          return true;
        });
    const double solve = solving ? seconds(solveStart) : 0.0;
    if (!r.ok) state.SkipWithError("the solve failed");
    state.SetIterationTime(generate + solve);
    ratios.push_back(solve / generate);
    generates.push_back(generate);
    solves.push_back(solve);
  }
  state.counters["solve_over_generate"] = median(ratios);
  state.counters["generate_ms"] = 1e3 * median(generates);
  state.counters["solve_ms"] = 1e3 * median(solves);
}
BENCHMARK(BM_SolveOverGenerateRawData)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
