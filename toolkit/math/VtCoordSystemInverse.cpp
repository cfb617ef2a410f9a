/*
 * Computes determinants, inverses and orthonormal repairs, and answers the shape tests of
 * VtMatrix3 and VtCoordSystem. Determinant, minor and cofactor call one another on index lists
 * that shrink by one entry a round, and invert and makeAdjugate rest on them. The affine inverses
 * trade generality for less work: the rigid one transposes, setAffineInverse normalises the block
 * rows and hands over to the rigid one, and setGeneralAffineInverse inverts the 3x3 block by
 * cofactors. No mutable state is kept between calls.
 */
#include "toolkit/math/VtCoordSystemInverse.h"

#include <cmath>
#include <limits>

namespace {

const int kAllIndices[4] = {0, 1, 2, 3};

// For unit rows the dot product is the cosine of their angle, so 0.0001 allows about 0.006 degrees
// off a right angle. A not-a-number compares false and fails the test.
bool tiny(float dot) { return std::fabs(double(dot)) <= 0.0001; }

bool unitLength(const VtPoint& row) { return std::fabs(double(row.length()) - 1.0) < 0.0001; }

bool rowsOrthogonal(const VtPoint& a, const VtPoint& b, const VtPoint& c) {
  const VtPoint r0 = a / a.length(), r1 = b / b.length(), r2 = c / c.length();
  return tiny(r0.dot(r1)) && tiny(r0.dot(r2)) && tiny(r1.dot(r2));
}

VtPoint blockRow(const VtCoordSystem& m, int i) { return VtPoint(m.m[i][0], m.m[i][1], m.m[i][2]); }

// Compared without tolerance: a corner element of 0.99999 already fails.
bool affineColumn(const VtCoordSystem& m) {
  return m.m[0][3] == 0.0f && m.m[1][3] == 0.0f && m.m[2][3] == 0.0f && m.m[3][3] == 1.0f;
}

void resetColumnThree(VtCoordSystem& m) {
  m.m[0][3] = 0.0f;
  m.m[1][3] = 0.0f;
  m.m[2][3] = 0.0f;
  m.m[3][3] = 1.0f;
}

// Cofactors of the transposed matrix, optionally divided by det.
void transposedCofactors(VtCoordSystem& m, bool divide, float det) {
  // The cofactors of the transpose form the adjugate: out[i][j] is the cofactor of element (j, i)
  // of the incoming matrix. They collect in out because later cofactors still read m.
  m.transpose();
  float out[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const float c = VtSubCofactor(m, kAllIndices, kAllIndices, 4, i, j);
      out[i][j] = divide ? c / det : c;
    }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.m[i][j] = out[i][j];
}

}  // namespace

// ---- determinants

