#include <cfloat>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

#include "tracking/HiResMatchContext.h"
#include "tracking/HiResMatchKernel.h"
#include "tracking/PreprocessingMode.h"
#include "tracking/tests/SubpixelTestFrames.h"
#include "tracking/tests/TrackingTestImages.h"

namespace {

using pvtrack::shadedFrame;
using pvtrack::TrackingTest;

class HiResMatchTest : public TrackingTest {};

constexpr float kOutside = 16386.0f / 195075.0f;

// The twelve placement numbers as an array, for perturbing them one by one.
float* field(PlacementTransform& p, int k) {
  float* f[12] = {&p.x0,
                  &p.y0,
                  &p.xAxis.x,
                  &p.xAxis.y,
                  &p.yAxis.x,
                  &p.yAxis.y,
                  &p.channel[0].gain,
                  &p.channel[0].bias,
                  &p.channel[1].gain,
                  &p.channel[1].bias,
                  &p.channel[2].gain,
                  &p.channel[2].bias};
  return f[k];
}
float field(const PlacementGradient& g, int k) {
  const float f[12] = {g.x0,
                       g.y0,
                       g.xAxis.x,
                       g.xAxis.y,
                       g.yAxis.x,
                       g.yAxis.y,
                       g.channel[0].gain,
                       g.channel[0].bias,
                       g.channel[1].gain,
                       g.channel[1].bias,
                       g.channel[2].gain,
                       g.channel[2].bias};
  return f[k];
}
// The match error of a placement worked out again in double precision,
// straight from its definition: the finite differences of the float error
// would drown the smaller slopes in rounding.
// q holds the twelve placement numbers in the placement's order.
double referenceError(const HiResMatchContext& c, const double q[12]) {
  const FloatImage& T = *c.templ;
  const FloatImage& F = c.frameCache;
  auto weights = [](double t, double w[4]) {
    w[0] = (1 - t) * (1 - t) * (1 - t) / 6;
    w[1] = (3 * t * t * t - 6 * t * t + 4) / 6;
    w[2] = (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6;
    w[3] = t * t * t / 6;
  };
  const double gain[3] = {q[6], q[8], q[10]};
  const double bias[3] = {q[7], q[9], q[11]};
  double sum = 0;
  for (int i = 0; i < T.height; ++i)
    for (int j = 0; j < T.width; ++j) {
      const double px = q[0] - c.originX + (j + 0.5) * q[2] + (i + 0.5) * q[4] + 0.5;
      const double py = q[1] - c.originY + (j + 0.5) * q[3] + (i + 0.5) * q[5] + 0.5;
      const int k = int(std::floor(px)), l = int(std::floor(py));
      double wx[4], wy[4], S[4] = {0, 0, 0, 0};
      weights(px - k, wx);
      weights(py - l, wy);
      for (int b = 0; b < 4; ++b)
        for (int a = 0; a < 4; ++a) {
          if (k + a < 0 || l + b < 0 || k + a >= F.width || l + b >= F.height) continue;
          const FloatPixel& f = F.at(k + a, l + b);
          const double v[4] = {f.r, f.g, f.b, f.a};
          for (int ch = 0; ch < 4; ++ch) S[ch] += wx[a] * wy[b] * v[ch];
        }
      const FloatPixel& t = T.at(j, i);
      const double tv[3] = {t.r, t.g, t.b};
      double d2 = 0;
      for (int ch = 0; ch < 3; ++ch) {
        const double z = (S[ch] - bias[ch]) / gain[ch] - tv[ch];
        d2 += z * z;
      }
      const double sa = S[3] / 255;
      sum += t.a / 255.0 * (d2 * sa + 16386.0 * (1 - sa));
    }
  return sum / (double(T.width) * T.height * 195075.0);
}

const char* const kName[12] = {"x0",    "y0",    "xx",    "xy",    "yx",    "yy",
                               "gainR", "biasR", "gainG", "biasG", "gainB", "biasB"};

// A 21 x 21 template from elsewhere in the frame, in the same mode, with an
// alpha that runs from transparent to opaque across it.
FloatImage templateFrom(const PackedImage& frame, int mode) {
  FloatImage t;
  t.extractInMode(mode, frame, ImageRect{52, 73, 40, 61});
  for (int v = 0; v < t.height; ++v)
    for (int u = 0; u < t.width; ++u) t.at(u, v).a = std::min(255.0f, 20.0f * float(u + v));
  return t;
}

struct PlacementCase {
  const char* name;
  float angle, scaleX, scaleY, shear;
  float gain[3], bias[3];
};

PlacementTransform placementOf(const PlacementCase& c) {
  PlacementTransform p;
  const float co = std::cos(c.angle), si = std::sin(c.angle);
  p.xAxis = ImagePoint{c.scaleX * co, c.scaleX * si};
  p.yAxis = ImagePoint{-c.scaleY * si + c.shear, c.scaleY * co};
  p.x0 = 24.37f;
  p.y0 = 21.81f;
  for (int k = 0; k < 3; ++k) p.channel[k] = ChannelModel{c.gain[k], c.bias[k]};
  return p;
}

TEST_F(HiResMatchTest, GradientEqualsFiniteDifferencesInEveryMode) {
  const PlacementCase cases[] = {
      {"translation", 0.0f, 1.0f, 1.0f, 0.0f, {1, 1, 1}, {0, 0, 0}},
      {"rotation", 0.31f, 1.0f, 1.0f, 0.0f, {1, 1, 1}, {0, 0, 0}},
      {"scale", 0.0f, 1.27f, 0.83f, 0.0f, {1, 1, 1}, {0, 0, 0}},
      {"shear", -0.12f, 1.05f, 0.95f, 0.21f, {1, 1, 1}, {0, 0, 0}},
      {"colour model", 0.05f, 1.0f, 1.0f, 0.0f, {1.2f, 0.8f, 1.05f}, {5, -3, 10}},
  };
  const PackedImage opaque = shadedFrame(96, 96, false);
  const PackedImage translucent = shadedFrame(96, 96, true);
  for (int mode = 0; mode < kPreprocessModeCount; ++mode) {
    // Mode none passes the frame's alpha on, so its slope is tested too.
    const PackedImage& frame = mode == kPreprocessNone ? translucent : opaque;
    const FloatImage templ = templateFrom(frame, mode);
    for (const PlacementCase& c : cases) {
      SCOPED_TRACE(std::string(preprocessingModeText(mode).chars()) + " / " + c.name);
      const PlacementTransform p = placementOf(c);
      HiResMatchContext context;
      ASSERT_TRUE(context.build(frame, mode, cacheBounds(21, 21, p), &templ));
      PlacementGradient g;
      const float e = context.errorAndGradient(p, g, 1.0f);
      ASSERT_LT(e, FLT_MAX);
      EXPECT_EQ(e, context.error(p));
      double wide[12];
      for (int k = 0; k < 12; ++k) wide[k] = *field(const_cast<PlacementTransform&>(p), k);
      EXPECT_NEAR(e, referenceError(context, wide), 1e-5 * e);
      for (int k = 0; k < 12; ++k) {
        // Central differences in double precision, with a step small enough
        // for the cubic pieces and the colour model to look smooth.
        const double h = 1e-4 * std::max(1.0, std::fabs(wide[k]));
        double lo[12], hi[12];
        std::copy(wide, wide + 12, lo);
        std::copy(wide, wide + 12, hi);
        lo[k] -= h;
        hi[k] += h;
        const double fd = (referenceError(context, hi) - referenceError(context, lo)) / (2 * h);
        EXPECT_NEAR(field(g, k), fd, 1e-3 * std::fabs(fd)) << kName[k];
      }
    }
  }
}

// The two-pixel loops of processors with AVX give the very bits of the
// one-pixel loops, inside the cache and where taps fall outside it, for an
// odd template width (the last pixel of a row goes alone).
TEST_F(HiResMatchTest, TwoPixelLoopsGiveTheBitsOfTheOnePixelLoops) {
  if (!matchKernelHasAvx()) GTEST_SKIP() << "no AVX on this processor";
  const PackedImage frame = shadedFrame(96, 96, true);
  const FloatImage templ = templateFrom(frame, kPreprocessNone);
  FloatImage cache;
  cache.extractInMode(kPreprocessNone, frame, ImageRect{0, 60, 0, 50});
  const struct { float ox, oy; } origins[] = {{17.3f, 12.8f}, {-3.6f, 5.2f}, {44.1f, 36.7f}};
  for (const auto& o : origins)
    for (const PlacementCase& c :
         {PlacementCase{"", 0.31f, 1.0f, 1.0f, 0.0f, {1, 1, 1}, {0, 0, 0}},
          PlacementCase{"", -0.12f, 1.05f, 0.95f, 0.21f, {1.2f, 0.8f, 1.05f}, {5, -3, 10}}}) {
      const PlacementTransform p = placementOf(c);
      MatchKernelInput in;
      in.cache = &cache;
      in.templ = &templ;
      in.ox = o.ox;
      in.oy = o.oy;
      in.xx = p.xAxis.x;
      in.xy = p.xAxis.y;
      in.yx = p.yAxis.x;
      in.yy = p.yAxis.y;
      for (int k = 0; k < 3; ++k) {
        in.scale[k] = 1.0f / c.gain[k];
        in.offset[k] = -c.bias[k] / c.gain[k];
      }
      EXPECT_EQ(matchErrorBaseline(in), matchErrorAvx(in)) << o.ox;
      MatchKernelSums one, two;
      matchErrorAndGradientBaseline(in, one);
      matchErrorAndGradientAvx(in, two);
      const float a[] = {one.sum,       one.ex,        one.ey,        one.exU,       one.eyU,
                         one.exV,       one.eyV,       one.byGain[0], one.byGain[1], one.byGain[2],
                         one.byBias[0], one.byBias[1], one.byBias[2]};
      const float b[] = {two.sum,       two.ex,        two.ey,        two.exU,       two.eyU,
                         two.exV,       two.eyV,       two.byGain[0], two.byGain[1], two.byGain[2],
                         two.byBias[0], two.byBias[1], two.byBias[2]};
      for (int k = 0; k < 13; ++k) EXPECT_EQ(a[k], b[k]) << "sum " << k << " at " << o.ox;
      EXPECT_EQ(one.sum, matchErrorBaseline(in));
    }
}

// The eight-pixel loops give the bits of the one-pixel loops whatever the
// lanes' taps look like: eight pixels one column apart on one row, some
// lanes one column or one row further, both at once, turned far, and taps
// over or beyond the cache's edge (which read 0); for template widths that
// fill blocks of eight exactly, that leave a part block at the end of the
// row, and that are shorter than a block (every block ends its row).
TEST_F(HiResMatchTest, EightPixelLoopsGiveTheBitsOfTheOnePixelLoopsOnEveryReadingPath) {
  if (!matchKernelHasAvx()) GTEST_SKIP() << "no AVX on this processor";
  const PackedImage frame = shadedFrame(96, 96, true);
  FloatImage cache;
  cache.extractInMode(kPreprocessNone, frame, ImageRect{0, 70, 0, 64});
  const struct {
    const char* name;
    float angle, scaleX, scaleY, ox, oy;
  } cases[] = {
      {"one row", 0.0f, 1.0f, 1.0f, 20.3f, 15.6f},
      {"one column further", 0.0f, 1.06f, 1.0f, 20.3f, 15.6f},
      {"one column back", 0.0f, 0.93f, 1.0f, 20.3f, 15.6f},
      {"one row further", 0.05f, 1.0f, 1.0f, 20.3f, 15.6f},
      {"one row back", -0.06f, 1.0f, 1.0f, 20.3f, 15.6f},
      {"both", 0.07f, 1.08f, 0.96f, 20.3f, 15.6f},
      {"lane by lane", 0.6f, 1.2f, 0.8f, 30.1f, 12.4f},
      {"over the border", 0.02f, 1.0f, 1.0f, -9.4f, -3.2f},
      {"beyond the border", 0.0f, 1.0f, 1.0f, -30.7f, 58.1f},
  };
  for (const int width : {8, 16, 13, 21, 5, 1}) {
    FloatImage templ;
    templ.extractNone(frame, ImageRect{40, 40 + width, 30, 47});
    for (int v = 0; v < templ.height; ++v)
      for (int u = 0; u < templ.width; ++u) templ.at(u, v).a = std::min(255.0f, 15.0f * float(u + v));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(width));
      MatchKernelInput in;
      in.cache = &cache;
      in.templ = &templ;
      in.ox = c.ox;
      in.oy = c.oy;
      in.xx = c.scaleX * std::cos(c.angle);
      in.xy = c.scaleX * std::sin(c.angle);
      in.yx = -c.scaleY * std::sin(c.angle);
      in.yy = c.scaleY * std::cos(c.angle);
      const float gain[3] = {1.1f, 0.9f, 1.05f}, bias[3] = {4, -2, 7};
      for (int k = 0; k < 3; ++k) {
        in.scale[k] = 1.0f / gain[k];
        in.offset[k] = -bias[k] / gain[k];
      }
      EXPECT_EQ(matchErrorBaseline(in), matchErrorAvx(in));
      MatchKernelSums one, two;
      matchErrorAndGradientBaseline(in, one);
      matchErrorAndGradientAvx(in, two);
      const float a[] = {one.sum,       one.ex,        one.ey,        one.exU,       one.eyU,
                         one.exV,       one.eyV,       one.byGain[0], one.byGain[1], one.byGain[2],
                         one.byBias[0], one.byBias[1], one.byBias[2]};
      const float b[] = {two.sum,       two.ex,        two.ey,        two.exU,       two.eyU,
                         two.exV,       two.eyV,       two.byGain[0], two.byGain[1], two.byGain[2],
                         two.byBias[0], two.byBias[1], two.byBias[2]};
      for (int k = 0; k < 13; ++k) EXPECT_EQ(a[k], b[k]) << "sum " << k;
    }
  }
}

