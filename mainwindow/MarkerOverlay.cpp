#include "mainwindow/MarkerOverlay.h"

#include <algorithm>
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
