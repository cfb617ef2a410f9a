// File > Export Capture Project of 3,000 master frames of 8 cameras with 40
// identified globs each, beside writing the same raw data and glob ids
// with their own writers, in one run. "vs_writes" is a time over the two
// writes': the whole export's (which also writes the small documents and
// one JPEG per camera), and the combined frames' gathering alone (aim:
// under 1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "app/sample/SampleProject.h"
#include "bench/BenchDisplay.h"
#include "bench/SampleWindow.h"
#include "capture/VhRawData.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "setup/GlobIdData.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

const int kFrames = 3000;
const int kCameras = 8;
const int kGlobs = 40;

struct Take {
  pvtest::TempDir dir;
  SampleSettings settings;
  Widget shell = nullptr;
  std::unique_ptr<MotifMainWindow> window;
  bool ok = false;
  MotifMainWindow::Impl* mw() { return window->motifImpl(); }

  Take() {
    pvbench::BenchDisplay& d = pvbench::benchDisplay();
    if (!d.shell) return;
    // The take has two frames (the frames come from the raw data), its
    // pictures large enough that eight cameras keep the blobs apart.
    settings.cameras = kCameras;
    settings.frames = 2;
    settings.width = 640;
    settings.height = 480;
    if (!writeSampleProject(VtStr(dir.path().c_str()), settings)) return;
    window = std::make_unique<MotifMainWindow>();
    shell = pvbench::popUpMainWindow(*window, 800, 700);
    if (!window->openProject(VtStr(dir.file(kSampleProjectFile).c_str()))) return;
    CameraSet* set = mw()->cameraSets.master;
    if (!set) return;
    VhRawData& raw = *set->rawData.data;
    raw.cameraCount = kCameras;
    for (int f = 1; f <= kFrames; ++f) {
      VhRDFrame frame;
      frame.number = f;
      frame.setCameraCount(kCameras);
      for (int c = 0; c < kCameras; ++c) {
        frame.cameras[c] = new VhRDCamera(c + 1);
        for (int g = 0; g < kGlobs; ++g)
          frame.cameras[c]->globs.append(VhRDGlob{4 + g % 3, float(g * 11 + f % 7), float(c * 40 + g)});
      }
      raw.addFrame(frame);
    }
    set->globIds.data->resizeToRawData(raw);
    for (int f = 1; f <= kFrames; ++f)
      for (int c = 1; c <= kCameras; ++c) {
        VhGIDFrameCam* r = set->globIds.data->newFrameCam(f, c, kGlobs);
        for (int g = 0; g < kGlobs; ++g) r->ids[g] = short(g + 1);
      }
    VtGlobalExceptionHandler().clear();
    ok = true;
  }
};

Take& take() {
  static Take* t = pvbench::madeForTheRun<Take>();
  return *t;
}

// The data the export writes, gathered once.
struct Combined {
  VhRawData raw;
  GlobIdData ids;
  Combined(MotifMainWindow::Impl* mw, const MainWindow::Impl::FrameRange& range, int cameras)
      : ids(range.second, cameras) {
    raw.cameraCount = cameras;
    VhRDFrame frame;
    VtDArray<GIDCamera*> frameIds;
    for (int f = range.first; f <= range.second; ++f) {
      mw->_buildCombinedFrame(frame, frameIds, mw->cameraSets.sets, f, f);
      raw.addFrame(frame);
      for (int c = 0; c < frameIds.count(); ++c)
        if (frameIds[c] && !frameIds[c]->isEmpty()) ids.addFrameCam(f, c + 1, *frameIds[c]);
    }
    for (GIDCamera* c : frameIds) delete c;
  }
};

Combined& combined(Take& t) {
  static Combined* c = new Combined(t.mw(), t.mw()->cameraSetFrameRange(t.mw()->cameraSets.master),
                                    t.mw()->cameraSets.combined.cameraCount());
  return *c;
}

bool writeBoth(Take& t) {
  Combined& c = combined(t);
  return c.raw.writeFile(VtStr(t.dir.file("alone.raw").c_str())) &&
         c.ids.writeFile(VtStr(t.dir.file("alone.gid").c_str()));
}

// The two writers alone, best of three, in seconds.
double writesSeconds(Take& t) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    writeBoth(t);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void BM_ExportCaptureProject(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  Take& t = take();
  if (!t.ok) return state.SkipWithError("no take");
  const VtStr path(t.dir.file("bench.prj").c_str());
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!t.mw()->exportCaptureProject(path)) return state.SkipWithError("export failed");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (state.iterations() > 0)
    state.counters["vs_writes"] = total / double(state.iterations()) / writesSeconds(t);
}
BENCHMARK(BM_ExportCaptureProject)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteRawDataAndGlobIds(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  Take& t = take();
  if (!t.ok) return state.SkipWithError("no take");
  combined(t);
  for (auto _ : state)
    if (!writeBoth(t)) return state.SkipWithError("write failed");
}
BENCHMARK(BM_WriteRawDataAndGlobIds)->Unit(benchmark::kMillisecond)->Iterations(3);

// The gathering alone: the combined frames and their glob ids over the
// master's range.
void BM_GatherCombinedFrames(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  Take& t = take();
  if (!t.ok) return state.SkipWithError("no take");
  MotifMainWindow::Impl* mw = t.mw();
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    Combined c(mw, mw->cameraSetFrameRange(mw->cameraSets.master), mw->cameraSets.combined.cameraCount());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(c.raw.frames.count());
  }
  // What the gathering adds to the two writes: aim under 1.
  if (state.iterations() > 0)
    state.counters["vs_writes"] = total / double(state.iterations()) / writesSeconds(t);
}
BENCHMARK(BM_GatherCombinedFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
