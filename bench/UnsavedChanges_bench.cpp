// Telling unsaved changes on a take of 16 cameras and 3,000 frames with 12
// identified globs per camera-frame: the look the title's mark and every
// question take (hasUnsavedChanges, with nothing changed, so that every
// document is compared whole), the state an open or a save keeps
// (markProjectSaved), and beside them the save itself, which writes the
// same documents out.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/tests/FakeMainWindow.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

const int kCameras = 16;
const int kFrames = 3000;
const int kGlobs = 12;

struct LargeTake {
  pvtest::TempDir dir;
  pvtest::FakeMainWindow window;
  CameraSet* set = nullptr;

  LargeTake() {
    set = window._createCameraSet(kCameraSetRawData, VtStr("take"));
    VhRawData& raw = *set->rawData.data;
    VhRDFrame frame;
    frame.setCameraCount(kCameras);
    for (int c = 0; c < kCameras; ++c) {
      frame.cameras[c] = new VhRDCamera(c + 1);
      for (int g = 0; g < kGlobs; ++g)
        frame.cameras[c]->globs.append(VhRDGlob{5, float(40 * g + c), float(30 * g + 2 * c)});
    }
    for (int f = 1; f <= kFrames; ++f) {
      frame.number = f;
      raw.addFrame(frame);
    }
    raw.cameraCount = kCameras;
    GlobIdData& ids = *set->globIds.data;
    ids.resizeToRawData(raw);
    for (int f = 1; f <= kFrames; ++f)
      for (int c = 1; c <= kCameras; ++c) {
        VhGIDFrameCam* r = ids.newFrameCam(f, c, kGlobs);
        for (int g = 0; g < kGlobs; ++g) r->ids[g] = short(g + 1);
      }
    // As if read from their files: each holder compares with its snapshot
    // too, the most a look can cost.
    set->rawData.markSaved();
    set->globIds.markSaved();
    window.markProjectSaved();
    if (window.hasUnsavedChanges()) abort();
  }
};

LargeTake& take() {
  static std::unique_ptr<LargeTake> t(new LargeTake);
  return *t;
}

void BM_UnsavedChangesLook(benchmark::State& state) {
  LargeTake& t = take();
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.window.hasUnsavedChanges());
    t.window.clearCalls();
  }
}
BENCHMARK(BM_UnsavedChangesLook)->Unit(benchmark::kMillisecond);

void BM_UnsavedChangesMarkSaved(benchmark::State& state) {
  LargeTake& t = take();
  for (auto _ : state) {
    t.window.markProjectSaved();
    t.window.clearCalls();
  }
}
BENCHMARK(BM_UnsavedChangesMarkSaved)->Unit(benchmark::kMillisecond);

// The save beside them: the documents changed since their files, as after
// Generate Raw Data and an identification, are written inline.
void BM_UnsavedChangesSaveBeside(benchmark::State& state) {
  LargeTake& t = take();
  t.set->rawData.dropSnapshot();
  t.set->globIds.dropSnapshot();
  const VtStr path(t.dir.file("large.pvp").c_str());
  for (auto _ : state) {
    VtGlobalExceptionHandler().clear();
    if (!t.window.saveProject(path)) abort();
    t.window.clearCalls();
  }
  t.set->rawData.markSaved();
  t.set->globIds.markSaved();
  t.window.markProjectSaved();
}
BENCHMARK(BM_UnsavedChangesSaveBeside)->Unit(benchmark::kMillisecond);

}  // namespace
