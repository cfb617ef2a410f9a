/*
 * Converts between Euler angles and rotation matrices for a given order of axis codes 1..3, and
 * picks the equivalent angles closest to a reference. Angles come in two layouts: by axis (x, y,
 * z) or as a triple by position in the order; the "InOrder" functions take the second, the others
 * reorder and call them. The VtArray and VtPoint overloads copy into plain arrays and forward. The
 * nearest-angle functions share one piece of state, the mode in gNearestMode, which selects
 * between two methods. VtRestrictRotationToAxis joins all the steps: extract, choose between
 * equivalents, rebuild.
 */
#include "toolkit/math/VtEuler.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

const float kPi = 3.14159265358979323846f;
const float kTwoPi = 6.28318530717958647692f;
const float kHalfPi = 1.57079632679489661923f;
const double kTwoPiD = 6.283185307179586;

// Shared by all callers and read without a lock. 1 selects VtEulerNearestPair, any other value
// VtEulerNearestByDistance.
int gNearestMode = 1;

// Beyond this many single-turn steps an angle is first reduced in one go.
const double kMaxPlainTurns = 64.0;

const char* const kOrderNames[6] = {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"};
const int kOrderAxes[6][3] = {{1, 2, 3}, {2, 3, 1}, {3, 1, 2}, {1, 3, 2}, {2, 1, 3}, {3, 2, 1}};

bool validAxis(int code) { return code >= 1 && code <= 3; }

bool validOrder(const int order[3]) {
  return validAxis(order[0]) && validAxis(order[1]) && validAxis(order[2]);
}

// Evaluated in double and rounded once to float.
float atan2d(float y, float x) { return float(std::atan2(double(y), double(x))); }

// The elementary rotation about axis code k from the cosine and sine of its
// angle; an invalid code is no turn.
inline VtMatrix3 axisRotation(int k, float c, float s) {
  switch (k) {
    case 1:
      return VtMatrix3(VtPoint(1, 0, 0), VtPoint(0, c, s), VtPoint(0, -s, c));
    case 2:
      return VtMatrix3(VtPoint(c, 0, -s), VtPoint(0, 1, 0), VtPoint(s, 0, c));
    case 3:
      return VtMatrix3(VtPoint(c, s, 0), VtPoint(-s, c, 0), VtPoint(0, 0, 1));
    default:
      return VtMatrix3::identity;
  }
}

// For three different axes this triple describes the same rotation as t: (0, 0, 0) becomes three
// half turns, whose product is again the identity. The results are not wrapped; callers bring them
// near the reference.
void equivalentTriple(float out[3], const float t[3]) {
  out[0] = t[0] + kPi;
  out[1] = kPi - t[1];
  out[2] = t[2] + kPi;
}

// 1 when the cosine of m is positive, -1 when it is negative, for m within one half turn of zero;
// 0 exactly at a quarter turn or for a not-a-number.
int quadrantClass(float m) {
  if (m > -kHalfPi && m < kHalfPi) return 1;
  if (m < -kHalfPi || m > kHalfPi) return -1;
  return 0;
}

// order must be valid, as its codes index angles. For order {3, 1, 2}, t[0] is the z angle, t[1]
// the x angle and t[2] the y angle.
void byAxisToOrder(float t[3], const float angles[3], const int order[3]) {
  for (int n = 0; n < 3; ++n) t[n] = angles[order[n] - 1];
}

void nearestByMode(float out[3], const float reference[3], const float input[3]) {
  if (gNearestMode == 1)
    VtEulerNearestPair(out, reference, input);
  else
    VtEulerNearestByDistance(out, reference, input);
}

void toPlain(int out[3], const VtArray<int>& order) {
  // Missing entries become 0, which is no axis code, so a short order is later rejected by
  // validOrder.
  for (int n = 0; n < 3; ++n) out[n] = n < order.count() ? order[n] : 0;
}

void toPlain(float out[3], const VtArray<float>& v) {
  for (int n = 0; n < 3; ++n) out[n] = n < v.count() ? v[n] : 0.0f;
}

void fromPlain(VtArray<float>& out, const float v[3]) {
  // Grows a short array but never shrinks one; entries past the third are not touched.
  if (out.count() < 3) out.resize(3);
  for (int n = 0; n < 3; ++n) out[n] = v[n];
}

}  // namespace

