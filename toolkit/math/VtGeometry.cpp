/*
 * Collects stateless geometry routines on points, polygons, rays, boxes and segments, followed by
 * a few numeric helpers. Results mostly come back through reference parameters, and a false return
 * generally goes with a degenerate or missing hit. The larger routines build on the smaller ones:
 * the closest point on a polygon uses the normal, the point-in-polygon test and the segment
 * projection, and triangulation uses the polygon normal to tell convex corners. Many tests compare
 * floats with exactly 0, so they catch strictly degenerate input and not nearly degenerate input.
 * The one variable kept between calls is an integer setting that no routine here uses beyond
 * storing and returning it.
 */
#include "toolkit/math/VtGeometry.h"

#include <sys/times.h>

#include <cfloat>
#include <cmath>

namespace {

// The largest finite float, used as the starting value of minimum searches so that any smaller
// value replaces it.
const float kHuge = 3.4028235e38f;

int geometrySetting = 438;

float squaredDistance(const VtPoint& a, const VtPoint& b) {
  const VtPoint d = a - b;
  return d.dot(d);
}

}  // namespace

// ---------------------------------------------------------------------------
// Meshes.

VtArray<VtTMeshData> Vt_GeoObj::worldMeshes() {
  // Only the points go through the object's transform; anything else a mesh carries comes out as
  // meshes() gave it.
  VtArray<VtTMeshData> out(meshes());
  for (VtTMeshData& mesh : out)
    for (VtPoint& p : mesh.points) VtTransformPoint(p, p, transform);
  return out;
}

// ---------------------------------------------------------------------------
// Polygons, boxes and normals.

bool VtPointInPolygon(const VtArray<VtPoint2D>& polygon, float px, float py) {
  const int n = polygon.count();
  if (n == 0) return false;
  bool inside = false;
  // Starting from the last vertex makes the closing edge the first one tested.
  VtPoint2D prev = polygon[n - 1];
  for (int i = 0; i < n; ++i) {
    const VtPoint2D& cur = polygon[i];
    // Counts the edges crossed by a ray going towards greater x. The strict comparison puts a
    // vertex at exactly this height on one side only, so a ray through a vertex is not miscounted,
    // and a horizontal edge gives a equal to b, which keeps the division below away from 0. For
    // the square from (0,0) to (2,2), the point (1,1) crosses only the edge at x = 2 and is
    // inside; points on the left edge count as inside, those on the right edge as outside.
    const bool a = py < prev.y;
    const bool b = py < cur.y;
    if (a != b) {
      const float x = (cur.x - prev.x) * (py - prev.y) / (cur.y - prev.y) + prev.x;
      if (px < x) inside = !inside;
    }
    prev = cur;
  }
  return inside;
}

void VtPolygonNormal(VtPoint& out, const VtArray<VtPoint>& polygon) {
  const int n = polygon.count();
  // Newell's method: the sum over all edges has twice the polygon's area as its length, and it
  // also copes with concave and slightly bent polygons. The unit square in the xy plane,
  // counter-clockwise, sums to (0,0,2) and gives the normal (0,0,1).
  VtPoint s;
  auto addEdge = [&s](const VtPoint& p, const VtPoint& q) {
    s.x += (p.y - q.y) * (p.z + q.z);
    s.y += (p.z - q.z) * (p.x + q.x);
    s.z += (p.x - q.x) * (p.y + q.y);
  };
  for (int i = 0; i + 1 < n; ++i) addEdge(polygon[i], polygon[i + 1]);
  if (n > 0) addEdge(polygon[n - 1], polygon[0]);
  const float len = s.length();
  // Fewer than three points, or collinear ones, cancel out to a zero sum; the zero vector then
  // tells the caller that there is no normal.
  if (len == 0.0f) {
    out = VtPoint();
    return;
  }
  out = s / len;
}

bool VtIsProperTriangle(const VtArray<VtPoint>& points) {
  if (points.count() < 3) return false;
  // The cross product vanishes for coincident or collinear corners. Only the first three points
  // are looked at.
  return VtCross(points[1] - points[0], points[2] - points[0]).length() > 0.0f;
}

