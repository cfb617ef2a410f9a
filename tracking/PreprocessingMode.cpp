#include "tracking/PreprocessingMode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "toolkit/VtColor.h"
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

// The per-pixel modes: every pixel comes from its source word alone, and a
// pixel outside the source is converted as the word 0 (black, alpha 0).
// Words to float pixels in mode none, channel for channel (exact either way).
struct CopyAllChannels {
  FloatPixel operator()(uint32_t p) const {
    return FloatPixel{float(pixelRed(p)), float(pixelGreen(p)), float(pixelBlue(p)), float(pixelAlpha(p))};
  }
};

// A run of source words converted by the mode's rule; mode none four words
// at a time (the bytes of a word lie alpha first in memory, so the lanes are
// turned round before the conversion).
template <typename Convert>
void convertRun(const uint32_t* in, FloatPixel* out, int n, Convert convert) {
  for (int c = 0; c < n; ++c) out[c] = convert(in[c]);
}
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define PV_EXTRACT_AVX2 1
#pragma GCC push_options
#pragma GCC target("avx2")
// Eight words at a time: each 128-bit half of a register takes one pixel's
// bytes, turned round, as 32-bit lanes.
int copyAllChannelsAvx2(const uint32_t* in, FloatPixel* out, int n) {
  const __m256i first = _mm256_setr_epi8(3, -1, -1, -1, 2, -1, -1, -1, 1, -1, -1, -1, 0, -1, -1, -1, 7, -1,
                                         -1, -1, 6, -1, -1, -1, 5, -1, -1, -1, 4, -1, -1, -1);
  const __m256i second = _mm256_setr_epi8(11, -1, -1, -1, 10, -1, -1, -1, 9, -1, -1, -1, 8, -1, -1, -1, 15,
                                          -1, -1, -1, 14, -1, -1, -1, 13, -1, -1, -1, 12, -1, -1, -1);
  int c = 0;
  for (; c + 4 <= n; c += 4) {
    const __m256i words =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c)));
    _mm256_storeu_ps(&out[c].r, _mm256_cvtepi32_ps(_mm256_shuffle_epi8(words, first)));
    _mm256_storeu_ps(&out[c + 2].r, _mm256_cvtepi32_ps(_mm256_shuffle_epi8(words, second)));
  }
  return c;
}
#pragma GCC pop_options
#endif

#if defined(__SSE2__)
inline void storeTurned(FloatPixel* out, __m128i lanes) {
  _mm_storeu_ps(&out->r, _mm_cvtepi32_ps(_mm_shuffle_epi32(lanes, _MM_SHUFFLE(0, 1, 2, 3))));
}

template <>
void convertRun<CopyAllChannels>(const uint32_t* in, FloatPixel* out, int n, CopyAllChannels convert) {
  int c = 0;
#if defined(PV_EXTRACT_AVX2)
  if (__builtin_cpu_supports("avx2")) c = copyAllChannelsAvx2(in, out, n);
#endif
  const __m128i zero = _mm_setzero_si128();
  for (; c + 4 <= n; c += 4) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c));
    const __m128i lo = _mm_unpacklo_epi8(words, zero), hi = _mm_unpackhi_epi8(words, zero);
    storeTurned(out + c, _mm_unpacklo_epi16(lo, zero));
    storeTurned(out + c + 1, _mm_unpackhi_epi16(lo, zero));
    storeTurned(out + c + 2, _mm_unpacklo_epi16(hi, zero));
    storeTurned(out + c + 3, _mm_unpackhi_epi16(hi, zero));
  }
  for (; c < n; ++c) out[c] = convert(in[c]);
}
#endif

template <typename Convert>
bool extractPerPixel(FloatImage& dst, const PackedImage& src, const ImageRect& r, Convert convert) {
  dst.resizeUncleared(r.width(), r.height());
  const int w = sourceWidth(src), h = sourceHeight(src);
  const FloatPixel outside = convert(0u);
  const int xa = std::max(r.x0, 0), xb = std::min(r.x1, w);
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
    convertRun(in + r.x0 + c, out + c, xb - (r.x0 + c), convert);
    c = xb - r.x0;
    for (; c < dst.width; ++c) out[c] = outside;
  }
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

bool FloatImage::extractNone(const PackedImage& source, const ImageRect& rect) {
  return extractPerPixel(*this, source, rect, CopyAllChannels());
}

bool FloatImage::extractRedOnly(const PackedImage& source, const ImageRect& rect) {
  return extractPerPixel(*this, source, rect, [](uint32_t p) {
    return FloatPixel{float(pixelRed(p)), 0.0f, 0.0f, 255.0f};
  });
}

