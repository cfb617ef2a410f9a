#include "toolkit/math/VtReferenceFrame.h"

#include <gtest/gtest.h>

#include "toolkit/math/VtInterpolate.h"

namespace {

// The corners and the centre of the frame land where the image's pixels
// are: x = 0 half a pixel inside the left edge, y = 0 (the top) half a
// pixel below the top buffer row's upper edge.
TEST(VtReferenceFrame, MapsTheFrameOntoTheImage) {
  struct Case {
    float x, y;
    int w, h;
    float px, py;
  } cases[] = {
      {0, 0, 320, 240, 0.5f, 239.5f},
      {512, 440, 320, 240, 320.5f, -0.5f},
      {256, 220, 320, 240, 160.5f, 119.5f},
      {256, 220, 512, 440, 256.5f, 219.5f},
      {1.6f, 1.83333333f, 320, 240, 1.5f, 238.5f},
  };
  for (const Case& c : cases) {
    float px, py;
    VtReferenceToImage(c.x, c.y, c.w, c.h, 0.0f, px, py);
    EXPECT_NEAR(px, c.px, 1e-4f) << c.x << " " << c.y;
    EXPECT_NEAR(py, c.py, 1e-4f) << c.x << " " << c.y;
  }
}

// A pixel centre of the picture, row r from the top, is the reference
// point of glob finding: (i * 512 / w, r * 440 / h).
TEST(VtReferenceFrame, PixelCentresMatchGlobPositions) {
  const int w = 160, h = 120;
  for (int i : {0, 7, 159})
    for (int r : {0, 33, 119}) {
      float x, y;
      VtImageToReference(float(i) + 0.5f, float(h - r) - 0.5f, w, h, 0.0f, x, y);
      EXPECT_NEAR(x, i * 512.0f / w, 1e-3f);
      EXPECT_NEAR(y, r * 440.0f / h, 1e-3f);
    }
}

TEST(VtReferenceFrame, RoundTripsWithAndWithoutLens) {
  for (float k : {0.0f, 1e-6f, -5e-7f})
    for (float x : {10.0f, 256.0f, 480.0f})
      for (float y : {5.0f, 256.0f, 430.0f}) {
        float px, py, bx, by;
        VtReferenceToImage(x, y, 640, 480, k, px, py);
        VtImageToReference(px, py, 640, 480, k, bx, by);
        EXPECT_NEAR(bx, x, 2e-3f) << k;
        EXPECT_NEAR(by, y, 2e-3f) << k;
      }
}

// With a lens the distortion is applied before the pixel mapping.
TEST(VtReferenceFrame, AppliesTheLensFirst) {
  const float k = 3e-6f;
  float dx = 400, dy = 100;
  VtDistortRadial512(dx, dy, k);
  float px, py, qx, qy;
  VtReferenceToImage(400, 100, 320, 240, k, px, py);
  VtReferenceToImage(dx, dy, 320, 240, 0.0f, qx, qy);
  EXPECT_FLOAT_EQ(px, qx);
  EXPECT_FLOAT_EQ(py, qy);
  EXPECT_NE(px, 400 * 320 / 512.0f + 0.5f);
}

}  // namespace
