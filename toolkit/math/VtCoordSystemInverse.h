#pragma once
// Determinants, inverses and orthonormal repair of 3x3 and 4x4 matrices.
// The member inverses of VtCoordSystem are declared with the class.
//
// Nothing here tests its divisor: a singular matrix, or a block with a
// zero-length row, gives non-finite elements (VtCoordSystem::isValid and
// VtMatrix3::isValid tell).
#include "toolkit/math/VtCoordSystem.h"

// Determinant of the n x n submatrix (n = 1..4) whose rows and columns the
// index lists select, by Laplace expansion along its first row.
float VtSubDeterminant(const VtCoordSystem& m, const int* rows, const int* cols, int n);
float VtSubDeterminant(const float m[16], const int* rows, const int* cols, int n);
// The same without the r-th row and c-th column of the lists.
float VtSubMinor(const VtCoordSystem& m, const int* rows, const int* cols, int n, int r, int c);
float VtSubMinor(const float m[16], const int* rows, const int* cols, int n, int r, int c);
// The minor, negated when r + c is odd.
float VtSubCofactor(const VtCoordSystem& m, const int* rows, const int* cols, int n, int r, int c);
float VtSubCofactor(const float m[16], const int* rows, const int* cols, int n, int r, int c);
// The n entries of list without the one at position k.
void VtCopyIndicesExcept(int* out, const int* list, int n, int k);

float VtMatrix4Determinant(const float m[16]);
float VtMatrix4Cofactor(const float m[16], int i, int j);

// By cofactors over the determinant; out may be m.
void VtMatrix3Inverse(VtMatrix3& out, const VtMatrix3& m);
// For mutually orthogonal rows of any length; for a rotation, the transpose.
void VtMatrix3OrthogonalRowsInverse(VtMatrix3& out, const VtMatrix3& m);
void VtMatrix3OrthogonalRowsInverse(VtMatrix3& m);

// The nearest orthonormal matrix m·(mᵀ·m)^(-1/2) by a nine-term series;
// meant for rotations that have drifted slightly.
void VtMatrix3PolarOrthonormalize(VtMatrix3& m);
// Two passes of row and column normalising and cross-product averaging.
void VtMatrix3RepairRotation(VtMatrix3& m);