// A context built again for another frame and template (as a tracker does
// from frame to frame) evaluates that frame and template, not the ones its
// first evaluation read.
TEST_F(HiResMatchTest, ContextBuiltAgainEvaluatesTheNewFrame) {
  const PackedImage first = shadedFrame(96, 96, true);
  PackedImage second(96, 96);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) second.at(x, y) = first.at(95 - x, y);
  const FloatImage templA = templateFrom(first, kPreprocessNone);
  const FloatImage templB = templateFrom(second, kPreprocessNone);
  const PlacementTransform p = placementOf({"", 0.04f, 1.02f, 1.0f, 0.0f, {1, 1, 1}, {0, 0, 0}});
  HiResMatchContext reused;
  ASSERT_TRUE(reused.build(first, kPreprocessNone, cacheBounds(21, 21, p), &templA));
  PlacementGradient ignored;
  reused.errorAndGradient(p, ignored, 1.0f);
  ASSERT_TRUE(reused.build(second, kPreprocessNone, cacheBounds(21, 21, p), &templB));
  HiResMatchContext fresh;
  ASSERT_TRUE(fresh.build(second, kPreprocessNone, cacheBounds(21, 21, p), &templB));
  PlacementGradient g1, g2;
  EXPECT_EQ(reused.errorAndGradient(p, g1, 1.0f), fresh.errorAndGradient(p, g2, 1.0f));
  for (int k = 0; k < 12; ++k) EXPECT_EQ(field(g1, k), field(g2, k)) << kName[k];
  EXPECT_EQ(reused.error(p), fresh.error(p));
}

