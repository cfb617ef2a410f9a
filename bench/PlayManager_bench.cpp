// The transport against the real clock: frames stepped per clock second as
// a ratio to the rate over a run of two seconds, and the cost of one
// advance call beside a 60 fps frame period.
#include <benchmark/benchmark.h>

#include "media/VtPlayManager.h"
#include "toolkit/VtStopwatch.h"
#include "toolkit/math/VtGeometry.h"

namespace {

class CountingPlayer : public VtPlayManager {
 public:
  int currentFrame() override { return frame; }
  void setCurrentFrame(int f) override { frame = f; }
  bool isFirstFrame() override { return frame == 1; }
  bool isLastFrame() override { return frame == 1000000; }
  void goFirstFrame() override { frame = 1; }
  void goLastFrame() override { frame = 1000000; }
  int nextFrame(int f) override { return f < 1000000 ? f + 1 : -1; }
  int previousFrame(int f) override { return f > 1 ? f - 1 : -1; }
  void frameChanged() override {}
  int frame = 1;
};

void BM_PlayManagerRealClock(benchmark::State& state) {
  const int rate = int(state.range(0));
  double ratio = 0, calls = 0, seconds = 0;
  for (auto _ : state) {
    CountingPlayer p;
    p.setRate(rate);
    p.playForward();
    const long t0 = VtClockTicks();
    const long end = t0 + 2 * VtClockTicksPerSecond();
    long n = 0;
    while (VtClockTicks() < end) {
      p.advance();
      ++n;
    }
    seconds = double(VtClockTicks() - t0) / double(VtClockTicksPerSecond());
    // The first step comes half a period after the start.
    ratio = double(p.frame - 1) / (seconds * rate);
    calls = double(n);
  }
  state.counters["stepped_per_rate"] = ratio;
  state.counters["advance_calls"] = calls;
  state.counters["advance_ns"] = seconds * 1e9 / calls;
  state.counters["advance_fraction_of_60fps"] = (seconds / calls) / (1.0 / 60.0);
}
BENCHMARK(BM_PlayManagerRealClock)->Arg(24)->Arg(30)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
