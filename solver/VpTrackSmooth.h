#pragma once
// Track smoothing: each coordinate of a glob track, as a function of the
// frame number, is fitted with the smoothest cubic Hermite spline (least
// bending energy plus a fitting weight) that stays within a tolerance band
// around the measured positions.

// Cubic Hermite basis on an interval of length L at τ in [0, 1].
struct VpHermiteBasis {
  VpHermiteBasis(double length, double tau);
  // p0·h00 + p1·h01 + m0·h10 + m1·h11.
  double evaluate(double m0, double p0, double p1, double m1) const;
  double h00, h01, h10, h11;
};

// One coordinate of one track of n > 2 samples; flags +1/−1 for values on
// the upper/lower band edge, 0 free.
void VpSmoothTrack(int n, const double* t, const double* y, int* flags, double* values, double* slopes,
                   double tolerance, double weight, int window, int overlap, bool verbose);
// Least-squares line; true (flags 0, the line's values and slopes) when every
// residual lies within the tolerance.
bool VpFitLineWithin(int n, const double* t, const double* y, int* flags, double* values, double* slopes,
                     double tolerance, double* intercept, double* slope);
// The constrained fit of normalised samples (an active-set method); returns
// its number of passes.
int VpFitTube(int n, const double* t, const double* y, double* values, double* slopes, int* flags,
              double tolerance, double weight, double* energyBefore, double* energyAfter);
// The slopes of least bending energy for given values.
void VpSplineSlopes(int n, const double* t, const double* values, double* slopes);
// LDLᵀ of a symmetric band matrix: matrix rows hold A(i, i + j) for
// j < halfBandwidth, factor rows D_i then L(i, i + j).
void VpBandFactor(int size, int halfBandwidth, double* const* matrix, double** factor);
// Multiplies the factor back; mismatches above 1e-10 go to standard error.
void VpCheckBandFactor(int size, int halfBandwidth, double* const* matrix, double* const* factor);
