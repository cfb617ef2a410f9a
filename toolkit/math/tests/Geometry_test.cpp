/*
 * Checks the geometry functions on small inputs whose answers can be worked out by hand: polygons,
 * bounds, smoothing, rays, triangulation, 2D tests and numeric helpers. Tables of cases run
 * through one loop where many inputs share a check, and results come back through output arguments
 * that are compared with a tolerance, or exactly where no rounding is expected. Degenerate input
 * gets as much attention as ordinary input, since callers rely on what is then left in the
 * outputs. The tests share the global exception handler, cleared before each one, and the geometry
 * setting, which its test puts back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtGeometry.h"

namespace {

// Clearing the shared handler before each test keeps what one test leaves there from reaching the
// next.
class GeometryTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

VtArray<VtPoint> pts(std::initializer_list<VtPoint> v) { return VtArray<VtPoint>(v); }

// A tolerance of 0 turns the check into exact equality, used where a result should be an input or
// a clamped end without rounding. NaN fails at any tolerance.
void expectPoint(const VtPoint& p, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

TEST_F(GeometryTest, PointInPolygonIsEvenOdd) {
  const VtArray<VtPoint2D> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // The same square wound the other way: counting edge crossings must not depend on winding.
  const VtArray<VtPoint2D> reversed{{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  // An L-shape: the notch at the upper right is outside.
  const VtArray<VtPoint2D> ell{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  // A ray to the right from (0.5, 1.5) in the L crosses only the edge at x = 1, so the count is
  // odd and the point inside. From (1.5, 1.5) it crosses none, which is even.
  struct Case {
    const VtArray<VtPoint2D>* polygon;
    float x, y;
    bool inside;
  } cases[] = {
      {&square, 0.5f, 0.5f, true},  {&square, 1.5f, 0.5f, false},  {&square, -0.5f, 0.5f, false},
      {&square, 0.5f, 1.5f, false}, {&reversed, 0.5f, 0.5f, true}, {&ell, 0.5f, 1.5f, true},
      {&ell, 1.5f, 0.5f, true},     {&ell, 1.5f, 1.5f, false},     {&ell, 3.0f, 0.5f, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VtPointInPolygon(*c.polygon, c.x, c.y), c.inside) << c.x << ", " << c.y;
  // No edges means no crossings, so an empty polygon contains nothing.
  EXPECT_FALSE(VtPointInPolygon(VtArray<VtPoint2D>(), 0, 0));
}

TEST_F(GeometryTest, PolygonNormalByNewell) {
  VtPoint n;
  // The cross products summed round this ring give (0, 0, 8), twice the area of 4, and normalising
  // leaves (0, 0, 1). Reversing the ring flips the sign.
  VtPolygonNormal(n, pts({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}));
  expectPoint(n, 0, 0, 1);
  VtPolygonNormal(n, pts({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}));
  expectPoint(n, 0, 0, -1);
  // A tilted triangle in the plane x + y + z = 1.
  VtPolygonNormal(n, pts({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  const float s = 1.0f / std::sqrt(3.0f);
  expectPoint(n, s, s, s);
  // Collinear points sum to a zero vector, which has no direction. The result must be exactly
  // zero, not NaN from a division by its length.
  VtPolygonNormal(n, pts({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}));
  expectPoint(n, 0, 0, 0, 0);
  EXPECT_TRUE(VtIsProperTriangle(pts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})));
  EXPECT_FALSE(VtIsProperTriangle(pts({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}})));
  EXPECT_FALSE(VtIsProperTriangle(pts({{0, 0, 0}, {1, 0, 0}})));
}

TEST_F(GeometryTest, BoundsAndCorners) {
  float b[6];
  // The outputs come in pairs, minimum then maximum, for x, y and z in turn. A single point gives
  // a box of no size.
  VtBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5], pts({{1, 2, 3}}));
  EXPECT_EQ(std::vector<float>(b, b + 6), std::vector<float>({1, 1, 2, 2, 3, 3}));
  VtBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5], pts({{1, 2, 3}, {-1, 5, 0}, {4, -2, 1}}));
  EXPECT_EQ(std::vector<float>(b, b + 6), std::vector<float>({-1, 4, -2, 5, 0, 3}));
  // With no points the bounds stay inverted, each minimum at the largest float and each maximum at
  // its negative, so a minimum above its maximum marks an empty box.
  VtPointBounds(b[0], b[1], b[2], b[3], b[4], b[5], VtArray<VtPoint>());
  EXPECT_EQ(std::vector<float>(b, b + 6),
            std::vector<float>({3.4028235e38f, -3.4028235e38f, 3.4028235e38f, -3.4028235e38f, 3.4028235e38f,
                                -3.4028235e38f}));

  VtArray<VtPoint> corners;  // grown to eight
  // The bits of the corner index choose the side: 1 for maximum x, 2 for maximum y, 4 for maximum
  // z. Corner 4 is therefore (-1, -1, 1), and corner 7 has all three maxima.
  VtBoxCorners(corners, -1, -1, -1, 1, 1, 1);
  ASSERT_EQ(corners.count(), 8);
  expectPoint(corners[0], -1, -1, -1, 0);
  expectPoint(corners[1], 1, -1, -1, 0);
  expectPoint(corners[2], -1, 1, -1, 0);
  expectPoint(corners[4], -1, -1, 1, 0);
  expectPoint(corners[7], 1, 1, 1, 0);

  VtPoint c;
  // The sum is divided by the total weight: x = (2·0 + 1·4 + 1·0) / 4 = 1, and y likewise.
  VtWeightedCentroid(c, pts({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}), VtArray<float>{2, 1, 1});
  expectPoint(c, 1, 1, 0);
}

TEST_F(GeometryTest, FivePointSmoothing) {
  // Ends stay; a spike is spread with the weights -1/8, 1/2, 1/4, 1/2, -1/8.
  VtArray<VtPoint> p = pts({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 8, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}});
  // Only points with two neighbours on each side change, here 2 to 4; point 1 would otherwise
  // become 8·(-1/8) = -1. Each new value must come from the old ones: if point 3 read the already
  // smoothed 4 at point 2, it would get 4 instead of 2. The weights add up to 1, which keeps
  // evenly spaced x values in place.
  VtFivePointSmooth(p);
  const float expectedY[] = {0, 0, 4, 2, 4, 0, 0};
  const float expectedYFromSpike[] = {0, 0, 8 * 0.5f, 8 * 0.25f, 8 * 0.5f, 0, 0};
  for (int k = 0; k < 7; ++k) {
    EXPECT_FLOAT_EQ(p[k].y, expectedY[k]) << k;
    EXPECT_FLOAT_EQ(p[k].y, expectedYFromSpike[k]) << k;
    EXPECT_FLOAT_EQ(p[k].x, float(k)) << k;  // a line stays a line
  }
  // Lists of two to four points are left alone.
  VtArray<VtPoint> four = pts({{0, 0, 0}, {1, 5, 0}, {2, 0, 0}, {3, 5, 0}});
  VtFivePointSmooth(four);
  EXPECT_EQ(four[1].y, 5.0f);
}

TEST_F(GeometryTest, ClosestPointsOnSegments) {
  const VtPoint2D a(1, 1), b(3, 1);
  // A segment of no length would divide by zero when projecting, so its single point is the
  // answer.
  VtPoint2D r = VtClosestPointOnSegment2D(a, a, VtPoint2D(5, 5));
  EXPECT_EQ(r.x, 1.0f);
  EXPECT_EQ(r.y, 1.0f);
  // The projection parameter is 8·2 / 4 = 4, which is clamped to 1 and gives the end b. For (2.5,
  // -7) it is 1.5·2 / 4 = 0.75, so x = 1 + 0.75·2 = 2.5.
  r = VtClosestPointOnSegment2D(a, b, VtPoint2D(9, 4));
  EXPECT_EQ(r.x, 3.0f);
  EXPECT_EQ(r.y, 1.0f);
  r = VtClosestPointOnSegment2D(a, b, VtPoint2D(-9, 4));
  EXPECT_EQ(r.x, 1.0f);
  r = VtClosestPointOnSegment2D(a, b, VtPoint2D(2.5f, -7));
  EXPECT_FLOAT_EQ(r.x, 2.5f);
  EXPECT_FLOAT_EQ(r.y, 1.0f);

  VtPoint out;
  VtClosestPointOnSegment(out, VtPoint(0, 0, 0), VtPoint(0, 0, 2), VtPoint(1, 1, 1));
  expectPoint(out, 0, 0, 1);
  VtClosestPointOnSegment(out, VtPoint(0, 0, 0), VtPoint(0, 0, 2), VtPoint(1, 1, 5));
  expectPoint(out, 0, 0, 2, 0);
  VtClosestPointOnSegment(out, VtPoint(1, 2, 3), VtPoint(1, 2, 3), VtPoint(9, 9, 9));
  expectPoint(out, 1, 2, 3, 0);
}

TEST_F(GeometryTest, RayPlaneAndCylinder) {
  // An unlikely start value shows whether a miss leaves the output alone, as the checks below
  // require.
  float t = -7;
  EXPECT_FALSE(
      VtRayPlaneIntersection(t, VtPoint(0, 1, 0), VtPoint(1, 0, 0), VtPoint(0, 0, 0), VtPoint(0, 1, 0)));
  EXPECT_EQ(t, -7.0f);
  ASSERT_TRUE(
      VtRayPlaneIntersection(t, VtPoint(0, 5, 0), VtPoint(0, -2, 0), VtPoint(0, 1, 0), VtPoint(0, 1, 0)));
  // The parameter counts multiples of the direction, not distance: from y = 5 to the plane y = 1
  // is 4 units, and the direction is 2 long, so t = 2.
  EXPECT_FLOAT_EQ(t, 2.0f);

  t = -7;
  ASSERT_TRUE(VtRayCylinderIntersection(t, VtPoint(-5, 0, 0.5f), VtPoint(1, 0, 0), VtPoint(0, 0, 0),
                                        VtPoint(0, 0, 1), 1));
  // The ray starts at x = -5 and enters the unit cylinder at x = -1.
  EXPECT_FLOAT_EQ(t, 4.0f);
  t = -7;
  // At z = 2 the ray would still hit an endless cylinder, so this miss shows that the height is
  // bounded.
  EXPECT_FALSE(VtRayCylinderIntersection(t, VtPoint(-5, 0, 2), VtPoint(1, 0, 0), VtPoint(0, 0, 0),
                                         VtPoint(0, 0, 1), 1));
  EXPECT_EQ(t, -7.0f);
  // Passing beside it, and pointing away from it.
  EXPECT_FALSE(VtRayCylinderIntersection(t, VtPoint(-5, 3, 0.5f), VtPoint(1, 0, 0), VtPoint(0, 0, 0),
                                         VtPoint(0, 0, 1), 1));
  // The infinite line does cross the surface, at t = -6 and t = -4, but both lie behind the start
  // and must be rejected.
  EXPECT_FALSE(VtRayCylinderIntersection(t, VtPoint(-5, 0, 0.5f), VtPoint(-1, 0, 0), VtPoint(0, 0, 0),
                                         VtPoint(0, 0, 1), 1));
  // From inside, the exit is the first crossing ahead.
  ASSERT_TRUE(VtRayCylinderIntersection(t, VtPoint(0, 0, 0.5f), VtPoint(0, 1, 0), VtPoint(0, 0, 0),
                                        VtPoint(0, 0, 1), 2));
  // The crossings are at -2 and 2, and the negative one is passed over.
  EXPECT_FLOAT_EQ(t, 2.0f);
}

TEST_F(GeometryTest, BarycentricWeightsInEachCoordinatePlane) {
  // The weights add up to 1, and a negative one means the point is outside: for (3, 3) they are
  // 1.5 and 1.5, leaving 1 - 3 = -2 for p0. Triangles in the x-z and y-z planes have no area when
  // seen along z, so solving in x and y alone would fail for them. The last case is the centroid
  // of a tilted triangle, with equal weights.
  struct Case {
    VtPoint p0, p1, p2, q;
    float w0, w1, w2;
  } cases[] = {
      {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 0}, 1, 0, 0},
      {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 0, 0}, 0, 1, 0},
      {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0.5f, 0.5f, 0}, 0.5f, 0.25f, 0.25f},
      {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {3, 3, 0}, -2, 1.5f, 1.5f},            // outside
      {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {0.5f, 0, 0.5f}, 0.5f, 0.25f, 0.25f},  // x-z plane
      {{0, 0, 0}, {0, 2, 0}, {0, 0, 2}, {0, 0.5f, 0.5f}, 0.5f, 0.25f, 0.25f},  // y-z plane
      {{1, 1, 1}, {3, 1, 2}, {1, 3, 2}, {5.0f / 3, 5.0f / 3, 5.0f / 3}, 1.0f / 3, 1.0f / 3, 1.0f / 3},
  };
  for (const Case& c : cases) {
    VtPoint w;
    VtBarycentricWeights(w, c.q, c.p0, c.p1, c.p2);
    expectPoint(w, c.w0, c.w1, c.w2);
  }
}

TEST_F(GeometryTest, ClosestPointOnPolygon) {
  const VtArray<VtPoint> square = pts({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  VtPoint out;
  float dist = 0;
  // Starting at 9, which is no vertex of the square, makes an index that was not written show up.
  int tri[3] = {9, 9, 9};
  // The square splits along the diagonal from vertex 0 to vertex 2. This point lies below the
  // diagonal and so in triangle 0, 1, 2, the next one above it in 0, 2, 3. The distance is signed
  // along the polygon's normal, hence 3 in front and -2 behind.
  VtClosestPointOnPolygon(out, square, VtPoint(1.5f, 0.5f, 3), &dist, tri);
  expectPoint(out, 1.5f, 0.5f, 0);
  EXPECT_FLOAT_EQ(dist, 3.0f);
  EXPECT_EQ(std::vector<int>(tri, tri + 3), std::vector<int>({0, 1, 2}));
  VtClosestPointOnPolygon(out, square, VtPoint(0.5f, 1.5f, -2), &dist, tri);
  expectPoint(out, 0.5f, 1.5f, 0);
  EXPECT_FLOAT_EQ(dist, -2.0f);
  EXPECT_EQ(std::vector<int>(tri, tri + 3), std::vector<int>({0, 2, 3}));
  // Outside the polygon the nearest edge point is taken.
  VtClosestPointOnPolygon(out, square, VtPoint(3, 1, 0));
  // The distance and triangle arguments are optional and were left out here.
  expectPoint(out, 2, 1, 0);
  // Without a proper triangle.
  VtClosestPointOnPolygon(out, pts({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}), VtPoint(5, 5, 5), &dist, tri);
  // The fallback is the first vertex at distance 0. Two of the indices are negative then, so
  // callers must check them before indexing the polygon.
  expectPoint(out, 0, 0, 0, 0);
  EXPECT_EQ(dist, 0.0f);
  EXPECT_EQ(std::vector<int>(tri, tri + 3), std::vector<int>({0, -2, -1}));
}

// Half the length of the cross product has no sign, so in a sum a flipped triangle cannot cancel
// another.
float triangleArea(const VtArray<VtPoint>& p, const VtArray<int>& t) {
  return 0.5f * VtCross(p[t[1]] - p[t[0]], p[t[2]] - p[t[0]]).length();
}

TEST_F(GeometryTest, TriangulationByEarClipping) {
  struct Case {
    const char* name;
    VtArray<VtPoint> polygon;
    float area;
  } cases[] = {
      {"triangle", pts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), 0.5f},
      {"convex quad", pts({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}), 2.0f},
      {"L-shape", pts({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}), 3.0f},
      {"clockwise pentagon in x-z", pts({{0, 0, 0}, {0, 0, 2}, {1, 0, 3}, {2, 0, 2}, {2, 0, 0}}), 5.0f},
  };
  for (const Case& c : cases) {
    VtArray<VtArray<int>> tris;
    ASSERT_TRUE(VtTriangulatePolygon(c.polygon, tris)) << c.name;
    // Cutting an ear removes one vertex and the last three form the final triangle, so n vertices
    // give n - 2 triangles: the L-shape has 6 and gives 4.
    ASSERT_EQ(tris.count(), c.polygon.count() - 2) << c.name;
    float area = 0;
    for (const VtArray<int>& t : tris) {
      ASSERT_EQ(t.count(), 3);
      area += triangleArea(c.polygon, t);
    }
    EXPECT_NEAR(area, c.area, 1e-5f) << c.name;
  }
  VtArray<VtArray<int>> tris;
  ASSERT_TRUE(VtTriangulatePolygon(pts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), tris));
  EXPECT_EQ(std::vector<int>(tris[0].begin(), tris[0].end()), std::vector<int>({0, 1, 2}));
}

TEST_F(GeometryTest, TriangulationOfDegenerateRingsEnds) {
  // No convex corner exists even for the ring's own normal: the
  // triangulation reports failure instead of walking for ever.
  const VtArray<VtPoint> cases[] = {
      pts({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}),             // collinear
      pts({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}),                        // one point repeated
      pts({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {1, 1, 0}, {0, 0, 0}}),  // a folded line
  };
  for (const VtArray<VtPoint>& polygon : cases) {
    VtArray<VtArray<int>> tris;
    EXPECT_FALSE(VtTriangulatePolygon(polygon, tris));
    // Triangles cut before the failure may remain in the list, so only an upper bound holds.
    // Callers must look at the return value, not the count.
    EXPECT_LE(tris.count(), polygon.count() - 2);
  }
  VtArray<VtArray<int>> tris;
  EXPECT_FALSE(VtTriangulatePolygon(pts({{0, 0, 0}, {1, 0, 0}}), tris));
  EXPECT_EQ(tris.count(), 0);
}

TEST_F(GeometryTest, NearestPointToLines) {
  // Three lines parallel to the axes through (1, 2, 3).
  const VtPoint d[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Each anchor is slid 6 units along its own line away from (1, 2, 3), since the answer must not
  // depend on which point of a line is given.
  const VtPoint a[] = {{7, 2, 3}, {1, -4, 3}, {1, 2, 9}};
  VtPoint out;
  VtNearestPointToLines(out, d, a, 3);
  expectPoint(out, 1, 2, 3);
  // Two skew lines: the middle of their common perpendicular, plus a third
  // line through that middle point.
  const float s = 1.0f / std::sqrt(2.0f);
  // All directions have unit length; the factor s sees to that for the diagonal one.
  const VtPoint d2[] = {{1, 0, 0}, {0, 1, 0}, {s, 0, s}};
  const VtPoint a2[] = {{0, 0, -1}, {0, 0, 1}, {0, 0, 0}};
  VtNearestPointToLines(out, d2, a2, 3);
  expectPoint(out, 0, 0, 0);
}

TEST_F(GeometryTest, TwoDimensionalBoxesAndSegments) {
  EXPECT_TRUE(VtBoxesOverlap2D(0, 0, 1, 1, 0.5f, 0.5f, 2, 2));
  EXPECT_TRUE(VtBoxesOverlap2D(0, 0, 1, 1, 1, 1, 2, 2));  // touching
  EXPECT_FALSE(VtBoxesOverlap2D(0, 0, 1, 1, 1.5f, 0, 2, 1));
  EXPECT_FALSE(VtBoxesOverlap2D(0, 0, 1, 1, 0, 1.5f, 1, 2));
  EXPECT_TRUE(VtPointInBox2D(1, 1, 0, 0, 1, 1));
  EXPECT_FALSE(VtPointInBox2D(1.01f, 1, 0, 0, 1, 1));

  // Crossing diagonals; collinear disjoint segments with and without the flag.
  EXPECT_TRUE(VtSegmentsIntersect2D(false, 0, 0, 1, 1, 0, 1, 1, 0));
  // The flag decides only for segments on one common line: with it set, they count as meeting even
  // across the gap from x = 1 to x = 2. Parallel lines that lie apart fail either way.
  EXPECT_FALSE(VtSegmentsIntersect2D(false, 0, 0, 1, 0, 2, 0, 3, 0));
  EXPECT_TRUE(VtSegmentsIntersect2D(true, 0, 0, 1, 0, 2, 0, 3, 0));
  EXPECT_FALSE(VtSegmentsIntersect2D(true, 0, 0, 1, 0, 0, 1, 1, 1));  // parallel, apart
  EXPECT_TRUE(VtSegmentsIntersect2D(false, 0, 0, 2, 0, 2, 0, 2, 5));  // touching ends
  EXPECT_FALSE(VtSegmentsIntersect2D(false, 0, 0, 1, 0, 2, -1, 2, 1));

  struct Case {
    float ax, ay, bx, by;
    bool hits;
  } cases[] = {
      {0.5f, 0.5f, 5, 5, true},   // one end inside
      {-1, 0.5f, 2, 0.5f, true},  // straight through
      {-1, -1, 2, 2, true},       // through the corners' diagonal
      {-1, 2, 2, 2, false},       // above
      {2, -1, 2, 2, false},       // right of it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VtSegmentIntersectsBox2D(c.ax, c.ay, c.bx, c.by, 0, 0, 1, 1), c.hits) << c.ax << "," << c.ay;
    // The crossing test spans the box from its corners in either order.
    if (!VtPointInBox2D(c.ax, c.ay, 0, 0, 1, 1) && !VtPointInBox2D(c.bx, c.by, 0, 0, 1, 1)) {
      // Swapped corners are tried only with both ends outside, because a range from 1 to 0 holds
      // no point. The first case, with an end at (0.5, 0.5), is therefore skipped.
      EXPECT_EQ(VtSegmentIntersectsBox2D(c.ax, c.ay, c.bx, c.by, 1, 1, 0, 0), c.hits);
    }
  }
}

TEST_F(GeometryTest, SmallNumericHelpers) {
  // The three points lie on x² + x + 1, so x = 3 gives 13, outside the given range.
  EXPECT_FLOAT_EQ(VtQuadraticThroughPoints(0, 1, 1, 3, 2, 7, 3), 13.0f);
  EXPECT_FLOAT_EQ(VtQuadraticThroughPoints(0, 1, 1, 3, 2, 7, 1), 3.0f);
  // The result is 1 minus the interpolated table value, and the argument 0 to 1 spans the whole
  // table. In a table of three, 1 therefore reaches the last entry, not the one at index 1.
  EXPECT_FLOAT_EQ(VtTableComplement(VtArray<float>{0, 1}, 0.25f), 0.75f);
  EXPECT_FLOAT_EQ(VtTableComplement(VtArray<float>{0.2f}, 0), 0.8f);
  EXPECT_FLOAT_EQ(VtTableComplement(VtArray<float>{0, 0.5f, 1}, 1), 0.0f);
  EXPECT_FLOAT_EQ(VtTableComplement(VtArray<float>{0, 0.5f, 1}, 7), 0.0f);  // clamped, not read past the end
  // Unsigned subtraction carries the difference across the wrap of the 32-bit counter: 296 ticks
  // before it and 296 after make 592 microseconds.
  EXPECT_FLOAT_EQ(VtElapsedSeconds(4294967296u - 296u, 296u), 0.000592f);
  EXPECT_FLOAT_EQ(VtElapsedSeconds(1000, 3500000), 3.499f);
  const long t0 = VtClockTicks();
  // Two calls in quick succession may read the same tick, so equality is allowed.
  EXPECT_GE(VtClockTicks(), t0);

  EXPECT_EQ(VtGeometrySetting(), 438);
  VtSetGeometrySetting(7);
  EXPECT_EQ(VtGeometrySetting(), 7);
  // The setting is global, so it goes back to its starting value for whatever runs next, including
  // a repeat of this test.
  VtSetGeometrySetting(438);
}

// The smallest object with a mesh: one triangle in local coordinates, which the test then places
// through the inherited transform.
class OneTriangle : public Vt_GeoObj {
 public:
  OneTriangle() {
    VtTMeshData m;
    m.points = VtArray<VtPoint>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.indices = VtArray<int>{0, 1, 2};
    meshes_.append(m);
  }
  VtArray<VtTMeshData>& meshes() override { return meshes_; }

 private:
  VtArray<VtTMeshData> meshes_;
};

TEST_F(GeometryTest, WorldMeshesAreMovedCopies) {
  OneTriangle cube;
  cube.transform.setTranslation(VtPoint(1, 0, 0));
  const VtArray<VtTMeshData> world = cube.worldMeshes();
  ASSERT_EQ(world.count(), 1);
  ASSERT_EQ(world[0].points.count(), 3);
  expectPoint(world[0].points[0], 1, 0, 0, 0);
  expectPoint(world[0].points[2], 1, 1, 0, 0);
  EXPECT_EQ(world[0].indices.count(), 3);
  EXPECT_EQ(world[0].indices[2], 2);
  // meshes() returns the stored list by reference, so this would reveal a worldMeshes() that moved
  // the object's own points instead of a copy.
  expectPoint(cube.meshes()[0].points[0], 0, 0, 0, 0);
}

}  // namespace