// ---- angles and matrices

namespace {

// out = r·m, the same sums as VtMatrix3Multiply.
inline void leftMultiply(VtMatrix3& out, const VtMatrix3& r, const VtMatrix3& m) {
  // Elements of out are written while r and m are still being read, so out must be neither of
  // them.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = r[i][0] * m[0][j] + r[i][1] * m[1][j] + r[i][2] * m[2][j];
}

// R(C)·R(B)·R(A). All cosines and sines are taken before the products, so
// that no partial product has to survive a call into the maths library.
template <int A, int B, int C>
inline void eulerProduct(VtMatrix3& out, const float triple[3], int a, int b, int c) {
  const float c0 = cosf(triple[0]), s0 = sinf(triple[0]);
  const float c1 = cosf(triple[1]), s1 = sinf(triple[1]);
  const float c2 = cosf(triple[2]), s2 = sinf(triple[2]);
  // A non-zero template argument fixes the axis at compile time; 0 falls back to the run-time
  // code. With row vectors the last factor on the left acts first, so triple[2] turns a point
  // before triple[0] does.
  const VtMatrix3 first = axisRotation(A ? A : a, c0, s0);
  VtMatrix3 second;
  leftMultiply(second, axisRotation(B ? B : b, c1, s1), first);
  leftMultiply(out, axisRotation(C ? C : c, c2, s2), second);
}

// One instance per order, so that the constant ones of the elementary
// rotations fold away; the sums are the same as in the general product.
template <int A, int B, int C>
void eulerToMatrixFixed(VtMatrix3& out, const float triple[3]) {
  VtMatrix3 m;
  eulerProduct<A, B, C>(m, triple, A, B, C);
  out = m;
}

typedef void (*EulerToMatrixFn)(VtMatrix3&, const float*);

template <size_t... I>
constexpr std::array<EulerToMatrixFn, sizeof...(I)> eulerTable(std::index_sequence<I...>) {
  return {{&eulerToMatrixFixed<int(I / 9) + 1, int(I / 3 % 3) + 1, int(I % 3) + 1>...}};
}

constexpr std::array<EulerToMatrixFn, 27> kEulerToMatrix = eulerTable(std::make_index_sequence<27>{});

}  // namespace

void VtEulerToMatrixInOrder(VtMatrix3& out, const float triple[3], const int order[3]) {
  if (validOrder(order)) {
    kEulerToMatrix[(order[0] - 1) * 9 + (order[1] - 1) * 3 + (order[2] - 1)](out, triple);
    return;
  }
  // An invalid code counts as no turn here while the valid ones still apply.
  VtMatrix3 m;
  eulerProduct<0, 0, 0>(m, triple, order[0], order[1], order[2]);
  out = m;
}

void VtEulerToMatrix(VtMatrix3& out, const float angles[3], const int order[3]) {
  // Unlike the InOrder form, one bad code gives the identity for the whole order, because the
  // codes are about to be used as array indices.
  if (!validOrder(order)) {
    out = VtMatrix3::identity;
    return;
  }
  float t[3];
  byAxisToOrder(t, angles, order);
  VtEulerToMatrixInOrder(out, t, order);
}

void VtEulerToMatrix(VtMatrix3& out, const VtArray<float>& angles, const VtArray<int>& order) {
  float a[3];
  int o[3];
  toPlain(a, angles);
  toPlain(o, order);
  VtEulerToMatrix(out, a, o);
}

void VtEulerToMatrix(VtMatrix3& out, const VtPoint& angles, const VtArray<int>& order) {
  const float a[3] = {angles.x, angles.y, angles.z};
  int o[3];
  toPlain(o, order);
  VtEulerToMatrix(out, a, o);
}

