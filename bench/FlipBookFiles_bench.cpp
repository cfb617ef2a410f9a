// Flip books on disk: saving 100 pages of 640 x 480 as SGI and as JPEG
// files and as a movie, beside writing the same raw page bytes to one file; loading 300
// such SGI files into the frame store, beside reading their bytes raw.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "media/VgMovieWriter.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "windows/motif/VaguFlipBookFrameStore.h"

namespace {

// One page is 307,200 pixels of 4 bytes, or 1,228,800 bytes; 100 pages come to about 123 MB.
const int kWidth = 640, kHeight = 480;

// A store with n pages of a noisy picture.
struct Pages {
  // The store gets its picture size and room for n pages before any page is made.
  explicit Pages(int n) {
    store.renderWidth = kWidth;
    store.renderHeight = kHeight;
    store.reserveFrameMemory(n, VtStr());
    // Every Pages starts from the same value, so all the benchmarks here save the same pictures.
    uint32_t noise = 12345;
    for (int i = 0; i < n; ++i) {
      VagFramePage* p = store.newPage();
      // Frame numbers start at 1 while positions in the store start at 0.
      p->frame = i + 1;
      // The corners are inclusive: 0 to 639 makes 640 columns.
      p->allocate(0, 0, kWidth - 1, kHeight - 1);
      for (size_t k = 0; k < p->pixelCount(); ++k) {
        noise = noise * 1103515245u + 12345u;
        // Keeps the upper 24 bits as noise and sets the low byte to 255: 0x12345678 becomes
        // 0x123456FF. The noise keeps the pages from compressing to almost nothing.
        p->pixels[k] = (noise & 0xFFFFFF00u) | 0xFF;
      }
      store.addPage(p, i);
    }
  }
  VaguFlipBookFrameStore store;
};

// One pass saves all the pages; the second writes the same frames into the same folder again.
// Making the pages and the folder is not timed.
void savePages(benchmark::State& state, int outputType) {
  Pages pages(100);
  pvtest::TempDir dir;
  for (auto _ : state) {
    for (int i = 0; i < pages.store.pages.count(); ++i)
      VaguFlipBookFrameStore::savePage(*pages.store.pages[i], VtStr(dir.path().c_str()), VtStr(), 0,
                                       outputType, 75);
    VtGlobalExceptionHandler().clear();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

void BM_FlipBookSaveSgi(benchmark::State& state) { savePages(state, VAG_OUTPUT_RGB); }
BENCHMARK(BM_FlipBookSaveSgi)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FlipBookSaveJpeg(benchmark::State& state) { savePages(state, VAG_OUTPUT_JPEG); }
BENCHMARK(BM_FlipBookSaveJpeg)->Unit(benchmark::kMillisecond)->Iterations(2);

// The floor for the savers above: the same pixels with no encoding, in one file. Opening with "wb"
// empties the file in each pass, so it does not grow, and fclose puts the flushing of the buffer
// inside the timed part.
void BM_FlipBookSaveRawBytes(benchmark::State& state) {
  Pages pages(100);
  pvtest::TempDir dir;
  const std::string path = dir.file("raw.bin");
  for (auto _ : state) {
    FILE* f = fopen(path.c_str(), "wb");
    for (int i = 0; i < pages.store.pages.count(); ++i)
      fwrite(pages.store.pages[i]->pixels, 4, pages.store.pages[i]->pixelCount(), f);
    fclose(f);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_FlipBookSaveRawBytes)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same pages as one QuickTime movie (Motion-JPEG at quality 75), as
// Save As writes them.
void BM_FlipBookSaveMovie(benchmark::State& state) {
  Pages pages(100);
  pvtest::TempDir dir;
  const std::string path = dir.file("take.mov");
  for (auto _ : state) {
    // writeFrame gets only a pointer to pixels, so the size given here must be that of the pages.
    // The writer is made and closed in each pass, so starting and finishing the file are timed
    // too.
    VgMovieWriter movie(path.c_str(), 640, 480, 75, 0, 60.0f, 0, 0);
    for (int i = 0; i < pages.store.pages.count(); ++i) movie.writeFrame(pages.store.pages[i]->pixels);
    if (!movie.close()) state.SkipWithError("movie not written");
    VtGlobalExceptionHandler().clear();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_FlipBookSaveMovie)->Unit(benchmark::kMillisecond)->Iterations(2);

// 300 SGI files written once.
const pvtest::TempDir& sgiFolder() {
  static pvtest::TempDir dir;
  static bool written = false;
  if (!written) {
    Pages pages(1);
    for (int i = 1; i <= 300; ++i) {
      // A single page is saved 300 times under a new frame number, so the files differ in name but
      // not in picture.
      pages.store.pages[0]->frame = i;
      VaguFlipBookFrameStore::savePage(*pages.store.pages[0], VtStr(dir.path().c_str()), VtStr(), 0,
                                       VAG_OUTPUT_RGB, 75);
    }
    written = true;
  }
  return dir;
}

void BM_FlipBookLoadSgi(benchmark::State& state) {
  const pvtest::TempDir& dir = sgiFolder();
  // The store outlives the passes, so the second load goes into a store that has already been
  // filled once.
  VaguFlipBookFrameStore store;
  VtDArray<int> failed;
  for (auto _ : state)
    benchmark::DoNotOptimize(store.loadFlipBookFiles(VtStr(dir.path().c_str()), 1, 300, failed));
  state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_FlipBookLoadSgi)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FlipBookLoadRawBytes(benchmark::State& state) {
  const pvtest::TempDir& dir = sgiFolder();
  // Room for an uncompressed picture of four bytes per pixel and 4096 bytes more, 1,232,896 in
  // all; fread takes at most this much of a file.
  std::vector<char> buffer(size_t(kWidth) * kHeight * 4 + 4096);
  for (auto _ : state) {
    size_t total = 0;
    for (int i = 1; i <= 300; ++i) {
      char name[16];
      // Builds the names the saved frames have on disk: frame 1 is 0001.rgb and frame 300 is
      // 0300.rgb.
      snprintf(name, sizeof name, "%04d.rgb", i);
      FILE* f = fopen(dir.file(name).c_str(), "rb");
      if (!f) continue;
      total += fread(buffer.data(), 1, buffer.size(), f);
      fclose(f);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_FlipBookLoadRawBytes)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
