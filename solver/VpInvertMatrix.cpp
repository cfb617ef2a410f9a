/*
 * Inverts small matrices by Gauss-Jordan elimination: each step that reduces the input towards the
 * identity is repeated on an identity matrix, which becomes the inverse. Rows are exchanged by
 * swapping pointers, so the caller's pointer array is reordered too. Full pivoting has its own
 * routine because it must also track columns; the other two share one.
 */
#include "solver/VpInvertMatrix.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

double** identity(int n) {
  double** r = static_cast<double**>(std::malloc(sizeof(double*) * (n > 0 ? n : 1)));
  for (int i = 0; i < n; ++i) {
    r[i] = static_cast<double*>(std::malloc(sizeof(double) * n));
    for (int j = 0; j < n; ++j) r[i][j] = i == j ? 1.0 : 0.0;
  }
  return r;
}

// With pivoting, the rows (0,2) and (4,0) are swapped first and then divided by 4 and 2, which
// gives the inverse rows (0,0.25) and (0.5,0).
double** invertRows(double** a, int n, bool pivot) {
  double** res = identity(n);
  for (int j = 0; j < n; ++j) {
    if (pivot) {
      int best = j;
      for (int r = j + 1; r < n; ++r)
        if (std::fabs(a[r][j]) > std::fabs(a[best][j])) best = r;
      std::swap(res[j], res[best]);
      std::swap(a[j], a[best]);
    }
    double p = a[j][j];
    for (int c = 0; c < n; ++c) res[j][c] /= p;
    // Column j is left as it is, here and in the elimination below, because no later step reads
    // it.
    for (int c = j + 1; c < n; ++c) a[j][c] /= p;
    for (int k = 0; k < n; ++k) {
      if (k == j) continue;
      double f = a[k][j];
      for (int c = 0; c < n; ++c) res[k][c] -= f * res[j][c];
      for (int c = j + 1; c < n; ++c) a[k][c] -= f * a[j][c];
    }
  }
  return res;
}

}  // namespace

double** VpInvertMatrix(double** a, int n) {
  double** res = identity(n);
  int* perm = static_cast<int*>(std::malloc(sizeof(int) * (n > 0 ? n : 1)));
  for (int i = 0; i < n; ++i) perm[i] = i;
  for (int j = 0; j < n; ++j) {
    int br = j, bl = j;
    double big = std::fabs(a[j][perm[j]]);
    for (int r = j; r < n; ++r)
      for (int l = j; l < n; ++l) {
        double v = std::fabs(a[r][perm[l]]);
        if (v > big) {
          big = v;
          br = r;
          bl = l;
        }
      }
    std::swap(res[j], res[br]);
    std::swap(a[j], a[br]);
    // Columns are exchanged only in perm; the data stays in place and is read through perm.
    std::swap(perm[j], perm[bl]);
    double p = a[j][perm[j]];
    for (int c = 0; c < n; ++c) res[j][c] /= p;
    for (int l = j + 1; l < n; ++l) a[j][perm[l]] /= p;
    for (int k = 0; k < n; ++k) {
      if (k == j) continue;
      double f = a[k][perm[j]];
      for (int c = 0; c < n; ++c) res[k][c] -= f * res[j][c];
      for (int l = j + 1; l < n; ++l) a[k][perm[l]] -= f * a[j][perm[l]];
    }
  }
  // Undo the column order: row perm[l] of the inverse is the result's row l.
  double** out = static_cast<double**>(std::malloc(sizeof(double*) * (n > 0 ? n : 1)));
  // For rows (1,4) and (2,0) the first pivot is 4 in column 1, so perm is {1,0} and res[0] =
  // (0.25,-0.125) becomes row 1.
  for (int l = 0; l < n; ++l) out[perm[l]] = res[l];
  // Frees the pointer block only; the rows now belong to out.
  std::free(res);
  std::free(perm);
  return out;
}

double** VpInvertMatrixPartial(double** rows, int n) { return invertRows(rows, n, true); }

double** VpInvertMatrixNoPivot(double** rows, int n) { return invertRows(rows, n, false); }

// n must be the size used for the inversion. Null is accepted.
void VpFreeMatrix(double** rows, int n) {
  if (!rows) return;
  for (int i = 0; i < n; ++i) std::free(rows[i]);
  std::free(rows);
}
