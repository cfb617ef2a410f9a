#include "mainwindow/images/GlobFinding.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "windows/VtColorListDistance.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define PV_MATCH_AVX2 1
#include <immintrin.h>
#endif

void IntensityLUT::build(const VtArray<unsigned long>& markerColors,
                         const VtArray<unsigned long>& backgroundColors) {
  table.setCount(kEntries);
  int* entry = table.items();
  for (int r = 0; r < kSide; ++r)
    for (int g = 0; g < kSide; ++g)
      for (int b = 0; b < kSide; ++b) {
        const int red = r * 255 >> 5, green = g * 255 >> 5, blue = b * 255 >> 5;
        const float dm = std::sqrt(float(VtColorListDistance(red, green, blue, markerColors))) + 1.0f;
        const float db = std::sqrt(float(VtColorListDistance(red, green, blue, backgroundColors))) + 1.0f;
        *entry++ = int(255.0f * db / (dm + db));
      }
  expansion_.reset();
}

struct IntensityLUT::Expansion {
  int table[kEntries];  // what the values were made from
  uint8_t* values = nullptr;
  ~Expansion() { free(values); }
};

namespace {

const int kColours = 1 << 24;

// The grid as the match computation reads it: one byte per point.
void gridBytes(const VtDArray<int>& table, uint8_t* out) {
  for (int k = 0; k < IntensityLUT::kEntries; ++k) out[k] = uint8_t(table[k]);
}

// The 256 blue values of one red and green: the red and green weights
// applied once to the 33 blue grid points of the cell, then each blue is the
// blend of its two neighbours. The integer sum is the same as weighting each
// of the eight corners by the product of its three weights.
void expandRow(const uint8_t* grid, int red, int green, uint8_t* out) {
  const int sg = IntensityLUT::kSide, sr = sg * sg;
  const int fr = red & 7, fg = green & 7;
  const uint8_t* c00 = grid + (red >> 3) * sr + (green >> 3) * sg;
  const uint8_t* c01 = c00 + sg;
  const uint8_t* c10 = c00 + sr;
  const uint8_t* c11 = c10 + sg;
  // At most 255 * 64: each fits 16 bits.
  int16_t u[IntensityLUT::kSide];
  int b = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i wg0 = _mm_set1_epi16(int16_t(8 - fg)), wg1 = _mm_set1_epi16(int16_t(fg));
  const __m128i wr0 = _mm_set1_epi16(int16_t(8 - fr)), wr1 = _mm_set1_epi16(int16_t(fr));
  auto eightOf = [&](const uint8_t* c) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + b)), zero);
  };
  for (; b + 8 <= IntensityLUT::kSide; b += 8) {
    const __m128i g0 = _mm_add_epi16(_mm_mullo_epi16(eightOf(c00), wg0), _mm_mullo_epi16(eightOf(c01), wg1));
    const __m128i g1 = _mm_add_epi16(_mm_mullo_epi16(eightOf(c10), wg0), _mm_mullo_epi16(eightOf(c11), wg1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + b),
                     _mm_add_epi16(_mm_mullo_epi16(g0, wr0), _mm_mullo_epi16(g1, wr1)));
  }
#endif
  for (; b < IntensityLUT::kSide; ++b)
    u[b] = int16_t((c00[b] * (8 - fg) + c01[b] * fg) * (8 - fr) + (c10[b] * (8 - fg) + c11[b] * fg) * fr);
#if defined(__SSE2__)
  // Each pair of neighbours times the eight pairs of blue weights, summed.
  const __m128i low = _mm_setr_epi16(8, 0, 7, 1, 6, 2, 5, 3), high = _mm_setr_epi16(4, 4, 3, 5, 2, 6, 1, 7);
  for (int bc = 0; bc < 32; bc += 2) {
    __m128i eight[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i pair = _mm_set1_epi32(int(uint16_t(u[bc + h])) | int(u[bc + h + 1]) << 16);
      eight[h] = _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(pair, low), 9),
                                 _mm_srai_epi32(_mm_madd_epi16(pair, high), 9));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + bc * 8), _mm_packus_epi16(eight[0], eight[1]));
  }
