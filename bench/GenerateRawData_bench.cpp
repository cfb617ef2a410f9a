// Generate Raw Data over the whole sample take (4 cameras, 60 frames of
// 320 x 240) in a shown main window, beside what it cannot do without:
// loading every camera's picture of every frame and finding its globs,
// measured in the same run. The counter ratio_to_load_and_find is the
// first over the second; the rest is the loop's own cost (frame switching,
// redraws, the views). The second argument opens the 3D View first.
#include <X11/Shell.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "app/FrameLoad.h"
#include "app/sample/SampleProject.h"
#include "bench/BenchDisplay.h"
#include "bench/QuietStderr.h"
#include "bench/SampleWindow.h"
#include "mainwindow/images/GlobFinding.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

struct RawDataWindow {
  explicit RawDataWindow(bool threeD, const SampleSettings& settings = SampleSettings()) {
    pvbench::BenchDisplay& d = pvbench::benchDisplay();
    if (!d.form) return;
    if (!writeSampleProject(VtStr(dir.path().c_str()), settings)) return;
    window = std::make_unique<MotifMainWindow>();
    shell = pvbench::popUpMainWindow(*window, 900, 800);
    mw = window->motifImpl();
    if (!window->openProject(VtStr(dir.file(kSampleProjectFile).c_str())) || !mw->cameraSets.current) {
      mw = nullptr;
      return;
    }
    if (threeD) mw->showThreeDWindow();
    settle();
    VtGlobalExceptionHandler().clear();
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

using pvbench::QuietStderr;

double seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

bool same(const VtArray<unsigned long>& a, const VtArray<unsigned long>& b) {
  return a.count() == b.count() && std::equal(a.items(), a.items() + a.count(), b.items());
}

// Every camera-frame of the set read into a private buffer and searched,
// the same work the loop's results rest on, with nothing shown; the
// cameras' tables are built for the run as the loop builds them.
int loadAndFind(MotifMainWindow::Impl* mw, int first, int last) {
  CameraSet* set = mw->cameraSets.current;
  std::vector<IntensityLUT> tables(size_t(set->cameraCount()));
  for (int c = 0; c < set->cameraCount(); ++c) {
    IntensityLUT& lut = tables[size_t(c)];
    if (c > 0 && same(set->colorData[c].markerColors, set->colorData[0].markerColors) &&
        same(set->colorData[c].backgroundColors, set->colorData[0].backgroundColors)) {
      lut = tables[0];
      continue;
    }
    lut.build(set->colorData[c].markerColors, set->colorData[c].backgroundColors);
    lut.expand();
  }
  std::vector<uint8_t> match;
  const int capacity = MotifMainWindow::Impl::kGlobRunCapacity;
  std::vector<GlobRun> runs(size_t(capacity), GlobRun{});
  FoundGlob found[kMaxFoundGlobs];
  int globs = 0;
  for (int f = first; f <= last; ++f)
    for (int c = 0; c < set->cameraCount(); ++c) {
      WorkingImage image;
      if (!runFrameLoad(mw->_frameLoadJob(f, set, c), image)) continue;
      match.resize(size_t(image.width) * size_t(image.height));
      computeMatchBuffer(image.pixels, image.width, image.height, tables[size_t(c)], true, match.data());
      const int n =
          findMatchRuns(match.data(), image.width, image.height, mw->matchThreshold, runs.data(), capacity);
      globs += labelGlobRuns(runs.data(), n, image.width, image.height, found);
    }
  return globs;
}

void BM_GenerateRawDataSample(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  const bool threeD = state.range(0) != 0;
  static RawDataWindow* windows[2] = {nullptr, nullptr};
  RawDataWindow*& w = windows[threeD];
  if (!w) w = new RawDataWindow(threeD);
  if (!w->mw) {
    state.SkipWithError("sample did not open");
    return;
  }
  MotifMainWindow::Impl* mw = w->mw;
  CameraSet* set = mw->cameraSets.current;
  const MotifMainWindow::Impl::FrameRange range = mw->cameraSetFrameRange(set);
  double generate = 0, alone = 0;
  int globs = 0;
  for (auto _ : state) {
    set->rawData.data->clear();
    w->settle();
    QuietStderr quiet;
    auto start = std::chrono::steady_clock::now();
    globs = loadAndFind(mw, range.first, range.second);
    alone += seconds(start);
    start = std::chrono::steady_clock::now();
    mw->generateRawData(5);
    w->settle();
    const double took = seconds(start);
    generate += took;
    state.SetIterationTime(took);
  }
  // Both sides found the same globs, or the comparison means nothing.
  int written = 0;
  for (int f = range.first; f <= range.second; ++f)
    if (const VhRDFrame* frame = set->rawData.data->frame(f))
      for (int c = 0; c < frame->cameraCount(); ++c) written += frame->cameras[c]->globs.count();
  if (written != globs) state.SkipWithError("the loop and the plain search found different globs");
  state.counters["ratio_to_load_and_find"] = alone > 0 ? generate / alone : 0.0;
  state.counters["load_and_find_ms"] = alone * 1e3 / double(state.iterations());
  state.counters["camera_frames"] = double(set->cameraCount() * (range.second - range.first + 1));
  state.counters["globs"] = globs;
}
BENCHMARK(BM_GenerateRawDataSample)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Generate Raw Data per megapixel of pictures, at 640 x 480 and at
// 1920 x 1080 side by side in one run (4 cameras, 10 frames each, the view
// fitted as a window opens such a take): the larger pictures must cost no
// more per megapixel than the smaller ones by more than a little.
void BM_GenerateRawDataPerMegapixel(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  SampleSettings settings;
  settings.frames = 10;
  settings.width = int(state.range(0));
  settings.height = int(state.range(1));
  static std::map<int, RawDataWindow*> windows;
  RawDataWindow*& w = windows[settings.width];
  if (!w) w = new RawDataWindow(false, settings);
  if (!w->mw) {
    state.SkipWithError("sample did not open");
    return;
  }
  MotifMainWindow::Impl* mw = w->mw;
  CameraSet* set = mw->cameraSets.current;
  const MotifMainWindow::Impl::FrameRange range = mw->cameraSetFrameRange(set);
  mw->_markTimesFromFrames(range.first, range.second);
  double total = 0;
  for (auto _ : state) {
    set->rawData.data->clear();
    w->settle();
    QuietStderr quiet;
    const auto start = std::chrono::steady_clock::now();
    mw->generateRawData(5);
    w->settle();
    const double took = seconds(start);
    total += took;
    state.SetIterationTime(took);
  }
  const double megapixels =
      double(settings.width) * settings.height * set->cameraCount() * (range.second - range.first + 1) / 1e6;
  state.counters["ms_per_megapixel"] = total * 1e3 / double(state.iterations()) / megapixels;
}
BENCHMARK(BM_GenerateRawDataPerMegapixel)
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
