/*
 * Pins the numeric behaviour of lens distortion, image regions and the camera image plane. The
 * point functions overwrite the x and y they are given, so tests save or restate the input before
 * comparing, and undistorting followed by distorting must return to the start. Most lens tests
 * take their coefficients from two fixed lenses, one that can be inverted at the tested points and
 * one too strong for that. The fixture empties the global exception handler before each test,
 * since that handler outlives a single test.
 */
#include "toolkit/math/VtLensDistortion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtRandom.h"

namespace {

class VtLensDistortionTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

// Centre and focal lengths differ between x and y, so a mix-up of the two axes changes the result.
VtLensDistortion exampleLens() {
  VtLensDistortion l;
  l.k1 = 0.1f;
  l.k2 = -0.05f;
  l.k3 = 0.01f;
  l.p1 = 0.005f;
  l.p2 = -0.003f;
  l.cx = 250;
  l.cy = 260;
  l.fx = 500;
  l.fy = 480;
  return l;
}

// Along a ray from the centre, a normalised radius r maps to r(1 - 0.25r² - 0.25r⁴ - 0.1r⁶). That
// peaks near 0.57 at r of about 0.76 and then falls, so points further out than 0.57 have no
// source on their own side of the centre.
VtLensDistortion strongBarrel() {
  VtLensDistortion l;
  l.k1 = l.k2 = -0.25f;
  l.k3 = -0.1f;
  l.cx = l.cy = 256;
  l.fx = l.fy = 250;
  return l;
}

// Compares representations rather than values: 0.0 and -0.0 differ here, although == would call
// them equal.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(VtLensDistortionTest, OneCoefficientConstructor) {
  const VtLensDistortion l(0.2f);
  EXPECT_EQ(l.k1, 0.2f);
  EXPECT_EQ(l.k2, 0.0f);
  EXPECT_EQ(l.cx, 256.0f);
  EXPECT_EQ(l.cy, 256.0f);
  EXPECT_EQ(l.fx, 1.0f);
  EXPECT_EQ(l.fy, 1.0f);
  // Nine floats without padding also let the seed test below compare whole lenses with memcmp.
  static_assert(sizeof(VtLensDistortion) == 9 * sizeof(float), "nine packed floats");
}

TEST_F(VtLensDistortionTest, ZeroLensIsIdentityBothWays) {
  const VtLensDistortion l(0.0f);
  // The value 256 puts both coordinates on the centre, where the normalised point is zero. With
  // focal length 1 the shift by 256 is exact for these inputs, so strict equality is fair.
  for (float v : {-200.0f, 0.0f, 256.0f, 700.5f}) {
    float x = v, y = 512 - v;
    VtDistortPoint(x, y, l);
    EXPECT_EQ(x, v);
    EXPECT_EQ(y, 512 - v);
    VtUndistortPoint(x, y, l);
    EXPECT_EQ(x, v);
    EXPECT_EQ(y, 512 - v);
  }
}

TEST_F(VtLensDistortionTest, UndistortInvertsDistort) {
  const VtLensDistortion l = exampleLens();
  double x = 500, y = 400;
  VtUndistortPoint(x, y, l);
  EXPECT_NEAR(x, 493.905, 1e-3);
  EXPECT_NEAR(y, 395.584, 1e-3);
  VtDistortPoint(x, y, l);
  EXPECT_NEAR(x, 500, 1e-6);
  EXPECT_NEAR(y, 400, 1e-6);

  // The float tolerance on the way back is wider because neighbouring floats near 500 are already
  // about 3e-5 apart.
  float fx = 500, fy = 400;
  VtUndistortPoint(fx, fy, l);
  EXPECT_NEAR(fx, 493.905, 1e-3);
  EXPECT_NEAR(fy, 395.584, 1e-3);
  VtDistortPoint(fx, fy, l);
  EXPECT_NEAR(fx, 500, 1e-4);
  EXPECT_NEAR(fy, 400, 1e-4);
}

TEST_F(VtLensDistortionTest, FloatFormsAreTheDoubleFormsNarrowed) {
  const VtLensDistortion l = exampleLens();
  for (float v : {12.5f, 250.0f, 333.3f, 480.7f}) {
    float fx = v, fy = 440 - v;
    double dx = fx, dy = fy;
    VtDistortPoint(fx, fy, l);
    VtDistortPoint(dx, dy, l);
    EXPECT_TRUE(sameBits(fx, float(dx)));
    EXPECT_TRUE(sameBits(fy, float(dy)));
    // Restart the doubles from the narrowed results. Otherwise the undistort calls would begin
    // from slightly different inputs and their bits could not be compared.
    dx = fx;
    dy = fy;
    VtUndistortPoint(fx, fy, l);
    VtUndistortPoint(dx, dy, l);
    EXPECT_TRUE(sameBits(fx, float(dx)));
    EXPECT_TRUE(sameBits(fy, float(dy)));
  }
}

