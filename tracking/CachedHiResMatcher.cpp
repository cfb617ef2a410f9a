/*
 * Maps template pixels onto a frame and resamples the frame back into template coordinates. A
 * placement's bounding box becomes a SourceRegion of whole pixels, whose support rectangle is the
 * part of the frame to extract. BSplineSampler then reads that extract at placed pixel centres and
 * undoes the colour model, and sampleGrid() stores the clamped results. The sampler's tap indices
 * rely on the extract starting exactly two pixels before the region's origin. Separately,
 * updateCache() copies the interior of the reference into the cache.
 */
#include "tracking/CachedHiResMatcher.h"

#include <algorithm>
#include <cmath>

#include "tracking/RegionRenderJob.h"

namespace {

// Float bounds to int, with out-of-range and NaN values held to a range that
// no image reaches, so the conversion is always defined.
int boundToInt(double v) {
  constexpr double kLimit = 1.0e9;
  // Written as a negated comparison so that NaN, which fails every ordering test, lands here too
  // and becomes 0.
  if (!(v > -kLimit)) return v != v ? 0 : -int(kLimit);
  if (v > kLimit) return int(kLimit);
  return int(v);
}

float clampChannel(float v) { return v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v); }

bool tapsInside(const FloatImage& image, int i0, int j0) {
  return image.pixels && i0 >= 0 && j0 >= 0 && i0 + 3 < image.width && j0 + 3 < image.height;
}

}  // namespace

// ---- PlacementTransform ----

bool PlacementTransform::isInvertible() const {
  const float det = determinant();
  // NaN compares unequal to 0, so the finiteness test is what rejects it.
  return det != 0.0f && std::isfinite(det);
}

bool PlacementTransform::inverse(PlacementTransform& out) const {
  if (!isInvertible()) return false;
  const float det = determinant();
  // Built in a local, so `out` may be this very object. With origin (10, 0) and both axes scaled
  // by 2, det is 4 and the inverse origin x is -(10 x 2) / 4 = -5; image x 14 then returns to 14 /
  // 2 - 5 = 2.
  PlacementTransform inv;
  inv.xAxis = ImagePoint{yAxis.y / det, -xAxis.y / det};
  inv.yAxis = ImagePoint{-yAxis.x / det, xAxis.x / det};
  inv.x0 = -(x0 * yAxis.y - y0 * yAxis.x) / det;
  inv.y0 = (x0 * xAxis.y - y0 * xAxis.x) / det;
  out = inv;
  return true;
}

ImageBounds PlacementTransform::boundingBox(const ImageRect& rect) const {
  // x1 is exclusive: columns 0 to 4 give u from 0.499 to 3.501. An affine map takes its extremes
  // at corners, so four points are enough.
  const float xs[2] = {float(rect.x0) + 0.5f - 0.001f, float(rect.x1 - 1) + 0.5f + 0.001f};
  const float ys[2] = {float(rect.y0) + 0.5f - 0.001f, float(rect.y1 - 1) + 0.5f + 0.001f};
  ImageBounds b;
  bool first = true;
  for (float v : ys)
    for (float u : xs) {
      const ImagePoint p = apply(u, v);
      if (first) {
        b.xmin = b.xmax = p.x;
        b.ymin = b.ymax = p.y;
        first = false;
        continue;
      }
      b.xmin = std::min(b.xmin, p.x);
      b.xmax = std::max(b.xmax, p.x);
      b.ymin = std::min(b.ymin, p.y);
      b.ymax = std::max(b.ymax, p.y);
    }
  return b;
}

void PlacementTransform::corners(int w, int h, ImagePoint out[4]) const {
  out[0] = apply(0.0f, 0.0f);
  out[1] = apply(float(w), 0.0f);
  out[2] = apply(float(w), float(h));
  out[3] = apply(0.0f, float(h));
}

// ---- Regions ----

ImageRect supportRect(const ImageRect& r) {
  ImageRect s;
  // For x0 = 10 and x1 = 20 this gives floor(8.5) = 8 and ceil(21.5) = 22.
  s.x0 = boundToInt(std::floor(double(r.x0) - 0.5 - 1.0));
  s.x1 = boundToInt(std::ceil(double(r.x1) - 0.5 + 2.0));
  s.y0 = boundToInt(std::floor(double(r.y0) - 0.5 - 1.0));
  s.y1 = boundToInt(std::ceil(double(r.y1) - 0.5 + 2.0));
  return s;
}

SourceRegion::SourceRegion(const ImageBounds& box) {
  rect.x0 = boundToInt(std::floor(box.xmin));
  rect.x1 = boundToInt(std::ceil(box.xmax));
  rect.y0 = boundToInt(std::floor(box.ymin));
  rect.y1 = boundToInt(std::ceil(box.ymax));
  // Positions are kept relative to this whole-pixel origin: a box from 10.3 to 19.6 has rect 10 to
  // 20 and relative bounds 0.3 to 9.6.
  originX = float(rect.x0);
  originY = float(rect.y0);
  relative = ImageBounds{box.xmin - originX, box.xmax - originX, box.ymin - originY, box.ymax - originY};
}

