/*
 * Checks how a template is placed in a frame, read back out of it and drawn into an image of its
 * own. A placement maps template coordinates to image coordinates; its bounding box picks the
 * frame region to extract, and a B-spline sampler then reads that region at template pixels,
 * undoing the colour model. The warp runs the other way: it visits image pixels, maps their
 * centres back into the template and takes Catmull-Rom samples with the colour model applied.
 * Reference images carry a margin of two pixels on each side, which the kernel reads and the
 * template's own size leaves out.
 */
#include "tracking/CachedHiResMatcher.h"

#include <algorithm>
#include <cmath>

#include "tracking/PreprocessingMode.h"
#include "tracking/ScanImage.h"
#include "tracking/tests/SubpixelTestFrames.h"
#include "tracking/tests/TrackingTestImages.h"

namespace {

using pvtrack::TrackingTest;

class PlacementTest : public TrackingTest {};
class TemplateWarpTest : public TrackingTest {};

// Template point (u, v) lands on (x0, y0) + u * xAxis + v * yAxis, so (x0, y0) is where the
// template's origin goes. The determinant is scale squared, which makes a scale of 0 a handy
// singular placement. The colour channels keep their defaults.
PlacementTransform rotation(float angle, float scale, float x0, float y0) {
  PlacementTransform p;
  p.xAxis = ImagePoint{scale * std::cos(angle), scale * std::sin(angle)};
  p.yAxis = ImagePoint{-scale * std::sin(angle), scale * std::cos(angle)};
  p.x0 = x0;
  p.y0 = y0;
  return p;
}

TEST_F(PlacementTest, InverseUndoesThePlacement) {
  PlacementTransform p = rotation(0.4f, 1.3f, 12.5f, -3.25f);
  // Without the shear the axes are perpendicular and equally long, and a transpose divided by the
  // squared scale would pass as an inverse; with it the general 2 x 2 inverse is needed.
  p.yAxis.x += 0.2f;  // a shear as well
  PlacementTransform inv;
  ASSERT_TRUE(p.inverse(inv));
  for (const ImagePoint& t : {ImagePoint{0, 0}, ImagePoint{3.5f, -2}, ImagePoint{20, 21}}) {
    const ImagePoint image = p.apply(t.x, t.y);
    const ImagePoint back = inv.apply(image.x, image.y);
    EXPECT_NEAR(back.x, t.x, 1e-4f);
    EXPECT_NEAR(back.y, t.y, 1e-4f);
  }
}

TEST_F(PlacementTest, SingularPlacementIsRefusedNotInverted) {
  const PlacementTransform reference = rotation(0.3f, 2.0f, 1, 2);
  PlacementTransform zeroScale = rotation(0.3f, 0.0f, 1, 2);
  PlacementTransform parallel;
  // The second axis is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0 although neither
  // axis is zero.
  parallel.xAxis = ImagePoint{1, 2};
  parallel.yAxis = ImagePoint{2, 4};
  PlacementTransform notFinite;
  // The NaN carries into the determinant, and NaN compares unequal to zero, so a bare test for a
  // zero determinant would let this placement through.
  notFinite.xAxis.x = NAN;
  for (const PlacementTransform& p : {zeroScale, parallel, notFinite}) {
    EXPECT_FALSE(p.isInvertible());
    // Starting from known values makes a write by the refused inverse visible.
    PlacementTransform out = reference;
    EXPECT_FALSE(p.inverse(out));
    EXPECT_EQ(out.x0, reference.x0);  // left as it was
    EXPECT_EQ(out.xAxis.x, reference.xAxis.x);
  }
}

TEST_F(PlacementTest, BoundingBoxCornersAndRegions) {
  const PlacementTransform identity;
  // Rectangles are given as x0, x1, y0, y1 with the ends excluded. The box spans the centres of
  // the first and last pixels, widened by 0.001: the single pixel 0 has its centre at 0.5, hence
  // 0.499 to 0.501.
  const ImageBounds b = identity.boundingBox(ImageRect{0, 1, 0, 1});
  EXPECT_FLOAT_EQ(b.xmin, 0.499f);
  EXPECT_FLOAT_EQ(b.xmax, 0.501f);
  EXPECT_FLOAT_EQ(b.ymin, 0.499f);
  EXPECT_FLOAT_EQ(b.ymax, 0.501f);

  ImagePoint c[4];
  rotation(float(M_PI / 2), 1.0f, 10, 20).corners(4, 3, c);
  // The corners come in the order (0, 0), (w, 0), (w, h), (0, h). A quarter turn sends the x axis
  // to (0, 1) and the y axis to (-1, 0), so (4, 3) goes to (10 - 3, 20 + 4) = (7, 24).
  const float expected[4][2] = {{10, 20}, {10, 24}, {7, 24}, {7, 20}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(c[k].x, expected[k][0], 1e-5f) << k;
    EXPECT_NEAR(c[k].y, expected[k][1], 1e-5f) << k;
  }

  // The support rectangle adds two pixels on every side, room for the four-tap kernel.
  const ImageRect s = supportRect(ImageRect{0, 8, 3, 5});
  EXPECT_EQ(s.x0, -2);
  EXPECT_EQ(s.x1, 10);
  EXPECT_EQ(s.y0, 1);
  EXPECT_EQ(s.y1, 7);

  // Lower bounds are rounded down and upper ones up, also below zero: -0.25 gives -1, not 0. The
  // relative bounds count from the rectangle's corner, so ymin is -0.25 - (-1) = 0.75.
  const SourceRegion r(ImageBounds{4.499f, 13.501f, -0.25f, 7.5f});
  EXPECT_EQ(r.rect.x0, 4);
  EXPECT_EQ(r.rect.x1, 14);
  EXPECT_EQ(r.rect.y0, -1);
  EXPECT_EQ(r.rect.y1, 8);
  EXPECT_FLOAT_EQ(r.relative.xmin, 0.499f);
  EXPECT_FLOAT_EQ(r.relative.ymin, 0.75f);
  EXPECT_EQ(r.supportRect().x0, 2);
  EXPECT_EQ(r.supportRect().y1, 10);
}

// The frame extracted around a template placed by p, as the grab reads it.
struct Readout {
  FloatImage source;
  SourceRegion region;
  Readout(const PackedImage& frame, const PlacementTransform& p, const ImageRect& rect)
      : region(p.boundingBox(rect)) {
    // The wider support rectangle is extracted, not the bare region, because a sample at the
    // region's edge also reads pixels beyond it.
    source.extractNone(frame, region.supportRect());
  }
};

TEST_F(PlacementTest, SamplerSmoothsAtPixelCentresAndKeepsUniformColour) {
  PackedImage frame = pvtrack::filledImage(20, 20, packPixel(60, 90, 120, 255));
  PlacementTransform p;
  p.x0 = 5.0f;
  p.y0 = 6.0f;
  {
    const Readout r(frame, p, ImageRect{0, 4, 0, 4});
    const BSplineSampler s(r.source, r.region, p);
    // Kernel weights sum to one, so a uniform frame must come back unchanged whatever the
    // position.
    const FloatPixel v = s.sample(1, 2);
    EXPECT_FLOAT_EQ(v.r, 60.0f);
    EXPECT_FLOAT_EQ(v.g, 90.0f);
    EXPECT_FLOAT_EQ(v.b, 120.0f);
    EXPECT_FLOAT_EQ(v.a, 255.0f);
  }
  // One bright pixel at (7, 9): template pixel (2, 3) sits on it and takes
  // 4/6 x 4/6 of it; its neighbours 1/6 x 4/6, the diagonal ones 1/6 x 1/6.
  frame.at(7, 9) = packPixel(60 + 180, 90, 120, 255);
  // Extraction happens in the constructor, so the Readout has to be built after the bright pixel
  // is set.
  const Readout r(frame, p, ImageRect{0, 5, 0, 5});
  const BSplineSampler s(r.source, r.region, p);
  EXPECT_NEAR(s.sample(2, 3).r, 60.0f + 180.0f * 16 / 36, 1e-3f);
  EXPECT_NEAR(s.sample(1, 3).r, 60.0f + 180.0f * 4 / 36, 1e-3f);
  EXPECT_NEAR(s.sample(2, 4).r, 60.0f + 180.0f * 4 / 36, 1e-3f);
  EXPECT_NEAR(s.sample(3, 4).r, 60.0f + 180.0f * 1 / 36, 1e-3f);
  // Two columns away from the bright pixel the kernel has no weight left, so only the background
  // remains.
  EXPECT_NEAR(s.sample(4, 3).r, 60.0f, 1e-3f);
  EXPECT_TRUE(s.contains(0, 0));
  EXPECT_TRUE(s.contains(4, 4));
  // The region was built for template pixels 0 to 4 in both directions, which makes 5 and -1 the
  // first ones outside.
  EXPECT_FALSE(s.contains(5, 4));
  EXPECT_FALSE(s.contains(-1, 0));
}

TEST_F(PlacementTest, SamplerMapsColoursBackThroughTheModelAndGridClamps) {
  const PackedImage frame = pvtrack::filledImage(20, 20, packPixel(110, 20, 250, 255));
  PlacementTransform p;
  p.x0 = 6.0f;
  p.y0 = 6.0f;
  // A channel model leads from template to frame as gain * value + bias, and the sampler inverts
  // it. A single sample is returned unclamped; the limit to 0..255 comes in only with sampleGrid.
  p.channel[0] = ChannelModel{2.0f, 10.0f};   // (110 - 10) / 2 = 50
  p.channel[1] = ChannelModel{0.5f, 40.0f};   // (20 - 40) / 0.5 = -40, clamped to 0
  p.channel[2] = ChannelModel{0.5f, -10.0f};  // (250 + 10) / 0.5 = 520, clamped to 255
  const Readout r(frame, p, ImageRect{0, 3, 0, 3});
  const BSplineSampler s(r.source, r.region, p);
  const FloatPixel v = s.sample(1, 1);
  EXPECT_FLOAT_EQ(v.r, 50.0f);
  EXPECT_FLOAT_EQ(v.g, -40.0f);
  EXPECT_FLOAT_EQ(v.b, 520.0f);
  FloatImage grid;
  // The rectangle holds columns 0 to 2 and rows 1 to 2, and the grid is indexed from its corner:
  // grid pixel (2, 1) is template pixel (2, 2).
  sampleGrid(s, ImageRect{0, 3, 1, 3}, grid);
  ASSERT_EQ(grid.width, 3);
  ASSERT_EQ(grid.height, 2);
  EXPECT_FLOAT_EQ(grid.at(2, 1).r, 50.0f);
  EXPECT_FLOAT_EQ(grid.at(2, 1).g, 0.0f);
  EXPECT_FLOAT_EQ(grid.at(2, 1).b, 255.0f);
}

TEST_F(PlacementTest, UpdateCacheKeepsTheReferenceWithoutItsMargin) {
  TemplateMatcher m;
  m.reference.resize(9, 8);
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 9; ++u) m.reference.at(u, v) = FloatPixel{float(u), float(v), float(u * v), 3.5f};
  // Two pixels go from each side, so 9 x 8 becomes 5 x 4 and cache pixel (0, 0) is reference pixel
  // (2, 2). Red reveals a wrong column offset, blue one in either direction.
  m.updateCache();
  ASSERT_EQ(m.cache.width, 5);
  ASSERT_EQ(m.cache.height, 4);
  for (int v = 0; v < 4; ++v)
    for (int u = 0; u < 5; ++u) {
      EXPECT_EQ(m.cache.at(u, v).r, float(u + 2));
      EXPECT_EQ(m.cache.at(u, v).b, float((u + 2) * (v + 2)));
    }
  EXPECT_TRUE(m.hasTemplate());
  EXPECT_FALSE(TemplateMatcher().hasTemplate());
}

