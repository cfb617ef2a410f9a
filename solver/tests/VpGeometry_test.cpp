/*
 * Checks free geometry functions against inputs built from a known answer: camera coefficients
 * from projected points, rigid frames from point triples, hinge angles for a wanted distance,
 * interpolated rotations and the error of a rotation trajectory. Several of these functions may
 * move their input points, or leave outputs untouched when they cannot answer, so the tests
 * inspect the arguments after the call as well as the results. Rotations take local to world
 * coordinates through transposeTimes, and expected values follow that convention.
 */
#include "solver/VpGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "solver/VpCamera.h"
#include "solver/VpImageSet.h"
#include "solver/VpRotation.h"
#include "solver/tests/PinholeCamera.h"

namespace {

const double kPi = 3.14159265358979323846;

void expectNear(const VpPosVector& a, const VpPosVector& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

void expectNear(const VpMatrix3& a, const VpMatrix3& b, double tol) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << i << "," << j;
}

TEST(VpEstimateDlt, RecoversTheCoefficients) {
  pvtest::Pinhole pin = pvtest::lookAt(VpPosVector(5, -3, 2), VpPosVector(0, 0, 0.5), 600);
  double l[11];
  pin.dlt(l);
  VpCamera* cam = VpCamera::create(l, VtLensDistortion());
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<VpPosVector> world;
  std::vector<VpGlobImage_t> images;
  for (int i = 0; i < 10; ++i) {
    VpPosVector p(u(rng), u(rng), 0.5 + u(rng));
    double x, y;
    cam->project(p, x, y);
    world.push_back(p);
    images.push_back(VpGlobImage_t(x, y));
  }
  // The second pass reverses points and images together, so the estimate must not depend on their
  // order.
  for (int order = 0; order < 2; ++order) {
    if (order == 1) {
      std::reverse(world.begin(), world.end());
      std::reverse(images.begin(), images.end());
    }
    double* est = VpEstimateDlt(int(world.size()), images.data(), world.data());
    ASSERT_NE(nullptr, est);
    // Relative to the size of each coefficient, with a small floor for those near zero.
    for (int k = 0; k < 11; ++k) EXPECT_NEAR(l[k], est[k], 1e-6 * std::fabs(l[k]) + 1e-12) << k;
    // The estimate is a C allocation owned by the caller, hence std::free and not delete.
    std::free(est);
  }
  // Each point gives two equations: five give 10, too few for the 11 coefficients, and the answer
  // is null.
  EXPECT_EQ(nullptr, VpEstimateDlt(5, images.data(), world.data()));
  // Coplanar points leave the system singular: no coefficients rather than non-finite ones.
  std::vector<VpPosVector> flat(8, VpPosVector(0, 0, 0));
  std::vector<VpGlobImage_t> same(8, VpGlobImage_t(100, 100));
  double* none = VpEstimateDlt(8, same.data(), flat.data());
  // Both outcomes are accepted here, null or eleven finite numbers.
  if (none) {
    for (int k = 0; k < 11; ++k) EXPECT_TRUE(std::isfinite(none[k]));
    std::free(none);
  }
  delete cam;
}

TEST(VpFrameFromTriples, CongruentTrianglesMapExactly) {
  VpMatrix3 r = VpRotationFromVector(VpPosVector(0.3, -0.5, 0.8));
  VpPosVector t(1, -2, 0.5);
  const VpPosVector q[3] = {VpPosVector(0, 0, 0), VpPosVector(1, 0.2, 0), VpPosVector(0.3, 0.9, 0.1)};
  VpPosVector p[3];
  // Builds P from Q with the known frame, so the triangles are congruent and that frame is the
  // exact answer for every kind.
  for (int i = 0; i < 3; ++i) p[i] = r.transposeTimes(q[i]) + t;
  for (int kind : {0, 1, 2, 3, 4}) {
    // Working copies, because the function takes the P points by reference and may move them. For
    // congruent triangles they must come back unchanged.
    VpPosVector a = p[0], b = p[1], c = p[2];
    VpFrame g;
    VpFrameFromTriples(g, a, b, c, q[0], q[1], q[2], kind);
    expectNear(g.rotation, r, 1e-12);
    expectNear(g.translation, t, 1e-12);
    expectNear(a, p[0], 1e-12);
    expectNear(b, p[1], 1e-12);
    expectNear(c, p[2], 1e-12);
  }
  // Kind 4 recovers a 30° turn about the plane normal.
  VpMatrix3 turn = VpAxisRotation(2, kPi / 6);
  const VpPosVector flat[3] = {VpPosVector(0, 0, 0), VpPosVector(1, 0, 0), VpPosVector(0.2, 0.7, 0)};
  VpPosVector a = turn.transposeTimes(flat[0]), b = turn.transposeTimes(flat[1]),
              c = turn.transposeTimes(flat[2]);
  VpFrame g;
  VpFrameFromTriples(g, a, b, c, flat[0], flat[1], flat[2], 4);
  expectNear(g.rotation, turn, 1e-12);

  // Moving the Q triple first by a rotation and a frame.
  VpPosVector a2 = p[0], b2 = p[1], c2 = p[2];
  VpFrame moved;
  // A zero angle and an identity frame leave the Q triple where it is, so the rotation has to be
  // the same r as before.
  VpFrameFromMovedTriples(moved, a2, b2, c2, q[0], q[1], q[2], 0.0, VpPosVector(0, 0, 1), 7, VpFrame(0, 0, 0),
                          0);
  expectNear(moved.rotation, r, 1e-12);
}

TEST(VpHingeAngles, RightAngleAndUnreachableDistances) {
  // Axis X through the origin; P4 at distance r = 1 from it, P3 at m = 1.
  VpPosVector axis(1, 0, 0), p3(0, -1, 0), p4(0, 1, 0);
  VpFrame f;
  // κ = 0: D² − o = m² + r² = 2.
  VpPosVector p1(0, 0, 0), p2(0, 1, 1);
  double a1 = 0, a2 = 0;
  ASSERT_TRUE(VpHingeAngles(&a1, &a2, p1, p2, p3, p4, f, axis, 0));
  VpMatrix3 h;
  VpFrameFromVectors(h, axis, p4);
  VpPosVector l3 = h.times(p3);
  double m = std::sqrt(l3.y * l3.y + l3.z * l3.z);
  // Direction of p3 around the axis, measured in the frame of the axis and p4. D² = 2 equals 1² +
  // 1², so the triangle has a right angle and the solutions lie a quarter turn to either side.
  double theta = std::acos(-l3.y / m) * (l3.z < 0 ? -1 : 1);
  EXPECT_NEAR(theta + kPi / 2, a1, 1e-12);
  EXPECT_NEAR(theta - kPi / 2, a2, 1e-12);

  // Too short (D = 0.1 < |r − m| + …) and too long: the points end exactly E apart.
  for (double dist : {0.1, 5.0})
    for (int kind : {0, 1, 2}) {
      VpPosVector q1(0.2, 0.1, 0), q2(0.2 + dist, 0.1, 0);
      ASSERT_TRUE(VpHingeAngles(&a1, &a2, q1, q2, p3, VpPosVector(0, 0.5, 0), f, axis, kind));
      // With radii 1 and 0.5 the reachable distances run from 0.5 to 1.5. A wanted 0.1 is
      // therefore raised to 0.5 and 5.0 cut to 1.5, by moving q1 and q2 themselves.
      double e = dist < 1 ? std::sqrt(0.25 + 0.0) : std::sqrt(1.5 * 1.5);
      VpPosVector d = q2 - q1;
      EXPECT_NEAR(e, std::sqrt(VpDot(d, d)), 1e-12) << dist << " kind " << kind;
    }

  // A point on the axis has no angle: nothing changes.
  VpPosVector s1(0, 0, 0), s2(0, 1, 1);
  // Marker values that the failing call must leave in place.
  a1 = a2 = 7;
  EXPECT_FALSE(VpHingeAngles(&a1, &a2, s1, s2, VpPosVector(2, 0, 0), p4, f, axis, 0));
  EXPECT_EQ(7.0, a1);
  EXPECT_EQ(1.0, s2.y);
}

TEST(VpRotationInterpolation, QuadraticSchemesThroughTheirKeys) {
  VpMatrix3 k0 = VpRotationFromVector(VpPosVector(0.1, 0.2, -0.1));
  VpMatrix3 k1 = VpRotationFromVector(VpPosVector(0.3, -0.1, 0.2));
  VpMatrix3 k2 = VpRotationFromVector(VpPosVector(-0.2, 0.4, 0.3));
  const double t[3] = {1.0, 2.5, 4.0};
  const VpMatrix3* keys[3] = {&k0, &k1, &k2};
  for (int scheme = 0; scheme <= 8; ++scheme)
    for (int i = 0; i < 3; ++i) {
      VpMatrix3 q;
      // Velocity and acceleration are optional outputs; null skips them.
      VpInterpolateQuadratic(scheme, k0, k1, k2, t[0], t[1], t[2], t[i], &q, nullptr, nullptr);
      expectNear(q, *keys[i], 1e-12);
    }
  VpMatrix3 id;
  id.setIdentity();
  VpMatrix3 q;
  // Starts away from zero, so the zeros expected for a resting rotation must really have been
  // written.
  VpPosVector w(9, 9, 9), a(9, 9, 9);
  VpInterpolateQuadratic(0, id, id, id, 0, 1, 2, 0.7, &q, &w, &a);
  expectNear(q, id, 1e-15);
  expectNear(w, VpPosVector(0, 0, 0), 1e-15);
  expectNear(a, VpPosVector(0, 0, 0), 1e-15);

  VpMatrix3 z = VpAxisRotation(2, 1.0);
  double tt = 1.3;
  // Lagrange weight of the third key and its time derivative. At 1.3 they are 1.3·0.3/2 = 0.195
  // and 1.6/2 = 0.8. The first two keys are the identity, so this weight alone sets the angle
  // about Z.
  double l2 = (tt - 0) * (tt - 1) / ((2 - 0) * (2 - 1)), l2d = (2 * tt - 0 - 1) / ((2 - 0) * (2 - 1));
  VpInterpolateQuadratic(5, id, id, z, 0, 1, 2, tt, &q, &w, nullptr);
  expectNear(q, VpAxisRotation(2, l2), 1e-12);
  expectNear(w, VpPosVector(0, 0, l2d), 1e-12);

  // Coinciding key times and unknown schemes write nothing.
  VpMatrix3 keep = k0;
  VpInterpolateQuadratic(0, k0, k1, k2, 1, 1, 2, 1.5, &keep, &w, &a);
  VpInterpolateQuadratic(9, k0, k1, k2, 0, 1, 2, 1.5, &keep, &w, &a);
  // Tolerance 0: the matrix must be exactly as it was before both calls.
  expectNear(keep, k0, 0);
}

TEST(VpRotationInterpolation, LinearAndHermite) {
  VpMatrix3 m = VpRotationFromVector(VpPosVector(0.2, 0.1, 0));
  VpPosVector v(0, 0.5, 0.2);
  VpMatrix3 q;
  VpPosVector w;
  VpInterpolateLinear(m, v, 1, 3, 3, &q, &w);
  VpMatrix3 want;
  VpMultiply(want, VpRotationFromVector(v), m);
  // At the end time the whole of v is applied on the left of m. The angular velocity is v over the
  // interval, 1/(3 − 1) = 0.5.
  expectNear(q, want, 1e-14);
  expectNear(w, v * 0.5, 1e-15);
  VpInterpolateLinear(m, v, 1, 3, 1, &q, &w);
  expectNear(q, m, 1e-15);

  VpMatrix3 k0 = VpRotationFromVector(VpPosVector(0.1, -0.2, 0.3)),
            k1 = VpRotationFromVector(VpPosVector(0.4, 0.1, -0.2));
  VpPosVector w0(0.2, 0, 0.1), w1(-0.1, 0.3, 0);
  for (int scheme : {0, 1}) {
    VpPosVector a;
    VpInterpolateHermite(scheme, k0, k1, w0, w1, 2, 4, 2, &q, &w, &a);
    // At either end the curve must meet the key rotation and also the angular velocity given
    // there.
    expectNear(q, k0, 1e-12);
    expectNear(w, w0, 1e-12);
    VpInterpolateHermite(scheme, k0, k1, w0, w1, 2, 4, 4, &q, &w, &a);
    expectNear(q, k1, 1e-12);
    expectNear(w, w1, 1e-12);
  }
  VpPosVector zero(0, 0, 0), a;
  for (double t : {0.0, 0.4, 1.0}) {
    // Equal keys with zero end velocities must stay at rest over the whole interval, not just at
    // its ends.
    VpInterpolateHermite(1, k0, k0, zero, zero, 0, 1, t, &q, &w, &a);
    expectNear(q, k0, 1e-12);
    expectNear(w, zero, 1e-12);
    expectNear(a, zero, 1e-12);
  }
}

TEST(VpRotationInterpolation, TrajectoryFit) {
  const int k = 2;
  const double params[9] = {0.3, 0.7, 0.2, -0.5, 1.2, -0.4, 0.2, 2.0, 1.0};
  std::vector<double> times;
  std::vector<VpMatrix3> samples;
  for (int s = 0; s < 6; ++s) {
    double t = 0.2 * s;
    VpMatrix3 e;
    e.setIdentity();
    for (int i = 0; i <= k; ++i) {
      // Three parameters for each power of t: a magnitude, then the polar and azimuth angles of
      // its axis. At t = 0.2 the magnitudes are 0.3, −0.1 and 0.008; at t = 0 only the first is
      // left, since pow(0, 0) is 1.
      const double* p = params + 3 * i;
      VpPosVector a(std::cos(p[2]) * std::sin(p[1]), std::sin(p[2]) * std::sin(p[1]), std::cos(p[1]));
      e.leftMultiply(VpRotationFromVector(a * (p[0] * std::pow(t, i))));
    }
    // The model's product applied to Sᵀ gives the identity: S is that product.
    times.push_back(t);
    samples.push_back(e);
  }
  EXPECT_NEAR(0.0, VpTrajectoryError(k, 6, times.data(), samples.data(), params),
              1e-14);  // rot() near the identity is only good to ~1e-8
  double g[9];
  VpPosVector work[18];
  EXPECT_NEAR(0.0, VpTrajectoryErrorAndGradient(k, 6, times.data(), samples.data(), params, g, work), 1e-14);
  // The samples were generated from these very parameters, so they are a minimum of the error and
  // the gradient has to vanish.
  for (double v : g) EXPECT_NEAR(0.0, v, 1e-6);
}

}  // namespace
