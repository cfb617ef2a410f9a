#include "tracking/ShapedImage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "tracking/ScanImage.h"

namespace {

// Squared difference charged for a template pixel over a point outside the camera image.
constexpr uint32_t kOutsideDistance = 16386;
// Pixels per 32-bit partial sum: 8192 x 195075 stays below 2^31, so no
// signed lane of the vector sums can overflow either.
constexpr int64_t kChunk = 8192;

inline uint32_t colourDist(uint32_t a, uint32_t b) {
  const int dr = int(a >> 24) - int(b >> 24);
  const int dg = int((a >> 16) & 0xff) - int((b >> 16) & 0xff);
  const int db = int((a >> 8) & 0xff) - int((b >> 8) & 0xff);
  return uint32_t(dr * dr + dg * dg + db * db);
}

// The coverage-weighted term of one pixel: an image coverage of 0 stands for
// "outside" (16386), 255 for the colour distance itself, others blend the two.
inline uint32_t weightedTerm(uint32_t t, uint32_t i) {
  const uint32_t at = t & 0xff, ai = i & 0xff;
  const uint32_t t1 = (colourDist(t, i) * ai + (255 - ai) * kOutsideDistance) / 255;
  return t1 * at / 255;
}

#if defined(__SSE2__)
// Four pixels at a time: the channels widened to 16 bits, alpha masked out
// of the differences, and squares paired up by a multiply-add.
uint32_t runDistanceChunk(const uint32_t* t, const uint32_t* i, int64_t n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i noAlpha = _mm_set_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
  __m128i acc = zero;
  int64_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i + k));
    const __m128i dlo =
        _mm_and_si128(_mm_sub_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)), noAlpha);
    const __m128i dhi =
        _mm_and_si128(_mm_sub_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)), noAlpha);
    acc = _mm_add_epi32(acc, _mm_add_epi32(_mm_madd_epi16(dlo, dlo), _mm_madd_epi16(dhi, dhi)));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
  uint32_t s = lanes[0] + lanes[1] + lanes[2] + lanes[3];
  for (; k < n; ++k) s += colourDist(t[k], i[k]);
  return s;
}
#else
uint32_t runDistanceChunk(const uint32_t* t, const uint32_t* i, int64_t n) {
  uint32_t s = 0;
  for (int64_t k = 0; k < n; ++k) s += colourDist(t[k], i[k]);
  return s;
}
#endif

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define PV_RUN_DISTANCE_AVX2 1
#pragma GCC push_options
#pragma GCC target("avx2")
// Eight pixels at a time as runDistanceChunk takes four; the sums are
// whole numbers, so they come out the same.
uint32_t runDistanceChunkAvx2(const uint32_t* t, const uint32_t* i, int64_t n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i noAlpha = _mm256_set_epi16(-1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0);
  __m256i acc = zero;
  int64_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + k));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(i + k));
    const __m256i dlo = _mm256_and_si256(
        _mm256_sub_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)), noAlpha);
    const __m256i dhi = _mm256_and_si256(
        _mm256_sub_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)), noAlpha);
    acc = _mm256_add_epi32(acc, _mm256_add_epi32(_mm256_madd_epi16(dlo, dlo), _mm256_madd_epi16(dhi, dhi)));
  }
  if (k + 4 <= n) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i + k));
    const __m256i d =
        _mm256_and_si256(_mm256_sub_epi16(_mm256_cvtepu8_epi16(a), _mm256_cvtepu8_epi16(b)), noAlpha);
    acc = _mm256_add_epi32(acc, _mm256_madd_epi16(d, d));
    k += 4;
  }
  __m128i s4 = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
  s4 = _mm_add_epi32(s4, _mm_shuffle_epi32(s4, _MM_SHUFFLE(1, 0, 3, 2)));
  s4 = _mm_add_epi32(s4, _mm_shuffle_epi32(s4, _MM_SHUFFLE(2, 3, 0, 1)));
  uint32_t s = uint32_t(_mm_cvtsi128_si32(s4));
  for (; k < n; ++k) s += colourDist(t[k], i[k]);
  return s;
}

// Lanes 0 .. r - 1 set, for a load of the last r < 8 pixels of a run.
const int32_t kTailLanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

