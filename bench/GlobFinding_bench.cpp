// The per-image work of glob finding (colour match, runs, labelling and
// selection) on camera images of sample blobs, beside one vectorised
// thresholding pass over the same pixels (a compare and a store per pixel,
// the memory floor) and, when present, OpenCV's extract and threshold; and
// the image filters beside one Mean8 pass or a summed-area box
// mean of the same radius.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mainwindow/images/GlobFinding.h"
#include "mainwindow/images/ImageFilters.h"

#ifdef PV_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Dark grey with green discs of radius 4 on a grid of 16 columns, fewer
// than the 256 globs one image can give.
std::vector<uint32_t> blobImage(int width, int height) {
  // A pixel is one word with red in the top byte, then green, blue and a low byte left at 0xFF.
  std::vector<uint32_t> image(size_t(width) * size_t(height), 0x303030FFu);
  // Sixteen columns at any width: 640 x 480 gives a step of 40 and 12 rows, 192 discs; 1920 x 1080
  // gives 120 and 9 rows, 144 discs. The width must be at least 160, or the box around the first
  // centre would begin left of the image.
  const int step = width / 16;
  for (int cy = step / 2; cy < height - 6; cy += step)
    for (int cx = step / 2; cx < width - 6; cx += step)
      for (int y = cy - 5; y <= cy + 5; ++y)
        for (int x = cx - 5; x <= cx + 5; ++x) {
          const float d = std::hypot(float(x - cx), float(y - cy));
          // Coverage is 1 up to a distance of 3.5, falls to 0 at 4.5 and so softens the rim by one
          // pixel. At distance 4 it is 0.5, giving green 151 and red and blue 24. Where it is 0
          // the background grey is written again unchanged.
          const float a = std::min(1.0f, std::max(0.0f, 4.5f - d));
          const int g = int(0x30 + a * (0xFF - 0x30)), rb = int(0x30 * (1 - a));
          image[size_t(y) * size_t(width) + size_t(x)] =
              uint32_t(rb) << 24 | uint32_t(g) << 16 | uint32_t(rb) << 8 | 0xFF;
        }
  return image;
}

// The same with camera noise of 0..7 on every channel, so that no two
// neighbouring pixels are alike.
std::vector<uint32_t> noisyBlobImage(int width, int height) {
  std::vector<uint32_t> image = blobImage(width, height);
  // A fixed seed gives the same noise in each run.
  uint32_t seed = 12345;
  for (uint32_t& p : image) {
    seed = seed * 1664525u + 1013904223u;
    // Taken from the middle of the word, because the lowest bits of such a generator repeat after
    // a few steps.
    const uint32_t r = seed >> 8 & 7, g = seed >> 12 & 7, b = seed >> 16 & 7;
    // The low three bits are replaced, not added to, so no channel can carry into its neighbour:
    // 0x30 becomes 0x30 to 0x37, and 0xFF becomes 0xF8 to 0xFF. The low byte is kept.
    p = (p & 0xF8F8F8FFu) | r << 24 | g << 16 | b << 8;
  }
  return image;
}

const IntensityLUT& sampleTable() {
  // Built once, on the first call, for a green marker on the grey of the image's background. It is
  // left unexpanded, for the filters' input and for timing the expansion itself.
  static const IntensityLUT lut = [] {
    IntensityLUT t;
    t.build(VtDArray<unsigned long>{0x00FF00FFul}, VtDArray<unsigned long>{0x303030FFul});
    return t;
  }();
  return lut;
}

const IntensityLUT& expandedSampleTable() {
  static const IntensityLUT lut = [] {
    // Expands a copy, so the shared plain table stays as it was.
    IntensityLUT t = sampleTable();
    t.expand();
    return t;
  }();
  return lut;
}