TEST_F(VtLensDistortionTest, DistortIsThePolynomialAtThePoint) {
  // The direction callers rely on: distorting evaluates the polynomial.
  const VtLensDistortion l = exampleLens();
  double x = 500, y = 400;
  VtDistortPoint(x, y, l);
  // Normalised input: (500 - 250) / 500 = 0.5 and (400 - 260) / 480. This gives r2 of about 0.335,
  // a radial factor of about 1.028 and a final x of about 506.5.
  const double nx = 0.5, ny = 140.0 / 480.0;
  const double r2 = nx * nx + ny * ny;
  const double radial = 1 + double(l.k1) * r2 + double(l.k2) * r2 * r2 + double(l.k3) * r2 * r2 * r2;
  const double ex = radial * nx + 2 * double(l.p1) * nx * ny + double(l.p2) * (r2 + 2 * nx * nx);
  const double ey = radial * ny + double(l.p1) * (r2 + 2 * ny * ny) + 2 * double(l.p2) * nx * ny;
  EXPECT_NEAR(x, ex * 500 + 250, 1e-9);
  EXPECT_NEAR(y, ey * 480 + 260, 1e-9);
  EXPECT_GT(x, 500);  // positive k1 pushes outwards
}

TEST_F(VtLensDistortionTest, PointWithoutInverseIsLeftExactly) {
  const VtLensDistortion l = strongBarrel();
  // (700 - 256) / 250 = 1.776, far beyond the 0.57 this lens can produce. The input must come back
  // bit for bit, not normalised and converted back, which could alter the last digits.
  float x = 700, y = 256;
  VtUndistortPoint(x, y, l);
  EXPECT_TRUE(sameBits(x, 700.0f));
  EXPECT_TRUE(sameBits(y, 256.0f));
  double dx = 700, dy = 256;
  VtUndistortPoint(dx, dy, l);
  EXPECT_TRUE(sameBits(dx, 700.0));
  EXPECT_TRUE(sameBits(dy, 256.0));
  // A value that is not exactly representable in the float form too.
  float ox = 700.1f, oy = 256.3f;
  VtUndistortPoint(ox, oy, l);
  EXPECT_TRUE(sameBits(ox, 700.1f));
  EXPECT_TRUE(sameBits(oy, 256.3f));
}

TEST_F(VtLensDistortionTest, RandomLensesRoundTripInsideTheImage) {
  VtRandomSeed(3);
  for (int n = 0; n < 200; ++n) {
    VtLensDistortion l = VtRandomLensDistortion();
    // Weaker coefficients keep the sampled points invertible; k1 drawn from ±0.25 shrinks to
    // ±0.05. A point without an inverse would stay put in the undistort step and then be moved by
    // the distort step, failing the round trip.
    l.k1 *= 0.2f, l.k2 *= 0.2f, l.k3 *= 0.2f;
    double x = VtRandomUniform(64, 448), y = VtRandomUniform(64, 376);
    const double x0 = x, y0 = y;
    VtUndistortPoint(x, y, l);
    VtDistortPoint(x, y, l);
    EXPECT_NEAR(x, x0, 1e-4);
    EXPECT_NEAR(y, y0, 1e-4);
  }
}

TEST_F(VtLensDistortionTest, RandomLensFollowsTheSeedAndBounds) {
  VtRandomSeed(9);
  const VtLensDistortion a = VtRandomLensDistortion();
  VtRandomSeed(9);
  const VtLensDistortion b = VtRandomLensDistortion();
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  // Reseeding replays the sequence, so this shows that k1 comes from the first draw. Drawing the
  // coefficients in another order would change the lens that a given seed yields.
  VtRandomSeed(9);
  const float first = VtRandomUniform(-0.25f, 0.25f);
  EXPECT_EQ(a.k1, first);
  EXPECT_GE(a.cx, 246.0f);
  EXPECT_LT(a.cx, 266.0f);
  EXPECT_GE(a.fy, 250.0f);
  EXPECT_LT(a.fy, 1000.0f);
}

TEST_F(VtLensDistortionTest, NonFiniteStaysNonFiniteAndEnds) {
  const VtLensDistortion l = exampleLens();
  // NaN fails every ordered comparison, so a loop waiting for a small error would never see one.
  // The call has to return and leave x as NaN.
  double x = std::numeric_limits<double>::quiet_NaN(), y = 10;
  VtUndistortPoint(x, y, l);
  EXPECT_TRUE(std::isnan(x));
}

TEST_F(VtLensDistortionTest, LensRange) {
  // Both limits are inclusive: the 0 to 512 square widened by 256 on each side.
  EXPECT_TRUE(VtPointInLensRange(-256, -256));
  EXPECT_TRUE(VtPointInLensRange(768, 768));
  EXPECT_FALSE(VtPointInLensRange(-256.01f, 0));
  EXPECT_FALSE(VtPointInLensRange(0, 768.01f));
}