TEST_F(HiResMatchTest, GradientAccumulatesScaledIntoTheRecord) {
  const PackedImage frame = shadedFrame(96, 96, true);
  const FloatImage templ = templateFrom(frame, kPreprocessNone);
  const PlacementTransform p = placementOf({"", 0.2f, 1.1f, 0.9f, 0.0f, {1.1f, 0.9f, 1}, {2, 0, -1}});
  HiResMatchContext context;
  ASSERT_TRUE(context.build(frame, kPreprocessNone, cacheBounds(21, 21, p), &templ));
  PlacementGradient once, twice, half;
  context.errorAndGradient(p, once, 1.0f);
  context.errorAndGradient(p, twice, 1.0f);
  context.errorAndGradient(p, twice, 1.0f);
  context.errorAndGradient(p, half, 0.5f);
  for (int k = 0; k < 12; ++k) {
    EXPECT_NE(field(once, k), 0.0f) << kName[k];
    EXPECT_EQ(field(twice, k), 2.0f * field(once, k)) << kName[k];
    EXPECT_EQ(field(half, k), 0.5f * field(once, k)) << kName[k];
  }
}

// A 4 x 4 opaque grey template over a 40 x 40 cache, valid bounds [0, 30).
struct SmallContext {
  FloatImage templ{4, 4};
  HiResMatchContext context;
  SmallContext() {
    for (int k = 0; k < 16; ++k) templ.pixels[k] = FloatPixel{100, 100, 100, 255};
    context.frameCache.resize(40, 40);
    for (uint64_t k = 0; k < context.frameCache.pixelCount(); ++k)
      context.frameCache.pixels[k] = FloatPixel{90, 110, 100, 255};
    context.valid = ImageBounds{0, 30, 0, 30};
    context.templ = &templ;
  }
};

