// The sync fit of the cameras window over 100,000 sync points shared with
// the master, with its trace lines written to /dev/null and with the error
// stream failed (nothing formatted), beside a plain double loop that fits
// the same line over the same frame and time arrays.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "windows/CamerasWindow.h"

namespace {

// A window logic without widgets runs syncTiming on two camera sets that share a static project,
// once with the trace going to a discarded stream and once with the stream failed. The plain loop
// reads arrays filled from the same sync points, so all three benchmarks fit the same data. Both
// syncTiming runs change the global std::cerr and put it back when done.
const int kSyncPoints = 100000;

// Stubs out what the logic asks of its widgets: there is no client, and every read of a field
// reports false.
struct NoWidgets : CamerasWindow::Impl {
  void refreshCameraSetList() override {}
  void updateCameraSetFields() override {}
  CamerasWindow::Client* client() override { return nullptr; }
  bool readStartTime(float&) override { return false; }
  bool readFrameRate(float&) override { return false; }
  bool readPlacement(float*) override { return false; }
  void selectCameraSet(CameraSet*) override {}
  int fillCameraSetContents(CameraSet*) override { return 0; }
};

struct SyncProject {
  CameraSet master{kCameraSetBlank, "master"};
  CameraSet set{kCameraSetBlank, "set"};
  CameraSets sets;
  NoWidgets logic;
  std::vector<double> frames, times;

  // Sync point i is entry i of the names and of both frame lists, so the three must grow together.
  // Steps of 3 master frames and 6 set frames last equally long, 3 / 29.97 = 6 / 59.94 = 0.1001 s,
  // so the points lie on one line.
  SyncProject() {
    master.frameRate = 29.97f;
    set.frameRate = 59.94f;
    for (int i = 0; i < kSyncPoints; ++i) {
      sets.syncPointNames.append(VtStr("sync"));
      master.syncPointFrames.append(1 + 3 * i);
      set.syncPointFrames.append(7 + 6 * i);
      frames.push_back(7 + 6 * i);
      times.push_back(master.frameToTime(1 + 3 * i));
    }
    // The lists and the logic point at members of this object, so a copy of it would still refer
    // to the original.
    sets.sets.append(&master);
    sets.sets.append(&set);
    sets.master = &master;
    logic.cameraSets = &sets;
    logic.cameraSet = &set;
  }
};

SyncProject& project() {
  static SyncProject p;
  return p;
}

void BM_SyncTimingTracedToDevNull(benchmark::State& state) {
  SyncProject& p = project();
  std::ofstream devNull("/dev/null");
  std::streambuf* old = std::cerr.rdbuf(devNull.rdbuf());
  for (auto _ : state) {
    // Each fit starts from the same rate, whatever the pass before left in the set.
    p.set.frameRate = 59.94f;
    p.logic.syncTiming(false);
    benchmark::DoNotOptimize(p.set.startTime);
  }
  // Must come before devNull goes out of scope, or std::cerr would keep a pointer to a destroyed
  // buffer.
  std::cerr.rdbuf(old);
}
BENCHMARK(BM_SyncTimingTracedToDevNull)->Unit(benchmark::kMillisecond);

void BM_SyncTimingWithoutTrace(benchmark::State& state) {
  SyncProject& p = project();
  // With badbit set the stream's inserters return before they format anything; clear() below turns
  // output on again for the rest of the run.
  std::cerr.setstate(std::ios::badbit);
  for (auto _ : state) {
    p.set.frameRate = 59.94f;
    p.logic.syncTiming(false);
    benchmark::DoNotOptimize(p.set.startTime);
  }
  std::cerr.clear();
}
BENCHMARK(BM_SyncTimingWithoutTrace)->Unit(benchmark::kMillisecond);

// The yardstick: the same least-squares line about the means.
void BM_SyncTimingPlainDoubleLoop(benchmark::State& state) {
  SyncProject& p = project();
  const size_t n = p.frames.size();
  for (auto _ : state) {
    double mf = 0.0, mt = 0.0;
    for (size_t i = 0; i < n; ++i) {
      mf += p.frames[i];
      mt += p.times[i];
    }
    mf /= double(n);
    mt /= double(n);
    double sff = 0.0, sft = 0.0;
    for (size_t i = 0; i < n; ++i) {
      const double df = p.frames[i] - mf;
      sff += df * df;
      sft += df * (p.times[i] - mt);
    }
    const double slope = sft / sff;
    benchmark::DoNotOptimize(slope);
    // The fitted line's time at frame 1. Frames 7 and 13 at times 0 and 0.1001 give means 10 and
    // 0.05005 and a slope of 0.01668, so the result is 0.05005 - 9 * 0.01668 = -0.1001.
    benchmark::DoNotOptimize(mt - (mf - 1.0) * slope);
  }
}
BENCHMARK(BM_SyncTimingPlainDoubleLoop)->Unit(benchmark::kMillisecond);

}  // namespace