// The colour match as it was before tables were expanded: eight corners and
// their weights per pixel, the previous value reused only when a pixel
// equals its left neighbour.
void neighbourReuseMatch(const uint32_t* pixels, int width, int height, const IntensityLUT& lut,
                         uint8_t* out) {
  const size_t n = size_t(width) * size_t(height);
  uint8_t t[IntensityLUT::kEntries];
  // The entries are narrowed to bytes on each call, which is part of the time measured.
  for (int k = 0; k < IntensityLUT::kEntries; ++k) t[k] = uint8_t(lut.table[k]);
  // Blue neighbours are adjacent, green ones kSide apart and red ones kSide squared apart.
  const int sg = IntensityLUT::kSide, sr = IntensityLUT::kSide * IntensityLUT::kSide;
  uint32_t previous = 0;
  uint8_t value = 0;
  // Without this flag a first pixel of 0 would match the initial previous and take a value that
  // was never computed.
  bool have = false;
  for (size_t k = 0; k < n; ++k) {
    const uint32_t p = pixels[k];
    // The whole word is compared, low byte included, and the pixel before the first of a row is
    // the last of the row above.
    if (have && p == previous) {
      out[k] = value;
      continue;
    }
    const int red = int(p >> 24), green = int(p >> 16 & 0xFF), blue = int(p >> 8 & 0xFF);
    // Each channel splits into a cell of eight levels and a position within it: 55 is cell 6,
    // position 7. Level 255 is cell 31, whose upper corner is index 32, so the table needs at
    // least 33 entries a side.
    const int fr = red & 7, fg = green & 7, fb = blue & 7;
    const uint8_t* c = t + (red >> 3) * sr + (green >> 3) * sg + (blue >> 3);
    // Interpolates along blue, then green, then red. The two weights on each axis add up to 8, so
    // the sum is scaled by 8 · 8 · 8 = 512, which the shift by 9 removes, rounding down. Eight
    // corners of 200 give 102400 >> 9 = 200.
    const int v00 = c[0] * (8 - fb) + c[1] * fb;
    const int v01 = c[sg] * (8 - fb) + c[sg + 1] * fb;
    const int v10 = c[sr] * (8 - fb) + c[sr + 1] * fb;
    const int v11 = c[sr + sg] * (8 - fb) + c[sr + sg + 1] * fb;
    const int v0 = v00 * (8 - fg) + v01 * fg;
    const int v1 = v10 * (8 - fg) + v11 * fg;
    value = uint8_t((v0 * (8 - fr) + v1 * fr) >> 9);
    out[k] = value;
    previous = p;
    have = true;
  }
}

void sizeArgs(benchmark::internal::Benchmark* b) { b->Args({640, 480})->Args({1920, 1080}); }

// Selects the colour match that globFinding times; the later stages are the same for both.
enum class Match { kExpanded, kNeighbourReuse };