void VtBoundingBox(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ,
                   const VtArray<VtPoint>& points) {
  if (points.isEmpty()) {
    minX = maxX = minY = maxY = minZ = maxZ = 0.0f;
    return;
  }
  minX = maxX = points[0].x;
  minY = maxY = points[0].y;
  minZ = maxZ = points[0].z;
  for (int i = 1; i < points.count(); ++i) {
    const VtPoint& p = points[i];
    if (p.x < minX) minX = p.x;
    if (p.x > maxX) maxX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.y > maxY) maxY = p.y;
    if (p.z < minZ) minZ = p.z;
    if (p.z > maxZ) maxZ = p.z;
  }
}

void VtPointBounds(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ,
                   const VtArray<VtPoint>& points) {
  // Starts inverted, so an empty array leaves each minimum above its maximum, where VtBoundingBox
  // gives zeros. A caller can detect that case or merge the result with other bounds.
  minX = minY = minZ = kHuge;
  maxX = maxY = maxZ = -kHuge;
  for (const VtPoint& p : points) {
    if (p.x < minX) minX = p.x;
    if (p.x > maxX) maxX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.y > maxY) maxY = p.y;
    if (p.z < minZ) minZ = p.z;
    if (p.z > maxZ) maxZ = p.z;
  }
}

void VtBoxCorners(VtArray<VtPoint>& points, float x0, float y0, float z0, float x1, float y1, float z1) {
  // Grows the array when needed but never shrinks it, so entries past the eighth stay as they
  // were.
  if (points.count() < 8) points.resize(8);
  // The bits of the index pick the corner: bit 0 chooses x, bit 1 y and bit 2 z, so index 5 is
  // (x1, y0, z1).
  for (int k = 0; k < 8; ++k) points[k] = VtPoint((k & 1) ? x1 : x0, (k & 2) ? y1 : y0, (k & 4) ? z1 : z0);
}

void VtWeightedCentroid(VtPoint& out, const VtArray<VtPoint>& points, const VtArray<float>& weights) {
  VtPoint sum;
  float total = 0.0f;
  // Stops at the shorter of the two arrays. The weights need not add up to 1, but their total must
  // not be 0: x values 0 and 4 with weights 1 and 3 give 12 / 4 = 3.
  for (int i = 0; i < points.count() && i < weights.count(); ++i) {
    sum += points[i] * weights[i];
    total += weights[i];
  }
  out = sum / total;
}

void VtFivePointSmooth(VtArray<VtPoint>& points) {
  const int n = points.count();
  if (n < 5) return;
  // Results go to a second array so that every point is computed from unsmoothed neighbours. The
  // first two and last two points keep their values.
  VtArray<VtPoint> smoothed(points);
  for (int k = 2; k <= n - 3; ++k) {
    const VtPoint& p = points[k - 2];
    const VtPoint& a = points[k - 1];
    const VtPoint& c = points[k];
    const VtPoint& b = points[k + 1];
    const VtPoint& q = points[k + 2];
    VtPoint& out = smoothed[k];
    // Works out to half of each direct neighbour, a quarter of the point itself and minus an
    // eighth of each outer one. The weights add up to 1, so evenly spaced points on a line stay
    // put, while a lone spike 0, 0, 8, 0, 0 drops to 2.
    for (int i = 0; i < 3; ++i)
      out[i] =
          ((a[i] + b[i]) * 0.5f + ((((a[i] + a[i]) - p[i] + (b[i] + b[i]) - q[i]) * 0.5f + c[i]) * 0.5f)) *
          0.5f;
  }
  points = std::move(smoothed);
}

// ---------------------------------------------------------------------------
// Closest points and intersections.

VtPoint2D VtClosestPointOnSegment2D(const VtPoint2D& a, const VtPoint2D& b, const VtPoint2D& p) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  if (len2 == 0.0f) return a;
  // The position along the segment as a fraction: for a = (0,0), b = (4,0) and p = (1,3) it is 4 /
  // 16 = 0.25, which gives (1,0).
  const float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
  // Written as a negation so that a NaN also ends at the first end point.
  if (!(t >= 0.0f)) return a;
  if (t > 1.0f) return b;
  return VtPoint2D(a.x + t * dx, a.y + t * dy);
}

void VtClosestPointOnSegment(VtPoint& out, const VtPoint& a, const VtPoint& b, const VtPoint& p) {
  const VtPoint d = b - a;
  const float len2 = d.dot(d);
  if (len2 == 0.0f) {
    out = a;
    return;
  }
  const float t = (p - a).dot(d) / len2;
  if (!(t >= 0.0f)) {
    out = a;
  } else if (t > 1.0f) {
    out = b;
  } else {
    out = a + d * t;
  }
}

