#include "mainwindow/View2DLensGrid.h"

#include <algorithm>
#include <cmath>

#include "mainwindow/View2DMapping.h"
#include "setup/CameraSet.h"
#include "toolkit/math/VtReferenceFrame.h"

namespace {

// Fills out.seen for the current source rectangle; the largest distance a
// grid point moved.
float mapGrid(const View2DLensMapping& lens, View2DLensGrid& out) {
  out.seen.resize(2 * size_t(out.columns + 1) * size_t(out.rows + 1));
  float moved = 0;
  size_t k = 0;
  for (int j = 0; j <= out.rows; ++j)
    for (int i = 0; i <= out.columns; ++i) {
      const float x0 = out.left + (out.right - out.left) * float(i) / float(out.columns);
      const float y0 = out.bottom + (out.top - out.bottom) * float(j) / float(out.rows);
      float x = x0, y = y0;
      lens(x, y);
      out.seen[k++] = x;
      out.seen[k++] = y;
      moved = std::max(moved, std::max(std::fabs(x - x0), std::fabs(y - y0)));
    }
  return moved;
}

}  // namespace

View2DLensMapping view2DCameraLens(const CameraSet& set, const VhCalibration& calibration, int c, int camera,
                                   int width, int height) {
  const float k = set.cameraK(camera);
  return [&set, &calibration, c, camera, width, height, k](float& x, float& y) {
    // The pinhole's vertex is the ideal reference point's, one lower.
    float rx = 0, ry = 0;
    VtImageToReference(x, y + 1, width, height, 0.0f, rx, ry);
    set.lensReferencePoint(calibration, c, camera, rx, ry);
    view2DReferenceVertex(rx, ry, width, height, k, x, y);
  };
}

bool view2DLensInverse(const View2DLensMapping& lens, float& x, float& y) {
  float px = x, py = y;
  for (int step = 0; step < 50; ++step) {
    float sx = px, sy = py;
    lens(sx, sy);
    const float dx = x - sx, dy = y - sy;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
    if (std::fabs(dx) < 1e-3f && std::fabs(dy) < 1e-3f) {
      x = px;
      y = py;
      return true;
    }
    px += dx;
    py += dy;
  }
  return false;
}

bool view2DLensGrid(const View2DLensMapping& lens, float l, float r, float b, float t, float reach,
                    int columns, int rows, View2DLensGrid& out) {
  if (!(r > l) || !(t > b) || columns < 1 || rows < 1) return false;
  out.left = l;
  out.right = r;
  out.bottom = b;
  out.top = t;
  out.columns = columns;
  out.rows = rows;
  if (!(mapGrid(lens, out) >= 1e-3f)) return false;
  // Where the lens shows an edge of the source inside the target, the source
  // reaches further by that much (and a little), until its edges are shown
  // outside the target or the reach is used up.
  for (int round = 0; round < 8; ++round) {
    float in[4] = {0, 0, 0, 0};  // left, right, bottom, top
    for (int j = 0; j <= rows; ++j) {
      in[0] = std::max(in[0], out.seenX(0, j) - l);
      in[1] = std::max(in[1], r - out.seenX(columns, j));
    }
    for (int i = 0; i <= columns; ++i) {
      in[2] = std::max(in[2], out.seenY(i, 0) - b);
      in[3] = std::max(in[3], t - out.seenY(i, rows));
    }
    if (in[0] <= 0 && in[1] <= 0 && in[2] <= 0 && in[3] <= 0) break;
    const float pad[4] = {(r - l) / float(columns) / 4, (r - l) / float(columns) / 4,
                          (t - b) / float(rows) / 4, (t - b) / float(rows) / 4};
    auto grow = [&](int side) { return in[side] > 0 ? in[side] + pad[side] : 0.0f; };
    out.left = std::max(l - reach, out.left - grow(0));
    out.right = std::min(r + reach, out.right + grow(1));
    out.bottom = std::max(b - reach, out.bottom - grow(2));
    out.top = std::min(t + reach, out.top + grow(3));
    mapGrid(lens, out);
  }
  return true;
}
