/*
 * Geometric helpers on VtPoint built from cross products: a perpendicular vector, a triangle
 * normal, the closest points of two lines, and text output for streams. Zero lengths are tested
 * before dividing.
 */
#include "toolkit/math/VtPoint.h"

#include <ostream>

void VtPerpendicular(VtPoint& out, const VtPoint& v) {
  const float ax = std::fabs(v.x);
  const float ay = std::fabs(v.y);
  const float az = std::fabs(v.z);
  VtPoint axis;
  // The axis chosen is not along v's largest coordinate, so a non-zero v cannot be parallel to it:
  // (0, 5, 1) takes the x axis and gives (0, 1, -5).
  if (ax >= ay && ax >= az) {
    axis = VtPoint(0.0f, 0.0f, 1.0f);
  } else if (ay >= az) {
    axis = VtPoint(1.0f, 0.0f, 0.0f);
  } else {
    axis = VtPoint(0.0f, 1.0f, 0.0f);
  }
  VtCross(out, v, axis);
}

void VtTriangleNormal(VtPoint& out, const VtPoint& a, const VtPoint& b, const VtPoint& c) {
  VtPoint n;
  VtCross(n, c - b, a - b);
  const float len = n.length();
  if (len > 0.0f) n /= len;
  out = n;
}

void VtClosestLineParameters(const VtPoint& p1, const VtPoint& d1, const VtPoint& p2, const VtPoint& d2,
                             float& s, float& t) {
  VtPoint n;
  VtCross(n, d1, d2);
  const float r = n.x * n.x + n.y * n.y + n.z * n.z;
  const VtPoint w = p2 - p1;
  if (r == 0.0f) {
    // No unique pair: keep p1 and drop its foot on the other line.
    s = 0.0f;
    t = 0.0f;
    const float l2 = d2.dot(d2);
    const float l1 = d1.dot(d1);
    if (l2 > 0.0f) {
      t = -w.dot(d2) / l2;
    } else if (l1 > 0.0f) {
      s = w.dot(d1) / l1;
    }
    return;
  }
  // With lines (0,0,0) + s(1,0,0) and (2,3,0) + t(0,1,0), r = 1, s = 2 and t = -3, both reaching
  // (2,0,0).
  s = w.dot(VtCross(d2, n)) / r;
  t = w.dot(VtCross(d1, n)) / r;
}

std::ostream& operator<<(std::ostream& os, const VtPoint& p) {
  return os << "[ " << double(p.x) << "  " << double(p.y) << "  " << double(p.z) << " ]";
}
