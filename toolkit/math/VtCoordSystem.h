#pragma once
// 3x3 rotation matrices and 4x4 coordinate systems.
//
// Points are row vectors multiplied on the left (p' = p·M); a product A·B
// applies A first. "pre" operations put their factor on the left (it acts
// first, in the local frame), "post" operations on the right. A
// VtCoordSystem keeps its translation in row 3 and its sixteen floats row by
// row, which is exactly the array glLoadMatrixf and glMultMatrixf expect.
#include <iosfwd>

#include "toolkit/math/VtPoint.h"

struct VtQuaternion;

class VtMatrix3 {
 public:
  VtPoint row[3];

  // The identity.
  constexpr VtMatrix3() : row{VtPoint(1, 0, 0), VtPoint(0, 1, 0), VtPoint(0, 0, 1)} {}
  // v on the diagonal, 0 elsewhere.
  constexpr explicit VtMatrix3(float v) : row{VtPoint(v, 0, 0), VtPoint(0, v, 0), VtPoint(0, 0, v)} {}
  constexpr VtMatrix3(const VtPoint& r0, const VtPoint& r1, const VtPoint& r2) : row{r0, r1, r2} {}
  // The row-vector matrix of a quaternion (not normalised first).
  explicit VtMatrix3(const VtQuaternion& q);

  static const VtMatrix3 identity;

  // m[i][j]: row i, column j.
  float* operator[](int i) { return &row[i].x; }
  const float* operator[](int i) const { return &row[i].x; }

  VtMatrix3& setIdentity(float v = 1.0f);
  void setDiagonal(float v);

  VtMatrix3& operator+=(const VtMatrix3& o);
  VtMatrix3& operator*=(float s);

  void transpose();

  // M = R·M (rotation in the local frame) and M = M·R.
  void rotateX(float angle);
  void rotateY(float angle);
  void rotateZ(float angle);
  void postRotateX(float angle);
  void postRotateY(float angle);
  void postRotateZ(float angle);

  // M = M·diag(sx, sy, sz).
  void postScale(float sx, float sy, float sz);
  // Scales the component of row i along v's direction by |v|. A zero v has
  // no direction and leaves the row as it is.
  void scaleRowAlong(int i, const VtPoint& v);
  // M = M·S with S the scale by |v| along v's direction.
  void scaleAlong(const VtPoint& v);

  bool operator==(const VtMatrix3& o) const;
  bool operator!=(const VtMatrix3& o) const { return !(*this == o); }
  bool almostEqual(const VtMatrix3& o) const;
  // No element is not-a-number (infinities pass).
  bool isValid() const;

  // Euler angles of the rotation, stored by axis, for an order of axis codes.
  void getEuler(float angles[3], const int order[3]) const;

  float determinant() const;
  // Rows mutually orthogonal within 0.0001 after normalising.
  bool isOrthogonal() const;
  bool hasUnitRows() const;
  bool isRightHanded() const;

  // Wide columns, one row per line, flushed.
  void print(std::ostream& os) const;
};

std::ostream& operator<<(std::ostream& os, const VtMatrix3& m);

// out = a·b; out may be a or b.
void VtMatrix3Multiply(VtMatrix3& out, const VtMatrix3& a, const VtMatrix3& b);
void VtMatrix3Add(VtMatrix3& out, const VtMatrix3& a, const VtMatrix3& b);
void VtMatrix3Subtract(VtMatrix3& out, const VtMatrix3& a, const VtMatrix3& b);
void VtMatrix3AddScalar(VtMatrix3& out, const VtMatrix3& m, float s);
void VtMatrix3SubtractScalar(VtMatrix3& out, const VtMatrix3& m, float s);
void VtMatrix3Scale(VtMatrix3& out, const VtMatrix3& m, float s);
void VtMatrix3Transpose(VtMatrix3& out, const VtMatrix3& m);

// out = v·M and out = M·v (v as a column); out may be v.
void VtMultiply(VtPoint& out, const VtPoint& v, const VtMatrix3& m);
void VtMultiply(VtPoint& out, const VtMatrix3& m, const VtPoint& v);

class VtCoordSystem {
 public:
  float m[4][4];

  // The identity.
  constexpr VtCoordSystem() : VtCoordSystem(1.0f) {}
  // v on the diagonal, 0 elsewhere.
  constexpr explicit VtCoordSystem(float v) : m{{v, 0, 0, 0}, {0, v, 0, 0}, {0, 0, v, 0}, {0, 0, 0, v}} {}
  // Rotation block r, translation t, column 3 = (0, 0, 0, 1).
  VtCoordSystem(const VtMatrix3& r, const VtPoint& t);

  static const VtCoordSystem identity;

  float* operator[](int i) { return m[i]; }
  const float* operator[](int i) const { return m[i]; }
  // The sixteen floats, row by row, for glLoadMatrixf and glMultMatrixf.
  const float* data() const { return &m[0][0]; }
  float* data() { return &m[0][0]; }

  void setDiagonal(float v);

  // Affine product this = this·B: reads and writes only the 3x3 blocks and
  // translation rows; column 3 is left as it is.
  VtCoordSystem& operator*=(const VtCoordSystem& b);
  VtCoordSystem& operator*=(float s);

  void transpose();

  void getRotation(VtMatrix3& out) const;
  VtMatrix3 getRotation() const;
  void setRotation(const VtMatrix3& r);
  void getTranslation(VtPoint& out) const;
  VtPoint getTranslation() const;
  void setTranslation(const VtPoint& t);

