// The 2-D view's mappings on their own: reference points to vertices, the
// placement of the image, view pixels back to reference points, zoom steps.
#include "mainwindow/View2DMapping.h"

#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/math/VtReferenceFrame.h"

namespace {

TEST(View2DMapping, ReferenceToVertex) {
  struct Case {
    float x, y;
    int w, h;
    float gx, gy;  // the image point, one lower
  } cases[] = {
      {256, 220, 640, 480, 320.5f, 238.5f},
      {0, 0, 640, 480, 0.5f, 478.5f},
      {512, 440, 64, 48, 64.5f, -1.5f},
  };
  for (const Case& c : cases) {
    float px = 0, py = 0;
    VtReferenceToImage(c.x, c.y, c.w, c.h, 0.0f, px, py);
    float gx = 0, gy = 0;
    view2DReferenceVertex(c.x, c.y, c.w, c.h, 0.0f, gx, gy);
    EXPECT_FLOAT_EQ(gx, c.gx) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(gy, c.gy) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(gx, px);
    EXPECT_FLOAT_EQ(gy, py - 1);
  }
  float px = 0, py = 0;
  VtReferenceToImage(256, 220, 640, 480, 0.0f, px, py);
  EXPECT_FLOAT_EQ(px, 320.5f);
  EXPECT_FLOAT_EQ(py, 239.5f);
}

TEST(View2DMapping, Placement) {
  struct Case {
    float zoom, yScale, ox, oy;
    int w, h, vw, vh;
    View2DPlacement want;
  } cases[] = {
      // 1280 x 960 centred in 800 x 600 and moved by (10, -4).
      {2, 1, 10, -4, 640, 480, 800, 600, {-230, 1049, -184, 775}},
      {1, 1, 0, 0, 640, 480, 800, 600, {80, 719, 60, 539}},
      // Fields are shown twice as tall.
      {1, 2, 0, 0, 64, 48, 200, 200, {68, 131, 52, 147}},
  };
  for (const Case& c : cases) {
    const View2DPlacement p = view2DPlacement(c.zoom, c.yScale, c.ox, c.oy, c.w, c.h, c.vw, c.vh);
    EXPECT_EQ(p.left, c.want.left);
    EXPECT_EQ(p.right, c.want.right);
    EXPECT_EQ(p.bottom, c.want.bottom);
    EXPECT_EQ(p.top, c.want.top);
  }
}

TEST(View2DMapping, AViewPixelMapsBackToItsReferencePoint) {
  const int w = 640, h = 480, vw = 800, vh = 600;
  for (float zoom : {0.5f, 1.0f, 2.0f, 3.3f}) {
    for (float s : {1.0f, 2.0f}) {
      const View2DPlacement p = view2DPlacement(zoom, s, 10, -4, w, h, vw, vh);
      for (int a : {0, 37, 400, 799}) {
        for (int b : {0, 123, 300, 599}) {
          float ix = 0, iy = 0;
          view2DPixelToImage(a, b, p, zoom, s, vh, ix, iy);
          float rx = 0, ry = 0;
          VtImageToReference(ix, iy, w, h, 0.0f, rx, ry);
          float gx = 0, gy = 0;
          view2DReferenceVertex(rx, ry, w, h, 0.0f, gx, gy);
          // The vertex back in view pixels (y downwards).
          const float va = float(p.left) + gx * zoom;
          const float vb = float(vh - 1) - (float(p.bottom) + (gy + 1) * zoom * s);
          EXPECT_NEAR(va, float(a), 0.5f) << zoom << " " << s << " " << a << "," << b;
          EXPECT_NEAR(vb, float(b), 0.5f) << zoom << " " << s << " " << a << "," << b;
        }
      }
    }
  }
}

TEST(View2DMapping, ZoomSteps) {
  EXPECT_FLOAT_EQ(view2DZoomedScale(1.0f, 10), float(std::pow(1.02, 10)));
  EXPECT_FLOAT_EQ(view2DZoomedScale(2.0f, -10), float(2.0 / std::pow(1.02, 10)));
  EXPECT_FLOAT_EQ(view2DZoomedScale(2.0f, 0), 2.0f);
  // A scale that would be infinite or 0 stays as it was.
  EXPECT_FLOAT_EQ(view2DZoomedScale(2.0f, 100000), 2.0f);
  EXPECT_FLOAT_EQ(view2DZoomedScale(2.0f, -100000), 2.0f);
}

// A picture drawn smaller is shrunk to the size it is shown at, each shown
// pixel the picture's pixel under its centre; one drawn at its size or
// larger is left to the pixel zoom.
TEST(View2DMapping, ShrunkPicture) {
  std::vector<uint32_t> picture(6 * 4);
  for (size_t k = 0; k < picture.size(); ++k) picture[k] = uint32_t(k);
  std::vector<uint32_t> out;
  int w = 0, h = 0;
  ASSERT_TRUE(view2DShrunkPicture(picture.data(), 6, 4, 0.5f, 1.0f, out, w, h));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // Columns 1, 3, 5 of rows 1 and 3.
  EXPECT_EQ(out, (std::vector<uint32_t>{7, 9, 11, 19, 21, 23}));
  ASSERT_TRUE(view2DShrunkPicture(picture.data(), 6, 4, 0.5f, 0.5f, out, w, h));
  EXPECT_EQ(h, 1);
  EXPECT_EQ(out, (std::vector<uint32_t>{13, 15, 17}));
  // Far smaller still shows one pixel.
  ASSERT_TRUE(view2DShrunkPicture(picture.data(), 6, 4, 1e-3f, 1.0f, out, w, h));
  EXPECT_EQ(w * h, 1);

  const struct { float zoom, yScale; } unshrunk[] = {{1, 1}, {2, 1}, {0.5f, 2.5f}, {0, 1}, {0.5f, 0}};
  for (const auto& k : unshrunk) {
    out.assign(1, 99);
    EXPECT_FALSE(view2DShrunkPicture(picture.data(), 6, 4, k.zoom, k.yScale, out, w, h)) << k.zoom;
    EXPECT_EQ(out, std::vector<uint32_t>{99});
  }
}

}  // namespace
