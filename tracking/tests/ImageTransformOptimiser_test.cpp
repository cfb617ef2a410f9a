/*
 * Tests the fit of a template's position, scale, angle, gains and biases to a frame. The free
 * groups are packed into a flat parameter vector, the error function unpacks that vector into the
 * state it points at, and the objective adds a penalty to the match error read through a context.
 * Gradients are checked against finite differences, first for the penalty alone and then for the
 * whole objective. The last tests run the full optimisation from a job record and check what it
 * leaves there on success and on refusal. A context must be built from the bounds of a placement
 * before an objective can use it.
 */
#include "tracking/ImageTransformOptimiser.h"

#include <cfloat>
#include <cmath>
#include <random>

#include "tracking/PreprocessingMode.h"
#include "tracking/tests/SubpixelTestFrames.h"
#include "tracking/tests/TrackingTestImages.h"

namespace {

using pvtrack::TrackingTest;

class OptimiserTest : public TrackingTest {};

using Base = ImageTransformOptimizerBase::ErrorFunction;

// Frees every group under one shared weight, which gives the full vector of 11 parameters.
OptimizerOptions allFree(float weight) {
  OptimizerOptions o;
  o.scale = o.rotation = o.translation = o.gains = o.biases = true;
  o.scaleWeight = o.rotationWeight = o.translationWeight = o.gainWeight = o.biasWeight = weight;
  return o;
}

// One gain serves all three channels and the biases keep their default of zero; tests that need
// uneven values set them afterwards.
TemplateState stateOf(float sx, float sy, float angle, float g, float cx, float cy) {
  TemplateState s;
  s.scaleX = sx;
  s.scaleY = sy;
  s.angle = angle;
  for (float& v : s.gain) v = g;
  s.centreX = cx;
  s.centreY = cy;
  return s;
}

// The order is centre x and y, scale x and y, angle, three gains, three biases. A group that is
// not free takes no slot, and the later ones move up.
TEST_F(OptimiserTest, ParameterLayoutFollowsTheFreeGroups) {
  TemplateState s = stateOf(1.1f, 0.9f, 0.2f, 1.0f, 30.5f, 40.5f);
  s.gain[1] = 1.2f;
  s.bias[2] = 7.0f;
  EXPECT_EQ(allFree(0).dimension(), 11);
  Base all(allFree(0), ImagePoint{}, &s, s);
  VtArray<float> p(11, 0.0f);
  all.pack(s, p);
  const float expected[11] = {30.5f, 40.5f, 1.1f, 0.9f, 0.2f, 1.0f, 1.2f, 1.0f, 0.0f, 0.0f, 7.0f};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(p[k], expected[k]) << k;

  OptimizerOptions some;
  some.rotation = some.biases = true;
  EXPECT_EQ(some.dimension(), 4);
  TemplateState target = s;
  Base part(some, ImagePoint{}, &target, s);
  // With rotation and biases free there are 1 + 3 slots: the first value is the angle and the
  // other three are the biases.
  part.unpack(VtArray<float>{-0.5f, 1, 2, 3});
  EXPECT_EQ(target.angle, -0.5f);
  EXPECT_EQ(target.bias[0], 1.0f);
  EXPECT_EQ(target.bias[2], 3.0f);
  EXPECT_EQ(target.centreX, 30.5f);  // not free, not touched
  EXPECT_EQ(target.scaleX, 1.1f);
}

TEST_F(OptimiserTest, PenaltyValues) {
  struct Case {
    const char* name;
    TemplateState current;
    float weight;
    float expected;
    float previousGain = 1.0f;
  };
  TemplateState gains25 = stateOf(1, 1, 0, 2.5f, 0, 0);
  TemplateState oddGains = stateOf(1, 1, 0, 1, 0, 0);
  oddGains.gain[0] = 1.3f;  // mean 1.1: spread 0.09 + 0.01 + 0.01
  // Scales and gains are penalised by their squared distance outside 0.5 to 2, whatever the
  // weight: 2.5 costs 0.25 and 0.4 costs 0.01. Squared changes from the previous state count times
  // the weight, so a turn of 0.1 and a move of (3, -4) at weight 2 cost 0.02 + 50. Unequal scales
  // add 0.025 times their squared difference at weight 1, and nothing at weight 0.
  const Case cases[] = {
      {"at the previous state", stateOf(1, 1, 0, 1, 0, 0), 1.0f, 0.0f},
      {"gains of 2.5", gains25, 0.0f, 3 * 0.25f, 2.5f},
      {"scales of 0.4", stateOf(0.4f, 0.4f, 0, 1, 0, 0), 0.0f, 2 * 0.01f},
      {"unequal scales, weight 0", stateOf(1.2f, 0.8f, 0, 1, 0, 0), 0.0f, 0.0f},
      {"unequal scales, weight 1", stateOf(1.2f, 0.8f, 0, 1, 0, 0), 1.0f, 0.04f + 0.04f + 0.025f * 0.16f},
      {"gain spread", oddGains, 0.0f, 0.1f * (0.04f + 0.01f + 0.01f)},
      {"turned and moved", stateOf(1, 1, 0.1f, 1, 3, -4), 2.0f, 2 * 0.01f + 2 * 25.0f},
  };
  const TemplateState previous = stateOf(1, 1, 0, 1, 0, 0);
  for (const Case& c : cases) {
    TemplateState s = c.current;
    TemplateState p = previous;
    for (float& g : p.gain) g = c.previousGain;
    Base f(allFree(c.weight), ImagePoint{}, &s, p);
    EXPECT_NEAR(f.penalty(), c.expected, 1e-6f) << c.name;
  }
}

TEST_F(OptimiserTest, PenaltyGradientEqualsItsFiniteDifferences) {
  // The fixed seed makes the trials repeatable. Scales and gains are drawn from beyond both
  // bounds, so the out-of-range terms take part too.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> scale(0.3f, 2.4f), angle(-0.5f, 0.5f), gain(0.3f, 2.6f),
      bias(-2.0f, 2.0f), centre(-2.0f, 2.0f);
  for (int trial = 0; trial < 20; ++trial) {
    TemplateState s, previous;
    for (TemplateState* t : {&s, &previous}) {
      *t = stateOf(scale(rng), scale(rng), angle(rng), 1, centre(rng), centre(rng));
      for (int c = 0; c < 3; ++c) {
        t->gain[c] = gain(rng);
        t->bias[c] = bias(rng);
      }
    }
    const OptimizerOptions o = allFree(0.7f);
    Base f(o, ImagePoint{3, 4}, &s, previous);
    VtArray<float> p(11, 0.0f), g(11, 0.0f);
    f.pack(s, p);
    f.chainGradient(PlacementGradient(), g);  // a match error without slopes
    for (int k = 0; k < 11; ++k) {
      // Moves one parameter, reads the penalty, then unpacks p again. The restore matters because
      // f writes into s itself, and a step left behind would leak into later reads.
      auto at = [&](double step) {
        VtArray<float> q(p);
        q[k] = float(double(p[k]) + step);
        f.unpack(q);
        const double v = f.penalty();
        f.unpack(p);
        return v;
      };
      // Every term is quadratic on either side of the bounds 0.5 and 2, so
      // a difference that does not straddle them is exact but for rounding.
      const double h = 0.01;
      if (std::fabs(p[k] - 0.5f) < 2 * h || std::fabs(p[k] - 2.0f) < 2 * h) continue;
      // For a quadratic the even terms cancel in a central difference, so no step-size error
      // remains.
      const double fd = (at(h) - at(-h)) / (2 * h);
      EXPECT_NEAR(g[k], fd, 1e-3 * std::max(1.0, std::fabs(fd))) << "trial " << trial << " parameter " << k;
    }
  }
}

// A 21 x 21 template read from a shaded frame at (30, 26) as a grab reads
// it; its hot spot is its centre, so the true centre is (40.5, 36.5).
struct TemplateScene {
  PackedImage frame = pvtrack::shadedFrame(96, 96, false);
  FloatImage templ;
  ImagePoint hot{10.5f, 10.5f};
  // Places the template's corner at (30, 26) and samples the frame over its 21 x 21 rectangle. The
  // source has to be extracted over the region's whole support, not just the rectangle, because
  // the spline also reads neighbouring pixels.
  TemplateScene() {
    PlacementTransform p;
    p.x0 = 30.0f;
    p.y0 = 26.0f;
    const ImageRect rect{0, 21, 0, 21};
    const SourceRegion region(p.boundingBox(rect));
    FloatImage source;
    source.extractNone(frame, region.supportRect());
    sampleGrid(BSplineSampler(source, region, p), rect, templ);
  }
};

TEST_F(OptimiserTest, ObjectiveGradientEqualsItsFiniteDifferences) {
  const TemplateScene scene;
  TemplateState s = stateOf(1.08f, 0.95f, 0.07f, 1, 40.9f, 36.2f);
  s.gain[0] = 1.1f;
  s.bias[1] = 4.0f;
  const TemplateState previous = stateOf(1, 1, 0, 1, 40.0f, 37.0f);
  const OptimizerOptions o = allFree(0.01f);
  // This first function has no context and serves just to turn the state into a placement, from
  // which the cache bounds are worked out. The real objective follows once the context exists.
  ImageTransformOptimizer::ErrorFunction f(o, scene.hot, &s, previous, nullptr);
  const PlacementTransform start = f.placement();
  HiResMatchContext context;
  ASSERT_TRUE(context.build(scene.frame, kPreprocessNone, cacheBounds(21, 21, start), &scene.templ));
  ImageTransformOptimizer::ErrorFunction objective(o, scene.hot, &s, previous, &context);
  VtArray<float> p(11, 0.0f), g(11, 0.0f);
  objective.pack(s, p);
  // gradient also returns the value at p, and it must equal a separate value call exactly.
  const float e = objective.gradient(g, p);
  EXPECT_EQ(e, objective.value(p));
  // Each step suits the scale of its parameter, in vector order. Even doubled, the steps keep
  // scales and gains well inside 0.5 to 2, so no penalty bound is crossed.
  const double steps[11] = {0.1, 0.1, 0.005, 0.005, 0.005, 0.02, 0.02, 0.02, 40, 40, 40};
  for (int k = 0; k < 11; ++k) {
    auto at = [&](double step) {
      VtArray<float> q(p);
      q[k] = float(double(p[k]) + step);
      return double(objective.value(q));
    };
    const double h = steps[k];
    // The five-point difference cancels the cubic error term as well, leaving an error of order h
    // to the fourth. That allows steps large enough to stand clear of float rounding.
    const double fd = (8.0 * (at(h) - at(-h)) - (at(2 * h) - at(-2 * h))) / (12.0 * h);
    EXPECT_NEAR(g[k], fd, 1e-3 * std::fabs(fd) + 1e-7) << "parameter " << k;
  }
}

TEST_F(OptimiserTest, OptimiseFindsTheTemplateAndLeavesTheBestPointInTheState) {
  const TemplateScene scene;
  OptimizerOptions o;
  o.translation = o.scale = o.rotation = true;
  o.scaleWeight = o.rotationWeight = 1e-4f;
  // Starts 0.7 and 0.6 pixels away from the true centre (40.5, 36.5).
  TemplateState current = stateOf(1, 1, 0, 1, 41.2f, 35.9f);
  const TemplateState previous = current;
  ImageTransformOptimizer optimizer(o, scene.hot);
  OptimizeJob job;
  job.templateImage = &scene.templ;
  // Used for its placement alone: the bounds have to be in the job before the optimisation starts.
  Base shape(o, scene.hot, &current, previous);
  job.bounds = cacheBounds(21, 21, shape.placement());
  job.current = &current;
  job.previous = &previous;
  job.optimizer = &optimizer;
  optimizeInMode(scene.frame, kPreprocessNone, job);
  EXPECT_NEAR(current.centreX, 40.5f, 0.01f);
  EXPECT_NEAR(current.centreY, 36.5f, 0.01f);
  EXPECT_NEAR(current.scaleX, 1.0f, 0.01f);
  EXPECT_NEAR(current.angle, 0.0f, 0.01f);
  EXPECT_LT(job.error, 1e-4f);
  EXPECT_GT(optimizer.minimiser().nDerivs(), 2);
  // The returned value is the objective at the state that was left.
  HiResMatchContext context;
  ASSERT_TRUE(context.build(scene.frame, kPreprocessNone, job.bounds, &scene.templ));
  // Evaluated on a copy, since an error function writes to the state it is given.
  TemplateState copy = current;
  ImageTransformOptimizer::ErrorFunction check(o, scene.hot, &copy, previous, &context);
  VtArray<float> p(o.dimension(), 0.0f);
  check.pack(current, p);
  EXPECT_EQ(check.value(p), job.error);
}

TEST_F(OptimiserTest, OptimizeInModeRefusesBadModesAndBounds) {
  const TemplateScene scene;
  OptimizerOptions o;
  o.translation = true;
  TemplateState current = stateOf(1, 1, 0, 1, 40.5f, 36.5f);
  ImageTransformOptimizer optimizer(o, scene.hot);
  OptimizeJob job;
  job.templateImage = &scene.templ;
  job.current = &current;
  job.previous = &current;
  job.optimizer = &optimizer;
  // A marker value: the unknown mode 7 must return with it untouched, whereas bounds two million
  // pixels wide must overwrite it with FLT_MAX. Neither may move the state.
  job.error = 0.25f;
  job.bounds = ImageBounds{0, 60, 0, 60};
  optimizeInMode(scene.frame, 7, job);
  EXPECT_EQ(job.error, 0.25f);
  job.bounds = ImageBounds{-1e6f, 1e6f, 0, 60};
  optimizeInMode(scene.frame, kPreprocessNone, job);
  EXPECT_EQ(job.error, FLT_MAX);
  EXPECT_EQ(current.centreX, 40.5f);
}

}  // namespace
