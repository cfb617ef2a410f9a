/*
 * Checks the B-spline code from single basis functions up to the smoothing of point arrays. The
 * evaluation test runs on one small clamped cubic whose values can be worked out by hand, and
 * compares evaluate() with sums over the basis functions. The smoothing tests feed in straight
 * lines, seeded noise and short or empty input, and look at what changed and what had to stay. The
 * method choice in VtSmoothPoints is tested by comparing it with direct calls of the two
 * smoothers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtBSplineFit.h"
#include "toolkit/math/VtToleranceSmooth.h"

namespace {

class BSplineFitTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

TEST_F(BSplineFitTest, AxisNames) {
  const struct {
    // Values other than 0 and 1 print as the z axis, so 7 and -1 give ZAxis too.
    int value;
    const char* text;
  } cases[] = {{0, "XAxis"}, {1, "YAxis"}, {2, "ZAxis"}, {7, "ZAxis"}, {-1, "ZAxis"}};
  for (const auto& c : cases) {
    std::ostringstream os;
    os << VtAxis(c.value);
    EXPECT_EQ(os.str(), c.text);
  }
}

// The clamped cubic knots 0, 0, 0, 0, 1, 2, 3, 3, 3, 3 with 6 coefficients.
struct Clamped {
  // Ten knots go with six coefficients at degree 3: 6 + 3 + 1. The four equal knots at either end
  // make the curve start on the first coefficient, 2, and finish on the last, -2.
  VtBSpline<double>::Knots knots{10};
  VtBSpline<double>::Vector coefficients{6};
  Clamped() {
    const double k[] = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    for (int i = 0; i < 10; ++i) knots[i] = k[i];
    const double c[] = {2, -1, 4, 0.5, 3, -2};
    for (int i = 0; i < 6; ++i) coefficients[i] = c[i];
  }
};

TEST_F(BSplineFitTest, BasisAndEvaluation) {
  Clamped c;
  VtBSpline<double> spline(&c.knots, 3, &c.coefficients);
  EXPECT_DOUBLE_EQ(spline.evaluate(0), 2);
  EXPECT_DOUBLE_EQ(spline.evaluate(3), -2);
  // Outside the knots the end spans are used.
  EXPECT_TRUE(std::isfinite(spline.evaluate(-1)));
  EXPECT_TRUE(std::isfinite(spline.evaluate(4)));

  VtArray<double> values, second;
  for (float x : {0.0f, 0.3f, 1.0f, 1.7f, 2.99f}) {
    // The span is the index of the last knot not above x: 0.3 lies between knots[3] = 0 and
    // knots[4] = 1, and 1.0 already belongs to span 4.
    const int span = x < 1 ? 3 : x < 2 ? 4 : 5;
    int first, count;
    VtBSpline<double>::basis(values, first, count, c.knots, 3, span, x);
    EXPECT_EQ(first, span - 3);
    EXPECT_EQ(count, 4);
    double sum = 0, weighted = 0;
    // values is indexed by coefficient number, not from 0, so it can be paired with c.coefficients
    // directly.
    for (int k = first; k < first + count; ++k) {
      EXPECT_GE(values[k], 0.0);
      sum += values[k];
      weighted += values[k] * c.coefficients[k];
    }
    EXPECT_NEAR(sum, 1.0, 1e-6) << x;  // a partition of unity
    EXPECT_NEAR(spline.evaluate(x), weighted, 1e-12);
    spline.secondDerivativeBasis(second, span, first, count, x);
    double d2 = 0;
    for (int k = first; k < first + count; ++k) d2 += second[k];
    EXPECT_NEAR(d2, 0.0, 1e-4) << x;  // constants have no curvature
  }
  // The second derivative of the spline against a central difference.
  int first, count;
  spline.secondDerivativeBasis(second, 4, first, count, 1.5f);
  double d2 = 0;
  for (int k = first; k < first + count; ++k) d2 += second[k] * c.coefficients[k];
  // 1.49 and 1.51 stay in the span of 1.5, so the three samples lie on one cubic, for which the
  // central difference is exact but for rounding.
  const double h = 1e-2;
  const double numeric =
      (spline.evaluate(1.5 + h) - 2 * spline.evaluate(1.5) + spline.evaluate(1.5 - h)) / (h * h);
  EXPECT_NEAR(d2, numeric, 1e-2);

  // Through the function-object interface.
  std::unique_ptr<VtBSplineFit::Function> f(new VtBSplineFit::Spline(&c.knots, 3, &c.coefficients));
  EXPECT_FLOAT_EQ(f->evaluate(0.0f), 2.0f);
}

VtArray<float> ramp(int n, float a, float b) {
  VtArray<float> v(n);
  for (int k = 0; k < n; ++k) v[k] = a + b * k;
  return v;
}

TEST_F(BSplineFitTest, SmoothingOneCoordinate) {
  // A line has no curvature: it stays, whatever the smoothing.
  const VtArray<float> t = ramp(40, 10, 1), ones(40, 1.0f);
  const VtArray<float> line = ramp(40, -3, 0.75f);
  for (float r : {0.1f, 10.0f, 1000.0f}) {
    VtArray<float> out;
    VtBSplineSmooth(out, t, line, ones, 3, r, 1.0f, 0.0f);
    ASSERT_EQ(out.count(), 40);
    for (int k = 0; k < 40; ++k) EXPECT_NEAR(out[k], line[k], 2e-3f) << "r " << r << " k " << k;
  }
  // One sample comes back; none writes nothing.
  VtArray<float> out;
  VtBSplineSmooth(out, VtArray<float>{5}, VtArray<float>{2.5f}, VtArray<float>{1}, 3, 1, 1, 0);
  ASSERT_EQ(out.count(), 1);
  EXPECT_EQ(out[0], 2.5f);
  VtArray<float> none;
  VtBSplineSmooth(none, VtArray<float>(), VtArray<float>(), VtArray<float>(), 3, 1, 1, 0);
  EXPECT_EQ(none.count(), 0);

  // Noise on a gentle curve is reduced, with and without the slope term.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> noise(-1, 1);
  const int n = 200;
  VtArray<float> tt = ramp(n, 0, 1), clean(n), noisy(n), w(n, 1.0f);
  for (int k = 0; k < n; ++k) {
    clean[k] = 30 * std::sin(k / 30.0f);
    noisy[k] = clean[k] + noise(rng);
  }
  for (float extra : {0.0f, 0.01f}) {
    // out still holds the one sample from above; the call has to size it to n.
    VtBSplineSmooth(out, tt, noisy, w, 5, 20.0f, 1.0f, extra);
    double before = 0, after = 0;
    for (int k = 0; k < n; ++k) {
      before += (noisy[k] - clean[k]) * (noisy[k] - clean[k]);
      after += (out[k] - clean[k]) * (out[k] - clean[k]);
    }
    EXPECT_LT(after, 0.5 * before) << extra;
  }
}

TEST_F(BSplineFitTest, SmoothingPointRanges) {
  const int n = 30;
  VtArray<VtPoint> points(n);
  VtArray<int> frames(n);
  std::mt19937 rng(8);
  std::uniform_real_distribution<float> noise(-2, 2);
  for (int k = 0; k < n; ++k) {
    // Frames run at twice the index, so a range read as frame numbers would move points 3 to 10
    // instead of 5 to 20 and fail the checks.
    frames[k] = k * 2;
    points[k] = VtPoint(k + noise(rng), 2 * k + noise(rng), noise(rng));
  }
  VtArray<VtPoint> p = points;
  VtBSplineSmoothPoints(p, frames, 3, VtArray<float>(n, 1.0f), 5, 20, 5.0f, 1.0f, 0.0f);
  for (int k = 0; k < n; ++k) {
    const bool inside = k >= 5 && k <= 20;
    if (!inside) {
      EXPECT_EQ(p[k].x, points[k].x) << k;
      EXPECT_EQ(p[k].z, points[k].z) << k;
    }
  }
  // Without this, a call that changes nothing would pass the loop above.
  EXPECT_NE(p[12].z, points[12].z);

  // A range of one point is left as it is.
  VtArray<VtPoint> single = points;
  VtBSplineSmoothPoints(single, frames, 3, VtArray<float>(n, 1.0f), 7, 7, 5.0f, 1.0f, 0.0f);
  EXPECT_EQ(single[7].y, points[7].y);

  // The choice of method: without the B-spline the tolerance smoothing runs.
  VtArray<VtPoint> viaChoice = points, direct = points;
  // The flag picks the method, and either choice must equal the direct call exactly, without
  // tolerance.
  VtSmoothPoints(viaChoice, frames, 0, n - 1, false, 3, 2.0f, 1.5f, 0.0f);
  VtToleranceSmoothPoints(direct, frames, 0, n - 1, 0, 0, 2.0f, 1.5f);
  for (int k = 0; k < n; ++k) EXPECT_EQ(viaChoice[k].y, direct[k].y) << k;
  VtArray<VtPoint> viaSpline = points, spline = points;
  VtSmoothPoints(viaSpline, frames, 0, n - 1, true, 3, 2.0f, 1.5f, 0.0f);
  // The chooser takes no weights, and its result is that of weight 1 on each point.
  VtBSplineSmoothPoints(spline, frames, 3, VtArray<float>(n, 1.0f), 0, n - 1, 2.0f, 1.5f, 0.0f);
  for (int k = 0; k < n; ++k) EXPECT_EQ(viaSpline[k].y, spline[k].y) << k;
}

}  // namespace
