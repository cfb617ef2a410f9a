#pragma once
// Rays to points: the point with the smallest weighted sum of squared
// distances to two or more rays, distances between points and rays,
// triangulation from pixel positions and reprojection-weighted variants.
#include "solver/VpImageSet.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtPoint.h"

class VhCalibration;

// Weighted midpoint of the common perpendicular.
void VpIntersect2(VpPosVector& p, const VpImage_t& r1, const VpImage_t& r2);
// Least-squares points for three, four or any number of rays; the same
// elimination, unrolled for three and four.
void VpIntersect3(VpPosVector& p, const VpImage_t& r1, const VpImage_t& r2, const VpImage_t& r3);
void VpIntersect4(VpPosVector& p, const VpImage_t& r1, const VpImage_t& r2, const VpImage_t& r3,
                  const VpImage_t& r4);
void VpIntersectN(VpPosVector& p, const VpImage_t* rays, int n);
inline void VpIntersectTwo(VpPosVector& p, const VpImage_t& a, const VpImage_t& b) { VpIntersect2(p, a, b); }
inline void VpIntersectThree(VpPosVector& p, const VpImage_t& a, const VpImage_t& b, const VpImage_t& c) {
  VpIntersect3(p, a, b, c);
}
inline void VpIntersectFour(VpPosVector& p, const VpImage_t& a, const VpImage_t& b, const VpImage_t& c,
                            const VpImage_t& d) {
  VpIntersect4(p, a, b, c, d);
}

// Residual = weighted sum of squared distances to the rays.
void VpIntersect2WithResidual(VpPosVector& p, double& residual, const VpImage_t& r1, const VpImage_t& r2);
void VpIntersect3WithResidual(VpPosVector& p, double& residual, const VpImage_t& r1, const VpImage_t& r2,
                              const VpImage_t& r3);
void VpIntersect4WithResidual(VpPosVector& p, double& residual, const VpImage_t& r1, const VpImage_t& r2,
                              const VpImage_t& r3, const VpImage_t& r4);
double VpIntersect3Residual(const VpImage_t& r1, const VpImage_t& r2, const VpImage_t& r3);
double VpIntersect4Residual(const VpImage_t& r1, const VpImage_t& r2, const VpImage_t& r3,
                            const VpImage_t& r4);

// The point and the largest distance from it to any ray (NaN distances passed over; 0 for n < 1).
float VpIntersectWithSpread(const VpImage_t* rays, int n, VtPoint& out);
// From one pixel position per camera (x, y pairs) of the flagged cameras;
// 0 and the point untouched with fewer than two usable cameras.
float triangulateFromCameras(const float* xy, const VtArray<int>& use, const VtArray<VpCamera*>& cameras,
                             VtPoint& out);
float triangulateFromCalibration(const float* xy, const VtArray<int>& use, const VhCalibration& calibration,
                                 VtPoint& out);

// Points weighted by the reprojection error of the other rays' feet; the
// globs carry their rays and cameras (two equal entry points each).
VpPosVector VpReprojectionIntersect2(const VpGlobImage_t& g1, const VpGlobImage_t& g2);
VpPosVector VpReprojectionIntersect3(const VpGlobImage_t& g1, const VpGlobImage_t& g2,
                                     const VpGlobImage_t& g3);
VpPosVector VpReprojectionIntersect4(const VpGlobImage_t& g1, const VpGlobImage_t& g2,
                                     const VpGlobImage_t& g3, const VpGlobImage_t& g4);
inline VpPosVector VpReprojectionIntersectTwo(const VpGlobImage_t& a, const VpGlobImage_t& b) {
  return VpReprojectionIntersect2(a, b);
}
inline VpPosVector VpReprojectionIntersectThree(const VpGlobImage_t& a, const VpGlobImage_t& b,
                                                const VpGlobImage_t& c) {
  return VpReprojectionIntersect3(a, b, c);
}
inline VpPosVector VpReprojectionIntersectFour(const VpGlobImage_t& a, const VpGlobImage_t& b,
                                               const VpGlobImage_t& c, const VpGlobImage_t& d) {
  return VpReprojectionIntersect4(a, b, c, d);
}