bool VtRayPlaneIntersection(float& t, const VtPoint& o, const VtPoint& d, const VtPoint& q,
                            const VtPoint& n) {
  // The distance t is in units of d, which need not have unit length, and is negative for a plane
  // behind the origin. With o = (0,0,5), d = (0,0,-2) and a plane through 0 facing z, t is 2.5. A
  // ray parallel to the plane returns false and leaves t alone.
  const float nd = n.dot(d);
  if (nd == 0.0f) return false;
  t = -(n.dot(o) - q.dot(n)) / nd;
  return true;
}

bool VtRayCylinderIntersection(float& t, const VtPoint& o, const VtPoint& d, const VtPoint& p0,
                               const VtPoint& p1, float r) {
  const VtPoint axis = p1 - p0;
  const float len = axis.length();
  const VtPoint a = axis / len;
  VtPoint e1;
  VtPerpendicular(e1, a);
  const VtPoint e2 = VtCross(a, e1);
  const VtPoint rel = o - p0;
  // In this frame the first component runs along the axis and the other two across it, so the
  // infinite cylinder becomes a circle of radius r in the last two. This relies on VtPerpendicular
  // giving a unit vector.
  const VtPoint dl(a.dot(d), e1.dot(d), e2.dot(d));
  const VtPoint ol(a.dot(rel), e1.dot(rel), e2.dot(rel));

  const double g = 2.0 * (double(dl.y) * ol.y + double(dl.z) * ol.z);
  const double k = double(dl.y) * dl.y + double(dl.z) * dl.z;
  const double c = double(ol.y) * ol.y + double(ol.z) * ol.z - double(r) * r;
  const float disc = float(g * g - 4.0 * k * c);
  // A ray that just touches the wall counts as a miss. A ray parallel to the axis has k = 0 and so
  // a discriminant of 0, and leaves here before the division by k.
  if (!(disc > 0.0f)) return false;
  const double root = std::sqrt(double(disc));
  // The nearer root comes first; the farther one is used when the nearer is not in front of the
  // origin, as when the ray starts inside. Radius 1 and a ray starting 3 away, aimed straight at
  // the axis with unit direction, gives g = -6, c = 8, a root of 2 and a hit at 2.
  float hit = float((-g - root) / (2.0 * k));
  if (!(hit > 0.0f)) hit = float((root - g) / (2.0 * k));
  if (!(hit > 0.0f)) return false;
  // Height of the hit along the axis, which must lie strictly between the two ends. The end discs
  // themselves are not tested.
  const float h = dl.x * hit + ol.x;
  if (!(h > 0.0f && h < len)) return false;
  t = hit;
  return true;
}

void VtBarycentricWeights(VtPoint& out, const VtPoint& q, const VtPoint& p0, const VtPoint& p1,
                          const VtPoint& p2) {
  VtPoint n;
  VtTriangleNormal(n, p0, p1, p2);
  // Drops the axis in which the normal is largest, so the projected triangle keeps as much area as
  // possible and den stays well away from 0.
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  int u, v;
  if (az > ax && az > ay) {
    u = 0, v = 1;
  } else if (ay > ax) {
    u = 2, v = 0;
  } else {
    u = 1, v = 2;
  }
  const float den = (p1[u] - p2[u]) * (p2[v] - p0[v]) - (p1[v] - p2[v]) * (p2[u] - p0[u]);
  const float w0 = ((p1[v] - p2[v]) * (q[u] - p2[u]) - (p1[u] - p2[u]) * (q[v] - p2[v])) / den;
  const float w1 = ((p2[v] - p0[v]) * (q[u] - p2[u]) - (q[v] - p2[v]) * (p2[u] - p0[u])) / den;
  // The third weight is what remains to 1, so the three always belong together. For corners (0,0),
  // (1,0), (0,1) the point (0.25, 0.25) gets 0.5, 0.25, 0.25; outside the triangle at least one
  // weight is negative.
  out = VtPoint(w0, w1, 1.0f - (w1 + w0));
}

