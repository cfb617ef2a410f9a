#include "tracking/PreprocessingMode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define PV_EXTRACT_AVX2 1
#include <immintrin.h>
#endif

#include "toolkit/VtColor.h"
#include "tracking/ExtractionLoops.h"
#include "tracking/PackedImage.h"

namespace {

const char* const kModeNames[kPreprocessModeCount] = {
    "none", "increase_contrast", "red_only", "green_only", "blue_only", "hue_only", "intensity_only"};

// A source image without pixels is treated as having no pixels at all.
int sourceWidth(const PackedImage& s) { return s.pixels ? s.width : 0; }
int sourceHeight(const PackedImage& s) { return s.pixels ? s.height : 0; }

bool rectInside(const PackedImage& s, const ImageRect& r) {
  return r.liesInside(sourceWidth(s), sourceHeight(s));
}

// The column sums of the two contrast windows, per channel, beside the
// pixel row itself, as 16-bit planes indexed from the first source column.
struct ContrastRowInput {
  const int16_t* pixel[3];
  const int16_t* sum3[3];
  const int16_t* sum7[3];
};

// The loops that take many pixels side by side.
#if defined(__SSE2__)
namespace baseline {
#include "tracking/PreprocessingLanes.h"
}  // namespace baseline
#endif
#if defined(PV_EXTRACT_AVX2)
#pragma GCC push_options
#pragma GCC target("avx2")
namespace wide {
#define PV_LANES_AVX2 1
#include "tracking/PreprocessingLanes.h"
#undef PV_LANES_AVX2
}  // namespace wide
#pragma GCC pop_options
#endif

// Destinations larger than this are written past the caches: a whole frame
// of float pixels does not stay in them anyway, and is written at half the
// memory traffic. Region extractions, read again at once, stay in the cache.
const uint64_t kStreamBytes = uint64_t(8) << 20;

bool streamsInto(const FloatImage& dst) {
  return dst.pixelCount() * sizeof(FloatPixel) > kStreamBytes && uintptr_t(dst.pixels) % 16 == 0;
}

void endStream(bool stream) {
#if defined(__SSE2__)
  if (stream) _mm_sfence();
#else
  (void)stream;
#endif
}

// Converts the words of a run in blocks of the loops' width; returns how many it took.
using BlockRun = int (*)(const uint32_t* in, FloatPixel* out, int n, bool stream);

template <int mode>
BlockRun blockRun(ExtractionLoops loops) {
#if defined(PV_EXTRACT_AVX2)
  if (loops == ExtractionLoops::kAvx2) return &wide::convertRun<mode>;
#endif
  (void)loops;
#if defined(__SSE2__)
  return &baseline::convertRun<mode>;
#else
  return [](const uint32_t*, FloatPixel*, int, bool) { return 0; };
#endif
}

ExtractionLoops widestLoops() {
  return extractionLoopsAvailable(ExtractionLoops::kAvx2) ? ExtractionLoops::kAvx2
                                                          : ExtractionLoops::kBaseline;
}

// The per-pixel modes: every pixel comes from its source word alone, and a
// pixel outside the source is converted as the word 0 (black, alpha 0).
// The scalar rule of each per-pixel mode, for the ends of rows and the
// pixels outside the source.
FloatPixel hueOnly(uint32_t p);

FloatPixel convertPixel(int mode, uint32_t p) {
  const float r = float(pixelRed(p)), g = float(pixelGreen(p)), b = float(pixelBlue(p));
  switch (mode) {
    case kPreprocessRedOnly:
      return FloatPixel{r, 0.0f, 0.0f, 255.0f};
    case kPreprocessGreenOnly:
      return FloatPixel{0.0f, g, 0.0f, 255.0f};
    case kPreprocessBlueOnly:
      return FloatPixel{0.0f, 0.0f, b, 255.0f};
    case kPreprocessIntensityOnly: {
      const float m = float(std::max(pixelRed(p), std::max(pixelGreen(p), pixelBlue(p))));
      return FloatPixel{m, m, m, 255.0f};
    }
    case kPreprocessHueOnly:
      return hueOnly(p);
    default:
      return FloatPixel{r, g, b, float(pixelAlpha(p))};
  }
}

template <int mode>
bool extractPerPixel(ExtractionLoops loops, FloatImage& dst, const PackedImage& src, const ImageRect& r) {
  dst.resizeUncleared(r.width(), r.height());
  const int w = sourceWidth(src), h = sourceHeight(src);
  const FloatPixel outside = convertPixel(mode, 0u);
  const int xa = std::max(r.x0, 0), xb = std::min(r.x1, w);
  const BlockRun run = blockRun<mode>(loops);
  const bool stream = streamsInto(dst);
  for (int row = 0; row < dst.height; ++row) {
    FloatPixel* out = dst.pixels + size_t(row) * size_t(dst.width);
    const int y = r.y0 + row;
    if (y < 0 || y >= h || xa >= xb) {
      std::fill(out, out + dst.width, outside);
      continue;
    }
    const uint32_t* in = src.pixels + size_t(y) * size_t(w);
    int c = 0;
    for (; r.x0 + c < xa; ++c) out[c] = outside;
    c += run(in + r.x0 + c, out + c, xb - (r.x0 + c), stream);
    for (; r.x0 + c < xb; ++c) out[c] = convertPixel(mode, in[r.x0 + c]);
    for (; c < dst.width; ++c) out[c] = outside;
  }
  endStream(stream);
  return rectInside(src, r);
}

// ---- increase_contrast ----

inline int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline float contrastChannel(int p, int m3, int m7, int d) {
  return float(clampInt(p + 3 * (m3 - m7) + d, 0, 255));
}

// Column sums of one window height, per colour channel, over the source
// columns first .. first + count - 1; the window slides down the rows.
struct WindowColumns {
  std::vector<int> sum[3];
  // Prefix sums along the row: prefix[k] is the sum of columns 0..k-1, so a
  // column range costs one subtraction. Unsigned, so that a very wide row
  // wraps harmlessly: differences stay exact.
  std::vector<uint32_t> prefix[3];
  int top = 0;
  int bottom = -1;  // inclusive; bottom < top means no rows yet

