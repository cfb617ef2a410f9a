#include "tracking/HiResMatchContext.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>

#include "tracking/HiResMatchKernel.h"
#include "tracking/PixelLanes.h"
#include "tracking/PreprocessingMode.h"

namespace {

// Far beyond the area any placed marker template reaches (a 1024 x 1024
// frame cache); larger requests come from a run-away placement.
constexpr int64_t kMaxCachePixels = int64_t(1) << 20;

using Vec4 = PixelLanes;

// The four cubic B-spline weights of a fraction t at once, by Horner's rule:
// (1 - t)^3 / 6, (3t^3 - 6t^2 + 4) / 6, (-3t^3 + 3t^2 + 3t + 1) / 6, t^3 / 6.
inline Vec4 kernel(float t) {
  const Vec4 s = Vec4::splat(t);
  const Vec4 a = Vec4::set(-1.0f / 6, 3.0f / 6, -3.0f / 6, 1.0f / 6);
  const Vec4 b = Vec4::set(3.0f / 6, -6.0f / 6, 3.0f / 6, 0.0f);
  const Vec4 c = Vec4::set(-3.0f / 6, 0.0f, 3.0f / 6, 0.0f);
  const Vec4 d = Vec4::set(1.0f / 6, 4.0f / 6, 1.0f / 6, 0.0f);
  return ((a * s + b) * s + c) * s + d;
}
// Their derivatives: -(1 - t)^2 / 2, (3t^2 - 4t) / 2, (-3t^2 + 2t + 1) / 2, t^2 / 2.
inline Vec4 kernelSlope(float t) {
  const Vec4 s = Vec4::splat(t);
  const Vec4 a = Vec4::set(-0.5f, 1.5f, -1.5f, 0.5f);
  const Vec4 b = Vec4::set(1.0f, -2.0f, 1.0f, 0.0f);
  const Vec4 c = Vec4::set(-0.5f, 0.0f, 0.5f, 0.0f);
  return (a * s + b) * s + c;
}

// The four taps of a cache column from row l; those outside the cache are 0.
template <bool kChecked>
inline void columnTaps(const FloatImage& cache, int col, int l, Vec4 p[4]) {
  if (kChecked && (col < 0 || col >= cache.width)) {
    p[0] = p[1] = p[2] = p[3] = Vec4::zero();
    return;
  }
  const ptrdiff_t stride = 4 * ptrdiff_t(cache.width);
  const float* base = &cache.pixels[col].r;
  for (int j = 0; j < 4; ++j) {
    const int row = l + j;
    p[j] = kChecked && (row < 0 || row >= cache.height) ? Vec4::zero() : Vec4::load(base + stride * row);
  }
}

// Summed as a tree, so that the additions do not wait on each other.
inline Vec4 weighted(const Vec4 p[4], const Vec4 w[4]) {
  return (w[0] * p[0] + w[1] * p[1]) + (w[2] * p[2] + w[3] * p[3]);
}

inline void splatLanes(Vec4 v, Vec4 out[4]) {
  out[0] = v.lane<0>();
  out[1] = v.lane<1>();
  out[2] = v.lane<2>();
  out[3] = v.lane<3>();
}

// The B-spline sample at the cache taps from (k, l): each column weighted
// by the row weights, then the columns by the column weights (the order that
// sampleWithSlopes uses too, so that both give the same error).
template <bool kChecked>
inline Vec4 sampleValue(const FloatImage& cache, int k, int l, Vec4 wx, Vec4 wy) {
  Vec4 bx[4], by[4], col[4], c[4];
  splatLanes(wy, by);
  for (int i = 0; i < 4; ++i) {
    columnTaps<kChecked>(cache, k + i, l, col);
    c[i] = weighted(col, by);
  }
  splatLanes(wx, bx);
  return weighted(c, bx);
}

// The sample and its derivatives by the x and y of the sampled position,
// column by column so that the weights and sums stay in registers.
template <bool kChecked>
inline void sampleWithSlopes(const FloatImage& cache, int k, int l, Vec4 wx, Vec4 wy, Vec4 dx, Vec4 dy,
                             Vec4& s, Vec4& sx, Vec4& sy) {
  Vec4 by[4], bdy[4], col[4];
  splatLanes(wy, by);
  splatLanes(dy, bdy);
  Vec4 c[4], e[4], bx[4], bdx[4];
  for (int i = 0; i < 4; ++i) {
    columnTaps<kChecked>(cache, k + i, l, col);
    c[i] = weighted(col, by);
    e[i] = weighted(col, bdy);
  }
  splatLanes(wx, bx);
  splatLanes(dx, bdx);
  s = weighted(c, bx);
  sx = weighted(c, bdx);
  sy = weighted(e, bx);
}

// Where a template pixel centre falls in the cache.
struct CachePosition {
  int k, l;      // first taps
  float tx, ty;  // kernel fractions
};

inline CachePosition locate(float px, float py) {
  const float qx = px + 0.5f, qy = py + 0.5f;
  const int k = floorToInt(qx), l = floorToInt(qy);
  return CachePosition{k, l, qx - float(k), qy - float(l)};
}

inline bool tapsInside(const FloatImage& cache, int k, int l) {
  return k >= 0 && l >= 0 && k + 3 < cache.width && l + 3 < cache.height;
}

// The colour model as (1 / gain, -bias / gain) per colour lane; the alpha
// lane passes the sample as it is (x 1 + 0).
struct ColourMap {
  Vec4 scale, offset;
  explicit ColourMap(const PlacementTransform& p) {
    float inv[3], off[3];
    for (int c = 0; c < 3; ++c) {
      inv[c] = 1.0f / p.channel[c].gain;
      off[c] = -p.channel[c].bias / p.channel[c].gain;
    }
    scale = Vec4::set(inv[0], inv[1], inv[2], 1.0f);
    offset = Vec4::set(off[0], off[1], off[2], 0.0f);
  }
};

MatchKernelInput kernelInput(const FloatImage& cache, const FloatImage& templ, const PlacementTransform& p,
                             float ox, float oy, const ColourMap& map) {
  MatchKernelInput in;
  in.cache = &cache;
  in.templ = &templ;
  in.ox = ox;
  in.oy = oy;
  in.xx = p.xAxis.x;
  in.xy = p.xAxis.y;
  in.yx = p.yAxis.x;
  in.yy = p.yAxis.y;
  map.scale.store(in.scale);
  map.offset.store(in.offset);
  return in;
}

// One pixel's term a (d2 sa + K (1 - sa)) from the mapped sample z (alpha
// in its last lane) and the template pixel; diff receives z - T, colours only.
// (Coverages are scaled to 0..1 by multiplying with 1/255, which agrees
// with the division to float precision and keeps divisions out of the loop.)
constexpr float kPerCoverage = 1.0f / 255.0f;

inline float pixelTerm(Vec4 z, const FloatPixel& t, Vec4& diff, float& d2, float& a, float& sa) {
  diff = (z - Vec4::load(&t.r)).colours();
  d2 = (diff * diff).sum();
  a = t.a * kPerCoverage;
  sa = z.last() * kPerCoverage;
  return a * (d2 * sa + HiResMatchContext::kOutsideDifference * (1.0f - sa));
}

}  // namespace