// ---- BSplineSampler ----

BSplineSampler::BSplineSampler(const FloatImage& source, const SourceRegion& region,
                               const PlacementTransform& placement)
    : source_(&source),
      ox_(placement.x0 - region.originX),
      oy_(placement.y0 - region.originY),
      xx_(placement.xAxis.x),
      xy_(placement.xAxis.y),
      yx_(placement.yAxis.x),
      yy_(placement.yAxis.y),
      box_(region.relative) {
  for (int c = 0; c < 3; ++c) {
    model_[c] = placement.channel[c];
    // Inverts c = gain t + bias as t = c / gain - bias / gain, so the gain must not be 0. With
    // gain 2 and bias 10, colour 110 gives 55 - 5 = 50.
    inverseScale_[c] = 1.0f / model_[c].gain;
    inverseOffset_[c] = -model_[c].bias / model_[c].gain;
  }
}

FloatPixel BSplineSampler::sample(int u, int v) const {
  const float cu = float(u) + 0.5f, cv = float(v) + 0.5f;
  // The final 0.5 turns a region position into the first tap's index: +2 for the support margin,
  // -0.5 for pixel centres, -1 for the tap before. Position 3.0 gives 3.5, so taps 3 to 6, centred
  // at 1.5 to 4.5 in the region, with fraction 0.5.
  const float x = ox_ + xx_ * cu + yx_ * cv + 0.5f;
  const float y = oy_ + xy_ * cu + yy_ * cv + 0.5f;
  const float fi = std::floor(x), fj = std::floor(y);
  float wx[4], wy[4];
  bSplineWeights(x - fi, wx);
  bSplineWeights(y - fj, wy);
  const int i0 = boundToInt(fi), j0 = boundToInt(fj);
  const FloatImage& src = *source_;
  const bool inside = tapsInside(src, i0, j0);
  float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int j = 0; j < 4; ++j) {
    const int row = j0 + j;
    // Taps off the image add nothing and the weights are not rescaled, so alpha fades towards 0 at
    // the border.
    if (!inside && (!src.pixels || row < 0 || row >= src.height)) continue;
    for (int i = 0; i < 4; ++i) {
      const int col = i0 + i;
      if (!inside && (col < 0 || col >= src.width)) continue;
      const FloatPixel& p = src.at(col, row);
      const float w = wx[i] * wy[j];
      acc[0] += w * p.r;
      acc[1] += w * p.g;
      acc[2] += w * p.b;
      acc[3] += w * p.a;
    }
  }
  return FloatPixel{acc[0] * inverseScale_[0] + inverseOffset_[0],
                    acc[1] * inverseScale_[1] + inverseOffset_[1],
                    acc[2] * inverseScale_[2] + inverseOffset_[2], acc[3]};
}

bool BSplineSampler::contains(int u, int v) const {
  const float cu = float(u) + 0.5f, cv = float(v) + 0.5f;
  // No 0.5 shift here, since the box is in region positions, not tap indices.
  return box_.contains(ox_ + xx_ * cu + yx_ * cv, oy_ + xy_ * cu + yy_ * cv);
}

void sampleGrid(const BSplineSampler& sampler, const ImageRect& rect, FloatImage& out) {
  // `out` must not be the sampler's source, which is still being read while this is filled. Its
  // pixel (0, 0) is template pixel (rect.x0, rect.y0).
  out.resize(rect.width(), rect.height());
  for (int i = 0; out.pixels && i < out.height; ++i)
    for (int j = 0; j < out.width; ++j) {
      const FloatPixel s = sampler.sample(rect.x0 + j, rect.y0 + i);
      out.at(j, i) = FloatPixel{clampChannel(s.r), clampChannel(s.g), clampChannel(s.b), clampChannel(s.a)};
    }
}

// ---- CachedHiResMatcher ----

template <class Weighting>
void CachedHiResMatcher<Weighting>::updateCache() {
  // A 24 x 20 reference gives a 20 x 16 cache; a side of 4 or less gives size 0 and nothing is
  // copied.
  const int w = templateWidth(), h = templateHeight();
  cache.resize(w, h);
  // At a resolution factor of 1 every cache pixel sits on a reference pixel
  // centre, where the Catmull-Rom weights are 0, 1, 0, 0: the pixel itself.
  for (int v = 0; cache.pixels && v < h; ++v)
    for (int u = 0; u < w; ++u) cache.at(u, v) = reference.at(u + 2, v + 2);
}

// Pairs with the header's extern declaration; updateCache() is defined only here, so another
// weighting needs its own instantiation in this place.
template class CachedHiResMatcher<BSplineWeighting>;
