#pragma once
// Interpolation of rotations and coordinate systems between two keys
// (linear in the rotation vector of the relative rotation) and through
// three keys (quadratic), and the one-coefficient radial distortion of
// 512-unit image coordinates about (256, 256) with its inverse.
#include "toolkit/math/VtCoordSystem.h"

// out = exp(t·log(R1·R0ᵀ))·R0: R0 at t = 0, R1 at t = 1.
VtMatrix3& VtInterpolateRotation(VtMatrix3& out, const VtMatrix3& R0, const VtMatrix3& R1, float t);
// Rotation as above, translation linear.
VtCoordSystem& VtInterpolateCoordSystem(VtCoordSystem& out, const VtCoordSystem& C0, const VtCoordSystem& C1,
                                        float t);
// Through R0 at t0, R1 at t1 and R2 at t2.
VtMatrix3& VtInterpolateRotation3(VtMatrix3& out, const VtMatrix3& R0, const VtMatrix3& R1,
                                  const VtMatrix3& R2, float t0, float t1, float t2, float t);
// Rotation as above, each translation component by the parabola through
// its three values.
VtCoordSystem& VtInterpolateCoordSystem3(VtCoordSystem& out, const VtCoordSystem& C0, const VtCoordSystem& C1,
                                         const VtCoordSystem& C2, float t0, float t1, float t2, float t);

// With a = x - 256, b = 256 - y and f = 1 + k·(a² + b²): x = a·f + 256,
// y = 256 - f·b (y grows downwards).
void VtDistortRadial512(double& x, double& y, double k);
void VtDistortRadial512(float& x, float& y, float k);
// The inverse by eight fixed-point steps.
void VtUndistortRadial512(double& x, double& y, double k);
// The inverse by at most eight steps, stopping once the redistorted
// estimate is within 1e-6; a diverging estimate leaves the point unchanged.
void VtUndistortRadial512(float& x, float& y, float k);
