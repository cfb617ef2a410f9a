// A frame change from the play controls through the controller's event
// chain (8 cameras of 50 identified globs, no image decode), beside a bare
// step of the play transport.
#include <benchmark/benchmark.h>

#include "app/tests/FakeMainWindow.h"
#include "media/VtPlayManager.h"

namespace {

// Measures a frame change on a controller whose current camera set holds 1000 frames of globs,
// against a transport step that does nothing but count. Take builds that set before the timed
// loop; the loop then moves the current frame itself and posts the play controls' event in a
// transaction. The bare transport keeps its frame in an int, so its figure is the step logic with
// hardly any work behind it.
struct Take {
  Take() {
    set = c._createCameraSet(kCameraSetTake, "take");
    set->take.firstFrame = 1;
    set->take.lastFrame = 1000;
    for (int i = 0; i < 8; ++i) set->channelNames.append(VtStr("cam"));
    set->currentCamera = 0;
    set->currentFrame = 1;
    for (int f = 1; f <= 1000; ++f)
      for (int cam = 1; cam <= 8; ++cam) {
        VhGIDFrameCam* r = set->globIds.data->newFrameCam(f, cam, 50);
        for (int g = 0; g < 50; ++g) r->ids[g] = short(g + 1);
      }
    c.cameraSets.current = set;
    c._setMasterCameraSet(set);
    c.setAnalyzeManagerFromMotionResult = true;
    VtDArray<int> markers;
    for (int m = 10; m < 13; ++m) markers.append(m);
    c._setSelectedMarkers(markers);
  }
  ~Take() {
    // The set is unhooked before it is deleted, and the list emptied after, because c is destroyed
    // only when this body has ended and must not find the deleted set.
    c.cameraSets.current = nullptr;
    delete set;
    c.cameraSets.sets.clear();
  }
  pvtest::FakeMainWindow c;
  CameraSet* set;
};

void BM_PlayControlsFrameChange(benchmark::State& state) {
  Take take;
  for (auto _ : state) {
    // Wraps within the filled frames: 999 gives 1000, and 1000 % 1000 + 1 gives 1.
    take.set->currentFrame = take.set->currentFrame % 1000 + 1;
    Transaction t;
    t.post(take.c.playControlsFrameChanged);
    // The fake window's record of calls would otherwise grow with each pass.
    take.c.calls.clear();
  }
}
BENCHMARK(BM_PlayControlsFrameChange);

class Bare : public VtPlayManager {
 public:
  int currentFrame() override { return frame; }
  void setCurrentFrame(int f) override { frame = f; }
  bool isFirstFrame() override { return frame == 1; }
  bool isLastFrame() override { return frame == 1000; }
  void goFirstFrame() override { frame = 1; }
  void goLastFrame() override { frame = 1000; }
  int nextFrame(int f) override { return f < 1000 ? f + 1 : -1; }
  int previousFrame(int f) override { return f > 1 ? f - 1 : -1; }
  void frameChanged() override { benchmark::DoNotOptimize(frame); }
  int frame = 1;
};

void BM_BarePlayManagerStep(benchmark::State& state) {
  Bare bare;
  for (auto _ : state) {
    // Back to 1 before stepping, since nextFrame(1000) is -1.
    if (bare.frame == 1000) bare.frame = 1;
    bare.stepForward();
    benchmark::DoNotOptimize(bare.frame);
  }
}
BENCHMARK(BM_BarePlayManagerStep);

}  // namespace
