#pragma once
// Synthetic camera frames for the sub-pixel tracking tests: a coloured,
// asymmetric blob (so that its angle and scale can be told) on a dark
// background, integrated over each pixel's area, with camera noise.
#include <algorithm>
#include <cmath>
#include <random>

#include "tracking/PackedImage.h"

namespace pvtrack {

struct BlobPose {
  double x = 0;  // image position of the blob's centre
  double y = 0;
  double angle = 0;  // radians
  double scale = 1;
};

// Intensities of the blob's two parts at a point of the blob's own frame.
inline void blobParts(double a, double b, double& main, double& satellite) {
  main = std::exp(-(a * a / (2 * 2.6 * 2.6) + b * b / (2 * 1.8 * 1.8)));
  const double da = a - 3.2, db = b + 2.1;
  satellite = std::exp(-(da * da + db * db) / (2 * 1.3 * 1.3));
}

// A w x h frame with the blob at the pose; noise of the given standard
// deviation (in 8-bit steps) from the seed; 4 x 4 samples per pixel.
inline PackedImage blobFrame(int w, int h, const BlobPose& pose, double noise, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss(0.0, noise);
  const double c = std::cos(pose.angle), s = std::sin(pose.angle);
  const double mainColour[3] = {200, 170, 140}, satelliteColour[3] = {50, 90, 120},
               background[3] = {30, 40, 50};
  PackedImage frame(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sumMain = 0, sumSatellite = 0;
      // Beyond 12 blob radii both parts are far below an 8-bit step.
      const double far = 12.0 * 2.6 * pose.scale;
      const bool near = std::fabs(x + 0.5 - pose.x) < far && std::fabs(y + 0.5 - pose.y) < far;
      for (int sy = 0; near && sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const double px = x + (sx + 0.5) / 4 - pose.x, py = y + (sy + 0.5) / 4 - pose.y;
          // Into the blob's frame: undo the rotation, then the scale.
          const double a = (c * px + s * py) / pose.scale, b = (-s * px + c * py) / pose.scale;
          double m, t;
          blobParts(a, b, m, t);
          sumMain += m;
          sumSatellite += t;
        }
      int ch[3];
      for (int k = 0; k < 3; ++k) {
        const double v = background[k] + mainColour[k] * sumMain / 16 +
                         satelliteColour[k] * sumSatellite / 16 + (noise > 0 ? gauss(rng) : 0.0);
        ch[k] = std::max(0, std::min(255, int(std::floor(v + 0.5))));
      }
      frame.at(x, y) = packPixel(ch[0], ch[1], ch[2], 255);
    }
  return frame;
}

// Smooth colour shading without noise, with varied alpha when asked.
inline PackedImage shadedFrame(int w, int h, bool variedAlpha) {
  PackedImage frame(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int r = int(128 + 90 * std::sin(x * 0.23 + y * 0.07));
      const int g = int(120 + 80 * std::sin(x * 0.11 - y * 0.19 + 1.0));
      const int b = int(110 + 70 * std::cos(x * 0.17 + y * 0.13));
      const int a = variedAlpha ? int(200 + 55 * std::sin(x * 0.31 + y * 0.29)) : 255;
      frame.at(x, y) = packPixel(r, g, b, a);
    }
  return frame;
}

}  // namespace pvtrack
