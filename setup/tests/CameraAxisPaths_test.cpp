/*
 * Checks computeCameraAxisPaths against camera geometry rebuilt frame by frame. One camera gets
 * five stored calibrations, rebuildCameraTransforms runs once they are in place, and buildForFrame
 * then supplies the expected position and axes for frames 1 to 5. Entry j - 1 of a path belongs to
 * frame j.
 */
#include "setup/CameraAxisPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "setup/tests/SetupFixtures.h"

namespace {

const float kOblique[11] = {31.2f, -8.5f,  12.25f, 3.5f,    4.75f,  40.1f,
                            -6.2f, -2.25f, 0.021f, -0.013f, -0.085f};

float dot(const VtPoint& a, const VtPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
VtPoint minus(const VtPoint& a, const VtPoint& b) { return VtPoint(a.x - b.x, a.y - b.y, a.z - b.z); }

// One camera whose five calibration frames move it (L4 steps).
TEST(CameraAxisPaths, OnePointPerCalibrationFrameAlongTheCamerasAxes) {
  auto set = std::make_unique<CameraSet>(kCameraSetRawData, "set");
  *set->rawData.data = setuptest::rawData(1, 5, 1, 1);
  VhCalibration& cal = *set->calibration.data;
  cal.setCameraCount(1);
  float l[11];
  for (int k = 0; k < 11; ++k) l[k] = kOblique[k];
  for (int f = 1; f <= 5; ++f) {
    // Runs from 4.0 in frame 1 to 6.0 in frame 5 while the other ten coefficients stay put, so the
    // camera's motion comes from this one alone.
    l[3] = 3.5f + 0.5f * float(f);
    cal.setCameraCoefficients(0, l);
    cal.storeFrame(0, f);
  }
  set->rebuildCameraTransforms();
  CameraSets sets;
  sets.sets.append(set.get());
  sets.master = sets.combined.master = set.get();

  VtDArray<VtDArray<VtPoint>> paths;
  // Starts with a wrong count on purpose: the call must resize the array to three paths.
  paths.setCount(5);
  computeCameraAxisPaths(paths, sets.combined, 0);
  ASSERT_EQ(paths.count(), 3);
  for (const VtDArray<VtPoint>& p : paths) ASSERT_EQ(p.count(), 5);
  VhCalibration at;
  for (int j = 1; j <= 5; ++j) {
    sets.combined.buildForFrame(at, j);
    const VtPoint& centre = paths[0][j - 1];
    EXPECT_NEAR(centre.x, at.position(0).x, 1e-3) << j;
    EXPECT_NEAR(centre.y, at.position(0).y, 1e-3) << j;
    EXPECT_NEAR(centre.z, at.position(0).z, 1e-3) << j;
    // The other two: 100 units along the optical axis, shifted 1280 / 5 of
    // that along the image's x and y directions.
    const VtPoint d = minus(at.axisPoint(0), at.position(0));
    // Scales 5 * d to length 100: for a d of length 2, s is 10 and 5 * 10 * 2 = 100.
    const float s = 20.0f / std::sqrt(dot(d, d));
    const VtPoint& u = at.axisU(0);
    const VtPoint& v = at.axisV(0);
    const VtPoint x = minus(paths[1][j - 1], centre), y = minus(paths[2][j - 1], centre);
    EXPECT_NEAR(x.x, s * (1280 * u.x + 5 * d.x), 1e-2) << j;
    EXPECT_NEAR(x.z, s * (1280 * u.z + 5 * d.z), 1e-2) << j;
    EXPECT_NEAR(y.y, s * (1280 * v.y + 5 * d.y), 1e-2) << j;
    EXPECT_NEAR(y.z, s * (1280 * v.z + 5 * d.z), 1e-2) << j;
  }
  // The centre must differ between the first and last frame; with a camera that stood still, the
  // loop above could not tell the frames apart.
  EXPECT_GT(std::fabs(paths[0][0].x - paths[0][4].x) + std::fabs(paths[0][0].y - paths[0][4].y) +
                std::fabs(paths[0][0].z - paths[0][4].z),
            1e-3f);

  // No such camera: three empty paths.
  computeCameraAxisPaths(paths, sets.combined, 3);
  ASSERT_EQ(paths.count(), 3);
  for (const VtDArray<VtPoint>& p : paths) EXPECT_EQ(p.count(), 0);
  // The unique_ptr owns the camera set, so the list lets go of it before both leave scope.
  sets.sets.clear();
}

}  // namespace
