/*
 * Carries out double-precision matrix arithmetic on plain element arrays, with both row-vector and
 * column-vector transforms. Products, transposes and transforms build their result in locals and
 * assign it last, which lets an output argument also be an input; element-wise operations need no
 * such local, because each element depends only on its own position. Inverse and adjugate both
 * work from a transposed copy and take its 3x3 minors through the recursive determinant.
 * Comparison, the NaN test and printing are templates on N that serve both matrix sizes.
 */
#include "toolkit/math/VtMatrix4d.h"

#include "toolkit/math/VtCoordSystem.h"

#include <cmath>
#include <iomanip>
#include <ostream>
#include <utility>

// Both constants come from constexpr constructors, so they are set before any dynamic initialiser
// runs and other static objects may read them during start-up.
const VtMatrix3d VtMatrix3d::identity;
const VtMatrix4d VtMatrix4d::identity;

// VtDMatrix4Multiply calls through this pointer without a null test. A replacement must therefore
// be a real function and, like multiply, has to cope with result being a or b.
void (*VtMatrix4dMultiplyFunc)(VtMatrix4d& result, const VtMatrix4d& a,
                               const VtMatrix4d& b) = &VtMatrix4d::multiply;

namespace {

// Exact comparison without a tolerance: a NaN element makes a matrix unequal even to itself, while
// 0.0 and -0.0 count as equal.
template <int N>
bool allEqual(const double (&a)[N][N], const double (&b)[N][N]) {
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c)
      if (!(a[r][c] == b[r][c])) return false;
  return true;
}

// Only NaN fails the test. An infinite element passes, so a true result does not mean that the
// elements are finite.
template <int N>
bool noNaN(const double (&a)[N][N]) {
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c)
      if (std::isnan(a[r][c])) return false;
  return true;
}

template <int N>
void printMatrix(std::ostream& os, const double (&a)[N][N]) {
  os << "[\n";
  for (int r = 0; r < N; ++r) {
    if (r > 0) os << "\n ";
    os << "[";
    // setw holds for the next insertion only, so it is repeated for each element. Precision and
    // notation come from the stream's own state.
    for (int c = 0; c < N; ++c) os << std::setw(14) << a[r][c] << "  ";
    os << "]";
    os.flush();
  }
  os << "\n]";
  os.flush();
}

// Determinant of the n x n sub-matrix that the index lists select, by
// expansion along its first row.
double subDeterminant(const double (&a)[4][4], const int* rows, const int* cols, int n) {
  if (n == 1) return a[rows[0]][cols[0]];
  // Each level drops the first selected row by advancing rows, and column i by skipping it, so the
  // lists keep their order. For n = 2 the sum comes to a[r0][c0]·a[r1][c1] - a[r0][c1]·a[r1][c0].
  int subCols[4];
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    for (int k = 0, j = 0; k < n; ++k)
      if (k != i) subCols[j++] = cols[k];
    const double minor = subDeterminant(a, rows + 1, subCols, n - 1);
    // The sign follows the position i in the list, not the column number: with cols {0, 2, 3},
    // column 2 stands at i = 1 and is subtracted.
    sum += a[rows[0]][cols[i]] * ((i & 1) ? -minor : minor);
  }
  return sum;
}

double cofactorOf(const double (&a)[4][4], int r, int c) {
  // r and c must lie in 0..3, otherwise four indices would go into arrays of three. For r = 1, c =
  // 2 the lists are {0, 2, 3} and {0, 1, 3}, and the odd sum 3 negates the minor.
  int rows[3], cols[3];
  for (int k = 0, j = 0; k < 4; ++k)
    if (k != r) rows[j++] = k;
  for (int k = 0, j = 0; k < 4; ++k)
    if (k != c) cols[j++] = k;
  const double minor = subDeterminant(a, rows, cols, 3);
  return ((r + c) & 1) ? -minor : minor;
}

}  // namespace

// ---------------------------------------------------------------------------
// VtMatrix3d

VtMatrix3d& VtMatrix3d::setIdentity(double d) {
  *this = VtMatrix3d(d);
  return *this;
}

// Elements off the diagonal keep their values, whereas setIdentity replaces the whole matrix.
void VtMatrix3d::setDiagonal(double d) { m[0][0] = m[1][1] = m[2][2] = d; }

void VtMatrix3d::multiply(VtMatrix3d& result, const VtMatrix3d& a, const VtMatrix3d& b) {
  // When result is a, writing straight into it would overwrite row elements that the later columns
  // still need.
  VtMatrix3d t(0.0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      t.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c];
  result = t;
}