float VtMatrix3::determinant() const {
  const VtMatrix3& m = *this;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) +
         m[0][1] * (m[1][2] * m[2][0] - m[1][0] * m[2][2]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Keeps the remaining entries in order, on which the signs of the expansion depend. From {0, 1, 2,
// 3} with k = 1 it writes 0, 2, 3. A k outside the list drops nothing, so out then receives all n
// entries.
void VtCopyIndicesExcept(int* out, const int* list, int n, int k) {
  int o = 0;
  for (int i = 0; i < n; ++i)
    if (i != k) out[o++] = list[i];
}

float VtSubDeterminant(const float m[16], const int* rows, const int* cols, int n) {
  if (n <= 0) return 1.0f;
  // The lists hold at most four indices of a 4x4 matrix.
  if (n > 4) return std::numeric_limits<float>::quiet_NaN();
  if (n == 1) return m[4 * rows[0] + cols[0]];
  float sum = 0.0f;
  // Each round drops the first row and column k of the lists, so the recursion through
  // VtSubCofactor ends at n = 1. For n = 2 the sum is m00·m11 - m01·m10, the minus coming from the
  // odd position k = 1.
  for (int k = 0; k < n; ++k) sum += m[4 * rows[0] + cols[k]] * VtSubCofactor(m, rows, cols, n, 0, k);
  return sum;
}

float VtSubMinor(const float m[16], const int* rows, const int* cols, int n, int r, int c) {
  // r and c are positions in the lists, not matrix indices. A single entry leaves the empty
  // determinant, 1. An n above 4 has to stop here, before the four-entry arrays below would be
  // overrun.
  if (n <= 1 || n > 4) return n == 1 ? 1.0f : std::numeric_limits<float>::quiet_NaN();
  int subRows[4], subCols[4];
  VtCopyIndicesExcept(subRows, rows, n, r);
  VtCopyIndicesExcept(subCols, cols, n, c);
  return VtSubDeterminant(m, subRows, subCols, n - 1);
}

float VtSubCofactor(const float m[16], const int* rows, const int* cols, int n, int r, int c) {
  const float minor = VtSubMinor(m, rows, cols, n, r, c);
  return (r + c) % 2 != 0 ? -minor : minor;
}

float VtSubDeterminant(const VtCoordSystem& m, const int* rows, const int* cols, int n) {
  return VtSubDeterminant(m.data(), rows, cols, n);
}

float VtSubMinor(const VtCoordSystem& m, const int* rows, const int* cols, int n, int r, int c) {
  return VtSubMinor(m.data(), rows, cols, n, r, c);
}

float VtSubCofactor(const VtCoordSystem& m, const int* rows, const int* cols, int n, int r, int c) {
  return VtSubCofactor(m.data(), rows, cols, n, r, c);
}

float VtMatrix4Determinant(const float m[16]) { return VtSubDeterminant(m, kAllIndices, kAllIndices, 4); }

float VtMatrix4Cofactor(const float m[16], int i, int j) {
  return VtSubCofactor(m, kAllIndices, kAllIndices, 4, i, j);
}

// ---- 3x3 inverses

void VtMatrix3Inverse(VtMatrix3& out, const VtMatrix3& m) {
  const float det = m.determinant();
  const VtMatrix3 a = m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Taking the next two indices cyclically builds the cofactor sign into the order of the
      // factors. For i = 0, j = 1 the rows are 2, 0 and the columns 1, 2, giving a21·a02 -
      // a01·a22, which is already the negated minor.
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3, i1 = (i + 1) % 3, i2 = (i + 2) % 3;
      out[i][j] = (a[j1][i1] * a[j2][i2] - a[j2][i1] * a[j1][i2]) / det;
    }
}

void VtMatrix3OrthogonalRowsInverse(VtMatrix3& out, const VtMatrix3& m) {
  // With M = D·R, where D holds the row lengths and R the unit rows, the inverse is Rᵀ·D⁻¹; the
  // lengths therefore return on the columns, after the transpose. A first row (2, 0, 0) becomes
  // (1, 0, 0) and ends as 0.5 in column 0.
  const float l0 = m.row[0].length(), l1 = m.row[1].length(), l2 = m.row[2].length();
  VtMatrix3 r = m;
  r.row[0] /= l0;
  r.row[1] /= l1;
  r.row[2] /= l2;
  r.transpose();
  r.postScale(1.0f / l0, 1.0f / l1, 1.0f / l2);
  out = r;
}

void VtMatrix3OrthogonalRowsInverse(VtMatrix3& m) { VtMatrix3OrthogonalRowsInverse(m, m); }

// ---- repairs

void VtMatrix3PolarOrthonormalize(VtMatrix3& m) {
  // Binomial coefficients of (1 + x)^(-1/2) from the x term on; the leading 1 is the identity that
  // s starts from.
  static const float kSeries[9] = {-1.0f / 2,      3.0f / 8,        -5.0f / 16,
                                   35.0f / 128,    -63.0f / 256,    231.0f / 1024,
                                   -429.0f / 2048, 6435.0f / 32768, -12155.0f / 65536};
  VtMatrix3 x, mt;
  VtMatrix3Transpose(mt, m);
  VtMatrix3Multiply(x, mt, m);
  VtMatrix3Subtract(x, x, VtMatrix3::identity);
  VtMatrix3 s = VtMatrix3::identity, p = VtMatrix3::identity, term;
  for (float c : kSeries) {
    VtMatrix3Multiply(p, p, x);
    VtMatrix3Scale(term, p, c);
    VtMatrix3Add(s, s, term);
  }
  VtMatrix3Multiply(m, m, s);
}

void VtMatrix3RepairRotation(VtMatrix3& m) {
  VtMatrix3 r = m;
  for (int pass = 0; pass < 2; ++pass) {
    for (VtPoint& row : r.row) row /= row.length();
    for (int j = 0; j < 3; ++j) {
      const float len = std::sqrt(r[0][j] * r[0][j] + r[1][j] * r[1][j] + r[2][j] * r[2][j]);
      for (int i = 0; i < 3; ++i) r[i][j] /= len;
    }
    // Copies, so that all three averages use the rows from before this step. For a right-handed
    // orthonormal block b × c equals a and nothing changes; for a left-handed one the two terms
    // would cancel, so the input must be right-handed.
    const VtPoint a = r.row[0], b = r.row[1], c = r.row[2];
    r.row[0] = (a + VtCross(b, c)) / 2.0f;
    r.row[1] = (b + VtCross(c, a)) / 2.0f;
    r.row[2] = (c + VtCross(a, b)) / 2.0f;
  }
  m = r;
}

// ---- tests

bool VtMatrix3::isOrthogonal() const { return rowsOrthogonal(row[0], row[1], row[2]); }

bool VtMatrix3::hasUnitRows() const { return unitLength(row[0]) && unitLength(row[1]) && unitLength(row[2]); }

// The triple product is the determinant, so a zero or not-a-number determinant answers false.
bool VtMatrix3::isRightHanded() const { return VtCross(row[0], row[1]).dot(row[2]) > 0.0f; }

bool VtCoordSystem::isOrthogonal() const {
  return rowsOrthogonal(blockRow(*this, 0), blockRow(*this, 1), blockRow(*this, 2));
}

bool VtCoordSystem::hasUnitRows() const {
  return affineColumn(*this) && unitLength(blockRow(*this, 0)) && unitLength(blockRow(*this, 1)) &&
         unitLength(blockRow(*this, 2));
}

bool VtCoordSystem::isAffine() const { return isValid() && affineColumn(*this); }

// ---- 4x4 inverses

void VtCoordSystem::setInverse(const VtCoordSystem& other) {
  // All sixteen elements are read before the first write, which is what lets other be this matrix.
  const float m00 = other.m[0][0], m01 = other.m[0][1], m02 = other.m[0][2], m03 = other.m[0][3];
  const float m10 = other.m[1][0], m11 = other.m[1][1], m12 = other.m[1][2], m13 = other.m[1][3];
  const float m20 = other.m[2][0], m21 = other.m[2][1], m22 = other.m[2][2], m23 = other.m[2][3];
  const float m30 = other.m[3][0], m31 = other.m[3][1], m32 = other.m[3][2], m33 = other.m[3][3];

  // s0..s5 are the 2x2 minors of rows 0 and 1, c0..c5 those of rows 2 and 3. Each s pairs with the
  // c of the two columns it leaves out, as s0 (columns 0, 1) with c5 (columns 2, 3). For diag(2,
  // 2, 2, 1), s0 = 4 and c5 = 2 give det = 8, and m[0][0] = 2·2/8 = 0.5.
  const float s0 = m00 * m11 - m01 * m10;
  const float s1 = m00 * m12 - m02 * m10;
  const float s2 = m00 * m13 - m03 * m10;
  const float s3 = m01 * m12 - m02 * m11;
  const float s4 = m01 * m13 - m03 * m11;
  const float s5 = m02 * m13 - m03 * m12;
  const float c5 = m22 * m33 - m23 * m32;
  const float c4 = m21 * m33 - m23 * m31;
  const float c3 = m21 * m32 - m22 * m31;
  const float c2 = m20 * m33 - m23 * m30;
  const float c1 = m20 * m32 - m22 * m30;
  const float c0 = m20 * m31 - m21 * m30;
  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;

  m[0][0] = (m11 * c5 - m12 * c4 + m13 * c3) / det;
  m[0][1] = (m02 * c4 - m01 * c5 - m03 * c3) / det;
  m[0][2] = (m31 * s5 - m32 * s4 + m33 * s3) / det;
  m[0][3] = (m22 * s4 - m21 * s5 - m23 * s3) / det;
  m[1][0] = (-m10 * c5 + m12 * c2 - m13 * c1) / det;
  m[1][1] = (m00 * c5 - m02 * c2 + m03 * c1) / det;
  m[1][2] = (-m30 * s5 + m32 * s2 - m33 * s1) / det;
  m[1][3] = (m20 * s5 - m22 * s2 + m23 * s1) / det;
  m[2][0] = (m10 * c4 - m11 * c2 + m13 * c0) / det;
  m[2][1] = (m01 * c2 - m00 * c4 - m03 * c0) / det;
  m[2][2] = (m30 * s4 - m31 * s2 + m33 * s0) / det;
  m[2][3] = (m21 * s2 - m20 * s4 - m23 * s0) / det;
  m[3][0] = (-m10 * c3 + m11 * c1 - m12 * c0) / det;
  m[3][1] = (m00 * c3 - m01 * c1 + m02 * c0) / det;
  m[3][2] = (-m30 * s3 + m31 * s1 - m32 * s0) / det;
  m[3][3] = (m20 * s3 - m21 * s1 + m22 * s0) / det;
}

void VtCoordSystem::invert() {
  // Taken first, because transposedCofactors overwrites the matrix.
  const float det = VtSubDeterminant(*this, kAllIndices, kAllIndices, 4);
  transposedCofactors(*this, true, det);
}

// With no division this also stays finite for a singular matrix of moderate finite elements;
// otherwise it is the inverse times the determinant.
void VtCoordSystem::makeAdjugate() { transposedCofactors(*this, false, 1.0f); }

void VtCoordSystem::setRigidInverse(const VtCoordSystem& other) {
  const VtCoordSystem src = other;
  const float tx = src.m[3][0], ty = src.m[3][1], tz = src.m[3][2];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = src.m[j][i];
  // From p' = p·R + t follows p = p'·Rᵀ - t·Rᵀ, so element i is minus the dot product of t with
  // row i of R. The copy src keeps this right when other is this matrix.
  for (int i = 0; i < 3; ++i) m[3][i] = -(tx * src.m[i][0] + ty * src.m[i][1] + tz * src.m[i][2]);
  resetColumnThree(*this);
}

void VtCoordSystem::setAffineInverse(const VtCoordSystem& other) {
  const float l0 = blockRow(other, 0).length();
  const float l1 = blockRow(other, 1).length();
  const float l2 = blockRow(other, 2).length();
  *this = other;
  // Only the block is divided, not the translation. The final postScale shortens the translation
  // too: with row lengths 2 along the axes and t = (4, 0, 0), the rigid step gives -4 and the
  // scale makes it -2, so 6 maps back to 6·0.5 - 2 = 1.
  const float len[3] = {l0, l1, l2};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] /= len[i];
  setRigidInverse(*this);
  postScale(1.0f / l0, 1.0f / l1, 1.0f / l2);
}

void VtCoordSystem::setGeneralAffineInverse(const VtCoordSystem& other) {
  VtMatrix3 block;
  other.getRotation(block);
  VtMatrix3Inverse(block, block);
  // Fetched before this matrix is written, since other may be the same object.
  VtPoint t = other.getTranslation();
  t *= block;
  setRotation(block);
  setTranslation(-t);
  resetColumnThree(*this);
}

void VtCoordSystem::orthonormalizeRotation() {
  VtMatrix3 block;
  getRotation(block);
  VtMatrix3PolarOrthonormalize(block);
  setRotation(block);
}