void VtMatrixToEulerInOrder(float triple[3], const int order[3], const VtMatrix3& m) {
  // An invalid order leaves triple unwritten.
  if (!validOrder(order)) return;
  const int i = order[0] - 1, j = order[1] - 1, k = order[2] - 1;
  const bool even = j == (i + 1) % 3;
  float alpha, beta, gamma;
  if (i != k) {
    // Row k of the matrix holds the sine of the middle angle in c and its cosine times the sine
    // and cosine of the first angle in a and b. Since s is not negative, beta lies within a
    // quarter turn of zero.
    const float a = m[k][j], b = m[k][k], c = m[k][i];
    const float s = std::sqrt(a * a + b * b);
    beta = atan2d(c, s);
    if (double(c) >= 0.70711) {
      // Near a quarter turn a and b shrink towards 0 and the outer angles are hard to tell apart,
      // but their sum d stays well determined: both arguments carry the factor 1 + sin(beta), at
      // least 1.7 here. At s = 0 only the sum exists and is split evenly, so 0.6 comes back as 0.3
      // and 0.3.
      const float d = atan2d(m[i][j] + m[j][k], m[j][j] - m[i][k]);
      alpha = s == 0.0f ? d / 2 : atan2d(-a, b);
      gamma = d - alpha;
    } else if (double(c) > -0.70711 || std::isnan(c)) {
      alpha = atan2d(-m[k][j], m[k][k]);
      gamma = atan2d(-m[j][i], m[i][i]);
    } else {
      // At the opposite end the difference alpha - gamma is the well determined quantity, so gamma
      // is found by subtracting d from alpha.
      const float d = atan2d(-(m[i][j] - m[j][k]), m[j][j] + m[i][k]);
      alpha = s == 0.0f ? d / 2 : atan2d(-a, b);
      gamma = alpha - d;
    }
  } else {
    // First and last axis are the same, and h is the axis the order leaves out. The middle angle
    // now comes from its cosine c and runs from 0 to pi before the sign change below; the outer
    // angles merge near both ends of that range, again as a sum and a difference.
    const int h = even ? (i + 2) % 3 : (i + 1) % 3;
    const float a = m[i][h], b = m[i][j], c = m[i][i];
    const float s = std::sqrt(b * b + a * a);
    beta = atan2d(s, c);
    if (double(c) >= 0.70711) {
      const float d = atan2d(m[j][h] - m[h][j], m[j][j] + m[h][h]);
      alpha = s == 0.0f ? d / 2 : atan2d(b, -a);
      gamma = d - alpha;
    } else if (double(c) > -0.70711 || std::isnan(c)) {
      alpha = atan2d(m[i][j], -m[i][h]);
      gamma = atan2d(m[j][i], m[h][i]);
    } else {
      const float d = atan2d(m[j][h] + m[h][j], m[j][j] - m[h][h]);
      alpha = s == 0.0f ? d / 2 : atan2d(b, -a);
      gamma = alpha - d;
    }
  }
  // The formulas are those of a cyclic order. An odd order is its mirror image, in which every
  // turn runs the other way.
  if (!even) {
    alpha = -alpha;
    beta = -beta;
    gamma = -gamma;
  }
  triple[0] = alpha;
  triple[1] = beta;
  triple[2] = gamma;
}

void VtMatrixToEuler(float angles[3], const int order[3], const VtMatrix3& m) {
  if (!validOrder(order)) return;
  float t[3];
  VtMatrixToEulerInOrder(t, order, m);
  // An axis missing from the order keeps the caller's angle, which is why the overloads below load
  // the incoming angles first.
  for (int n = 0; n < 3; ++n) angles[order[n] - 1] = t[n];
}

void VtMatrixToEuler(VtArray<float>& angles, const VtArray<int>& order, const VtMatrix3& m) {
  float a[3];
  int o[3];
  toPlain(a, angles);
  toPlain(o, order);
  VtMatrixToEuler(a, o, m);
  fromPlain(angles, a);
}

void VtMatrixToEuler(VtPoint& angles, const VtArray<int>& order, const VtMatrix3& m) {
  float a[3] = {angles.x, angles.y, angles.z};
  int o[3];
  toPlain(o, order);
  VtMatrixToEuler(a, o, m);
  angles = VtPoint(a[0], a[1], a[2]);
}

void VtMatrix3::getEuler(float angles[3], const int order[3]) const { VtMatrixToEuler(angles, order, *this); }

void VtCoordSystem::getEuler(float angles[3], const int order[3]) const {
  VtMatrixToEuler(angles, order, getRotation());
}

// ---- nearest angles

