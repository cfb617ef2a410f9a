// Batch Process per 640 x 480 JPEG frame (read, match buffer, Enhance,
// Improve, runs, grey with yellow runs, write) beside reading and writing
// the same image alone, in one run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "mainwindow/images/BatchImages.h"
#include "mainwindow/images/GlobFinding.h"
#include "mainwindow/images/ImageFilters.h"
#include "media/VgImageFile.h"

namespace {

// Times the whole treatment of one JPEG frame against decoding and encoding it alone. Both
// benchmarks share one fixture, which paints and writes the frame and builds the colour table on
// first use, outside the timed loops, and removes its files at normal exit. The match buffer links
// the steps: it is computed from the pixels, filtered in place, searched for runs and turned back
// into grey pixels.
const int kWidth = 640, kHeight = 480;

// A folder of its own with one frame of blobs on dark grey.
struct Fixture {
  std::string dir, frame, out;
  IntensityLUT lut;
  Fixture() {
    // A writable array and not a pointer to a literal, because mkdtemp puts the folder's name over
    // the X's.
    char tmpl[] = "/tmp/pvbench.XXXXXX";
    dir = mkdtemp(tmpl);
    frame = dir + "/1.1.jpeg";
    out = dir + "/out.jpg";
    std::vector<uint32_t> image(size_t(kWidth) * kHeight, 0x303030FFu);
    // Centres run from 20 to 580 across and 20 to 420 down, 15 * 11 = 165 blobs. An offset of (4,
    // 2) is inside at 4.47 and (5, 0) is outside, so each blob is 9 pixels wide and stays clear of
    // its neighbours and the border.
    for (int cy = 20; cy < kHeight - 20; cy += 40)
      for (int cx = 20; cx < kWidth - 20; cx += 40)
        for (int y = cy - 5; y <= cy + 5; ++y)
          for (int x = cx - 5; x <= cx + 5; ++x)
            if (std::hypot(float(x - cx), float(y - cy)) < 4.5f)
              image[size_t(y) * kWidth + size_t(x)] = 0x00FF00FFu;
    VgWriteImage(frame.c_str(), kWidth, kHeight, 100, image.data(), VG_IMAGE_JPEG);
    lut.build(VtDArray<unsigned long>{0x00FF00FFul}, VtDArray<unsigned long>{0x303030FFul});
  }
  ~Fixture() {
    // rmdir removes only an empty folder, so both files must go first.
    unlink(frame.c_str());
    unlink(out.c_str());
    rmdir(dir.c_str());
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_BatchProcessFrame(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<uint8_t> match(size_t(kWidth) * kHeight);
  std::vector<GlobRun> runs(16384);
  for (auto _ : state) {
    int w = 0, h = 0;
    uint32_t* pixels = VgReadImage(f.frame.c_str(), w, h);
    if (!pixels) {
      state.SkipWithError("unreadable frame");
      break;
    }
    computeMatchBuffer(pixels, w, h, f.lut, true, match.data());
    Enhance(match.data(), w, h);
    Improve(match.data(), w, h, 4);
    const int n = findMatchRuns(match.data(), w, h, 127, runs.data(), 16384);
    // The product repeats the match value in the upper three bytes and the sum fills the lowest:
    // 0x80 becomes 0x808080FF. This must come before paintRuns, or the grey would cover the
    // painted runs.
    for (size_t k = 0; k < match.size(); ++k) pixels[k] = uint32_t(match[k]) * 0x01010100u + 0xFFu;
    paintRuns(pixels, w, h, runs.data(), n, 0xFFFF00FFu);
    VgWriteImage(f.out.c_str(), w, h, 100, pixels, VG_IMAGE_JPEG);
    delete[] pixels;
  }
}
BENCHMARK(BM_BatchProcessFrame)->Unit(benchmark::kMillisecond);

void BM_ReadWriteFrameAlone(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    int w = 0, h = 0;
    uint32_t* pixels = VgReadImage(f.frame.c_str(), w, h);
    if (!pixels) {
      state.SkipWithError("unreadable frame");
      break;
    }
    VgWriteImage(f.out.c_str(), w, h, 100, pixels, VG_IMAGE_JPEG);
    delete[] pixels;
  }
}
BENCHMARK(BM_ReadWriteFrameAlone)->Unit(benchmark::kMillisecond);

}  // namespace
