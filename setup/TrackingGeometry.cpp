/*
 * Blends the circular areas in which a marker is searched, and converts between world and image
 * space through 4 x 4 matrices that act on row vectors. imageScaleAt rests on imageStepToWorld,
 * which inverts the projection on each call. The set and text helpers stand alone, and nothing
 * here keeps state between calls.
 */
#include "setup/TrackingGeometry.h"

#include <cmath>

#include "toolkit/VtPath.h"

SearchRegion blendSearchRegions(const SearchRegion& a, const SearchRegion& b, float t) {
  SearchRegion r;
  r.weight = 1.0f;
  const float ka = a.weight * a.maxError / (a.radius * a.radius);
  const float kb = b.weight * b.maxError / (b.radius * b.radius);
  const float wa = (1.0f - t) * ka;
  const float wb = t * kb;
  const float k = wa + wb;
  // The negated tests also catch a NaN radius. This has to come before the divisions by k.
  if (!(a.radius > 0.0f) || !(b.radius > 0.0f) || k == 0.0f || !std::isfinite(k)) {
    // Nothing to blend into a region: the controller sees "no region".
    r.x = (1.0f - t) * a.x + t * b.x;
    r.y = (1.0f - t) * a.y + t * b.y;
    r.radius = 0.0f;
    r.maxError = 0.0f;
    return r;
  }
  r.x = (wb * b.x + wa * a.x) / k;
  r.y = (wb * b.y + wa * a.y) / k;
  const float dax = r.x - a.x, day = r.y - a.y, dbx = r.x - b.x, dby = r.y - b.y;
  const float e =
      (1.0f - t) * a.maxError + t * b.maxError - wa * (dax * dax + day * day) - wb * (dbx * dbx + dby * dby);
  // With the weight fixed at 1, radius^2 is e / k. Two circles of radius, weight and maxError 1,
  // one unit apart at t = 0.5, give k = 1, e = 0.75 and radius 0.87; four apart, e is -3 and the
  // radius 0.
  const float q = e / k;
  r.radius = q > 0.0f && std::isfinite(q) ? std::sqrt(q) : 0.0f;
  r.maxError = e;
  return r;
}

VtCoordSystem dltImageProjection(const VtCoordSystem& cameraMatrix) {
  VtCoordSystem v(0.0f);
  v.m[0][0] = 1.0f;
  v.m[1][1] = -1.0f;
  v.m[2][0] = 256.0f;
  v.m[2][1] = 256.0f;
  v.m[2][2] = -1.0f;
  // Makes z the divisor: (x, y, z) lands at 256 + x / z, 256 - y / z, so (10, 20, 2) gives (261,
  // 246).
  v.m[2][3] = 1.0f;
  v.m[3][2] = 0.25f;
  VtCoordSystem out;
  VtCoordSystemMultiply(out, cameraMatrix, v);
  return out;
}

VtPoint imageStepToWorld(const VtCoordSystem& projection, const VtPoint& d, const VtPoint& x) {
  const float point[4] = {x.x, x.y, x.z, 1.0f};
  float image[4];
  VtMultiply4(image, point, projection);
  VtCoordSystem inverse;
  inverse.setInverse(projection);
  const float step[4] = {d.x, d.y, d.z, 0.0f};
  float world[4];
  VtMultiply4(world, step, inverse);
  // Image coordinates are divided by w, so a step of d there is w * d before the division.
  const float w = image[3];
  return VtPoint(w * world[0], w * world[1], w * world[2]);
}

void imageScaleAt(const VtCoordSystem& projection, const VtPoint& x, float& sx, float& sy) {
  auto length = [](const VtPoint& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); };
  sx = 1.0f / length(imageStepToWorld(projection, VtPoint(1, 0, 0), x));
  sy = 1.0f / length(imageStepToWorld(projection, VtPoint(0, 1, 0), x));
}

std::set<int> intSetUnion(const VtArray<int>& a, const VtArray<int>& b) {
  std::set<int> out(a.begin(), a.end());
  out.insert(b.begin(), b.end());
  return out;
}

std::set<int> intSetDifference(const VtArray<int>& a, const VtArray<int>& b) {
  std::set<int> out(a.begin(), a.end());
  for (int v : b) out.erase(v);
  return out;
}

VtStr joinPath(const VtStr& dir, const VtStr& name) {
  if (name.isEmpty() && !dir.isEmpty()) {
    VtStr out = dir;
    if (out[out.length() - 1] != '/') out += "/";
    return out;
  }
  return VtJoinPath(dir, name);
}

void writeIndent(std::ostream& out, int level) {
  for (int i = 0; i < level; ++i) out << "  ";
}