// The sum of one run over the image pixels from p. The run is read in
// blocks of eight, the last one through a masked load, so no pixel past the
// run is touched; its widened template colours are zero past the run and in
// the alpha lanes, as the image's alpha bytes are made, so those lanes add
// nothing. A run holds at most kChunk pixels, so no lane overflows.
inline uint32_t wideRunSum(const ShapedImage::WideRun& run, const int16_t* lanes, const uint32_t* p) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i colours = _mm256_set1_epi32(int32_t(0xffffff00u));
  const __m256i* t = reinterpret_cast<const __m256i*>(lanes + run.lane);
  __m256i acc = zero;
  int x = 0;
  for (; x + 8 <= run.length; x += 8, t += 2) {
    const __m256i w = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x)), colours);
    const __m256i dlo = _mm256_sub_epi16(_mm256_loadu_si256(t), _mm256_unpacklo_epi8(w, zero));
    const __m256i dhi = _mm256_sub_epi16(_mm256_loadu_si256(t + 1), _mm256_unpackhi_epi8(w, zero));
    acc = _mm256_add_epi32(acc, _mm256_add_epi32(_mm256_madd_epi16(dlo, dlo), _mm256_madd_epi16(dhi, dhi)));
  }
  if (x < run.length) {
    const __m256i mask =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kTailLanes + 8 - (run.length - x)));
    const __m256i w =
        _mm256_and_si256(_mm256_maskload_epi32(reinterpret_cast<const int*>(p + x), mask), colours);
    const __m256i dlo = _mm256_sub_epi16(_mm256_loadu_si256(t), _mm256_unpacklo_epi8(w, zero));
    const __m256i dhi = _mm256_sub_epi16(_mm256_loadu_si256(t + 1), _mm256_unpackhi_epi8(w, zero));
    acc = _mm256_add_epi32(acc, _mm256_add_epi32(_mm256_madd_epi16(dlo, dlo), _mm256_madd_epi16(dhi, dhi)));
  }
  __m128i s4 = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
  s4 = _mm_add_epi32(s4, _mm_shuffle_epi32(s4, _MM_SHUFFLE(1, 0, 3, 2)));
  s4 = _mm_add_epi32(s4, _mm_shuffle_epi32(s4, _MM_SHUFFLE(2, 3, 0, 1)));
  return uint32_t(_mm_cvtsi128_si32(s4));
}

// A run's template colours widened as wideRunSum reads them: per block of
// eight pixels the two registers the unpacking of its words gives, with
// the alpha bytes and the pixels past the run zero.
void widenRunAvx2(const uint32_t* row, int length, int16_t* out) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i colours = _mm256_set1_epi32(int32_t(0xffffff00u));
  for (int x = 0; x < length; x += 8, out += 32) {
    const int left = length - x;
    const __m256i w = left >= 8
                          ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x))
                          : _mm256_maskload_epi32(
                                reinterpret_cast<const int*>(row + x),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kTailLanes + 8 - left)));
    const __m256i c = _mm256_and_si256(w, colours);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_unpacklo_epi8(c, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), _mm256_unpackhi_epi8(c, zero));
  }
}

// The runs from `first` on, in their order, added to sum over the image
// pixels from base (the pixel under template pixel (0, 0); rows `stride`
// pixels apart) until the sum reaches limit.
uint64_t wideRunsUnless(const ShapedImage::WideRun* runs, int first, int count, const int16_t* lanes,
                        const uint32_t* base, ptrdiff_t stride, uint64_t sum, uint64_t limit) {
  for (int k = first; k < count && sum < limit; ++k) {
    const ShapedImage::WideRun& run = runs[k];
    sum += wideRunSum(run, lanes, base + run.y * stride + run.x);
  }
  return sum;
}

// The sums of one run for n placements side by side from base.
void wideRunSums(const ShapedImage::WideRun& run, const int16_t* lanes, const uint32_t* base,
                 ptrdiff_t stride, int n, uint32_t* sums) {
  const uint32_t* p = base + run.y * stride + run.x;
  for (int i = 0; i < n; ++i) sums[i] = wideRunSum(run, lanes, p + i);
}
#pragma GCC pop_options
#endif