#else
  for (int bc = 0; bc < 32; ++bc)
    for (int fb = 0; fb < 8; ++fb) out[bc * 8 + fb] = uint8_t((u[bc] * (8 - fb) + u[bc + 1] * fb) >> 9);
#endif
}

}  // namespace

void IntensityLUT::expand() {
  expansion_.reset();
  if (table.count() != kEntries) return;
  std::shared_ptr<Expansion> e = std::make_shared<Expansion>();
  std::copy(table.items(), table.items() + kEntries, e->table);
  uint8_t grid[kEntries];
  gridBytes(table, grid);
  // Neighbouring pixels of a noisy picture land far apart in the values:
  // large pages keep their addresses in the translation cache.
  const size_t page = size_t(2) << 20;
  e->values = static_cast<uint8_t*>(aligned_alloc(page, kColours));
  if (!e->values) return;
#if defined(MADV_HUGEPAGE)
  madvise(e->values, kColours, MADV_HUGEPAGE);
#endif
  uint8_t* out = e->values;
  for (int red = 0; red < 256; ++red)
    for (int green = 0; green < 256; ++green, out += 256) expandRow(grid, red, green, out);
  expansion_ = std::move(e);
}

const uint8_t* IntensityLUT::colourValues() const {
  if (!expansion_ || table.count() != kEntries) return nullptr;
  if (memcmp(table.items(), expansion_->table, sizeof expansion_->table) != 0) return nullptr;
  return expansion_->values;
}

namespace {

#if defined(PV_MATCH_AVX2)
#pragma GCC push_options
#pragma GCC target("avx2")
// As the flat-area loop below, thirty-two pixels at a time (gathering the
// others' values is no faster than looking them up one by one); returns how many it took.
size_t lookUpAvx2(const uint8_t* values, const uint32_t* pixels, size_t n, uint8_t* out) {
  size_t k = 0;
  for (; k + 32 <= n; k += 32) {
    const uint32_t first = pixels[k];
    if (pixels[k + 31] == first) {
      const __m256i word = _mm256_set1_epi32(int(first));
      const __m256i* p = reinterpret_cast<const __m256i*>(pixels + k);
      const __m256i same =
          _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi32(_mm256_loadu_si256(p), word),
                                            _mm256_cmpeq_epi32(_mm256_loadu_si256(p + 1), word)),
                           _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_loadu_si256(p + 2), word),
                                            _mm256_cmpeq_epi32(_mm256_loadu_si256(p + 3), word)));
      if (_mm256_movemask_epi8(same) == -1) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_set1_epi8(char(values[first >> 8])));
        continue;
      }
    }
    // A blob's edge breaks a block, but most of it is usually still one
    // word: eighths that are flat share their value.
    for (size_t j = k; j < k + 32; j += 8) {
      const uint32_t head = pixels[j];
      const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + j));
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(eight, _mm256_set1_epi32(int(head)))) == -1) {
        memset(out + j, values[head >> 8], 8);
        continue;
      }
      for (size_t i = j; i < j + 8; ++i) out[i] = values[pixels[i] >> 8];
    }
  }
  return k;
}
#pragma GCC pop_options
#endif

}  // namespace

