/*
 * Checks VhDlt_t, which holds camera coefficients in double precision and derives position, axes
 * and rays from them. setCalibration and readFile also compute the geometry, whereas
 * setFromCalibrationData just takes over the values; setCoefficientsFromGeometry goes the opposite
 * way. Expected results are either worked out by hand for a camera looking straight down or taken
 * from VhCalibration, which must agree within single precision.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "capture/VhCalibration.h"
#include "capture/VhDltSet.h"
#include "capture/tests/CalibrationFixtures.h"
#include "testsupport/TempDir.h"

namespace {

using calibtest::Coefficients;
using calibtest::dataOf;
using calibtest::newest;

class DltSet : public calibtest::Test {};

// The tolerance is absolute and applies to each axis on its own.
void expectNear(const VhDlt_t::Double3& got, double x, double y, double z, double tolerance) {
  EXPECT_NEAR(got.x, x, tolerance);
  EXPECT_NEAR(got.y, y, tolerance);
  EXPECT_NEAR(got.z, z, tolerance);
}

TEST_F(DltSet, ZeroCameraHasNoGeometry) {
  VhDlt_t dlt;
  dlt.setCalibration(dataOf({std::vector<float>(11, 0.0f), calibtest::lookingDown()}));
  ASSERT_EQ(dlt.cameraCount(), 2);
  EXPECT_FALSE(dlt.isCameraValid(0));
  EXPECT_FALSE(dlt.hasGeometry(0));
  EXPECT_TRUE(dlt.isCameraValid(1));
  EXPECT_TRUE(dlt.hasGeometry(1));
  // Clearing must take the geometry along with the coefficients, or rays could still be computed
  // for an invalid camera.
  dlt.clearCamera(1);
  EXPECT_FALSE(dlt.isCameraValid(1));
  EXPECT_FALSE(dlt.hasGeometry(1));
}

TEST_F(DltSet, GeometryOfTheCameraLookingDown) {
  VhDlt_t dlt;
  dlt.setCalibration(dataOf({calibtest::lookingDown(), calibtest::lookingDownNegated()}));
  // The camera sits where the DLT denominator vanishes: with a last coefficient of -0.1, 1 - 0.1 *
  // z is 0 at z = 10.
  expectNear(dlt.position(0), 0, 0, 10, 1e-6);
  // The axis lengths are the reciprocals of the scale coefficients: 1 / 44.3405 = 0.02255 for u
  // and 1 / 47.1792 = 0.02120 for v.
  expectNear(dlt.axisU(0), 0.02255, 0, 0, 1e-5);
  expectNear(dlt.axisV(0), 0, 0.02120, 0, 1e-5);
  expectNear(dlt.axisPoint(0), 0, 0, 0, 1e-6);
  // The sign rule agrees with the single-precision camera.
  expectNear(dlt.position(1), 0, 0, -10, 1e-6);
  expectNear(dlt.axisPoint(1), 0, 0, -20, 1e-5);

  // The ray is not normalised: through the image centre it runs from z = 10 down to the plane z =
  // 0, hence the length of 10.
  const VtPoint centre = dlt.rayDirection(0, 256, 256);
  EXPECT_NEAR(centre.x, 0, 1e-6);
  EXPECT_NEAR(centre.z, -10, 1e-5);
  EXPECT_NEAR(dlt.unitRayDirection(0, 256, 256).length(), 1.0f, 1e-6);
  EXPECT_NEAR(dlt.unitRayDirection(0, 17, 400).length(), 1.0f, 1e-6);
  // At unit depth, 44.3405 image units away from the centre equal one unit in x, since that is the
  // first coefficient.
  const VtPoint p = dlt.pointAtUnitDepth(0, 256 + 44.3405f, 256);
  EXPECT_NEAR(p.x, 1.0f, 1e-5);
  EXPECT_NEAR(p.z, 0.0f, 1e-6);
}

TEST_F(DltSet, CoefficientsFromGeometryGiveTheCoefficientsBack) {
  const Coefficients sets[] = {calibtest::lookingDown(), calibtest::lookingDownNegated(),
                               calibtest::oblique()};
  for (const Coefficients& l : sets) {
    VhDlt_t dlt;
    dlt.setCalibration(dataOf({l}));
    // The coefficients are zeroed but the geometry stays, so the values compared below can only
    // have come from the geometry.
    for (int k = 0; k < 11; ++k) dlt.setCoefficient(0, k, 0.0);
    dlt.setCoefficientsFromGeometry(0);
    for (int k = 0; k < 11; ++k) EXPECT_NEAR(dlt.coefficient(0, k), double(l[size_t(k)]), 1e-9) << k;
  }
}

TEST_F(DltSet, AgreesWithTheRunTimeCalibration) {
  VhCalibration cal = calibtest::calibrationOf({calibtest::oblique(), calibtest::lookingDownNegated()});
  VhCalibrationData data;
  cal.toCalibrationData(data);
  VhDlt_t dlt;
  ASSERT_TRUE(dlt.setCalibration(data));
  for (int c = 0; c < 2; ++c) {
    const VhDlt_t::Double3& p = dlt.position(c);
    EXPECT_NEAR(p.x, cal.position(c).x, 1e-4);
    EXPECT_NEAR(p.y, cal.position(c).y, 1e-4);
    EXPECT_NEAR(p.z, cal.position(c).z, 1e-4);
    // The ray through an image point runs the same way in both.
    VtPoint origin, dir;
    cal.imagePointRay(origin, dir, c, 100, 300);
    const VtPoint d = dlt.rayDirection(c, 100, 300);
    // The tolerance grows with the length of the ray. Neither direction is normalised, so the
    // lengths have to agree too, not just the headings.
    EXPECT_NEAR(d.x, dir.x, 1e-3f * dir.length());
    EXPECT_NEAR(d.y, dir.y, 1e-3f * dir.length());
    EXPECT_NEAR(d.z, dir.z, 1e-3f * dir.length());
  }
}

TEST_F(DltSet, ConversionKeepsParametersAsTheyAre) {
  VhCalibrationData d = dataOf({calibtest::oblique()});
  d.extraParameters(0).k = 0.3f;
  d.extraParameters(0).radial2 = 0.01f;
  d.extraParameters(0).name = "cam";
  VhCalibrationData::Camera cam = d.camera(0);
  // A frame filled with 5 would show up as coefficient 5 if the conversion applied frames; the
  // base value 31.2 must remain.
  cam.frames.append(VtArray<float>(11, 5.0f));
  d.setCamera(0, cam);
  VhDlt_t dlt;
  dlt.setFromCalibrationData(d);
  EXPECT_EQ(dlt.extraParameters(0).radial1, 0.0f);  // K is not expanded
  EXPECT_EQ(dlt.extraParameters(0).radial2, 0.01f);
  EXPECT_EQ(dlt.coefficient(0, 0), double(31.2f));  // frames are not looked at
  EXPECT_FALSE(dlt.hasGeometry(0));                 // not computed yet

  VhCalibrationData back;
  dlt.toCalibrationData(back);
  EXPECT_EQ(back.cameraCount(), 1);
  EXPECT_EQ(back.coefficient(0, 10), -0.085f);
  EXPECT_EQ(back.extraParameters(0).k, 0.3f);
  EXPECT_STREQ(back.extraParameters(0).name.chars(), "cam");
  // The set keeps no frames, so the one put into d is gone after the way there and back.
  EXPECT_EQ(back.frames(0).count(), 0);
}

TEST_F(DltSet, FilesRoundTrip) {
  pvtest::TempDir dir;
  const std::string path = dir.file("dlt.cal");
  VhDlt_t dlt;
  dlt.setCalibration(dataOf({calibtest::oblique(), calibtest::lookingDown()}));
  // One third needs more digits than a float has. The file carries float precision, so the value
  // read back is compared with the original narrowed to float and widened again.
  dlt.setCoefficient(0, 3, 1.0 / 3.0);
  ASSERT_TRUE(dlt.writeFile(path.c_str())) << newest();
  VhDlt_t back;
  ASSERT_TRUE(back.readFile(path.c_str())) << newest();
  ASSERT_EQ(back.cameraCount(), 2);
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 11; ++k) EXPECT_EQ(back.coefficient(c, k), double(float(dlt.coefficient(c, k))));
  // Reading a file computes the geometry too, without a further call.
  EXPECT_TRUE(back.hasGeometry(1));

  // A failed read leaves the set as it was.
  const std::string bad = dir.write("bad.cal", "Vyr Camera Calibration File\nv1.00\nCAMERA {\n  K: x\n}\n");
  EXPECT_FALSE(back.readFile(bad.c_str()));
  EXPECT_EQ(newest(), "Unable to read calibration file '" + bad + "'.");
  EXPECT_EQ(back.cameraCount(), 2);
  // The first coefficient of camera 1 is still there, so the set is replaced only after a read has
  // succeeded.
  EXPECT_EQ(back.coefficient(1, 0), double(44.3405f));
}

TEST_F(DltSet, FramesOnlyGiveZeroCoefficients) {
  pvtest::TempDir dir;
  const std::string path =
      dir.write("frames.cal",
                "Vyr Camera Calibration File\nv1.00\nCAMERA {\n  FRAME {\n    FRAME_ID: 1\n    DLT {\n"
                "      1 2 3 4 5 6 7 8 9 10 11\n    }\n  }\n}\n");
  VhDlt_t dlt;
  ASSERT_TRUE(dlt.readFile(path.c_str())) << newest();
  ASSERT_EQ(dlt.cameraCount(), 1);
  // The file is well formed, so the read succeeds, but frame coefficients are not taken over. The
  // camera keeps zeros and stays invalid, whereas VhCalibration would apply its first frame.
  EXPECT_FALSE(dlt.isCameraValid(0));
  EXPECT_FALSE(dlt.hasGeometry(0));
}

}  // namespace