// Whether the wide loop runs here.
bool wideRunsAvailable() {
#if defined(PV_RUN_DISTANCE_AVX2)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// The widest loop this processor runs.
uint32_t runDistanceChunkWidest(const uint32_t* t, const uint32_t* i, int64_t n) {
#if defined(PV_RUN_DISTANCE_AVX2)
  if (__builtin_cpu_supports("avx2")) return runDistanceChunkAvx2(t, i, n);
#endif
  return runDistanceChunk(t, i, n);
}

uint64_t runDistance(const uint32_t* t, const uint32_t* i, int64_t n) {
  uint64_t total = 0;
  while (n > 0) {
    const int64_t m = std::min(n, kChunk);
    total += runDistanceChunkWidest(t, i, m);
    t += m;
    i += m;
    n -= m;
  }
  return total;
}

uint64_t runWeighted(const uint32_t* t, const uint32_t* i, int64_t n) {
  uint64_t total = 0;
  while (n > 0) {
    const int64_t m = std::min(n, kChunk);
    uint32_t s = 0;
    for (int64_t k = 0; k < m; ++k) s += weightedTerm(t[k], i[k]);
    total += s;
    t += m;
    i += m;
    n -= m;
  }
  return total;
}

inline float normalised(uint64_t sum, uint64_t pixels) { return float(sum) / 195075.0f / float(pixels); }

// Whether a w x h block placed at (dx, dy) lies inside the image.
bool blockInside(const PackedImage& image, int dx, int dy, int w, int h) {
  return image.pixels && dx >= 0 && dy >= 0 && int64_t(dx) + w <= image.width &&
         int64_t(dy) + h <= image.height;
}

// The smallest partial sum at which penalty + distance is certain to reach
// best: the exact threshold (best - penalty) x 195075 x pixels, raised by a
// relative margin far above the float rounding of the distance, so that a
// sum at the limit can never still win. Comparing integers keeps the check
// cheap enough to make after every row.
uint64_t bailLimit(float penalty, float best, uint64_t pixels) {
  const double room = double(best) - double(penalty);
  if (!(room > 0.0)) return 0;
  const double s = room * 195075.0 * double(pixels) * (1.0 + 1e-6) + 1.0;
  return s >= 1.8e19 ? UINT64_MAX : uint64_t(s) + 1;
}

uint64_t segmentDistance(const PackedImage& templ, const ImageSegment& seg, const PackedImage& image, int dx,
                         int dy, bool inside) {
  const uint32_t* t = &templ.at(seg.x, seg.y);
  if (inside) return runDistance(t, &image.at(seg.x + dx, seg.y + dy), seg.length);
  uint64_t sum = 0;
  for (int64_t k = 0; k < seg.length; ++k)
    sum += colourDist(t[k], image.pixelOrZero(int(seg.x + dx + k), seg.y + dy));
  return sum;
}

// The partial pixels' terms added to the sum of the runs, normalised.
float withPartialPixels(const ShapedImage& shape, const PackedImage& image, int dx, int dy, bool inside,
                        uint64_t sum) {
  const PackedImage* templ = shape.image();
  for (const ShapedImage::PartialPixel& p : shape.partialPixels()) {
    const uint32_t t = templ->at(p.x, p.y);
    const uint32_t i = inside ? image.at(p.x + dx, p.y + dy) : image.pixelOrZero(p.x + dx, p.y + dy);
    sum += (t & 0xff) * colourDist(t, i) / 255;
  }
  return normalised(sum, templ->pixelCount());
}

// The wide loop's distance of an inside placement whose first `first` runs
// sum to `sum`.
float wideDistanceUnless(const ShapedImage& shape, const PackedImage& image, int dx, int dy, uint64_t limit,
                         int first, uint64_t sum) {
#if defined(PV_RUN_DISTANCE_AVX2)
  const VtDArray<ShapedImage::WideRun>& runs = shape.wideRuns();
  sum = wideRunsUnless(runs.begin(), first, runs.count(), shape.wideLanes(), &image.at(dx, dy), image.width,
                       sum, limit);
#endif
  if (sum >= limit) return FLT_MAX;
  return withPartialPixels(shape, image, dx, dy, true, sum);
}

template <bool kBail>
float shapedDistance(const ShapedImage& shape, const PackedImage& image, int dx, int dy, float penalty,
                     float best) {
  const PackedImage* templ = shape.image();
  if (!templ || templ->pixelCount() == 0) return 0.0f;
  const uint64_t count = templ->pixelCount();
  const bool inside = blockInside(image, dx, dy, templ->width, templ->height);
  const ImageShape::Segments& segments = shape.shape().segments;
  uint64_t sum = 0;
  if (inside && shape.hasWideRuns())
    return wideDistanceUnless(shape, image, dx, dy, kBail ? bailLimit(penalty, best, count) : UINT64_MAX, 0,
                              0);
  if (kBail) {
    // The sums are whole numbers, so their order does not matter; the runs
    // of most contrast come first and a poor placement is given up early.
    const uint64_t limit = bailLimit(penalty, best, count);
    for (int index : shape.contrastOrder()) {
      sum += segmentDistance(*templ, segments[index], image, dx, dy, inside);
      if (sum >= limit) return FLT_MAX;
    }
    if (sum >= limit) return FLT_MAX;
  } else {
    for (const ImageSegment& seg : segments) sum += segmentDistance(*templ, seg, image, dx, dy, inside);
  }
  return withPartialPixels(shape, image, dx, dy, inside, sum);
}

// Indices 0 .. n - 1 by falling score into order; equal scores keep their
// order. The few runs of a marker template are put in order by insertion,
// which needs no buffer.
void orderByFallingScore(const VtDArray<double>& score, VtDArray<int>& order) {
  const int n = score.count();
  order.setCount(n);
  for (int k = 0; k < n; ++k) order[k] = k;
  if (n > 64) {
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return score[a] > score[b]; });
    return;
  }
  for (int i = 1; i < n; ++i) {
    const int k = order[i];
    int j = i;
    for (; j > 0 && score[k] > score[order[j - 1]]; --j) order[j] = order[j - 1];
    order[j] = k;
  }
}

