/*
 * Checks the geometry VhCalibration derives from a camera's eleven coefficients: position and
 * axes, the camera matrix, projection, visibility, and the calls that shift, transform or move a
 * camera. The simplest fixture camera stands on the z axis, so its expected numbers can be worked
 * out by hand. Other tests project the same probe points through a calibration before and after a
 * change and compare the image points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "capture/VhCalibration.h"
#include "capture/tests/CalibrationFixtures.h"
#include "toolkit/math/VtCoordSystem.h"

namespace {

using calibtest::calibrationOf;
using calibtest::Coefficients;

class CalibrationGeometry : public calibtest::Test {};

// The tolerance is absolute and applies to each coordinate alone. The default suits coordinates of
// a few units; the image axes, only about 0.02 long, need the much smaller value their callers
// pass.
void expectPoint(const VtPoint& got, float x, float y, float z, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, x, tolerance);
  EXPECT_NEAR(got.y, y, tolerance);
  EXPECT_NEAR(got.z, z, tolerance);
}

// The points cover both signs of each axis and stay off the plane of zero depth of the cameras
// they are used with, because projection divides by the depth.
const VtPoint kProbes[] = {VtPoint(0, 0, 0), VtPoint(1, 0, 5), VtPoint(-2.5f, 1.5f, 3),
                           VtPoint(0.25f, -3, -1), VtPoint(4, 4, 2)};

TEST_F(CalibrationGeometry, CameraLookingDownAndItsNegatedTwin) {
  VhCalibration cal = calibrationOf({calibtest::lookingDown(), calibtest::lookingDownNegated()});
  // The position is where all three camera coordinates vanish: 44.3405 X = 0, 47.1792 Y = 0 and 1
  // - 0.1 Z = 0 give (0, 0, 10). Depth grows from 0 there to 1 at the origin, which makes the
  // third axis (0, 0, -10).
  expectPoint(cal.position(0), 0, 0, 10);
  expectPoint(cal.axisW(0), 0, 0, -10, 1e-3f);
  expectPoint(cal.axisPoint(0), 0, 0, 0, 1e-3f);
  // An image axis is the world step that changes its camera coordinate by 1, hence the reciprocal
  // of the coefficient.
  expectPoint(cal.axisU(0), 1 / 44.3405f, 0, 0, 1e-7f);
  expectPoint(cal.axisV(0), 0, 1 / 47.1792f, 0, 1e-7f);
  // The twin's origin lies behind it; the sign rule still turns its third
  // axis into the view.
  expectPoint(cal.position(1), 0, 0, -10);
  expectPoint(cal.axisW(1), 0, 0, -10, 1e-3f);
  expectPoint(cal.axisU(1), 1 / 44.3405f, 0, 0, 1e-7f);

  VtCoordSystem m;
  cal.cameraMatrix(m, 0);
  EXPECT_EQ(m.m[3][2], 1.0f);
  cal.cameraMatrix(m, 1);
  // The -1 marks a camera whose matrix was negated as a whole: the twin's coefficient -44.3405
  // appears as +44.3405.
  EXPECT_EQ(m.m[3][2], -1.0f);
  EXPECT_EQ(m.m[0][0], 44.3405f);
  EXPECT_EQ(m.m[3][3], 1.0f);

  float x, y;
  // The depth is 1 - 0.1 * 5 = 0.5, so x = 256 + 44.3405 / 0.5 = 344.681.
  cal.projectIdeal(VtPoint(1, 0, 5), 0, x, y);
  EXPECT_NEAR(x, 344.68f, 0.01f);
  EXPECT_EQ(y, 256.0f);
  cal.projectPoint(VtPoint(1, 0, -15), 1, x, y);  // depth 5 in front of the twin
  EXPECT_NEAR(x, 344.68f, 0.01f);
  EXPECT_EQ(y, 256.0f);
  cal.projectPoint(VtPoint(0, 0, 3), 0, x, y);
  EXPECT_EQ(x, 256.0f);
  EXPECT_EQ(y, 256.0f);
  // On the plane w = 0 there is no image point, and no failure either.
  cal.projectIdeal(VtPoint(1, 0, 10), 0, x, y);
  EXPECT_FALSE(std::isfinite(x));
}

TEST_F(CalibrationGeometry, AxesPointIntoTheScene) {
  VhCalibration cal =
      calibrationOf({calibtest::lookingDown(), calibtest::lookingDownNegated(), calibtest::oblique()});
  for (int c = 0; c < 3; ++c) {
    VtCoordSystem m;
    cal.cameraMatrix(m, c);
    // For the first camera this is 44.3405 * 47.1792 * -0.1, below zero. The twin's own
    // coefficients would give a positive product; the sign rule brings it to the same handedness.
    EXPECT_LE(m.getRotation().determinant(), 0.0f) << c;
    const VtPoint& pos = cal.position(c);
    const VtPoint sum = cal.position(c) + cal.axisW(c);
    expectPoint(cal.axisPoint(c), sum.x, sum.y, sum.z, 1e-4f);
    // Every camera coordinate maps back to its world point.
    for (const VtPoint& p : kProbes) {
      VtPoint q;
      cal.dltTransform(p, c, q);
      // dltTransform() uses the coefficients as they stand, while the axes follow the matrix.
      // Where the matrix was negated, q has to be negated too before it is combined with the axes.
      if (m.m[3][2] < 0) q = -q;
      const VtPoint back = pos + q.x * cal.axisU(c) + q.y * cal.axisV(c) + q.z * cal.axisW(c);
      expectPoint(back, p.x, p.y, p.z, 2e-3f);
    }
  }
  // A point in front of the camera has a positive third coordinate.
  VtPoint q;
  cal.dltTransform(VtPoint(0, 0, 0), 0, q);
  EXPECT_GT(q.z, 0.0f);
  // The point lies 5 beyond the twin along its view: (0, 0, -5) times (0, 0, -10) gives 50.
  EXPECT_GT((VtPoint(0, 0, -15) - cal.position(1)).dot(cal.axisW(1)), 0.0f);
}

TEST_F(CalibrationGeometry, Visibility) {
  // x = 256 + X, y = 256 - Y everywhere.
  VhCalibration cal = calibrationOf({{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}});
  // The default image reaches from (0, 0) to (512, 440), edges included; the two refused points
  // lie just past the right and lower edges.
  EXPECT_TRUE(cal.isPointVisible(VtPoint(256, -184, 0), 0));  // (512, 440) exactly
  EXPECT_TRUE(cal.isPointVisible(VtPoint(-256, 256, 0), 0));  // (0, 0)
  EXPECT_FALSE(cal.isPointVisible(VtPoint(256.001f, 0, 0), 0));
  EXPECT_FALSE(cal.isPointVisible(VtPoint(0, -184.01f, 0), 0));

  VhCalibrationData d = calibtest::dataOf({{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}});
  // A region replaces the default bounds, so a point beyond 512 by 440 can be visible. The lens
  // range still applies on top of it: x = 800 is refused although the region reaches 1000.
  d.extraParameters(0).imageRegion = VtGlobImageRegion(100, 1000, 50, 1000);
  VhCalibration region(d);
  EXPECT_TRUE(region.isPointVisible(VtPoint(500, -400, 0), 0));  // (756, 656)
  EXPECT_FALSE(region.isPointVisible(VtPoint(544, 0, 0), 0));    // x = 800: out of lens range
  EXPECT_FALSE(region.isPointVisible(VtPoint(-157, 0, 0), 0));   // x = 99
  EXPECT_FALSE(region.isPointVisible(VtPoint(0, 207, 0), 0));    // y = 49
}

TEST_F(CalibrationGeometry, SetCameraMatrixUndoesCameraMatrix) {
  const Coefficients sets[] = {calibtest::lookingDown(), calibtest::lookingDownNegated(),
                               calibtest::oblique()};
  for (const Coefficients& l : sets) {
    VhCalibration cal = calibrationOf({l});
    VtCoordSystem m;
    cal.cameraMatrix(m, 0);
    // Cleared first, so the coefficients compared below can only come from the matrix.
    cal.clearCamera(0);
    cal.setCameraMatrix(m, 0);
    EXPECT_TRUE(cal.isCameraValid(0));
    // The tolerance is relative, so a coefficient of 0 has to come back as exactly 0.
    for (int k = 0; k < 11; ++k)
      EXPECT_NEAR(cal.coefficient(0, k), l[size_t(k)], 1e-6f * std::fabs(l[size_t(k)]));
    // Shows that setCameraMatrix() renews the derived position along with the coefficients.
    VhCalibration fresh = calibrationOf({l});
    expectPoint(cal.position(0), fresh.position(0).x, fresh.position(0).y, fresh.position(0).z, 1e-5f);
  }
}

TEST_F(CalibrationGeometry, ShiftImageMovesPointsAndLensCentre) {
  VhCalibration cal = calibrationOf({calibtest::oblique()});
  cal.setK(0, 0.125f);
  const VhCalibration before(cal);
  cal.shiftImage(0, 3, -2);
  for (const VtPoint& p : kProbes) {
    float x0, y0, x1, y1;
    before.projectIdeal(p, 0, x0, y0);
    cal.projectIdeal(p, 0, x1, y1);
    EXPECT_NEAR(x1, x0 + 3, 1e-3f);
    EXPECT_NEAR(y1, y0 - 2, 1e-3f);
  }
  // K stands for a lens about the default centre. Once the shift moves the centre to (259, 254),
  // the same value has to be held as radial1 and K becomes 0.
  const VhCalibrationData::ExtraParameters& p = cal.extraParameters(0);
  EXPECT_EQ(p.centerX, 259.0f);
  EXPECT_EQ(p.centerY, 254.0f);
  EXPECT_EQ(p.k, 0.0f);
  EXPECT_EQ(p.radial1, 0.125f);  // the lens now stands on its own
}

// The two calls work in opposite directions. transformCamera() changes the world coordinates, so p
// now projects where p + shift did before; moveCamera() carries the camera along, so a point given
// the same motion keeps its image.
TEST_F(CalibrationGeometry, TransformAndMoveCamera) {
  VtCoordSystem shift;
  shift.setTranslation(VtPoint(0.5f, -1, 2));
  VtCoordSystem motion;
  motion.rotateY(0.3f);
  motion.rotateX(-0.2f);
  motion.setTranslation(VtPoint(1, 0.5f, -0.25f));

  VhCalibration original = calibrationOf({calibtest::oblique()});
  VhCalibration translated(original), moved(original);
  translated.transformCamera(shift, 0);
  moved.moveCamera(motion, 0);
  for (const VtPoint& p : kProbes) {
    float x0, y0, x1, y1;
    original.projectIdeal(p + VtPoint(0.5f, -1, 2), 0, x0, y0);
    translated.projectIdeal(p, 0, x1, y1);
    EXPECT_NEAR(x1, x0, 1e-3f);
    EXPECT_NEAR(y1, y0, 1e-3f);

    original.projectIdeal(p, 0, x0, y0);
    VtPoint q;
    VtTransformPoint(q, p, motion);
    moved.projectIdeal(q, 0, x1, y1);
    EXPECT_NEAR(x1, x0, 2e-3f);
    EXPECT_NEAR(y1, y0, 2e-3f);
  }
  VtPoint expected;
  VtTransformPoint(expected, original.position(0), motion);
  expectPoint(moved.position(0), expected.x, expected.y, expected.z, 1e-3f);
}

TEST_F(CalibrationGeometry, ProjectPointAppliesTheLens) {
  VhCalibrationData d = calibtest::dataOf({calibtest::oblique()});
  d.extraParameters(0).radial1 = 0.2f;
  d.extraParameters(0).scaleX = d.extraParameters(0).scaleY = 300;
  VhCalibration cal(d);
  for (const VtPoint& p : kProbes) {
    float xi, yi, x, y;
    cal.projectIdeal(p, 0, xi, yi);
    cal.projectPoint(p, 0, x, y);
    // VtDistortPoint() changes its arguments in place. It leads from the projected point back to
    // the ideal one, so the lens is checked by its inverse and not by repeating the same
    // computation.
    float bx = x, by = y;
    VtDistortPoint(bx, by, cal.lens(0));
    EXPECT_NEAR(bx, xi, 1e-3f);
    EXPECT_NEAR(by, yi, 1e-3f);
  }
}

}  // namespace
