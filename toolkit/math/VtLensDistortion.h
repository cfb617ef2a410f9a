#pragma once
// The camera lens model, the image region of a camera's globs and the image
// rectangle of a camera placed in space.
//
// Image coordinates are floats in image units: a whole image spans 512 units
// across and 440 down, x to the right and y downwards.
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

// A radial and tangential lens polynomial with its centre and scale.
struct VtLensDistortion {
  float k1;  // radial coefficient of r^2
  float k2;  // of r^4
  float k3;  // of r^6
  float p1;  // tangential coefficients
  float p2;
  float cx;  // distortion centre, image units
  float cy;
  float fx;  // image units per normalised unit; must not be zero
  float fy;

  VtLensDistortion() : VtLensDistortion(0.0f) {}
  // Only the first radial coefficient; centre (256, 256), scale 1.
  explicit VtLensDistortion(float radial1)
      : k1(radial1), k2(0), k3(0), p1(0), p2(0), cx(256.0f), cy(256.0f), fx(1.0f), fy(1.0f) {}
};

// Each field from one VtRandomUniform draw, in field order.
VtLensDistortion VtRandomLensDistortion();

// The polynomial on normalised coordinates.
inline void VtDistortNormalised(double x, double y, const VtLensDistortion& l, double& dx, double& dy) {
  const double k1 = l.k1, k2 = l.k2, k3 = l.k3, p1 = l.p1, p2 = l.p2;
  const double r2 = x * x + y * y;
  const double r4 = r2 * r2;
  const double r6 = r4 * r2;
  const double radial = 1.0 + k1 * r2 + k2 * r4 + k3 * r6;
  dx = radial * x + 2.0 * p1 * x * y + p2 * (r2 + 2.0 * x * x);
  dy = radial * y + p1 * (r2 + 2.0 * y * y) + 2.0 * p2 * x * y;
}

// Replaces the point by the polynomial's value at it. The solver's camera
// model casts the ray of a measured point through this direction. Inline:
// rays are cast per glob.
inline void VtDistortPoint(double& x, double& y, const VtLensDistortion& lens) {
  const double cx = lens.cx, cy = lens.cy, fx = lens.fx, fy = lens.fy;
  double dx, dy;
  VtDistortNormalised((x - cx) / fx, (y - cy) / fy, lens, dx, dy);
  x = dx * fx + cx;
  y = dy * fy + cy;
}
inline void VtDistortPoint(float& x, float& y, const VtLensDistortion& lens) {
  double dx = x, dy = y;
  VtDistortPoint(dx, dy, lens);
  x = float(dx);
  y = float(dy);
}
// Replaces the point by the one whose polynomial value it is, by twelve
// fixed-point steps with Aitken acceleration; leaves it unchanged (bit for
// bit) when an estimate strays more than 512 image units from the centre.
void VtUndistortPoint(double& x, double& y, const VtLensDistortion& lens);
void VtUndistortPoint(float& x, float& y, const VtLensDistortion& lens);

// -256 <= x, y <= 768: the points callers may undistort.
bool VtPointInLensRange(float x, float y);

// The rectangle of a camera image in which its globs lie. All zeros is the
// null region: no region set.
struct VtGlobImageRegion {
  float left_edge_x = 0.0f;
  float right_edge_x = 0.0f;
  float top_edge_y = 0.0f;
  float bottom_edge_y = 0.0f;

  VtGlobImageRegion() = default;
  VtGlobImageRegion(float left, float right, float top, float bottom)
      : left_edge_x(left), right_edge_x(right), top_edge_y(top), bottom_edge_y(bottom) {}

  bool isNull() const;
  void clear();

  // Image units to pixel positions of a width × height image and back; the
  // left edge lies at pixel -0.5 and the right one at width - 0.5.
  VtPoint2D toPixel(const VtPoint2D& p, int width, int height) const;
  VtPoint2D fromPixel(const VtPoint2D& p, int width, int height) const;

  bool operator==(const VtGlobImageRegion& o) const;
  bool operator!=(const VtGlobImageRegion& o) const { return !(*this == o); }
  // Lexicographic over the four fields in order.
  bool operator<(const VtGlobImageRegion& o) const;

  // Spreads width × height pixels over 512 × 440 image units, pixel centres
  // on the image-unit grid.
  static VtGlobImageRegion forImageSize(int width, int height);
  // (0, 512, 0, 512).
  static VtGlobImageRegion fullRegion();
};

// The image rectangle of a camera, 12 units in front of its eye.
struct VtCameraImagePlane {
  VtPoint eye;
  // (left, top), (left, bottom), (right, bottom), (right, top).
  VtPoint corners[4];
  VtPoint xAxis;  // 256 image units to the right
  VtPoint yAxis;  // 256 image units upwards

  VtCameraImagePlane() = default;
  VtCameraImagePlane(const VtPoint& eyePoint, const VtPoint& right, const VtPoint& up, const VtPoint& lookAt,
                     const VtGlobImageRegion& region);

  // Points by the full transform, axes by its 3x3 block.
  VtCameraImagePlane& operator*=(const VtCoordSystem& t);
};