// A 7 x 5 margin template (11 x 9) of distinct colours.
FloatImage marginTemplate() {
  // The largest values are 200, 200 and 126, so a pixel copied unchanged is never clamped when
  // packed.
  FloatImage ref(11, 9);
  for (int v = 0; v < 9; ++v)
    for (int u = 0; u < 11; ++u)
      ref.at(u, v) = FloatPixel{float(20 * u), float(25 * v), float(7 * (u + v)), 255};
  return ref;
}

TEST_F(TemplateWarpTest, IdentityReproducesTheTemplate) {
  const FloatImage ref = marginTemplate();
  ScanImage scan;
  // Each image pixel's centre falls on a template pixel's centre, where the Catmull-Rom weights
  // are 0, 1, 0, 0. The result is therefore the template itself and can be compared exactly.
  scan.warpFrom(ref, 3.25f, 2.5f, PlacementTransform());
  ASSERT_EQ(scan.width, 7);
  ASSERT_EQ(scan.height, 5);
  EXPECT_FLOAT_EQ(scan.originX, 3.25f);
  EXPECT_FLOAT_EQ(scan.originY, 2.5f);
  for (int v = 0; v < 5; ++v)
    for (int u = 0; u < 7; ++u) {
      const FloatPixel& t = ref.at(u + 2, v + 2);
      EXPECT_EQ(scan.at(u, v),
                packPixel(packFloatChannel(t.r), packFloatChannel(t.g), packFloatChannel(t.b), 255))
          << u << "," << v;
    }
}

