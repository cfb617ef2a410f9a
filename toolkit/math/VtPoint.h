#pragma once
// Three- and two-dimensional float points and vectors.
//
// The core of VtPoint is inline. The toolkit below holds points only
// through a forward declaration; its members that parse and write points
// are defined in VtPointText.cpp. The products with matrices are declared
// here and defined with the matrix types.
#include <cmath>
#include <iosfwd>

class VtMatrix3;
class VtCoordSystem;

struct VtPoint {
  float x;
  float y;
  float z;

  constexpr VtPoint() : x(0.0f), y(0.0f), z(0.0f) {}
  constexpr VtPoint(float px, float py, float pz) : x(px), y(py), z(pz) {}

  VtPoint& operator+=(const VtPoint& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  VtPoint& operator-=(const VtPoint& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  VtPoint& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  VtPoint& operator/=(float s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }

  // Coordinate i: 0 is x, 1 is y, 2 is z.
  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }

  float dot(const VtPoint& o) const { return x * o.x + y * o.y + z * o.z; }
  float length() const { return std::sqrt(x * x + y * y + z * z); }

  // Each coordinate difference, rounded to float, within 0.0001.
  bool almostEqual(const VtPoint& o) const {
    return std::fabs(double(float(x - o.x))) <= 0.0001 && std::fabs(double(float(y - o.y))) <= 0.0001 &&
           std::fabs(double(float(z - o.z))) <= 0.0001;
  }

  // v = v·M and v = M·v (v as a column).
  VtPoint& operator*=(const VtMatrix3& m);
  VtPoint& leftMultiply(const VtMatrix3& m);
  // The full transform with its projective divide, row and column forms.
  VtPoint& operator*=(const VtCoordSystem& t);
  VtPoint& leftMultiply(const VtCoordSystem& t);
};

inline VtPoint operator+(const VtPoint& a, const VtPoint& b) {
  return VtPoint(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline VtPoint operator-(const VtPoint& a, const VtPoint& b) {
  return VtPoint(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline VtPoint operator-(const VtPoint& a) { return VtPoint(-a.x, -a.y, -a.z); }
inline VtPoint operator*(const VtPoint& a, float s) { return VtPoint(a.x * s, a.y * s, a.z * s); }
inline VtPoint operator*(float s, const VtPoint& a) { return VtPoint(s * a.x, s * a.y, s * a.z); }
inline VtPoint operator/(const VtPoint& a, float s) { return VtPoint(a.x / s, a.y / s, a.z / s); }

// out = a × b; every input is read before out is written, so out may alias.
inline void VtCross(VtPoint& out, const VtPoint& a, const VtPoint& b) {
  const float cx = a.y * b.z - a.z * b.y;
  const float cy = a.z * b.x - a.x * b.z;
  const float cz = a.x * b.y - a.y * b.x;
  out.x = cx;
  out.y = cy;
  out.z = cz;
}
inline VtPoint VtCross(const VtPoint& a, const VtPoint& b) {
  VtPoint out;
  VtCross(out, a, b);
  return out;
}

// A vector perpendicular to v, not normalised; zero for a zero v.
void VtPerpendicular(VtPoint& out, const VtPoint& v);
// Unit right-handed normal of the triangle a, b, c; zero when degenerate.
void VtTriangleNormal(VtPoint& out, const VtPoint& a, const VtPoint& b, const VtPoint& c);
// Parameters of the closest points p1 + s·d1 and p2 + t·d2 of two lines.
// Parallel lines or a zero direction have no unique pair: s is then 0 and t
// the foot of p1 on the second line (or, with d2 zero, t = 0 and s the foot
// of p2 on the first), so the result is still a closest pair.
void VtClosestLineParameters(const VtPoint& p1, const VtPoint& d1, const VtPoint& p2, const VtPoint& d2,
                             float& s, float& t);

// "[ x  y  z ]" with the stream's own number formatting.
std::ostream& operator<<(std::ostream& os, const VtPoint& p);

static_assert(sizeof(VtPoint) == 3 * sizeof(float), "VtPoint is three packed floats");

struct VtPoint2D {
  float x;
  float y;

  constexpr VtPoint2D() : x(0.0f), y(0.0f) {}
  constexpr VtPoint2D(float px, float py) : x(px), y(py) {}
};
