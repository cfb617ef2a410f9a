/*
 * Rotation arithmetic on quaternions, matrices and rotation vectors. A matrix becomes a quaternion
 * by way of Euler angles and three single-axis quaternions, and a rotation vector by way of that
 * quaternion; the opposite conversions are written out directly.
 */
#include "toolkit/math/VtQuaternion.h"

#include <cmath>

#include "toolkit/math/VtEuler.h"

namespace {
const float kPi = 3.14159265358979323846f;
const float kTwoPi = 6.28318530717958647692f;

VtQuaternion axisHalfTurn(int axis, float angle) {
  float s, c;
  ::sincosf(angle * 0.5f, &s, &c);
  // VtPoint starts at zero, so only the chosen coordinate is set; an angle of pi about axis 0
  // gives w near 0 and v = (1, 0, 0).
  VtPoint v;
  v[axis] = s;
  return VtQuaternion(c, v);
}
}  // namespace

VtMatrix3::VtMatrix3(const VtQuaternion& q) : VtMatrix3() { VtQuaternionToMatrix(*this, q); }

void VtQuaternionProduct(VtQuaternion& out, const VtQuaternion& a, const VtQuaternion& b) {
  const VtPoint cross = VtCross(a.v, b.v);
  const float w = b.w * a.w - a.v.dot(b.v);
  const VtPoint v = b.v * a.w + cross + a.v * b.w;
  out.w = w;
  out.v = v;
}

float VtQuaternionDot(const VtQuaternion& a, const VtQuaternion& b) { return a.v.dot(b.v) + a.w * b.w; }

void VtQuaternionRotate(VtPoint& out, const VtPoint& p, const VtQuaternion& q) {
  // For a unit q this equals q·p·q* with two cross products and no matrix; out is written last, so
  // it may be p itself.
  const VtPoint t = 2.0f * VtCross(q.v, p);
  out = p + q.w * t + VtCross(q.v, t);
}

void VtQuaternionSlerp(VtQuaternion& out, const VtQuaternion& q0, const VtQuaternion& q1, float f) {
  const float c = VtQuaternionDot(q0, q1);
  const float s = std::sqrt(1.0f - c * c);
  const float theta = std::acos(c);
  // Equal or opposite inputs give s = 0, and rounding that lifts c above 1 gives a NaN s; both
  // fail this test and yield q0 instead of a division by zero.
  if (s > 0.0f) {
    const float a = float(std::sin(double(f * theta)) / double(s));
    const float b = float(std::sin(double((1.0f - f) * theta)) / double(s));
    out = VtQuaternion(q1.w * a + q0.w * b, q1.v * a + q0.v * b);
  } else {
    out = q0;
  }
}

void VtQuaternionToMatrix(VtMatrix3& out, const VtQuaternion& q) {
  const float w = q.w, x = q.v.x, y = q.v.y, z = q.v.z;
  out.row[0] = VtPoint(1 - 2 * y * y - 2 * z * z, 2 * (x * y + w * z), 2 * (x * z - w * y));
  out.row[1] = VtPoint(2 * (x * y - w * z), 1 - 2 * z * z - 2 * x * x, 2 * (y * z + w * x));
  out.row[2] = VtPoint(2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * x * x - 2 * y * y);
}

void VtMatrixToQuaternion(const VtMatrix3& m, VtQuaternion& out) {
  static const int kXyz[3] = {1, 2, 3};
  float angles[3] = {0.0f, 0.0f, 0.0f};
  VtMatrixToEuler(angles, kXyz, m);
  VtQuaternion q;
  VtQuaternionProduct(q, axisHalfTurn(0, angles[0]), axisHalfTurn(1, angles[1]));
  // q is both input and output here, which works because the product computes w and v before it
  // stores either.
  VtQuaternionProduct(q, q, axisHalfTurn(2, angles[2]));
  out = q;
}

void VtRotationVectorToMatrix(VtMatrix3& out, const VtPoint& r) {
  const float theta = r.length();
  // Written as a negated test so that a NaN length also takes the identity branch.
  if (!(theta > 0.0f)) {
    out = VtMatrix3::identity;
    return;
  }
  const float ux = r.x / theta, uy = r.y / theta, uz = r.z / theta;
  float s, c;
  ::sincosf(theta, &s, &c);
  const float l = 1.0f - c;
  const float lx = l * ux, ly = l * uy;
  out[0][0] = l * (ux * ux) + c;
  out[1][1] = l * (uy * uy) + c;
  out[2][2] = l * (uz * uz) + c;
  out[0][1] = uy * lx + uz * s;
  out[1][0] = uy * lx - uz * s;
  out[1][2] = uz * ly + ux * s;
  out[2][1] = uz * ly - ux * s;
  out[0][2] = lx * uz - uy * s;
  out[2][0] = uy * s + lx * uz;
}

void VtMatrixToRotationVector(const VtMatrix3& m, VtPoint& out) {
  VtQuaternion q;
  VtMatrixToQuaternion(m, q);
  const float n = q.v.length();
  float angle = float(2.0 * std::atan2(double(n), double(q.w)));
  // q and -q are the same rotation, so a negative w gives an angle above pi: w = -0.5 and n =
  // 0.866 give 4pi/3, which becomes -2pi/3 about the same axis.
  if (angle > kPi) angle -= kTwoPi;
  if (angle < -kPi) angle += kTwoPi;
  if (double(n) > 0.001) {
    out = VtPoint((q.v.x * angle) / n, (q.v.y * angle) / n, (q.v.z * angle) / n);
  } else {
    out = 2.0f * q.v;
  }
}