void VtClosestPointOnPolygon(VtPoint& out, const VtArray<VtPoint>& polygon, const VtPoint& q,
                             float* signedDistance, int* triangle) {
  VtPoint best;
  float bestDistance = kHuge;
  float bestSigned = 0.0f;
  int bestIndex = -1;
  VtArray<VtPoint> tri(3);
  VtArray<VtPoint2D> flat(3);
  // Covers the polygon with a fan of triangles from vertex 0, which matches its surface when the
  // polygon is convex.
  for (int i = 1; i + 1 < polygon.count(); ++i) {
    tri[0] = polygon[0];
    tri[1] = polygon[i];
    tri[2] = polygon[i + 1];
    // A triangle without area has no normal to project along, so it is passed over.
    if (!VtIsProperTriangle(tri)) continue;
    VtPoint n;
    VtPolygonNormal(n, tri);
    const VtPoint onPlane = q - n * (q - tri[0]).dot(n);

    // Drop the axis the triangle faces most.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    int u, v;
    if (ax > ay && ax > az) {
      u = 1, v = 2;
    } else if (ay > az) {
      u = 0, v = 2;
    } else {
      u = 0, v = 1;
    }
    for (int k = 0; k < 3; ++k) flat[k] = VtPoint2D(tri[k][u], tri[k][v]);

    VtPoint candidate;
    float distance;
    if (VtPointInPolygon(flat, onPlane[u], onPlane[v])) {
      candidate = onPlane;
      distance = std::sqrt(squaredDistance(candidate, q));
    } else {
      candidate = tri[2];
      distance = std::sqrt(squaredDistance(candidate, q));
      // The projection fell outside, so the nearest point lies on an edge. Starting from the last
      // corner visits the closing edge first.
      const VtPoint* prev = &tri[2];
      for (int k = 0; k < 3; ++k) {
        VtPoint c;
        VtClosestPointOnSegment(c, *prev, tri[k], q);
        const float dc = std::sqrt(squaredDistance(c, q));
        if (dc < distance) {
          candidate = c;
          distance = dc;
        }
        prev = &tri[k];
      }
    }
    // The strict comparison keeps the earlier triangle on a tie, for instance on a shared
    // diagonal.
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
      // This is the height of q over the triangle's plane, not the distance to the point found. A
      // point beside a flat triangle, in its plane, gets 0.
      bestSigned = (q - candidate).dot(n);
      bestIndex = i;
    }
  }
  out = best;
  // When no triangle was usable, out is a default point, the signed distance is 0 and the indices
  // are 0, -2, -1, so a negative second index signals the failure.
  if (signedDistance) *signedDistance = bestIndex < 0 ? 0.0f : bestSigned;
  if (triangle) {
    triangle[0] = 0;
    triangle[1] = bestIndex < 0 ? -2 : bestIndex;
    triangle[2] = bestIndex < 0 ? -1 : bestIndex + 1;
  }
}

namespace {

// Newell normal of the ring of `count` vertices starting at `start`.
VtPoint ringNormal(const VtArray<VtPoint>& polygon, const VtArray<int>& next, int start, int count) {
  VtArray<VtPoint> ring(count);
  int k = start;
  for (int i = 0; i < count; ++i, k = next[k]) ring[i] = polygon[k];
  VtPoint n;
  VtPolygonNormal(n, ring);
  return n;
}

}  // namespace

