// One playback step of the flip book: the frame change that redraws the
// view with a 1920 x 1080 page, at zoom 1 and at zoom 3, beside a plain copy
// of the same page's bytes in memory. A step that fits in 16.7 ms keeps
// 60 images a second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchDisplay.h"
#include "toolkit/VtExceptionHandler.h"
#include "windows/motif/VagwFlipBookDialog.h"

namespace {

const int kW = 1920, kH = 1080;

struct Book {
  Book() {
    pvbench::BenchDisplay& d = pvbench::benchDisplay();
    dialog.setRenderSize(kW, kH);
    dialog.create(d.shell, "flipBookDlg");
    dialog.show();
    for (int i = 0; i < 2000 && !(dialog.view.normal.glInitialised && dialog.viewReady); ++i) {
      XSync(XtDisplay(d.shell), False);
      while (XtAppPending(d.app)) XtAppProcessEvent(d.app, XtIMAll);
    }
    dialog.reserveFrameMemory(2, VtStr());
    for (int n = 1; n <= 2; ++n) {
      VagFramePage* p = dialog.newPage();
      p->allocate(0, 0, kW - 1, kH - 1);
      for (int k = 0; k < kW * kH; ++k) p->pixels[k] = 0x204060ffu * uint32_t(n);
      p->frame = n;
      dialog.addPage(p, n - 1);
    }
    dialog.currentPage = 0;
  }
  VagwFlipBookDialog dialog;
};

Book& book() {
  static Book* b = new Book;
  return *b;
}

void BM_FlipBookFrameChanged(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  Book& b = book();
  if (!b.dialog.view.normal.glInitialised) {
    state.SkipWithError("no GL view");
    return;
  }
  b.dialog.setZoom(float(state.range(0)));
  int page = 0;
  for (auto _ : state) {
    b.dialog.currentPage = page ^= 1;
    b.dialog.frameChanged();
  }
  b.dialog.setZoom(1.0f);
}
BENCHMARK(BM_FlipBookFrameChanged)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_FlipBookPageCopyPeer(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kW) * kH, 0x204060ffu), to(size_t(kW) * kH);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FlipBookPageCopyPeer)->Unit(benchmark::kMillisecond);

}  // namespace
