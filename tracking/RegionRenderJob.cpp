#include "tracking/RegionRenderJob.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tracking/HiResMatchKernel.h"
#include "tracking/PreprocessingMode.h"

void bSplineWeights(float t, float w[4]) {
  const float t2 = t * t, t3 = t2 * t;
  const float u = 1.0f - t;
  w[0] = u * u * u / 6.0f;
  w[1] = (3.0f * t3 - 6.0f * t2 + 4.0f) / 6.0f;
  w[2] = (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) / 6.0f;
  w[3] = t3 / 6.0f;
}

namespace {

// First tap and weights of one axis: the area pixel's centre, moved by the
// margin offset 1.5 and the kernel's first-tap offset 1.
int axisTaps(int x, float w[4]) {
  const float p = float(x) + 0.5f + 1.5f - 1.0f;
  const float i0 = std::floor(p);
  bSplineWeights(p - i0, w);
  return int(i0);
}

// Weighted sum of the 4 x 4 taps from (i0, j0), all inside the image, in
// row-major tap order.
FloatPixel sumInsideTaps(const FloatImage& image, int i0, int j0, const float w[4][4]) {
  float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int j = 0; j < 4; ++j) {
    const FloatPixel* row = &image.at(i0, j0 + j);
    for (int i = 0; i < 4; ++i) {
      const float p[4] = {row[i].r, row[i].g, row[i].b, row[i].a};
      for (int c = 0; c < 4; ++c) acc[c] += w[j][i] * p[c];
    }
  }
  return FloatPixel{acc[0], acc[1], acc[2], acc[3]};
}

// The same sum over the first 3 x 3 taps, for weights whose last row and
// column are zero: leaving out a product 0 x p of a finite pixel leaves the
// sum bit for bit as it was. The four channels go through one vector lane
// each, with the same multiplications and additions in the same order.
#if defined(__SSE2__)
__m128 sumInsideTaps3(const FloatImage& image, int i0, int j0, const float w[4][4]) {
  __m128 acc = _mm_setzero_ps();
  for (int j = 0; j < 3; ++j) {
    const float* row = &image.at(i0, j0 + j).r;
    for (int i = 0; i < 3; ++i)
      acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(w[j][i]), _mm_loadu_ps(row + 4 * i)));
  }
  return acc;
}

// floor(v + 0.5) clamped to 0..255 per lane, as packFloatChannel does: after
// the clamp the values are not negative, where truncation is the floor.
uint32_t packLanes(__m128 v) {
  const __m128 f =
      _mm_min_ps(_mm_max_ps(_mm_add_ps(v, _mm_set1_ps(0.5f)), _mm_setzero_ps()), _mm_set1_ps(255.0f));
  alignas(16) int32_t c[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(c), _mm_cvttps_epi32(f));
  return packPixel(c[0], c[1], c[2], c[3]);
}
#endif

void tapWeights(const float wx[4], const float wy[4], float w[4][4]) {
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) w[j][i] = wy[j] * wx[i];
}

bool tapsInside(const FloatImage& image, int i0, int j0) {
  return image.pixels && i0 >= 0 && j0 >= 0 && i0 + 3 < image.width && j0 + 3 < image.height;
}

}  // namespace

FloatPixel FloatImage::sampleBSplineAtPixel(int x, int y) const {
  float wx[4], wy[4], w[4][4];
  const int i0 = axisTaps(x, wx), j0 = axisTaps(y, wy);
  tapWeights(wx, wy, w);
  if (tapsInside(*this, i0, j0)) return sumInsideTaps(*this, i0, j0, w);
  FloatPixel s{0.0f, 0.0f, 0.0f, 0.0f};
  for (int j = 0; pixels && j < 4; ++j) {
    const int row = j0 + j;
    if (row < 0 || row >= height) continue;
    for (int i = 0; i < 4; ++i) {
      const int col = i0 + i;
      if (col < 0 || col >= width) continue;
      const FloatPixel& p = at(col, row);
      s.r += w[j][i] * p.r;
      s.g += w[j][i] * p.g;
      s.b += w[j][i] * p.b;
      s.a += w[j][i] * p.a;
    }
  }
  return s;
}

void PackedImage::renderPreprocessedRegion(int mode, RegionRenderJob& job) const {
  job.inside = false;
  if (!job.destination) return;
  PackedImage& dst = *job.destination;
  const ImageRect& r = job.rect;
  if (!isValidPreprocessingMode(mode)) {
    dst.resize(0, 0);
    return;
  }
  dst.resize(r.width(), r.height());
  FloatImage own;
  FloatImage& grown = job.grown ? *job.grown : own;
  const ImageRect g{r.x0 - 2, r.x1 + 2, r.y0 - 2, r.y1 + 2};
  const bool inside = grown.extractInMode(mode, *this, g);
  const ChannelTransform::Channel* c = job.transform.channel;
  // Whole-pixel positions all fall on the same kernel fraction (exactly, for
  // any size a float counts in whole pixels), so the tap weights are worked
  // out once; the sums are those of sampleBSplineAtPixel.
  const bool sameFraction = dst.width < (1 << 22) && dst.height < (1 << 22);
  float wx[4], wy[4], w[4][4];
  const int firstTap = axisTaps(0, wx);
  axisTaps(0, wy);
  tapWeights(wx, wy, w);
  // Extracted pixels are always finite, so zero-weight taps can be skipped.
  [[maybe_unused]] const bool threeTaps = sameFraction && wx[3] == 0.0f && wy[3] == 0.0f;
#if defined(__SSE2__)
  // Alpha passes as it is: x 1 + 0 changes no finite value.
  const __m128 scale = _mm_setr_ps(c[0].scale, c[1].scale, c[2].scale, 1.0f);
  const __m128 offset = _mm_setr_ps(c[0].offset, c[1].offset, c[2].offset, 0.0f);
#endif
  // Processors with AVX smooth two pixels at a time, lane for lane alike.
  const bool pairs = threeTaps && matchKernelHasAvx();
  float w3[3][3], scales[4] = {c[0].scale, c[1].scale, c[2].scale, 1.0f},
                  offsets[4] = {c[0].offset, c[1].offset, c[2].offset, 0.0f};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) w3[j][i] = w[j][i];
  for (int y = 0; dst.pixels && y < dst.height; ++y) {
    uint32_t* out = &dst.at(0, y);
    const int j0 = y + firstTap;
    if (pairs && dst.width > 0 && tapsInside(grown, firstTap, j0) &&
        tapsInside(grown, dst.width - 1 + firstTap, j0)) {
      renderRowAvx(&grown.at(firstTap, j0), grown.width, w3, scales, offsets, out, dst.width);
      continue;
    }
    for (int x = 0; x < dst.width; ++x) {
      const int i0 = x + firstTap;
      const bool direct = sameFraction && tapsInside(grown, i0, j0);
#if defined(__SSE2__)
      if (threeTaps && direct) {
        out[x] = packLanes(_mm_add_ps(_mm_mul_ps(sumInsideTaps3(grown, i0, j0, w), scale), offset));
        continue;
      }
#endif
      const FloatPixel s = direct ? sumInsideTaps(grown, i0, j0, w) : grown.sampleBSplineAtPixel(x, y);
      out[x] = packPixel(packFloatChannel(s.r * c[0].scale + c[0].offset),
                         packFloatChannel(s.g * c[1].scale + c[1].offset),
                         packFloatChannel(s.b * c[2].scale + c[2].offset), packFloatChannel(s.a));
    }
  }
  job.inside = inside;
}
