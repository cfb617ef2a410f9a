#pragma once
// What the coarse search's image of the search area is made from: a frame
// rectangle, preprocessed, smoothed by the cubic B-spline and brought into the
// template's colour scale.
#include "tracking/PackedImage.h"

// Per colour channel, v becomes v x scale + offset.
struct ChannelTransform {
  struct Channel {
    float scale = 1.0f;
    float offset = 0.0f;
  };
  Channel channel[3];  // red, green, blue
};

struct RegionRenderJob {
  PackedImage* destination = nullptr;
  ImageRect rect;
  ChannelTransform transform;
  // Set by the rendering: whether the rectangle grown by the kernel's reach lay inside the frame.
  bool inside = false;
  // Where the frame around the rectangle is extracted; a caller that renders
  // often hands in one to reuse, else the rendering uses its own.
  FloatImage* grown = nullptr;
};

// Uniform cubic B-spline weights on four consecutive taps for a fraction t in [0, 1).
void bSplineWeights(float t, float w[4]);
