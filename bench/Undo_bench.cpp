// What Undo costs beside the command it takes back, in the same run, on
// sample takes without a window: Generate Raw Data over every frame, and
// Track Forward to Mark over every frame from ids on the first. Counters:
// command_ms, record_ms (telling what changed, once the command ends),
// undo_ms and redo_ms, undo_to_command (at most 0.1 is the aim),
// history_bytes (what the step keeps) and take_bytes (the raw data and ids
// the take holds then), so that the step is seen to follow the globs
// changed, not the take.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <utility>

#include "app/UndoRecorder.h"
#include "app/sample/SampleProject.h"
#include "road/HeadlessController.h"
#include "road/RoadSteps.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// One sample project per shape, written once.
const pvtest::TempDir* sampleOf(int cameras, int frames, int width) {
  static std::map<std::pair<int, int>, std::unique_ptr<pvtest::TempDir>> dirs;
  auto& dir = dirs[{cameras * 100000 + frames, width}];
  if (!dir) {
    dir = std::make_unique<pvtest::TempDir>();
    SampleSettings s;
    s.cameras = cameras;
    s.frames = frames;
    s.width = width;
    s.height = width * 3 / 4;
    if (!writeSampleProject(VtStr(dir->path().c_str()), s)) dir.reset();
  }
  return dir.get();
}

double takeBytes(const CameraSet& set) {
  double bytes = 0;
  const VhRawData& raw = *set.rawData.data;
  for (int f = 1; f <= raw.lastFrameId(); ++f)
    if (const VhRDFrame* frame = raw.frame(f)) bytes += double(frame->globCount()) * (sizeof(VhRDGlob) + 2);
  return bytes;
}

enum Command { kGenerate, kTrack };

void BM_Undo(benchmark::State& state, Command command) {
  const int cameras = int(state.range(0)), frames = int(state.range(1)), width = int(state.range(2));
  const pvtest::TempDir* dir = sampleOf(cameras, frames, width);
  if (!dir) {
    state.SkipWithError("the sample could not be written");
    return;
  }
  const road::FrameRange all(1, frames);
  double commandMs = 0, recordMs = 0, undoMs = 0, redoMs = 0, history = 0, take = 0;
  for (auto _ : state) {
    VtGlobalExceptionHandler().clear();
    HeadlessController c;
    if (!c.openProject(dir->file(kSampleProjectFile).c_str()) || !c.cameraSets.current) {
      state.SkipWithError("sample did not open");
      return;
    }
    c._markTimesFromFrames(all.first, all.second);
    if (command == kTrack) {
      road::generateRawData(c, all, c.processingOperation, nullptr);
      road::idFromMotion(c, 1, nullptr);
    }
    c.enableUndo();
    auto start = Clock::now();
    c.startUndoStep("Command");
    if (command == kGenerate)
      road::generateRawData(c, all, c.processingOperation, nullptr, true);
    else
      road::trackForward(c, all, nullptr);
    const double took = ms(start);
    commandMs += took;
    // The iteration's time is the command's; the rest are counters.
    state.SetIterationTime(took / 1e3);
    start = Clock::now();
    c.recordUndoStep();
    recordMs += ms(start);
    history = double(c.undoRecorder->history.bytes());
    take = takeBytes(*c.cameraSets.current);
    start = Clock::now();
    c.undoStep();
    undoMs += ms(start);
    start = Clock::now();
    c.redoStep();
    redoMs += ms(start);
  }
  const double n = double(state.iterations());
  state.counters["command_ms"] = commandMs / n;
  state.counters["record_ms"] = recordMs / n;
  state.counters["undo_ms"] = undoMs / n;
  state.counters["redo_ms"] = redoMs / n;
  state.counters["undo_to_command"] = commandMs > 0 ? undoMs / commandMs : 0;
  state.counters["history_bytes"] = history;
  state.counters["take_bytes"] = take;
}

void BM_UndoGenerateRawData(benchmark::State& state) { BM_Undo(state, kGenerate); }
void BM_UndoTrackForwardToMark(benchmark::State& state) { BM_Undo(state, kTrack); }

}  // namespace

BENCHMARK(BM_UndoGenerateRawData)
    ->Args({4, 60, 320})
    ->Args({8, 60, 640})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK(BM_UndoTrackForwardToMark)
    ->Args({4, 60, 320})
    ->Args({8, 60, 640})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
