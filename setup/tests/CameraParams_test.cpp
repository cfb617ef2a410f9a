/*
 * Tests turning camera parameters into a 3x4 projection matrix, storing them in a calibration and
 * reading them back. Parameter sets come from camera(), and pixel() carries world points through a
 * matrix so that results can be compared as image positions. Refused input is checked through both
 * the false return and the newest message. Stderr is captured for the whole of each test body
 * here, so a body must not start a capture of its own.
 */
#include "setup/CameraParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "setup/tests/SetupFixtures.h"
#include "toolkit/math/VtEuler.h"

namespace {

class CameraParamsTest : public setuptest::Test {
 protected:
  void SetUp() override {
    setuptest::Test::SetUp();
    testing::internal::CaptureStderr();  // the matrix trace
  }
  void TearDown() override {
    // The text is dropped, but the call is needed to end the capture: gtest aborts when a second
    // one starts while the first is still open.
    testing::internal::GetCapturedStderr();
    setuptest::Test::TearDown();
  }
};

const float kPi = 3.14159265f;

// A camera at t looking down -z of its rotation (angles by axis, order x y z).
CameraParams camera(VtPoint t, VtPoint angles, float fovX, float fovY) {
  CameraParams p;
  p.translation = t;
  p.rotation = angles;
  p.rotationOrder = VtDArray<int>{1, 2, 3};
  p.fovX = fovX;
  p.fovY = fovY;
  return p;
}

// Pixel of a world point through P, for a W x H image.
void pixel(const float P[3][4], const VtPoint& x, int w, int h, float& column, float& row) {
  const float a = P[0][0] * x.x + P[0][1] * x.y + P[0][2] * x.z + P[0][3];
  const float b = P[1][0] * x.x + P[1][1] * x.y + P[1][2] * x.z + P[1][3];
  const float c = P[2][0] * x.x + P[2][1] * x.y + P[2][2] * x.z + P[2][3];
  const float u = a / c + 256.0f, v = 256.0f - b / c;
  // u and v are in a 512 x 440 frame and are stretched to the image. A centre column of 319.5 in a
  // 640 wide image is u = 255.6, that is a / c = -0.4.
  column = u * float(w) / 512.0f;
  row = v * float(h) / 440.0f;
}

TEST_F(CameraParamsTest, MatrixChecks) {
  float P[3][4] = {{7}};
  CameraParams p = camera(VtPoint(0, 0, 10), VtPoint(0, 0, 0), 0.8f, 0.6f);
  p.imageSize = CameraParams::IntPair{0, 480};
  EXPECT_FALSE(cameraParamsToMatrix(p, 0, P));
  EXPECT_EQ(pvtest::newestMessage(), "Invalid image size.");
  EXPECT_EQ(P[0][0], 7.0f) << "unchanged";

  p.imageSize.setNull();
  // Frame 3 brings a rotation but no translation, so the look-up falls back to the camera's
  // translation, which is cleared too. Frame 0 asks for the camera's own values, hence its message
  // without a frame number.
  p.addFrame(3)->rotation = VtPoint(0.1f, 0, 0);
  p.translation.setNull();
  EXPECT_FALSE(cameraParamsToMatrix(p, 3, P));
  EXPECT_EQ(pvtest::newestMessage(), "No translation for frame 3.\n");
  EXPECT_FALSE(cameraParamsToMatrix(p, 0, P));
  EXPECT_EQ(pvtest::newestMessage(), "No translation.\n");

  CameraParams noLens = camera(VtPoint(0, 0, 10), VtPoint(0, 0, 0), 0.8f, 0.6f);
  noLens.fovY.setNull();
  EXPECT_FALSE(cameraParamsToMatrix(noLens, 0, P));
  EXPECT_EQ(pvtest::newestMessage(),
            "If CAMERA_APERTURE is not specified, then FOV_X and FOV_Y must be specified.");
  // The aperture satisfies the first check, so the same missing fovY is now reported against the
  // focal length.
  noLens.cameraAperture = CameraParams::FloatPair{1.0f, 0.75f};
  EXPECT_FALSE(cameraParamsToMatrix(noLens, 0, P));
  EXPECT_EQ(pvtest::newestMessage(),
            "If FOCAL_LENGTH is not specified, then FOV_X and FOV_Y must be specified.");
  CameraParams noTurn = camera(VtPoint(0, 0, 10), VtPoint(0, 0, 0), 0.8f, 0.6f);
  noTurn.rotation.setNull();
  EXPECT_FALSE(cameraParamsToMatrix(noTurn, 0, P));
  EXPECT_EQ(pvtest::newestMessage(), "No ROTATION or ROTATION_MATRIX specified.");
}

TEST_F(CameraParamsTest, FieldsOfViewAloneGiveFocalLengthOne) {
  CameraParams p = camera(VtPoint(1, 2, 10), VtPoint(0, 0, 0), 0.8f, 0.6f);
  float P[3][4];
  // With no rotation and no aperture, P[0][0] is 512 / (2 tan 0.4), about 605.5.
  ASSERT_TRUE(cameraParamsToMatrix(p, 0, P));
  // scaleX = 512 / (2 tan(fovX / 2)) in the first row of K R = K here.
  EXPECT_NEAR(P[0][0], 512.0f / (2.0f * std::tan(0.4f)), 1e-2);
  float column, row;
  // The point is straight ahead of the camera at depth 10 and must land on the pixel centre of the
  // image, (640 - 1) / 2 = 319.5 and (480 - 1) / 2 = 239.5.
  pixel(P, VtPoint(1, 2, 0), 640, 480, column, row);
  EXPECT_NEAR(column, 319.5f, 1e-3);
  EXPECT_NEAR(row, 239.5f, 1e-3);
  // One unit right at depth 10 lies W f x / (Aw z) pixels right of the centre.
  pixel(P, VtPoint(2, 2, 0), 640, 480, column, row);
  EXPECT_NEAR(column, 319.5f + 640.0f * 0.1f / (2.0f * std::tan(0.4f)), 1e-2);
  EXPECT_NEAR(row, 239.5f, 1e-3);

  // A frame's rotation does not replace the camera's rotation matrix.
  CameraParams m = p;
  m.rotationMatrix = VtMatrix3();
  // With the angles gone, the default matrix has to stand for no rotation. Pm equals P only if
  // frame 2's angles are ignored and its missing translation is taken from the camera.
  m.rotation.setNull();
  m.addFrame(2)->rotation = VtPoint(0.5f, 0.5f, 0.5f);
  float Pm[3][4];
  ASSERT_TRUE(cameraParamsToMatrix(m, 2, Pm));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(Pm[i][j], P[i][j]);
}

VhCalibration oneCamera() {
  VhCalibration cal;
  cal.setCameraCount(2);
  return cal;
}

TEST_F(CameraParamsTest, ListedFramesFillCalibrationFrames) {
  CameraParams p = camera(VtPoint(0, 0, 10), VtPoint(0, 0, 0), 0.8f, 0.6f);
  p.addFrame(3)->translation = VtPoint(3, 0, 10);
  p.addFrame(7)->translation = VtPoint(7, 0, 10);
  VhCalibration cal = oneCamera();
  // A listed frame also fills the gap before it: frames 1 to 3 get the entry for 3, and 4 to 7 the
  // entry for 7.
  ASSERT_TRUE(setCameraFromParams(cal, 1, p));
  ASSERT_EQ(cal.frameCount(1), 7);
  // The fourth coefficient changes with the translation, so it tells the two entries apart. The
  // result is dereferenced unchecked, which is why the frame count is asserted first.
  auto l4 = [&](int frame) { return (*cal.frameCoefficients(1, frame))[3]; };
  EXPECT_EQ(l4(1), l4(3));
  EXPECT_EQ(l4(4), l4(7));
  EXPECT_NE(l4(3), l4(4));
  EXPECT_EQ(cal.extraParameters(1).k, 0.0f);
  EXPECT_TRUE(cal.isCameraValid(1));

  CameraParams backwards = camera(VtPoint(0, 0, 10), VtPoint(0, 0, 0), 0.8f, 0.6f);
  backwards.addFrame(7)->translation = VtPoint(7, 0, 10);
  backwards.addFrame(3)->translation = VtPoint(3, 0, 10);
  VhCalibration b = oneCamera();
  // The list is taken in its given order. Had it been sorted, frame 1 would come from x = 3 and
  // frame 7 from x = 7, and the two would differ.
  ASSERT_TRUE(setCameraFromParams(b, 0, backwards));
  ASSERT_EQ(b.frameCount(0), 7);
  EXPECT_EQ((*b.frameCoefficients(0, 1))[3], (*b.frameCoefficients(0, 7))[3]);

  // A failing second frame keeps the first's frames and stops.
  CameraParams failing = camera(VtPoint(0, 0, 10), VtPoint(0, 0, 0), 0.8f, 0.6f);
  failing.translation.setNull();
  failing.addFrame(2)->translation = VtPoint(1, 0, 10);
  // No translation here and none on the camera, so this entry fails and the valid frame 9 after it
  // is not reached.
  failing.addFrame(5);
  failing.addFrame(9)->translation = VtPoint(1, 0, 10);
  VhCalibration f = oneCamera();
  EXPECT_FALSE(setCameraFromParams(f, 0, failing));
  EXPECT_EQ(pvtest::newestMessage(), "No translation for frame 5.\n");
  EXPECT_EQ(f.frameCount(0), 2);

  CameraParams far = camera(VtPoint(0, 0, 10), VtPoint(0, 0, 0), 0.8f, 0.6f);
  far.addFrame(2);
  far.addFrame(2000000);
  VhCalibration g = oneCamera();
  EXPECT_FALSE(setCameraFromParams(g, 0, far));
  EXPECT_EQ(pvtest::newestMessage(), "Invalid frame id.");
  EXPECT_EQ(g.frameCount(0), 2);
}

TEST_F(CameraParamsTest, CalibrationRoundTrip) {
  struct Case {
    VtPoint t, angles;
    float fovX, fovY;
    int w, h;
  } cases[] = {
      {VtPoint(0, 0, 10), VtPoint(0, 0, 0), 0.8f, 0.6f, 640, 480},
      {VtPoint(3, -2, 12), VtPoint(0.2f, -0.3f, 0.1f), 0.9f, 0.7f, 640, 480},
      {VtPoint(-5, 4, 8), VtPoint(-0.4f, 0.25f, 1.2f), 0.6f, 0.5f, 512, 440},
      {VtPoint(1, 1, 20), VtPoint(0.05f, 0.6f, -0.8f), 1.1f, 0.95f, 512, 440},
  };
  for (const Case& c : cases) {
    CameraParams p = camera(c.t, c.angles, c.fovX, c.fovY);
    p.imageSize = CameraParams::IntPair{c.w, c.h};
    VhCalibration cal = oneCamera();
    ASSERT_TRUE(setCameraFromParams(cal, 0, p));
    CameraParams back;
    const int size[2] = {c.w, c.h};
    // With no frames listed in p, the pose comes back on the camera itself, where the lines below
    // read it.
    cameraParamsFromCalibration(back, cal, VtNullable<float>(), size, 0, 1, 100);
    ASSERT_FALSE(back.fovX.isNull());
    EXPECT_NEAR(back.fovX.value(), c.fovX, 1e-4);
    EXPECT_NEAR(back.fovY.value(), c.fovY, 1e-4);
    EXPECT_NEAR(back.translation.value().x, c.t.x, 1e-3);
    EXPECT_NEAR(back.translation.value().z, c.t.z, 1e-3);
    float P[3][4], Q[3][4];
    ASSERT_TRUE(cameraParamsToMatrix(p, 0, P));
    ASSERT_TRUE(cameraParamsToMatrix(back, 0, Q));
    for (const VtPoint& x : {VtPoint(0, 0, 0), VtPoint(1, -1, 0.5f), VtPoint(-2, 1.5f, 1)}) {
      float c1, r1, c2, r2;
      pixel(P, x, c.w, c.h, c1, r1);
      pixel(Q, x, c.w, c.h, c2, r2);
      EXPECT_NEAR(c1, c2, 1e-3);
      EXPECT_NEAR(r1, r2, 1e-3);
      // And through the calibration itself.
      float u, v;
      cal.projectIdeal(x, 0, u, v);
      EXPECT_NEAR(u * c.w / 512.0f, c1, 1e-3);
      EXPECT_NEAR(v * c.h / 440.0f, r1, 1e-3);
    }
  }
}

TEST_F(CameraParamsTest, ExportWithFrames) {
  CameraParams p = camera(VtPoint(0, 0, 10), VtPoint(0, 0, 0), 0.8f, 0.6f);
  p.addFrame(2)->translation = VtPoint(1, 0, 10);
  p.addFrame(4)->translation = VtPoint(2, 0, 10);
  VhCalibration cal = oneCamera();
  ASSERT_TRUE(setCameraFromParams(cal, 0, p));
  const int size[2] = {640, 480};
  CameraParams some;
  // The calibration holds 4 frames: 1 and 2 with x = 1, 3 and 4 with x = 2. Asking for 2 to 3
  // therefore gives x = 2 for frame 3, though p lists frame 4.
  cameraParamsFromCalibration(some, cal, VtNullable<float>(0.5f), size, 0, 2, 3);
  ASSERT_EQ(some.frames.count(), 2);
  EXPECT_EQ(some.frames[0]->frameId, 2);
  EXPECT_NEAR(some.frames[1]->translation.value().x, 2.0f, 1e-3);
  EXPECT_TRUE(some.translation.isNull());
  EXPECT_FALSE(some.cameraAperture.isNull());
  EXPECT_EQ(some.cameraAperture.value().height, 0.5f);
  EXPECT_EQ(some.rotationOrder.count(), 3);
  EXPECT_EQ(some.lastFrameId(), 3);

  CameraParams none;
  // Frames 10 to 20 lie past the last stored one, so the frames, rotation order and aperture stay
  // empty, while the image size is still filled in.
  cameraParamsFromCalibration(none, cal, VtNullable<float>(0.5f), size, 0, 10, 20);
  EXPECT_EQ(none.frames.count(), 0);
  EXPECT_EQ(none.rotationOrder.count(), 0);
  EXPECT_TRUE(none.cameraAperture.isNull());
  EXPECT_EQ(none.imageSize.value().width, 640);
}

TEST_F(CameraParamsTest, FrameTransforms) {
  FrameTransform ft{4, VtPoint(1.5f, -2.25f, 3.0f), VtPoint(0.3f, -0.2f, 1.1f)};
  const FrameTransform back = coordSystemToFrameTransform(9, frameTransformToCoordSystem(ft));
  EXPECT_EQ(back.frameId, 9);
  // Translations must come back exactly, whereas rotations are compared as matrices with a
  // tolerance, since different angles can describe one rotation.
  EXPECT_EQ(back.translation.x, ft.translation.x);
  EXPECT_EQ(back.translation.y, ft.translation.y);
  EXPECT_EQ(back.translation.z, ft.translation.z);
  const VtCoordSystem a = frameTransformToCoordSystem(ft), b = frameTransformToCoordSystem(back);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-5);

