#pragma once
// Dense inversion of small square matrices given as n row pointers (rows may
// be longer than n; only the first n columns take part). Each routine
// consumes its input (entries overwritten, row pointers reordered) and
// returns a new matrix from malloc: n row blocks and the pointer block,
// freed with VpFreeMatrix or free() row by row. Nothing tests for
// singularity: a singular matrix gives non-finite entries.

// Gauss-Jordan elimination with full pivoting.
double** VpInvertMatrix(double** rows, int n);
// With partial (row) pivoting.
double** VpInvertMatrixPartial(double** rows, int n);
// Without pivoting: the pivot is always the diagonal entry.
double** VpInvertMatrixNoPivot(double** rows, int n);

// Frees a matrix that an inversion returned.
void VpFreeMatrix(double** rows, int n);
