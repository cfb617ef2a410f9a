#pragma once
// Small geometric computations over points, polygons, boxes, segments and
// lines, the triangle-mesh data of geometric objects, and a few numeric
// helpers. Everything is single precision unless stated otherwise; nothing
// reports an error: degenerate input gives the documented fall-back or
// non-finite numbers.
#include <cstdint>

#include "toolkit/VtArray.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

// ---------------------------------------------------------------------------
// Triangle meshes of geometric objects.

struct VtTMeshData {
  VtDArray<VtPoint> points;
  VtDArray<int> indices;  // three per triangle
};

template <>
struct VtBytewiseMovable<VtTMeshData> : std::true_type {};

// An abstract geometric object placed by `transform`.
class Vt_GeoObj {
 public:
  virtual ~Vt_GeoObj() = default;
  // The object's own meshes in its local frame.
  virtual VtArray<VtTMeshData>& meshes() = 0;

  // A copy of meshes() with every point moved by `transform`.
  VtArray<VtTMeshData> worldMeshes();

  VtCoordSystem transform;
};

// ---------------------------------------------------------------------------
// Polygons, boxes and normals.

// Even-odd test of the point (px, py) against the polygon.
bool VtPointInPolygon(const VtArray<VtPoint2D>& polygon, float px, float py);
// Unit normal by Newell's sums; (0, 0, 0) when the sums are all zero.
void VtPolygonNormal(VtPoint& out, const VtArray<VtPoint>& polygon);
// The first three points span a triangle of non-zero area.
bool VtIsProperTriangle(const VtArray<VtPoint>& points);
// Extremes of the points, started from the first one (all 0 for an empty list).
void VtBoundingBox(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ,
                   const VtArray<VtPoint>& points);
// Extremes started from ±3.4028235e38, so an empty list leaves those.
void VtPointBounds(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ,
                   const VtArray<VtPoint>& points);
// Points 0..7 become the box corners, x changing fastest, then y, then z.
// A shorter list is first grown to eight points.
void VtBoxCorners(VtArray<VtPoint>& points, float x0, float y0, float z0, float x1, float y1, float z1);
// Σ wᵢ·pᵢ / Σ wᵢ; weights must be at least as many as the points.
void VtWeightedCentroid(VtPoint& out, const VtArray<VtPoint>& points, const VtArray<float>& weights);
// Smooths the inner points with the weights -1/8, 1/2, 1/4, 1/2, -1/8; the
// first two and last two points, and lists of fewer than five, stay.
void VtFivePointSmooth(VtArray<VtPoint>& points);

// ---------------------------------------------------------------------------
// Closest points and intersections.

VtPoint2D VtClosestPointOnSegment2D(const VtPoint2D& a, const VtPoint2D& b, const VtPoint2D& p);
void VtClosestPointOnSegment(VtPoint& out, const VtPoint& a, const VtPoint& b, const VtPoint& p);
// Ray o + t·d against the plane through q with normal n; false (t left
// alone) when the ray is parallel to the plane.
bool VtRayPlaneIntersection(float& t, const VtPoint& o, const VtPoint& d, const VtPoint& q, const VtPoint& n);
// First crossing of the ray with the side of the cylinder of radius r
// around p0..p1; t is written only on success.
bool VtRayCylinderIntersection(float& t, const VtPoint& o, const VtPoint& d, const VtPoint& p0,
                               const VtPoint& p1, float r);
// Barycentric weights (w0, w1, w2) of q in the triangle, in the coordinate
// plane that best faces the triangle.
void VtBarycentricWeights(VtPoint& out, const VtPoint& q, const VtPoint& p0, const VtPoint& p1,
                          const VtPoint& p2);
// The closest point to q on the polygon's fan of triangles (P0, Pi, Pi+1).
// signedDistance and triangle (three ints) may be null. Without a proper
// triangle the result is (0, 0, 0), distance 0 and triangle (0, -2, -1).
void VtClosestPointOnPolygon(VtPoint& out, const VtArray<VtPoint>& polygon, const VtPoint& q,
                             float* signedDistance = nullptr, int* triangle = nullptr);
// Ear clipping into n - 2 triangles of vertex indices. False, with only the
// triangles made so far, when the polygon has fewer than three vertices or
// a remaining ring has no convex corner (collinear or repeated points).
bool VtTriangulatePolygon(const VtArray<VtPoint>& polygon, VtArray<VtArray<int>>& triangles);
// The point with the least sum of squared distances to the n lines
// aᵢ + s·dᵢ (unit dᵢ); parallel lines give non-finite coordinates.
void VtNearestPointToLines(VtPoint& out, const VtPoint* directions, const VtPoint* points, int n);

// ---------------------------------------------------------------------------
// Two-dimensional boxes (x0 <= x1, y0 <= y1) and segments.

bool VtBoxesOverlap2D(float ax0, float ay0, float ax1, float ay1, float bx0, float by0, float bx1, float by1);
bool VtPointInBox2D(float x, float y, float x0, float y0, float x1, float y1);
// Ends included. Parallel segments: false, or with collinearOverlaps set,
// true when they lie on one line.
bool VtSegmentsIntersect2D(bool collinearOverlaps, float x1, float y1, float x2, float y2, float x3, float y3,
                           float x4, float y4);
bool VtSegmentIntersectsBox2D(float ax, float ay, float bx, float by, float x0, float y0, float x1, float y1);

// ---------------------------------------------------------------------------
// Small numeric helpers.

// Elapsed clock ticks since an arbitrary past moment (times()).
long VtClockTicks();
// (end - start) as an unsigned 32-bit difference, in millionths.
float VtElapsedSeconds(uint32_t start, uint32_t end);
// The value at x of the parabola through three points.
float VtQuadraticThroughPoints(float x0, float y0, float x1, float y1, float x2, float y2, float x);
// 1 minus the table linearly interpolated at t in [0, 1] (t is clamped;
// an empty table counts as 0).
float VtTableComplement(const VtArray<float>& table, float t);
// A toolkit-wide setting, initially 438.
void VtSetGeometrySetting(int value);
int VtGeometrySetting();
