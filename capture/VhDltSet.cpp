// The double-precision DLT set: conversion, files and camera geometry.
#include "capture/VhDltSet.h"

#include <climits>
#include <cmath>

#include "toolkit/math/VtMatrix4d.h"
#include "capture/VhErrorScope.h"

namespace {

const int kN = VhDlt_t::kCoefficientCount;

bool nonZero(const VhDlt_t::Double3& v) { return v.x != 0.0 || v.y != 0.0 || v.z != 0.0; }

// The first three components of v·M.
VhDlt_t::Double3 rowTimes(const double v[4], const VtMatrix4d& a) {
  VtVector4d r;
  VtMatrix4d::transformRow(r, VtVector4d(v[0], v[1], v[2], v[3]), a);
  VhDlt_t::Double3 out;
  out.x = r[0];
  out.y = r[1];
  out.z = r[2];
  return out;
}

}  // namespace

// The count is clamped to 0..INT_MAX before it is stored, so the int casts of cameraCount_
// elsewhere lose nothing. Growing from 2 to 5 clears cameras 2, 3 and 4; existing cameras keep
// their values.
void VhDlt_t::setCameraCount(int64_t n) {
  if (n < 0) n = 0;
  if (n > INT_MAX) n = INT_MAX;
  const int count = int(n);
  const int old = int(cameraCount_);
  cameraCount_ = n;
  extraParameters_.resize(count);
  for (VtDArray<double>& a : coefficients_) a.resize(count);
  positions_.resize(count);
  axesU_.resize(count);
  axesV_.resize(count);
  axisPoints_.resize(count);
  for (int c = old; c < count; ++c) clearCamera(c);
}

// Copies only the base coefficients and extra parameters, not the frames. Incomplete data is
// refused before anything changes. Positions and axes are not recomputed here; setCalibration does
// that.
bool VhDlt_t::setFromCalibrationData(const VhCalibrationData& data) {
  if (!data.checkComplete()) return false;
  setCameraCount(data.cameraCount());
  for (int c = 0; c < data.cameraCount(); ++c) {
    extraParameters_[c] = data.extraParameters(c);
    for (int k = 0; k < kN; ++k) coefficients_[k][c] = data.coefficient(c, k);
  }
  return true;
}

bool VhDlt_t::setCalibration(const VhCalibrationData& data) {
  if (!setFromCalibrationData(data)) return false;
  computeCameraMatrices();
  return true;
}

// Coefficients are rounded to float, so a trip through the exchange form or a file loses the extra
// precision.
void VhDlt_t::toCalibrationData(VhCalibrationData& data) const {
  data.setCameraCount(int(cameraCount_));
  for (int c = 0; c < int(cameraCount_); ++c) {
    data.extraParameters(c) = extraParameters_[c];
    for (int k = 0; k < kN; ++k) data.setCoefficient(c, k, float(coefficients_[k][c]));
  }
}

bool VhDlt_t::readFile(const char* path) {
  VhCalibrationData data;
  // The mark must exist before the read, whose failure shows only in the error handler. Reading
  // into a local object leaves this set unchanged on failure.
  VhErrorMark mark;
  data.readFile(path);
  if (mark.errorSince()) return false;
  return setCalibration(data);
}

bool VhDlt_t::writeFile(const char* path) const {
  VhCalibrationData data;
  toCalibrationData(data);
  return data.writeFile(path);
}

void VhDlt_t::computeCameraMatrices() {
  for (int c = 0; c < int(cameraCount_); ++c) computeCamera(c);
}

