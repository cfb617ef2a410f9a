/*
 * Checks a spline through coordinate systems placed at uneven parameters. The expected poses come
 * from the two-point and three-point interpolation functions, so the tests pin down which knots
 * take part in each interval and with what weight. Short knot lists and repeated parameters are
 * covered separately.
 */
#include "motion/VtCatmullRomSpline.h"

#include <gtest/gtest.h>

#include "toolkit/math/VtInterpolate.h"

namespace {

VtCoordSystem pose(float angle, float x, float y) {
  VtCoordSystem cs;
  cs.rotateZ(angle);
  // The translation is written straight into row 3 after the rotation, so the angle does not turn
  // it.
  cs.m[3][0] = x;
  cs.m[3][1] = y;
  return cs;
}

void expectNear(const VtCoordSystem& a, const VtCoordSystem& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-5) << i << j;
}

TEST(VtCatmullRomSplineTest, KnotsAndBlends) {
  const VtArray<float> t{0, 1, 3, 4, 6};
  const VtArray<VtCoordSystem> v{pose(0, 0, 0), pose(0.3f, 1, 2), pose(0.5f, 2, 1), pose(0.2f, 4, 0),
                                 pose(-0.4f, 5, 3)};
  const VtCatmullRomSpline<VtCoordSystem> spline(t, &v);
  VtCoordSystem out;
  for (int k = 0; k < 5; ++k) {
    spline.evaluate(out, t[k]);
    expectNear(out, v[k]);
  }
  // Between t0 and t1: the first three knots only.
  VtCoordSystem three;
  spline.evaluate(out, 0.5f);
  VtInterpolateCoordSystem3(three, v[0], v[1], v[2], 0, 1, 3, 0.5f);
  expectNear(out, three);
  // Between t1 and t2 of the first four knots: the two interpolants blended.
  VtCoordSystem a, b, blend;
  // Parameter 2 lies halfway between knots 1 and 3, so both three-knot interpolants get the weight
  // (2 - 1) / (3 - 1) = 0.5.
  VtInterpolateCoordSystem3(a, v[0], v[1], v[2], 0, 1, 3, 2);
  VtInterpolateCoordSystem3(b, v[1], v[2], v[3], 1, 3, 4, 2);
  VtInterpolateCoordSystem(blend, a, b, 0.5f);
  spline.evaluate(out, 2);
  expectNear(out, blend);
}

TEST(VtCatmullRomSplineTest, FewKnotsAndEqualParameters) {
  const VtArray<float> two{1, 3};
  const VtArray<VtCoordSystem> v{pose(0, 0, 0), pose(0.4f, 2, 0)};
  const VtCatmullRomSpline<VtCoordSystem> line(two, &v);
  VtCoordSystem out, want;
  // Two knots give a line that continues past both ends: parameter -1 yields the factor -1 and
  // parameter 5 yields 2.
  for (float t : {-1.0f, 2.0f, 5.0f}) {
    line.evaluate(out, t);
    VtInterpolateCoordSystem(want, v[0], v[1], (t - 1) / 2);
    expectNear(out, want);
  }
  // The knot count follows the parameters, so the second pose in v is ignored.
  const VtArray<float> one{7};
  const VtCatmullRomSpline<VtCoordSystem> single(one, &v);
  single.evaluate(out, 100);
  expectNear(out, v[0]);
  // Equal parameters: the later knot is used, nothing divides by zero.
  const VtArray<float> same{2, 2};
  const VtCatmullRomSpline<VtCoordSystem> equal(same, &v);
  EXPECT_EQ(equal.numKnots(), 1);
  equal.evaluate(out, 2);
  expectNear(out, v[1]);
}

}  // namespace