bool VtTriangulatePolygon(const VtArray<VtPoint>& polygon, VtArray<VtArray<int>>& triangles) {
  const int n = polygon.count();
  if (n < 3) {
    triangles.clear();
    return false;
  }
  // Cutting off one corner at a time yields n - 2 triangles, so the space is set up in advance and
  // trimmed only if the work stops early.
  triangles.setCount(n - 2);
  for (VtArray<int>& t : triangles) t.setCount(3);
  VtArray<int> next(n);
  // The remaining vertices form a circular linked list, which allows a corner to be removed
  // without moving the others.
  for (int k = 0; k < n; ++k) next[k] = k + 1 < n ? k + 1 : 0;
  int start = 0;
  int remaining = n;
  int made = 0;
  VtPoint normal;
  VtPolygonNormal(normal, polygon);
  bool normalIsFresh = false;  // recomputed for the ring as it stands
  while (remaining > 2) {
    int chosen = -1;
    float shortest = 0.0f;
    int k = start;
    do {
      const int j = next[k];
      const int m = next[j];
      VtPoint tn;
      VtTriangleNormal(tn, polygon[k], polygon[j], polygon[m]);
      // A corner is convex when its triangle faces the same way as the polygon. Among those the
      // one with the shortest diagonal is cut, the first found winning a tie: a unit square gives
      // 0, 1, 2 and then 0, 2, 3.
      if (tn.dot(normal) > 0.0f) {
        const float diagonal = (polygon[k] - polygon[m]).length();
        if (chosen < 0 || diagonal < shortest) {
          chosen = k;
          shortest = diagonal;
        }
      }
      k = next[k];
    } while (k != start);

    if (chosen < 0) {
      // A ring without a convex corner even for its own normal is
      // degenerate (collinear or coincident points): give up rather than
      // walk it for ever.
      if (normalIsFresh) {
        triangles.setCount(made);
        return false;
      }
      // What is left of a bent polygon can face another way than the whole did, so the search is
      // repeated once with the normal of the remaining ring.
      normal = ringNormal(polygon, next, start, remaining);
      normalIsFresh = true;
      continue;
    }
    const int j = next[chosen];
    const int m = next[j];
    VtArray<int>& t = triangles[made++];
    t[0] = chosen;
    t[1] = j;
    t[2] = m;
    next[chosen] = m;
    // The walk above ends on returning to start, so start must never stay on the vertex just
    // unlinked.
    if (start == j) start = m;
    --remaining;
    // The ring has changed, so a later search that finds nothing may compute a new normal again.
    normalIsFresh = false;
  }
  return true;
}

void VtNearestPointToLines(VtPoint& out, const VtPoint* directions, const VtPoint* points, int n) {
  float a00 = 0, a01 = 0, a02 = 0, a11 = 0, a12 = 0, a22 = 0;
  float b0 = 0, b1 = 0, b2 = 0;
  for (int i = 0; i < n; ++i) {
    const VtPoint& d = directions[i];
    const VtPoint& a = points[i];
    // Adds up, for each line, the projection onto the plane across it; solving the sum gives the
    // point with the least total squared distance to the lines. The directions must have unit
    // length and not all be parallel. The x axis and a line along y at height z = 2 give the point
    // (0, 0, 1), halfway between them.
    a00 += 1.0f - d.x * d.x;
    a11 += 1.0f - d.y * d.y;
    a22 += 1.0f - d.z * d.z;
    a01 += -d.x * d.y;
    a02 += -d.x * d.z;
    a12 += -d.y * d.z;
    const float ad = a.dot(d);
    b0 += a.x - ad * d.x;
    b1 += a.y - ad * d.y;
    b2 += a.z - ad * d.z;
  }
  // Rows (a00 a01 a02 | b0), (a01 a11 a12 | b1), (a02 a12 a22 | b2).
  float r1[4] = {a01, a11, a12, b1};
  float r2[4] = {a02, a12, a22, b2};
  const float r0[4] = {a00, a01, a02, b0};
  // Plain elimination without row swaps is enough, because the matrix is symmetric and has
  // positive pivots whenever two of the lines are not parallel.
  const float f1 = r1[0] / r0[0];
  const float f2 = r2[0] / r0[0];
  // Starts at column 1 because the eliminated column 0 is not read again.
  for (int c = 1; c < 4; ++c) {
    r1[c] -= f1 * r0[c];
    r2[c] -= f2 * r0[c];
  }
  const float f3 = r2[1] / r1[1];
  for (int c = 2; c < 4; ++c) r2[c] -= f3 * r1[c];
  const float z = r2[3] / r2[2];
  const float y = (r1[3] - r1[2] * z) / r1[1];
  const float x = (r0[3] - r0[1] * y - r0[2] * z) / r0[0];
  out = VtPoint(x, y, z);
}

// ---------------------------------------------------------------------------
// Two-dimensional boxes and segments.

bool VtBoxesOverlap2D(float ax0, float ay0, float ax1, float ay1, float bx0, float by0, float bx1,
                      float by1) {
  // Expects each box as its lower corner followed by its upper one. Boxes that merely touch count
  // as overlapping.
  return std::fmax(ax0, bx0) <= std::fmin(ax1, bx1) && std::fmax(ay0, by0) <= std::fmin(ay1, by1);
}

bool VtPointInBox2D(float x, float y, float x0, float y0, float x1, float y1) {
  return x0 <= x && x <= x1 && y0 <= y && y <= y1;
}