void matchErrorAndGradientBaseline(const MatchKernelInput& in, MatchKernelSums& out) {
  const FloatImage& frameCache = *in.cache;
  const FloatImage& T = *in.templ;
  const float ox = in.ox, oy = in.oy;
  const Vec4 mapScale = Vec4::load(in.scale), mapOffset = Vec4::load(in.offset);
  float sum = 0.0f;
  // Sums of the term's slopes by the sampled x and y, plain and weighted by
  // the template column and row; and by the colour model.
  float ex = 0.0f, ey = 0.0f, exU = 0.0f, eyU = 0.0f, exV = 0.0f, eyV = 0.0f;
  Vec4 byGain = Vec4::zero(), byBias = Vec4::zero();
  for (int i = 0; i < T.height; ++i) {
    const float vi = float(i) + 0.5f;
    const FloatPixel* trow = &T.at(0, i);
    float rowEx = 0.0f, rowEy = 0.0f;
    for (int j = 0; j < T.width; ++j) {
      const float uj = float(j) + 0.5f;
      const CachePosition at = locate(ox + uj * in.xx + vi * in.yx, oy + uj * in.xy + vi * in.yy);
      const Vec4 wx = kernel(at.tx), wy = kernel(at.ty);
      const Vec4 dx = kernelSlope(at.tx), dy = kernelSlope(at.ty);
      Vec4 sv, sxv, syv;
      if (tapsInside(frameCache, at.k, at.l))
        sampleWithSlopes<false>(frameCache, at.k, at.l, wx, wy, dx, dy, sv, sxv, syv);
      else
        sampleWithSlopes<true>(frameCache, at.k, at.l, wx, wy, dx, dy, sv, sxv, syv);
      const Vec4 z = sv * mapScale + mapOffset;
      Vec4 diff;
      float d2, a, sa;
      sum += pixelTerm(z, trow[j], diff, d2, a, sa);
      // The term's slope by a colour sample c is a sa 2 diff_c / gain_c, by
      // the alpha sample a (d2 - K) / 255.
      const Vec4 q = Vec4::splat(a * sa * 2.0f) * diff * mapScale;  // alpha lane 0
      const Vec4 qs = q.withLast(a * (d2 - HiResMatchContext::kOutsideDifference) * kPerCoverage);
      const float tx = (qs * sxv).sum(), ty = (qs * syv).sum();
      rowEx += tx;
      rowEy += ty;
      exU += tx * uj;
      eyU += ty * uj;
      // dZ/dgain = -(S - bias) / gain^2 = -Z / gain, dZ/dbias = -1 / gain.
      byGain = byGain + q * z;
      byBias = byBias + q;
    }
    ex += rowEx;
    ey += rowEy;
    exV += rowEx * vi;
    eyV += rowEy * vi;
  }
  out.sum = sum;
  out.ex = ex;
  out.ey = ey;
  out.exU = exU;
  out.eyU = eyU;
  out.exV = exV;
  out.eyV = eyV;
  byGain.store(out.byGain);
  byBias.store(out.byBias);
}

