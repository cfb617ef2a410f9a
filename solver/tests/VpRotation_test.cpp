/*
 * Checks the rotation kernels by converting between axis turns, Euler angles, rotation vectors,
 * quaternions and frames and comparing the results. Matrices are in row form: transposeTimes turns
 * a vector, so in product(a, b) the turn a acts first. Where several angle triples or axis signs
 * describe one turn, the tests compare rebuilt matrices, allow for the sign or check the range the
 * kernel settles on.
 */
#include "solver/VpRotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

const double kPi = 3.14159265358979323846;

VpMatrix3 product(const VpMatrix3& a, const VpMatrix3& b) {
  VpMatrix3 m;
  VpMultiply(m, a, b);
  return m;
}

// Row i is where axis i ends up after the turn, so the half-turns below can be read off directly.
VpMatrix3 rows(VpPosVector a, VpPosVector b, VpPosVector c) {
  VpMatrix3 m;
  m.setRow(0, a);
  m.setRow(1, b);
  m.setRow(2, c);
  return m;
}

void expectNear(const VpMatrix3& a, const VpMatrix3& b, double tol) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << i << "," << j;
}

void expectNear(const VpPosVector& a, const VpPosVector& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// In row form the rightmost factor acts last, so a vector turns by t3 about a3, then t2 about a2,
// then t1 about a1.
VpMatrix3 euler(int a1, int a2, int a3, double t1, double t2, double t3) {
  return product(product(VpAxisRotation(a3, t3), VpAxisRotation(a2, t2)), VpAxisRotation(a1, t1));
}

TEST(VpRotationKernels, AxisRotationTurnsPositively) {
  VpMatrix3 z = VpAxisRotation(2, kPi / 2);
  expectNear(z.transposeTimes(VpPosVector(1, 0, 0)), VpPosVector(0, 1, 0), 1e-15);
  VpMatrix3 keep;
  keep.zero();
  // Axis 5 must leave the matrix untouched: it starts as zeros, so an identity written instead
  // would show as 1.
  VpAxisRotation(keep, 5, 1.0);
  EXPECT_EQ(0.0, keep.m[0][0]);
}

TEST(VpRotationKernels, EulerExamples) {
  double t1, t2, t3;
  VpEulerAngles(euler(0, 1, 2, 1.1, -0.7, 0.3), 0, 1, 2, &t1, &t2, &t3);
  EXPECT_NEAR(1.1, t1, 1e-12);
  EXPECT_NEAR(-0.7, t2, 1e-12);
  EXPECT_NEAR(0.3, t3, 1e-12);

  VpEulerAngles(euler(2, 1, 2, 0.3, 0.7, -0.4), 2, 1, 2, &t1, &t2, &t3);
  // With a repeated outer axis, (t1, t2, t3) and (t1 ± π, −t2, t3 ± π) are the same turn. Order 2,
  // 1, 2 yields the triple whose t2 is not positive, so 0.7 comes back as −0.7.
  EXPECT_NEAR(0.3 - kPi, t1, 1e-12);
  EXPECT_NEAR(-0.7, t2, 1e-12);
  EXPECT_NEAR(-0.4 + kPi, t3, 1e-12);

  VpMatrix3 id;
  id.setIdentity();
  for (int order : {0, 1}) {
    VpEulerAngles(id, 0, 1, order == 0 ? 2 : 0, &t1, &t2, &t3);
    EXPECT_EQ(0.0, t1);
    EXPECT_EQ(0.0, t2);
    EXPECT_EQ(0.0, t3);
  }
}

TEST(VpRotationKernels, EulerAllOrdersRebuildRotations) {
  const int orders[12][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0},
                             {0, 1, 0}, {0, 2, 0}, {1, 0, 1}, {1, 2, 1}, {2, 0, 2}, {2, 1, 2}};
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-kPi, kPi);
  for (const auto& o : orders) {
    for (int n = 0; n < 50; ++n) {
      VpMatrix3 m = euler(o[0], o[1], o[2], u(rng), u(rng), u(rng));
      double t1, t2, t3;
      VpEulerAngles(m, o[0], o[1], o[2], &t1, &t2, &t3);
      expectNear(euler(o[0], o[1], o[2], t1, t2, t3), m, 1e-9);
      // For a repeated axis the sign of t2 depends on whether the second axis follows the first
      // cyclically: order 0, 1, 0 gives (1 − 0 + 3) % 3 = 1 and t2 ≥ 0, while 0, 2, 0 gives 2 and
      // t2 ≤ 0.
      if (o[0] != o[2]) {
        EXPECT_LE(std::fabs(t2), kPi / 2);
      } else if ((o[1] - o[0] + 3) % 3 == 1) {
        EXPECT_GE(t2, 0.0);
      } else {
        EXPECT_LE(t2, 0.0);
      }
    }
    // Gimbal lock: the middle angle at its extreme puts everything in θ1.
    double mid = o[0] != o[2] ? kPi / 2 : 0.0;
    VpMatrix3 m = euler(o[0], o[1], o[2], 0.4, mid, 0.0);
    double t1, t2, t3;
    VpEulerAngles(m, o[0], o[1], o[2], &t1, &t2, &t3);
    expectNear(euler(o[0], o[1], o[2], t1, t2, t3), m, 1e-9);
  }
}

