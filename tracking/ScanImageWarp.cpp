// The template warped by its placement into the upright packed image of the
// coarse search.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tracking/CachedHiResMatcher.h"
#include "tracking/HiResMatchKernel.h"
#include "tracking/PixelLanes.h"
#include "tracking/ScanImage.h"

namespace {

// Larger than any placed marker template can sensibly be; a placement that
// asks for more (a scale run away) gets an empty image, not a huge buffer.
constexpr int64_t kMaxWarpPixels = int64_t(1) << 22;

// One weighted sum of four pixels, as a tree.
inline PixelLanes weighted(const PixelLanes p[4], const PixelLanes w[4]) {
  return (w[0] * p[0] + w[1] * p[1]) + (w[2] * p[2] + w[3] * p[3]);
}

// Catmull-Rom sample of the margin image at template coordinates (u, v);
// taps outside the image contribute nothing. Columns first, then rows.
FloatPixel sampleCatmullRom(const FloatImage& ref, float u, float v) {
  // u and v lie inside the template, so the floor stays in the int range.
  const int k = floorToInt(u + 0.5f), l = floorToInt(v + 0.5f);
  float wu[4], wv[4];
  catmullRomWeights(u + 0.5f - float(k), wu);
  catmullRomWeights(v + 0.5f - float(l), wv);
  const bool inside = k >= 0 && l >= 0 && k + 3 < ref.width && l + 3 < ref.height;
  PixelLanes bu[4], bv[4], col[4], c[4];
  for (int i = 0; i < 4; ++i) {
    bu[i] = PixelLanes::splat(wu[i]);
    bv[i] = PixelLanes::splat(wv[i]);
  }
  for (int i = 0; i < 4; ++i) {
    const int x = k + i;
    for (int j = 0; j < 4; ++j) {
      const int y = l + j;
      const bool there = inside || (x >= 0 && y >= 0 && x < ref.width && y < ref.height);
      col[j] = there ? PixelLanes::load(&ref.at(x, y).r) : PixelLanes::zero();
    }
    c[i] = weighted(col, bv);
  }
  float s[4];
  weighted(c, bu).store(s);
  return FloatPixel{s[0], s[1], s[2], s[3]};
}

}  // namespace

void ScanImage::warpFrom(const FloatImage& reference, float hotSpotX, float hotSpotY,
                         const PlacementTransform& placement) {
  const int w = reference.width > 4 ? reference.width - 4 : 0;
  const int h = reference.height > 4 ? reference.height - 4 : 0;
  const ImagePoint hot = placement.apply(hotSpotX, hotSpotY);
  originX = hot.x;
  originY = hot.y;
  const float det = placement.determinant();
  if (!placement.isInvertible() || w == 0 || h == 0 || !reference.pixels) {
    resize(0, 0);
    return;
  }
  const ImagePoint c[4] = {placement.apply(0.0f, 0.0f), placement.apply(float(w), 0.0f),
                           placement.apply(0.0f, float(h)), placement.apply(float(w), float(h))};
  float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
  for (const ImagePoint& p : c) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const double left = std::floor(minX + 0.0001f), right = std::ceil(maxX - 0.0001f);
  const double top = std::floor(minY + 0.0001f), bottom = std::ceil(maxY - 0.0001f);
  // Also refuses NaN corners: every comparison with them fails.
  if (!(right - left >= 0 && bottom - top >= 0 &&
        (right - left) * (bottom - top) <= double(kMaxWarpPixels)) ||
      !(std::fabs(left) < 1e9 && std::fabs(top) < 1e9)) {
    resize(0, 0);
    return;
  }
  const int x0 = int(left), y0 = int(top);
  resize(int(right - left), int(bottom - top));
  const float fw = float(w), fh = float(h);
  const ChannelModel* m = placement.channel;
  auto pack = [&](const FloatPixel& s) {
    return packPixel(packFloatChannel(s.r * m[0].gain + m[0].bias),
                     packFloatChannel(s.g * m[1].gain + m[1].bias),
                     packFloatChannel(s.b * m[2].gain + m[2].bias), packFloatChannel(s.a));
  };
  // Processors with AVX map a row back eight pixels at a time and sample and
  // pack it pixel by pixel, lane for lane alike.
  if (matchKernelHasAvx()) {
    // A marker's rows fit on the stack; only a far wider warp takes buffers.
    constexpr int kStackRow = 256;
    float stackU[kStackRow], stackV[kStackRow];
    VtDArray<float> heapU, heapV;
    float *us = stackU, *vs = stackV;
    if (width > kStackRow) {
      heapU.setCount(width);
      heapV.setCount(width);
      us = heapU.begin();
      vs = heapV.begin();
    }
    WarpRowMap map;
    map.left = x0;
    map.x0 = placement.x0;
    map.y0 = placement.y0;
    map.xx = placement.xAxis.x;
    map.xy = placement.xAxis.y;
    map.yx = placement.yAxis.x;
    map.yy = placement.yAxis.y;
    map.det = det;
    const float gain[4] = {m[0].gain, m[1].gain, m[2].gain, 1.0f};
    const float bias[4] = {m[0].bias, m[1].bias, m[2].bias, 0.0f};
    for (int i = 0; i < height; ++i) {
      map.Y = float(y0 + i) + 0.5f;
      warpMapRowAvx(map, us, vs, width);
      warpRowAvx(reference, us, vs, width, gain, bias, &at(0, i));
    }
  } else {
    for (int i = 0; i < height; ++i) {
      const float Y = float(y0 + i) + 0.5f;
      for (int j = 0; j < width; ++j) {
        const float X = float(x0 + j) + 0.5f;
        const float dx = X - placement.x0, dy = Y - placement.y0;
        const float u = (placement.yAxis.y * dx - placement.yAxis.x * dy) / det;
        const float v = (placement.xAxis.x * dy - placement.xAxis.y * dx) / det;
        const bool in = u >= 0.0f && u < fw && v >= 0.0f && v < fh;
        at(j, i) = in ? pack(sampleCatmullRom(reference, u, v)) : 0u;
      }
    }
  }
  originX = hot.x - float(x0);
  originY = hot.y - float(y0);
}
