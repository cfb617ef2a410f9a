#pragma once
// The line of sight from a camera through a glob or an image point, and the
// small geometry on it: closest points, point and ray distances, the nearest
// point or ray of a list, and the point closest to a set of rays. Single
// precision throughout. The line is pos + t dir for every t; the ray proper
// is t >= 0.
#include <iosfwd>

#include "toolkit/VtArray.h"
#include "toolkit/math/VtPoint.h"

struct Ray {
  int camera = 0;  // counted from 1
  VtPoint pos;     // the camera position
  VtPoint dir;     // not normalised

  // On the line, possibly behind the camera.
  VtPoint closestPoint(const VtPoint& p) const;
  // To the line.
  float squaredDistanceTo(const VtPoint& p) const;
  float distanceTo(const VtPoint& p) const;
  // Between the closest points of the two lines, each moved to its ray's
  // start when it lies behind it.
  float squaredDistanceToRay(const Ray& other) const;
  float distanceToRay(const Ray& other) const;
};

template <>
struct VtBytewiseMovable<Ray> : std::true_type {};

// The index of the point nearest to the ray's line: the first of equal
// minima, never a point at an infinite or undefined distance; -1 for none.
int nearestPointToRay(const VtDArray<VtPoint>& points, const Ray& ray);
// The same for rays, by distanceToRay; traces each distance on standard
// error.
int nearestRay(const VtDArray<Ray>& rays, const Ray& ray);
// The point with the least sum of squared distances to the rays' lines;
// not finite for fewer than two non-parallel rays.
VtPoint intersectRays(const VtDArray<Ray>& rays);
// The same over n rays in an array; a few need no allocation.
VtPoint intersectRays(const Ray* rays, int n);

// "Ray(pos=[ x  y  z ], dir=[ x  y  z ])".
std::ostream& operator<<(std::ostream& os, const Ray& ray);