float VtWrapAngleNear(float r, float a) {
  // An infinite angle has no nearer turn and subtracting a turn would not
  // change it; a not-a-number compares false and stays as it is.
  if (!std::isfinite(a) || !std::isfinite(r)) return a;
  // The reference comes first here, but second in VtNearestEquivalentAngle. The result lies within
  // half a turn of r, up to rounding.
  const float hi = r + kPi;
  const float lo = r - kPi;
  // Far away: one exact reduction into [lo, lo + 2pi) first, so the
  // single-turn steps below stay few and always change the value.
  if (std::fabs(double(a) - double(r)) > kMaxPlainTurns * kTwoPiD) {
    // fmod keeps the sign of its dividend, so a negative rest is lifted by one turn. For r = 0 and
    // a = 1000 the rest is about 4.115 and the result about 0.974, that is 1000 less 159 turns.
    double rest = std::fmod(double(a) - double(lo), double(kTwoPi));
    if (rest < 0.0) rest += double(kTwoPi);
    a = float(double(lo) + rest);
  }
  while (a > hi) {
    const float next = a - kTwoPi;
    // When the spacing of floats at a exceeds the step, subtracting a turn changes nothing; the
    // break keeps the loop from running forever.
    if (next == a) break;
    a = next;
  }
  while (a < lo) {
    const float next = a + kTwoPi;
    if (next == a) break;
    a = next;
  }
  return a;
}

float VtNearestEquivalentAngle(float a, float r) {
  const float diff = r - a;
  const float turns = float(double(diff) / kTwoPiD);
  // Rounds to the nearest whole number of turns, halves upwards. For a = 0.1 and r = 6.2 the
  // quotient is about 0.97, so one turn is added and the result is about 6.383.
  const float k = std::floor(turns + 0.5f);
  return float(double(a) + double(k) * kTwoPiD);
}

void VtEulerNearestPair(float out[3], const float reference[3], const float input[3]) {
  const float mR = VtNearestEquivalentAngle(reference[1], 0.0f);
  const float mT = VtNearestEquivalentAngle(input[1], 0.0f);
  float o[3];
  // The alternative triple replaces the middle angle b by pi - b, moving it to the other half of
  // the circle. It is taken when reference and input lie in opposite halves, and also when both
  // classes are 0.
  if (quadrantClass(mR) == -quadrantClass(mT)) {
    equivalentTriple(o, input);
  } else {
    for (int n = 0; n < 3; ++n) o[n] = input[n];
  }
  for (int n = 0; n < 3; ++n) out[n] = VtNearestEquivalentAngle(o[n], reference[n]);
}

void VtEulerNearestByDistance(float out[3], const float reference[3], const float input[3]) {
  float a[3], b[3];
  equivalentTriple(b, input);
  float costA = 0.0f, costB = 0.0f;
  for (int n = 0; n < 3; ++n) {
    a[n] = VtWrapAngleNear(reference[n], input[n]);
    b[n] = VtWrapAngleNear(reference[n], b[n]);
    const float da = a[n] - reference[n];
    const float db = b[n] - reference[n];
    costA += da * da;
    costB += db * db;
  }
  // Both candidates are wrapped near the reference before their squared distances are summed; on a
  // tie the input's own triple wins over the alternative.
  const float* chosen = costA <= costB ? a : b;
  for (int n = 0; n < 3; ++n) out[n] = chosen[n];
}

void VtEulerNearest(float out[3], const float reference[3], const float input[3], const int order[3]) {
  // Without a usable order the input is passed through unchanged, not even wrapped.
  if (!validOrder(order)) {
    for (int n = 0; n < 3; ++n) out[n] = input[n];
    return;
  }
  float r[3], t[3], o[3];
  byAxisToOrder(r, reference, order);
  byAxisToOrder(t, input, order);
  nearestByMode(o, r, t);
  // An order with a repeated axis leaves one axis out: keep its input angle.
  for (int axis = 1; axis <= 3; ++axis)
    if (order[0] != axis && order[1] != axis && order[2] != axis) out[axis - 1] = input[axis - 1];
  for (int n = 0; n < 3; ++n) out[order[n] - 1] = o[n];
}

