// File > Export Tovera Marker Paths of the sample's markers over 3,000
// frames of two cameras with globs on the truth, beside the work it cannot
// leave out: one pass over the same frames feeding the analysis manager
// once per frame, and saving a document of the same paths to the same
// folder. The export should stay within 1.2x of that pass and save
// (BM_ExportMarkerPathsInTurns).
// The pass alone is no anchor for it: saving the 1.37 MB file, written
// beside the old one and renamed over it, costs 0.5-0.65 of the pass by
// itself, about half of it in the kernel and waiting for it (ext4 starts
// writing the new file out when it replaces one, and frees the old file's
// pages at the rename). What the export adds to the pass and save is its
// document: 36,000 positions, each a list element, made and freed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "app/sample/SampleScene.h"
#include "app/tests/TruthGlobs.h"
#include "bench/BenchDisplay.h"
#include "bench/SampleWindow.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "motion/VaMotion.h"
#include "problem/VhMarkerDef.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

const int kFrames = 3000;

struct TruthTake {
  pvtest::TempDir dir;
  SampleSettings settings;
  Widget shell = nullptr;
  std::unique_ptr<MotifMainWindow> window;
  bool ok = false;
  MotifMainWindow::Impl* mw() { return window->motifImpl(); }

  TruthTake() {
    pvbench::BenchDisplay& d = pvbench::benchDisplay();
    if (!d.shell) return;
    settings.cameras = 2;
    settings.frames = kFrames;
    settings.width = 160;
    settings.height = 120;
    if (!writeSampleProject(VtStr(dir.path().c_str()), settings)) return;
    window = std::make_unique<MotifMainWindow>();
    shell = pvbench::popUpMainWindow(*window, 800, 700);
    if (!window->openProject(VtStr(dir.file(kSampleProjectFile).c_str()))) return;
    CameraSet* set = mw()->cameraSets.master;
    if (!set) return;
    pvtest::placeTruthGlobs(*mw(), SampleScene(settings));
    ok = true;
  }
};

TruthTake& take() {
  // The take lives through the run (its window is never destroyed), but its
  // files, some 340 MB, go when the run ends.
  static TruthTake* t = new TruthTake;
  static const struct RemoveFiles {
    ~RemoveFiles() { std::filesystem::remove_all(t->dir.path()); }
  } removeFiles;
  return *t;
}

void BM_ExportMarkerPaths(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  TruthTake& t = take();
  if (!t.ok) return state.SkipWithError("no take");
  const VtStr path(t.dir.file("bench.markers").c_str());
  for (auto _ : state) {
    VtGlobalExceptionHandler().clear();
    if (!t.mw()->exportMarkerPaths(path)) return state.SkipWithError("export failed");
  }
}
BENCHMARK(BM_ExportMarkerPaths)->Unit(benchmark::kMillisecond);

// The gathering alone, without the marker file's writer.
void BM_GatherRawPaths(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  TruthTake& t = take();
  if (!t.ok) return state.SkipWithError("no take");
  const int count = t.mw()->_markerPathCount();
  for (auto _ : state) benchmark::DoNotOptimize(t.mw()->_calcRawPaths(count).count());
}
BENCHMARK(BM_GatherRawPaths)->Unit(benchmark::kMillisecond);

void BM_FeedEveryFrameOnce(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  TruthTake& t = take();
  if (!t.ok) return state.SkipWithError("no take");
  for (auto _ : state) {
    for (int k = 1; k <= kFrames; ++k) {
      t.mw()->_feedAnalysisFrame(k, -1);
      t.mw()->setAnalyzeManagerFromMotion(k);
    }
  }
}
BENCHMARK(BM_FeedEveryFrameOnce)->Unit(benchmark::kMillisecond);

// The export's anchor: the feed pass, then a document of the same paths
// (the export's own file, read back once) saved beside the export's.
void BM_FeedPassAndSave(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  TruthTake& t = take();
  if (!t.ok) return state.SkipWithError("no take");
  const VtStr exported(t.dir.file("anchor.markers").c_str());
  VtGlobalExceptionHandler().clear();
  VtMDData document;
  if (!t.mw()->exportMarkerPaths(exported) || !document.load(exported))
    return state.SkipWithError("no exported paths");
  const VtStr path(t.dir.file("anchor-saved.markers").c_str());
  for (auto _ : state) {
    for (int k = 1; k <= kFrames; ++k) {
      t.mw()->_feedAnalysisFrame(k, -1);
      t.mw()->setAnalyzeManagerFromMotion(k);
    }
    if (!document.save(path)) return state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_FeedPassAndSave)->Unit(benchmark::kMillisecond);

// Export Cam Motion's frames: one camera pose and lens per master frame.
void BM_MakeCameraMotion(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  TruthTake& t = take();
  if (!t.ok) return state.SkipWithError("no take");
  for (auto _ : state) {
    VaMotion motion;
    if (!t.mw()->makeCameraMotion(motion, 1)) return state.SkipWithError("no camera");
    benchmark::DoNotOptimize(motion.frameCount());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_MakeCameraMotion)->Unit(benchmark::kMillisecond);

// The export and its anchor in turns, in a shuffled order, so that both
// meet the same machine: on a shared one its speed changes by up to 1.5x
// between repetitions, more than the margin in question. The counters are
// ratios of the summed times; export/feed+save is the aim.
void BM_ExportMarkerPathsInTurns(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  TruthTake& t = take();
  if (!t.ok) return state.SkipWithError("no take");
  const VtStr exported(t.dir.file("turn.markers").c_str());
  VtGlobalExceptionHandler().clear();
  VtMDData document;
  if (!t.mw()->exportMarkerPaths(exported) || !document.load(exported))
    return state.SkipWithError("no exported paths");
  const VtStr saved(t.dir.file("turn-saved.markers").c_str());
  using Clock = std::chrono::steady_clock;
  Clock::duration exporting{}, feeding{}, saving{};
  std::mt19937 random(1);
  int order[] = {0, 1};
  for (auto _ : state) {
    std::shuffle(std::begin(order), std::end(order), random);
    for (int way : order) {
      VtGlobalExceptionHandler().clear();
      const Clock::time_point start = Clock::now();
      if (way == 0) {
        if (!t.mw()->exportMarkerPaths(exported)) return state.SkipWithError("export failed");
        exporting += Clock::now() - start;
      } else {
        for (int k = 1; k <= kFrames; ++k) {
          t.mw()->_feedAnalysisFrame(k, -1);
          t.mw()->setAnalyzeManagerFromMotion(k);
        }
        const Clock::time_point fed = Clock::now();
        if (!document.save(saved)) return state.SkipWithError("save failed");
        feeding += fed - start;
        saving += Clock::now() - fed;
      }
    }
  }
  const auto ratio = [](Clock::duration a, Clock::duration b) {
    return double(a.count()) / double(b.count());
  };
  state.counters["export/feed+save"] = ratio(exporting, feeding + saving);
  state.counters["export/feed"] = ratio(exporting, feeding);
  state.counters["save/feed"] = ratio(saving, feeding);
}
BENCHMARK(BM_ExportMarkerPathsInTurns)->Unit(benchmark::kMillisecond);

}  // namespace