  explicit WindowColumns(int count) {
    for (int ch = 0; ch < 3; ++ch) {
      sum[ch].assign(size_t(count), 0);
      prefix[ch].assign(size_t(count) + 1, 0);
    }
  }

  void addRow(const uint32_t* row, int sign) {
    const size_t n = sum[0].size();
    int* r = sum[0].data();
    int* g = sum[1].data();
    int* b = sum[2].data();
    for (size_t k = 0; k < n; ++k) {
      const uint32_t p = row[k];
      r[k] += sign * pixelRed(p);
      g[k] += sign * pixelGreen(p);
      b[k] += sign * pixelBlue(p);
    }
  }

  // Slides the window to rows [a, b] (windows only ever move down) and
  // rebuilds the prefix sums.
  void moveTo(const PackedImage& src, int first, int a, int b) {
    const uint32_t* base = src.pixels + first;
    const size_t w = size_t(src.width);
    if (bottom < top || a > bottom) {
      for (auto& v : sum) std::fill(v.begin(), v.end(), 0);
      for (int y = a; y <= b; ++y) addRow(base + size_t(y) * w, 1);
    } else {
      for (int y = top; y < a; ++y) addRow(base + size_t(y) * w, -1);
      for (int y = bottom + 1; y <= b; ++y) addRow(base + size_t(y) * w, 1);
    }
    top = a;
    bottom = b;
    for (int ch = 0; ch < 3; ++ch) {
      uint32_t* p = prefix[ch].data();
      const int* v = sum[ch].data();
      const size_t n = sum[ch].size();
      for (size_t k = 0; k < n; ++k) p[k + 1] = p[k] + uint32_t(v[k]);
    }
  }

