// Camera geometry of a calibration: projection, the camera matrix and its
// sign rule, the derived position and axes, rays, visibility, and changing a
// camera through its matrix.
#include "capture/VhCalibration.h"
#include "toolkit/math/VtMatrix4d.h"
#include "toolkit/math/VtLensDistortion.h"

namespace {

// The whole image when a camera has no image region.
const float kImageWidth = 512.0f;
const float kImageHeight = 440.0f;
// Ideal points further out than this are not worth a lens correction.
const float kLensRangeLow = -256.0f;
const float kLensRangeHigh = 768.0f;

VtPoint firstThree(const float v[4]) { return VtPoint(v[0], v[1], v[2]); }

}  // namespace

void VhCalibration::dltTransform(const VtPoint& p, int c, VtPoint& out) const {
  const VtDArray<float>* l = coefficients_;
  const float u = l[0][c] * p.x + l[1][c] * p.y + l[2][c] * p.z + 10.0f * l[3][c];
  const float v = l[4][c] * p.x + l[5][c] * p.y + l[6][c] * p.z + 10.0f * l[7][c];
  const float w = l[8][c] * p.x + l[9][c] * p.y + l[10][c] * p.z + 1.0f;
  out = VtPoint(u, v, w);
}

void VhCalibration::projectIdeal(const VtPoint& p, int c, float& x, float& y) const {
  VtPoint q;
  dltTransform(p, c, q);
  x = 256.0f + q.x / q.z;
  y = 256.0f - q.y / q.z;
}

void VhCalibration::projectPoint(const VtPoint& p, int c, float& x, float& y) const {
  projectIdeal(p, c, x, y);
  VtUndistortPoint(x, y, lens(c));
}

bool VhCalibration::isPointVisible(const VtPoint& p, int c) const {
  float x, y;
  projectIdeal(p, c, x, y);
  if (!(x >= kLensRangeLow && x <= kLensRangeHigh && y >= kLensRangeLow && y <= kLensRangeHigh)) return false;
  VtUndistortPoint(x, y, lens(c));
  VtGlobImageRegion r = extraParameters_[c].imageRegion;
  if (r.isNull()) r = VtGlobImageRegion(0.0f, kImageWidth, 0.0f, kImageHeight);
  return x >= r.left_edge_x && x <= r.right_edge_x && y >= r.top_edge_y && y <= r.bottom_edge_y;
}

void VhCalibration::cameraMatrix(VtCoordSystem& out, int c) const {
  const VtDArray<float>* l = coefficients_;
  const float L1 = l[0][c], L2 = l[1][c], L3 = l[2][c], L4 = l[3][c], L5 = l[4][c], L6 = l[5][c];
  const float L7 = l[6][c], L8 = l[7][c], L9 = l[8][c], L10 = l[9][c], L11 = l[10][c];
  out.m[0][0] = L1, out.m[0][1] = L5, out.m[0][2] = L9, out.m[0][3] = 0.0f;
  out.m[1][0] = L2, out.m[1][1] = L6, out.m[1][2] = L10, out.m[1][3] = 0.0f;
  out.m[2][0] = L3, out.m[2][1] = L7, out.m[2][2] = L11, out.m[2][3] = 0.0f;
  out.m[3][0] = 10.0f * L4, out.m[3][1] = 10.0f * L8, out.m[3][2] = 1.0f, out.m[3][3] = 1.0f;
  // A positive determinant would let the third camera coordinate shrink
  // into the scene; negating (u', v', w) leaves every image point alone.
  const float d = (L5 * L10 - L9 * L6) * L3 + (L9 * L2 - L1 * L10) * L7 + (L1 * L6 - L5 * L2) * L11;
  if (d > 0.0f)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 3; ++j) out.m[i][j] = -out.m[i][j];
}

void VhCalibration::inverseCameraMatrix(VtCoordSystem& out, int c) const {
  VtCoordSystem m;
  cameraMatrix(m, c);
  out.setGeneralAffineInverse(m);
}

void VhCalibration::updateGeometry(int c) {
  VtCoordSystem inv;
  inverseCameraMatrix(inv, c);
  static const float kCentre[4] = {0, 0, 0, 1}, kU[4] = {1, 0, 0, 0}, kV[4] = {0, 1, 0, 0};
  static const float kW[4] = {0, 0, 1, 0}, kAxisPoint[4] = {0, 0, 1, 1};
  float r[4];
  VtMultiply4(r, kCentre, inv);
  positions_[c] = firstThree(r);
  VtMultiply4(r, kU, inv);
  axesU_[c] = firstThree(r);
  VtMultiply4(r, kV, inv);
  axesV_[c] = firstThree(r);
  VtMultiply4(r, kW, inv);
  axesW_[c] = firstThree(r);
  VtMultiply4(r, kAxisPoint, inv);
  axisPoints_[c] = firstThree(r);
}

void VhCalibration::setCameraMatrix(const VtCoordSystem& m, int c) {
  const float s = 1.0f / m.m[3][2];
  VtDArray<float>* l = coefficients_;
  l[0][c] = m.m[0][0] * s, l[4][c] = m.m[0][1] * s, l[8][c] = m.m[0][2] * s;
  l[1][c] = m.m[1][0] * s, l[5][c] = m.m[1][1] * s, l[9][c] = m.m[1][2] * s;
  l[2][c] = m.m[2][0] * s, l[6][c] = m.m[2][1] * s, l[10][c] = m.m[2][2] * s;
  l[3][c] = m.m[3][0] * s / 10.0f, l[7][c] = m.m[3][1] * s / 10.0f;
  valid_[c] = 1;
  updateGeometry(c);
}

void VhCalibration::shiftImage(int c, float dx, float dy) {
  VtCoordSystem m, t, shifted;
  cameraMatrix(m, c);
  t.m[2][0] = dx;
  t.m[2][1] = -dy;
  VtCoordSystemMultiply(shifted, m, t);
  setCameraMatrix(shifted, c);
  VhCalibrationData::ExtraParameters& p = extraParameters_[c];
  p.centerX += dx;
  p.centerY += dy;
  p.k = 0.0f;
}

void VhCalibration::transformCamera(const VtCoordSystem& t, int c) {
  VtCoordSystem m, moved;
  cameraMatrix(m, c);
  VtCoordSystemMultiply(moved, t, m);
  setCameraMatrix(moved, c);
}

void VhCalibration::moveCamera(const VtCoordSystem& v, int c) {
  // Four camera-space points fix the camera: their world positions are
  // moved by v and the matrix that maps them back is the new camera.
  VtMatrix4d d;
  const double rows[4][4] = {{256, 0, 1, 1}, {0, 256, 1, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) d.m[i][j] = rows[i][j];
  VtCoordSystem inv;
  inverseCameraMatrix(inv, c);
  VtMatrix4d p, q;
  VtDMatrix4Multiply(p, d, VtMatrix4dFromCoordSystem(inv));
  VtDMatrix4Multiply(q, p, VtMatrix4dFromCoordSystem(v));
  for (int i = 0; i < 4; ++i) {
    const double h = q.m[i][3];
    for (int j = 0; j < 4; ++j) q.m[i][j] /= h;
  }
  VtMatrix4d qInv, moved;
  VtDMatrix4Inverse(qInv, q);
  VtDMatrix4Multiply(moved, qInv, d);
  setCameraMatrix(VtMatrix4dToCoordSystem(moved), c);
}
