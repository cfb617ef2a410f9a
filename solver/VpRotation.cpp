/*
 * Converts rotations between matrices, rotation vectors, quaternions and Euler angles, measures
 * the angle between two rotations, and builds orthonormal frames from vectors. The quaternion is
 * the hub: a vector becomes a matrix through it, and scaling a rotation goes from matrix to
 * quaternion to vector and back. The functions share no state, but they share one sign convention
 * for the off-diagonal terms, so a sign changed in one conversion must change in its inverse too.
 * Matrices are taken to be orthonormal and quaternions to have unit length.
 */
#include "solver/VpRotation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// acos and asin of values that rounding pushed just past ±1.
double safeAcos(double v) { return std::acos(std::max(-1.0, std::min(1.0, v))); }
double safeAsin(double v) { return std::asin(std::max(-1.0, std::min(1.0, v))); }

// Axis of a half-turn: for M = 2nnᵀ − I every row of M + I is a multiple of
// n, and the one with the largest diagonal entry is the best conditioned.
VpPosVector halfTurnAxis(const VpMatrix3& m) {
  int r = 0;
  for (int i = 1; i < 3; ++i)
    if (m.m[i][i] > m.m[r][r]) r = i;
  VpPosVector a = m.row(r);
  // Adds the identity's share of row r. For a half-turn about Z the diagonal is -1, -1, 1, so r =
  // 2 and the row becomes (0, 0, 2), which normalises to Z.
  a[r] += 1.0;
  if (a.normalize() != 0) a.set(1.0, 0.0, 0.0);
  return a;
}

// The parity of an axis pair: +1 when b follows a cyclically (X→Y→Z→X).
int parity(int a, int b) { return (b - a + 3) % 3 == 1 ? 1 : -1; }

}  // namespace

void VpAxisRotation(VpMatrix3& m, int axis, double theta) {
  if (axis < 0 || axis > 2) return;
  double c = std::cos(theta), s = std::sin(theta);
  m.setIdentity();
  int i = (axis + 1) % 3, j = (axis + 2) % 3;
  m.m[i][i] = c;
  m.m[i][j] = s;
  m.m[j][i] = -s;
  m.m[j][j] = c;
}

VpMatrix3 VpAxisRotation(int axis, double theta) {
  VpMatrix3 m;
  // An invalid axis leaves the matrix as it is, so the identity set here is what the caller then
  // gets.
  m.setIdentity();
  VpAxisRotation(m, axis, theta);
  return m;
}

void VpEulerAngles(const VpMatrix3& mat, int a1, int a2, int a3, double* t1, double* t2, double* t3) {
  // With N = Mᵀ the product reads N = Rc(a1, θ1)·Rc(a2, θ2)·Rc(a3, θ3) in
  // column-vector rotations, the usual intrinsic decomposition.
  auto n = [&](int r, int c) { return mat.m[c][r]; };
  int i = a1, j = a2;
  double alpha, beta, gamma;
  if (a1 != a3) {
    int k = a3;
    int e = parity(i, j);
    // The middle angle lies in [−π/2, π/2], so its cosine is not negative and cancels out of both
    // atan2 calls below. For order 0, 1, 2 and a turn of 0.3 about Z, n(0, 1) is −sin 0.3, which
    // gives gamma = 0.3 and zero for the others.
    beta = safeAsin(e * n(i, k));
    double cb = std::sqrt(n(i, i) * n(i, i) + n(i, j) * n(i, j));
    // Here the first and third axes line up and only a combination of their angles is determined;
    // gamma is set to 0 and alpha takes the whole turn.
    if (cb == 0.0) {
      gamma = 0.0;
      alpha = std::atan2(e * n(k, j), n(j, j));
    } else {
      alpha = std::atan2(-e * n(j, k), n(k, k));
      gamma = std::atan2(-e * n(i, j), n(i, i));
    }
  } else {
    int k = 3 - i - j;
    int e = parity(i, j);
    // Orders whose middle axis precedes the first take the middle angle in [−π, 0].
    double sgn = e;
    beta = sgn * safeAcos(n(i, i));
    double sb = std::sqrt(n(i, j) * n(i, j) + n(i, k) * n(i, k));
    if (sb == 0.0) {
      gamma = 0.0;
      alpha = std::atan2(e * n(k, j), n(j, j));
    } else {
      // sgn cancels the sign of sin β, which is negative when the middle angle is, so atan2 finds
      // the right quadrant.
      gamma = std::atan2(sgn * n(i, j), sgn * e * n(i, k));
      alpha = std::atan2(sgn * n(j, i), -sgn * e * n(k, i));
    }
  }
  *t1 = alpha;
  *t2 = beta;
  *t3 = gamma;
}

