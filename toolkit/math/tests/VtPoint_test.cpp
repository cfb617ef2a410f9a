/*
 * Pins point arithmetic and the geometric helpers built on it: cross products, perpendiculars,
 * triangle normals and the closest approach of two lines. Besides ordinary values, the cases cover
 * inputs where a plain formula breaks down, such as zero vectors, coincident points, parallel
 * lines and outputs that alias an input. Helpers that return through references get them prefilled
 * or reused, so a result that is not written shows up.
 */
#include "toolkit/math/VtPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "toolkit/VtExceptionHandler.h"

namespace {

class VtPointTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

void expectPoint(const VtPoint& p, float x, float y, float z) {
  EXPECT_FLOAT_EQ(p.x, x);
  EXPECT_FLOAT_EQ(p.y, y);
  EXPECT_FLOAT_EQ(p.z, z);
}

TEST_F(VtPointTest, DefaultIsZeroAndLayoutIsThreeFloats) {
  VtPoint p;
  expectPoint(p, 0, 0, 0);
  VtPoint q(1, 2, 3);
  // Reading on from x proves that y and z follow it without gaps.
  const float* raw = &q.x;
  EXPECT_EQ(raw[0], 1.0f);
  EXPECT_EQ(raw[1], 2.0f);
  EXPECT_EQ(raw[2], 3.0f);
  EXPECT_EQ(q[2], 3.0f);
}

TEST_F(VtPointTest, Arithmetic) {
  const VtPoint a(1, 2, 3), b(4, -5, 6);
  expectPoint(a + b, 5, -3, 9);
  expectPoint(a - b, -3, 7, -3);
  expectPoint(-a, -1, -2, -3);
  expectPoint(a * 2.0f, 2, 4, 6);
  expectPoint(a / 2.0f, 0.5f, 1, 1.5f);
  EXPECT_FLOAT_EQ(a.dot(b), 4 - 10 + 18);
  EXPECT_FLOAT_EQ(VtPoint(3, 4, 12).length(), 13);
}

TEST_F(VtPointTest, AlmostEqualTolerance) {
  const VtPoint zero;
  // The tolerance applies to each component and lies between 0.0001 and 0.0002. A NaN matches
  // nothing, not even itself.
  EXPECT_TRUE(zero.almostEqual(VtPoint(0.0001f, -0.0001f, 0)));
  EXPECT_FALSE(zero.almostEqual(VtPoint(0.0002f, 0, 0)));
  EXPECT_FALSE(zero.almostEqual(VtPoint(0, 0, -0.0002f)));
  const VtPoint nan(std::numeric_limits<float>::quiet_NaN(), 0, 0);
  EXPECT_FALSE(nan.almostEqual(nan));
  EXPECT_FALSE(zero.almostEqual(nan));
}

TEST_F(VtPointTest, CrossMayWriteIntoItsInput) {
  const VtPoint a(1, 2, 3), b(-2, 0.5f, 4);
  const VtPoint expected = VtCross(a, b);
  expectPoint(expected, 2 * 4 - 3 * 0.5f, 3 * -2 - 1 * 4, 1 * 0.5f - 2 * -2);
  VtPoint x = a;
  // The result is (6.5, -10, 4.5). Storing x = 6.5 before z is computed would make z 6.5 * 0.5 + 4
  // = 7.25, so all components must be worked out from the old values first.
  VtCross(x, x, b);
  EXPECT_TRUE(x.almostEqual(expected));
  VtPoint y = b;
  VtCross(y, a, y);
  EXPECT_TRUE(y.almostEqual(expected));
}

TEST_F(VtPointTest, PerpendicularAxisChoice) {
  // Each expected value is v crossed with a unit axis: z for (1, 0, 1), x for (0, 2, 0) and y for
  // (0, 0, 3). The result is not normalised, and a zero vector gives zero.
  struct Case {
    VtPoint v, expected;
  } cases[] = {
      {VtPoint(1, 0, 1), VtPoint(0, -1, 0)},
      {VtPoint(0, 2, 0), VtPoint(0, 0, -2)},
      {VtPoint(0, 0, 3), VtPoint(-3, 0, 0)},
      {VtPoint(0, 0, 0), VtPoint(0, 0, 0)},
  };
  for (const Case& c : cases) {
    VtPoint out;
    VtPerpendicular(out, c.v);
    EXPECT_TRUE(out.almostEqual(c.expected)) << out;
    EXPECT_EQ(out.dot(c.v), 0.0f);
  }
}

TEST_F(VtPointTest, TriangleNormal) {
  VtPoint n;
  VtTriangleNormal(n, VtPoint(0, 0, 0), VtPoint(1, 0, 0), VtPoint(0, 1, 0));
  expectPoint(n, 0, 0, 1);
  // The cross product of the edges is (0, -35, 0), scaled to unit length. Swapping two corners
  // would flip the sign.
  VtTriangleNormal(n, VtPoint(0, 0, 0), VtPoint(5, 0, 0), VtPoint(0, 0, 7));
  expectPoint(n, 0, -1, 0);
  const VtPoint p(2, 3, 4);
  // Coincident corners have no normal; the result is zero instead of the NaN that dividing by a
  // zero length would give.
  VtTriangleNormal(n, p, p, p);
  expectPoint(n, 0, 0, 0);
}

TEST_F(VtPointTest, ClosestLineParameters) {
  float s = 99, t = 99;
  VtClosestLineParameters(VtPoint(0, 0, 0), VtPoint(1, 0, 0), VtPoint(0, 1, 1), VtPoint(0, 0, 1), s, t);
  EXPECT_FLOAT_EQ(s, 0);
  EXPECT_FLOAT_EQ(t, -1);
  // Parameters count multiples of the direction as given, not distances: 1 + 1 * 2 = 3 on the
  // first line and -2 + 0.5 * 4 = 0 on the second, so the nearest points are (3, 0, 0) and (3, 1,
  // 0).
  VtClosestLineParameters(VtPoint(1, 0, 0), VtPoint(2, 0, 0), VtPoint(3, 1, -2), VtPoint(0, 0, 4), s, t);
  EXPECT_FLOAT_EQ(s, 1);
  EXPECT_FLOAT_EQ(t, 0.5f);
}

TEST_F(VtPointTest, ClosestLineParametersOfDegenerateLinesStayFinite) {
  // In these cases the determinant of the usual two-line solution is zero, so one parameter is
  // fixed at 0 and the other found by projection. For the parallel pair, (-3, -1, 0) · (2, 0, 0) /
  // 4 = -1.5.
  struct Case {
    VtPoint p1, d1, p2, d2;
    float s, t;
  } cases[] = {
      // Parallel: p1 and its foot on the second line.
      {VtPoint(0, 0, 0), VtPoint(1, 0, 0), VtPoint(3, 1, 0), VtPoint(2, 0, 0), 0, -1.5f},
      // Zero first direction: the foot of p1 on the second line.
      {VtPoint(0, 0, 0), VtPoint(0, 0, 0), VtPoint(0, 1, 4), VtPoint(0, 0, 2), 0, -2},
      // Zero second direction: the foot of p2 on the first line.
      {VtPoint(0, 0, 0), VtPoint(0, 2, 0), VtPoint(5, 3, 0), VtPoint(0, 0, 0), 1.5f, 0},
      {VtPoint(1, 1, 1), VtPoint(0, 0, 0), VtPoint(2, 2, 2), VtPoint(0, 0, 0), 0, 0},
  };
  for (const Case& c : cases) {
    float s = 99, t = 99;
    VtClosestLineParameters(c.p1, c.d1, c.p2, c.d2, s, t);
    EXPECT_FLOAT_EQ(s, c.s);
    EXPECT_FLOAT_EQ(t, c.t);
  }
}

TEST_F(VtPointTest, PrintedForm) {
  std::ostringstream os;
  os << VtPoint(1, 2.5f, -3);
  EXPECT_EQ(os.str(), "[ 1  2.5  -3 ]");
}

}  // namespace