void computeMatchBuffer(const uint32_t* pixels, int width, int height, const IntensityLUT& lut, bool colour,
                        uint8_t* out) {
  const size_t n = size_t(width) * size_t(height);
  if (!colour || lut.table.count() != IntensityLUT::kEntries) {
    for (size_t k = 0; k < n; ++k) {
      const uint32_t p = pixels[k];
      out[k] = uint8_t(((p >> 24) + (p >> 16 & 0xFF) + (p >> 8 & 0xFF)) / 3);
    }
    return;
  }
  if (const uint8_t* values = lut.colourValues()) {
    size_t k = 0;
#if defined(PV_MATCH_AVX2)
    if (__builtin_cpu_supports("avx2")) k = lookUpAvx2(values, pixels, n, out);
#endif
#if defined(__SSE2__)
    // Flat areas (background, saturated blobs) repeat one word: a block of
    // sixteen that all equal their first shares its value. A block whose
    // ends differ is looked up at once, so noise costs one compare.
    for (; k + 16 <= n; k += 16) {
      const uint32_t first = pixels[k];
      if (pixels[k + 15] == first) {
        const __m128i word = _mm_set1_epi32(int(first));
        const __m128i* p = reinterpret_cast<const __m128i*>(pixels + k);
        const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p), word),
                                                         _mm_cmpeq_epi32(_mm_loadu_si128(p + 1), word)),
                                           _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p + 2), word),
                                                         _mm_cmpeq_epi32(_mm_loadu_si128(p + 3), word)));
        if (_mm_movemask_epi8(same) == 0xFFFF) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_set1_epi8(char(values[first >> 8])));
          continue;
        }
      }
      for (size_t j = k; j < k + 16; ++j) out[j] = values[pixels[j] >> 8];
    }
#endif
    for (; k < n; ++k) out[k] = values[pixels[k] >> 8];
    return;
  }
  // The values fit a byte: a table of bytes stays in the first-level cache.
  uint8_t t[IntensityLUT::kEntries];
  gridBytes(lut.table, t);
  const int sg = IntensityLUT::kSide, sr = IntensityLUT::kSide * IntensityLUT::kSide;
  uint32_t previous = 0;
  uint8_t value = 0;
  bool have = false;
  for (size_t k = 0; k < n; ++k) {
    const uint32_t p = pixels[k];
    // Neighbouring pixels are often equal (background, saturated blobs).
    if (have && p == previous) {
      out[k] = value;
      continue;
    }
    const int red = int(p >> 24), green = int(p >> 16 & 0xFF), blue = int(p >> 8 & 0xFF);
    const int fr = red & 7, fg = green & 7, fb = blue & 7;
    const uint8_t* c = t + (red >> 3) * sr + (green >> 3) * sg + (blue >> 3);
    // Blue, then green, then red: the same integer sum as weighting each
    // corner by the product of its three weights.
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

namespace {

// The first offset in [i, n) whose byte is at least t, else n.
size_t findAtLeast(const uint8_t* b, size_t i, size_t n, uint8_t t) {
#if defined(__SSE2__)
  const __m128i threshold = _mm_set1_epi8(char(t));
  // Most of a picture is below the threshold: 64 bytes are passed over
  // when even their largest is.
  while (i + 64 <= n) {
    const __m128i* p = reinterpret_cast<const __m128i*>(b + i);
    const __m128i m = _mm_max_epu8(_mm_max_epu8(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                   _mm_max_epu8(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(m, threshold), m))) break;
    i += 64;
  }
  while (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, threshold), v));
    if (mask) return i + size_t(__builtin_ctz(unsigned(mask)));
    i += 16;
  }
#endif
  while (i < n && b[i] < t) ++i;
  return i;
}

size_t findBelow(const uint8_t* b, size_t i, size_t n, uint8_t t) {
  while (i < n && b[i] >= t) ++i;
  return i;
}

}  // namespace