void VtMatrix3d::scale(VtMatrix3d& result, const VtMatrix3d& a, double s) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) result.m[r][c] = a.m[r][c] * s;
}

void VtMatrix3d::addScalar(VtMatrix3d& result, const VtMatrix3d& a, double s) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) result.m[r][c] = a.m[r][c] + s;
}

void VtMatrix3d::subtractScalar(VtMatrix3d& result, const VtMatrix3d& a, double s) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) result.m[r][c] = a.m[r][c] - s;
}

void VtMatrix3d::add(VtMatrix3d& result, const VtMatrix3d& a, const VtMatrix3d& b) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) result.m[r][c] = a.m[r][c] + b.m[r][c];
}

void VtMatrix3d::subtract(VtMatrix3d& result, const VtMatrix3d& a, const VtMatrix3d& b) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) result.m[r][c] = a.m[r][c] - b.m[r][c];
}

void VtMatrix3d::transpose(VtMatrix3d& result, const VtMatrix3d& a) {
  VtMatrix3d t(0.0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t.m[r][c] = a.m[c][r];
  result = t;
}

VtMatrix3d& VtMatrix3d::operator*=(double s) {
  scale(*this, *this, s);
  return *this;
}

VtMatrix3d& VtMatrix3d::operator+=(const VtMatrix3d& o) {
  add(*this, *this, o);
  return *this;
}

void VtMatrix3d::transposeInPlace() {
  // Starting c at r + 1 swaps each pair once; running over the full square would swap every pair
  // back again.
  for (int r = 0; r < 3; ++r)
    for (int c = r + 1; c < 3; ++c) std::swap(m[r][c], m[c][r]);
}

bool VtMatrix3d::operator==(const VtMatrix3d& o) const { return allEqual(m, o.m); }

bool VtMatrix3d::isValid() const { return noNaN(m); }

void VtMatrix3d::transformRow(VtPoint& out, const VtPoint& p, const VtMatrix3d& m) {
  // The sums are formed in double, so each component is rounded to float only once, at the end.
  const double x = p.x, y = p.y, z = p.z;
  double r[3];
  for (int c = 0; c < 3; ++c) r[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c];
  out = VtPoint(float(r[0]), float(r[1]), float(r[2]));
}

void VtMatrix3d::transformColumn(VtPoint& out, const VtMatrix3d& m, const VtPoint& p) {
  const double x = p.x, y = p.y, z = p.z;
  double r[3];
  for (int k = 0; k < 3; ++k) r[k] = m.m[k][0] * x + m.m[k][1] * y + m.m[k][2] * z;
  out = VtPoint(float(r[0]), float(r[1]), float(r[2]));
}

void VtMatrix3d::print(std::ostream& os) const { printMatrix(os, m); }

// ---------------------------------------------------------------------------
// VtMatrix4d

void VtMatrix4d::setDiagonal(double d) { m[0][0] = m[1][1] = m[2][2] = m[3][3] = d; }

void VtMatrix4d::multiply(VtMatrix4d& result, const VtMatrix4d& a, const VtMatrix4d& b) {
  VtMatrix4d t(0.0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      t.m[r][c] =
          a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
  result = t;
}

void VtMatrix4d::add(VtMatrix4d& result, const VtMatrix4d& a, const VtMatrix4d& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) result.m[r][c] = a.m[r][c] + b.m[r][c];
}

void VtMatrix4d::subtract(VtMatrix4d& result, const VtMatrix4d& a, const VtMatrix4d& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) result.m[r][c] = a.m[r][c] - b.m[r][c];
}

void VtMatrix4d::addScalar(VtMatrix4d& result, const VtMatrix4d& a, double s) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) result.m[r][c] = a.m[r][c] + s;
}

void VtMatrix4d::transpose(VtMatrix4d& result, const VtMatrix4d& a) {
  VtMatrix4d t(0.0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[r][c] = a.m[c][r];
  result = t;
}

VtMatrix4d& VtMatrix4d::operator*=(double s) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] *= s;
  return *this;
}

void VtMatrix4d::transposeInPlace() {
  for (int r = 0; r < 4; ++r)
    for (int c = r + 1; c < 4; ++c) std::swap(m[r][c], m[c][r]);
}

bool VtMatrix4d::operator==(const VtMatrix4d& o) const { return allEqual(m, o.m); }

bool VtMatrix4d::isValid() const { return noNaN(m); }