  FrameTransform two{2, {}, {}}, five{5, {}, {}};
  EXPECT_EQ(compareFrameTransforms(&two, &five), -1);
  EXPECT_EQ(compareFrameTransforms(&five, &two), 1);
  EXPECT_EQ(compareFrameTransforms(&two, &two), 0);
  VtArray<FrameTransform> list{five, two, FrameTransform{3, {}, {}}};
  list.sort(compareFrameTransforms);
  EXPECT_EQ(list[0].frameId, 2);
  EXPECT_EQ(list[2].frameId, 5);
}

TEST_F(CameraParamsTest, WriteCalibratedCamera) {
  CalibratedCamera c;
  c.coordSystem.m[3][0] = 1.5f;
  c.coordSystem.m[3][2] = -4;
  c.rotation = VtPoint(kPi / 2, 0, -kPi / 4);
  // Axis 7 is outside 1 to 3 and is written as a dash. Angles are held in radians but written in
  // degrees, so pi / 2 comes out as 90.
  c.rotationOrder = VtDArray<int>{1, 2, 7};
  c.aspectRatio = 1.25f;
  c.fovX = kPi / 3;
  c.fovY = kPi / 4;
  std::ostringstream out;
  VtDataFileWriter writer(out, "  ");
  writeCalibratedCamera(writer, c);
  EXPECT_EQ(
      out.str(),
      "  POSITION: 1.5 0 -4\n  ROTATION_MATRIX {\n    1 0 0\n    0 1 0\n    0 0 1\n  }\n"
      "  ROTATION: 90 0 -45 DEG\n  ROTATION_ORDER: XY-\n  ASPECT_RATIO: 1.25\n  FOV_X: 60\n  FOV_Y: 45\n");

  CameraLens lens(VtNullable<float>(0.5f), 0.8f, 0.6f);
  ASSERT_FALSE(lens.focalLength.isNull());
  // The focal length follows from the aperture height and fovY: 0.5 / (2 tan 0.3), about 0.808. A
  // default lens has none.
  EXPECT_NEAR(lens.focalLength.value(), 0.5f / (2 * std::tan(0.3f)), 1e-5);
  CameraLens empty;
  EXPECT_TRUE(empty.focalLength.isNull() && empty.apertureWidth.isNull());
}

}  // namespace
