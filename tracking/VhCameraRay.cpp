// Camera rays.
#include "tracking/VhCameraRay.h"

#include <cfloat>
#include <cmath>
#include <iostream>
#include <vector>

#include "toolkit/math/VtGeometry.h"

VtPoint Ray::closestPoint(const VtPoint& p) const {
  // Dividing by dir.dot(dir) lets dir have any nonzero length: with pos at the origin, dir (2, 0,
  // 0) and p (3, 1, 0), t is 6 / 4 = 1.5 and the point is (3, 0, 0). A zero dir gives 0 / 0, so
  // the result is NaN.
  const float t = (p - pos).dot(dir) / dir.dot(dir);
  return pos + dir * t;
}

float Ray::squaredDistanceTo(const VtPoint& p) const {
  const VtPoint d = p - closestPoint(p);
  return d.dot(d);
}

float Ray::distanceTo(const VtPoint& p) const { return std::sqrt(squaredDistanceTo(p)); }

float Ray::squaredDistanceToRay(const Ray& other) const {
  float s = 0, t = 0;
  VtClosestLineParameters(pos, dir, other.pos, other.dir, s, t);
  if (s < 0) s = 0;
  if (t < 0) t = 0;
  const VtPoint d = (pos + dir * s) - (other.pos + other.dir * t);
  return d.dot(d);
}

float Ray::distanceToRay(const Ray& other) const { return std::sqrt(squaredDistanceToRay(other)); }

int nearestPointToRay(const VtDArray<VtPoint>& points, const Ray& ray) {
  int best = -1;
  float bestDistance = FLT_MAX;
  for (int i = 0; i < points.count(); ++i) {
    const float d = ray.distanceTo(points[i]);
    // A NaN distance fails this comparison and an infinite one is not below FLT_MAX, so neither
    // can replace best; being strict, it also keeps the lower index on a tie.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

int nearestRay(const VtDArray<Ray>& rays, const Ray& ray) {
  int best = -1;
  float bestDistance = FLT_MAX;
  for (int i = 0; i < rays.count(); ++i) {
    const float d = rays[i].distanceToRay(ray);
    std::cerr << "Distance to ray " << i << " = " << d << "\n";
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

VtPoint intersectRays(const VtDArray<Ray>& rays) { return intersectRays(rays.items(), rays.count()); }

VtPoint intersectRays(const Ray* rays, int n) {
  constexpr int kOnStack = 16;
  VtPoint stackPoints[kOnStack], stackDirections[kOnStack];
  std::vector<VtPoint> heapPoints, heapDirections;
  VtPoint* points = stackPoints;
  VtPoint* directions = stackDirections;
  // Up to 16 rays stay in the stack arrays; above that the vectors own the storage and must
  // outlive the call below, which reads through the pointers.
  if (n > kOnStack) {
    heapPoints.resize(size_t(n));
    heapDirections.resize(size_t(n));
    points = heapPoints.data();
    directions = heapDirections.data();
  }
  for (int i = 0; i < n; ++i) {
    points[i] = rays[i].pos;
    // dir may have any length, so it is brought to unit length here; a zero dir yields non-finite
    // components.
    directions[i] = rays[i].dir / rays[i].dir.length();
  }
  VtPoint out;
  VtNearestPointToLines(out, directions, points, n);
  return out;
}

std::ostream& operator<<(std::ostream& os, const Ray& ray) {
  return os << "Ray(pos=" << ray.pos << ", dir=" << ray.dir << ")";
}
