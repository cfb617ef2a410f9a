/*
 * Tests the rendering of a frame rectangle: extraction in a preprocessing mode, cubic B-spline
 * smoothing, a scale and offset per colour channel, then packing to 8 bits. The weights and the
 * single-pixel sample are checked first, and the later tests rely on them to predict whole
 * renders. A render takes its rectangle and destination from a RegionRenderJob and reports back
 * through the job's inside flag, so the flag is read only after the call.
 */
#include <cmath>

#include "tracking/PreprocessingMode.h"
#include "tracking/RegionRenderJob.h"
#include "tracking/tests/TrackingTestImages.h"

namespace {

using pvtrack::filledImage;
using pvtrack::randomImage;
using pvtrack::TrackingTest;

class RegionRenderTest : public TrackingTest {};

// The job keeps a pointer to dst, so dst must outlive it. The transform stays at its default,
// which leaves colours unchanged, as the uniform frame test shows.
RegionRenderJob jobFor(PackedImage& dst, ImageRect rect) {
  RegionRenderJob job;
  job.destination = &dst;
  job.rect = rect;
  return job;
}

TEST_F(RegionRenderTest, WeightsMatchBernsteinFormAndSumToOne) {
  for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 0.999f}) {
    float w[4];
    bSplineWeights(t, w);
    const float u = 1.0f - t;
    EXPECT_NEAR(u * u * u / 6.0f, w[0], 1e-7f);
    // These are the cubic Bernstein polynomials; the middle weights are fixed combinations of
    // them. At t = 0 only b0 = 1 remains, which gives w[1] = 4/6 and w[2] = 1/6.
    const float b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
    EXPECT_NEAR((4 * b0 + 4 * b1 + 2 * b2 + b3) / 6.0f, w[1], 1e-6f);
    EXPECT_NEAR((b0 + 2 * b1 + 4 * b2 + 4 * b3) / 6.0f, w[2], 1e-6f);
    EXPECT_NEAR(t * t * t / 6.0f, w[3], 1e-7f);
    EXPECT_NEAR(1.0f, w[0] + w[1] + w[2] + w[3], 1e-6f);
  }
  float w[4];
  bSplineWeights(0.0f, w);
  EXPECT_FLOAT_EQ(1.0f / 6.0f, w[0]);
  EXPECT_FLOAT_EQ(4.0f / 6.0f, w[1]);
  EXPECT_FLOAT_EQ(1.0f / 6.0f, w[2]);
  // Exactly 0, so a sample on a pixel draws on three taps per axis: the pixel and its two
  // neighbours.
  EXPECT_EQ(0.0f, w[3]);
}

TEST_F(RegionRenderTest, SampleAtPixelSmoothsAroundMarginIndex) {
  // A 5 x 5 margin image covering a 1 x 1 area with one bright pixel at the
  // centre index (2, 2): the sample there takes 4/6 x 4/6 of it.
  FloatImage margin(5, 5);
  margin.at(2, 2) = FloatPixel{36, 72, 108, 36};
  // One column left of the centre, this pixel has weight 1/6 x 4/6 = 4/36 and adds 4 to red alone.
  margin.at(1, 2) = FloatPixel{36, 0, 0, 0};
  const FloatPixel s = margin.sampleBSplineAtPixel(0, 0);
  EXPECT_FLOAT_EQ(16.0f + 4.0f, s.r);  // 36 x 16/36 + 36 x 4/36
  EXPECT_FLOAT_EQ(32.0f, s.g);
  EXPECT_FLOAT_EQ(48.0f, s.b);
  EXPECT_FLOAT_EQ(16.0f, s.a);
  // Taps outside the margin image count as 0.
  const FloatPixel edge = margin.sampleBSplineAtPixel(-2, 0);
  // The sample is centred on index (0, 2), so its taps reach columns -1 to 1. The bright pixel in
  // column 2 is out of reach, which leaves green at 0, while the red pixel in column 1 still
  // counts.
  EXPECT_FLOAT_EQ(0.0f, edge.g);
  EXPECT_FLOAT_EQ(36.0f * 4.0f / 36.0f, edge.r);
}

TEST_F(RegionRenderTest, UniformFrameRendersUnchangedInside) {
  const uint32_t colour = packPixel(40, 120, 230, 255);
  const PackedImage frame = filledImage(30, 20, colour);
  PackedImage dst;
  RegionRenderJob job = jobFor(dst, ImageRect{5, 15, 4, 12});
  frame.renderPreprocessedRegion(kPreprocessNone, job);
  EXPECT_TRUE(job.inside);
  ASSERT_EQ(10, dst.width);
  ASSERT_EQ(8, dst.height);
  // Equality can be exact because the weights sum to one and packing rounds away the small float
  // error.
  for (uint64_t k = 0; k < dst.pixelCount(); ++k) EXPECT_EQ(colour, dst.pixels[k]);
}

