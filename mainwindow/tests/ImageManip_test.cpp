// The offset that centres the view on a normalised point of the image.
#include "mainwindow/ImageManip.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageManip, OffsetRoundsHalfUpFromTheCentre) {
  struct Case {
    float cx, cy, zoom, yScale;
    int width, height, x, y;
  };
  const Case cases[] = {
      {0.25f, 0.5f, 2.0f, 1.0f, 640, 480, 320, 0},
      {0.5f, 0.5f, 1.0f, 1.0f, 640, 480, 0, 0},
      {0.75f, 0.25f, 1.0f, 2.0f, 640, 480, -160, 240},
      {0.5f, 0.0f, 1.0f, 1.0f, 3, 3, 0, 2},  // 1.5 rounds up
  };
  for (const Case& c : cases) {
    int x = 0, y = 0;
    imageOffsetForCentre(c.cx, c.cy, c.zoom, c.yScale, c.width, c.height, x, y);
    EXPECT_EQ(x, c.x) << c.cx;
    EXPECT_EQ(y, c.y) << c.cy;
  }
}

}  // namespace
