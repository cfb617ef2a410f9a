/*
 * Checks that PoseRecord recovers from a matrix the six pose values that poseToMatrix built it
 * from.
 */
#include "tracking/PoseRecord.h"

#include <gtest/gtest.h>

#include "toolkit/math/VtPose.h"

namespace {

TEST(PoseRecord, IdentityAndTranslation) {
  VtCoordSystem m;
  const float zero[6] = {0, 0, 0, 0, 0, 0};
  poseToMatrix(m, zero);
  const PoseRecord identity(m);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(identity.values()[i], 0) << i;
  const float moved[6] = {1, 2, 3, 0, 0, 0};
  poseToMatrix(m, moved);
  const PoseRecord translation(m);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(translation.values()[i], moved[i]) << i;
}

TEST(PoseRecord, RoundTripThroughTheMatrix) {
  const float poses[][6] = {{10, -20, 5, 30, -45, 60}, {0.5f, 0, -3, -89, 10, 80}, {0, 0, 0, 1, 2, 3}};
  for (const auto& pose : poses) {
    VtCoordSystem m;
    poseToMatrix(m, pose);
    const PoseRecord r(m);
    // With the last three values non-zero the trip through the matrix rounds, so 1e-4 is allowed
    // here instead of the few float steps of EXPECT_FLOAT_EQ.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(r.values()[i], pose[i], 1e-4) << i;
  }
}

}  // namespace