// Derives position and axes from the coefficients and must run again after these change. An
// all-zero camera is cleared instead, because its matrix would be singular.
void VhDlt_t::computeCamera(int c) {
  if (!isCameraValid(c)) {
    clearCamera(c);
    return;
  }
  double L[kN];
  for (int k = 0; k < kN; ++k) L[k] = coefficients_[k][c];
  VtMatrix4d m;
  const double rows[4][4] = {
      {L[0], L[4], L[8], 0}, {L[1], L[5], L[9], 0}, {L[2], L[6], L[10], 0}, {10 * L[3], 10 * L[7], 1, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.m[i][j] = rows[i][j];
  // The sign rule of the single-precision camera matrix, with its rounding,
  // so that both agree on which way the camera looks.
  const float a = float(L[4] * L[9] - L[8] * L[5]);
  const float b = float(L[8] * L[1] - L[0] * L[9]);
  const float e = float(L[0] * L[5] - L[4] * L[1]);
  // The determinant of the 3x3 part. With L[0] = L[5] = L[10] = 1 and the rest 0, e and d are 1,
  // so the first three columns are negated. Image points stay put, since both numerator and
  // denominator change sign.
  const float d = float(double(a) * L[2] + double(b) * L[6] + double(e) * L[10]);
  if (d > 0.0f)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 3; ++j) m.m[i][j] = -m.m[i][j];
  VtMatrix4d inv;
  VtDMatrix4Inverse(inv, m);
  static const double kCentre[4] = {0, 0, 0, 1}, kU[4] = {1, 0, 0, 0}, kV[4] = {0, 1, 0, 0};
  static const double kAxisPoint[4] = {0, 0, 1, 1};
  // The inverse maps camera space to world. A fourth component of 1 gives a point, 0 a direction
  // free of translation. In the example above the position is (0, 0, -1), axis U (-1, 0, 0) and
  // the axis point (0, 0, -2).
  positions_[c] = rowTimes(kCentre, inv);
  axesU_[c] = rowTimes(kU, inv);
  axesV_[c] = rowTimes(kV, inv);
  axisPoints_[c] = rowTimes(kAxisPoint, inv);
}

// Reverses computeCamera: the axes, the step from position to axis point and the position form the
// camera-to-world matrix, whose inverse holds the coefficients.
void VhDlt_t::setCoefficientsFromGeometry(int c) {
  const Double3& u = axesU_[c];
  const Double3& v = axesV_[c];
  const Double3& p = positions_[c];
  const Double3& a = axisPoints_[c];
  VtMatrix4d g;
  const double rows[4][4] = {
      {u.x, u.y, u.z, 0}, {v.x, v.y, v.z, 0}, {a.x - p.x, a.y - p.y, a.z - p.z, 0}, {p.x, p.y, p.z, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) g.m[i][j] = rows[i][j];
  VtMatrix4d m;
  VtDMatrix4Inverse(m, g);
  // Dividing by this element restores the constant 1 of the denominator and also undoes a sign
  // flip, where s is -1. It must not be 0, which means the world origin may not lie at camera
  // depth 0.
  const double s = m.m[3][2];
  VtDArray<double>* L = coefficients_;
  L[0][c] = m.m[0][0] / s, L[4][c] = m.m[0][1] / s, L[8][c] = m.m[0][2] / s;
  L[1][c] = m.m[1][0] / s, L[5][c] = m.m[1][1] / s, L[9][c] = m.m[1][2] / s;
  L[2][c] = m.m[2][0] / s, L[6][c] = m.m[2][1] / s, L[10][c] = m.m[2][2] / s;
  L[3][c] = m.m[3][0] / 10 / s, L[7][c] = m.m[3][1] / 10 / s;
}

// Looks at base coefficients only, so a camera with frames but an all-zero base set is not valid
// here, unlike in VhCalibrationData.
bool VhDlt_t::isCameraValid(int c) const {
  for (int k = 0; k < kN; ++k)
    if (coefficients_[k][c] != 0.0) return true;  // a NaN is not 0 either
  return false;
}

bool VhDlt_t::hasGeometry(int c) const {
  return nonZero(positions_[c]) || nonZero(axesU_[c]) || nonZero(axesV_[c]) || nonZero(axisPoints_[c]);
}

// The extra parameters, including lens and name, are kept.
void VhDlt_t::clearCamera(int c) {
  for (VtDArray<double>& a : coefficients_) a[c] = 0.0;
  positions_[c] = axesU_[c] = axesV_[c] = axisPoints_[c] = Double3();
}

// The world point with camera coordinates (u, v, 1). Image y runs downwards, hence the reversed
// difference for v. No lens correction is applied, so x and y are ideal pixels.
VtPoint VhDlt_t::pointAtUnitDepth(int c, float x, float y) const {
  const double u = double(x) - 256.0, v = 256.0 - double(y);
  const Double3& a = axisPoints_[c];
  const Double3& pu = axesU_[c];
  const Double3& pv = axesV_[c];
  return VtPoint(float(a.x + u * pu.x + v * pv.x), float(a.y + u * pu.y + v * pv.y),
                 float(a.z + u * pu.z + v * pv.z));
}

namespace {

// The vector from the position to the point at unit depth, subtracted in double before any
// rounding to float. In the example above, pixel (257, 256) gives (-1, 0, -1), so its length is
// generally not 1.
void direction(const VhDlt_t& dlt, int c, float x, float y, double out[3]) {
  const double u = double(x) - 256.0, v = 256.0 - double(y);
  const VhDlt_t::Double3& a = dlt.axisPoint(c);
  const VhDlt_t::Double3& p = dlt.position(c);
  const VhDlt_t::Double3& pu = dlt.axisU(c);
  const VhDlt_t::Double3& pv = dlt.axisV(c);
  out[0] = (a.x - p.x) + u * pu.x + v * pv.x;
  out[1] = (a.y - p.y) + u * pu.y + v * pv.y;
  out[2] = (a.z - p.z) + u * pu.z + v * pv.z;
}

}  // namespace

VtPoint VhDlt_t::rayDirection(int c, float x, float y) const {
  double d[3];
  direction(*this, c, x, y, d);
  return VtPoint(float(d[0]), float(d[1]), float(d[2]));
}

VtPoint VhDlt_t::unitRayDirection(int c, float x, float y) const {
  double d[3];
  direction(*this, c, x, y, d);
  // If the camera's geometry is all zero, the length is 0 and the result is NaN; hasGeometry tells
  // such cameras apart.
  const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  return VtPoint(float(d[0] / len), float(d[1] / len), float(d[2] / len));
}