// The shared body of the whole-chain benchmarks: colour match, then runs, then labelling, each
// reading what the one before it wrote. The image comes ready made and the buffers are allocated
// before the loop, so neither is timed.
void globFinding(benchmark::State& state, const std::vector<uint32_t>& image, Match match,
                 GlobCentroid centroid = GlobCentroid::Binary) {
  const int w = int(state.range(0)), h = int(state.range(1));
  std::vector<uint8_t> values(image.size());
  std::vector<GlobRun> runs(16384);
  FoundGlob found[kMaxFoundGlobs];
  int globs = 0;
  // Fetched before the loop, so the expansion on first use is not charged to an image. Both
  // matches receive this same table.
  const IntensityLUT& lut = expandedSampleTable();
  for (auto _ : state) {
    if (match == Match::kExpanded)
      computeMatchBuffer(image.data(), w, h, lut, true, values.data());
    else
      neighbourReuseMatch(image.data(), w, h, lut, values.data());
    const int n = findMatchRuns(values.data(), w, h, 127, runs.data(), 16384);
    // The weights refer to the match buffer filled in this pass and carry the same threshold, 127,
    // as the run search above.
    globs = labelGlobRuns(runs.data(), n, w, h, centroid, GlobWeights{values.data(), 127}, found);
    benchmark::DoNotOptimize(found);
  }
  state.counters["globs"] = globs;
  // Items are pixels. Widening first matters: at 1920 x 1080 a 32-bit product would overflow after
  // 1035 iterations.
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
void BM_GlobFindingPerImage(benchmark::State& state) {
  globFinding(state, blobImage(int(state.range(0)), int(state.range(1))), Match::kExpanded);
}
BENCHMARK(BM_GlobFindingPerImage)->Apply(sizeArgs)->Unit(benchmark::kMicrosecond);

// The weighted centroid beside the binary one above: its cost is the ring
// and box of each glob, read again from the match buffer.
void BM_GlobFindingPerImageWeighted(benchmark::State& state) {
  globFinding(state, blobImage(int(state.range(0)), int(state.range(1))), Match::kExpanded,
              GlobCentroid::Weighted);
}
BENCHMARK(BM_GlobFindingPerImageWeighted)->Apply(sizeArgs)->Unit(benchmark::kMicrosecond);

void BM_GlobFindingPerImageNeighbourReuse(benchmark::State& state) {
  // The flat background suits this match best, as long stretches of equal pixels skip the
  // interpolation; the noisy counterpart below takes most of that away.
  globFinding(state, blobImage(int(state.range(0)), int(state.range(1))), Match::kNeighbourReuse);
}
BENCHMARK(BM_GlobFindingPerImageNeighbourReuse)->Apply(sizeArgs)->Unit(benchmark::kMicrosecond);

void BM_GlobFindingPerNoisyImage(benchmark::State& state) {
  globFinding(state, noisyBlobImage(int(state.range(0)), int(state.range(1))), Match::kExpanded);
}
BENCHMARK(BM_GlobFindingPerNoisyImage)->Apply(sizeArgs)->Unit(benchmark::kMicrosecond);

void BM_GlobFindingPerNoisyImageWeighted(benchmark::State& state) {
  globFinding(state, noisyBlobImage(int(state.range(0)), int(state.range(1))), Match::kExpanded,
              GlobCentroid::Weighted);
}
BENCHMARK(BM_GlobFindingPerNoisyImageWeighted)->Apply(sizeArgs)->Unit(benchmark::kMicrosecond);

void BM_GlobFindingPerNoisyImageNeighbourReuse(benchmark::State& state) {
  globFinding(state, noisyBlobImage(int(state.range(0)), int(state.range(1))), Match::kNeighbourReuse);
}
BENCHMARK(BM_GlobFindingPerNoisyImageNeighbourReuse)->Apply(sizeArgs)->Unit(benchmark::kMicrosecond);

// The chain's two halves apart: the colour match alone, and the runs,
// labelling and selection of its buffer.
void matchOnly(benchmark::State& state, const std::vector<uint32_t>& image) {
  const int w = int(state.range(0)), h = int(state.range(1));
  std::vector<uint8_t> values(image.size());
  const IntensityLUT& lut = expandedSampleTable();
  for (auto _ : state) {
    // The same call as in the whole chain, so its time can be set against the total there.
    computeMatchBuffer(image.data(), w, h, lut, true, values.data());
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
void BM_MatchBufferPerImage(benchmark::State& state) {
  matchOnly(state, blobImage(int(state.range(0)), int(state.range(1))));
}
BENCHMARK(BM_MatchBufferPerImage)->Apply(sizeArgs)->Unit(benchmark::kMicrosecond);

void BM_MatchBufferPerNoisyImage(benchmark::State& state) {
  matchOnly(state, noisyBlobImage(int(state.range(0)), int(state.range(1))));
}
BENCHMARK(BM_MatchBufferPerNoisyImage)->Apply(sizeArgs)->Unit(benchmark::kMicrosecond);

void runsAndGlobs(benchmark::State& state, const std::vector<uint32_t>& image,
                  GlobCentroid centroid = GlobCentroid::Binary) {
  const int w = int(state.range(0)), h = int(state.range(1));
  std::vector<uint8_t> values(image.size());
  // Filled once, outside the loop, which leaves only the run search and the labelling in the
  // measured time.
  computeMatchBuffer(image.data(), w, h, expandedSampleTable(), true, values.data());
  std::vector<GlobRun> runs(16384);
  FoundGlob found[kMaxFoundGlobs];
  int n = 0;
  for (auto _ : state) {
    n = findMatchRuns(values.data(), w, h, 127, runs.data(), 16384);
    benchmark::DoNotOptimize(
        labelGlobRuns(runs.data(), n, w, h, centroid, GlobWeights{values.data(), 127}, found));
    benchmark::DoNotOptimize(found);
  }
  // The number of runs shows how much work the labelling was given, and so helps to explain a
  // difference between plain and noisy images.
  state.counters["runs"] = n;
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
void BM_RunsAndGlobsPerImage(benchmark::State& state) {
  runsAndGlobs(state, blobImage(int(state.range(0)), int(state.range(1))));
}
BENCHMARK(BM_RunsAndGlobsPerImage)->Apply(sizeArgs)->Unit(benchmark::kMicrosecond);

void BM_RunsAndGlobsPerImageWeighted(benchmark::State& state) {
  runsAndGlobs(state, blobImage(int(state.range(0)), int(state.range(1))), GlobCentroid::Weighted);
}
BENCHMARK(BM_RunsAndGlobsPerImageWeighted)->Apply(sizeArgs)->Unit(benchmark::kMicrosecond);

void BM_RunsAndGlobsPerNoisyImage(benchmark::State& state) {
  runsAndGlobs(state, noisyBlobImage(int(state.range(0)), int(state.range(1))));
}
BENCHMARK(BM_RunsAndGlobsPerNoisyImage)->Apply(sizeArgs)->Unit(benchmark::kMicrosecond);

// The once-per-table cost that buys the lookups.
void BM_IntensityLUTExpand(benchmark::State& state) {
  // A copy of its own, since the shared table is const.
  IntensityLUT lut = sampleTable();
  for (auto _ : state) {
    lut.expand();
    benchmark::DoNotOptimize(lut.colourValues());
  }
}
BENCHMARK(BM_IntensityLUTExpand)->Unit(benchmark::kMillisecond);

// The floor: each pixel's green compared with the threshold and stored as a
// byte, sixteen pixels at a time (a scalar loop here compiles to a byte loop
// whose speed depends on where it falls in the binary).
void thresholdGreen(const uint32_t* pixels, size_t n, uint8_t* out) {
  // Shared by both loops: the vector loop stops when fewer than 16 pixels remain, and the scalar
  // loop goes on from there. Without SSE2 the scalar loop does them all.
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i byte = _mm_set1_epi32(0xFF), threshold = _mm_set1_epi8(127), one = _mm_set1_epi8(1);
  // Four pixels at a time, each 32-bit lane left holding its green value, 0 to 255.
  auto green = [&](size_t at) {
    return _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + at)), 16),
                         byte);
  };
  for (; k + 16 <= n; k += 16) {
    // Sixteen lanes are narrowed to sixteen bytes in pixel order. Values of at most 255 pass both
    // saturating packs unchanged.
    const __m128i g = _mm_packus_epi16(_mm_packs_epi32(green(k), green(k + 4)),
                                       _mm_packs_epi32(green(k + 8), green(k + 12)));
    // SSE2 has no unsigned greater-or-equal for bytes, so the larger of g and 127 is compared with
    // g. For 200 it is 200, equal, giving 0xFF; for 100 it is 127, unequal, giving 0.
    const __m128i atLeast = _mm_cmpeq_epi8(_mm_max_epu8(g, threshold), g);
    // Reduces 0xFF to 1, so the vector loop writes the same 0 or 1 as the scalar one.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_and_si128(atLeast, one));
  }
#endif
  for (; k < n; ++k) out[k] = (pixels[k] >> 16 & 0xFF) >= 127;
}

