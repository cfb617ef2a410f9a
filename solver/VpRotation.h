#pragma once
// Rotation utilities of the solver, in the row-vector convention (p·M).
// Axis codes 0 X, 1 Y, 2 Z.
#include "solver/VpVector.h"

// Unit quaternion (w, x, y, z); its matrix is the transpose of the usual
// column-vector one, so that v·M turns v as the quaternion does.
struct VpQuaternion {
  VpQuaternion() : x(0.0), y(0.0), z(0.0) {}
  VpQuaternion(double w_, double x_, double y_, double z_) : w(w_), x(x_), y(y_), z(z_) {}

  void fromMatrix(const VpMatrix3& m);
  void fromRotationVector(const VpPosVector& v);
  VpPosVector toRotationVector() const;
  void preMultiply(const VpQuaternion& p);   // this = p ⊗ this
  void postMultiply(const VpQuaternion& p);  // this = this ⊗ p
  VpPosVector rotate(const VpPosVector& v) const;
  VpPosVector rotateInverse(const VpPosVector& v) const;

  double w, x, y, z;
};

// Rotation by theta about the axis; any other axis code leaves m untouched.
void VpAxisRotation(VpMatrix3& m, int axis, double theta);
VpMatrix3 VpAxisRotation(int axis, double theta);

// Angles with M = R(a3, θ3)·R(a2, θ2)·R(a1, θ1), for all twelve orders.
void VpEulerAngles(const VpMatrix3& m, int a1, int a2, int a3, double* t1, double* t2, double* t3);
// Makes a triple continuous with the previous one (in place).
void VpEulerClosest(double* t1, double* t2, double* t3, int a1, int a2, int a3, double p1, double p2,
                    double p3);

VpPosVector VpRotationToVector(const VpMatrix3& m);
// Rotation vector of A·Bᵀ, its squared length and its length.
VpPosVector VpRotationDifference(const VpMatrix3& a, const VpMatrix3& b);
double VpRotationDistanceSquared(const VpMatrix3& a, const VpMatrix3& b);
double VpRotationDistance(const VpMatrix3& a, const VpMatrix3& b);

// Orthonormal right-handed rows: row 0 along u, v in the plane of rows 0 and 1.
void VpFrameFromVectors(VpMatrix3& m, const VpPosVector& u, const VpPosVector& v);
void VpFrameFromMatrixAndVector(VpMatrix3& m, const VpMatrix3& a, const VpPosVector& v);

void VpQuaternionToMatrix(VpMatrix3& m, const VpQuaternion& q);
VpMatrix3 VpQuaternionToMatrix(const VpQuaternion& q);
void VpRotationFromVector(VpMatrix3& m, const VpPosVector& v);
VpMatrix3 VpRotationFromVector(const VpPosVector& v);
// The rotation about the same axis by s times the angle.
void VpScaleRotation(VpMatrix3& m, double s);
