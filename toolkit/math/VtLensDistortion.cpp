/*
 * Draws random lenses, inverts the lens polynomial numerically, converts between image units and
 * pixels, and places a camera's image rectangle in space. The inversion works on normalised
 * coordinates and evaluates the same forward polynomial as the distortion. An image region
 * supplies the edges both for the pixel conversions and for the corners of the image plane, which
 * can then be moved by a coordinate system.
 */
#include "toolkit/math/VtLensDistortion.h"

#include <cmath>

#include "toolkit/math/VtRandom.h"

namespace {

const int kUndistortPasses = 4;
const int kStepsPerPass = 3;
const double kUndistortBound = 512.0;

// Estimates the limit of three successive iterates, exactly so when their error shrinks by a
// constant ratio: 1, 1.5, 1.75 gives d = -0.25 and 1 + 0.25 / 0.25 = 2. When the differences are
// equal, as after convergence, d is 0 and the last iterate serves.
inline double aitken(double x0, double x1, double x2) {
  const double d = (x2 - x1) - (x1 - x0);
  if (d != 0.0) return x0 - (x1 - x0) * (x1 - x0) / d;
  return x2;
}

}  // namespace

VtLensDistortion VtRandomLensDistortion() {
  VtLensDistortion l;
  l.k1 = VtRandomUniform(-0.25f, 0.25f);
  l.k2 = VtRandomUniform(-0.25f, 0.25f);
  l.k3 = VtRandomUniform(-0.1f, 0.1f);
  l.p1 = VtRandomUniform(-0.01f, 0.01f);
  l.p2 = VtRandomUniform(-0.01f, 0.01f);
  l.cx = VtRandomUniform(246.0f, 266.0f);
  l.cy = VtRandomUniform(246.0f, 266.0f);
  l.fx = VtRandomUniform(250.0f, 1000.0f);
  l.fy = VtRandomUniform(250.0f, 1000.0f);
  return l;
}

void VtUndistortPoint(double& x, double& y, const VtLensDistortion& lens) {
  const double cx = lens.cx, cy = lens.cy, fx = lens.fx, fy = lens.fy;
  const double xd = (x - cx) / fx;
  const double yd = (y - cy) / fy;
  double ex = xd, ey = yd;
  for (int pass = 0; pass < kUndistortPasses; ++pass) {
    double xs[kStepsPerPass], ys[kStepsPerPass];
    for (int step = 0; step < kStepsPerPass; ++step) {
      double dx, dy;
      VtDistortNormalised(ex, ey, lens, dx, dy);
      // Subtracts the amount by which the distorted estimate misses the target. dx and dy both
      // come from the old estimate, so neither correction sees the other.
      ex = ex - (dx - xd);
      ey = ey - (dy - yd);
      xs[step] = ex;
      ys[step] = ey;
    }
    ex = aitken(xs[0], xs[1], xs[2]);
    ey = aitken(ys[0], ys[1], ys[2]);
    // Tested after each pass, before x and y are written, so giving up leaves the caller's point
    // as it was.
    if (std::fabs(fx * ex) > kUndistortBound || std::fabs(fy * ey) > kUndistortBound) return;
  }
  x = fx * ex + cx;
  y = fy * ey + cy;
}

void VtUndistortPoint(float& x, float& y, const VtLensDistortion& lens) {
  // If the double version gives up, the widened values convert back to exactly the same floats.
  double ux = x, uy = y;
  VtUndistortPoint(ux, uy, lens);
  x = float(ux);
  y = float(uy);
}

bool VtPointInLensRange(float x, float y) {
  return x >= -256.0f && x <= 768.0f && y >= -256.0f && y <= 768.0f;
}

// ---- image region

bool VtGlobImageRegion::isNull() const {
  return left_edge_x == 0.0f && right_edge_x == 0.0f && top_edge_y == 0.0f && bottom_edge_y == 0.0f;
}

void VtGlobImageRegion::clear() { *this = VtGlobImageRegion(); }