TEST_F(TemplateWarpTest, QuarterTurnSwapsTheSides) {
  const FloatImage ref = marginTemplate();
  ScanImage scan;
  // About the hot spot (3.5, 2.5): the placement puts it on itself.
  PlacementTransform p = rotation(float(M_PI / 2), 1.0f, 0, 0);
  const ImagePoint hot{3.5f, 2.5f};
  const ImagePoint moved = p.apply(hot.x, hot.y);
  // With no offset the hot spot goes to (-2.5, 3.5), so the offset becomes (6, -1). The 7 x 5
  // template then covers x from 1 to 6 and y from -1 to 6, which gives the 5 x 7 image.
  p.x0 = hot.x - moved.x;
  p.y0 = hot.y - moved.y;
  scan.warpFrom(ref, hot.x, hot.y, p);
  EXPECT_EQ(scan.width, 5);
  EXPECT_EQ(scan.height, 7);
  // Template pixel (u, v) now covers image column -v, row u (less the offset).
  EXPECT_NEAR(scan.originX, 2.5f, 1e-4f);
  // The origin is the placed hot spot counted from the image's top left corner: (3.5 - 1, 2.5 + 1)
  // = (2.5, 3.5).
  EXPECT_NEAR(scan.originY, 3.5f, 1e-4f);
  const FloatPixel& t = ref.at(2 + 6, 2 + 1);  // template pixel (6, 1)
  // The centre (6.5, 1.5) goes to (6 - 1.5, -1 + 6.5) = (4.5, 5.5). Less the corner (1, -1), that
  // is column 3, row 6.
  EXPECT_EQ(pixelRed(scan.at(5 - 1 - 1, 6)), packFloatChannel(t.r));
  EXPECT_EQ(pixelGreen(scan.at(5 - 1 - 1, 6)), packFloatChannel(t.g));
}

