/*
 * Checks the geometry, set, path and indent helpers against values worked out by hand. The
 * projection test builds a two-camera calibration and compares the matrix route with the
 * calibration's own projection, so the two must agree on axes and on the divide. Each test builds
 * its own inputs, so they can run in any order.
 */
#include "setup/TrackingGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "capture/VhCalibration.h"
#include "capture/VhCalibrationData.h"

namespace {

TEST(TrackingGeometry, BlendSearchRegions) {
  SearchRegion a{0, 0, 10, 1, 1};
  SearchRegion b{10, 0, 10, 1, 1};
  // Halfway is x = 5, 25 squared units from each centre, so maxError is 1 - 25/100 = 0.75 and the
  // radius is sqrt(100 - 25) = 8.660.
  SearchRegion r = blendSearchRegions(a, b, 0.5f);
  EXPECT_FLOAT_EQ(r.x, 5.0f);
  EXPECT_FLOAT_EQ(r.y, 0.0f);
  EXPECT_NEAR(r.radius, 8.660f, 1e-3);
  EXPECT_FLOAT_EQ(r.maxError, 0.75f);
  EXPECT_EQ(r.weight, 1.0f);

  // Now the midpoint is 20 from each centre: 100 - 400 is negative, so the radius clamps to 0
  // while maxError still reports 1 - 400/100 = -3.
  b.x = 40;
  r = blendSearchRegions(a, b, 0.5f);
  EXPECT_EQ(r.radius, 0.0f);
  EXPECT_FLOAT_EQ(r.maxError, -3.0f);

  SearchRegion heavy{3, 4, 10, 4, 0.5f};
  r = blendSearchRegions(heavy, heavy, 0.5f);
  EXPECT_FLOAT_EQ(r.x, 3.0f);
  EXPECT_FLOAT_EQ(r.y, 4.0f);
  EXPECT_FLOAT_EQ(r.radius, 5.0f);
  EXPECT_FLOAT_EQ(r.maxError, 0.5f);
  r = blendSearchRegions(a, a, 0.5f);
  EXPECT_FLOAT_EQ(r.radius, 10.0f);

  // Nothing to blend: no region, and never NaN.
  const SearchRegion cases[][2] = {{{0, 0, 0, 1, 1}, {10, 0, 10, 1, 1}},
                                   {{0, 0, 10, 0, 1}, {10, 0, 10, 0, 1}},
                                   {{0, 0, 10, 1, 0}, {10, 0, 10, 1, 0}},
                                   {{0, 0, 10, 1, 1}, {10, 0, 10, -1, 1}}};
  // In turn: one radius is zero, both fourth values are zero, both fifth values are zero, and
  // fourth values of 1 and -1 cancel out.
  for (const auto& c : cases) {
    r = blendSearchRegions(c[0], c[1], 0.5f);
    EXPECT_EQ(r.radius, 0.0f);
    EXPECT_FALSE(std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.maxError));
  }
}

VhCalibration downCamera() {
  VhCalibrationData d;
  d.setCameraCount(2);
  d.setCameraCoefficients(0, VtArray<float>{44.3405f, 0, 0, 0, 0, 47.1792f, 0, 0, 0, 0, -0.1f});
  d.setCameraCoefficients(
      1, VtArray<float>{31.2f, -8.5f, 12.25f, 3.5f, 4.75f, 40.1f, -6.2f, -2.25f, 0.021f, -0.013f, -0.085f});
  return VhCalibration(d);
}

TEST(TrackingGeometry, ProjectionAndImageScale) {
  const VhCalibration cal = downCamera();
  for (int c = 0; c < 2; ++c) {
    VtCoordSystem m;
    cal.cameraMatrix(m, c);
    const VtCoordSystem p = dltImageProjection(m);
    for (const VtPoint& x : {VtPoint(0, 0, 0), VtPoint(1, -2, 0.5f), VtPoint(-3, 1, 2)}) {
      float ix, iy;
      cal.projectIdeal(x, c, ix, iy);
      const float v[4] = {x.x, x.y, x.z, 1};
      float out[4];
      VtMultiply4(out, v, p);
      EXPECT_NEAR(out[0] / out[3], ix, 1e-3) << c;
      EXPECT_NEAR(out[1] / out[3], iy, 1e-3) << c;
    }
  }
  VtCoordSystem m;
  cal.cameraMatrix(m, 0);
  const VtCoordSystem p = dltImageProjection(m);
  float sx, sy;
  imageScaleAt(p, VtPoint(0, 0, 0), sx, sy);
  EXPECT_NEAR(sx, 44.3405f, 1e-3);
  EXPECT_NEAR(sy, 47.1792f, 1e-3);
  // The last coefficient makes the divisor 1 - 0.1 * 5 = 0.5, which doubles both scales.
  imageScaleAt(p, VtPoint(0, 0, 5), sx, sy);
  EXPECT_NEAR(sx, 2 * 44.3405f, 2e-3);
  EXPECT_NEAR(sy, 2 * 47.1792f, 2e-3);
}

TEST(TrackingGeometry, SetsPathsAndIndents) {
  EXPECT_EQ(intSetUnion(VtArray<int>{3, 1, 3}, VtArray<int>{2, 1}), (std::set<int>{1, 2, 3}));
  EXPECT_EQ(intSetDifference(VtArray<int>{3, 1, 3}, VtArray<int>{2, 1}), (std::set<int>{3}));
  EXPECT_TRUE(intSetDifference(VtArray<int>(), VtArray<int>{1}).empty());

  EXPECT_EQ(joinPath("a/b", "c"), "a/b/c");
  EXPECT_EQ(joinPath("a/b/", "c"), "a/b/c");
  EXPECT_EQ(joinPath("a/b", ""), "a/b/");
  EXPECT_EQ(joinPath("a/b/", ""), "a/b/");
  EXPECT_EQ(joinPath("", "img.####.jpg"), "img.####.jpg");
  EXPECT_EQ(joinPath(VtStr(), "img.jpg"), "img.jpg");

  // Two spaces per level; zero and negative levels write nothing, so only the first call shows.
  std::ostringstream out;
  writeIndent(out, 3);
  writeIndent(out, 0);
  writeIndent(out, -2);
  EXPECT_EQ(out.str(), "      ");
}

}  // namespace
