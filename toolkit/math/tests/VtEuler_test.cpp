/*
 * Checks the conversion between Euler angles and rotation matrices, the choice of the equivalent
 * angles nearest to a reference, and the names and codes of rotation orders. Angles come in two
 * layouts: by axis, where slot 0 belongs to x, and in order, where slot i belongs to the axis
 * order[i]. Round trips compare matrices and not angles, because different triples can give the
 * same rotation. The rule for nearest angles depends on a global mode, which the fixture sets to 1
 * around each test.
 */
#include "toolkit/math/VtEuler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "toolkit/VtExceptionHandler.h"

namespace {

const float kPi = 3.14159265358979f;
const float kTwoPi = 6.28318530717959f;

class VtEulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    VtSetEulerNearestMode(1);
  }
  // The mode is global and some tests change it, so it is put back here for whatever runs next in
  // the process.
  void TearDown() override { VtSetEulerNearestMode(1); }
};

// Axes count from 1. The first six orders use three different axes and stand in the sequence of
// the codes 0 to 5; the last six repeat the first axis at the end.
const int kAllOrders[12][3] = {{1, 2, 3}, {2, 3, 1}, {3, 1, 2}, {1, 3, 2}, {2, 1, 3}, {3, 2, 1},
                               {1, 2, 1}, {2, 3, 2}, {3, 1, 3}, {1, 3, 1}, {2, 1, 2}, {3, 2, 3}};

// A uniformly random rotation, built in double from a unit quaternion in
// the row-vector convention, independently of the code under test.
VtMatrix3 randomRotation(std::mt19937& rng) {
  // Four independent normal values have no preferred direction, so scaling them to length 1 gives
  // a uniformly distributed unit quaternion.
  std::normal_distribution<double> n(0.0, 1.0);
  double w = n(rng), x = n(rng), y = n(rng), z = n(rng);
  const double len = std::sqrt(w * w + x * x + y * y + z * z);
  w /= len, x /= len, y /= len, z /= len;
  return VtMatrix3(
      VtPoint(float(1 - 2 * (y * y + z * z)), float(2 * (x * y + w * z)), float(2 * (x * z - w * y))),
      VtPoint(float(2 * (x * y - w * z)), float(1 - 2 * (x * x + z * z)), float(2 * (y * z + w * x))),
      VtPoint(float(2 * (x * z + w * y)), float(2 * (y * z - w * x)), float(1 - 2 * (x * x + y * y))));
}

float maxDifference(const VtMatrix3& a, const VtMatrix3& b) {
  float d = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) d = std::fmax(d, std::fabs(a[i][j] - b[i][j]));
  return d;
}

TEST_F(VtEulerTest, AnglesToMatrixIsLastAxisFirstInRowForm) {
  const float angles[3] = {0.1f, 0.2f, 0.3f};
  const int order[3] = {1, 2, 3};
  VtMatrix3 m;
  VtEulerToMatrix(m, angles, order);
  VtMatrix3 expected;  // Rz(0.3)·Ry(0.2)·Rx(0.1)
  // The rotate calls multiply from the left, so the last call becomes the leftmost factor and acts
  // first on a row vector.
  expected.rotateX(0.1f);
  expected.rotateY(0.2f);
  expected.rotateZ(0.3f);
  EXPECT_LT(maxDifference(m, expected), 1e-6f);

  float back[3];
  VtMatrixToEuler(back, order, m);
  EXPECT_NEAR(back[0], 0.1f, 1e-6);
  EXPECT_NEAR(back[1], 0.2f, 1e-6);
  EXPECT_NEAR(back[2], 0.3f, 1e-6);

  // Bit for bit the documented products: Rz·(Ry·Rx), factors from cosf and sinf.
  const VtMatrix3 rx(VtPoint(1, 0, 0), VtPoint(0, cosf(0.1f), sinf(0.1f)),
                     VtPoint(0, -sinf(0.1f), cosf(0.1f)));
  const VtMatrix3 ry(VtPoint(cosf(0.2f), 0, -sinf(0.2f)), VtPoint(0, 1, 0),
                     VtPoint(sinf(0.2f), 0, cosf(0.2f)));
  const VtMatrix3 rz(VtPoint(cosf(0.3f), sinf(0.3f), 0), VtPoint(-sinf(0.3f), cosf(0.3f), 0),
                     VtPoint(0, 0, 1));
  VtMatrix3 exact;
  // The grouping matters for exact equality: float products are not associative, so (Rz·Ry)·Rx
  // could differ in the last bits.
  VtMatrix3Multiply(exact, ry, rx);
  VtMatrix3Multiply(exact, rz, exact);
  EXPECT_TRUE(m == exact);

  // The array and point forms take the same path.
  VtArray<int> orderArray{1, 2, 3};
  VtMatrix3 fromArray, fromPoint;
  VtEulerToMatrix(fromArray, VtArray<float>{0.1f, 0.2f, 0.3f}, orderArray);
  VtEulerToMatrix(fromPoint, VtPoint(0.1f, 0.2f, 0.3f), orderArray);
  EXPECT_TRUE(fromArray == m);
  EXPECT_TRUE(fromPoint == m);
}

