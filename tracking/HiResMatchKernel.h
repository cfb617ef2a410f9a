#pragma once
// The per-pixel loops of the sub-pixel match error. On processors with AVX
// each pixel is sampled from its 4 x 4 taps with all four channels of two tap
// columns in one 256-bit register, whatever the placement; its colour terms
// and slopes then go eight template pixels of a row side by side, one in
// each lane. Every lane does exactly the operations of the one-pixel loop in
// HiResMatchContext.cpp, in the same order, and the sums take the pixels in
// the same order, so both give the same bits.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tracking/PackedImage.h"

struct MatchKernelInput {
  const FloatImage* cache = nullptr;
  const FloatImage* templ = nullptr;
  float ox = 0, oy = 0;           // placement origin relative to the cache origin
  float xx = 0, xy = 0;           // x axis
  float yx = 0, yy = 0;           // y axis
  float scale[4] = {1, 1, 1, 1};  // colour model per lane (alpha x 1 + 0)
  float offset[4] = {0, 0, 0, 0};
};

struct MatchKernelSums {
  float sum = 0;
  float ex = 0, ey = 0, exU = 0, eyU = 0, exV = 0, eyV = 0;
  float byGain[4] = {0, 0, 0, 0};
  float byBias[4] = {0, 0, 0, 0};
};

// The template's own terms, made once per template: its colours and its
// coverage (alpha / 255) as planes, rows padded with zeros to whole blocks
// of eight pixels.
struct MatchTemplateTerms {
  int width = 0, height = 0;
  ptrdiff_t stride = 0;  // floats per row
  std::vector<float> data;

  void assign(const FloatImage& templ);
  // 0..2 the colours, 3 the coverage.
  const float* plane(int channel) const { return data.data() + channel * stride * height; }
};

// The one-pixel loops, for every processor.
float matchErrorBaseline(const MatchKernelInput& in);
void matchErrorAndGradientBaseline(const MatchKernelInput& in, MatchKernelSums& out);

// Whether this processor (and its operating system) runs the AVX loops.
bool matchKernelHasAvx();
// The sum of the pixel terms, and with it the sums of their slopes, over
// the frame cache in.cache and the terms of the template in.templ (which the
// loops do not read).
float matchErrorLanes(const MatchKernelInput& in, const MatchTemplateTerms& templ);
void matchErrorAndGradientLanes(const MatchKernelInput& in, const MatchTemplateTerms& templ,
                                MatchKernelSums& out);
// The same straight from in.cache and in.templ (its terms made on the way).
float matchErrorAvx(const MatchKernelInput& in);
void matchErrorAndGradientAvx(const MatchKernelInput& in, MatchKernelSums& out);

// One row of the smoothed search window, two pixels at a time: output pixel x
// is the sum, row by row and tap by tap, of w[j][i] x taps[j x stride + x + i]
// (all inside), through the channel transform (scale, offset per lane),
// rounded and clamped as the one-pixel path of the region rendering does.
void renderRowAvx(const FloatPixel* taps, ptrdiff_t stride, const float w[3][3], const float scale[4],
                  const float offset[4], uint32_t* out, int count);

// One row of the template warp: pixel j is the Catmull-Rom sample of the
// margin image at template point (u[j], v[j]) through the colour model (x
// gain + bias per lane), packed as packFloatChannel packs, or 0 where the
// point lies outside the template; as the one-pixel path of the warp.
void warpRowAvx(const FloatImage& ref, const float* u, const float* v, int n, const float gain[4],
                const float bias[4], uint32_t* out);

// The template points under the centres of pixels left .. left + n - 1 of
// one row (centre y Y) of the warp: u = (yy dx - yx dy) / det and
// v = (xx dy - xy dx) / det with (dx, dy) = centre - (x0, y0).
struct WarpRowMap {
  int left = 0;
  float Y = 0, x0 = 0, y0 = 0, xx = 0, xy = 0, yx = 0, yy = 0, det = 1;
};
void warpMapRowAvx(const WarpRowMap& m, float* u, float* v, int n);