TEST(VpRotationKernels, EulerClosestUnwraps) {
  double t1 = -3.1, t2 = 0, t3 = 0;
  VpEulerClosest(&t1, &t2, &t3, 0, 1, 2, 3.1, 0, 0);
  // −3.1 + 2π is about 3.183, only 0.083 from the reference 3.1, whereas −3.1 is 6.2 away.
  EXPECT_NEAR(2 * kPi - 3.1, t1, 1e-12);
  EXPECT_NEAR(0.0, t2, 1e-12);
  EXPECT_NEAR(0.0, t3, 1e-12);

  // The alternative triple wins when it is nearer.
  t1 = kPi - 0.1, t2 = kPi - 0.2, t3 = kPi - 0.1;
  VpEulerClosest(&t1, &t2, &t3, 0, 1, 2, 0, 0, 0);
  // (t1 − π, π − t2, t3 − π) describes the same turn and lies much nearer to the zero reference.
  EXPECT_NEAR(-0.1, t1, 1e-12);
  EXPECT_NEAR(0.2, t2, 1e-12);
  EXPECT_NEAR(-0.1, t3, 1e-12);
}

TEST(VpRotationKernels, RotationVectors) {
  VpMatrix3 id;
  id.setIdentity();
  expectNear(VpRotationToVector(id), VpPosVector(0, 0, 0), 0);
  expectNear(VpRotationToVector(VpAxisRotation(1, 0.5)), VpPosVector(0, 0.5, 0), 1e-15);
  VpMatrix3 halfX = rows(VpPosVector(1, 0, 0), VpPosVector(0, -1, 0), VpPosVector(0, 0, -1));
  expectNear(VpRotationToVector(halfX), VpPosVector(kPi, 0, 0), 1e-15);

  // Half-turns about axes other than X, Y and Z.
  const double s = std::sqrt(0.5);
  struct Case {
    VpMatrix3 m;
    VpPosVector axis;
  };
  const Case cases[] = {
      {rows(VpPosVector(0, 1, 0), VpPosVector(1, 0, 0), VpPosVector(0, 0, -1)), VpPosVector(s, s, 0)},
      {rows(VpPosVector(-1, 0, 0), VpPosVector(0, 0, -1), VpPosVector(0, -1, 0)), VpPosVector(0, s, -s)},
      {rows(VpPosVector(0, 0, 1), VpPosVector(0, -1, 0), VpPosVector(1, 0, 0)), VpPosVector(s, 0, s)},
  };
  for (const Case& c : cases) {
    VpPosVector v = VpRotationToVector(c.m);
    VpPosVector want = c.axis * kPi;
    // Half-turns about a and −a are the same, so either sign is accepted.
    if (VpDot(v, want) < 0) want = want * -1.0;
    expectNear(v, want, 1e-12);
    expectNear(VpRotationFromVector(v), c.m, 1e-12);
    VpQuaternion q;
    q.fromMatrix(c.m);
    expectNear(VpQuaternionToMatrix(q), c.m, 1e-12);
    VpMatrix3 scaled = c.m;
    VpScaleRotation(scaled, 0.5);
    expectNear(product(scaled, scaled), c.m, 1e-12);
  }

  VpMatrix3 a = VpAxisRotation(0, 0.3), b = VpAxisRotation(0, -0.2);
  EXPECT_NEAR(0.5, VpRotationDistance(a, b), 1e-14);
  EXPECT_NEAR(0.25, VpRotationDistanceSquared(a, b), 1e-14);
}

