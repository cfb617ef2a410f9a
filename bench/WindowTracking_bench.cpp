// Track Forward to Mark in the running main window against the batch's
// track step, on one take of 1920 x 1080 pictures (one camera, 20 frames):
// the window at 1920 x 1080, its job carried on one frame per idle turn,
// its views drawn as the job goes; the batch in a window-less controller.
// Both start from the twelve markers' globs identified on frame 1 and
// track them to the last frame. window_to_batch is the window's time per
// frame over the batch's (to stay within 1.5); window_to_batch_cpu the same
// for the processor time of the thread that runs each (the X server's
// share of the window's drawing is not in it).
#include <X11/Shell.h>
#include <Xm/TextF.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "app/sample/SampleProject.h"
#include "app/sample/SampleScene.h"
#include "bench/BenchDisplay.h"
#include "bench/SampleWindow.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "road/HeadlessController.h"
#include "road/RoadSteps.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

SampleSettings hdTake() {
  SampleSettings s;
  s.cameras = 1;
  s.frames = 20;
  s.width = 1920;
  s.height = 1080;
  return s;
}

// The traces of both go nowhere while they are timed.
struct QuietStreams {
  QuietStreams() : err(dup(2)) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
  }
  ~QuietStreams() {
    dup2(err, 2);
    close(err);
  }
  int err;
};

// Globs with the markers' ids on the truth projections of frame 1.
void identifyFirstFrame(MainWindow::Impl& c, const SampleScene& scene) {
  CameraSet* set = c.cameraSets.master;
  VhRawData& raw = *set->rawData.data;
  VhRDFrame frame;
  frame.number = 1;
  frame.setCameraCount(1);
  frame.cameras[0] = new VhRDCamera(1);
  for (const VtPoint& p : scene.markerPositions(scene.pose(1))) {
    float x, y;
    scene.project(p, 0, x, y);
    frame.cameras[0]->globs.append(VhRDGlob{5, x, y});
  }
  raw.addFrame(frame);
  set->globIds.data->resizeToRawData(raw);
  for (int m = 0; m < scene.markerCount(); ++m) c._setGlobId(m, m + 1, set, 0, 1);
}

double secondsSince(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The calling thread's processor time: what both spend themselves, without
// the waits of a machine whose cores are all busy.
double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct Timing {
  double wall = 0, cpu = 0;  // per frame
};

struct HdWindow {
  pvtest::TempDir dir;
  SampleScene scene{hdTake()};
  Widget shell = nullptr;
  std::unique_ptr<MotifMainWindow> window;
  MotifMainWindow::Impl* mw = nullptr;

  HdWindow() {
    pvbench::BenchDisplay& d = pvbench::benchDisplay();
    if (!d.form || !writeSampleProject(VtStr(dir.path().c_str()), hdTake())) return;
    window = std::make_unique<MotifMainWindow>();
    shell = pvbench::popUpMainWindow(*window, 1920, 1080);
    mw = window->motifImpl();
    if (!window->openProject(VtStr(dir.file(kSampleProjectFile).c_str())) || !mw->cameraSets.master) {
      mw = nullptr;
      return;
    }
    identifyFirstFrame(*mw, scene);
    mw->questionAnswer = [](const char*) { return 0; };  // Replace
    mw->warningShown = [](const char*) {};
    settle();
  }
  void settle() {
    pvbench::BenchDisplay& d = pvbench::benchDisplay();
    XSync(XtDisplay(d.shell), False);
    while (XtAppPending(d.app)) XtAppProcessEvent(d.app, XtIMAll);
  }
  // Track Forward to Mark from frame 1, the later frames' globs gone first;
  // the job's own time goes to `timing`, from the command to the view drawn
  // after its end.
  int track(Timing& timing) {
    CameraSet* set = mw->cameraSets.current;
    const int frames = scene.settings().frames;
    for (int f = 2; f <= frames; ++f)
      if (VhRDCamera* c = mw->_rawDataCameraAt(f, 1, set)) {
        c->globs.setCount(0);
        if (VhGIDFrameCam* r = mw->_globIdRecord(f, 1, set)) r->ids.setCount(0);
      }
    XmTextFieldSetString(mw->firstMarkText, const_cast<char*>("1"));
    XmTextFieldSetString(mw->lastMarkText, const_cast<char*>(std::to_string(frames).c_str()));
    mw->_markTimesFromFrames(1, frames);
    {
      Transaction t;
      mw->_setCurrentFrameId(t, 1);
    }
    settle();
    VtDArray<int> all;
    for (int m = 1; m <= scene.markerCount(); ++m) all.append(m);
    mw->_setSelectedMarkers(all);
    {
      Transaction t;
      mw->postUpdateSelectedGlob(t);
    }
    mw->resetTemplates();
    settle();
    pvbench::BenchDisplay& d = pvbench::benchDisplay();
    const auto start = std::chrono::steady_clock::now();
    const double cpu = threadSeconds();
    mw->trackForwardToMark();
    while (mw->trackStep != 0 || mw->idleWorkInstalled) XtAppProcessEvent(d.app, XtIMAll);
    settle();
    timing.cpu = (threadSeconds() - cpu) / (frames - 1);
    timing.wall = secondsSince(start) / (frames - 1);
    return set->currentFrame;
  }
};

Timing batchPerFrame(const pvtest::TempDir& dir, const SampleScene& scene) {
  HeadlessController c;
  VtGlobalExceptionHandler().clear();
  if (!c.openProject(dir.file(kSampleProjectFile).c_str()) || !c.cameraSets.master) return Timing();
  identifyFirstFrame(c, scene);
  const int frames = scene.settings().frames;
  c._markTimesFromFrames(1, frames);
  const auto start = std::chrono::steady_clock::now();
  const double cpu = threadSeconds();
  const road::Result r = road::trackForward(c, {1, frames}, nullptr);
  Timing t;
  t.cpu = (threadSeconds() - cpu) / (frames - 1);
  t.wall = secondsSince(start) / (frames - 1);
  return r.frames == frames - 1 ? t : Timing();
}

void BM_TrackForwardToMarkWindowAgainstBatch(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  static HdWindow* w = [] {
    auto* made = new HdWindow;
    pvbench::removeAtExit(made->dir.path());
    return made;
  }();
  if (!w->mw) {
    state.SkipWithError("the take did not open");
    return;
  }
  const int frames = w->scene.settings().frames;
  Timing window, batch;
  for (auto _ : state) {
    QuietStreams quiet;
    Timing t;
    const int reached = w->track(t);
    if (reached != frames) {
      state.SkipWithError("the window's track stopped before the last frame");
      return;
    }
    const Timing b = batchPerFrame(w->dir, w->scene);
    if (b.wall <= 0) {
      state.SkipWithError("the batch's track stopped before the last frame");
      return;
    }
    window.wall += t.wall;
    window.cpu += t.cpu;
    batch.wall += b.wall;
    batch.cpu += b.cpu;
    state.SetIterationTime(t.wall * (frames - 1));
  }
  const double n = double(state.iterations());
  state.counters["window_ms_per_frame"] = window.wall / n * 1e3;
  state.counters["batch_ms_per_frame"] = batch.wall / n * 1e3;
  state.counters["window_to_batch"] = batch.wall > 0 ? window.wall / batch.wall : 0;
  state.counters["window_to_batch_cpu"] = batch.cpu > 0 ? window.cpu / batch.cpu : 0;
}
BENCHMARK(BM_TrackForwardToMarkWindowAgainstBatch)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
