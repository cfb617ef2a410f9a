/*
 * Blends rotations by taking the rotation vector of one key relative to a base key, scaling it,
 * turning it back into a matrix and multiplying that onto the base. The coordinate-system versions
 * pair this with a componentwise blend of the translations. The remaining functions apply a radial
 * distortion to an image point in place and undo it by repeated division, as the polynomial is not
 * inverted in closed form.
 */
#include "toolkit/math/VtInterpolate.h"

#include <cmath>

#include "toolkit/math/VtGeometry.h"
#include "toolkit/math/VtQuaternion.h"

namespace {

// log(A·Bᵀ) as a rotation vector.
VtPoint relativeLog(const VtMatrix3& a, const VtMatrix3& b) {
  VtMatrix3 bt;
  // The transpose stands in for the inverse, so both arguments must be pure rotations without
  // scale or shear.
  VtMatrix3Transpose(bt, b);
  VtMatrix3 rel;
  VtMatrix3Multiply(rel, a, bt);
  VtPoint r;
  VtMatrixToRotationVector(rel, r);
  return r;
}

}  // namespace

VtMatrix3& VtInterpolateRotation(VtMatrix3& out, const VtMatrix3& R0, const VtMatrix3& R1, float t) {
  const VtPoint r = relativeLog(R1, R0) * t;
  VtMatrix3 step;
  VtRotationVectorToMatrix(step, r);
  VtMatrix3Multiply(out, step, R0);
  return out;
}

VtCoordSystem& VtInterpolateCoordSystem(VtCoordSystem& out, const VtCoordSystem& C0, const VtCoordSystem& C1,
                                        float t) {
  VtMatrix3 rotation;
  VtInterpolateRotation(rotation, C0.getRotation(), C1.getRotation(), t);
  const VtPoint a = C0.getTranslation(), b = C1.getTranslation();
  const VtPoint translation(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
  // Both inputs have been read into locals by now, so out may be the same object as C0 or C1.
  out = VtCoordSystem::identity;
  out.setRotation(rotation);
  out.setTranslation(translation);
  return out;
}

VtMatrix3& VtInterpolateRotation3(VtMatrix3& out, const VtMatrix3& R0, const VtMatrix3& R1,
                                  const VtMatrix3& R2, float t0, float t1, float t2, float t) {
  // Lagrange weights with t1 as origin; R1 needs no weight because its rotation relative to itself
  // is zero. For times 0, 1, 2 and t = 1.5: a = -1, b = 1, d = 0.5, o = -2, giving l0 = -0.125 and
  // l2 = 0.375. The three times must differ, or o is 0.
  const float a = t0 - t1, b = t2 - t1, d = t - t1;
  const float o = a * b * (b - a);
  const float l0 = b * d * (b - d) / o;
  const float l2 = a * d * (d - a) / o;
  const VtPoint r = relativeLog(R0, R1) * l0 + relativeLog(R2, R1) * l2;
  VtMatrix3 step;
  VtRotationVectorToMatrix(step, r);
  VtMatrix3Multiply(out, step, R1);
  return out;
}

VtCoordSystem& VtInterpolateCoordSystem3(VtCoordSystem& out, const VtCoordSystem& C0, const VtCoordSystem& C1,
                                         const VtCoordSystem& C2, float t0, float t1, float t2, float t) {
  VtMatrix3 rotation;
  VtInterpolateRotation3(rotation, C0.getRotation(), C1.getRotation(), C2.getRotation(), t0, t1, t2, t);
  const VtPoint p0 = C0.getTranslation(), p1 = C1.getTranslation(), p2 = C2.getTranslation();
  VtPoint translation;
  for (int i = 0; i < 3; ++i) translation[i] = VtQuadraticThroughPoints(t0, p0[i], t1, p1[i], t2, p2[i], t);
  out = VtCoordSystem::identity;
  out.setRotation(rotation);
  out.setTranslation(translation);
  return out;
}

void VtDistortRadial512(double& x, double& y, double k) {
  const double a = x - 256.0, b = 256.0 - y;
  // With k = 0.000001 the point (356, 256) has a = 100 and f = 1.01, so x becomes 357.
  const double f = (a * a + b * b) * k + 1.0;
  x = a * f + 256.0;
  y = 256.0 - f * b;
}

void VtDistortRadial512(float& x, float& y, float k) {
  const float a = x - 256.0f, b = 256.0f - y;
  const float f = (a * a + b * b) * k + 1.0f;
  x = a * f + 256.0f;
  y = 256.0f - f * b;
}

void VtUndistortRadial512(double& x, double& y, double k) {
  const double a = x - 256.0, b = 256.0 - y;
  double p = a, q = b;
  // Each step divides the distorted offset by the factor found at the current estimate; the true
  // offset is where this stands still. For a = 101, b = 0 and k = 0.000001, p goes 101, 99.98,
  // 100.0004, towards 100.
  for (int step = 0; step < 8; ++step) {
    const double e = (p * p + q * q) * k + 1.0;
    p = a / e;
    q = b / e;
  }
  x = p + 256.0;
  y = 256.0 - q;
}

void VtUndistortRadial512(float& x, float& y, float k) {
  if (k == 0.0f) return;
  const float a = x - 256.0f, b = 256.0f - y;
  float p = a, q = b;
  float lastError = 3.4028235e38f;
  for (int step = 0; step < 8; ++step) {
    const float e = (p * p + q * q) * k + 1.0f;
    const float np = a / e, nq = b / e;
    // Distorts the new estimate again to measure how far it lands from the given point.
    const float e2 = (np * np + nq * nq) * k + 1.0f;
    const float dx = np * e2 - a, dy = nq * e2 - b;
    const float error = std::sqrt(dx * dx + dy * dy);
    if (double(error) < 0.000001) {
      p = np;
      q = nq;
      break;
    }
    // Written as a negation so that a NaN error also counts as no progress. A later stall below
    // 0.0001 is accepted as rounding noise; otherwise the return leaves x and y alone, since only
    // p and q have changed. If the error shrinks through all eight steps, the last estimate is
    // taken whatever its size.
    if (!(error < lastError)) {
      if (step == 0 || double(error) >= 0.0001) return;  // diverging: leave the point
      p = np;
      q = nq;
      break;
    }
    lastError = error;
    p = np;
    q = nq;
  }
  x = p + 256.0f;
  y = 256.0f - q;
}