template <bool kBail>
float weightedDistance(const PackedImage& templ, const PackedImage& image, int dx, int dy, float penalty,
                       float best, const int* rowOrder = nullptr) {
  const uint64_t count = templ.pixelCount();
  if (count == 0 || !templ.pixels) return 0.0f;
  const bool inside = blockInside(image, dx, dy, templ.width, templ.height);
  const uint64_t limit = kBail ? bailLimit(penalty, best, count) : UINT64_MAX;
  uint64_t sum = 0;
  for (int r = 0; r < templ.height; ++r) {
    if (kBail && sum >= limit) return FLT_MAX;
    const int y = rowOrder ? rowOrder[r] : r;
    const uint32_t* t = &templ.at(0, y);
    if (inside) {
      sum += runWeighted(t, &image.at(dx, y + dy), templ.width);
    } else {
      for (int x = 0; x < templ.width; ++x) sum += weightedTerm(t[x], image.pixelOrZero(x + dx, y + dy));
    }
  }
  if (kBail && sum >= limit) return FLT_MAX;
  return normalised(sum, count);
}

struct ChannelSums {
  uint64_t sum[3] = {0, 0, 0};
  uint64_t squares[3] = {0, 0, 0};
  uint64_t count = 0;

  void add(uint32_t p) {
    const uint64_t c[3] = {uint64_t(pixelRed(p)), uint64_t(pixelGreen(p)), uint64_t(pixelBlue(p))};
    for (int ch = 0; ch < 3; ++ch) {
      sum[ch] += c[ch];
      squares[ch] += c[ch] * c[ch];
    }
    ++count;
  }

  // The same for n pixels in a row, the sums kept in registers.
  void addRun(const uint32_t* p, int64_t n) {
    uint64_t s0 = 0, s1 = 0, s2 = 0, q0 = 0, q1 = 0, q2 = 0;
    for (int64_t k = 0; k < n; ++k) {
      const uint64_t r = p[k] >> 24, g = (p[k] >> 16) & 0xff, b = (p[k] >> 8) & 0xff;
      s0 += r;
      s1 += g;
      s2 += b;
      q0 += r * r;
      q1 += g * g;
      q2 += b * b;
    }
    sum[0] += s0;
    sum[1] += s1;
    sum[2] += s2;
    squares[0] += q0;
    squares[1] += q1;
    squares[2] += q2;
    count += uint64_t(n);
  }

  ColourStatistics statistics() const {
    ColourStatistics s{};
    if (count == 0) return s;
    for (int ch = 0; ch < 3; ++ch) {
      const double mean = double(sum[ch]) / double(count);
      // Rounding can leave E[x^2] - E[x]^2 a hair below zero; a variance cannot be.
      const double variance = std::max(0.0, double(squares[ch]) / double(count) - mean * mean);
      s.channel[ch].mean = float(mean);
      s.channel[ch].variance = float(variance);
    }
    return s;
  }
};

}  // namespace