TEST_F(TemplateWarpTest, DoubleScaleDoublesTheSidesAndClearsOutsidePixels) {
  const FloatImage ref = marginTemplate();
  ScanImage scan;
  PlacementTransform p = rotation(0.3f, 2.0f, 0, 0);
  scan.warpFrom(ref, 3.5f, 2.5f, p);
  ASSERT_GT(scan.pixelCount(), 0u);
  int transparent = 0;
  // The template is opaque throughout, so zero alpha can only mark pixels whose centre maps
  // outside it.
  for (uint64_t k = 0; k < scan.pixelCount(); ++k) transparent += pixelAlpha(scan.pixels[k]) == 0;
  EXPECT_GT(transparent, 0);  // the corners of the turned bounding box
  ScanImage straight;
  straight.warpFrom(ref, 3.5f, 2.5f, rotation(0.0f, 2.0f, 0, 0));
  EXPECT_EQ(straight.width, 14);
  EXPECT_EQ(straight.height, 10);
  EXPECT_FLOAT_EQ(straight.originX, 7.0f);
}

// The warp samples many pixels side by side; each must give the bits of the
// one-pixel sample: weights of the fraction of the point + 0.5, each tap
// column summed over the rows as (w0 p0 + w1 p1) + (w2 p2 + w3 p3), then the
// columns alike, through gain and bias, packed. Rows of every width up to a
// few blocks, turned, grown and shrunk, and recoloured.
TEST_F(TemplateWarpTest, WarpGivesTheBitsOfTheOnePixelSample) {
  struct Case {
    int width, height;
    float angle, scale;
  };
  const Case cases[] = {{5, 5, 0.0f, 1.0f},     {7, 3, 0.31f, 1.0f},  {13, 9, -0.6f, 1.21f},
                        {21, 21, 0.03f, 1.02f}, {9, 17, 1.2f, 0.83f}, {30, 6, 2.5f, 1.5f}};
  for (const Case& c : cases) {
    FloatImage ref(c.width + 4, c.height + 4);
    for (int v = 0; v < ref.height; ++v)
      for (int u = 0; u < ref.width; ++u)
        ref.at(u, v) =
            FloatPixel{float(128 + 100 * std::sin(0.7 * u + 0.2 * v)), float(9 * ((u * v) % 27)),
                       float(120 + 90 * std::cos(0.5 * v - 0.3 * u)), float((u + v) % 5 ? 255 : 90)};
    PlacementTransform p = rotation(c.angle, c.scale, 2.3f, -1.7f);
    p.channel[0] = ChannelModel{1.1f, -7.0f};
    p.channel[2] = ChannelModel{0.9f, 12.0f};
    ScanImage scan;
    scan.warpFrom(ref, 1.5f, 2.5f, p);
    ASSERT_GT(scan.pixelCount(), 0u) << c.width;
    const ImagePoint corners[4] = {p.apply(0, 0), p.apply(float(c.width), 0), p.apply(0, float(c.height)),
                                   p.apply(float(c.width), float(c.height))};
    float minX = corners[0].x, minY = corners[0].y;
    for (const ImagePoint& q : corners) {
      minX = std::min(minX, q.x);
      minY = std::min(minY, q.y);
    }
    // The small addition keeps a corner that rounding left just below a whole number, such as
    // 0.99999, from starting the image one pixel early. The loops below must use the same corner
    // as the warp or every pixel would be compared with a neighbour's sample.
    const int left = int(std::floor(minX + 0.0001f)), top = int(std::floor(minY + 0.0001f));
    const float det = p.determinant();
    for (int i = 0; i < scan.height; ++i)
      for (int j = 0; j < scan.width; ++j) {
        const float dx = float(left + j) + 0.5f - p.x0, dy = float(top + i) + 0.5f - p.y0;
        // Solves (dx, dy) = u * xAxis + v * yAxis for u and v by Cramer's rule. This stays in
        // single precision, since the comparison is for equal bits.
        const float u = (p.yAxis.y * dx - p.yAxis.x * dy) / det, v = (p.xAxis.x * dy - p.xAxis.y * dx) / det;
        uint32_t want = 0;
        if (u >= 0.0f && u < float(c.width) && v >= 0.0f && v < float(c.height)) {
          // Taps k to k + 3 index the reference with its margin. For u = 2.5, the centre of
          // template pixel 2, k is 3 and the fraction 0, so all the weight falls on tap k + 1 = 4,
          // which is pixel 2 plus the margin. As u stays below the width, k + 3 stays within the
          // margin.
          const int k = int(std::floor(u + 0.5f)), l = int(std::floor(v + 0.5f));
          float wu[4], wv[4];
          catmullRomWeights(u + 0.5f - float(k), wu);
          catmullRomWeights(v + 0.5f - float(l), wv);
          float out[4];
          for (int ch = 0; ch < 4; ++ch) {
            // Channels are reached by index from r, which relies on r, g, b and a being adjacent
            // floats in this order.
            auto channel = [&](int x, int y) { return (&ref.at(x, y).r)[ch]; };
            float col[4];
            for (int t = 0; t < 4; ++t)
              col[t] = (wv[0] * channel(k + t, l) + wv[1] * channel(k + t, l + 1)) +
                       (wv[2] * channel(k + t, l + 2) + wv[3] * channel(k + t, l + 3));
            // Float addition is not associative: grouping these sums differently can change the
            // last bit and, near a rounding boundary, the packed value.
            out[ch] = (wu[0] * col[0] + wu[1] * col[1]) + (wu[2] * col[2] + wu[3] * col[3]);
          }
          // Green has the default model, gain 1 and bias 0; alpha is packed without a model.
          want = packPixel(packFloatChannel(out[0] * 1.1f + -7.0f), packFloatChannel(out[1] * 1.0f + 0.0f),
                           packFloatChannel(out[2] * 0.9f + 12.0f), packFloatChannel(out[3]));
        }
        ASSERT_EQ(want, scan.at(j, i)) << "case " << c.width << "x" << c.height << " pixel " << j << "," << i;
      }
  }
}