void plainThreshold(benchmark::State& state, const std::vector<uint32_t>& image) {
  const int w = int(state.range(0)), h = int(state.range(1));
  std::vector<uint8_t> out(image.size());
  for (auto _ : state) {
    // Reads the packed pixels directly, with no colour table and no match buffer.
    thresholdGreen(image.data(), image.size(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
void BM_PlainThreshold(benchmark::State& state) {
  plainThreshold(state, blobImage(int(state.range(0)), int(state.range(1))));
}
BENCHMARK(BM_PlainThreshold)->Apply(sizeArgs)->Unit(benchmark::kMicrosecond);

void BM_PlainThresholdNoisy(benchmark::State& state) {
  plainThreshold(state, noisyBlobImage(int(state.range(0)), int(state.range(1))));
}
BENCHMARK(BM_PlainThresholdNoisy)->Apply(sizeArgs)->Unit(benchmark::kMicrosecond);

#ifdef PV_HAVE_OPENCV
// OpenCV's vectorised passes over the same pixels: the green channel taken
// out of the four (byte 2 of each little-endian word), then thresholded.
void BM_OpenCVExtractThreshold(benchmark::State& state) {
  // One thread, to compare with the single-threaded loops here. The setting holds for the whole
  // process, not just for this benchmark.
  cv::setNumThreads(1);
  const int w = int(state.range(0)), h = int(state.range(1));
  std::vector<uint32_t> image = blobImage(w, h);
  // Only a header over the image's memory, so image must outlive it.
  const cv::Mat words(h, w, CV_8UC4, image.data());
  cv::Mat green, out;
  for (auto _ : state) {
    cv::extractChannel(words, green, 2);
    // THRESH_BINARY keeps values strictly above the limit, so 126 here is the same test as at
    // least 127 in thresholdGreen.
    cv::threshold(green, out, 126, 1, cv::THRESH_BINARY);
    benchmark::DoNotOptimize(out.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
BENCHMARK(BM_OpenCVExtractThreshold)->Apply(sizeArgs)->Unit(benchmark::kMicrosecond);
#endif

// Prepares the one-byte-per-pixel input of the Mean8, Enhance and Improve benchmarks, before their
// loops begin.
std::vector<uint8_t> matchOf(const std::vector<uint32_t>& image, int w, int h) {
  std::vector<uint8_t> match(image.size());
  computeMatchBuffer(image.data(), w, h, sampleTable(), true, match.data());
  return match;
}

void BM_Mean8(benchmark::State& state) {
  const std::vector<uint8_t> match = matchOf(blobImage(640, 480), 640, 480);
  // The call returns its result as an object, so creating and releasing it is timed with the
  // filter.
  for (auto _ : state) benchmark::DoNotOptimize(Mean8(match.data(), 640, 480).items());
}
BENCHMARK(BM_Mean8)->Unit(benchmark::kMicrosecond);

void BM_Enhance(benchmark::State& state) {
  const std::vector<uint8_t> match = matchOf(blobImage(640, 480), 640, 480);
  // One working buffer serves all passes and is not refilled from match, so no copying is timed.
  std::vector<uint8_t> work(match);
  for (auto _ : state) {
    Enhance(work.data(), 640, 480);
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_Enhance)->Unit(benchmark::kMicrosecond);

void BM_Improve(benchmark::State& state) {
  const std::vector<uint8_t> match = matchOf(blobImage(640, 480), 640, 480);
  std::vector<uint8_t> work(match);
  for (auto _ : state) {
    Improve(work.data(), 640, 480, 4);
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_Improve)->Unit(benchmark::kMicrosecond);

void BM_BoxMeanRadius5(benchmark::State& state) {
  // BoxMean, Edges and Corners take the packed colour words instead of match values, so they read
  // four bytes per pixel where Mean8 reads one.
  const std::vector<uint32_t> image = blobImage(640, 480);
  for (auto _ : state) benchmark::DoNotOptimize(BoxMean(image.data(), 640, 480, 5).items());
}
BENCHMARK(BM_BoxMeanRadius5)->Unit(benchmark::kMicrosecond);

void BM_Edges(benchmark::State& state) {
  const std::vector<uint32_t> image = blobImage(640, 480);
  for (auto _ : state) benchmark::DoNotOptimize(Edges(image.data(), 640, 480).items());
}
BENCHMARK(BM_Edges)->Unit(benchmark::kMicrosecond);

void BM_Corners(benchmark::State& state) {
  const std::vector<uint32_t> image = blobImage(640, 480);
  for (auto _ : state) benchmark::DoNotOptimize(Corners(image.data(), 640, 480).items());
}
// Reported in milliseconds, unlike the other filters; allow for the factor of 1000 when comparing.
BENCHMARK(BM_Corners)->Unit(benchmark::kMillisecond);

}  // namespace
