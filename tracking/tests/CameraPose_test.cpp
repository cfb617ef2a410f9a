/*
 * Checks that a camera's pose and field of view survive the trip through the eleven DLT
 * coefficients, and that the helpers for axes, angles and lenses agree with hand-worked numbers.
 * Several tests start from one camera ten units above the origin, derive its coefficients, compute
 * the camera matrices and only then measure the pose back for an image size. Poses work on row
 * vectors: rows 0 to 2 hold the camera's axes in the world, row 3 its position, and the view runs
 * along minus row 2.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "capture/VhCalibration.h"
#include "capture/VhCalibrationData.h"
#include "capture/VhDltSet.h"
#include "toolkit/VtExceptionHandler.h"
#include "tracking/VhCameraPose.h"

namespace {

const double kPi = 3.14159265358979323846;
float radians(double degrees) { return float(degrees * kPi / 180.0); }
double degrees(double radians) { return radians * 180.0 / kPi; }

class CameraPose : public ::testing::Test {
 protected:
  // The handler is global to the process, so it is emptied before each test to keep one test's
  // conditions out of the next.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }

  static VtCoordSystem poseAt(const VtPoint& position) {
    VtCoordSystem pose;
    pose.setTranslation(position);
    return pose;
  }
  // One camera at (0, 0, 10) looking down -z, 60 by 50 degrees.
  static VhDlt_t lookingDown() {
    VhDlt_t dlt;
    dlt.setCameraCount(1);
    dlt.setCameraGeometry(0, poseAt(VtPoint(0, 0, 10)), radians(60), radians(50), 1, 1);
    dlt.setCoefficientsFromGeometry(0);
    return dlt;
  }
};

void expectRotation(const VtCoordSystem& got, const VtMatrix3& expected, float tolerance) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(got.m[i][j], expected[i][j], tolerance) << i << " " << j;
}

TEST_F(CameraPose, GeometryFromAPoseGivesTheCoefficients) {
  VhDlt_t dlt = lookingDown();
  // Focal lengths in pixels over the distance 10: 256 / tan(30 degrees) = 443.405 gives 44.3405,
  // and 220 / tan(25 degrees) = 471.792 gives 47.1792. The final -0.1 makes the divisor 1 - z / 10
  // vanish at the camera's height.
  const double expected[11] = {44.3405, 0, 0, 0, 0, 47.1792, 0, 0, 0, 0, -0.1};
  for (int k = 0; k < 11; ++k) EXPECT_NEAR(dlt.coefficient(0, k), expected[k], 1e-4) << k;

  VhCalibrationData data;
  dlt.toCalibrationData(data);
  VhCalibration cal(data);
  float x, y;
  // Coefficients 3 and 7 are zero, so the 256 is a centre added outside the eleven coefficients.
  // Vertically it is not half of 440, which is why the pose measured in the next test is tilted.
  cal.projectIdeal(VtPoint(0, 0, 0), 0, x, y);
  EXPECT_EQ(x, 256.0f);
  EXPECT_EQ(y, 256.0f);
}

TEST_F(CameraPose, MeasuredPoseLooksAlongTheWindowsBisector) {
  VhDlt_t dlt = lookingDown();
  dlt.computeCameraMatrices();
  VtCoordSystem pose;
  float fovX = 0, fovY = 0;
  dlt.measurePoseAndFieldOfView(0, 512, 440, pose, fovX, fovY);
  // The edges y = -0.5 and 439.5 lie 256.5 and 183.5 pixels from the centre 256, which is 28.53
  // and 21.25 degrees off the axis. Their sum is fovY, and half their difference is the tilt of
  // 3.64 degrees checked below.
  EXPECT_NEAR(degrees(fovX), 59.852, 1e-3);
  EXPECT_NEAR(degrees(fovY), 49.785, 1e-3);
  EXPECT_NEAR(pose.m[3][0], 0.0f, 1e-5f);
  EXPECT_NEAR(pose.m[3][1], 0.0f, 1e-5f);
  EXPECT_NEAR(pose.m[3][2], 10.0f, 1e-5f);
  EXPECT_EQ(pose.m[3][3], 1.0f);
  const VtPoint z(pose.m[2][0], pose.m[2][1], pose.m[2][2]);
  EXPECT_NEAR(z.x, 0.0011f, 1e-4f);
  EXPECT_NEAR(z.y, -0.0635f, 1e-4f);
  EXPECT_NEAR(z.z, 0.9980f, 1e-4f);
  EXPECT_NEAR(degrees(std::acos(double(z.z))), 3.64, 0.01);
  // The pose's axes are orthonormal and right-handed.
  EXPECT_TRUE(pose.getRotation().isRightHanded());
  EXPECT_NEAR(pose.getRotation().determinant(), 1.0f, 1e-5f);
}

TEST_F(CameraPose, SetFromPoseAndFieldOfViewMeasuresBack) {
  VtMatrix3 turned;
  turned.rotateY(0.4f);
  turned.rotateX(-0.3f);
  const VtMatrix3 rotations[] = {VtMatrix3(), turned};
  const struct {
    int w, h;
    double fovX, fovY;
  } images[] = {{512, 440, 60, 50}, {720, 486, 42, 31}, {640, 480, 75, 60}};
  for (const VtMatrix3& r : rotations) {
    for (const auto& image : images) {
      const VtCoordSystem pose(r, VtPoint(1, -2, 10));
      VhDlt_t dlt;
      dlt.setCameraCount(2);
      // Unlike lookingDown, this setter centres the view on the given image size, so 60 by 50
      // degrees at 512 x 440 measures back as such and not as 59.852 by 49.785.
      dlt.setFromPoseAndFieldOfView(1, image.w, image.h, pose, radians(image.fovX), radians(image.fovY));
      dlt.computeCameraMatrices();  // from the coefficients just made
      VtCoordSystem measured;
      float fovX = 0, fovY = 0;
      dlt.measurePoseAndFieldOfView(1, image.w, image.h, measured, fovX, fovY);
      EXPECT_NEAR(degrees(fovX), image.fovX, 1e-4) << image.w;
      EXPECT_NEAR(degrees(fovY), image.fovY, 1e-4) << image.w;
      expectRotation(measured, r, 1e-5f);
      EXPECT_NEAR(measured.m[3][0], 1.0f, 1e-4f);
      EXPECT_NEAR(measured.m[3][2], 10.0f, 1e-4f);
      EXPECT_FALSE(dlt.isCameraValid(0));
    }
  }
}

TEST_F(CameraPose, PoseOverARegionOfACalibration) {
  VhDlt_t dlt = lookingDown();
  VhCalibrationData data;
  dlt.toCalibrationData(data);
  dlt.computeCameraMatrices();
  VhCalibration cal(data);

  // The edges of a 512 x 440 image give what the measurement gives.
  VtCoordSystem expected, pose;
  float ex = 0, ey = 0, fovX = 0, fovY = 0;
  dlt.measurePoseAndFieldOfView(0, 512, 440, expected, ex, ey);
  VhCameraPoseAndFieldOfView(cal, 0, VtGlobImageRegion(-0.5f, 511.5f, -0.5f, 439.5f), pose, fovX, fovY);
  EXPECT_NEAR(fovX, ex, 1e-6f);
  EXPECT_NEAR(fovY, ey, 1e-6f);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(pose.m[i][j], expected.m[i][j], 1e-5f) << i << " " << j;

  // A region of the image's upper half looks above the axis.
  VhCameraPoseAndFieldOfView(cal, 0, VtGlobImageRegion(0, 512, 0, 256), pose, fovX, fovY);
  // The edge y = 256 lies on the axis, so the whole angle is on one side: atan(0.4663 * 256 / 220)
  // = 28.48 degrees. The bisector points 14.24 degrees up, and row 2 points backwards, so its y is
  // about -0.246.
  EXPECT_NEAR(degrees(fovY), degrees(std::atan(std::tan(radians(25)) * 256 / 220)), 1e-3);
  EXPECT_LT(pose.m[2][1], -0.2f);

  // Both angles still hold the last region's values, so the zeros show that a default region makes
  // the call write them.
  VhCameraPoseAndFieldOfView(cal, 0, VtGlobImageRegion(), pose, fovX, fovY);
  EXPECT_EQ(fovX, 0.0f);
  EXPECT_EQ(fovY, 0.0f);
}

// A camera at (1, 2, 3) looking along +x with image up along +z: what lies
// ahead of it in its own frame (down its -z) lies along +x of the world,
// image right along -y, so the axes are the rotation's rows, not its
// columns, and the eye is the translation.
TEST_F(CameraPose, PoseFromAxesPutsTheEyeFrameIntoTheWorld) {
  const VtPoint right(0, -1, 0), up(0, 0, 1), back(-1, 0, 0), eye(1, 2, 3);
  const VtCoordSystem pose = VhCameraPoseFromAxes(right, up, back, eye);
  const struct {
    float local[4];
    VtPoint world;
  } cases[] = {
      {{0, 0, -5, 1}, VtPoint(6, 2, 3)},  // five ahead
      {{1, 0, 0, 1}, VtPoint(1, 1, 3)},   // one to the right
      {{0, 2, 0, 1}, VtPoint(1, 2, 5)},   // two up
      {{0, 0, 0, 1}, eye},
  };
  for (const auto& k : cases) {
    float w[4];
    // Row vector times matrix: (0, 0, -5, 1) gives -5 * back + eye = (5, 0, 0) + (1, 2, 3). Axes
    // stored as columns would give (1, -3, 3) instead.
    VtMultiply4(w, k.local, pose);
    EXPECT_FLOAT_EQ(w[0], k.world.x) << k.local[0] << " " << k.local[1] << " " << k.local[2];
    EXPECT_FLOAT_EQ(w[1], k.world.y) << k.local[0] << " " << k.local[1] << " " << k.local[2];
    EXPECT_FLOAT_EQ(w[2], k.world.z) << k.local[0] << " " << k.local[1] << " " << k.local[2];
    EXPECT_FLOAT_EQ(w[3], 1.0f);
  }
}

TEST_F(CameraPose, AngleBetween) {
  EXPECT_EQ(angleBetween(VtPoint(1, 2, 3), VtPoint(2, 4, 6)), 0.0f);
  EXPECT_NEAR(angleBetween(VtPoint(1, 2, 3), VtPoint(-1, -2, -3)), float(kPi), 1e-6f);
  EXPECT_NEAR(angleBetween(VtPoint(1, 0, 0), VtPoint(0, 0, 5)), float(kPi / 2), 1e-6f);
  // The cosine of this angle, 1 - 5e-9, rounds to 1 in float, so a float arc cosine would return 0
  // here.
  EXPECT_NEAR(angleBetween(VtPoint(1, 0, 0), VtPoint(1, 1e-4f, 0)), 1e-4f, 1e-9f);
}

TEST_F(CameraPose, LensCompletion) {
  const float fovX = float(2 * std::atan(0.75)), fovY = float(2 * std::atan(0.5));
  struct Case {
    VtNullable<float> focal, width, height;
    float focalOut, widthOut, heightOut;
  };
  const VtNullable<float> none;
  // These angles make the width 1.5 times the focal length and the height equal to it. A given
  // focal length wins over the width, and the width over the height: 36 gives 24 and replaces the
  // 99.
  const Case cases[] = {
      {none, none, 24.0f, 24, 36, 24},
      {50.0f, 10.0f, 10.0f, 50, 75, 50},  // the apertures are replaced
      {none, 36.0f, 99.0f, 24, 36, 24},
      {50.0f, none, none, 50, 75, 50},
  };
  for (const Case& c : cases) {
    CameraLens lens;
    lens.focalLength = c.focal;
    lens.apertureWidth = c.width;
    lens.apertureHeight = c.height;
    lens.completeFromFieldOfView(fovX, fovY);
    ASSERT_FALSE(lens.focalLength.isNull());
    ASSERT_FALSE(lens.apertureWidth.isNull());
    ASSERT_FALSE(lens.apertureHeight.isNull());
    EXPECT_NEAR(lens.focalLength.value(), c.focalOut, 1e-4f);
    EXPECT_NEAR(lens.apertureWidth.value(), c.widthOut, 1e-4f);
    EXPECT_NEAR(lens.apertureHeight.value(), c.heightOut, 1e-4f);
  }
  CameraLens empty;
  // Angles fix only ratios, so without any length to set the scale all three stay null.
  empty.completeFromFieldOfView(fovX, fovY);
  EXPECT_TRUE(empty.focalLength.isNull());
  EXPECT_TRUE(empty.apertureWidth.isNull());
  EXPECT_TRUE(empty.apertureHeight.isNull());
}

}  // namespace