// The block is copied as it stands, so scale or shear held in it comes along with the rotation.
void VtMatrix4d::getRotation(VtMatrix3d& out) const {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.m[r][c] = m[r][c];
}

void VtMatrix4d::setRotation(const VtMatrix3d& rot) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = rot.m[r][c];
}

void VtMatrix4d::transformRow(VtVector4d& out, const VtVector4d& v, const VtMatrix4d& m) {
  VtVector4d t;
  for (int c = 0; c < 4; ++c)
    t.v[c] = v.v[0] * m.m[0][c] + v.v[1] * m.m[1][c] + v.v[2] * m.m[2][c] + v.v[3] * m.m[3][c];
  out = t;
}

void VtMatrix4d::transformColumn(VtVector4d& out, const VtMatrix4d& m, const VtVector4d& v) {
  VtVector4d t;
  for (int r = 0; r < 4; ++r)
    t.v[r] = m.m[r][0] * v.v[0] + m.m[r][1] * v.v[1] + m.m[r][2] * v.v[2] + m.m[r][3] * v.v[3];
  out = t;
}

void VtMatrix4d::transformPoint(VtPoint& out, const VtPoint& p, const VtMatrix4d& m) {
  const double x = p.x, y = p.y, z = p.z;
  // w is the fourth component of the product. A column 3 of (0, 0, 0, 1) gives w = 1, and the
  // divide changes nothing; an identity with m[3][3] = 2 turns (4, 6, 8) into (2, 3, 4).
  const double w = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
  double r[3];
  for (int c = 0; c < 3; ++c) r[c] = (x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c]) / w;
  out = VtPoint(float(r[0]), float(r[1]), float(r[2]));
}

void VtMatrix4d::transformPointColumn(VtPoint& out, const VtMatrix4d& m, const VtPoint& p) {
  const double x = p.x, y = p.y, z = p.z;
  // Here row 3 supplies w and column 3 the translation, the mirror image of transformPoint.
  const double w = m.m[3][0] * x + m.m[3][1] * y + m.m[3][2] * z + m.m[3][3];
  double r[3];
  for (int k = 0; k < 3; ++k) r[k] = (m.m[k][0] * x + m.m[k][1] * y + m.m[k][2] * z + m.m[k][3]) / w;
  out = VtPoint(float(r[0]), float(r[1]), float(r[2]));
}

double VtMatrix4d::determinant() const {
  static const int all[4] = {0, 1, 2, 3};
  return subDeterminant(m, all, all, 4);
}

double VtMatrix4d::cofactor(int r, int c) const { return cofactorOf(m, r, c); }

void VtMatrix4d::inverse(VtMatrix4d& result, const VtMatrix4d& a) {
  // a is read completely before result is written, which is why invert can pass the same matrix
  // twice.
  const double d = a.determinant();
  VtMatrix4d t;
  transpose(t, a);
  VtMatrix4d inv(0.0);
  // The cofactor of the transpose at (i, j) is that of a at (j, i), as the inverse requires. With
  // 2 on the diagonal and 0 elsewhere, a diagonal cofactor is 8 and d is 16, giving 0.5.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) inv.m[i][j] = cofactorOf(t.m, i, j) / d;
  result = inv;
}

void VtMatrix4d::invert() { inverse(*this, *this); }

void VtMatrix4d::adjugate() {
  // The cofactors read this copy, so overwriting m one element at a time does not disturb those
  // still to come. There is no division, so a determinant of 0 needs no special case.
  VtMatrix4d t;
  transpose(t, *this);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = cofactorOf(t.m, i, j);
}

void VtMatrix4d::print(std::ostream& os) const { printMatrix(os, m); }

double VtAngleFromSine(double s, double c) {
  // The clamp keeps asin within its domain when rounding has pushed the sine just past 1. For s =
  // 0.5 the result is about 0.524, or about 2.618 when c is negative; the size of c plays no part.
  if (s > 1.0) s = 1.0;
  if (s < -1.0) s = -1.0;
  const double a = std::asin(s);
  return c < 0.0 ? 3.141592653589793 - a : a;
}

VtMatrix4d VtMatrix4dFromCoordSystem(const VtCoordSystem& f) {
  VtMatrix4d d;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) d.m[i][j] = f.m[i][j];
  return d;
}

VtCoordSystem VtMatrix4dToCoordSystem(const VtMatrix4d& d) {
  // Narrowing rounds each element to float. Values that were only widened by
  // VtMatrix4dFromCoordSystem come back unchanged.
  VtCoordSystem f;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) f.m[i][j] = float(d.m[i][j]);
  return f;
}