TEST_F(HiResMatchTest, CornerPixelCentreAtTheUpperBoundLeavesTheValidBounds) {
  SmallContext s;
  PlacementTransform p;
  p.y0 = 5.0f;
  p.x0 = 26.5f;  // the last column's centre lands on x = 30
  PlacementGradient g;
  EXPECT_EQ(s.context.error(p), FLT_MAX);
  EXPECT_EQ(s.context.errorAndGradient(p, g, 1.0f), FLT_MAX);
  EXPECT_EQ(g.x0, 0.0f);
  p.x0 = std::nextafter(26.5f, 0.0f);
  const float e = s.context.error(p);
  // Uniform cache and template: every sample is (90, 110, 100).
  EXPECT_NEAR(e, 200.0f / 195075.0f, 1e-7f);
  p.x0 = -0.5f;  // the first column's centre on xmin = 0 is inside
  EXPECT_LT(s.context.error(p), FLT_MAX);
  p.x0 = std::nextafter(-0.5f, -1.0f);
  EXPECT_EQ(s.context.error(p), FLT_MAX);
}

TEST_F(HiResMatchTest, TransparentTemplateScoresZero) {
  SmallContext s;
  for (int k = 0; k < 16; ++k) s.templ.pixels[k].a = 0.0f;
  PlacementTransform p;
  p.x0 = 10.3f;
  p.y0 = 11.6f;
  PlacementGradient g;
  EXPECT_EQ(s.context.errorAndGradient(p, g, 1.0f), 0.0f);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(field(g, k), 0.0f) << kName[k];
}