float matchErrorBaseline(const MatchKernelInput& in) {
  const FloatImage& frameCache = *in.cache;
  const FloatImage& T = *in.templ;
  const Vec4 mapScale = Vec4::load(in.scale), mapOffset = Vec4::load(in.offset);
  float sum = 0.0f;
  for (int i = 0; i < T.height; ++i) {
    const float vi = float(i) + 0.5f;
    const FloatPixel* trow = &T.at(0, i);
    for (int j = 0; j < T.width; ++j) {
      const float uj = float(j) + 0.5f;
      const CachePosition at = locate(in.ox + uj * in.xx + vi * in.yx, in.oy + uj * in.xy + vi * in.yy);
      const Vec4 wx = kernel(at.tx), wy = kernel(at.ty);
      const Vec4 sv = tapsInside(frameCache, at.k, at.l) ? sampleValue<false>(frameCache, at.k, at.l, wx, wy)
                                                         : sampleValue<true>(frameCache, at.k, at.l, wx, wy);
      Vec4 diff;
      float d2, a, sa;
      sum += pixelTerm(sv * mapScale + mapOffset, trow[j], diff, d2, a, sa);
    }
  }
  return sum;
}

namespace {

void writeDegenerateTrace(const char* line, float size, int w, int h, const PlacementTransform& p,
                          float width, float height, float margin2) {
  std::ostream& out = std::cerr;
  out << "result_size: "
      << "rectSize(" << width << "," << height << ")"
      << "\n"
      << "templ_size: " << w << "x" << h << "\n"
      << "spatial_transform: "
      << "(x_axis="
      << "(" << p.xAxis.x << "," << p.xAxis.y << ")"
      << ", y_axis="
      << "(" << p.yAxis.x << "," << p.yAxis.y << ")"
      << ", origin="
      << "(" << p.x0 << "," << p.y0 << ")"
      << ")"
      << "\n"
      << line << size << "\n"
      << "margin*2=" << margin2 << "\n";
}

}  // namespace

ImageBounds cacheBounds(int w, int h, const PlacementTransform& placement) {
  const float m = float(std::max(w, h) + 1);
  ImagePoint c[4];
  placement.corners(w, h, c);
  float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
  for (const ImagePoint& p : c) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const ImageBounds b{minX - m, maxX + m, minY - m, maxY + m};
  const float width = b.xmax - b.xmin, height = b.ymax - b.ymin;
  if (2.0f * m >= width)
    writeDegenerateTrace("result.size().width=", width, w, h, placement, width, height, 2.0f * m);
  if (2.0f * m >= height)
    writeDegenerateTrace("result.size().height=", height, w, h, placement, width, height, 2.0f * m);
  return b;
}

