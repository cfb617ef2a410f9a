// File > Import Capture Project of a take of 3,000 frames x 8 cameras x 40
// globs with its glob ids, beside reading the same raw data and glob-id
// files alone: the import should stay within 1.5x of the two reads.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "bench/BenchDisplay.h"
#include "bench/SampleWindow.h"
#include "capture/VhProject.h"
#include "capture/VhRawData.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "setup/GlobIdData.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Together 3000 x 8 x 40 = 960,000 globs, with as many glob ids.
const int kFrames = 3000, kCameras = 8, kGlobs = 40;

// Writes the raw data, the glob ids and a project naming both, then opens a main window to import
// into. Any step that fails returns early and leaves ok false, which both benchmarks test before
// they start.
struct CaptureTake {
  pvtest::TempDir dir;
  std::string raw, gid, prj;
  Widget shell = nullptr;
  std::unique_ptr<MotifMainWindow> window;
  bool ok = false;

  CaptureTake() {
    pvbench::BenchDisplay& d = pvbench::benchDisplay();
    if (!d.shell) return;
    // A fixed seed gives the same take in every run, so times can be compared between runs.
    std::mt19937 random(5);
    VhRawData data;
    for (int f = 1; f <= kFrames; ++f) {
      VhRDFrame frame;
      frame.number = f;
      for (int c = 1; c <= kCameras; ++c) {
        VhRDCamera* camera = new VhRDCamera(c);
        for (int g = 0; g < kGlobs; ++g)
          camera->globs.append(VhRDGlob{4, float(random() % 512), float(random() % 440)});
        frame.cameras.append(camera);
      }
      data.addFrame(frame);
    }
    data.cameraCount = kCameras;
    raw = dir.file("take.raw");
    if (!data.writeFile(VtStr(raw.c_str()))) return;
    GlobIdData ids(kFrames, kCameras);
    for (int f = 1; f <= kFrames; ++f)
      for (int c = 1; c <= kCameras; ++c) {
        // Asks for kGlobs ids per frame and camera, to match the globs stored above. The ids are
        // drawn from 0 to 39 independently, so one may occur twice in a camera.
        VhGIDFrameCam* r = ids.newFrameCam(f, c, kGlobs);
        for (short& id : r->ids) id = short(random() % 40);
      }
    gid = dir.file("take.gid");
    if (!ids.writeFile(VtStr(gid.c_str()))) return;
    // The project is given only the paths of the two files, so it is written after both exist.
    VhProject project;
    project.setRawDataFile(raw.c_str());
    project.setGlobIdFile(gid.c_str());
    prj = dir.file("take.prj");
    if (!project.writeFile(prj.c_str())) return;

    window = std::make_unique<MotifMainWindow>();
    shell = pvbench::popUpMainWindow(*window, 800, 700);
    MotifMainWindow::Impl* mw = window->motifImpl();
    ok = mw->glView.normal.glInitialised;
  }
};

// The take is made once and shared by both benchmarks, outside their timed loops.
CaptureTake& take() {
  static CaptureTake* t = pvbench::madeForTheRun<CaptureTake>();
  return *t;
}

void BM_ImportCaptureProject(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  CaptureTake& t = take();
  if (!t.ok) return state.SkipWithError("no take");
  MotifMainWindow::Impl* mw = t.window->motifImpl();
  const VtStr path(t.prj.c_str());
  for (auto _ : state) {
    if (!mw->importCaptureProject(path)) return state.SkipWithError("import failed");
    // The camera set just imported, the last in the list, is removed with the clock stopped.
    // Without this the window would gather one more set per pass and later imports would run
    // against a fuller window.
    state.PauseTiming();
    mw->_removeCameraSet(mw->cameraSets.sets.last());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportCaptureProject)->Unit(benchmark::kMillisecond);

// Reading needs no display, but the files come from CaptureTake, which writes nothing without one;
// hence the same checks as in the import.
void BM_ImportCaptureProjectReadsAlone(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  CaptureTake& t = take();
  if (!t.ok) return state.SkipWithError("no take");
  for (auto _ : state) {
    VhRawData raw;
    GlobIdData ids;
    // The glob ids are read against the raw data, so the raw file has to come first; the || keeps
    // that order and stops at the first failure.
    if (!raw.readFile(VtStr(t.raw.c_str())) || !ids.readFile(VtStr(t.gid.c_str()), raw))
      return state.SkipWithError("read failed");
    benchmark::DoNotOptimize(ids.count());
  }
}
BENCHMARK(BM_ImportCaptureProjectReadsAlone)->Unit(benchmark::kMillisecond);

}  // namespace