  int rows() const { return bottom - top + 1; }
  // Sum of channel ch over columns l .. r - 1 (indexes relative to first).
  uint32_t range(int ch, int l, int r) const { return prefix[ch][size_t(r)] - prefix[ch][size_t(l)]; }
};

// One destination pixel from the clipped windows, for pixels near the border.
void contrastPixel(FloatPixel& out, const WindowColumns& w3, const WindowColumns& w7, int x, uint32_t p,
                   int first, int width) {
  const int l3 = clampInt(x - 1, 0, width - 1) - first, r3 = clampInt(x + 1, 0, width - 1) - first + 1;
  const int l7 = clampInt(x - 3, 0, width - 1) - first, r7 = clampInt(x + 3, 0, width - 1) - first + 1;
  const uint32_t n3 = uint32_t(w3.rows() * (r3 - l3)), n7 = uint32_t(w7.rows() * (r7 - l7));
  int m3[3], m7[3];
  for (int ch = 0; ch < 3; ++ch) {
    m3[ch] = int(w3.range(ch, l3, r3) / n3);
    m7[ch] = int(w7.range(ch, l7, r7) / n7);
  }
  const int d = (m3[0] + m3[1] + m3[2]) - (m7[0] + m7[1] + m7[2]);
  out.r = contrastChannel(pixelRed(p), m3[0], m7[0], d);
  out.g = contrastChannel(pixelGreen(p), m3[1], m7[1], d);
  out.b = contrastChannel(pixelBlue(p), m3[2], m7[2], d);
  out.a = 255.0f;
}

// Pixels of source columns xs .. xe - 1 of a row whose 7 x 7 windows are
// all whole: fixed divisors, no clamping of window bounds.
void contrastInterior(FloatPixel* out, int outX0, const uint32_t* in, const WindowColumns& w3,
                      const WindowColumns& w7, int xs, int xe, int first) {
  const uint32_t* a[3] = {w3.prefix[0].data(), w3.prefix[1].data(), w3.prefix[2].data()};
  const uint32_t* b[3] = {w7.prefix[0].data(), w7.prefix[1].data(), w7.prefix[2].data()};
  for (int x = xs; x < xe; ++x) {
    const int k = x - first;
    const int m3r = int((a[0][k + 2] - a[0][k - 1]) / 9u), m7r = int((b[0][k + 4] - b[0][k - 3]) / 49u);
    const int m3g = int((a[1][k + 2] - a[1][k - 1]) / 9u), m7g = int((b[1][k + 4] - b[1][k - 3]) / 49u);
    const int m3b = int((a[2][k + 2] - a[2][k - 1]) / 9u), m7b = int((b[2][k + 4] - b[2][k - 3]) / 49u);
    const int d = (m3r + m3g + m3b) - (m7r + m7g + m7b);
    const uint32_t p = in[x];
    FloatPixel& o = out[x - outX0];
    o.r = contrastChannel(pixelRed(p), m3r, m7r, d);
    o.g = contrastChannel(pixelGreen(p), m3g, m7g, d);
    o.b = contrastChannel(pixelBlue(p), m3b, m7b, d);
    o.a = 255.0f;
  }
}

// The 16-bit loops of the rows whose windows lie inside the source.
struct ContrastLoops {
  int block;  // columns the loops take at a time
  void (*split)(const uint32_t* in, int n, int16_t* red, int16_t* green, int16_t* blue);
  void (*slide)(int16_t* sum, const int16_t* add, const int16_t* sub, int n);
  // At least one block of columns.
  void (*blocks)(const ContrastRowInput& in, int k0, int k1, FloatPixel* out, bool stream);
};

#if defined(__SSE2__)
const ContrastLoops kBaselineContrast = {2 * baseline::kLanes, &baseline::splitChannels, &baseline::slideSums,
                                         &baseline::contrastBlocks};
#endif
#if defined(PV_EXTRACT_AVX2)
const ContrastLoops kWideContrast = {2 * wide::kLanes, &wide::splitChannels, &wide::slideSums,
                                     &wide::contrastBlocks};
#endif

const ContrastLoops* contrastLoops(ExtractionLoops loops) {
#if defined(PV_EXTRACT_AVX2)
  if (loops == ExtractionLoops::kAvx2) return &kWideContrast;
#endif
#if defined(__SSE2__)
  (void)loops;
  return &kBaselineContrast;
#else
  (void)loops;
  return nullptr;
#endif
}

// The source rows of the whole windows as channel planes, the last eight
// rows in a ring, and the 3-row and 7-row column sums sliding down with
// them. Columns from the first source column the rectangle's windows reach.
class ContrastPlanes {
 public:
  ContrastPlanes(const ContrastLoops& loops, const PackedImage& src, int first, int count)
      : loops_(loops), src_(src), first_(first), count_(count) {
    stride_ = (count + loops.block - 1) / loops.block * loops.block;
    // Padding columns stay 0 in every plane, so their sums stay 0 too.
    ring_.assign(size_t(kRing) * 3 * size_t(stride_), 0);
    sums_.assign(size_t(7) * size_t(stride_), 0);
  }