bool FloatImage::extractGreenOnly(const PackedImage& source, const ImageRect& rect) {
  return extractPerPixel(*this, source, rect, [](uint32_t p) {
    return FloatPixel{0.0f, float(pixelGreen(p)), 0.0f, 255.0f};
  });
}

bool FloatImage::extractBlueOnly(const PackedImage& source, const ImageRect& rect) {
  return extractPerPixel(*this, source, rect, [](uint32_t p) {
    return FloatPixel{0.0f, 0.0f, float(pixelBlue(p)), 255.0f};
  });
}

bool FloatImage::extractIntensityOnly(const PackedImage& source, const ImageRect& rect) {
  return extractPerPixel(*this, source, rect, [](uint32_t p) {
    const float m = float(std::max(pixelRed(p), std::max(pixelGreen(p), pixelBlue(p))));
    return FloatPixel{m, m, m, 255.0f};
  });
}

// Flat image areas repeat one colour, so the last conversion is kept.
bool FloatImage::extractHueOnly(const PackedImage& source, const ImageRect& rect) {
  uint32_t lastColour = 1u;  // alpha is never part of a colour, so this matches none
  FloatPixel lastPixel{};
  return extractPerPixel(*this, source, rect, [&](uint32_t p) {
    const uint32_t colour = p & 0xffffff00u;
    if (colour != lastColour) {
      lastPixel = hueOnly(colour);
      lastColour = colour;
    }
    return lastPixel;
  });
}

// Local contrast enhancement from 3 x 3 and 7 x 7 window means, each window
// clipped at the source border. The window sums come from column sums that
// slide down the rows and prefix sums along each row, so each pixel costs a
// few subtractions instead of 58 reads.
bool FloatImage::extractIncreaseContrast(const PackedImage& source, const ImageRect& rect) {
  resizeUncleared(rect.width(), rect.height());
  const int w = sourceWidth(source), h = sourceHeight(source);
  if (width == 0 || height == 0) return rectInside(source, rect);
  if (w == 0 || h == 0) {
    // No source pixels: every pixel and every window mean is black.
    std::fill(pixels, pixels + pixelCount(), FloatPixel{0.0f, 0.0f, 0.0f, 255.0f});
    return rectInside(source, rect);
  }
  const int first = clampInt(rect.x0 - 3, 0, w - 1);
  const int last = clampInt(rect.x1 - 1 + 3, 0, w - 1);
  WindowColumns w3(last - first + 1), w7(last - first + 1);
  // Columns whose 7 x 7 window (and so their 3 x 3 one) is not clipped.
  const int fullLeft = std::max(rect.x0, 3), fullRight = std::min(rect.x1, w - 3);
  for (int row = 0; row < height; ++row) {
    const int y = rect.y0 + row;
    w3.moveTo(source, first, clampInt(y - 1, 0, h - 1), clampInt(y + 1, 0, h - 1));
    w7.moveTo(source, first, clampInt(y - 3, 0, h - 1), clampInt(y + 3, 0, h - 1));
    const bool rowInside = y >= 0 && y < h;
    const uint32_t* in = rowInside ? source.pixels + size_t(y) * size_t(w) : nullptr;
    FloatPixel* out = pixels + size_t(row) * size_t(width);
    const int x0 = rect.x0;
    int x = x0;
    if (y >= 3 && y + 3 <= h - 1 && fullLeft < fullRight) {
      for (; x < fullLeft; ++x)
        contrastPixel(out[x - x0], w3, w7, x, (x >= 0 && x < w) ? in[x] : 0u, first, w);
      contrastInterior(out, x0, in, w3, w7, fullLeft, fullRight, first);
      x = fullRight;
    }
    for (; x < rect.x1; ++x)
      contrastPixel(out[x - x0], w3, w7, x, (rowInside && x >= 0 && x < w) ? in[x] : 0u, first, w);
  }
  return rectInside(source, rect);
}

bool FloatImage::extractInMode(int mode, const PackedImage& source, const ImageRect& rect) {
  switch (mode) {
    case kPreprocessNone:
      return extractNone(source, rect);
    case kPreprocessIncreaseContrast:
      return extractIncreaseContrast(source, rect);
    case kPreprocessRedOnly:
      return extractRedOnly(source, rect);
    case kPreprocessGreenOnly:
      return extractGreenOnly(source, rect);
    case kPreprocessBlueOnly:
      return extractBlueOnly(source, rect);
    case kPreprocessHueOnly:
      return extractHueOnly(source, rect);
    case kPreprocessIntensityOnly:
      return extractIntensityOnly(source, rect);
    default:
      resize(0, 0);
      return false;
  }
}
