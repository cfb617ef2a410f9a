#pragma once
// Double-precision 3x3 and 4x4 matrices and 4-vectors, for computations
// that need more precision than the float matrices. Elements are stored row
// by row, m[r][c]; the row forms compute p·M (translation in row 3), the
// column forms M·p. Float points are widened on input and narrowed on
// output. Nothing tests a divisor: a singular matrix or a zero w gives
// non-finite results.
#include <iosfwd>

#include "toolkit/math/VtPoint.h"

class VtCoordSystem;

class VtMatrix3d {
 public:
  double m[3][3];

  // The identity.
  constexpr VtMatrix3d() : VtMatrix3d(1.0) {}
  // d on the diagonal, 0 elsewhere.
  constexpr explicit VtMatrix3d(double d) : m{{d, 0, 0}, {0, d, 0}, {0, 0, d}} {}

  static const VtMatrix3d identity;

  double* operator[](int r) { return m[r]; }
  const double* operator[](int r) const { return m[r]; }

  VtMatrix3d& setIdentity(double d = 1.0);
  void setDiagonal(double d);

  // result = a·b; result may be a or b.
  static void multiply(VtMatrix3d& result, const VtMatrix3d& a, const VtMatrix3d& b);
  static void scale(VtMatrix3d& result, const VtMatrix3d& a, double s);
  static void addScalar(VtMatrix3d& result, const VtMatrix3d& a, double s);
  static void subtractScalar(VtMatrix3d& result, const VtMatrix3d& a, double s);
  static void add(VtMatrix3d& result, const VtMatrix3d& a, const VtMatrix3d& b);
  static void subtract(VtMatrix3d& result, const VtMatrix3d& a, const VtMatrix3d& b);
  // result may be a.
  static void transpose(VtMatrix3d& result, const VtMatrix3d& a);

  VtMatrix3d& operator*=(double s);
  VtMatrix3d& operator+=(const VtMatrix3d& o);
  void transposeInPlace();

  bool operator==(const VtMatrix3d& o) const;
  bool operator!=(const VtMatrix3d& o) const { return !(*this == o); }
  // No element is not-a-number.
  bool isValid() const;

  // out = p·M and out = M·p; out may be p.
  static void transformRow(VtPoint& out, const VtPoint& p, const VtMatrix3d& m);
  static void transformColumn(VtPoint& out, const VtMatrix3d& m, const VtPoint& p);

  // "[\n", the rows separated by "\n ", "\n]"; each row "[", every element
  // in a field of 14 followed by two blanks, "]". Flushes.
  void print(std::ostream& os) const;
};

struct VtVector4d {
  double v[4];

  constexpr VtVector4d() : v{0, 0, 0, 0} {}
  constexpr VtVector4d(double x, double y, double z, double w) : v{x, y, z, w} {}

  double& operator[](int i) { return v[i]; }
  double operator[](int i) const { return v[i]; }
};

class VtMatrix4d {
 public:
  double m[4][4];

  // The identity.
  constexpr VtMatrix4d() : VtMatrix4d(1.0) {}
  // d on the diagonal, 0 elsewhere.
  constexpr explicit VtMatrix4d(double d) : m{{d, 0, 0, 0}, {0, d, 0, 0}, {0, 0, d, 0}, {0, 0, 0, d}} {}

  static const VtMatrix4d identity;

  double* operator[](int r) { return m[r]; }
  const double* operator[](int r) const { return m[r]; }

  void setDiagonal(double d);

  // result = a·b; result may be a or b.
  static void multiply(VtMatrix4d& result, const VtMatrix4d& a, const VtMatrix4d& b);
  static void add(VtMatrix4d& result, const VtMatrix4d& a, const VtMatrix4d& b);
  static void subtract(VtMatrix4d& result, const VtMatrix4d& a, const VtMatrix4d& b);
  static void addScalar(VtMatrix4d& result, const VtMatrix4d& a, double s);
  // result may be a.
  static void transpose(VtMatrix4d& result, const VtMatrix4d& a);

  VtMatrix4d& operator*=(double s);
  void transposeInPlace();

  bool operator==(const VtMatrix4d& o) const;
  bool operator!=(const VtMatrix4d& o) const { return !(*this == o); }
  bool isValid() const;

  // The upper-left 3x3 block; setRotation leaves row 3 and column 3.
  void getRotation(VtMatrix3d& out) const;
  void setRotation(const VtMatrix3d& r);

  // out = v·M and out = M·v; out may be v.
  static void transformRow(VtVector4d& out, const VtVector4d& v, const VtMatrix4d& m);
  static void transformColumn(VtVector4d& out, const VtMatrix4d& m, const VtVector4d& v);
  // (x, y, z, 1)·M and M·(x, y, z, 1) with the projective divide.
  static void transformPoint(VtPoint& out, const VtPoint& p, const VtMatrix4d& m);
  static void transformPointColumn(VtPoint& out, const VtMatrix4d& m, const VtPoint& p);

  // By Laplace expansion along the first row.
  double determinant() const;
  // (-1)^(r+c) times the minor without row r and column c.
  double cofactor(int r, int c) const;
  // result = inverse of a (cofactors over the determinant); result may be a.
  static void inverse(VtMatrix4d& result, const VtMatrix4d& a);
  void invert();
  // Replaces the matrix by its adjugate (the inverse times the determinant).
  void adjugate();

  void print(std::ostream& os) const;
};

// The 4x4 product every caller of the double matrices goes through; holds
// VtMatrix4d::multiply from start-up on.
extern void (*VtMatrix4dMultiplyFunc)(VtMatrix4d& result, const VtMatrix4d& a, const VtMatrix4d& b);

// The angle whose sine is s (clamped to [-1, 1]) on the side the sign of
// the cosine c gives: asin(s), or pi - asin(s) when c < 0.
double VtAngleFromSine(double s, double c);

// The forms the camera code calls: the inverse as the adjugate over the
// determinant, and the product through the process-wide function pointer.
inline void VtDMatrix4Inverse(VtMatrix4d& out, const VtMatrix4d& in) { VtMatrix4d::inverse(out, in); }
inline void VtDMatrix4Multiply(VtMatrix4d& out, const VtMatrix4d& a, const VtMatrix4d& b) {
  VtMatrix4dMultiplyFunc(out, a, b);
}

// Widening and narrowing between the float and double 4x4 matrices.
VtMatrix4d VtMatrix4dFromCoordSystem(const VtCoordSystem& f);
VtCoordSystem VtMatrix4dToCoordSystem(const VtMatrix4d& d);