TEST_F(VtLensDistortionTest, RegionNullnessAndOrder) {
  EXPECT_TRUE(VtGlobImageRegion().isNull());
  // Null means that all four edges compare equal to zero, so negative zeros count as null while a
  // NaN edge does not.
  EXPECT_TRUE(VtGlobImageRegion(-0.0f, 0.0f, -0.0f, 0.0f).isNull());
  EXPECT_FALSE(VtGlobImageRegion::fullRegion().isNull());
  EXPECT_FALSE(VtGlobImageRegion(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0).isNull());
  VtGlobImageRegion r = VtGlobImageRegion::fullRegion();
  r.clear();
  EXPECT_TRUE(r.isNull());

  // Only the last edge differs, so the ordering has to look at all four edges before deciding.
  const VtGlobImageRegion a(0, 512, 0, 440), b(0, 512, 0, 441);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_FALSE(a < a);
  EXPECT_TRUE(a == VtGlobImageRegion(0, 512, 0, 440));
  const VtGlobImageRegion nan(0, 512, 0, std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(nan == nan);
}

TEST_F(VtLensDistortionTest, RegionAndPixels) {
  const VtGlobImageRegion full = VtGlobImageRegion::forImageSize(512, 440);
  // Pixel centres lie on whole numbers, so 512 pixels reach from -0.5 to 511.5.
  EXPECT_EQ(full, VtGlobImageRegion(-0.5f, 511.5f, -0.5f, 439.5f));

  const VtGlobImageRegion r = VtGlobImageRegion::forImageSize(720, 486);
  const VtPoint2D origin = r.fromPixel(VtPoint2D(0, 0), 720, 486);
  EXPECT_NEAR(origin.x, 0, 1e-5);
  EXPECT_NEAR(origin.y, 0, 1e-5);
  const VtPoint2D edge = r.toPixel(VtPoint2D(r.left_edge_x, r.top_edge_y), 720, 486);
  EXPECT_FLOAT_EQ(edge.x, -0.5f);
  EXPECT_FLOAT_EQ(edge.y, -0.5f);
  // Other image sizes are scaled onto the 512 by 440 frame: 360 * 512 / 720 = 256 and 243 * 440 /
  // 486 = 220.
  const VtPoint2D p = r.fromPixel(VtPoint2D(360, 243), 720, 486);
  EXPECT_NEAR(p.x, 256, 1e-3);
  EXPECT_NEAR(p.y, 220, 1e-3);
  const VtPoint2D back = r.toPixel(p, 720, 486);
  EXPECT_NEAR(back.x, 360, 1e-3);
  EXPECT_NEAR(back.y, 243, 1e-3);
}

TEST_F(VtLensDistortionTest, ImagePlane) {
  const VtGlobImageRegion region(0, 512, 0, 440);
  const VtCameraImagePlane plane(VtPoint(0, 0, 0), VtPoint(1, 0, 0), VtPoint(0, 1, 0), VtPoint(0, 0, -24),
                                 region);
  // With the look-at point 24 away the expected scale is 0.5, which puts the plane at z = -12.
  // Edges are measured from 256: left is 0 - 256 = -256, giving -128, and bottom is 256 - 440 =
  // -184, giving -92. Image y grows downwards and plane y upwards, hence the flipped sign.
  EXPECT_TRUE(plane.corners[0].almostEqual(VtPoint(-256 * 0.5f, 256 * 0.5f, -12)));
  EXPECT_TRUE(plane.corners[2].almostEqual(VtPoint(256 * 0.5f, -184 * 0.5f, -12)));
  EXPECT_TRUE(plane.xAxis.almostEqual(VtPoint(128, 0, 0)));
  EXPECT_TRUE(plane.yAxis.almostEqual(VtPoint(0, 128, 0)));

  // Look-at at the eye: scale 1, the centre is the look-at point itself.
  const VtCameraImagePlane flat(VtPoint(1, 2, 3), VtPoint(1, 0, 0), VtPoint(0, 1, 0), VtPoint(1, 2, 3),
                                VtGlobImageRegion(256, 256, 256, 256));
  // A region collapsed onto 256 has no offset from the centre, so the corner coincides with it.
  EXPECT_TRUE(flat.corners[0].almostEqual(VtPoint(1, 2, 3)));

  VtCameraImagePlane moved = plane;
  VtCoordSystem t;
  t.rotateZ(1.5707963f);
  t.setTranslation(VtPoint(10, 0, 0));
  moved *= t;
  // The eye is a position and takes the translation; the axes are directions and only turn, so
  // xAxis must not gain the 10.
  EXPECT_TRUE(moved.eye.almostEqual(VtPoint(10, 0, 0)));
  EXPECT_TRUE(moved.xAxis.almostEqual(VtPoint(0, 128, 0))) << moved.xAxis;
}

}  // namespace