TEST(VpRotationKernels, QuaternionsAgreeWithMatrices) {
  VpPosVector v(0.3, -0.5, 0.8);
  VpMatrix3 m = VpRotationFromVector(v);
  VpQuaternion q;
  q.fromRotationVector(v);
  VpPosVector p(1, 2, -0.5);
  expectNear(q.rotate(p), m.transposeTimes(p), 1e-14);
  expectNear(q.rotateInverse(q.rotate(p)), p, 1e-14);
  expectNear(q.toRotationVector(), v, 1e-14);
  VpQuaternion fm;
  fm.fromMatrix(m);
  expectNear(fm.toRotationVector(), v, 1e-14);

  // q ⊗ p turns by p first: its matrix is M(p)·M(q) in row form.
  VpQuaternion r;
  r.fromRotationVector(VpPosVector(0, 0.4, 0));
  VpQuaternion qp = q;
  // This forms q ⊗ r, so r acts first and its matrix stands on the left; preMultiply below gives
  // the reverse order.
  qp.postMultiply(r);
  expectNear(VpQuaternionToMatrix(qp), product(VpQuaternionToMatrix(r), m), 1e-14);
  VpQuaternion pq = q;
  pq.preMultiply(r);
  expectNear(VpQuaternionToMatrix(pq), product(m, VpQuaternionToMatrix(r)), 1e-14);

  VpMatrix3 s = m;
  VpScaleRotation(s, 0.0);
  VpMatrix3 id;
  id.setIdentity();
  expectNear(s, id, 1e-15);
  s = m;
  VpScaleRotation(s, 1.0);
  expectNear(s, m, 1e-14);
}

TEST(VpRotationKernels, FrameFromVectors) {
  VpMatrix3 m, id;
  id.setIdentity();
  // Row 0 follows the first vector, row 2 is normal to both and row 1 lies on the second vector's
  // side. Parallel or zero input leaves no normal, and the next cases fix the axes used then.
  VpFrameFromVectors(m, VpPosVector(2, 0, 0), VpPosVector(1, 1, 0));
  expectNear(m, id, 0);
  VpFrameFromVectors(m, VpPosVector(1, 0, 0), VpPosVector(3, 0, 0));
  expectNear(m, id, 0);
  VpFrameFromVectors(m, VpPosVector(0, 0, 0), VpPosVector(0, 0, 0));
  expectNear(m, id, 0);
  VpFrameFromVectors(m, VpPosVector(0, 0, 0), VpPosVector(0, 2, 0));
  expectNear(m.row(1), VpPosVector(0, 1, 0), 0);
  expectNear(m.row(0), VpPosVector(1, 0, 0), 0);
  expectNear(m.row(2), VpPosVector(0, 0, 1), 0);

  VpPosVector u(1, 2, -1), v(0.5, -1, 3);
  VpFrameFromVectors(m, u, v);
  expectNear(m.row(0), u * (1 / std::sqrt(6.0)), 1e-15);
  EXPECT_NEAR(0.0, VpDot(m.row(2), v), 1e-14);
  EXPECT_GT(VpDot(m.row(1), v), 0.0);
  expectNear(VpCross(m.row(0), m.row(1)), m.row(2), 1e-15);

  VpMatrix3 a = m, fm;
  // v already lies in the plane of rows 0 and 1 of a, so the frame built from both must equal a.
  VpFrameFromMatrixAndVector(fm, a, v);
  expectNear(fm, m, 1e-15);
}

}  // namespace
