// Per-event and per-frame costs of the widget kit that a user feels while
// dragging in a view or playing a take: the input handler's dispatch beside
// a bare switch with one virtual call, and the player's loop on a private
// display at rate 0 and rate 60.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/Form.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "BenchDisplay.h"
#include "widgets/VwInputEventHandler.h"
#include "widgets/VwPlayControls.h"

namespace {

// Stands on no widget and no X connection, so the events fed to it must not lead the handler to a
// server call. Each callback adds to the sum, which gives the dispatch a result to keep.
class CountingHandler : public VwInputEventHandler {
 public:
  Display* display() override { return nullptr; }
  Window window() override { return 0; }
  XtAppContext appContext() override { return nullptr; }
  void button3Drag(int, int, int dx, int) override { sum += dx; }
  void pointerMotion(int x, int, int, int) override { sum += x; }
  void button3Press(int x, int) override { sum += x; }
  void button3Release(int x, int) override { sum += x; }
  long sum = 0;
};

// What a view would do at the least: switch on the type, one virtual call.
struct Baseline {
  virtual ~Baseline() = default;
  virtual void call(int x) { sum += x; }
  long sum = 0;
};

// The zeroed state means that no button is held. Positions wrap at 640 and 480: event 700 lies at
// x = 60, y = 220.
std::vector<XEvent> motions(int n) {
  std::vector<XEvent> events;
  events.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    memset(&events[size_t(i)], 0, sizeof(XEvent));
    events[size_t(i)].xmotion.type = MotionNotify;
    events[size_t(i)].xmotion.x = i % 640;
    events[size_t(i)].xmotion.y = i % 480;
  }
  return events;
}

// Gives 2 n events, the even ones presses and the odd ones releases, so 50,000 pairs make as many
// events as 100,000 motions.
std::vector<XEvent> pressReleasePairs(int n) {
  std::vector<XEvent> events;
  events.resize(size_t(2 * n));
  for (int i = 0; i < 2 * n; ++i) {
    XEvent& e = events[size_t(i)];
    memset(&e, 0, sizeof e);
    e.xbutton.type = i % 2 ? ButtonRelease : ButtonPress;
    e.xbutton.button = 3;  // no modifier: no keyboard grab, no server round trip
    // X reports the buttons as they were just before the event: none for the press, button 3 for
    // its release.
    e.xbutton.state = i % 2 ? Button3Mask : 0;
    e.xbutton.x = i % 640;
  }
  return events;
}

void BM_HandleMotion(benchmark::State& state) {
  std::vector<XEvent> events = motions(100000);
  CountingHandler h;
  // Motions are not to be merged here, since the item count below takes each event as one
  // dispatch.
  h.coalesceMotion = false;
  for (auto _ : state)
    for (XEvent& e : events) h.handleEvent(&e);
  benchmark::DoNotOptimize(h.sum);
  state.SetItemsProcessed(state.iterations() * int64_t(events.size()));
}
BENCHMARK(BM_HandleMotion)->Unit(benchmark::kMillisecond);

void BM_HandlePressRelease(benchmark::State& state) {
  std::vector<XEvent> events = pressReleasePairs(50000);
  CountingHandler h;
  for (auto _ : state)
    for (XEvent& e : events) h.handleEvent(&e);
  benchmark::DoNotOptimize(h.sum);
  state.SetItemsProcessed(state.iterations() * int64_t(events.size()));
}
BENCHMARK(BM_HandlePressRelease)->Unit(benchmark::kMillisecond);

void BM_BaselineSwitch(benchmark::State& state) {
  std::vector<XEvent> events = motions(100000);
  Baseline* b = new Baseline;
  // Letting the pointer escape keeps the compiler from knowing the object's type and turning the
  // virtual call into a direct or inlined one.
  benchmark::DoNotOptimize(b);
  for (auto _ : state)
    for (XEvent& e : events) {
      switch (e.type) {
        case MotionNotify:
          b->call(e.xmotion.x);
          break;
        case ButtonPress:
        case ButtonRelease:
          b->call(e.xbutton.x);
          break;
        default:
          break;
      }
    }
  benchmark::DoNotOptimize(b->sum);
  state.SetItemsProcessed(state.iterations() * int64_t(events.size()));
  delete b;
}
BENCHMARK(BM_BaselineSwitch)->Unit(benchmark::kMillisecond);

// Frames 1..1000 in a cycle; frameChanged does nothing but count and stops
// after the measuring time.
class TimedPlayer : public VwPlayer {
 public:
  int currentFrame() override { return frame; }
  void setCurrentFrame(int f) override { frame = f; }
  bool isFirstFrame() override { return frame == 1; }
  bool isLastFrame() override { return frame == 1000; }
  void goFirstFrame() override { frame = 1; }
  void goLastFrame() override { frame = 1000; }
  // -1 says that there is no further frame: 999 gives 1000, 1000 gives -1. Going round is left to
  // the play mode.
  int nextFrame(int f) override { return f < 1000 ? f + 1 : -1; }
  int previousFrame(int f) override { return f > 1 ? f - 1 : -1; }
  void frameChanged() override {
    ++changes;
    // The change is counted before the clock is read, so the frame that passes the end still
    // belongs to the count.
    if (std::chrono::steady_clock::now() >= end) stopRequested = true;
  }
  int frame = 1;
  long changes = 0;
  // Must be set before playing: left at the clock's epoch, it would ask for a stop at the first
  // change.
  std::chrono::steady_clock::time_point end;
};

void BM_PlayerLoop(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  pvbench::BenchDisplay& d = pvbench::benchDisplay();
  const int rate = int(state.range(0));
  const double seconds = rate == 0 ? 1.0 : 2.0;
  double framesPerSecond = 0;
  for (auto _ : state) {
    TimedPlayer p;
    p.create(d.form, "player");
    p.manage();
    p.mode = VtPlayManager::Cycle;
    // The qualified name calls the base's setRate itself, past any override in the player's class.
    p.VtPlayManager::setRate(rate);
    const auto start = std::chrono::steady_clock::now();
    p.end = start + std::chrono::milliseconds(int(seconds * 1000));
    // The elapsed time and the count are read right after this call, so it has to last until the
    // player stops.
    p.playForward();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Divided by the time really taken, as the last frame may run past the planned end.
    framesPerSecond = double(p.changes) / elapsed;
    // The form is shared by the runs, so each takes its player's widgets away again.
    XtDestroyWidget(p.topWidget());
  }
  state.counters["frames_per_s"] = framesPerSecond;
  state.counters["multiple_of_60"] = framesPerSecond / 60.0;
}
// One iteration is a whole measuring span of one or two seconds, and the frame rate is
// overwritten, not summed, by a further one.
BENCHMARK(BM_PlayerLoop)->Arg(0)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