TEST_F(HiResMatchTest, SamplesOutsideTheFrameCostTheFixedDifference) {
  const PackedImage frame = pvtrack::filledImage(10, 10, packPixel(200, 200, 200, 255));
  FloatImage templ(5, 5);
  for (int k = 0; k < 25; ++k) templ.pixels[k] = FloatPixel{50, 60, 70, 255};
  PlacementTransform p;
  p.x0 = 100.25f;
  p.y0 = 80.5f;
  HiResMatchContext context;
  ASSERT_TRUE(context.build(frame, kPreprocessNone, cacheBounds(5, 5, p), &templ));
  EXPECT_NEAR(context.error(p), kOutside, 1e-6f);
}

TEST_F(HiResMatchTest, UniformTemplateOnItsOwnPixelsScoresZeroButTextureIsSmoothed) {
  // Identity placement on a frame whose pixels are the template's own: a
  // uniform template matches exactly; a checkerboard does not, because the
  // B-spline sample at a pixel centre is the 1/6, 4/6, 1/6 smoothing.
  for (bool checker : {false, true}) {
    PackedImage frame(30, 30);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) frame.at(x, y) = checker && (x + y) % 2 ? 0xffffffffu : 0x808080ffu;
    FloatImage templ;
    templ.extractNone(frame, ImageRect{10, 18, 10, 18});
    PlacementTransform p;
    p.x0 = 10.0f;
    p.y0 = 10.0f;
    HiResMatchContext context;
    ASSERT_TRUE(context.build(frame, kPreprocessNone, cacheBounds(8, 8, p), &templ));
    if (checker)
      EXPECT_GT(context.error(p), 0.01f);
    else
      EXPECT_EQ(context.error(p), 0.0f);
  }
}

TEST_F(HiResMatchTest, RefusedContextsScoreNoResult) {
  const PackedImage frame = shadedFrame(40, 40, false);
  FloatImage templ(4, 4);
  PlacementTransform p;
  HiResMatchContext context;
  EXPECT_FALSE(context.build(frame, 7, cacheBounds(4, 4, p), &templ));
  EXPECT_EQ(context.error(p), FLT_MAX);
  EXPECT_FALSE(context.build(frame, 0, ImageBounds{0, NAN, 0, 10}, &templ));
  EXPECT_FALSE(context.build(frame, 0, ImageBounds{-1e7f, 1e7f, 0, 10}, &templ));
  EXPECT_EQ(context.error(p), FLT_MAX);
}

TEST_F(HiResMatchTest, CacheBoundsWidenThePlacedCornersAndReportDegeneratePlacements) {
  PlacementTransform p;
  p.x0 = 10.0f;
  p.y0 = 20.0f;
  p.xAxis = ImagePoint{0.0f, 1.0f};   // columns run down
  p.yAxis = ImagePoint{-2.0f, 0.0f};  // rows run left, twice as wide
  std::ostringstream captured;
  std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
  const ImageBounds b = cacheBounds(5, 3, p);
  std::cerr.rdbuf(old);
  EXPECT_EQ(captured.str(), "");
  // Corners x in [10 - 6, 10], y in [20, 25], widened by 6.
  EXPECT_FLOAT_EQ(b.xmin, -2.0f);
  EXPECT_FLOAT_EQ(b.xmax, 16.0f);
  EXPECT_FLOAT_EQ(b.ymin, 14.0f);
  EXPECT_FLOAT_EQ(b.ymax, 31.0f);

  p.yAxis = ImagePoint{0.0f, 2.0f};  // parallel axes: a line
  old = std::cerr.rdbuf(captured.rdbuf());
  cacheBounds(5, 3, p);
  std::cerr.rdbuf(old);
  EXPECT_EQ(captured.str(),
            "result_size: rectSize(12,23)\n"
            "templ_size: 5x3\n"
            "spatial_transform: (x_axis=(0,1), y_axis=(0,2), origin=(10,20))\n"
            "result.size().width=12\n"
            "margin*2=12\n");
}

}  // namespace