  // Makes the sums those of row y: from scratch, or by one row down.
  void moveTo(int y) {
    if (y == row_ + 1) {
      loadRow(y + 3);
      for (int ch = 0; ch < 3; ++ch) {
        loops_.slide(sum7(ch), plane(y + 3, ch), plane(y - 4, ch), stride_);
        loops_.slide(sum3(ch), plane(y + 1, ch), plane(y - 2, ch), stride_);
      }
    } else {
      std::fill(sums_.begin(), sums_.end(), int16_t(0));
      for (int j = y - 3; j <= y + 3; ++j) {
        loadRow(j);
        for (int ch = 0; ch < 3; ++ch) {
          loops_.slide(sum7(ch), plane(j, ch), zeros(), stride_);
          if (j >= y - 1 && j <= y + 1) loops_.slide(sum3(ch), plane(j, ch), zeros(), stride_);
        }
      }
    }
    row_ = y;
  }

  // Columns [x0, x1) of the row (source columns whose windows are whole,
  // at least a block of them) into out.
  void renderBlocks(int x0, int x1, FloatPixel* out, bool stream) const {
    ContrastRowInput in;
    for (int ch = 0; ch < 3; ++ch) {
      in.pixel[ch] = plane(row_, ch);
      in.sum3[ch] = sums_.data() + size_t(ch) * size_t(stride_);
      in.sum7[ch] = sums_.data() + size_t(3 + ch) * size_t(stride_);
    }
    loops_.blocks(in, x0 - first_, x1 - first_, out, stream);
  }

  // One pixel of the row from the clipped window columns (x may lie outside the source).
  FloatPixel pixel(int x) const {
    const int w = src_.width;
    const int l3 = clampInt(x - 1, 0, w - 1) - first_, r3 = clampInt(x + 1, 0, w - 1) - first_ + 1;
    const int l7 = clampInt(x - 3, 0, w - 1) - first_, r7 = clampInt(x + 3, 0, w - 1) - first_ + 1;
    int m3[3], m7[3], p[3];
    for (int ch = 0; ch < 3; ++ch) {
      const int16_t* s3 = sums_.data() + size_t(ch) * size_t(stride_);
      const int16_t* s7 = sums_.data() + size_t(3 + ch) * size_t(stride_);
      int a = 0, b = 0;
      for (int k = l3; k < r3; ++k) a += s3[k];
      for (int k = l7; k < r7; ++k) b += s7[k];
      m3[ch] = a / (3 * (r3 - l3));
      m7[ch] = b / (7 * (r7 - l7));
      p[ch] = (x >= 0 && x < w) ? plane(row_, ch)[x - first_] : 0;
    }
    const int d = (m3[0] + m3[1] + m3[2]) - (m7[0] + m7[1] + m7[2]);
    return FloatPixel{contrastChannel(p[0], m3[0], m7[0], d), contrastChannel(p[1], m3[1], m7[1], d),
                      contrastChannel(p[2], m3[2], m7[2], d), 255.0f};
  }

 private:
  static const int kRing = 8;

  int16_t* plane(int y, int ch) {
    return ring_.data() + (size_t(y & (kRing - 1)) * 3 + size_t(ch)) * size_t(stride_);
  }
  const int16_t* plane(int y, int ch) const {
    return ring_.data() + (size_t(y & (kRing - 1)) * 3 + size_t(ch)) * size_t(stride_);
  }
  int16_t* sum3(int ch) { return sums_.data() + size_t(ch) * size_t(stride_); }
  int16_t* sum7(int ch) { return sums_.data() + size_t(3 + ch) * size_t(stride_); }
  const int16_t* zeros() const { return sums_.data() + size_t(6) * size_t(stride_); }

