/*
 * Compares the solver's cameras with a synthetic pinhole camera whose projection can be computed
 * directly. The pinhole yields eleven coefficients, which go either straight to VpCamera::create()
 * or through calibration() into a VhCalibrationData, from which single cameras, camera lists and
 * per-frame tables are built. Projection and ray casting are tested as inverses: a point is
 * projected, a ray is cast back from that pixel, and its distance from the point must be tiny.
 * Where no camera can be built the result is null, and the caller frees the cameras it receives.
 */
#include "solver/VpCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "capture/VhCalibrationData.h"
#include "solver/VpImageSet.h"
#include "solver/tests/PinholeCamera.h"

namespace {

using pvtest::lookAt;
using pvtest::Pinhole;

// pointDistance2() is squared; the root makes the tolerances below plain distances.
double distanceToRay(const VpImage_t& r, const VpPosVector& p) { return std::sqrt(r.pointDistance2(p)); }

VhCalibrationData calibration(const Pinhole* cams, int n) {
  VhCalibrationData data;
  data.setCameraCount(n);
  for (int c = 0; c < n; ++c) {
    double l[11];
    cams[c].dlt(l);
    // Calibration data holds floats, so cameras built from it match the pinhole less closely than
    // those made directly from the double coefficients.
    for (int k = 0; k < 11; ++k) data.setCoefficient(c, k, float(l[k]));
  }
  return data;
}

TEST(VpCamera, ProjectionAndRaysAgree) {
  Pinhole pin = lookAt(VpPosVector(6, -2, 1.5), VpPosVector(0, 0, 0.5), 800);
  double l[11];
  pin.dlt(l);
  VpCamera* cam = VpCamera::create(l, VtLensDistortion());
  ASSERT_NE(nullptr, cam);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(pin.center[i], cam->focalPoint[i], 1e-9);

  const VpPosVector points[] = {VpPosVector(0, 0, 0), VpPosVector(1, -1, 2), VpPosVector(-1.5, 0.5, -0.5)};
  for (const VpPosVector& p : points) {
    double x, y, wx, wy;
    cam->project(p, x, y);
    pin.pixel(p, wx, wy);
    EXPECT_NEAR(wx, x, 1e-9);
    EXPECT_NEAR(wy, y, 1e-9);
    VpImage_t ray;
    cam->imageRay(x, y, ray);
    EXPECT_NEAR(1.0, VpDot(ray.direction, ray.direction), 1e-15);
    EXPECT_LT(distanceToRay(ray, p), 1e-9);
    EXPECT_GT(cam->depth(p), 0.0);
    // imagePosition() returns an array allocated with new[], which the caller must release.
    double* xy = cam->imagePosition(p);
    EXPECT_EQ(x, xy[0]);  // no lens: the same position
    delete[] xy;
  }
  // The centre pixel looks along centerDirection.
  VpImage_t centre;
  cam->imageRay(256, 256, centre);
  VpPosVector cd = cam->centerDirection;
  // Ray directions have unit length, so centerDirection is scaled to match before comparing. A
  // copy is used to leave the camera unchanged.
  cd.normalize();
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(cd[i], centre.direction[i], 1e-15);

  std::ostringstream dump;
  dump << *cam;
  EXPECT_NE(std::string::npos, dump.str().find("   Focal point\n"));
  EXPECT_NE(std::string::npos,
            dump.str().find("A 1 pixel shift in the camera y direction corresponds to a movement\nof "));
  EXPECT_NE(std::string::npos, dump.str().find("Orthogonality Parameter = 90\n"));
  delete cam;
}

TEST(VpCamera, LensFromCalibration) {
  Pinhole pin = lookAt(VpPosVector(0, -7, 0), VpPosVector(0, 0, 0), 900);
  VhCalibrationData data = calibration(&pin, 1);
  VhCalibrationData::ExtraParameters& e = data.extraParameters(0);
  e.radial1 = 1e-7f;
  e.tangential2 = 2e-7f;
  e.centerX = 250;
  VtLensDistortion stored = solverCameraLens(data, 0);
  EXPECT_EQ(1e-7f, stored.k1);
  EXPECT_EQ(2e-7f, stored.p2);
  EXPECT_EQ(250.0f, stored.cx);
  // A non-zero k replaces the whole stored lens: k1 becomes 0.5, while the tangential term 2e-7
  // and the centre 250 give way to 0 and 256.
  e.k = 0.5f;
  VtLensDistortion k = solverCameraLens(data, 0);
  EXPECT_EQ(0.5f, k.k1);
  EXPECT_EQ(0.0f, k.p2);
  EXPECT_EQ(256.0f, k.cx);
  EXPECT_EQ(1.0f, k.fx);

  // The ray through the measured image position of a point passes through
  // it, up to the lens inversion (the strong K lens only converges near its centre).
  VpCamera* cam = makeSolverCamera(data, 0);
  ASSERT_NE(nullptr, cam);
  // Both points lie close to the line from the camera through the origin, the second one moved 0.5
  // along it, so their images fall near the lens centre.
  for (const VpPosVector& p : {VpPosVector(0.001, 0, 0.002), VpPosVector(-0.002, 0.5, -0.001)}) {
    double x, y;
    // projectToImage() includes the lens and imageRay() takes it out again, so this is a full
    // round trip.
    cam->projectToImage(p, x, y);
    VpImage_t ray;
    cam->imageRay(x, y, ray);
    EXPECT_LT(distanceToRay(ray, p), 1e-6);
  }
  delete cam;
}

TEST(VpCamera, NullCameras) {
  double zero[11] = {};
  EXPECT_EQ(nullptr, VpCamera::create(zero, VtLensDistortion()));
  // A single coefficient gives a singular geometry: no camera rather than a non-finite one.
  double one[11] = {};
  one[0] = 1.0;
  EXPECT_EQ(nullptr, VpCamera::create(one, VtLensDistortion()));

  Pinhole pins[2] = {lookAt(VpPosVector(5, 0, 0), VpPosVector(0, 0, 0), 700),
                     lookAt(VpPosVector(0, 5, 1), VpPosVector(0, 0, 0), 700)};
  VhCalibrationData data = calibration(pins, 2);
  for (int k = 0; k < 11; ++k) data.setCoefficient(1, k, 0.0f);
  VtDArray<VpCamera*> cams;
  makeSolverCameras(cams, data);
  ASSERT_EQ(2, cams.count());
  EXPECT_NE(nullptr, cams[0]);
  // A camera that cannot be built keeps its place as a null entry, so positions in the list still
  // match camera numbers. Users of the list must check each entry.
  EXPECT_EQ(nullptr, cams[1]);
  cams.deleteAll();
  EXPECT_EQ(0, cams.count());
  EXPECT_EQ(nullptr, makeSolverCamera(data, 2));
  EXPECT_EQ(nullptr, makeFrameSolverCamera(data, 0, 1));  // no frames

  VpCamera* c = makeSolverCamera(data, 0);
  // The pointer is passed by address so that it can be set to null; the second call then has
  // nothing to free.
  deleteSolverCamera(&c);
  EXPECT_EQ(nullptr, c);
  deleteSolverCamera(&c);
}

TEST(VpCamera, IncompleteCalibrationGivesNoCameras) {
  // A calibration frame of fewer than eleven values is never read past.
  Pinhole pin = lookAt(VpPosVector(5, 0, 0), VpPosVector(0, 0, 0), 700);
  VhCalibrationData data = calibration(&pin, 1);
  VhCalibrationData::Camera c = data.camera(0);
  // The eleven base coefficients of this camera are still good. One short frame makes the whole
  // calibration incomplete, and then not even the base camera is built.
  c.frames.append(VtDArray<float>{1.0f, 2.0f, 3.0f});
  data.setCamera(0, c);
  ASSERT_FALSE(data.isComplete());
  VtDArray<VpCamera*> cams;
  makeSolverCameras(cams, data);
  ASSERT_EQ(1, cams.count());
  EXPECT_EQ(nullptr, cams[0]);
  EXPECT_EQ(nullptr, makeFrameSolverCamera(data, 0, 1));
  VtDArray<VtDArray<VpCamera*>> table;
  VtDArray<VpCamera*> flat;
  makeFrameSolverCameraTable(table, flat, data, 2);
  EXPECT_EQ(nullptr, table[1][0]);
  deleteFrameSolverCameraTable(table, flat);
}

TEST(VpCamera, PerFrameTable) {
  Pinhole pins[2] = {lookAt(VpPosVector(5, 0, 0), VpPosVector(0, 0, 0), 700),
                     lookAt(VpPosVector(0, 5, 1), VpPosVector(0, 0, 0), 700)};
  VhCalibrationData data = calibration(pins, 2);
  VhCalibrationData::Camera c0 = data.camera(0);
  for (int f = 0; f < 3; ++f) {
    double l[11];
    // Camera 0 stands at x = 5, 6 and 7 in its three frames; camera 1 has no frames of its own.
    Pinhole moved = lookAt(VpPosVector(5 + f, 0, 0), VpPosVector(0, 0, 0), 700);
    moved.dlt(l);
    VtDArray<float> frame;
    for (double v : l) frame.append(float(v));
    c0.frames.append(frame);
  }
  data.setCamera(0, c0);

  VtDArray<VtDArray<VpCamera*>> table;
  VtDArray<VpCamera*> flat;
  makeFrameSolverCameraTable(table, flat, data, 5);
  ASSERT_EQ(5, table.count());
  EXPECT_EQ(4, flat.count());  // three frame cameras and one base camera
  for (int r = 0; r < 5; ++r) {
    ASSERT_EQ(2, table[r].count());
    // Rows are frames and columns are cameras. Rows 3 and 4 lie past the last frame of camera 0
    // and reuse its third camera, flat[2], while camera 1 has flat[3] in every row.
    EXPECT_EQ(flat[r < 3 ? r : 2], table[r][0]) << r;
    EXPECT_EQ(flat[3], table[r][1]) << r;
  }
  // Row 4 repeats the last frame, where x = 5 + 2.
  EXPECT_NEAR(7.0, table[4][0]->focalPoint.x, 1e-4);
  // The table shares pointers: flat[2] appears in three rows and flat[3] in five. flat holds each
  // camera once, so both must be handed over together.
  deleteFrameSolverCameraTable(table, flat);
  EXPECT_EQ(0, table.count());
  EXPECT_EQ(0, flat.count());
}

}  // namespace
