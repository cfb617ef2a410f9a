/*
 * Tests rational spline curves and surfaces, their sampling and tessellation, and then vectors,
 * interpolation between placements and the radial distortion of image points. Two small builders
 * supply a bilinear surface and a quarter circle, whose points, derivatives and areas have simple
 * formulas to compare with. Knot arrays are owned by hand: a builder allocates them, and the test
 * calls freeKnots() when done.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtInterpolate.h"
#include "toolkit/math/VtNurbs.h"
#include "toolkit/math/VtQuaternion.h"

namespace {

class NurbsTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

// Copies without a bounds check, so allocate() must have run and the list must fit: count plus
// order values, which is 4 for the surface and 6 for the curve below.
void setKnots(double* k, std::initializer_list<double> v) {
  int i = 0;
  for (double x : v) k[i++] = x;
}

// Orders 2 and 2, a planar net (z = 0) with the corner (1, 1) raised in y.
VtNurbsSurface bilinear() {
  VtNurbsSurface s;
  // Counts and orders are set before allocate(), and knots and points are filled in after it.
  s.numU = s.numV = 2;
  s.orderU = s.orderV = 2;
  s.allocate();
  setKnots(s.knotsU, {0, 0, 1, 1});
  setKnots(s.knotsV, {0, 0, 1, 1});
  // The first index runs along v and the second along u, so points[0][1] is the end of the u
  // direction, at x = 2.
  s.points[0][0] = {0, 0, 0, 1};
  s.points[0][1] = {2, 0, 0, 1};
  s.points[1][0] = {0, 2, 0, 1};
  s.points[1][1] = {2, 3, 0, 1};
  return s;
}

// A quarter of the unit circle as a rational quadratic.
VtNurbsCurve quarterCircle() {
  VtNurbsCurve c;
  c.order = 3;
  c.count = 3;
  c.allocate();
  setKnots(c.knots, {0, 0, 0, 1, 1, 1});
  // This weight, the cosine of 45°, is what makes the curve a true circle. Halfway, x = 0.25 +
  // 0.5w ≈ 0.604 and the weight is 0.5 + 0.5w ≈ 0.854, and their quotient is 0.7071 as it should
  // be.
  const double w = std::sqrt(0.5);
  c.points[0] = {1, 0, 0, 1};
  c.points[1] = {w, w, 0, w};  // weighted position (1, 1, 0)·w
  c.points[2] = {0, 1, 0, 1};
  return c;
}

TEST_F(NurbsTest, BilinearSurfaceSamples) {
  VtNurbsSurface s = bilinear();
  // Two steps in each direction give 3·3 samples, stored with u running fastest, hence the index j
  // + 3·i.
  const VtSurfSampleGrid grid(s, 2);
  ASSERT_EQ(grid.samples.count(), 9);
  for (int i = 0; i <= 2; ++i)
    for (int j = 0; j <= 2; ++j) {
      const VtSurfSample& sample = grid.samples[j + 3 * i];
      const double u = j / 2.0, v = i / 2.0;
      EXPECT_DOUBLE_EQ(sample.u, u);
      EXPECT_DOUBLE_EQ(sample.v, v);
      const double x = 2 * u;
      const double y = (1 - u) * 2 * v + u * 3 * v;
      EXPECT_NEAR(sample.point.x, x, 1e-12);
      EXPECT_NEAR(sample.point.y, y, 1e-12);
      EXPECT_NEAR(sample.point.z, 0, 1e-12);
      // A planar net: every normal the same, of unit length.
      EXPECT_NEAR(sample.normal.x, 0, 1e-12);
      EXPECT_NEAR(sample.normal.y, 0, 1e-12);
      EXPECT_NEAR(sample.normal.z, 1, 1e-12);
      EXPECT_GT(sample.normalLength, 0);
    }
  VtNurbsSurface copy;
  s.copyTo(copy);
  EXPECT_NE(copy.knotsU, s.knotsU);
  // The original's knots are freed before the copy is evaluated, which works only if copyTo() made
  // arrays of its own.
  s.freeKnots();
  VtVector3d p;
  ASSERT_TRUE(copy.evaluate(1, 1, p, nullptr, nullptr));
  EXPECT_DOUBLE_EQ(p.y, 3);
  copy.freeKnots();
  EXPECT_EQ(copy.knotsU, nullptr);
}

TEST_F(NurbsTest, CurvesSampleAsOneRowSurfaces) {
  VtNurbsCurve c = quarterCircle();
  const VtSampledCurve sampled(c, 20);
  ASSERT_FALSE(sampled.grid.isNull());
  const VtSurfSampleGrid& grid = sampled.grid.value();
  ASSERT_EQ(grid.samples.count(), 21 * 21);
  // Row 0 is the curve: 21 points on the circle from (1, 0) to (0, 1).
  for (int j = 0; j <= 20; ++j) {
    const VtSurfSample& s = grid.samples[j];
    EXPECT_NEAR(std::hypot(s.point.x, s.point.y), 1.0, 1e-12) << j;
    // The v direction has order 1: rows repeat and have no v derivative.
    const VtSurfSample& below = grid.samples[j + 20 * 21];
    EXPECT_EQ(below.point.x, s.point.x);
    // Without a v derivative the cross product is zero, and the normal must stay zero and not turn
    // into NaN through a division by that length.
    EXPECT_EQ(s.normalLength, 0.0);
    EXPECT_EQ(s.normal.z, 0.0);
  }
  EXPECT_NEAR(grid.samples[0].point.x, 1, 1e-15);
  EXPECT_NEAR(grid.samples[20].point.y, 1, 1e-15);
  // Halfway along the parameter is halfway round by symmetry.
  EXPECT_NEAR(grid.samples[10].point.x, grid.samples[10].point.y, 1e-12);
  c.freeKnots();
}

TEST_F(NurbsTest, TessellationCallsBackForTwoTrianglesPerCell) {
  VtNurbsSurface s = bilinear();
  int calls = 0;
  double area = 0;
  VtNurbsSurfaceTriangles(s, [&](const VtSurfSample* a, const VtSurfSample* b, const VtSurfSample* c) {
    ++calls;
    VtVector3d ab, ac, n;
    // Both edges start at a, and half the length of their cross product is the triangle's area
    // whatever its orientation.
    b->point.subtract(a->point, ab);
    c->point.subtract(a->point, ac);
    ab.cross(ac, n);
    area += 0.5 * n.length();
  });
  // 20 steps in each direction make 400 cells of two triangles.
  EXPECT_EQ(calls, 800);
  // The triangles cover the planar quad (0,0), (2,0), (2,3), (0,2) of area 5.
  EXPECT_NEAR(area, 5.0, 1e-9);
  s.freeKnots();
}

TEST_F(NurbsTest, DerivativesAndLimits) {
  VtNurbsSurface s = bilinear();
  VtVector3d p, du, dv;
  // With y = 2v + uv, the slope along u is v = 0.5 and the slope along v is 2 + u = 2.5.
  ASSERT_TRUE(s.evaluate(0.5, 0.5, p, &du, &dv));
  EXPECT_NEAR(du.x, 2, 1e-12);
  EXPECT_NEAR(du.y, 0.5, 1e-12);  // d/du of (1 - u)·2v + u·3v at v = 0.5
  EXPECT_NEAR(dv.y, 2.5, 1e-12);
  // Beyond the knot range the end spans are used, never the net's outside.
  ASSERT_TRUE(s.evaluate(2, -1, p, &du, nullptr));
  // The end span's polynomial is carried on: x = 2u gives 4 at u = 2, where clamping to the range
  // would give 2.
  EXPECT_NEAR(p.x, 4, 1e-12);
  // Orders above the evaluation's limit are refused.
  VtNurbsSurface big = bilinear();
  // The arrays keep the size they got for order 2, so evaluate() has to refuse before it reads any
  // knots. It then returns false and sets the point to NaN.
  big.orderU = 21;
  EXPECT_FALSE(big.evaluate(0.5, 0.5, p, nullptr, nullptr));
  EXPECT_TRUE(std::isnan(p.x));
  big.freeKnots();
  s.freeKnots();
}

TEST_F(NurbsTest, VectorOperations) {
  VtVector3d a{1, 2, 2}, b{0, 1, 0}, out;
  EXPECT_EQ(a.squaredLength(), 9);
  EXPECT_EQ(a.length(), 3);
  a.cross(b, out);
  EXPECT_EQ(out.x, -2);
  EXPECT_EQ(out.z, 1);
  a.lerp(b, out, 0.5);
  EXPECT_EQ(out.y, 1.5);
  EXPECT_DOUBLE_EQ(a.distance(b), std::sqrt(6.0));
  VtVector3d z{0, 0, 0};
  // normalize() returns the length it found. A zero vector has no direction, so it stays zero here
  // and in setLength().
  EXPECT_EQ(z.normalize(), 0);
  z.setLength(5);
  EXPECT_EQ(z.x, 0);
  a.setLength(6);
  EXPECT_DOUBLE_EQ(a.z, 4);
  VtVector3d* c = a.clone();
  EXPECT_EQ(c->y, a.y);
  // The clone comes from the C heap and belongs to the caller, so it is released with free and not
  // with delete.
  std::free(c);
  double xz[2];
  // Each result is 2 times the first vector minus the second: 2·1 - 3 = -1 for x and 2·2 - 4 = 0
  // for z. The y values of 9 must not show up.
  VtCombineXZ(VtVector3d{1, 9, 2}, VtVector3d{3, 9, 4}, xz, 2, -1);
  EXPECT_EQ(xz[0], -1);
  EXPECT_EQ(xz[1], 0);
}

VtMatrix3 rotation(float x, float y, float z) {
  VtMatrix3 m;
  VtRotationVectorToMatrix(m, VtPoint(x, y, z));
  return m;
}

TEST_F(NurbsTest, RotationAndPlacementInterpolation) {
  const VtMatrix3 r0 = rotation(0.1f, 0.2f, 0.3f), r1 = rotation(-0.5f, 0.4f, 0.0f), r2 = rotation(0, 0, 1);
  VtMatrix3 out;
  EXPECT_TRUE(VtInterpolateRotation(out, r0, r1, 0).almostEqual(r0));
  EXPECT_TRUE(VtInterpolateRotation(out, r0, r1, 1).almostEqual(r1));
  // Halfway about one axis is half the angle.
  EXPECT_TRUE(VtInterpolateRotation(out, rotation(0, 0, 0.2f), rotation(0, 0, 1.0f), 0.5f)
                  .almostEqual(rotation(0, 0, 0.6f)));
  // The keys sit at 0, 1 and 3, unevenly spaced on purpose, and each rotation must be met at its
  // own time.
  EXPECT_TRUE(VtInterpolateRotation3(out, r0, r1, r2, 0, 1, 3, 0).almostEqual(r0));
  EXPECT_TRUE(VtInterpolateRotation3(out, r0, r1, r2, 0, 1, 3, 1).almostEqual(r1));
  EXPECT_TRUE(VtInterpolateRotation3(out, r0, r1, r2, 0, 1, 3, 3).almostEqual(r2));

  VtCoordSystem c0(r0, VtPoint(0, 0, 0)), c1(r1, VtPoint(2, 4, -6)), c2(r2, VtPoint(0, 0, 0));
  VtCoordSystem mid;
  VtInterpolateCoordSystem(mid, c0, c1, 0.5f);
  EXPECT_TRUE(mid.getTranslation().almostEqual(VtPoint(1, 2, -3)));
  // The last column must remain 0, 0, 0, 1 for the result to be a placement.
  EXPECT_EQ(mid[0][3], 0.0f);
  EXPECT_EQ(mid[3][3], 1.0f);
  // Through three keys the translation follows the parabola: (0, 1, 2) → x².
  VtCoordSystem k0(r0, VtPoint(0, 0, 0)), k1(r1, VtPoint(1, 1, 0)), k2(r2, VtPoint(4, 2, 0));
  // Time 3 lies past the last key at 2, so the parabola is continued: x = 3² = 9, while y, which
  // is linear, reaches 3.
  VtInterpolateCoordSystem3(mid, k0, k1, k2, 0, 1, 2, 3);
  EXPECT_TRUE(mid.getTranslation().almostEqual(VtPoint(9, 3, 0)));
  EXPECT_TRUE(VtInterpolateCoordSystem3(mid, k0, k1, k2, 0, 1, 2, 2).getRotation().almostEqual(r2));
}

TEST_F(NurbsTest, RadialDistortion512) {
  for (float k : {0.0f, 1e-6f, -3e-6f}) {
    // The centre has radius 0, so no coefficient can move it.
    float x = 256, y = 256;
    VtDistortRadial512(x, y, k);
    EXPECT_EQ(x, 256.0f);
    EXPECT_EQ(y, 256.0f);
  }
  float x = 100, y = 50;
  VtDistortRadial512(x, y, 1e-6f);
  // a = -156, b = 206: f = 1 + 1e-6·(156² + 206²).
  const float f = 1.0f + 1e-6f * (156.0f * 156.0f + 206.0f * 206.0f);
  // Here f is about 1.0668, which pushes the point away from the centre, from (100, 50) to about
  // (89.6, 36.2).
  EXPECT_FLOAT_EQ(x, 256.0f - 156.0f * f);
  EXPECT_FLOAT_EQ(y, 256.0f - 206.0f * f);
  // Undoing the distortion proceeds in steps, so the start is met only within a tolerance.
  VtUndistortRadial512(x, y, 1e-6f);
  EXPECT_NEAR(x, 100.0f, 1e-3f);
  EXPECT_NEAR(y, 50.0f, 1e-3f);

  float ux = 17, uy = 400;
  VtUndistortRadial512(ux, uy, 0.0f);
  EXPECT_EQ(ux, 17.0f);
  EXPECT_EQ(uy, 400.0f);

  // The double version, with a negative coefficient that pulls the point towards the centre.
  double dx = 480, dy = 30;
  VtDistortRadial512(dx, dy, -1e-6);
  VtUndistortRadial512(dx, dy, -1e-6);
  EXPECT_NEAR(dx, 480, 1e-3);
  EXPECT_NEAR(dy, 30, 1e-3);

  // A coefficient so strong that the steps diverge leaves the point alone.
  float sx = 0, sy = 0;
  VtUndistortRadial512(sx, sy, 1.0f);
  EXPECT_EQ(sx, 0.0f);
  EXPECT_EQ(sy, 0.0f);
}

}  // namespace