  void loadRow(int y) {
    const uint32_t* in = src_.pixels + size_t(y) * size_t(src_.width) + first_;
    int16_t* r = plane(y, 0);
    int16_t* g = plane(y, 1);
    int16_t* b = plane(y, 2);
    const int bulk = count_ / loops_.block * loops_.block;
    loops_.split(in, bulk, r, g, b);
    for (int k = bulk; k < count_; ++k) {
      r[k] = int16_t(pixelRed(in[k]));
      g[k] = int16_t(pixelGreen(in[k]));
      b[k] = int16_t(pixelBlue(in[k]));
    }
  }

  const ContrastLoops& loops_;
  const PackedImage& src_;
  int first_, count_, stride_ = 0;
  int row_ = -100;
  std::vector<int16_t> ring_;
  std::vector<int16_t> sums_;  // 3-row sums, 7-row sums per channel, then a row of zeros
};

bool extractContrast(ExtractionLoops loops, FloatImage& dst, const PackedImage& source,
                     const ImageRect& rect);

// The hue at full saturation and value of one colour.
FloatPixel hueOnly(uint32_t p) {
  const float rgb[3] = {float(double(pixelRed(p)) / 255.0), float(double(pixelGreen(p)) / 255.0),
                        float(double(pixelBlue(p)) / 255.0)};
  float hsv[3];
  VtRGBToHSV(hsv, rgb);
  hsv[1] = 1.0f;
  hsv[2] = 1.0f;
  float out[3];
  VtHSVToRGB(out, hsv);
  return FloatPixel{float(int(double(out[0] * 255.0f) + 0.5)), float(int(double(out[1] * 255.0f) + 0.5)),
                    float(int(double(out[2] * 255.0f) + 0.5)), 255.0f};
}

}  // namespace

PreprocessingMode preprocessingModeFromText(const char* text, bool& found) {
  found = false;
  if (!text) return 0;
  for (int code = 0; code < kPreprocessModeCount; ++code) {
    if (std::strcmp(text, kModeNames[code]) == 0) {
      found = true;
      return code;
    }
  }
  return 0;
}

PreprocessingMode preprocessingModeFromText(const VtStr& text, bool& found) {
  return preprocessingModeFromText(text.isNull() ? nullptr : text.chars(), found);
}

VtStr preprocessingModeText(int code) {
  return VtStr(isValidPreprocessingMode(code) ? kModeNames[code] : "invalid");
}

bool extractionLoopsAvailable(ExtractionLoops loops) {
  if (loops == ExtractionLoops::kBaseline) return true;
#if defined(PV_EXTRACT_AVX2)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool extractInModeWith(ExtractionLoops loops, FloatImage& image, int mode, const PackedImage& source,
                       const ImageRect& rect) {
  switch (mode) {
    case kPreprocessNone:
      return extractPerPixel<kPreprocessNone>(loops, image, source, rect);
    case kPreprocessIncreaseContrast:
      return extractContrast(loops, image, source, rect);
    case kPreprocessRedOnly:
      return extractPerPixel<kPreprocessRedOnly>(loops, image, source, rect);
    case kPreprocessGreenOnly:
      return extractPerPixel<kPreprocessGreenOnly>(loops, image, source, rect);
    case kPreprocessBlueOnly:
      return extractPerPixel<kPreprocessBlueOnly>(loops, image, source, rect);
    case kPreprocessHueOnly:
      return extractPerPixel<kPreprocessHueOnly>(loops, image, source, rect);
    case kPreprocessIntensityOnly:
      return extractPerPixel<kPreprocessIntensityOnly>(loops, image, source, rect);
    default:
      image.resize(0, 0);
      return false;
  }
}

bool FloatImage::extractNone(const PackedImage& source, const ImageRect& rect) {
  return extractInModeWith(widestLoops(), *this, kPreprocessNone, source, rect);
}

bool FloatImage::extractRedOnly(const PackedImage& source, const ImageRect& rect) {
  return extractInModeWith(widestLoops(), *this, kPreprocessRedOnly, source, rect);
}

bool FloatImage::extractGreenOnly(const PackedImage& source, const ImageRect& rect) {
  return extractInModeWith(widestLoops(), *this, kPreprocessGreenOnly, source, rect);
}

bool FloatImage::extractBlueOnly(const PackedImage& source, const ImageRect& rect) {
  return extractInModeWith(widestLoops(), *this, kPreprocessBlueOnly, source, rect);
}