VtPoint2D VtGlobImageRegion::toPixel(const VtPoint2D& p, int width, int height) const {
  // Pixel centres sit at whole numbers, hence the half-pixel shift: with edges 0 and 512 and width
  // 1024, x = 256 maps to 511.5, and fromPixel takes it back to 256. Opposite edges must differ,
  // so a null region cannot be used here.
  const float px = float(width) * ((p.x - left_edge_x) / (right_edge_x - left_edge_x)) - 0.5f;
  const float py = float(height) * ((p.y - top_edge_y) / (bottom_edge_y - top_edge_y)) - 0.5f;
  return VtPoint2D(px, py);
}

VtPoint2D VtGlobImageRegion::fromPixel(const VtPoint2D& p, int width, int height) const {
  const float qx = float((double(p.x) + 0.5) / double(width));
  const float qy = float((double(p.y) + 0.5) / double(height));
  return VtPoint2D(left_edge_x + qx * (right_edge_x - left_edge_x),
                   top_edge_y + qy * (bottom_edge_y - top_edge_y));
}

bool VtGlobImageRegion::operator==(const VtGlobImageRegion& o) const {
  return left_edge_x == o.left_edge_x && right_edge_x == o.right_edge_x && top_edge_y == o.top_edge_y &&
         bottom_edge_y == o.bottom_edge_y;
}

bool VtGlobImageRegion::operator<(const VtGlobImageRegion& o) const {
  const float a[4] = {left_edge_x, right_edge_x, top_edge_y, bottom_edge_y};
  const float b[4] = {o.left_edge_x, o.right_edge_x, o.top_edge_y, o.bottom_edge_y};
  // The first field that differs decides; equal regions fall through to false, as a strict
  // ordering requires.
  for (int i = 0; i < 4; ++i)
    if (!(a[i] == b[i])) return a[i] < b[i];
  return false;
}

VtGlobImageRegion VtGlobImageRegion::forImageSize(int width, int height) {
  const double w = width, h = height;
  // For width 1024 the edges become -0.25 and 511.75, so fromPixel puts pixel i at i / 2 and pixel
  // 0 exactly at 0. Both sizes must be non-zero.
  const float wm = float(w - 0.5);
  const float hm = float(h - 0.5);
  return VtGlobImageRegion(float(-256.0 / w), float(double(wm) * 512.0 / w), float(-220.0 / h),
                           float(double(hm) * 440.0 / h));
}

VtGlobImageRegion VtGlobImageRegion::fullRegion() { return VtGlobImageRegion(0.0f, 512.0f, 0.0f, 512.0f); }

// ---- image plane

VtCameraImagePlane::VtCameraImagePlane(const VtPoint& eyePoint, const VtPoint& right, const VtPoint& up,
                                       const VtPoint& lookAt, const VtGlobImageRegion& region) {
  eye = eyePoint;
  const VtPoint v = lookAt - eyePoint;
  const float len = v.length();
  // Brings the centre to 12 units from the eye. right and up are the steps of one image unit at
  // lookAt's distance, so they shrink by the same factor and the viewing angle is kept: 24 units
  // away gives s = 0.5. If lookAt equals the eye, s = 1 avoids the division and the centre is the
  // eye itself.
  const float s = len == 0.0f ? 1.0f : 12.0f / len;
  const VtPoint centre = eyePoint + s * v;
  const VtPoint r = s * right;
  const VtPoint u = s * up;
  // Image point (256, 256) falls on the centre; the y term is subtracted because image y grows
  // downwards while up points upwards.
  auto at = [&](float x, float y) { return centre + (x - 256.0f) * r - (y - 256.0f) * u; };
  corners[0] = at(region.left_edge_x, region.top_edge_y);
  corners[1] = at(region.left_edge_x, region.bottom_edge_y);
  corners[2] = at(region.right_edge_x, region.bottom_edge_y);
  corners[3] = at(region.right_edge_x, region.top_edge_y);
  xAxis = 256.0f * r;
  yAxis = 256.0f * u;
}

VtCameraImagePlane& VtCameraImagePlane::operator*=(const VtCoordSystem& t) {
  eye *= t;
  for (VtPoint& c : corners) c *= t;
  // The axes are offsets rather than places, so adding the translation would falsify them.
  VtMatrix3 block;
  t.getRotation(block);
  xAxis *= block;
  yAxis *= block;
  return *this;
}