void VpEulerClosest(double* t1, double* t2, double* t3, int a1, int /*a2*/, int a3, double p1, double p2,
                    double p3) {
  // The second triple that describes the same rotation: the outer angles turn by π, and the middle
  // one is negated for repeated axes or mirrored about π/2 for three different ones.
  double alt[3] = {*t1 + kPi, a1 == a3 ? -*t2 : kPi - *t2, *t3 + kPi};
  double cur[3] = {*t1, *t2, *t3};
  const double prev[3] = {p1, p2, p3};
  // Shifts t by whole turns to within π of p: t = -3.1 and p = 3.1 give about 3.18.
  auto nearest = [](double t, double p) { return t + 2.0 * kPi * std::floor((p - t + kPi) / (2.0 * kPi)); };
  double dCur = 0.0, dAlt = 0.0;
  for (int i = 0; i < 3; ++i) {
    cur[i] = nearest(cur[i], prev[i]);
    alt[i] = nearest(alt[i], prev[i]);
    dCur += (cur[i] - prev[i]) * (cur[i] - prev[i]);
    dAlt += (alt[i] - prev[i]) * (alt[i] - prev[i]);
  }
  const double* pick = dAlt < dCur ? alt : cur;
  *t1 = pick[0];
  *t2 = pick[1];
  *t3 = pick[2];
}

VpPosVector VpRotationToVector(const VpMatrix3& m) {
  double t = 1.0 + m.m[0][0] + m.m[1][1] + m.m[2][2];
  if (t > 0.0) {
    // h is the cosine of half the angle. A quarter turn about Z has t = 2, h ≈ 0.707 and z ≈
    // 0.707, so the result is π/2 along Z. As h is positive, the angle never exceeds π.
    double h = 0.5 * std::sqrt(t);
    VpPosVector q((m.m[1][2] - m.m[2][1]) / (4.0 * h), (m.m[2][0] - m.m[0][2]) / (4.0 * h),
                  (m.m[0][1] - m.m[1][0]) / (4.0 * h));
    if (q.x == 0.0 && q.y == 0.0 && q.z == 0.0) return VpPosVector(0.0, 0.0, 0.0);
    q.normalize();
    return q * (2.0 * safeAcos(h));
  }
  // t is zero or just below it here, so the angle comes out as π, or a rounding error above.
  return halfTurnAxis(m) * (2.0 * safeAcos(t));
}

VpPosVector VpRotationDifference(const VpMatrix3& a, const VpMatrix3& b) {
  VpMatrix3 bt = b, d;
  bt.transpose();
  VpMultiply(d, a, bt);
  return VpRotationToVector(d);
}

double VpRotationDistanceSquared(const VpMatrix3& a, const VpMatrix3& b) {
  VpPosVector v = VpRotationDifference(a, b);
  return VpDot(v, v);
}

double VpRotationDistance(const VpMatrix3& a, const VpMatrix3& b) {
  return std::sqrt(VpRotationDistanceSquared(a, b));
}

namespace {

// The auxiliary axis: Y when x is non-zero, else Z when y is, else X.
VpPosVector auxiliaryAxis(const VpPosVector& v) {
  // A non-zero v is never parallel to the axis returned, so their cross product does not vanish.
  if (v.x != 0.0) return VpPosVector(0.0, 1.0, 0.0);
  if (v.y != 0.0) return VpPosVector(0.0, 0.0, 1.0);
  return VpPosVector(1.0, 0.0, 0.0);
}

}  // namespace

void VpFrameFromVectors(VpMatrix3& m, const VpPosVector& u, const VpPosVector& v) {
  VpPosVector uh = u;
  if (uh.normalize() != 0) {
    VpPosVector vh = v;
    if (vh.normalize() != 0) {
      m.setIdentity();
      return;
    }
    VpPosVector r0 = VpCross(vh, auxiliaryAxis(vh));
    r0.normalize();
    m.setRow(0, r0);
    m.setRow(1, vh);
    m.setRow(2, VpCross(r0, vh));
    return;
  }
  VpPosVector r2 = VpCross(uh, v);
  // The product vanishes when v is zero or parallel to u; row 0 still follows u, and the other two
  // rows come from the auxiliary axis.
  if (r2.normalize() != 0) {
    r2 = VpCross(uh, auxiliaryAxis(uh));
    r2.normalize();
  }
  m.setRow(0, uh);
  m.setRow(2, r2);
  m.setRow(1, VpCross(r2, uh));
}