TEST_F(VtEulerTest, RoundTripOfRandomRotationsByAxis) {
  std::mt19937 rng(20240611);
  // Only the six orders with three different axes are used. Stored by axis, a repeated axis would
  // have a single slot for two angles.
  for (int o = 0; o < 6; ++o) {
    float worst = 0;
    for (int n = 0; n < 10000; ++n) {
      const VtMatrix3 m = randomRotation(rng);
      float angles[3];
      VtMatrixToEuler(angles, kAllOrders[o], m);
      VtMatrix3 back;
      VtEulerToMatrix(back, angles, kAllOrders[o]);
      worst = std::fmax(worst, maxDifference(m, back));
    }
    EXPECT_LT(worst, 1e-5f) << "order " << o;
  }
}

TEST_F(VtEulerTest, RoundTripOfRandomRotationsInOrderForAllTwelveOrders) {
  std::mt19937 rng(77);
  for (const auto& order : kAllOrders) {
    float worst = 0;
    for (int n = 0; n < 10000; ++n) {
      const VtMatrix3 m = randomRotation(rng);
      // Here triple[i] belongs to order[i], so the outer angles of a repeated-axis order have
      // separate slots and all twelve orders can be tested.
      float triple[3];
      VtMatrixToEulerInOrder(triple, order, m);
      VtMatrix3 back;
      VtEulerToMatrixInOrder(back, triple, order);
      worst = std::fmax(worst, maxDifference(m, back));
    }
    EXPECT_LT(worst, 1e-5f) << order[0] << order[1] << order[2];
  }
}

TEST_F(VtEulerTest, GimbalPositionsRoundTrip) {
  // Middle angle exactly at ±pi/2 (or 0 and pi for repeated axes), where the
  // combined angle is split.
  for (const auto& order : kAllOrders) {
    const bool repeated = order[0] == order[2];
    for (float middle : repeated ? std::vector<float>{0.0f, kPi} : std::vector<float>{kPi / 2, -kPi / 2}) {
      const float triple[3] = {0.3f, middle, -0.5f};
      VtMatrix3 m;
      VtEulerToMatrixInOrder(m, triple, order);
      float back[3];
      VtMatrixToEulerInOrder(back, order, m);
      VtMatrix3 again;
      VtEulerToMatrixInOrder(again, back, order);
      // In these positions only the sum or difference of the outer angles is determined. The
      // triple that comes back may differ from 0.3 and -0.5, but its matrix must not.
      EXPECT_LT(maxDifference(m, again), 1e-5f) << order[0] << order[1] << order[2] << " " << middle;
    }
  }
  // A quarter turn about y written with exact zeros and ones. Both outer angles must come out as
  // exactly 0, without rounding residue.
  const VtMatrix3 ry(VtPoint(0, 0, -1), VtPoint(0, 1, 0), VtPoint(1, 0, 0));
  const int xyz[3] = {1, 2, 3};
  float angles[3];
  VtMatrixToEuler(angles, xyz, ry);
  EXPECT_EQ(angles[0], 0.0f);
  EXPECT_FLOAT_EQ(angles[1], kPi / 2);
  EXPECT_EQ(angles[2], 0.0f);
}

