/*
 * Tests the geometry of camera rays: where several rays meet, how far points and other rays lie
 * from one, and which candidate is nearest. The last test closes the loop with a calibration by
 * projecting world points into the image and turning each image point back into a ray that must
 * pass through its origin point. Distances to points treat the ray as an endless line, while
 * distances between rays stop at the start points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "capture/VhCalibration.h"
#include "capture/VhCalibrationData.h"
#include "toolkit/VtExceptionHandler.h"
#include "tracking/VhCameraRay.h"

namespace {

class CameraRay : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

// The direction is stored as given, not normalised, so tests can pass any length.
Ray makeRay(const VtPoint& pos, const VtPoint& dir, int camera = 1) {
  Ray r;
  r.camera = camera;
  r.pos = pos;
  r.dir = dir;
  return r;
}

TEST_F(CameraRay, IntersectionOfTwoRays) {
  VtDArray<Ray> rays;
  rays.append(makeRay(VtPoint(0, 0, 0), VtPoint(1, 0, 0)));
  rays.append(makeRay(VtPoint(0, 1, 1), VtPoint(0, 0, -1), 2));
  // The closest points of the two lines are (0, 0, 0) and (0, 1, 0); the result is their midpoint,
  // and the distance between the rays is 1.
  const VtPoint x = intersectRays(rays);
  EXPECT_NEAR(x.x, 0.0f, 1e-6f);
  EXPECT_NEAR(x.y, 0.5f, 1e-6f);
  EXPECT_NEAR(x.z, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(rays[0].distanceToRay(rays[1]), 1.0f);
  // Directions of any length give the same point.
  rays[0].dir = VtPoint(40, 0, 0);
  // Ten steps along this direction reach (0, 0.5, 0), so the third ray passes through the earlier
  // answer and must not move it.
  rays.append(makeRay(VtPoint(3, 0.5f, 7), VtPoint(-0.3f, 0, -0.7f), 3));
  const VtPoint y = intersectRays(rays);
  EXPECT_NEAR(y.y, 0.5f, 1e-5f);
}

TEST_F(CameraRay, PointDistances) {
  const Ray r = makeRay(VtPoint(1, 1, 1), VtPoint(0, 0, 2));
  const VtPoint behind = r.closestPoint(VtPoint(1, 4, -3));
  EXPECT_EQ(behind.z, -3.0f);  // the line goes on behind the camera
  EXPECT_EQ(behind.y, 1.0f);
  // The offset from the start is (3, 4, 9); the 9 runs along the ray, which leaves 3 * 3 + 4 * 4 =
  // 25.
  EXPECT_FLOAT_EQ(r.squaredDistanceTo(VtPoint(4, 5, 10)), 25.0f);
  EXPECT_FLOAT_EQ(r.distanceTo(VtPoint(4, 5, 10)), 5.0f);
}

TEST_F(CameraRay, RayDistancesClampToTheStarts) {
  // Pointing away from each other: both closest-line parameters are
  // negative, so the distance is between the start points.
  const Ray a = makeRay(VtPoint(0, 0, 0), VtPoint(-1, 0, 0));
  const Ray b = makeRay(VtPoint(3, 4, 1), VtPoint(0, 0, 1));
  EXPECT_FLOAT_EQ(a.squaredDistanceToRay(b), 26.0f);
  // Only one behind: that one is clamped, the other runs free.
  const Ray c = makeRay(VtPoint(5, 2, 1), VtPoint(0, 0, 1));
  const Ray d = makeRay(VtPoint(0, 0, 0), VtPoint(1, 0, 0));
  // The lines come closest at (5, 0, 0) and (5, 2, 0), but the latter is behind c's start.
  // Clamping c to (5, 2, 1) gives 4 + 1 = 5, not 4, whichever ray is asked.
  EXPECT_FLOAT_EQ(d.squaredDistanceToRay(c), 5.0f);
  EXPECT_FLOAT_EQ(c.squaredDistanceToRay(d), 5.0f);
  EXPECT_FLOAT_EQ(c.distanceToRay(d), std::sqrt(5.0f));
}

TEST_F(CameraRay, NearestPointsAndRays) {
  const Ray r = makeRay(VtPoint(0, 0, 0), VtPoint(0, 0, 1));
  VtDArray<VtPoint> points;
  EXPECT_EQ(nearestPointToRay(points, r), -1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  points.append(VtPoint(nan, 0, 0));
  points.append(VtPoint(inf, 0, 0));
  EXPECT_EQ(nearestPointToRay(points, r), -1);
  points.append(VtPoint(3, 0, 5));
  points.append(VtPoint(0, 1, 9));
  points.append(VtPoint(-1, 0, 2));  // as near as the one before
  points.append(VtPoint(0, 2, 1));
  // Indices count the skipped NaN and infinite entries too. Points 3 and 4 are both at distance 1,
  // and the first of equals wins.
  EXPECT_EQ(nearestPointToRay(points, r), 3);

  VtDArray<Ray> rays;
  EXPECT_EQ(nearestRay(rays, r), -1);
  rays.append(makeRay(VtPoint(4, 0, 0), VtPoint(0, 1, 0)));
  rays.append(makeRay(VtPoint(0, 1, 3), VtPoint(1, 0, 0)));
  rays.append(makeRay(VtPoint(0, -1, 3), VtPoint(1, 0, 0)));
  // The search reports each distance on stderr, and that text is part of what is tested, so the
  // capture spans just this one call.
  testing::internal::CaptureStderr();
  EXPECT_EQ(nearestRay(rays, r), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Distance to ray 0 = 4\nDistance to ray 1 = 1\nDistance to ray 2 = 1\n");
}

TEST_F(CameraRay, Printing) {
  std::ostringstream out;
  out << makeRay(VtPoint(1, 2.5f, -3), VtPoint(0, 0, 1));
  EXPECT_EQ(out.str(), "Ray(pos=[ 1  2.5  -3 ], dir=[ 0  0  1 ])");
}

// A camera off the axes, with and without lens distortion.
VhCalibration obliqueCamera(bool distorted) {
  const float l[11] = {31.2f, -8.5f, 12.25f, 3.5f, 4.75f, 40.1f, -6.2f, -2.25f, 0.021f, -0.013f, -0.085f};
  VhCalibrationData d;
  d.setCameraCount(1);
  // The last three coefficients plus 1 form the divisor of the projection. Over the grid sampled
  // below it is smallest at (-3, 3, 4), with 1 - 0.063 - 0.039 - 0.34 = 0.558, so it never reaches
  // zero.
  for (int k = 0; k < 11; ++k) d.setCoefficient(0, k, l[k]);
  if (distorted) {
    VhCalibrationData::ExtraParameters& p = d.extraParameters(0);
    p.radial1 = 0.08f, p.radial2 = -0.01f, p.tangential1 = 0.002f, p.tangential2 = -0.001f;
    p.centerX = 250, p.centerY = 262, p.scaleX = 300, p.scaleY = 290;
  }
  return VhCalibration(d);
}

TEST_F(CameraRay, ProjectedPointLiesOnItsRay) {
  for (bool distorted : {false, true}) {
    const VhCalibration cal = obliqueCamera(distorted);
    float largestShift = 0;
    for (float x = -3; x <= 3; x += 1.5f)
      for (float y = -3; y <= 3; y += 1.5f)
        for (float z = -2; z <= 4; z += 2) {
          const VtPoint p(x, y, z);
          float ix, iy, jx, jy;
          cal.projectPoint(p, 0, ix, iy);
          cal.projectIdeal(p, 0, jx, jy);
          Ray r;
          cal.imagePointRay(r.pos, r.dir, 0, ix, iy);
          EXPECT_LT(r.distanceTo(p), 1e-5f) << distorted << " " << p;
          // distanceTo also accepts points behind the start, so the direction needs its own check.
          EXPECT_GT((p - r.pos).dot(r.dir), 0.0f);  // in front of the camera
          // Without this measure the test would also pass if projection and ray both ignored the
          // lens.
          largestShift = std::fmax(largestShift, std::fabs(ix - jx) + std::fabs(iy - jy));
        }
    if (distorted) {
      EXPECT_GT(largestShift, 1.0f);  // the lens does move the points
    }
  }
}

}  // namespace