void VpFrameFromMatrixAndVector(VpMatrix3& m, const VpMatrix3& a, const VpPosVector& v) {
  VpFrameFromVectors(m, a.row(0), v);
}

void VpQuaternion::fromMatrix(const VpMatrix3& m) {
  double t = 1.0 + m.m[0][0] + m.m[1][1] + m.m[2][2];
  if (t > 0.0) {
    w = 0.5 * std::sqrt(t);
    x = (m.m[1][2] - m.m[2][1]) / (4.0 * w);
    y = (m.m[2][0] - m.m[0][2]) / (4.0 * w);
    z = (m.m[0][1] - m.m[1][0]) / (4.0 * w);
    return;
  }
  w = t;
  VpPosVector a = halfTurnAxis(m);
  x = a.x;
  y = a.y;
  z = a.z;
}

void VpQuaternion::fromRotationVector(const VpPosVector& v) {
  double a = std::sqrt(VpDot(v, v));
  if (a == 0.0) {
    w = 1.0;
    x = y = z = 0.0;
    return;
  }
  double s = std::sin(a / 2.0) / a;
  w = std::cos(a / 2.0);
  x = v.x * s;
  y = v.y * s;
  z = v.z * s;
}

VpPosVector VpQuaternion::toRotationVector() const {
  double a = std::sqrt(x * x + y * y + z * z);
  if (a == 0.0) return VpPosVector(0.0, 0.0, 0.0);
  // A negative w gives an angle above π; it is not folded back to the shorter turn.
  double f = 2.0 * safeAcos(w) / a;
  return VpPosVector(x * f, y * f, z * f);
}

// The product turns a vector by b first and then by a. In the row-vector matrices the order
// reverses: the matrix of a ⊗ b is M(b)·M(a).
static VpQuaternion hamilton(const VpQuaternion& a, const VpQuaternion& b) {
  return VpQuaternion(
      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
      a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w);
}

void VpQuaternion::preMultiply(const VpQuaternion& p) { *this = hamilton(p, *this); }
void VpQuaternion::postMultiply(const VpQuaternion& p) { *this = hamilton(*this, p); }

VpPosVector VpQuaternion::rotate(const VpPosVector& v) const {
  VpPosVector q(x, y, z);
  VpPosVector t = VpCross(q, v) * 2.0;
  return v + t * w + VpCross(q, t);
}

VpPosVector VpQuaternion::rotateInverse(const VpPosVector& v) const {
  VpPosVector q(x, y, z);
  VpPosVector t = VpCross(q, v) * 2.0;
  // Negating w alone equals conjugating: the last term holds q twice, so its sign would not change
  // anyway.
  return v + t * (-w) + VpCross(q, t);
}

void VpQuaternionToMatrix(VpMatrix3& m, const VpQuaternion& q) {
  double w = q.w, x = q.x, y = q.y, z = q.z;
  m.m[0][0] = 1.0 - 2.0 * y * y - 2.0 * z * z;
  m.m[1][1] = 1.0 - 2.0 * z * z - 2.0 * x * x;
  m.m[2][2] = 1.0 - 2.0 * x * x - 2.0 * y * y;
  m.m[0][1] = 2.0 * (x * y + w * z);
  m.m[1][0] = 2.0 * (x * y - w * z);
  m.m[1][2] = 2.0 * (y * z + w * x);
  m.m[2][1] = 2.0 * (y * z - w * x);
  m.m[2][0] = 2.0 * (z * x + w * y);
  m.m[0][2] = 2.0 * (z * x - w * y);
}

VpMatrix3 VpQuaternionToMatrix(const VpQuaternion& q) {
  VpMatrix3 m;
  VpQuaternionToMatrix(m, q);
  return m;
}

void VpRotationFromVector(VpMatrix3& m, const VpPosVector& v) {
  VpQuaternion q;
  q.fromRotationVector(v);
  VpQuaternionToMatrix(m, q);
}

VpMatrix3 VpRotationFromVector(const VpPosVector& v) {
  VpMatrix3 m;
  VpRotationFromVector(m, v);
  return m;
}

void VpScaleRotation(VpMatrix3& m, double s) {
  VpQuaternion q;
  q.fromMatrix(m);
  // The angle from a matrix is at most π, so scaling works on the shorter turn: 270° about Z by
  // 0.5 gives −45°, not 135°.
  VpPosVector v = q.toRotationVector() * s;
  VpRotationFromVector(m, v);
}