TEST_F(VtEulerTest, RepeatedAxisOrderStoresByAxis) {
  const int xyx[3] = {1, 2, 1};
  const float angles[3] = {0.4f, 0.7f, 0.0f};
  VtMatrix3 m;
  VtEulerToMatrix(m, angles, xyx);
  // The order names only x and y, so the z slot is not written and 42 survives. The two x
  // rotations share slot 0.
  float back[3] = {0, 0, 42};
  VtMatrixToEuler(back, xyx, m);
  EXPECT_NEAR(back[0], 0.4f, 1e-6);
  EXPECT_NEAR(back[1], 0.7f, 1e-6);
  EXPECT_EQ(back[2], 42.0f);
}

TEST_F(VtEulerTest, WrapAngleNear) {
  // The reference comes first and the angle second: 7 lies more than half a turn from 0, so one
  // turn comes off, leaving about 0.717. A distance of exactly half a turn is kept on either side.
  EXPECT_FLOAT_EQ(VtWrapAngleNear(0, 7), 7 - kTwoPi);
  EXPECT_EQ(VtWrapAngleNear(0, kPi), kPi);
  EXPECT_EQ(VtWrapAngleNear(0, -kPi), -kPi);
  // Two turns, about 12.57, lie 2.57 from 10. One turn would be 3.72 away, more than half a turn.
  EXPECT_FLOAT_EQ(VtWrapAngleNear(10, 0), 2 * kTwoPi);
  // Far away: the result lies within half a turn of the reference.
  const float far = VtWrapAngleNear(1, 1000 * kTwoPi + 0.5f);
  // Floats near 6283 are about 0.0005 apart, so the remainder after removing a thousand turns
  // cannot be exact; hence the wide tolerance.
  EXPECT_NEAR(far, 0.5, 2e-3);
  EXPECT_GE(far, 1 - kPi);
  EXPECT_LE(far, 1 + kPi);
}

TEST_F(VtEulerTest, StepwiseAngleRulesEndOnNonFiniteOrHugeInput) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(VtWrapAngleNear(0, inf), inf);
  EXPECT_EQ(VtWrapAngleNear(0, -inf), -inf);
  EXPECT_TRUE(std::isnan(VtWrapAngleNear(0, nan)));
  // With a reference that is not finite there is nothing to wrap towards, and the angle is
  // returned unchanged.
  EXPECT_EQ(VtWrapAngleNear(inf, 1), 1.0f);
  EXPECT_EQ(VtWrapAngleNear(nan, 1), 1.0f);
  // A turn no longer changes such a value; it must still end.
  const float huge = VtWrapAngleNear(0, 1e30f);
  EXPECT_GE(huge, -kPi);
  EXPECT_LE(huge, kPi);
  EXPECT_TRUE(std::isfinite(VtWrapAngleNear(1e30f, 0)));

  VtSetEulerNearestMode(0);
  const float reference[3] = {0, 0, 0};
  const float input[3] = {inf, nan, 1e30f};
  float out[3];
  // For the calls from here on only their return matters. The contents of out are not checked, and
  // a loop without end would hang the test.
  VtEulerNearestByDistance(out, reference, input);
  const int xyz[3] = {1, 2, 3};
  VtEulerNearest(out, input, reference, xyz);
  VtSetEulerNearestMode(1);
  VtEulerNearest(out, reference, input, xyz);
  SUCCEED();
}

