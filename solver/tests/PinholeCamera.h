#pragma once
// Synthetic pinhole cameras as DLT coefficients, for the solver's tests:
// a camera at centre c looking along the third row of a rotation, focal
// length f in pixels, scaled so that the denominator's constant is 1 and
// with L3 and L7 stored divided by 10.
#include <cmath>

#include "solver/VpRotation.h"
#include "solver/VpVector.h"

namespace pvtest {

struct Pinhole {
  VpPosVector center;
  VpMatrix3 rows;  // rows 0, 1: image x (right) and up; row 2: viewing direction
  double focal;

  void dlt(double l[11]) const {
    VpPosVector r0 = rows.row(0), r1 = rows.row(1), r2 = rows.row(2);
    double den = -VpDot(r2, center);
    for (int i = 0; i < 3; ++i) {
      l[i] = focal * r0[i] / den;
      l[4 + i] = focal * r1[i] / den;
      l[8 + i] = r2[i] / den;
    }
    l[3] = -focal * VpDot(r0, center) / den / 10;
    l[7] = -focal * VpDot(r1, center) / den / 10;
  }
  // The ideal pixel position of a world point.
  void pixel(const VpPosVector& p, double& x, double& y) const {
    VpPosVector r = p - center;
    double z = VpDot(rows.row(2), r);
    x = 256 + focal * VpDot(rows.row(0), r) / z;
    y = 256 - focal * VpDot(rows.row(1), r) / z;
  }
};

// A camera at the given place looking at target, with the world Z axis up in its image.
inline Pinhole lookAt(const VpPosVector& eye, const VpPosVector& target, double focal) {
  VpPosVector fwd = target - eye;
  fwd.normalize();
  VpPosVector right = VpCross(fwd, VpPosVector(0, 0, 1));
  right.normalize();
  VpPosVector up = VpCross(right, fwd);
  Pinhole p;
  p.center = eye;
  p.rows.setRow(0, right);
  p.rows.setRow(1, up);
  p.rows.setRow(2, fwd);
  p.focal = focal;
  return p;
}

}  // namespace pvtest
