#pragma once
// Quaternions and rotation vectors. A unit quaternion (cos(θ/2), sin(θ/2)·u)
// is the rotation by θ about the unit axis u, in the same sense as the
// row-vector matrices of the toolkit. A rotation vector's direction is the
// axis and its length the angle in radians.
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

struct VtQuaternion {
  float w;    // scalar part
  VtPoint v;  // vector part

  // The identity rotation.
  constexpr VtQuaternion() : w(1.0f), v() {}
  constexpr VtQuaternion(float pw, const VtPoint& pv) : w(pw), v(pv) {}
  constexpr VtQuaternion(float pw, float x, float y, float z) : w(pw), v(x, y, z) {}
};

// out = a·b (Hamilton product); out may be a or b.
void VtQuaternionProduct(VtQuaternion& out, const VtQuaternion& a, const VtQuaternion& b);
float VtQuaternionDot(const VtQuaternion& a, const VtQuaternion& b);
// For a unit q, the same as p·M of its matrix.
void VtQuaternionRotate(VtPoint& out, const VtPoint& p, const VtQuaternion& q);
// Along the great arc from q0 (f = 0) to q1 (f = 1), neither negated.
void VtQuaternionSlerp(VtQuaternion& out, const VtQuaternion& q0, const VtQuaternion& q1, float f);

// The row-vector matrix of q, which is not normalised first.
void VtQuaternionToMatrix(VtMatrix3& out, const VtQuaternion& q);
// A quaternion of the rotation m (through its x-y-z Euler angles).
void VtMatrixToQuaternion(const VtMatrix3& m, VtQuaternion& out);

void VtRotationVectorToMatrix(VtMatrix3& out, const VtPoint& r);
// Axis times angle, the angle in [-pi, pi].
void VtMatrixToRotationVector(const VtMatrix3& m, VtPoint& out);