TEST_F(VtEulerTest, NearestEquivalentAngle) {
  // The arguments are the other way round from VtWrapAngleNear: first the angle to shift by whole
  // turns, then the reference.
  EXPECT_FLOAT_EQ(VtNearestEquivalentAngle(0, kTwoPi + 0.1f), kTwoPi);
  EXPECT_FLOAT_EQ(VtNearestEquivalentAngle(4, 0), 4 - kTwoPi);
  EXPECT_EQ(VtNearestEquivalentAngle(3, 0), 3.0f);
  // An exact half turn away takes the larger k.
  EXPECT_FLOAT_EQ(VtNearestEquivalentAngle(0, kPi), kTwoPi);
}

TEST_F(VtEulerTest, NearestRules) {
  const float reference[3] = {0, 0, 0};
  // Equivalent triples arise by adding half a turn to both outer angles and replacing the middle
  // angle b by pi - b. This turns (pi, pi - 0.1, pi) into (0, 0.1, 0) after removing whole turns,
  // which is far closer to the reference.
  const float input[3] = {kPi, kPi - 0.1f, kPi};
  float pair[3], distance[3];
  VtEulerNearestPair(pair, reference, input);
  VtEulerNearestByDistance(distance, reference, input);
  for (const float* out : {pair, distance}) {
    EXPECT_NEAR(out[0], 0, 1e-5);
    EXPECT_NEAR(out[1], 0.1, 1e-5);
    EXPECT_NEAR(out[2], 0, 1e-5);
  }
  // Same side of ±pi/2: only whole turns move.
  const float near[3] = {0.2f + kTwoPi, 0.3f, -0.4f - kTwoPi};
  VtEulerNearestPair(pair, reference, near);
  EXPECT_NEAR(pair[0], 0.2, 1e-5);
  EXPECT_NEAR(pair[1], 0.3, 1e-5);
  EXPECT_NEAR(pair[2], -0.4, 1e-5);
}

TEST_F(VtEulerTest, NearestByAxisFollowsOrderAndMode) {
  const int zxy[3] = {3, 1, 2};
  // By axis: x is the middle angle of order z x y.
  const float reference[3] = {0, 0, 0};
  // Slot 0 holds x, the middle angle here, so pi - 0.1 becomes 0.1 and the outer angles y and z
  // drop by half a turn.
  const float input[3] = {kPi - 0.1f, kPi, kPi};
  float out[3];
  VtEulerNearest(out, reference, input, zxy);
  EXPECT_NEAR(out[0], 0.1, 1e-5);
  EXPECT_NEAR(out[1], 0, 1e-5);
  EXPECT_NEAR(out[2], 0, 1e-5);
  // The equivalent triple gives the same rotation.
  VtMatrix3 a, b;
  VtEulerToMatrix(a, input, zxy);
  VtEulerToMatrix(b, out, zxy);
  EXPECT_LT(maxDifference(a, b), 1e-5f);

  VtSetEulerNearestMode(2);
  EXPECT_EQ(VtEulerNearestMode(), 2);
  // The output array starts empty, and the call must bring it to three entries.
  VtArray<float> arrayOut;
  VtEulerNearest(arrayOut, VtArray<float>{0, 0, 0}, VtArray<float>{kPi - 0.1f, kPi, kPi},
                 VtArray<int>{3, 1, 2});
  ASSERT_EQ(arrayOut.count(), 3);
  EXPECT_NEAR(arrayOut[0], 0.1, 1e-5);

  VtArray<float> inOrder;
  // Without an order argument the middle angle is the one at index 1, whichever axis it belongs
  // to.
  VtEulerNearestInOrder(inOrder, VtArray<float>{0, 0, 0}, VtArray<float>{kPi, kPi - 0.1f, kPi});
  ASSERT_EQ(inOrder.count(), 3);
  EXPECT_NEAR(inOrder[1], 0.1, 1e-5);
}