  // M = T(t)·M: a step along the transform's own axes.
  void preTranslate(float tx, float ty, float tz);
  void preTranslate(const VtPoint& t) { preTranslate(t.x, t.y, t.z); }
  void preTranslateX(float d);
  void preTranslateY(float d);
  void preTranslateZ(float d);
  // M = M·T(t): a step in the outer frame.
  void postTranslate(float tx, float ty, float tz);
  void postTranslate(const VtPoint& t) { postTranslate(t.x, t.y, t.z); }
  void postTranslateX(float d);
  void postTranslateY(float d);
  void postTranslateZ(float d);

  void preScale(float sx, float sy, float sz);
  void preScale(const VtPoint& s) { preScale(s.x, s.y, s.z); }
  void postScale(float sx, float sy, float sz);
  void postScale(const VtPoint& s) { postScale(s.x, s.y, s.z); }

  // M = T(-p)·M·T(p): the transform then acts about p.
  void aboutPivot(const VtPoint& p);

  // The 3x3 block becomes R·block; row 3 and column 3 are unchanged.
  void rotateX(float angle);
  void rotateY(float angle);
  void rotateZ(float angle);
  // Columns 0..2 of all four rows become M·R (translation rotated too).
  void postRotateX(float angle);
  void postRotateY(float angle);
  void postRotateZ(float angle);
  // About a unit axis: rows 0..2 (all four columns) become R(u, angle)·rows.
  void preRotate(const VtPoint& axis, float angle);
  // About a unit axis: columns 0..2 of all four rows become M·R(u, angle).
  void postRotate(const VtPoint& axis, float angle);
  // The 3x3 block becomes R·block.
  void preRotate(const VtMatrix3& r);
  // Columns 0..2 of all four rows become M·R.
  void postRotate(const VtMatrix3& r);

  bool operator==(const VtCoordSystem& o) const;
  bool operator!=(const VtCoordSystem& o) const { return !(*this == o); }
  bool almostEqual(const VtCoordSystem& o) const;
  bool isValid() const;

  // Euler angles of the 3x3 block, stored by axis.
  void getEuler(float angles[3], const int order[3]) const;

  // Inverses. A singular source gives non-finite elements.
  // General 4x4 inverse by 2x2 minors; other may be this.
  void setInverse(const VtCoordSystem& other);
  // General inverse in place by Laplace expansion.
  void invert();
  // The transposed matrix of cofactors, not divided by the determinant.
  void makeAdjugate();
  // Rotation and translation: block Rᵀ, translation -t·Rᵀ, column 3 reset.
  void setRigidInverse(const VtCoordSystem& other);
  void invertRigid() { setRigidInverse(*this); }
  // Block rows mutually orthogonal but of any length.
  void setAffineInverse(const VtCoordSystem& other);
  void invertAffine() { setAffineInverse(*this); }
  // Any invertible 3x3 block with a translation.
  void setGeneralAffineInverse(const VtCoordSystem& other);

  // Repairs a block that has drifted slightly from orthonormality.
  void orthonormalizeRotation();

  bool isOrthogonal() const;
  // Column 3 exactly (0, 0, 0, 1) and unit block rows.
  bool hasUnitRows() const;
  // Valid and column 3 exactly (0, 0, 0, 1).
  bool isAffine() const;

  void print(std::ostream& os) const;
};

std::ostream& operator<<(std::ostream& os, const VtCoordSystem& m);

static_assert(sizeof(VtCoordSystem) == 16 * sizeof(float), "VtCoordSystem is sixteen packed floats");

// out = a·b over all sixteen elements; out may be a or b.
void VtCoordSystemMultiply(VtCoordSystem& out, const VtCoordSystem& a, const VtCoordSystem& b);
// The product every placement in the system goes through.
extern void (*VtCoordSystemMultiplyFunc)(VtCoordSystem& out, const VtCoordSystem& a, const VtCoordSystem& b);
void VtCoordSystemAdd(VtCoordSystem& out, const VtCoordSystem& a, const VtCoordSystem& b);
void VtCoordSystemSubtract(VtCoordSystem& out, const VtCoordSystem& a, const VtCoordSystem& b);
void VtCoordSystemAddScalar(VtCoordSystem& out, const VtCoordSystem& m, float s);
void VtCoordSystemTranspose(VtCoordSystem& out, const VtCoordSystem& m);

// (x, y, z, 1)·T with the projective divide, and its column form. A point
// on the plane at infinity (w = 0) gives non-finite coordinates; out may be p.
void VtTransformPoint(VtPoint& out, const VtPoint& p, const VtCoordSystem& t);
void VtTransformPointColumn(VtPoint& out, const VtCoordSystem& t, const VtPoint& p);

// Four-component products; out may be v.
void VtMultiply4(float out[4], const float v[4], const VtCoordSystem& m);
void VtMultiply4(float out[4], const VtCoordSystem& m, const float v[4]);
void VtCopy4(float out[4], const float v[4]);

// Plain sixteen-float matrices in the same layout.
// out = a·b written straight into out: out must not be a or b.
void VtMatrix4Multiply(float out[16], const float a[16], const float b[16]);
void VtMatrix4MultiplyInPlace(float a[16], const float b[16]);
void VtMatrix4Copy(float out[16], const float m[16]);
void VtMatrix4SetRotationZ(float m[16], float angle);