bool VtSegmentsIntersect2D(bool collinearOverlaps, float x1, float y1, float x2, float y2, float x3, float y3,
                           float x4, float y4) {
  const float den = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
  const float na = (x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3);
  const float nb = (x2 - x1) * (y1 - y3) - (y2 - y1) * (x1 - x3);
  if (den == 0.0f) return collinearOverlaps && (na == 0.0f || nb == 0.0f);
  // The crossing as a fraction along each segment, with both ends included, so touching end points
  // intersect. For (0,0)-(2,2) and (0,2)-(2,0) both fractions are -4 / -8 = 0.5.
  const float ua = na / den;
  const float ub = nb / den;
  return ua >= 0.0f && ua <= 1.0f && ub >= 0.0f && ub <= 1.0f;
}

bool VtSegmentIntersectsBox2D(float ax, float ay, float bx, float by, float x0, float y0, float x1,
                              float y1) {
  // An end inside the box settles the matter, and this is the only test that catches a segment
  // lying wholly inside, since it crosses no edge.
  if (VtPointInBox2D(ax, ay, x0, y0, x1, y1) || VtPointInBox2D(bx, by, x0, y0, x1, y1)) return true;
  const float lx = std::fmin(x0, x1), hx = std::fmax(x0, x1);
  const float ly = std::fmin(y0, y1), hy = std::fmax(y0, y1);
  return VtSegmentsIntersect2D(false, ax, ay, bx, by, lx, ly, hx, ly) ||
         VtSegmentsIntersect2D(false, ax, ay, bx, by, hx, ly, hx, hy) ||
         VtSegmentsIntersect2D(false, ax, ay, bx, by, hx, hy, lx, hy) ||
         VtSegmentsIntersect2D(false, ax, ay, bx, by, lx, hy, lx, ly);
}

// ---------------------------------------------------------------------------
// Small numeric helpers.

long VtClockTicks() {
  struct tms unused;
  // Only the return value is wanted: elapsed real time in clock ticks from an arbitrary starting
  // point, so just differences between two calls mean anything.
  return long(times(&unused));
}

// Takes microsecond counters. Unsigned subtraction stays right across one wrap of the counter:
// from 4294967290 to 10 is 16 microseconds. Spans of 2^32 microseconds or more, about 71 minutes,
// cannot be told from shorter ones.
float VtElapsedSeconds(uint32_t start, uint32_t end) { return float(uint32_t(end - start)) / 1000000.0f; }

float VtQuadraticThroughPoints(float x0, float y0, float x1, float y1, float x2, float y2, float x) {
  // Equals (x1 - x0)(x2 - x0)(x1 - x2), so the three x values must all differ. Points (0,0),
  // (1,1), (2,4) give r = -2 and the coefficients 1, 0, 0, hence 9 at x = 3.
  const float r = (x1 * x2 - (x1 + x2 - x0) * x0) * (x1 - x2);
  const float k2 = ((x1 - x2) * y0 + (x2 - x0) * y1 + (x0 - x1) * y2) / r;
  const float k1 = ((x2 * x2 - x1 * x1) * y0 + (x0 * x0 - x2 * x2) * y1 + (x1 * x1 - x0 * x0) * y2) / r;
  const float k0 = ((x1 - x2) * x1 * x2 * y0 + x2 * x0 * (x2 - x0) * y1 + x0 * x1 * (x0 - x1) * y2) / r;
  return k2 * x * x + k1 * x + k0;
}

float VtTableComplement(const VtArray<float>& table, float t) {
  const int n = table.count();
  // An empty table counts as zero everywhere, whose complement is 1.
  if (n == 0) return 1.0f;
  // Outside [0, 1] the index would leave the table.
  if (!(t >= 0.0f)) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  const float pos = float(n - 1) * t;
  int i = int(pos);
  if (i > n - 1) i = n - 1;
  const float f = pos - float(i);
  const float a = table[i];
  // At t = 1 the index is already the last entry, so that entry stands in for its missing
  // successor. For the table 0, 0.5, 1 and t = 0.25 the position is 0.5, the interpolated value
  // 0.25 and the result 0.75.
  const float b = i + 1 < n ? table[i + 1] : a;
  return 1.0f - ((1.0f - f) * a + f * b);
}

void VtSetGeometrySetting(int value) { geometrySetting = value; }

int VtGeometrySetting() { return geometrySetting; }