int findMatchRuns(const uint8_t* buffer, int width, int height, int threshold, GlobRun* runs, int capacity) {
  const int limit = capacity - 1;
  int count = 0;
  // A run's length is 16 bits: a longer stretch becomes consecutive runs.
  const int maxLength = INT16_MAX;
  if (width > 0 && height > 0 && limit > 0) {
    if (threshold == 0) {
      for (int row = 0; row < height && count < limit; ++row)
        for (int start = 0; start < width && count < limit; start += maxLength)
          runs[count++] = GlobRun{row, start, int16_t(std::min(maxLength, width - start))};
    } else {
      const uint8_t t = uint8_t(std::min(threshold, 255));
      // The last byte ends every run and is never part of one.
      const size_t n = size_t(width) * size_t(height) - 1;
      const size_t w = size_t(width);
      size_t i = 0;
      // The row of offset i, followed as i grows instead of divided out.
      size_t row = 0, rowStart = 0;
      while (count < limit) {
        i = findAtLeast(buffer, i, n, t);
        if (i >= n) break;
        const size_t end = findBelow(buffer, i, n, t);
        for (size_t s = i; s < end && count < limit;) {
          while (s >= rowStart + w) {
            ++row;
            rowStart += w;
          }
          const size_t pieceEnd = std::min(std::min(end, rowStart + w), s + size_t(maxLength));
          runs[count++] = GlobRun{int(row), int(s - rowStart), int16_t(pieceEnd - s)};
          s = pieceEnd;
        }
        i = end;
      }
    }
  }
  runs[count] = GlobRun{-1, 0, 0};
  return count;
}

namespace {

struct Accumulator {
  int64_t n, sx, sy, sxx, syy, sxy;
  int x0, x1, y0, y1;  // the box of the glob's pixels
  int previous, next;  // creation order, -1 at the ends
};

struct RowRecord {
  int start, end, acc;
};

const int kLabels = 256;
// How far beyond a glob's box its soft edge and its background ring lie.
const int kRing = 2;
// The tallest box the weighted centroid reads in one piece.
const int kBoxRows = 40;

// The (n / 2)-th smallest of n bytes, 0 for none.
int medianOf(const uint8_t* values, int n);

class Labeller {
 public:
  explicit Labeller(const GlobWeights* weights = nullptr) : weights_(weights) {
    for (int k = 0; k < kLabels; ++k) pool_[k] = kLabels - 1 - k;  // 0 is taken first
  }

  void run(const GlobRun* runs, int count) {
    RowRecord* cur = rowsA_;
    RowRecord* prev = rowsB_;
    prev[0].start = -1;
    bool havePrevious = false;
    int previousRow = 0;
    int i = 0;
    while (i < count && runs[i].row >= 0) {
      const int row = runs[i].row;
      const bool adjacent = havePrevious && (previousRow == row - 1 || previousRow == row);
      int nCur = 0, pi = 0;
      for (; i < count && runs[i].row == row; ++i) {
        if (nCur == kLabels) {
          fprintf(stderr, "%d glob-per-row limit reached\n", kLabels);
          break;
        }
        if (live_ == kLabels) {
          fprintf(stderr, "%d glob limit reached\n", kLabels);
          return;
        }
        const int s = runs[i].start, e = runs[i].start + runs[i].length - 1;
        cur[nCur] = RowRecord{s, e, create(s, e, row)};
        // A label made for this run names no other record until it is merged.
        bool fresh = true;
        if (adjacent) {
          while (prev[pi].start != -1) {
            const RowRecord& p = prev[pi];
            if (p.end < s - 1) {
              ++pi;
              continue;
            }
            if (p.start > e + 1) break;
            if (p.acc != cur[nCur].acc) {
              merge(cur[nCur].acc, p.acc, cur, nCur, prev, pi, fresh);
              fresh = false;
            }
            if (e < p.end) break;
            ++pi;
          }
        }
        ++nCur;
      }
      cur[nCur].start = -1;
      std::swap(cur, prev);
      havePrevious = true;
      previousRow = row;
    }
  }

