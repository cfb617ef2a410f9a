#pragma once
// Double-precision 4x4 matrices in the row-vector convention of
// VtCoordSystem (p' = p·M), for the camera computations that need more
// than single precision.
#include "toolkit/math/VtCoordSystem.h"

struct VhDMatrix4 {
  double m[4][4];

  VhDMatrix4();  // the identity
  explicit VhDMatrix4(const VtCoordSystem& f);
  VtCoordSystem toFloat() const;
};

// out = a·b; out may be a or b.
void VhDMatrix4Multiply(VhDMatrix4& out, const VhDMatrix4& a, const VhDMatrix4& b);
// Laplace expansion along the first row, down to 2x2 minors.
double VhDMatrix4Determinant(const VhDMatrix4& a);
// The transposed cofactors over the determinant; out may be a. A singular
// matrix gives non-finite elements.
void VhDMatrix4Inverse(VhDMatrix4& out, const VhDMatrix4& a);
// out = v·M, four components.
void VhDMultiply4(double out[4], const double v[4], const VhDMatrix4& a);