bool FloatImage::extractIntensityOnly(const PackedImage& source, const ImageRect& rect) {
  return extractInModeWith(widestLoops(), *this, kPreprocessIntensityOnly, source, rect);
}

bool FloatImage::extractHueOnly(const PackedImage& source, const ImageRect& rect) {
  return extractInModeWith(widestLoops(), *this, kPreprocessHueOnly, source, rect);
}

bool FloatImage::extractIncreaseContrast(const PackedImage& source, const ImageRect& rect) {
  return extractInModeWith(widestLoops(), *this, kPreprocessIncreaseContrast, source, rect);
}

bool FloatImage::extractInMode(int mode, const PackedImage& source, const ImageRect& rect) {
  return extractInModeWith(widestLoops(), *this, mode, source, rect);
}

namespace {

// Local contrast enhancement from 3 x 3 and 7 x 7 window means, each window
// clipped at the source border. The window sums come from column sums that
// slide down the rows: near the border with prefix sums along each row, so
// each pixel costs a few subtractions instead of 58 reads; where the windows
// are whole, as 16-bit planes that the wide loops sum a block at a time.
bool extractContrast(ExtractionLoops loops, FloatImage& dst, const PackedImage& source,
                     const ImageRect& rect) {
  dst.resizeUncleared(rect.width(), rect.height());
  const int w = sourceWidth(source), h = sourceHeight(source);
  if (dst.width == 0 || dst.height == 0) return rectInside(source, rect);
  if (w == 0 || h == 0) {
    // No source pixels: every pixel and every window mean is black.
    std::fill(dst.pixels, dst.pixels + dst.pixelCount(), FloatPixel{0.0f, 0.0f, 0.0f, 255.0f});
    return rectInside(source, rect);
  }
  const int first = clampInt(rect.x0 - 3, 0, w - 1);
  const int last = clampInt(rect.x1 - 1 + 3, 0, w - 1);
  WindowColumns w3(last - first + 1), w7(last - first + 1);
  // Columns whose 7 x 7 window (and so their 3 x 3 one) is not clipped.
  const int fullLeft = std::max(rect.x0, 3), fullRight = std::min(rect.x1, w - 3);
  const ContrastLoops* wide = contrastLoops(loops);
  const int blocks = wide ? std::max(0, fullRight - fullLeft) / wide->block : 0;
  std::unique_ptr<ContrastPlanes> planes;
  if (blocks > 0) planes.reset(new ContrastPlanes(*wide, source, first, last - first + 1));
  const bool stream = streamsInto(dst);
  const int x0 = rect.x0;
  for (int row = 0; row < dst.height; ++row) {
    const int y = rect.y0 + row;
    FloatPixel* out = dst.pixels + size_t(row) * size_t(dst.width);
    const bool whole = y >= 3 && y + 3 <= h - 1 && fullLeft < fullRight;
    if (whole && planes) {
      planes->moveTo(y);
      for (int x = x0; x < fullLeft; ++x) out[x - x0] = planes->pixel(x);
      planes->renderBlocks(fullLeft, fullRight, out + (fullLeft - x0), stream);
      for (int x = fullRight; x < rect.x1; ++x) out[x - x0] = planes->pixel(x);
      continue;
    }
    w3.moveTo(source, first, clampInt(y - 1, 0, h - 1), clampInt(y + 1, 0, h - 1));
    w7.moveTo(source, first, clampInt(y - 3, 0, h - 1), clampInt(y + 3, 0, h - 1));
    const bool rowInside = y >= 0 && y < h;
    const uint32_t* in = rowInside ? source.pixels + size_t(y) * size_t(w) : nullptr;
    int x = x0;
    if (whole) {
      for (; x < fullLeft; ++x)
        contrastPixel(out[x - x0], w3, w7, x, (x >= 0 && x < w) ? in[x] : 0u, first, w);
      contrastInterior(out, x0, in, w3, w7, fullLeft, fullRight, first);
      x = fullRight;
    }
    for (; x < rect.x1; ++x)
      contrastPixel(out[x - x0], w3, w7, x, (rowInside && x >= 0 && x < w) ? in[x] : 0u, first, w);
  }
  endStream(stream);
  return rectInside(source, rect);
}

}  // namespace