// Every pixel of a turned, grown and recoloured warp is the Catmull-Rom
// sample at its centre mapped back (worked out here in double precision),
// or transparent black where that point leaves the template.
TEST_F(TemplateWarpTest, EveryPixelIsTheSampleAtItsCentre) {
  // Less the margin this is a 21 x 19 template, the source of the limits used below.
  FloatImage ref(25, 23);
  for (int v = 0; v < ref.height; ++v)
    for (int u = 0; u < ref.width; ++u)
      ref.at(u, v) = FloatPixel{float(128 + 100 * std::sin(0.7 * u + 0.2 * v)), float(9 * ((u * v) % 27)),
                                float(120 + 90 * std::cos(0.5 * v - 0.3 * u)), float(u < 4 ? 140 : 255)};
  PlacementTransform p = rotation(0.23f, 1.07f, 3.3f, -1.6f);
  p.channel[2] = ChannelModel{0.9f, 12.0f};
  ScanImage scan;
  scan.warpFrom(ref, 10.5f, 9.5f, p);
  ASSERT_GT(scan.pixelCount(), 400u);
  // Catmull-Rom weights for fraction t, summing to one: at t = 0 they are 0, 1, 0, 0 and at t =
  // 0.5 they are -1/16, 9/16, 9/16, -1/16.
  auto weights = [](double t, double w[4]) {
    w[0] = -0.5 * t * (1 - t) * (1 - t);
    w[1] = 1.5 * t * t * t - 2.5 * t * t + 1;
    w[2] = -1.5 * t * t * t + 2 * t * t + 0.5 * t;
    w[3] = -0.5 * t * t * (1 - t);
  };
  const double det = double(p.xAxis.x) * p.yAxis.y - double(p.xAxis.y) * p.yAxis.x;
  const ImagePoint corner = p.apply(0, 0);
  const int left = int(std::floor(std::min(corner.x, p.apply(0, 21).x) + 0.0001f));
  const int top = int(std::floor(std::min(corner.y, p.apply(21, 0).y) + 0.0001f));
  int samples = 0;
  for (int i = 0; i < scan.height; ++i)
    for (int j = 0; j < scan.width; ++j) {
      const double dx = left + j + 0.5 - p.x0, dy = top + i + 0.5 - p.y0;
      const double u = (p.yAxis.y * dx - p.yAxis.x * dy) / det, v = (p.xAxis.x * dy - p.xAxis.y * dx) / det;
      // Points within rounding of the template's edge may fall either way.
      if (std::fabs(u) < 1e-3 || std::fabs(v) < 1e-3 || std::fabs(u - 21) < 1e-3 || std::fabs(v - 19) < 1e-3)
        continue;
      const uint32_t got = scan.at(j, i);
      if (u < 0 || u >= 21 || v < 0 || v >= 19) {
        EXPECT_EQ(got, 0u) << j << "," << i;
        continue;
      }
      const int k = int(std::floor(u + 0.5)), l = int(std::floor(v + 0.5));
      double wu[4], wv[4], s[4] = {0, 0, 0, 0};
      weights(u + 0.5 - k, wu);
      weights(v + 0.5 - l, wv);
      for (int b = 0; b < 4; ++b)
        for (int a = 0; a < 4; ++a) {
          const FloatPixel& t = ref.at(k + a, l + b);
          const double c[4] = {t.r, t.g, t.b, t.a};
          for (int ch = 0; ch < 4; ++ch) s[ch] += wu[a] * wv[b] * c[ch];
        }
      // Only blue has a model of its own here; it is applied to the finished sample, before
      // rounding and clamping.
      s[2] = 0.9 * s[2] + 12.0;
      const int want[4] = {pixelRed(got), pixelGreen(got), pixelBlue(got), pixelAlpha(got)};
      for (int ch = 0; ch < 4; ++ch) {
        const double expected = std::max(0.0, std::min(255.0, std::floor(s[ch] + 0.5)));
        // A sample close to a half can round differently in single and double precision, hence the
        // tolerance of one level.
        EXPECT_NEAR(want[ch], expected, 1.0) << j << "," << i << " channel " << ch;
      }
      ++samples;
    }
  // Guards against a run that skips nearly everything: the template covers about 21 * 19 * 1.07 *
  // 1.07 = 457 image pixels.
  EXPECT_GT(samples, 300);
}