  int select(int width, int height, FoundGlob* out) const {
    int found = 0;
    for (int k = last_; k >= 0 && found < kMaxFoundGlobs; k = acc_[k].previous) {
      const Accumulator& a = acc_[k];
      if (a.n < 1 || a.n > 999) continue;
      const float n = float(a.n);
      const float mx = float(a.sx) / n, my = float(a.sy) / n;
      // The central sums from the exact integer sums: subtracting two large
      // single-precision sums loses every digit far from the origin.
      const float twelfth = n * 0.083333336f;
      const float cxx = float(double(a.n * a.sxx - a.sx * a.sx) / double(a.n)) + twelfth;
      const float cyy = float(double(a.n * a.syy - a.sy * a.sy) / double(a.n)) + twelfth;
      const float cxy = float(double(a.n * a.sxy - a.sx * a.sy) / double(a.n));
      float major, minor;
      if (cxy == 0.0f) {
        major = 2.0f * std::sqrt(std::max(cxx, cyy));
        minor = 2.0f * std::sqrt(std::min(cxx, cyy));
      } else {
        const float s = std::sqrt((cyy - cxx) * (cyy - cxx) + 4.0f * cxy * cxy);
        major = std::sqrt(2.0f * (cxx + cyy + s));
        const float q = 2.0f * (cxx + cyy - s);
        minor = q > 0.0f ? std::sqrt(q) : 0.0f;
      }
      if ((std::sqrt(major) + 4.0f) / (std::sqrt(minor) + 4.0f) > 1.5f) continue;
      float px = mx, py = my;
      if (weights_) weightedCentre(a, width, height, px, py);
      const float x = px * (512.0f / float(width)) * 128.0f;
      const float y = (float(height) - py - 1.0f) * (440.0f / float(height)) * 128.0f;
      out[found++] = FoundGlob{uint16_t(int(double(x) + 0.5)), uint16_t(int(double(y) + 0.5)), int(a.n),
                               x / 128.0f, y / 128.0f};
    }
    return found;
  }

 private:
  // The centre of the glob's box, two pixels wider each way, weighted by
  // v - b over the pixels above the level b around it: the soft edge below
  // the threshold counts too, each pixel by how much of it the blob covers.
  // A pixel at or above the threshold outside the glob's own box is another
  // glob's.
  void weightedCentre(const Accumulator& a, int width, int height, float& x, float& y) const {
    const int t = weights_->threshold;
    const int x0 = std::max(0, a.x0 - kRing), x1 = std::min(width - 1, a.x1 + kRing);
    const int y0 = std::max(0, a.y0 - kRing), y1 = std::min(height - 1, a.y1 + kRing);
    int64_t sw = 0, swx = 0, swy = 0;
#if defined(__SSE2__)
    if (x1 - x0 < 16 && y1 - y0 < kBoxRows && t >= 1) {
      boxCentre(a, width, height, x0, x1, y0, y1, sw, swx, swy);
    } else
#endif
    {
      const int b = std::min(globBackground(weights_->buffer, width, height, a.x0, a.x1, a.y0, a.y1), t - 1);
      scalarSums(a, width, b, x0, x1, y0, y1, sw, swx, swy);
    }
    if (sw <= 0) return;
    x = float(double(swx) / double(sw));
    y = float(double(swy) / double(sw));
  }

