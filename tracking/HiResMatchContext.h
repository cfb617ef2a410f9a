#pragma once
// The sub-pixel match error of a placed template against a frame, and its
// exact gradient. The frame area around the template is extracted once, in
// the marker's preprocessing mode, into a cache with a 2-pixel margin; each
// evaluation samples that cache under the placement with the cubic B-spline
// and compares it with the template's pixels, weighted by their alpha.
#include "tracking/CachedHiResMatcher.h"
#include "tracking/HiResMatchKernel.h"
#include "tracking/PackedImage.h"

// Partial derivatives by the twelve placement numbers, in the placement's order.
struct PlacementGradient {
  struct Channel {
    float gain = 0.0f;
    float bias = 0.0f;
  };
  float x0 = 0.0f;
  float y0 = 0.0f;
  ImagePoint xAxis;
  ImagePoint yAxis;
  Channel channel[3];
};

// Frame bounds within which a w x h template placed so must stay: the placed
// corners widened by max(w, h) + 1 on every side.
ImageBounds cacheBounds(int w, int h, const PlacementTransform& placement);

class HiResMatchContext {
 public:
  // Squared colour difference charged for a sample outside the frame.
  static constexpr float kOutsideDifference = 16386.0f;

  // The first evaluation reads the frame cache and the template into the
  // form its loops use; change them before it, or build again.
  float originX = 0.0f;  // frame pixel at which the cached area starts
  float originY = 0.0f;
  FloatImage frameCache;              // index n of a row holds frame column originX - 2 + n
  ImageBounds valid;                  // relative to the origin
  const FloatImage* templ = nullptr;  // w x h, no margin; alpha weights each pixel

  HiResMatchContext() = default;
  HiResMatchContext(const HiResMatchContext&) = delete;
  HiResMatchContext& operator=(const HiResMatchContext&) = delete;

  // Extracts the frame around the bounds (frame coordinates) in the mode.
  // Refuses (false, and every evaluation gives FLT_MAX) a mode outside
  // 0..6, non-finite bounds, or bounds far larger than a marker template.
  bool build(const PackedImage& frame, int mode, const ImageBounds& bounds, const FloatImage* templateImage);

  // 1 / (w x h x 195075), formed in double and rounded to float.
  float normaliser() const;
  // FLT_MAX when a corner pixel centre leaves the valid bounds.
  float error(const PlacementTransform& placement) const;
  // The error; adds scale x its gradient to the record (not cleared first).
  // FLT_MAX, adding nothing, when the bounds test fails.
  float errorAndGradient(const PlacementTransform& placement, PlacementGradient& gradient, float scale) const;

 private:
  bool placementInside(const PlacementTransform& placement) const;
  // The template's terms, made once per build (on the first evaluation)
  // for the loops of processors with AVX.
  void prepareLanes() const;

  mutable MatchTemplateTerms templateTerms_;
  mutable const FloatPixel* lanesOfTemplate_ = nullptr;
};
