// Sustained playback on the sample take (4 cameras, 60 frames of 320 x 240
// at 30 frames a second): one step of the main window's play controls, the
// frame change through the event chain and the 2-D view drawn with the new
// frame's image, as playing does frame after frame. Its rate in images a
// second is set against the take's 30.
#include <X11/Shell.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchDisplay.h"
#include "app/sample/SampleProject.h"
#include "bench/SampleWindow.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

struct SampleWindow {
  SampleWindow() {
    pvbench::BenchDisplay& d = pvbench::benchDisplay();
    if (!d.form) return;
    SampleSettings settings;
    if (!writeSampleProject(VtStr(dir.path().c_str()), settings)) return;
    window = std::make_unique<MotifMainWindow>();
    shell = pvbench::popUpMainWindow(*window, 900, 800);
    mw = window->motifImpl();
    if (!window->openProject(VtStr(dir.file(kSampleProjectFile).c_str()))) mw = nullptr;
    settle();
  }
  void settle() {
    pvbench::BenchDisplay& d = pvbench::benchDisplay();
    XSync(XtDisplay(d.shell), False);
    while (XtAppPending(d.app)) XtAppProcessEvent(d.app, XtIMAll);
  }
  pvtest::TempDir dir;
  Widget shell = nullptr;
  std::unique_ptr<MotifMainWindow> window;
  MotifMainWindow::Impl* mw = nullptr;
};

void BM_SamplePlaybackStep(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  static SampleWindow* w = [] {
    auto* made = new SampleWindow;
    pvbench::removeAtExit(made->dir.path());
    return made;
  }();
  if (!w->mw || !w->mw->cameraSets.current) {
    state.SkipWithError("sample did not open");
    return;
  }
  MWPlayer& player = w->mw->player;
  int frame = 1;
  for (auto _ : state) {
    frame = frame % 60 + 1;
    player.setCurrentFrame(frame);
    player.frameChanged();
    // The view's deferred redraw and the idle work run before the next step.
    w->mw->glView.normal.redrawNow();
    w->settle();
  }
  state.counters["images/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["take rate"] = SampleSettings::kFrameRate;
}
BENCHMARK(BM_SamplePlaybackStep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