TEST_F(TemplateWarpTest, OvershootIsClampedAndGainsApply) {
  FloatImage ref(12, 12);
  for (int v = 0; v < 12; ++v)
    for (int u = 0; u < 12; ++u) ref.at(u, v) = FloatPixel{u < 6 ? 0.0f : 255.0f, 100, 100, 255};
  ScanImage scan;
  PlacementTransform p;
  // Halfway between pixels the weights are -1/16, 9/16, 9/16, -1/16. Taps 0, 0, 0, 255 give about
  // -16 and taps 0, 255, 255, 255 about 271, which must end as 0 and 255.
  p.x0 = 0.5f;  // samples between the pixels: the kernel overshoots at the edge
  p.channel[1] = ChannelModel{2.0f, 10.0f};
  scan.warpFrom(ref, 0, 0, p);
  bool sawWhite = false, sawBlack = false;
  for (uint64_t k = 0; k < scan.pixelCount(); ++k) {
    // Pixels outside the template are zero in every channel and would fail the green check, whose
    // value is 100 * 2 + 10 = 210.
    if (pixelAlpha(scan.pixels[k]) == 0) continue;
    sawWhite = sawWhite || pixelRed(scan.pixels[k]) == 255;
    sawBlack = sawBlack || pixelRed(scan.pixels[k]) == 0;
    EXPECT_EQ(pixelGreen(scan.pixels[k]), 210);
  }
  EXPECT_TRUE(sawWhite);
  EXPECT_TRUE(sawBlack);
}

TEST_F(TemplateWarpTest, SingularOrRunawayPlacementGivesAnEmptyImage) {
  const FloatImage ref = marginTemplate();
  ScanImage scan;
  // Filling the image first shows that the refused warps below clear earlier content instead of
  // leaving it.
  scan.warpFrom(ref, 1, 1, PlacementTransform());
  ASSERT_GT(scan.pixelCount(), 0u);
  scan.warpFrom(ref, 1, 1, rotation(0.2f, 0.0f, 5, 5));
  EXPECT_EQ(scan.pixelCount(), 0u);
  // This placement is invertible, but its sides would run to hundreds of thousands of pixels, so
  // it is refused for its size.
  scan.warpFrom(ref, 1, 1, rotation(0.2f, 1e5f, 5, 5));
  EXPECT_EQ(scan.pixelCount(), 0u);
  scan.warpFrom(FloatImage(), 1, 1, PlacementTransform());
  EXPECT_EQ(scan.pixelCount(), 0u);
}

}  // namespace