// ---- ShapedImage ----

void ShapedImage::build(const PackedImage& image) {
  image_ = &image;
  const uint64_t pixels = image.pixels ? image.pixelCount() : 0;
  if (kept_ && pixels > 0 && built_.width == image.width && built_.height == image.height &&
      std::memcmp(built_.pixels, image.pixels, pixels * sizeof(uint32_t)) == 0)
    return;
  describe(image);
  widen(image);
  kept_ = pixels > 0;
  if (kept_) built_ = image;
}

void ShapedImage::describe(const PackedImage& image) {
  const int w = image.pixels ? image.width : 0, h = image.pixels ? image.height : 0;
  // Counted first, so that the arrays take their size once.
  int runs = 0, partial = 0;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = &image.at(0, y);
    bool covered = false;
    for (int x = 0; x < w; ++x) {
      const uint32_t a = row[x] & 0xff;
      runs += a == 255 && !covered;
      partial += a - 1 < 254u;
      covered = a == 255;
    }
  }
  shape_.segments.setCount(runs);
  partial_.setCount(partial);
  int nRun = 0, nPartial = 0;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = &image.at(0, y);
    for (int x = 0; x < w;) {
      const uint32_t a = row[x] & 0xff;
      if (a == 255) {
        int end = x + 1;
        while (end < w && (row[end] & 0xff) == 255) ++end;
        shape_.segments[nRun++] = ImageSegment{x, y, int64_t(end - x)};
        x = end;
        continue;
      }
      if (a != 0) partial_[nPartial++] = PartialPixel{x, y};
      ++x;
    }
  }
  // Contrast of each run: its squared colour deviations from the mean of all runs.
  const ColourStatistics mean = statistics();
  const double m[3] = {double(mean.channel[0].mean), double(mean.channel[1].mean),
                       double(mean.channel[2].mean)};
  VtDArray<double>& score = score_;
  score.setCount(runs);
  auto add = [&](double& sum, uint32_t p) {
    const double d[3] = {pixelRed(p) - m[0], pixelGreen(p) - m[1], pixelBlue(p) - m[2]};
    sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  };
  int k = 0;
#if defined(__SSE2__)
  // Two runs at a time, one in each lane, each summed in its own order.
  const __m128d mr = _mm_set1_pd(m[0]), mg = _mm_set1_pd(m[1]), mb = _mm_set1_pd(m[2]);
  for (; k + 2 <= runs; k += 2) {
    const ImageSegment &a = shape_.segments[k], &b = shape_.segments[k + 1];
    const uint32_t *ra = &image.at(a.x, a.y), *rb = &image.at(b.x, b.y);
    const int64_t both = std::min(a.length, b.length);
    __m128d sum = _mm_setzero_pd();
    for (int64_t i = 0; i < both; ++i) {
      const uint32_t pa = ra[i], pb = rb[i];
      const __m128d dr = _mm_sub_pd(_mm_cvtepi32_pd(_mm_setr_epi32(pixelRed(pa), pixelRed(pb), 0, 0)), mr);
      const __m128d dg =
          _mm_sub_pd(_mm_cvtepi32_pd(_mm_setr_epi32(pixelGreen(pa), pixelGreen(pb), 0, 0)), mg);
      const __m128d db = _mm_sub_pd(_mm_cvtepi32_pd(_mm_setr_epi32(pixelBlue(pa), pixelBlue(pb), 0, 0)), mb);
      sum =
          _mm_add_pd(sum, _mm_add_pd(_mm_add_pd(_mm_mul_pd(dr, dr), _mm_mul_pd(dg, dg)), _mm_mul_pd(db, db)));
    }
    double sums[2];
    _mm_storeu_pd(sums, sum);
    for (int64_t i = both; i < a.length; ++i) add(sums[0], ra[i]);
    for (int64_t i = both; i < b.length; ++i) add(sums[1], rb[i]);
    score[k] = sums[0];
    score[k + 1] = sums[1];
  }
#endif
  for (; k < runs; ++k) {
    const ImageSegment& seg = shape_.segments[k];
    const uint32_t* row = &image.at(seg.x, seg.y);
    double sum = 0;
    for (int64_t i = 0; i < seg.length; ++i) add(sum, row[i]);
    score[k] = sum;
  }
  orderByFallingScore(score, order_);
}