void VtEulerNearest(VtArray<float>& out, const VtArray<float>& reference, const VtArray<float>& input,
                    const VtArray<int>& order) {
  float r[3], t[3], o[3];
  int ord[3];
  toPlain(r, reference);
  toPlain(t, input);
  toPlain(o, out);
  toPlain(ord, order);
  VtEulerNearest(o, r, t, ord);
  fromPlain(out, o);
}

void VtEulerNearestInOrder(VtArray<float>& out, const VtArray<float>& reference,
                           const VtArray<float>& input) {
  float r[3], t[3], o[3];
  toPlain(r, reference);
  toPlain(t, input);
  // The triples are already by position, so no order is needed and both modes can work on them
  // directly.
  nearestByMode(o, r, t);
  fromPlain(out, o);
}

void VtSetEulerNearestMode(int mode) { gNearestMode = mode; }

int VtEulerNearestMode() { return gNearestMode; }

// ---- rotation orders

VtStr VtRotationOrderName(int code) {
  if (code < 0 || code > 5) return VtStr();
  return VtStr(kOrderNames[code]);
}

bool VtParseRotationOrder(int& code, const VtStr& text) {
  if (text.isNull()) return false;
  for (int c = 0; c < 6; ++c) {
    // Letter case is ignored, so "XYZ" gives 0. On failure code is left as it was.
    if (text.length() == 3 && text.compareNoCase(kOrderNames[c]) == 0) {
      code = c;
      return true;
    }
  }
  return false;
}

VtIntArray VtRotationOrderAxes(int code) {
  // Falls back to zyx, the same code VtRotationOrderCode returns for a short or unknown list; a 5
  // from there does not prove that the axes were {3, 2, 1}.
  if (code < 0 || code > 5) code = 5;
  VtIntArray axes(3);
  for (int n = 0; n < 3; ++n) axes[n] = kOrderAxes[code][n];
  return axes;
}

int VtRotationOrderCode(const VtArray<int>& axes) {
  if (axes.count() < 3) return 5;
  for (int c = 0; c < 6; ++c)
    if (axes[0] == kOrderAxes[c][0] && axes[1] == kOrderAxes[c][1] && axes[2] == kOrderAxes[c][2]) return c;
  return 5;
}

// ---- small helpers

float VtAtan2(float& out, float y, float x) {
  out = atan2f(y, x);
  return out;
}

float VtAngleFromSineCosine(float s, float c) {
  // Rounding can push a sine slightly past 1, where asinf would return a not-a-number.
  const float clamped = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
  const float a = asinf(clamped);
  // Only the sign of c is used. For s = 0.5 and a negative c, pi - 0.524 gives 2.618; results run
  // from -pi/2 to 3pi/2.
  return c < 0.0f ? kPi - a : a;
}

void VtRestrictRotationToAxis(VtMatrix3& m, int axis) {
  // axis counts from 0 while the orders hold codes from 1. Each row starts with the axis to keep,
  // so its angle is the first of the triple, and p and q are the other two as indices.
  static const int kOrders[3][3] = {{1, 3, 2}, {2, 1, 3}, {3, 2, 1}};
  if (axis < 0 || axis > 2) {
    std::fprintf(stderr, "VtRestrictRotationToAxis: invalid axis index %d\n", axis);
    std::abort();
  }
  const int* order = kOrders[axis];
  const int p = order[1] - 1;
  const int q = order[2] - 1;
  float angles[3] = {0.0f, 0.0f, 0.0f};
  VtMatrixToEuler(angles, order, m);
  const float theta = angles[axis];

  float reference[3] = {0.0f, 0.0f, 0.0f};
  float first[3], second[3];
  // The same rotation is expressed twice, near a pure turn by theta and near one by theta + pi,
  // each time with the nearest mode in force.
  reference[axis] = theta;
  VtEulerNearest(first, reference, angles, order);
  reference[axis] = theta + kPi;
  VtEulerNearest(second, reference, angles, order);

  const double sumFirst = std::fabs(double(first[p])) + std::fabs(double(first[q]));
  const double sumSecond = std::fabs(double(second[p])) + std::fabs(double(second[q]));
  // The expression with less turn about the two other axes loses less when those are zeroed; equal
  // sums take the second.
  float* chosen = sumFirst < sumSecond ? first : second;
  chosen[p] = 0.0f;
  chosen[q] = 0.0f;
  VtEulerToMatrix(m, chosen, order);
}