  // The sums of v - b over the box, columns counted from 0 and rows from 0;
  // beyond the glob's own box a pixel at or above the threshold is another
  // glob's and left out.
  void scalarSums(const Accumulator& a, int width, int b, int x0, int x1, int y0, int y1, int64_t& sw,
                  int64_t& swx, int64_t& swy) const {
    const int t = weights_->threshold;
    // A row of a box holds at most 1003 pixels of at most 255 each: its
    // sums fit 32 bits.
    for (int row = y0; row <= y1; ++row) {
      const uint8_t* p = weights_->buffer + size_t(row) * size_t(width);
      const bool ownRow = row >= a.y0 && row <= a.y1;
      int rw = 0, rwx = 0;
      for (int i = x0; i <= x1; ++i) {
        const int v = p[i];
        const int limit = ownRow && i >= a.x0 && i <= a.x1 ? 256 : t;
        const int w = v < limit && v > b ? v - b : 0;
        rw += w;
        rwx += w * (i - x0);
      }
      sw += rw;
      swx += rwx + int64_t(rw) * x0;
      swy += int64_t(rw) * row;
    }
  }

#if defined(__SSE2__)
  // A box of up to sixteen columns is read once, a row per load: its ring
  // (the rows and columns two beyond the glob) gives the background, and
  // the same loads the weights, each lane's limit saying which values
  // count (none past the box, any in the glob's own box, those below the
  // threshold elsewhere).
  void boxCentre(const Accumulator& a, int width, int height, int x0, int x1, int y0, int y1, int64_t& sw,
                 int64_t& swx, int64_t& swy) const {
    const int t = weights_->threshold;
    const uint8_t* buffer = weights_->buffer;
    const int rows = y1 - y0 + 1, last = x1 - x0;
    const size_t end = size_t(width) * size_t(height);
    const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i inBox = _mm_cmplt_epi8(lane, _mm_set1_epi8(char(last + 1)));
    // Which lanes of a row are the ring's: the whole box in its first and
    // last rows, the two end columns between (each where the picture has it).
    const bool bottom = a.y0 - kRing >= 0, top = a.y1 + kRing < height;
    const __m128i ends = _mm_or_si128(
        a.x0 - kRing >= 0 ? _mm_cmpeq_epi8(lane, _mm_setzero_si128()) : _mm_setzero_si128(),
        a.x1 + kRing < width ? _mm_cmpeq_epi8(lane, _mm_set1_epi8(char(last))) : _mm_setzero_si128());
    const __m128i ones = _mm_set1_epi8(char(-1));
    // The ring's least and greatest values, lane by lane: the same for a flat
    // ring, which then needs no median.
    __m128i least = ones, most = _mm_setzero_si128();
    __m128i box[kBoxRows];
    for (int r = 0; r < rows; ++r) {
      const size_t at = size_t(y0 + r) * size_t(width) + size_t(x0);
      __m128i v;
      if (at + 16 <= end) {
        v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + at));
      } else {
        // The buffer's last row: only the box's own columns exist.
        alignas(16) uint8_t tail[16] = {};
        memcpy(tail, buffer + at, size_t(last) + 1);
        v = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
      }
      box[r] = v;
      const __m128i ring = (r == 0 && bottom) || (r == rows - 1 && top) ? inBox : ends;
      least = _mm_min_epu8(least, _mm_or_si128(v, _mm_andnot_si128(ring, ones)));
      most = _mm_max_epu8(most, _mm_and_si128(v, ring));
    }
    least = _mm_min_epu8(least, _mm_srli_si128(least, 8));
    least = _mm_min_epu8(least, _mm_srli_si128(least, 4));
    least = _mm_min_epu8(least, _mm_srli_si128(least, 2));
    least = _mm_min_epu8(least, _mm_srli_si128(least, 1));
    most = _mm_max_epu8(most, _mm_srli_si128(most, 8));
    most = _mm_max_epu8(most, _mm_srli_si128(most, 4));
    most = _mm_max_epu8(most, _mm_srli_si128(most, 2));
    most = _mm_max_epu8(most, _mm_srli_si128(most, 1));
    const int lo = _mm_cvtsi128_si32(least) & 0xFF, hi = _mm_cvtsi128_si32(most) & 0xFF;
    // A ring wholly outside the picture has least 255 and greatest 0: level 0.
    const int ringLevel = lo == hi ? lo : lo > hi ? 0 : ringMedian(a, width, height, box, rows, last);
    const int b = std::min(ringLevel, t - 1);
    const __m128i inOwn = _mm_and_si128(_mm_cmpgt_epi8(lane, _mm_set1_epi8(char(a.x0 - x0 - 1))),
                                        _mm_cmplt_epi8(lane, _mm_set1_epi8(char(a.x1 - x0 + 1))));
    const __m128i other = _mm_and_si128(inBox, _mm_set1_epi8(char(t - 1)));
    const __m128i own = _mm_or_si128(other, inOwn);
    const __m128i level = _mm_set1_epi8(char(b)), zero = _mm_setzero_si128();
    const __m128i low = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7),
                  high = _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15);
    // The row sums gathered in lanes: at most 16 x 255 x kBoxRows each.
    __m128i weight = zero, moment = zero, rowMoment = zero;
    for (int r = 0; r < rows; ++r) {
      const int row = y0 + r;
      const __m128i v = box[r];
      const __m128i limit = row >= a.y0 && row <= a.y1 ? own : other;
      const __m128i counted = _mm_cmpeq_epi8(_mm_min_epu8(v, limit), v);
      const __m128i w = _mm_and_si128(_mm_subs_epu8(v, level), counted);
      const __m128i sums = _mm_sad_epu8(w, zero);
      weight = _mm_add_epi64(weight, sums);
      rowMoment = _mm_add_epi64(rowMoment, _mm_mul_epu32(sums, _mm_set1_epi32(r)));
      moment = _mm_add_epi32(moment, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(w, zero), low),
                                                   _mm_madd_epi16(_mm_unpackhi_epi8(w, zero), high)));
    }
    const int64_t w = _mm_cvtsi128_si32(weight) + _mm_cvtsi128_si32(_mm_srli_si128(weight, 8));
    const int64_t wy = _mm_cvtsi128_si32(rowMoment) + _mm_cvtsi128_si32(_mm_srli_si128(rowMoment, 8));
    moment = _mm_add_epi32(moment, _mm_srli_si128(moment, 8));
    moment = _mm_add_epi32(moment, _mm_srli_si128(moment, 4));
    sw = w;
    swx = int64_t(_mm_cvtsi128_si32(moment)) + w * x0;
    swy = wy + w * y0;
  }

  // The median of the box's ring, as globBackground takes it but every
  // pixel of it, from the rows already read.
  static int ringMedian(const Accumulator& a, int width, int height, const __m128i* box, int rows, int last) {
    alignas(16) uint8_t row[16];
    uint8_t values[2 * 16 + 2 * kBoxRows];
    int n = 0;
    auto wholeRow = [&](const __m128i& v) {
      _mm_store_si128(reinterpret_cast<__m128i*>(row), v);
      for (int j = 0; j <= last; ++j) values[n++] = row[j];
    };
    const bool bottom = a.y0 - kRing >= 0, top = a.y1 + kRing < height;
    const bool left = a.x0 - kRing >= 0, right = a.x1 + kRing < width;
    if (bottom) wholeRow(box[0]);
    if (top) wholeRow(box[rows - 1]);
    for (int r = bottom ? 1 : 0; r < (top ? rows - 1 : rows); ++r) {
      _mm_store_si128(reinterpret_cast<__m128i*>(row), box[r]);
      if (left) values[n++] = row[0];
      if (right) values[n++] = row[last];
    }
    return medianOf(values, n);
  }
