/*
 * Checks quaternions against the matrix code, so that both agree on rotation direction and on the
 * order of composition. Rotations travel from quaternion to matrix, from matrix to quaternion and
 * through rotation vectors, and are compared with a tolerance because each step rounds.
 * Homogeneous coordinates are tested here too, using the same row-vector convention with the
 * translation in the last row.
 */
#include "toolkit/math/VtQuaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtEuler.h"
#include "toolkit/math/VtHomogenCoord.h"

namespace {

const float kPi = 3.14159265358979f;

class VtQuaternionTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

// The axis u must have unit length, or the quaternion will not. Half the angle goes in: a quarter
// turn about x gives w and v.x of about 0.7071 each.
VtQuaternion aboutAxis(const VtPoint& u, float angle) {
  return VtQuaternion(std::cos(angle / 2), u * std::sin(angle / 2));
}

void expectQuaternion(const VtQuaternion& q, const VtQuaternion& e, float tol = 1e-6f) {
  EXPECT_NEAR(q.w, e.w, tol);
  EXPECT_NEAR(q.v.x, e.v.x, tol);
  EXPECT_NEAR(q.v.y, e.v.y, tol);
  EXPECT_NEAR(q.v.z, e.v.z, tol);
}

TEST_F(VtQuaternionTest, ProductAndRotation) {
  const VtQuaternion q(0.5f, 0.1f, -0.7f, 0.3f);
  VtQuaternion out;
  VtQuaternionProduct(out, VtQuaternion(), q);
  expectQuaternion(out, q);
  const VtQuaternion qx = aboutAxis(VtPoint(1, 0, 0), kPi / 2);
  VtQuaternionProduct(out, qx, qx);
  expectQuaternion(out, aboutAxis(VtPoint(1, 0, 0), kPi));
  // Output and both inputs are one object, so the product must not overwrite a component it still
  // has to read.
  VtQuaternion alias = qx;
  VtQuaternionProduct(alias, alias, alias);
  expectQuaternion(alias, out);

  VtMatrix3 rz;
  rz.rotateZ(kPi / 2);
  VtQuaternion qz;
  VtMatrixToQuaternion(rz, qz);
  VtPoint p;
  VtQuaternionRotate(p, VtPoint(1, 0, 0), qz);
  EXPECT_TRUE(p.almostEqual(VtPoint(0, 1, 0))) << p;
  VtPoint byMatrix(1, 0, 0);
  // Row vector times matrix: a positive quarter turn about z takes x to y, and the quaternion must
  // turn the same way.
  byMatrix *= rz;
  EXPECT_TRUE(p.almostEqual(byMatrix));

  VtQuaternion identity;
  VtMatrixToQuaternion(VtMatrix3::identity, identity);
  expectQuaternion(identity, VtQuaternion(1, 0, 0, 0));
}

TEST_F(VtQuaternionTest, ProductComposesLikeMatrices) {
  // Rotating by a, then by b, is the row-vector product of their matrices
  // in the same order.
  const VtQuaternion a = aboutAxis(VtPoint(0, 0.6f, 0.8f), 0.9f);
  const VtQuaternion b = aboutAxis(VtPoint(1, 0, 0), -0.4f);
  VtQuaternion ab;
  // The quaternion applied first stands last, while the matrix product below takes the same
  // rotations left to right.
  VtQuaternionProduct(ab, b, a);
  VtMatrix3 ma(a), mb(b), mab(ab), product;
  VtMatrix3Multiply(product, ma, mb);
  EXPECT_TRUE(mab.almostEqual(product)) << mab << product;
}

TEST_F(VtQuaternionTest, MatrixRoundTripUpToSign) {
  std::mt19937 rng(8);
  std::normal_distribution<float> n(0, 1);
  for (int i = 0; i < 2000; ++i) {
    // Four normal draws scaled to unit length spread evenly over all rotations, and the fixed seed
    // keeps a failure repeatable.
    VtQuaternion q(n(rng), n(rng), n(rng), n(rng));
    const float len = std::sqrt(VtQuaternionDot(q, q));
    q.w /= len;
    q.v /= len;
    VtMatrix3 m;
    VtQuaternionToMatrix(m, q);
    VtQuaternion back;
    VtMatrixToQuaternion(m, back);
    // q and -q are the same rotation, so the conversion back may return either one. Align the
    // signs before comparing components.
    const float sign = VtQuaternionDot(q, back) < 0 ? -1.0f : 1.0f;
    expectQuaternion(VtQuaternion(back.w * sign, back.v * sign), q, 2e-5f);
    VtMatrix3 again;
    VtQuaternionToMatrix(again, back);
    EXPECT_TRUE(again.almostEqual(m));
  }
}

TEST_F(VtQuaternionTest, Slerp) {
  const VtQuaternion q0;
  const VtQuaternion q1 = aboutAxis(VtPoint(0, 0, 1), kPi / 2);
  VtQuaternion mid;
  VtQuaternionSlerp(mid, q0, q1, 0.5f);
  expectQuaternion(mid, aboutAxis(VtPoint(0, 0, 1), kPi / 4));
  VtQuaternion end;
  VtQuaternionSlerp(end, q0, q1, 0);
  expectQuaternion(end, q0);
  VtQuaternionSlerp(end, q0, q1, 1);
  expectQuaternion(end, q1);
  // No separation: q0 for every fraction.
  VtQuaternionSlerp(end, q1, q1, 0.3f);
  expectQuaternion(end, q1);
  // The usual weights divide by the sine of the angle between the two inputs. It is zero here and
  // would turn the result into NaN.
  VtQuaternionSlerp(end, q0, q0, 0.7f);
  EXPECT_EQ(end.w, 1.0f);
}

TEST_F(VtQuaternionTest, RotationVectors) {
  VtMatrix3 m;
  // A zero vector has no axis to normalise, yet it must yield the exact identity.
  VtRotationVectorToMatrix(m, VtPoint());
  EXPECT_TRUE(m == VtMatrix3::identity);
  VtRotationVectorToMatrix(m, VtPoint(0, 0, kPi / 2));
  VtMatrix3 rz;
  rz.rotateZ(kPi / 2);
  EXPECT_TRUE(m.almostEqual(rz));

  VtPoint r;
  VtMatrix3 half;
  half.rotateZ(0.5f);
  VtMatrixToRotationVector(half, r);
  EXPECT_TRUE(r.almostEqual(VtPoint(0, 0, 0.5f))) << r;
  VtMatrix3 small;
  // The cosine of 0.0005 is only about two float steps below 1, so an arc cosine would give a very
  // coarse angle. The 1e-7 tolerance catches that, whereas almostEqual would let it through.
  small.rotateX(0.0005f);
  VtMatrixToRotationVector(small, r);
  EXPECT_NEAR(r.x, 0.0005f, 1e-7);
  EXPECT_EQ(r.y, 0.0f);

  // The length, which is the angle, is about 1.55 and below pi. A longer vector describes the same
  // rotation as a shorter one the other way round, so it need not come back unchanged.
  const VtPoint v(0.4f, -1.2f, 0.9f);
  VtRotationVectorToMatrix(m, v);
  VtMatrixToRotationVector(m, r);
  EXPECT_TRUE(r.almostEqual(v)) << r;
}

TEST_F(VtQuaternionTest, HomogeneousCoordinates) {
  VtHomogenCoord h(1, 2, 3, 1);
  h *= VtHomogenMatrix::identity;
  float out[4];
  h.get(out);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[3], 1.0f);
  h *= VtHomogenMatrix::zero;
  EXPECT_EQ(h.x, 0.0f);
  EXPECT_EQ(h.w, 0.0f);

