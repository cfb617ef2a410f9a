#include "mainwindow/MarkerOverlay.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "capture/VhCalibration.h"
#include "toolkit/math/VtCoordSystem.h"

MarkerPointSets chooseMarkerPointSets(bool showMarkers, bool showRawPoints, const VtDArray<VtPoint>& visible,
                                      const VtDArray<int>& visibleIds, const VtDArray<VtPoint>& measured,
                                      const VtDArray<int>& measuredIds) {
  MarkerPointSets out;
  if (showMarkers) {
    const int n = std::min(visible.count(), visibleIds.count());
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return visibleIds[a] < visibleIds[b]; });
    for (int k : order) {
      out.predicted.append(visible[k]);
      out.predictedIds.append(visibleIds[k]);
    }
  }
  if (showRawPoints) {
    out.measured = measured;
    out.measuredIds = measuredIds;
  }
  return out;
}

void cameraImageMatrix(const VhCalibration& calibration, int c, int width, int height, float out[16]) {
  // Reference x = 256 + u / w, y = 256 - v / w; image x = x W / 512 + 0.5,
  // vertex y = (1 - y / 440) H - 1.5: both affine in (u, v) over w.
  float l[11];
  for (int k = 0; k < 11; ++k) l[k] = calibration.coefficient(c, k);
  const float ucol[4] = {l[0], l[1], l[2], 10.0f * l[3]};
  const float vcol[4] = {l[4], l[5], l[6], 10.0f * l[7]};
  const float wcol[4] = {l[8], l[9], l[10], 1.0f};
  const float a = float(width) / 512.0f, b = float(width) / 2.0f + 0.5f;
  const float cy = float(height) / 440.0f, d = float(height) * 184.0f / 440.0f - 1.5f;
  const float nearW = 0.05f, farW = 20.0f;
  const float beta = 2.0f / (1.0f / nearW - 1.0f / farW), alpha = 1.0f + beta / farW;
  // The camera matrix knows which way the third coordinate points into
  // the scene; the homogeneous vector is turned to match.
  VtCoordSystem cm;
  calibration.cameraMatrix(cm, c);
  const float s = cm.m[3][2] < 0 ? -1.0f : 1.0f;
  for (int i = 0; i < 4; ++i) {
    // Row i of the row-vector matrix is column i of GL's column-major one.
    out[4 * i + 0] = s * (a * ucol[i] + b * wcol[i]);
    out[4 * i + 1] = s * (cy * vcol[i] + d * wcol[i]);
    // The image projection negates z: depth alpha - beta / w, negated.
    out[4 * i + 2] = s * ((i == 3 ? beta : 0.0f) - alpha * wcol[i]);
    out[4 * i + 3] = s * wcol[i];
  }
}

namespace {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double s, const Vec3& a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// False for a vector too short to give a direction.
bool normalise(Vec3& a) {
  const double n = std::sqrt(dot(a, a));
  if (!(n > 1e-12) || !std::isfinite(n)) return false;
  a = (1.0 / n) * a;
  return true;
}

}  // namespace

bool cameraViewMatrices(const VhCalibration& calibration, int c, int width, int height,
                        CameraViewMatrices& out) {
  double l[11];
  for (int k = 0; k < 11; ++k) l[k] = calibration.coefficient(c, k);
  Vec3 au{l[0], l[1], l[2]}, av{l[4], l[5], l[6]}, aw{l[8], l[9], l[10]};
  const Vec3 b{10.0 * l[3], 10.0 * l[7], 1.0};
  // The camera centre is where all three camera coordinates vanish.
  const double det = dot(au, cross(av, aw));
  if (!(std::fabs(det) > 1e-20) || !std::isfinite(det)) return false;
  const Vec3 centre = (-1.0 / det) * (b.x * cross(av, aw) + b.y * cross(aw, au) + b.z * cross(au, av));
  // The viewing axes orthonormalised from the back: forward from the third
  // row, up from the second, right from the first (the image's x grows
  // with the first camera coordinate, its GL y with the second).
  VtCoordSystem cm;
  calibration.cameraMatrix(cm, c);
  const double s = cm.m[3][2] < 0 ? -1.0 : 1.0;
  au = s * au;
  av = s * av;
  Vec3 forward = s * aw;
  if (!normalise(forward)) return false;
  Vec3 up = av - dot(av, forward) * forward;
  if (!normalise(up)) return false;
  Vec3 right = au - dot(au, forward) * forward - dot(au, up) * up;
  if (!normalise(right)) return false;
  const Vec3 axes[3] = {right, up, -1.0 * forward};

  CameraViewMatrices m;
  for (int j = 0; j < 3; ++j) {
    m.eye.m[0][j] = float(axes[j].x);
    m.eye.m[1][j] = float(axes[j].y);
    m.eye.m[2][j] = float(axes[j].z);
    m.eye.m[3][j] = float(-dot(axes[j], centre));
    m.eye.m[j][3] = 0;
  }
  m.eye.m[3][3] = 1;

  // projection = image matrix x eye^-1; eye^-1 takes an eye point e to
  // centre + e.x right + e.y up - e.z forward.
  float full[16];
  cameraImageMatrix(calibration, c, width, height, full);
  const double inverse[4][4] = {{right.x, right.y, right.z, 0},
                                {up.x, up.y, up.z, 0},
                                {-forward.x, -forward.y, -forward.z, 0},
                                {centre.x, centre.y, centre.z, 1}};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += double(full[4 * k + row]) * inverse[col][k];
      m.projection[4 * col + row] = float(sum);
    }
  out = m;
  return true;
}
