// Double-precision 4x4 products and inverses.
#include "capture/VhDMatrix4.h"

namespace {

// Determinant of the n x n submatrix of the listed rows and columns, by
// expansion along its first row.
double subDeterminant(const VhDMatrix4& a, const int* rows, const int* cols, int n) {
  if (n == 1) return a.m[rows[0]][cols[0]];
  if (n == 2)
    return a.m[rows[0]][cols[0]] * a.m[rows[1]][cols[1]] - a.m[rows[0]][cols[1]] * a.m[rows[1]][cols[0]];
  double sum = 0;
  // sub receives cols without entry j, while rows + 1 drops the expanded row. Four slots suffice
  // because the callers start with n of 3 or 4.
  int sub[4];
  for (int j = 0; j < n; ++j) {
    for (int k = 0, o = 0; k < n; ++k)
      if (k != j) sub[o++] = cols[k];
    const double minor = subDeterminant(a, rows + 1, sub, n - 1);
    const double term = a.m[rows[0]][cols[j]] * minor;
    // The sign follows the position j within cols, not the column number: with cols {0, 2, 3},
    // column 2 sits at position 1 and its term is subtracted.
    sum = (j % 2 == 0) ? sum + term : sum - term;
  }
  return sum;
}

// Strikes row i and column j, then signs the remaining 3x3 determinant by the parity of i + j: (1,
// 2) is negated, (1, 3) is not.
double cofactor(const VhDMatrix4& a, int i, int j) {
  int rows[3], cols[3];
  for (int k = 0, o = 0; k < 4; ++k)
    if (k != i) rows[o++] = k;
  for (int k = 0, o = 0; k < 4; ++k)
    if (k != j) cols[o++] = k;
  const double minor = subDeterminant(a, rows, cols, 3);
  return ((i + j) % 2 == 0) ? minor : -minor;
}

}  // namespace

VhDMatrix4::VhDMatrix4() {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0 : 0.0;
}

VhDMatrix4::VhDMatrix4(const VtCoordSystem& f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = f.m[i][j];
}

VtCoordSystem VhDMatrix4::toFloat() const {
  VtCoordSystem f;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) f.m[i][j] = float(m[i][j]);
  return f;
}

void VhDMatrix4Multiply(VhDMatrix4& out, const VhDMatrix4& a, const VhDMatrix4& b) {
  // Built in a temporary because out may be a or b, whose elements are still needed after the
  // first one is stored.
  VhDMatrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] =
          a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  out = r;
}

double VhDMatrix4Determinant(const VhDMatrix4& a) {
  static const int all[4] = {0, 1, 2, 3};
  return subDeterminant(a, all, all, 4);
}

void VhDMatrix4Inverse(VhDMatrix4& out, const VhDMatrix4& a) {
  const double d = VhDMatrix4Determinant(a);
  // The swapped indices on r do the transposing; a must stay intact until the last cofactor is
  // taken, even when it is also out.
  VhDMatrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[j][i] = cofactor(a, i, j) / d;
  out = r;
}

void VhDMultiply4(double out[4], const double v[4], const VhDMatrix4& a) {
  // Each result needs all four old components, so the temporary lets out and v be the same array.
  double r[4];
  for (int j = 0; j < 4; ++j)
    r[j] = v[0] * a.m[0][j] + v[1] * a.m[1][j] + v[2] * a.m[2][j] + v[3] * a.m[3][j];
  for (int j = 0; j < 4; ++j) out[j] = r[j];
}