#endif
  int create(int s, int e, int row) {
    const int label = pool_[--poolTop_];
    ++live_;
    Accumulator& a = acc_[label];
    a.n = e - s + 1;
    a.sx = int64_t(s + e) * a.n / 2;
    const int64_t s64 = s, e64 = e;
    a.sxx = (e64 * (e64 + 1) * (2 * e64 + 1) - (s64 - 1) * s64 * (2 * s64 - 1)) / 6;
    a.sy = a.n * row;
    a.syy = a.sy * row;
    a.sxy = a.sx * row;
    a.x0 = s;
    a.x1 = e;
    a.y0 = a.y1 = row;
    a.previous = last_;
    a.next = -1;
    if (last_ >= 0) acc_[last_].next = label;
    last_ = label;
    return label;
  }

  // Accumulator a joins b; every record that still names a is moved to b
  // (none does when a is the current run's fresh label).
  void merge(int a, int b, RowRecord* cur, int nCur, RowRecord* prev, int pi, bool fresh) {
    if (!fresh) {
      for (int k = 0; k < nCur; ++k)
        if (cur[k].acc == a) cur[k].acc = b;
      for (int k = pi + 1; prev[k].start != -1; ++k)
        if (prev[k].acc == a) prev[k].acc = b;
    }
    Accumulator& A = acc_[a];
    Accumulator& B = acc_[b];
    B.n += A.n;
    B.sx += A.sx;
    B.sy += A.sy;
    B.sxx += A.sxx;
    B.syy += A.syy;
    B.sxy += A.sxy;
    B.x0 = std::min(B.x0, A.x0);
    B.x1 = std::max(B.x1, A.x1);
    B.y0 = std::min(B.y0, A.y0);
    B.y1 = std::max(B.y1, A.y1);
    if (A.previous >= 0) acc_[A.previous].next = A.next;
    if (A.next >= 0)
      acc_[A.next].previous = A.previous;
    else
      last_ = A.previous;
    pool_[poolTop_++] = a;
    --live_;
    cur[nCur].acc = b;
  }

  const GlobWeights* weights_;
  Accumulator acc_[kLabels];
  int pool_[kLabels];
  int poolTop_ = kLabels;
  int live_ = 0;
  int last_ = -1;
  RowRecord rowsA_[kLabels + 1];
  RowRecord rowsB_[kLabels + 1];
};

}  // namespace

