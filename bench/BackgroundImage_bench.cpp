// Installing a 1920 x 1080 frame as the background image with a field, a
// quarter turn and one halving, beside a plain copy of the same words.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/tests/FakeMainWindow.h"

namespace {

// Times the installation of one large frame in a fake main window against allocating, copying and
// freeing the same number of words. Both loops count the bytes of the full source frame, 1920 *
// 1080 * 4 = 8,294,400 a pass, so their rates compare directly although the first also shrinks the
// picture.
constexpr int kW = 1920, kH = 1080;

void BM_SetBackgroundImageTransformed(benchmark::State& state) {
  pvtest::FakeMainWindow c;
  CameraSet* set = c._createCameraSet(kCameraSetImageSequence, "bench");
  c.cameraSets.current = set;
  std::vector<uint32_t> frame(size_t(kW) * kH);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint32_t(i * 2654435761u) | 0xFF;
  FrameImageTransform t;
  t.fieldMode = 2;
  t.rotation = 1;
  t.scaleLevel = 1;
  for (auto _ : state) {
    // Each pass needs a new buffer, since it is handed on and not freed here; frame stays
    // untouched as the source.
    uint32_t* pixels = new uint32_t[frame.size()];
    memcpy(pixels, frame.data(), frame.size() * sizeof(uint32_t));
    c._setBackgroundImage(pixels, kW, kH, 1, true, t, false);
    benchmark::DoNotOptimize(set->image);
    // Emptied each pass so that it cannot grow with the iteration count.
    c.calls.clear();
  }
  // The current set is let go before it is deleted and the list emptied before c is destroyed, so
  // neither still points to it when c's destructor runs.
  c.cameraSets.current = nullptr;
  delete set;
  c.cameraSets.sets.clear();
  state.SetBytesProcessed(state.iterations() * int64_t(frame.size() * sizeof(uint32_t)));
}
BENCHMARK(BM_SetBackgroundImageTransformed)->Unit(benchmark::kMillisecond);

void BM_CopyFrameWords(benchmark::State& state) {
  std::vector<uint32_t> frame(size_t(kW) * kH, 0x808080FF);
  for (auto _ : state) {
    uint32_t* pixels = new uint32_t[frame.size()];
    memcpy(pixels, frame.data(), frame.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(pixels);
    delete[] pixels;
  }
  state.SetBytesProcessed(state.iterations() * int64_t(frame.size() * sizeof(uint32_t)));
}
BENCHMARK(BM_CopyFrameWords)->Unit(benchmark::kMillisecond);

}  // namespace