void ShapedImage::widen(const PackedImage& image) {
  wide_ = false;
  if (!wideRunsAvailable()) return;
  const ImageShape::Segments& segments = shape_.segments;
  int64_t lanes = 0;
  for (const ImageSegment& seg : segments) {
    if (seg.length > kChunk) return;
    lanes += (seg.length + 7) / 8 * 32;
  }
  if (lanes > INT32_MAX) return;
  wideRuns_.setCount(segments.count());
  wideLanes_.setCount(int(lanes));
  int lane = 0;
  for (int k = 0; k < order_.count(); ++k) {
    const ImageSegment& seg = segments[order_[k]];
    const int length = int(seg.length);
    wideRuns_[k] = WideRun{seg.x, seg.y, length, lane};
#if defined(PV_RUN_DISTANCE_AVX2)
    widenRunAvx2(&image.at(seg.x, seg.y), length, &wideLanes_[lane]);
#endif
    lane += (length + 7) / 8 * 32;
  }
  wide_ = true;
}

float ShapedImage::distance(const PackedImage& image, int dx, int dy) const {
  return shapedDistance<false>(*this, image, dx, dy, 0.0f, FLT_MAX);
}

float ShapedImage::distanceUnless(const PackedImage& image, int dx, int dy, float penalty, float best) const {
  return shapedDistance<true>(*this, image, dx, dy, penalty, best);
}

bool ShapedImage::leadSums(const PackedImage& image, int dx, int dy, int n, uint32_t* sums) const {
  if (!wide_ || wideRuns_.count() == 0 || n <= 0 || !image_ ||
      !blockInside(image, dx, dy, image_->width, image_->height) ||
      !blockInside(image, dx + n - 1, dy, image_->width, image_->height))
    return false;
#if defined(PV_RUN_DISTANCE_AVX2)
  wideRunSums(wideRuns_[0], wideLanes_.begin(), &image.at(dx, dy), image.width, n, sums);
  return true;
#else
  (void)sums;
  return false;
#endif
}

float ShapedImage::distanceUnless(const PackedImage& image, int dx, int dy, float penalty, float best,
                                  uint32_t lead) const {
  return wideDistanceUnless(*this, image, dx, dy, bailLimit(penalty, best, image_->pixelCount()), 1, lead);
}

uint64_t ShapedImage::leadLimit(float best) const {
  return bailLimit(0.0f, best, image_ ? image_->pixelCount() : 0);
}

ColourStatistics ShapedImage::statistics() const {
  ChannelSums sums;
  if (image_) {
    for (const ImageSegment& seg : shape_.segments) sums.addRun(&image_->at(seg.x, seg.y), seg.length);
  }
  return sums.statistics();
}

// ---- ScanImage::distance and ScanWindow ----

float ScanImage::distance(const PackedImage& image) const {
  return weightedDistance<false>(*this, image, 0, 0, 0.0f, FLT_MAX);
}

float templateMatchError(const PackedImage& templ, const PackedImage& current) {
  return weightedDistance<false>(templ, current, 0, 0, 0.0f, FLT_MAX);
}

float weightedDistanceUnless(const PackedImage& templ, const PackedImage& image, int dx, int dy,
                             float penalty, float best) {
  return weightedDistance<true>(templ, image, dx, dy, penalty, best);
}

float weightedDistanceUnless(const PackedImage& templ, const PackedImage& image, int dx, int dy,
                             float penalty, float best, const int* rowOrder) {
  return weightedDistance<true>(templ, image, dx, dy, penalty, best, rowOrder);
}

