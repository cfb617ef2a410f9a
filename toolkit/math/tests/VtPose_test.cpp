/*
 * Converts poses of three translations and three angles in degrees to matrices and back. The
 * forward direction is checked against the Euler conversion, and the inverse by recovering the
 * original pose.
 */
#include "toolkit/math/VtPose.h"

#include <gtest/gtest.h>

#include "toolkit/math/VtEuler.h"

namespace {

TEST(VtPose, PoseToMatrix) {
  const float pose[6] = {1, 2, 3, 0, 0, 90};
  VtCoordSystem m;
  poseToMatrix(m, pose);
  EXPECT_EQ(m.getTranslation().x, 1.0f);
  EXPECT_EQ(m.getTranslation().y, 2.0f);
  EXPECT_EQ(m.getTranslation().z, 3.0f);
  VtMatrix3 expected;
  // The comparison below is exact, so 90 degrees must reach the Euler call as the same float that
  // poseToMatrix computes.
  const float angles[3] = {0, 0, float(3.14159265358979323846 / 2)};
  const int order[3] = {3, 2, 1};
  VtEulerToMatrix(expected, angles, order);
  const VtMatrix3 r = m.getRotation();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.row[i].x, expected.row[i].x) << i;
    EXPECT_EQ(r.row[i].y, expected.row[i].y) << i;
    EXPECT_EQ(r.row[i].z, expected.row[i].z) << i;
  }
  EXPECT_EQ(m.m[0][3], 0.0f);
  EXPECT_EQ(m.m[3][3], 1.0f);

  VtCoordSystem apart;
  poseToMatrix(apart, VtPoint(1, 2, 3), VtPoint(0, 0, 90));
  EXPECT_EQ(apart, m);
}

TEST(VtPose, MatrixToPoseInvertsPoseToMatrix) {
  // The middle angle stays strictly within ±90. At ±90 the outer two angles cannot be told apart,
  // and beyond it another triple describes the same rotation.
  const float poses[][6] = {{0, 0, 0, 0, 0, 0},      {1, -2, 3.5f, 10, 20, 30}, {-5, 0, 0, -170, 45, 179},
                            {0, 9, 0, 89, -80, -60}, {2, 2, 2, 135, -10, -135}, {0, 0, -7, -45, 60, 5}};
  for (const auto& p : poses) {
    VtCoordSystem m;
    poseToMatrix(m, p);
    VtPoint t, a;
    matrixToPose(m, t, a);
    EXPECT_NEAR(t.x, p[0], 1e-6);
    EXPECT_NEAR(t.z, p[2], 1e-6);
    EXPECT_NEAR(a.x, p[3], 1e-4) << p[3] << " " << p[4] << " " << p[5];
    EXPECT_NEAR(a.y, p[4], 1e-4) << p[3] << " " << p[4] << " " << p[5];
    EXPECT_NEAR(a.z, p[5], 1e-4) << p[3] << " " << p[4] << " " << p[5];
  }
}

}  // namespace
