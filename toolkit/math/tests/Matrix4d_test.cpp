/*
 * Tests the 3×3 and 4×4 double matrices mostly through relations that must hold for any matrix,
 * such as a matrix times its inverse being the identity, with hand-computed cases beside them.
 * Seeded random matrices supply the general input. Several tests pass the same object as source
 * and result, because the static operations promise to work in place. Points are treated as rows
 * unless a function says column, so translation sits in row 3.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtMatrix4d.h"

namespace {

class Matrix4dTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

// A seed gives the same matrix on each call within a build. The distribution's exact values may
// differ between standard libraries, so the tests compare results with each other and not with
// stored numbers.
VtMatrix4d randomMatrix(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-3, 3);
  VtMatrix4d m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = u(rng);
  return m;
}

// The largest absolute difference of any one element, so a single tolerance bounds the whole
// matrix.
double maxDifference(const VtMatrix4d& a, const VtMatrix4d& b) {
  double d = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) d = std::fmax(d, std::fabs(a[r][c] - b[r][c]));
  return d;
}

TEST_F(Matrix4dTest, InverseAndAdjugate) {
  VtMatrix4d inv;
  VtMatrix4d::inverse(inv, VtMatrix4d::identity);
  EXPECT_EQ(inv, VtMatrix4d::identity);

  for (unsigned seed = 1; seed <= 20; ++seed) {
    const VtMatrix4d a = randomMatrix(seed);
    const double d = a.determinant();
    VtMatrix4d::inverse(inv, a);
    VtMatrix4d product;
    VtMatrix4d::multiply(product, a, inv);
    EXPECT_LT(maxDifference(product, VtMatrix4d::identity), 1e-9) << seed;

    // The adjugate is the determinant times the inverse.
    VtMatrix4d adj = a;
    adj.adjugate();
    VtMatrix4d scaled = inv;
    scaled *= d;
    // The adjugate's entries grow with the determinant, so the tolerance grows with it but does
    // not drop below 1e-9.
    EXPECT_LT(maxDifference(adj, scaled), 1e-9 * std::fmax(1.0, std::fabs(d))) << seed;

    // Twice inverted in place is the matrix again; the source of inverse stays.
    VtMatrix4d twice = a;
    twice.invert();
    twice.invert();
    EXPECT_LT(maxDifference(twice, a), 1e-9) << seed;
    VtMatrix4d alias = a;
    // Source and result are one object here, so the inverse must finish reading before it
    // overwrites an element.
    VtMatrix4d::inverse(alias, alias);
    EXPECT_LT(maxDifference(alias, inv), 1e-12) << seed;
  }

  // Row 2 is twice row 0, which makes the determinant zero, and with small whole numbers it comes
  // out exactly zero.
  VtMatrix4d singular;
  const double rowsOf[4][4] = {{1, 2, 3, 4}, {0, 1, -1, 2}, {2, 4, 6, 8}, {3, 0, 1, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) singular[r][c] = rowsOf[r][c];
  EXPECT_EQ(singular.determinant(), 0.0);
  VtMatrix4d::inverse(inv, singular);
  // Inverting a singular matrix leaves no finite element: a cofactor divided by zero is infinite,
  // or NaN if it is zero too. Callers that may meet such matrices have to test for it.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FALSE(std::isfinite(inv[r][c]));
}

TEST_F(Matrix4dTest, DeterminantAndCofactors) {
  // The scalar constructor fills the diagonal only, so 0.0 gives the zero matrix and 1.0 the
  // identity. The determinant is then the product 2·(-3)·0.5·4 = -12.
  VtMatrix4d d(0.0);
  d[0][0] = 2, d[1][1] = -3, d[2][2] = 0.5, d[3][3] = 4;
  EXPECT_DOUBLE_EQ(d.determinant(), -12.0);
  const VtMatrix4d a = randomMatrix(7);
  VtMatrix4d swapped = a;
  for (int c = 0; c < 4; ++c) std::swap(swapped[1][c], swapped[3][c]);
  EXPECT_NEAR(swapped.determinant(), -a.determinant(), 1e-12);
  // Expansion along any row by cofactors gives the determinant.
  for (int r = 0; r < 4; ++r) {
    double sum = 0;
    // The cofactor already carries its alternating sign, so the plain sum of products is the
    // determinant.
    for (int c = 0; c < 4; ++c) sum += a[r][c] * a.cofactor(r, c);
    EXPECT_NEAR(sum, a.determinant(), 1e-12) << r;
  }
}

TEST_F(Matrix4dTest, ValidityAndEquality) {
  VtMatrix3d m;
  EXPECT_TRUE(m.isValid());
  m[1][2] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(m.isValid());
  const VtMatrix3d n = m;
  // NaN is unequal to itself, so even an exact copy compares as different.
  EXPECT_FALSE(m == n);
  m[1][2] = std::numeric_limits<double>::infinity();
  // Validity means the absence of NaN; infinity passes.
  EXPECT_TRUE(m.isValid());
  VtMatrix4d q;
  q[3][0] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(q.isValid());
  EXPECT_FALSE(q == q);
  EXPECT_TRUE(VtMatrix4d::identity == VtMatrix4d(1.0));
}

TEST_F(Matrix4dTest, Transforms) {
  VtPoint out;
  VtMatrix4d::transformPoint(out, VtPoint(1, -2, 3), VtMatrix4d::identity);
  EXPECT_EQ(out.x, 1.0f);
  EXPECT_EQ(out.y, -2.0f);
  EXPECT_EQ(out.z, 3.0f);
  VtMatrix4d half;
  // A new matrix starts as the identity. With 2 in this corner the fourth coordinate becomes 2,
  // and the result is divided by it: (1, -2, 3) gives (0.5, -1, 1.5).
  half[3][3] = 2;  // fourth column (0, 0, 0, 2)
  VtMatrix4d::transformPoint(out, VtPoint(1, -2, 3), half);
  EXPECT_FLOAT_EQ(out.x, 0.5f);
  EXPECT_FLOAT_EQ(out.y, -1.0f);
  EXPECT_FLOAT_EQ(out.z, 1.5f);

  // Row form: translation in row 3; column form: in column 3.
  VtMatrix4d t;
  t[3][0] = 10, t[3][1] = 20, t[3][2] = 30;
  VtMatrix4d::transformPoint(out, VtPoint(1, 2, 3), t);
  EXPECT_FLOAT_EQ(out.x, 11.0f);
  EXPECT_FLOAT_EQ(out.z, 33.0f);
  VtMatrix4d tc;
  VtMatrix4d::transpose(tc, t);
  VtMatrix4d::transformPointColumn(out, tc, VtPoint(1, 2, 3));
  EXPECT_FLOAT_EQ(out.y, 22.0f);

  const VtMatrix4d a = randomMatrix(3);
  VtVector4d v(1, 2, 3, 4), row, col;
  VtMatrix4d::transformRow(row, v, a);
  VtMatrix4d at;
  VtMatrix4d::transpose(at, a);
  VtMatrix4d::transformColumn(col, at, v);
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(row[i], col[i]);
  // Element 2 of the row product is the vector times column 2 of the matrix.
  EXPECT_DOUBLE_EQ(row[2], 1 * a[0][2] + 2 * a[1][2] + 3 * a[2][2] + 4 * a[3][2]);
  // Every result element needs all four inputs, so writing v directly while reading it would spoil
  // the later ones.
  VtMatrix4d::transformRow(v, v, a);  // in place
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(v[i], row[i]);

  VtMatrix3d r;
  // One element off the diagonal tells the two forms apart: as a row, y = 1·2 + 1 = 3, as a
  // column, x = 1 + 2 = 3 and y stays 1.
  r[0][1] = 2;
  VtMatrix3d::transformRow(out, VtPoint(1, 1, 1), r);
  EXPECT_FLOAT_EQ(out.y, 3.0f);
  VtMatrix3d::transformColumn(out, r, VtPoint(1, 1, 1));
  EXPECT_FLOAT_EQ(out.x, 3.0f);
  EXPECT_FLOAT_EQ(out.y, 1.0f);

  VtMatrix4d withRotation = a;
  // Only the upper left 3×3 block is replaced, while the last row and column stay. The block is
  // stored as given, without being made orthogonal: r is a shear and comes back unchanged.
  withRotation.setRotation(r);
  VtMatrix3d back;
  withRotation.getRotation(back);
  EXPECT_EQ(back, r);
  EXPECT_EQ(withRotation[3][1], a[3][1]);
  EXPECT_EQ(withRotation[0][3], a[0][3]);
}

TEST_F(Matrix4dTest, ProductsMayAliasTheirOperands) {
  const VtMatrix4d a = randomMatrix(11), b = randomMatrix(12);
  VtMatrix4d expected;
  VtMatrix4d::multiply(expected, a, b);
  VtMatrix4d m = b;
  // The result is the right operand here and the left one in the 3×3 case below, so both orders of
  // aliasing are covered.
  VtMatrix4d::multiply(m, a, m);
  EXPECT_EQ(m, expected);
  VtMatrix4d viaPointer;
  VtMatrix4dMultiplyFunc(viaPointer, a, b);
  EXPECT_EQ(viaPointer, expected);

  VtMatrix3d p, q;
  p[0][1] = 2, p[2][0] = -1;
  q[1][2] = 3, q[0][0] = 5;
  VtMatrix3d e3;
  VtMatrix3d::multiply(e3, p, q);
  VtMatrix3d m3 = p;
  VtMatrix3d::multiply(m3, m3, q);
  EXPECT_EQ(m3, e3);
  // Only one product contributes: p[0][1]·q[1][2] = 2·3 = 6.
  EXPECT_DOUBLE_EQ(e3[0][2], 6.0);

  // Scalars go to every element, not only the diagonal.
  VtMatrix3d s;
  VtMatrix3d::subtractScalar(s, VtMatrix3d::identity, 1);
  EXPECT_EQ(s[0][0], 0.0);
  EXPECT_EQ(s[0][1], -1.0);
  VtMatrix3d::addScalar(s, s, 1);
  EXPECT_EQ(s, VtMatrix3d::identity);
  // Adding the identity gives 2 on the diagonal and doubling gives 4, which is what the scalar
  // constructor builds.
  s += VtMatrix3d::identity;
  s *= 2;
  EXPECT_EQ(s, VtMatrix3d(4.0));
  VtMatrix3d tr = p;
  tr.transposeInPlace();
  EXPECT_DOUBLE_EQ(tr[1][0], 2.0);
  EXPECT_DOUBLE_EQ(tr[0][2], -1.0);
}

// The first argument is clamped to -1 to 1, and a negative second one selects π minus the arcsine:
// (-3, -1) becomes π + π/2 = 3π/2. NaN as the second argument compares false with zero and counts
// as not negative.
TEST_F(Matrix4dTest, AngleFromSine) {
  const double pi = 3.141592653589793;
  EXPECT_DOUBLE_EQ(VtAngleFromSine(2, 1), pi / 2);
  EXPECT_DOUBLE_EQ(VtAngleFromSine(0.5, -1), 5 * pi / 6);
  EXPECT_DOUBLE_EQ(VtAngleFromSine(-0.5, 1), -pi / 6);
  EXPECT_DOUBLE_EQ(VtAngleFromSine(-3, -1), 3 * pi / 2);
  EXPECT_DOUBLE_EQ(VtAngleFromSine(0.5, std::numeric_limits<double>::quiet_NaN()), pi / 6);
}

TEST_F(Matrix4dTest, PrintsBracketedRows) {
  std::ostringstream os;
  VtMatrix3d::identity.print(os);
  // The first row starts at the margin and the later ones one space in. Nothing follows the
  // closing bracket, not even a newline.
  const std::string row0 = "[             1               0               0  ]";
  const std::string row1 = " [             0               1               0  ]";
  const std::string row2 = " [             0               0               1  ]";
  EXPECT_EQ(os.str(), "[\n" + row0 + "\n" + row1 + "\n" + row2 + "\n]");
  std::ostringstream os4;
  VtMatrix4d::identity.print(os4);
  int lines = 0;
  for (char c : os4.str()) lines += c == '\n';
  EXPECT_EQ(lines, 5);  // six lines: "[", four rows, "]"
}

}  // namespace
