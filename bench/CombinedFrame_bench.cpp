// The combined frame that the solver sees: 20 cameras of 50 identified
// globs each, in a master set of 10 cameras and two sets of 5 whose frames
// fall between the master's (interpolated), beside copying the same globs
// into one frame ("vs_copy" is the build's time over the copy's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/tests/FakeMainWindow.h"

namespace {

constexpr int kGlobs = 50;

CameraSet* makeSet(int cameras, float rate) {
  auto* set = new CameraSet(kCameraSetRawData, "set");
  set->frameRate = rate;
  VhRawData& raw = *set->rawData.data;
  for (int f = 1; f <= 2; ++f) {
    VhRDFrame frame;
    frame.number = f;
    frame.setCameraCount(cameras);
    for (int c = 0; c < cameras; ++c) {
      frame.cameras[c] = new VhRDCamera(c + 1);
      for (int g = 0; g < kGlobs; ++g)
        frame.cameras[c]->globs.append(VhRDGlob{4 + g % 3, float(g * 9 + f), float(c * 20 + g)});
    }
    raw.addFrame(frame);
  }
  set->globIds.data->resizeToRawData(raw);
  for (int f = 1; f <= 2; ++f)
    for (int c = 1; c <= cameras; ++c) {
      VhGIDFrameCam* r = set->globIds.data->newFrameCam(f, c, kGlobs);
      // Frame 2 holds the ids in another order, as tracking leaves them.
      for (int g = 0; g < kGlobs; ++g) r->ids[g] = short(f == 1 ? g + 1 : kGlobs - g);
    }
  return set;
}

struct Controller {
  Controller() {
    c.cameraSets.sets.append(makeSet(10, 30));
    c.cameraSets.sets.append(makeSet(5, 15));
    c.cameraSets.sets.append(makeSet(5, 20));
    c.cameraSets.master = c.cameraSets.sets[0];
  }
  ~Controller() {
    for (GIDCamera* g : ids) delete g;
  }
  pvtest::FakeMainWindow c;
  VhRDFrame frame;
  VtDArray<GIDCamera*> ids;
};

// Copies the 20 cameras' globs into one frame, in seconds, best of many.
double copySeconds(const Controller& k) {
  double best = 1e9;
  for (int run = 0; run < 200; ++run) {
    const auto start = std::chrono::steady_clock::now();
    VhRDFrame out;
    for (const CameraSet* s : k.c.cameraSets.sets) {
      const VhRDFrame* f = s->rawData.data->frame(1);
      for (int c = 0; c < f->cameraCount(); ++c) out.cameras.append(new VhRDCamera(*f->cameras[c]));
    }
    benchmark::DoNotOptimize(out.cameras.count());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void BM_CombinedFrame(benchmark::State& state) {
  Controller k;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    k.c._buildCombinedFrame(k.frame, k.ids, k.c.cameraSets.sets, 2, 1);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(k.frame.cameraCount());
  }
  if (state.iterations() > 0) state.counters["vs_copy"] = total / double(state.iterations()) / copySeconds(k);
}
BENCHMARK(BM_CombinedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