TEST_F(RegionRenderTest, BorderDarkensInModeNoneOnly) {
  const PackedImage frame = filledImage(30, 20, packPixel(180, 180, 180, 255));
  for (int mode : {kPreprocessNone, kPreprocessRedOnly, kPreprocessIntensityOnly}) {
    PackedImage dst;
    RegionRenderJob job = jobFor(dst, ImageRect{0, 6, 5, 10});
    frame.renderPreprocessedRegion(mode, job);
    EXPECT_FALSE(job.inside);
    const uint32_t border = dst.at(0, 2), inner = dst.at(3, 2);
    if (mode == kPreprocessNone) {
      // The missing column enters the smoothing with weight 1/6.
      EXPECT_EQ(150, pixelRed(border));
      // 255 x 5/6 = 212.5 lies on a rounding boundary, so both 212 and 213 are accepted.
      EXPECT_NEAR(212.5, pixelAlpha(border), 0.5);
      EXPECT_EQ(packPixel(180, 180, 180, 255), inner);
    } else {
      // Colour falls to 180 x 5/6 = 150 in these modes too. Only alpha differs: they give pixels
      // outside the frame alpha 255, so smoothing leaves it at 255.
      EXPECT_EQ(255, pixelAlpha(border)) << mode;
      EXPECT_EQ(150, pixelRed(border)) << mode;
    }
  }
}

TEST_F(RegionRenderTest, InsideFlagNeedsTwoPixelsOfFrameAround) {
  const PackedImage frame = randomImage(20, 20, 1);
  struct Case {
    ImageRect rect;
    bool inside;
  };
  // The flag describes the rectangle grown by 2 on each side: 2 to 18 becomes 0 to 20 and just
  // fits the frame, while a start of 1 becomes -1 and does not.
  const Case cases[] = {{{2, 18, 2, 18}, true},
                        {{1, 18, 2, 18}, false},
                        {{2, 19, 2, 18}, false},
                        {{2, 18, 1, 18}, false},
                        {{2, 18, 2, 19}, false}};
  for (const Case& c : cases) {
    PackedImage dst;
    RegionRenderJob job = jobFor(dst, c.rect);
    frame.renderPreprocessedRegion(kPreprocessGreenOnly, job);
    EXPECT_EQ(c.inside, job.inside) << c.rect.x0 << "," << c.rect.x1 << "," << c.rect.y0 << "," << c.rect.y1;
  }
}

TEST_F(RegionRenderTest, ChannelTransformClampsLowValues) {
  const PackedImage frame = filledImage(8, 8, packPixel(149, 150, 200, 255));
  PackedImage dst;
  RegionRenderJob job = jobFor(dst, ImageRect{3, 4, 3, 4});
  // With scale 2 and offset -300, red 149 gives -2 and is clamped to 0, green 150 gives exactly 0
  // and blue 200 gives 100. Alpha is not transformed and stays 255.
  for (auto& c : job.transform.channel) {
    c.scale = 2.0f;
    c.offset = -300.0f;
  }
  frame.renderPreprocessedRegion(kPreprocessNone, job);
  EXPECT_EQ(packPixel(0, 0, 100, 255), dst.at(0, 0));
}

TEST_F(RegionRenderTest, RenderingIsTheSampleOfTheGrownExtraction) {
  // Random frame, rectangles inside and across the border, every mode and a
  // non-trivial channel transform: each pixel must be exactly the packed
  // B-spline sample of the extraction grown by 2.
  const PackedImage frame = randomImage(40, 30, 17, false);
  // Widths of every remainder of four, as the rows are smoothed in fours.
  const ImageRect rects[] = {{5, 25, 4, 20}, {6, 19, 3, 9}, {7, 17, 5, 9}, {-3, 8, -2, 6}, {33, 44, 25, 33}};
  for (int mode = 0; mode < kPreprocessModeCount; ++mode)
    for (const ImageRect& r : rects) {
      PackedImage dst;
      RegionRenderJob job = jobFor(dst, r);
      // The expected word below repeats these numbers as literals, so change both together.
      const float scales[3] = {1.3f, 0.7f, 1.0f}, offsets[3] = {-20.5f, 13.25f, 0.0f};
      for (int ch = 0; ch < 3; ++ch) job.transform.channel[ch] = {scales[ch], offsets[ch]};
      frame.renderPreprocessedRegion(mode, job);
      FloatImage grown;
      grown.extractInMode(mode, frame, ImageRect{r.x0 - 2, r.x1 + 2, r.y0 - 2, r.y1 + 2});
      for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
          // Pixel (x, y) of the rectangle lies at index (x + 2, y + 2) of the grown image; the
          // sampler adds that margin itself.
          const FloatPixel s = grown.sampleBSplineAtPixel(x, y);
          const uint32_t want =
              packPixel(packFloatChannel(s.r * 1.3f - 20.5f), packFloatChannel(s.g * 0.7f + 13.25f),
                        packFloatChannel(s.b * 1.0f + 0.0f), packFloatChannel(s.a));
          // Since the words must match exactly, the transform has to follow the smoothing, with no
          // rounding to 8 bits between them.
          ASSERT_EQ(want, dst.at(x, y)) << "mode " << mode << " pixel " << x << "," << y;
        }
    }
}

TEST_F(RegionRenderTest, EmptyRectangleAndInvalidMode) {
  const PackedImage frame = randomImage(10, 10, 2);
  // Starting with nine pixels shows that an empty rectangle clears the destination rather than
  // leaving old content.
  PackedImage dst(3, 3);
  RegionRenderJob job = jobFor(dst, ImageRect{4, 4, 4, 6});
  frame.renderPreprocessedRegion(kPreprocessNone, job);
  EXPECT_EQ(0u, dst.pixelCount());
  EXPECT_TRUE(job.inside);
  RegionRenderJob bad = jobFor(dst, ImageRect{4, 6, 4, 6});
  frame.renderPreprocessedRegion(9, bad);
  EXPECT_EQ(0u, dst.pixelCount());
  // Grown by 2, this rectangle would still fit the 10 x 10 frame, so the false flag comes from the
  // invalid mode.
  EXPECT_FALSE(bad.inside);
}

}  // namespace