bool HiResMatchContext::build(const PackedImage& frame, int mode, const ImageBounds& bounds,
                              const FloatImage* templateImage) {
  templ = nullptr;
  lanesOfTemplate_ = nullptr;
  const double xmin = std::floor(bounds.xmin), ymin = std::floor(bounds.ymin);
  const double xmax = std::ceil(bounds.xmax), ymax = std::ceil(bounds.ymax);
  const bool sane = std::fabs(xmin) < 1e8 && std::fabs(ymin) < 1e8 && std::fabs(xmax) < 1e8 &&
                    std::fabs(ymax) < 1e8 && xmax >= xmin && ymax >= ymin &&
                    (xmax - xmin + 4) * (ymax - ymin + 4) <= double(kMaxCachePixels);
  if (!sane || !isValidPreprocessingMode(mode)) {
    frameCache.resize(0, 0);
    return false;
  }
  const int ox = int(xmin), oy = int(ymin), x1 = int(xmax), y1 = int(ymax);
  frameCache.extractInMode(mode, frame, ImageRect{ox - 2, x1 + 2, oy - 2, y1 + 2});
  originX = float(ox);
  originY = float(oy);
  valid =
      ImageBounds{bounds.xmin - originX, bounds.xmax - originX, bounds.ymin - originY, bounds.ymax - originY};
  templ = templateImage;
  return true;
}

float HiResMatchContext::normaliser() const {
  if (!templ) return 0.0f;
  return float(1.0 / (double(templ->width) * double(templ->height) * 195075.0));
}

bool HiResMatchContext::placementInside(const PlacementTransform& p) const {
  if (!templ || !templ->pixels || templ->width <= 0 || templ->height <= 0) return false;
  const float ox = p.x0 - originX, oy = p.y0 - originY;
  const float w = float(templ->width), h = float(templ->height);
  const float us[4] = {0.5f, w - 0.5f, w - 0.5f, 0.5f};
  const float vs[4] = {0.5f, 0.5f, h - 0.5f, h - 0.5f};
  for (int c = 0; c < 4; ++c) {
    const float x = ox + us[c] * p.xAxis.x + vs[c] * p.yAxis.x;
    const float y = oy + us[c] * p.xAxis.y + vs[c] * p.yAxis.y;
    if (!valid.contains(x, y)) return false;
  }
  return true;
}

void HiResMatchContext::prepareLanes() const {
  if (lanesOfTemplate_ == templ->pixels && templateTerms_.width == templ->width &&
      templateTerms_.height == templ->height)
    return;
  templateTerms_.assign(*templ);
  lanesOfTemplate_ = templ->pixels;
}

float HiResMatchContext::error(const PlacementTransform& p) const {
  if (!placementInside(p)) return FLT_MAX;
  const float ox = p.x0 - originX, oy = p.y0 - originY;
  const ColourMap map(p);
  const FloatImage& T = *templ;
  const MatchKernelInput in = kernelInput(frameCache, T, p, ox, oy, map);
  float sum;
  if (matchKernelHasAvx()) {
    prepareLanes();
    sum = matchErrorLanes(in, templateTerms_);
  } else {
    sum = matchErrorBaseline(in);
  }
  return sum * normaliser();
}

float HiResMatchContext::errorAndGradient(const PlacementTransform& p, PlacementGradient& g,
                                          float scale) const {
  if (!placementInside(p)) return FLT_MAX;
  const float ox = p.x0 - originX, oy = p.y0 - originY;
  const ColourMap map(p);
  const FloatImage& T = *templ;
  const MatchKernelInput in = kernelInput(frameCache, T, p, ox, oy, map);
  MatchKernelSums sums;
  if (matchKernelHasAvx()) {
    prepareLanes();
    matchErrorAndGradientLanes(in, templateTerms_, sums);
  } else {
    matchErrorAndGradientBaseline(in, sums);
  }
  const float sum = sums.sum, ex = sums.ex, ey = sums.ey, exU = sums.exU, eyU = sums.eyU, exV = sums.exV,
              eyV = sums.eyV;
  const float n = normaliser(), k = n * scale;
  g.x0 += ex * k;
  g.y0 += ey * k;
  g.xAxis.x += exU * k;
  g.xAxis.y += eyU * k;
  g.yAxis.x += exV * k;
  g.yAxis.y += eyV * k;
  for (int c = 0; c < 3; ++c) {
    g.channel[c].gain -= sums.byGain[c] * k;
    g.channel[c].bias -= sums.byBias[c] * k;
  }
  return sum * n;
}
