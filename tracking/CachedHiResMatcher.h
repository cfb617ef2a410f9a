#pragma once
// A marker's template as the sub-pixel matcher holds it, the affine placement
// that lays it onto a frame with a per-channel colour model, the frame region
// that a placed template touches, and the cubic B-spline sampler that reads
// the frame back into template coordinates.
#include "tracking/PackedImage.h"

struct ImagePoint {
  float x = 0;
  float y = 0;
};

// Image colour = gain x template colour + bias, per channel.
struct ChannelModel {
  float gain = 1.0f;
  float bias = 0.0f;
};

// Template point (u, v) lands on image point origin + u xAxis + v yAxis.
// The default is the identity with gains 1 and biases 0.
struct PlacementTransform {
  float x0 = 0.0f;
  float y0 = 0.0f;
  ImagePoint xAxis{1.0f, 0.0f};
  ImagePoint yAxis{0.0f, 1.0f};
  ChannelModel channel[3];  // red, green, blue

  float determinant() const { return xAxis.x * yAxis.y - xAxis.y * yAxis.x; }
  // A placement that squashes the template onto a line or a point (or has a
  // non-finite determinant) cannot be inverted.
  bool isInvertible() const;
  ImagePoint apply(float u, float v) const {
    return ImagePoint{x0 + xAxis.x * u + yAxis.x * v, y0 + xAxis.y * u + yAxis.y * v};
  }
  // The inverse affine map (origin and axes; the colour model is the
  // default). Refused, leaving `out` as it was, when not invertible.
  bool inverse(PlacementTransform& out) const;
  // Bounds of the rectangle's extreme pixel centres pushed 0.001 outwards.
  ImageBounds boundingBox(const ImageRect& rect) const;
  // The images of (0, 0), (w, 0), (w, h) and (0, h), in this order.
  void corners(int w, int h, ImagePoint out[4]) const;
};

// The rectangle grown by the two pixels of cubic-kernel support on every side.
ImageRect supportRect(const ImageRect& rect);

// The whole-pixel frame rectangle that holds a real bounding box.
struct SourceRegion {
  ImageRect rect;
  float originX = 0.0f;
  float originY = 0.0f;
  ImageBounds relative;  // the box, relative to the origin

  SourceRegion() = default;
  explicit SourceRegion(const ImageBounds& box);
  ImageRect supportRect() const { return ::supportRect(rect); }
};

// Reads an extracted frame (covering the region's support rectangle) at the
// images of template pixel centres, through the inverse colour model. The
// sampler refers to the extracted image; it must outlive the sampler.
class BSplineSampler {
 public:
  BSplineSampler(const FloatImage& source, const SourceRegion& region, const PlacementTransform& placement);

  // Red, green and blue in template colours; alpha as summed.
  FloatPixel sample(int u, int v) const;
  // Whether the centre of template pixel (u, v) lies in the region's box.
  bool contains(int u, int v) const;

 private:
  const FloatImage* source_;
  float ox_, oy_;
  float xx_, xy_, yx_, yy_;
  ImageBounds box_;
  ChannelModel model_[3];
  float inverseScale_[3];
  float inverseOffset_[3];
};

// The rectangle's template pixels into `out`, channels clamped to 0..255.
void sampleGrid(const BSplineSampler& sampler, const ImageRect& rect, FloatImage& out);

// Cubic B-spline sampling, the matcher's kernel.
struct BSplineWeighting {};

// For a template of W x H pixels: `reference` and `initial` of
// (W + 4) x (H + 4) with template pixel (u, v) at (u + 2, v + 2), and `cache`,
// the reference's interior (W x H) that the match error compares.
template <class Weighting>
class CachedHiResMatcher {
 public:
  FloatImage reference;
  FloatImage initial;
  FloatImage cache;
  ImagePoint hotSpot;  // the tracked point in template coordinates

  int templateWidth() const { return reference.width > 4 ? reference.width - 4 : 0; }
  int templateHeight() const { return reference.height > 4 ? reference.height - 4 : 0; }
  bool hasTemplate() const { return templateWidth() > 0 && templateHeight() > 0 && reference.pixels; }

  // Rebuilds the cache after a change of the reference.
  void updateCache();
};

extern template class CachedHiResMatcher<BSplineWeighting>;
using TemplateMatcher = CachedHiResMatcher<BSplineWeighting>;

// Cubic convolution (Catmull-Rom, a = -1/2) weights on four taps for t in [0, 1).
inline void catmullRomWeights(float t, float w[4]) {
  const float t2 = t * t, t3 = t2 * t, u = 1.0f - t;
  w[0] = -0.5f * t * u * u;
  w[1] = 1.5f * t3 - 2.5f * t2 + 1.0f;
  w[2] = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
  w[3] = -0.5f * t2 * u;
}