TEST_F(VtEulerTest, RotationOrderNamesAndCodes) {
  const char* names[6] = {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"};
  for (int c = 0; c < 6; ++c) {
    EXPECT_TRUE(VtRotationOrderName(c) == names[c]);
    int parsed = -1;
    EXPECT_TRUE(VtParseRotationOrder(parsed, VtRotationOrderName(c)));
    EXPECT_EQ(parsed, c);
    const VtIntArray axes = VtRotationOrderAxes(c);
    ASSERT_EQ(axes.count(), 3);
    EXPECT_EQ(VtRotationOrderCode(axes), c);
  }
  EXPECT_TRUE(VtRotationOrderName(6).isNull());
  EXPECT_TRUE(VtRotationOrderName(-1).isNull());

  int code = 99;
  EXPECT_TRUE(VtParseRotationOrder(code, "ZXY"));
  EXPECT_EQ(code, 2);
  code = 99;
  // A failed parse leaves the output alone, so code still holds 99 after all the bad strings,
  // including the null one. Upper case is accepted, as shown above.
  for (const char* bad : {"zx", "zxyz", "", "abc"}) EXPECT_FALSE(VtParseRotationOrder(code, bad)) << bad;
  EXPECT_FALSE(VtParseRotationOrder(code, VtStr()));
  EXPECT_EQ(code, 99);

  EXPECT_EQ(VtRotationOrderCode(VtArray<int>{3, 2, 1}), 5);
  // Axis lists that match no order also give 5, the code of zyx. A caller cannot tell this
  // fallback from a real {3, 2, 1}.
  EXPECT_EQ(VtRotationOrderCode(VtArray<int>{1, 1, 1}), 5);
  EXPECT_EQ(VtRotationOrderCode(VtArray<int>{1, 2}), 5);
  const VtIntArray outside = VtRotationOrderAxes(17);
  ASSERT_EQ(outside.count(), 3);
  EXPECT_EQ(outside[0], 3);
}

TEST_F(VtEulerTest, SmallAngleHelpers) {
  float out = 0;
  EXPECT_EQ(VtAtan2(out, 1, -1), atan2f(1, -1));
  EXPECT_EQ(out, atan2f(1, -1));
  EXPECT_FLOAT_EQ(VtAngleFromSineCosine(0.5f, 1), asinf(0.5f));
  // The sine alone fits two angles, and a negative cosine selects the second: pi - pi/6 = 5·pi/6.
  // A sine of 2 is limited to 1, giving pi/2, and a NaN cosine counts as not negative.
  EXPECT_FLOAT_EQ(VtAngleFromSineCosine(0.5f, -1), kPi - asinf(0.5f));
  EXPECT_FLOAT_EQ(VtAngleFromSineCosine(2, 0.1f), kPi / 2);
  EXPECT_FLOAT_EQ(VtAngleFromSineCosine(-0.5f, std::numeric_limits<float>::quiet_NaN()), asinf(-0.5f));
}

TEST_F(VtEulerTest, RestrictRotationToAxis) {
  VtMatrix3 m;  // the row-vector product Rx(0.2)·Rz(0.5)
  m.rotateZ(0.5f);
  m.rotateX(0.2f);
  // The axis argument counts from 0, so 2 means z, unlike the rotation orders, which count from 1.
  // The rotation about x is removed and the one about z stays.
  VtRestrictRotationToAxis(m, 2);
  VtMatrix3 rz;
  rz.rotateZ(0.5f);
  EXPECT_LT(maxDifference(m, rz), 1e-5f);

  VtMatrix3 y;
  y.rotateY(1.1f);
  y.rotateX(0.05f);
  VtRestrictRotationToAxis(y, 1);
  VtMatrix3 ry;
  ry.rotateY(1.1f);
  // The tolerance is much wider than for z above, since the small x rotation may leave a trace in
  // the remaining y angle.
  EXPECT_LT(maxDifference(y, ry), 2e-2f);
}

TEST_F(VtEulerTest, RestrictRotationToAxisAbortsOnInvalidAxis) {
  VtMatrix3 m;
  // The empty pattern matches any message, so only the abort itself is required. googletest runs
  // the statement in a child process, and the test program lives on.
  EXPECT_DEATH(VtRestrictRotationToAxis(m, 3), "");
}

}  // namespace