void contrastRowOrder(const PackedImage& templ, VtDArray<int>& order, VtDArray<double>& score) {
  const ColourStatistics mean = colourStatistics(templ);
  score.setCount(templ.pixels && templ.height > 0 ? templ.height : 0);
  for (int y = 0; y < score.count(); ++y) {
    double sum = 0;
    for (int x = 0; x < templ.width; ++x) {
      const uint32_t p = templ.at(x, y);
      const double d[3] = {pixelRed(p) - double(mean.channel[0].mean),
                           pixelGreen(p) - double(mean.channel[1].mean),
                           pixelBlue(p) - double(mean.channel[2].mean)};
      sum += double(p & 0xff) * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    score[y] = sum;
  }
  orderByFallingScore(score, order);
}

ScanWindow::ScanWindow(const ScanImage* scanImage) : scanImage_(scanImage) {
  if (scanImage_) buffer_.resize(scanImage_->width, scanImage_->height);
}

void ScanWindow::copyWindow(const PackedImage& image, int x, int y) {
  if (scanImage_) buffer_.resize(scanImage_->width, scanImage_->height);
  for (int j = 0; j < buffer_.height; ++j)
    for (int i = 0; i < buffer_.width; ++i) buffer_.at(i, j) = image.pixelOrZero(x + i, y + j);
}

float ScanWindow::distanceAt(const PackedImage& image, int x, int y) {
  if (!scanImage_) return 0.0f;
  copyWindow(image, x, y);
  return scanImage_->distance(buffer_);
}

DistanceBounds ScanWindow::distanceBounds(const PackedImage& image, int x, int y) {
  if (!scanImage_) return DistanceBounds{0.0f, 0.0f};
  copyWindow(image, x, y);
  const ColourStatistics a = colourStatistics(*scanImage_);
  const ColourStatistics b = colourStatistics(buffer_);
  float lower = 0.0f, upper = 0.0f;
  for (int ch = 0; ch < 3; ++ch) {
    const float dm = a.channel[ch].mean - b.channel[ch].mean;
    const float sa = a.channel[ch].variance, sb = b.channel[ch].variance;
    const float cross = 2.0f * std::sqrt(sa * sb);
    lower += dm * dm + sa + sb - cross;
    upper += dm * dm + sa + sb + cross;
  }
  return DistanceBounds{lower / 3.0f / 65025.0f, upper / 3.0f / 65025.0f};
}

// ---- Whole-image measures ----

float weightedImageDistance(const PackedImage& a, const PackedImage& b) {
  const uint64_t count = a.pixelCount();
  if (count == 0 || !a.pixels) return 0.0f;
  uint64_t sum = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const uint32_t p = a.at(x, y);
      sum += (p & 0xff) * colourDist(p, b.pixelOrZero(x, y)) / 255;
    }
  return normalised(sum, count);
}

float imageDistance(const PackedImage& a, const PackedImage& b) {
  const uint64_t count = a.pixelCount();
  if (count == 0 || !a.pixels) return 0.0f;
  uint64_t sum = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) sum += colourDist(a.at(x, y), b.pixelOrZero(x, y));
  return normalised(sum, count);
}

float colourDistance(int r1, int g1, int b1, int r2, int g2, int b2) {
  const int dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
  return float(dr * dr + dg * dg + db * db) / 195075.0f;
}

ColourStatistics colourStatistics(const PackedImage& image) {
  ChannelSums sums;
  if (image.pixels) {
    const uint64_t n = image.pixelCount();
    for (uint64_t k = 0; k < n; ++k) sums.add(image.pixels[k]);
  }
  return sums.statistics();
}

void copyRegion(const PackedImage& source, PackedImage& destination, int x, int y) {
  if (!destination.pixels) return;
  if (blockInside(source, x, y, destination.width, destination.height)) {
    for (int j = 0; j < destination.height; ++j)
      for (int i = 0; i < destination.width; ++i) destination.at(i, j) = source.at(x + i, y + j) | 0xffu;
    return;
  }
  for (int j = 0; j < destination.height; ++j)
    for (int i = 0; i < destination.width; ++i) destination.at(i, j) = source.pixelOrZero(x + i, y + j);
}

void sampleRegion(const PackedImage& source, PackedImage& destination, float x, float y) {
  if (!destination.pixels) return;
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e9f || std::fabs(y) > 1e9f) {
    // No pixel of any image lies there.
    std::fill(destination.pixels, destination.pixels + destination.pixelCount(), 0u);
    return;
  }
  const float fxFloor = std::floor(x), fyFloor = std::floor(y);
  const int fx = int(256.0f * (x - fxFloor)), fy = int(256.0f * (y - fyFloor));
  const int ix = int(fxFloor), iy = int(fyFloor);
  for (int j = 0; j < destination.height; ++j)
    for (int i = 0; i < destination.width; ++i)
      destination.at(i, j) = source.sampleBilinear8(ix + i, iy + j, fx, fy);
}