  // A translation row moves points but not directions.
  VtHomogenMatrix t(0);
  t[3].set(5, 6, 7, 1);
  VtHomogenCoord point(1, 1, 1, 1), direction(1, 1, 1, 0);
  // The last row is weighted by w: x becomes 1 + 5 * 1 = 6 for the point and 1 + 5 * 0 = 1 for the
  // direction.
  point *= t;
  direction *= t;
  EXPECT_EQ(point.x, 6.0f);
  EXPECT_EQ(point.z, 8.0f);
  EXPECT_EQ(direction.x, 1.0f);
  const VtHomogenMatrix tt(t, VtTransposed);
  EXPECT_EQ(tt[0][3], 5.0f);
  EXPECT_EQ(tt[3][0], 0.0f);
  float raw[16];
  t.get(raw);
  // Storage goes row by row, so index 12 is the start of row 3 and index 14 is the 7 read back
  // below.
  EXPECT_EQ(raw[12], 5.0f);
  VtHomogenMatrix u;
  u.set(raw);
  EXPECT_EQ(u[3][2], 7.0f);

  std::ostringstream os;
  os << VtHomogenCoord(1, 2, 3, 1);
  EXPECT_EQ(os.str(), "[ 1  2  3  1 ]");
  std::ostringstream ms;
  ms << VtHomogenMatrix::identity;
  EXPECT_EQ(ms.str(), "[\n  [ 1  0  0  0 ]\n  [ 0  1  0  0 ]\n  [ 0  0  1  0 ]\n  [ 0  0  0  1 ]\n]\n");

  // The coordinates pass to the four-float products as they are.
  VtCoordSystem m;
  m.setTranslation(VtPoint(1, 0, 0));
  VtHomogenCoord p(2, 0, 0, 1);
  // Source and destination are the same four floats; x becomes 2 + 1 * 1 = 3.
  VtMultiply4(p.data(), p.data(), m);
  EXPECT_EQ(p.x, 3.0f);
}

}  // namespace
