#pragma once
// 3-D points where rays from the cameras' globs meet: the first stage of
// labelling in 3-D. Each point carries the rays (so the cameras and the
// globs) it was made of; a ray joins one point at most, and a point has
// rays of two cameras or more, one ray a camera.
#include <vector>

#include "toolkit/math/VtPoint.h"

namespace road {

struct GlobRay {
  int camera = 0;  // from 0
  int glob = 0;    // index in the camera's globs
  VtPoint origin;
  VtPoint direction;  // unit length
};

struct RayPoint {
  VtPoint position;       // least squares over its rays
  std::vector<int> rays;  // indices into the rays given
  double spread = 0;      // the largest distance of a ray from the position
};

// The points where rays of different cameras pass within `tolerance` of
// a common position (world units). Points seen by more cameras are taken
// first, then those whose rays meet closest, so that a ray that could join
// two points joins the better one.
std::vector<RayPoint> meetRays(const std::vector<GlobRay>& rays, double tolerance);

// The point where the rays `members` meet: the farthest ray goes until
// every one left passes within `tolerance` of their least-squares point,
// and two at least remain, the point in front of each; false otherwise.
// `members` keeps the rays that agree.
bool agreeingPoint(const std::vector<GlobRay>& rays, std::vector<int>& members, double tolerance,
                   VtPoint& at);

// The distance of p from the ray.
double rayDistance(const GlobRay& ray, const VtPoint& p);

}  // namespace road