int labelGlobRuns(const GlobRun* runs, int count, int width, int height, FoundGlob out[kMaxFoundGlobs]) {
  return labelGlobRuns(runs, count, width, height, GlobCentroid::Binary, GlobWeights(), out);
}

int labelGlobRuns(const GlobRun* runs, int count, int width, int height, GlobCentroid mode,
                  const GlobWeights& weights, FoundGlob out[kMaxFoundGlobs]) {
  if (!runs || count <= 0 || width <= 0 || height <= 0) return 0;
  const bool weighted = mode == GlobCentroid::Weighted && weights.buffer;
  Labeller labeller(weighted ? &weights : nullptr);
  labeller.run(runs, count);
  return labeller.select(width, height, out);
}

int globBackground(const uint8_t* buffer, int width, int height, int x0, int x1, int y0, int y1) {
  if (!buffer || width <= 0 || height <= 0) return 0;
  const int left = x0 - kRing, right = x1 + kRing, bottom = y0 - kRing, top = y1 + kRing;
  // A long glob's ring is thinned to about this many samples, evenly.
  const int kSamples = 24;
  uint8_t values[2 * kSamples + 8];
  const int64_t across = int64_t(right) - left + 1, up = int64_t(top) - bottom - 1;
  const int stride = int(std::max<int64_t>(1, (2 * across + 2 * std::max<int64_t>(0, up)) / kSamples));
  int n = 0;
  auto take = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < width && y < height)
      values[n++] = buffer[size_t(y) * size_t(width) + size_t(x)];
  };
  for (int x = left; x <= right; x += stride) {
    take(x, bottom);
    take(x, top);
  }
  for (int y = bottom + 1; y < top; y += stride) {
    take(left, y);
    take(right, y);
  }
  return medianOf(values, n);
}

namespace {

int medianOf(const uint8_t* values, int n) {
  if (n <= 0) return 0;
  // The (n / 2)-th smallest by counting, first the high four bits, then the
  // low four among the values of that sixteenth: cheaper than a selection
  // for a few dozen bytes.
  int rank = n / 2, high = 0, low = 0;
  int counts[16] = {};
  for (int k = 0; k < n; ++k) ++counts[values[k] >> 4];
  while (rank >= counts[high]) rank -= counts[high++];
  int lows[16] = {};
  for (int k = 0; k < n; ++k)
    if (values[k] >> 4 == high) ++lows[values[k] & 15];
  while (rank >= lows[low]) rank -= lows[low++];
  return high << 4 | low;
}

}  // namespace
