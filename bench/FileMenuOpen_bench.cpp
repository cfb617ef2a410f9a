// File > Open Project's operation on the sample project (read, install into
// the main window with its views, redraws), beside reading the same project
// file alone: the gap is the install work on top of the read.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/sample/SampleProject.h"
#include "bench/BenchDisplay.h"
#include "bench/SampleWindow.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "setup/PendravineProject.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Writes the sample project into a folder of its own and opens a main window for it. ok becomes
// true only when the project was written and the window's GL view came up.
struct SampleWindow {
  pvtest::TempDir dir;
  std::string project;
  Widget shell = nullptr;
  std::unique_ptr<MotifMainWindow> window;
  bool ok = false;

  SampleWindow() {
    pvbench::BenchDisplay& d = pvbench::benchDisplay();
    if (!d.shell) return;
    SampleSettings settings;
    if (!writeSampleProject(VtStr(dir.path().c_str()), settings)) return;
    project = dir.file(kSampleProjectFile);
    window = std::make_unique<MotifMainWindow>();
    shell = pvbench::popUpMainWindow(*window, 800, 700);
    MotifMainWindow::Impl* mw = window->motifImpl();
    ok = mw->glView.normal.glInitialised;
  }
};

// Made once, on first use, and never deleted, so the window lasts for the whole run. As the
// TempDir's destructor therefore does not run, its path is given to removeAtExit.
SampleWindow& sampleWindow() {
  static SampleWindow* w = [] {
    auto* made = new SampleWindow;
    pvbench::removeAtExit(made->dir.path());
    return made;
  }();
  return *w;
}

// All passes use the same window, so from the second pass on the project is opened over the one
// opened before.
void BM_OpenProjectFromFileMenu(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  SampleWindow& w = sampleWindow();
  if (!w.ok) return state.SkipWithError("no sample window");
  const VtStr path(w.project.c_str());
  for (auto _ : state) {
    // Clears what an earlier pass may have reported, so each open starts with an empty handler;
    // this is inside the timed part.
    VtGlobalExceptionHandler().clear();
    if (!w.window->motifImpl()->openProjectFile(path)) return state.SkipWithError("open failed");
  }
}
BENCHMARK(BM_OpenProjectFromFileMenu)->Unit(benchmark::kMillisecond);

// The display is needed only because SampleWindow writes the project file after it has found one.
void BM_OpenProjectReadFileAlone(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  SampleWindow& w = sampleWindow();
  if (!w.ok) return state.SkipWithError("no sample window");
  const VtStr path(w.project.c_str());
  for (auto _ : state) {
    // A new project in each pass, so building and destroying it count towards the time.
    PendravineProject project;
    if (!project.readFile(path)) return state.SkipWithError("read failed");
    benchmark::DoNotOptimize(project.cameraSets.size());
  }
}
BENCHMARK(BM_OpenProjectReadFileAlone)->Unit(benchmark::kMillisecond);

}  // namespace
