// The marker overlay without a display: which point sets the Show toggles
// draw, and the camera pass's eye and projection matrices.
#include "mainwindow/MarkerOverlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/sample/SampleScene.h"
#include "capture/VhCalibration.h"

namespace {

TEST(MarkerPointSets, WhatTheShowTogglesDraw) {
  const VtDArray<VtPoint> visible{VtPoint(3, 0, 0), VtPoint(1, 0, 0)};
  const VtDArray<int> visibleIds{3, 1};
  const VtDArray<VtPoint> measured{VtPoint(2, 0, 0)};
  const VtDArray<int> measuredIds{2};
  struct Case {
    bool markers, rawPoints;
    int predicted, measured;
  } cases[] = {{false, true, 0, 1}, {true, true, 2, 1}, {true, false, 2, 0}, {false, false, 0, 0}};
  for (const Case& c : cases) {
    const MarkerPointSets sets =
        chooseMarkerPointSets(c.markers, c.rawPoints, visible, visibleIds, measured, measuredIds);
    EXPECT_EQ(sets.predicted.count(), c.predicted) << c.markers << c.rawPoints;
    EXPECT_EQ(sets.predictedIds.count(), c.predicted);
    EXPECT_EQ(sets.measured.count(), c.measured) << c.markers << c.rawPoints;
    if (c.predicted == 2) {
      // Ascending ids, each with its own point.
      EXPECT_EQ(sets.predictedIds[0], 1);
      EXPECT_EQ(sets.predicted[0].x, 1.0f);
      EXPECT_EQ(sets.predictedIds[1], 3);
    }
  }
}

// The camera pass split into a rigid eye transform and a projection: their
// product is the camera matrix, and the eye sits at the camera looking down
// -z. A calibration without viewing axes is refused.
TEST(CameraViewMatrices, RigidEyeAndProjection) {
  SampleSettings settings;
  const SampleScene truth(settings);
  const std::vector<VtPoint> markers = truth.markerPositions(truth.pose(1));
  const VhCalibration& calibration = truth.calibration();
  for (int camera = 0; camera < settings.cameras; ++camera) {
    SCOPED_TRACE(testing::Message() << "camera " << camera);
    CameraViewMatrices v;
    ASSERT_TRUE(cameraViewMatrices(calibration, camera, 320, 240, v));
    // Orthonormal rows, a rotation: lighting and culling stay true.
    const float(*e)[4] = v.eye.m;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(e[i][0] * e[j][0] + e[i][1] * e[j][1] + e[i][2] * e[j][2], i == j ? 1 : 0, 1e-5);
    const float det = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                      e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                      e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
    EXPECT_NEAR(det, 1, 1e-5);
    // The camera centre goes to the eye's origin.
    const VtPoint& centre = calibration.position(camera);
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(centre.x * e[0][j] + centre.y * e[1][j] + centre.z * e[2][j] + e[3][j], 0, 1e-3);

    float full[16];
    cameraImageMatrix(calibration, camera, 320, 240, full);
    for (const VtPoint& p : markers) {
      float eye[4], a[4], b[4];
      for (int j = 0; j < 4; ++j) eye[j] = p.x * e[0][j] + p.y * e[1][j] + p.z * e[2][j] + e[3][j];
      EXPECT_LT(eye[2], 0);  // in front of the camera
      for (int r = 0; r < 4; ++r) {
        a[r] = b[r] = 0;
        for (int k = 0; k < 4; ++k) a[r] += v.projection[4 * k + r] * eye[k];
        b[r] = full[r] * p.x + full[4 + r] * p.y + full[8 + r] * p.z + full[12 + r];
      }
      for (int r = 0; r < 3; ++r) EXPECT_NEAR(a[r] / a[3], b[r] / b[3], 1e-3 * (1 + std::fabs(b[r] / b[3])));
    }
  }

  VhCalibration flat = calibration;
  float l[11];
  for (int k = 0; k < 11; ++k) l[k] = k == 3 || k == 7 ? 1.0f : 0.0f;
  flat.setCameraCoefficients(0, l);
  CameraViewMatrices v;
  EXPECT_FALSE(cameraViewMatrices(flat, 0, 320, 240, v));
}

}  // namespace
