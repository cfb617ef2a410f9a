/*
 * These tests check the solver's arithmetic: vectors of any length, 3D vectors and matrices,
 * frames, joint transforms and matrix inversion. Expected values are worked out by hand or come
 * from a second route to the same result, such as a product followed by its inverse. Rotations
 * hold the local axes in their rows, so a local point goes to the outer system through the
 * transpose plus the translation. Exact comparisons stand where no rounding may occur, and small
 * tolerances elsewhere.
 */
#include "solver/VpVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "motion/VaFrame.h"
#include "solver/VpFrame.h"
#include "solver/VpInvertMatrix.h"
#include "solver/VpRotation.h"
#include "solver/VpTransform.h"
#include "toolkit/VtList.h"

namespace {

VpMatrix3 rows(VpPosVector a, VpPosVector b, VpPosVector c) {
  VpMatrix3 m;
  m.setRow(0, a);
  m.setRow(1, b);
  m.setRow(2, c);
  return m;
}

void expectNear(const VpPosVector& a, const VpPosVector& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// A tolerance of 0 demands equal elements, which suits results that must come from the very same
// operations.
void expectNear(const VpMatrix3& a, const VpMatrix3& b, double tol) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << i << "," << j;
}

TEST(VpVector, EmptyVectorIsInert) {
  VpVector v;
  EXPECT_EQ(nullptr, v.items);
  EXPECT_EQ(0.0, v.dot(v));
  EXPECT_EQ(0.0, v.norm());
  // A zero length must come back as 0 without a division by it.
  EXPECT_EQ(0.0, v.normalize());
  std::ostringstream out;
  v.print(out);
  EXPECT_EQ("0\n", out.str());

  VpVector full(3);
  full[0] = 1;
  full = v;
  EXPECT_EQ(0u, full.count);
  EXPECT_NE(nullptr, full.items);  // an empty block, not none
}

TEST(VpVector, ArithmeticResizeAndPrint) {
  VpVector v(3);
  double vals[] = {3.0, 0.0, 4.0};
  v.assignFrom(vals);
  // The return value is the length before scaling: the root of 9 + 16 is 5, which leaves 0.6 and
  // 0.8.
  EXPECT_EQ(5.0, v.normalize());
  EXPECT_DOUBLE_EQ(0.6, v[0]);
  EXPECT_DOUBLE_EQ(0.8, v[2]);
  VpVector w(v);
  w.add(v);
  w.subtract(v);
  w.scale(2.0);
  // Adding and subtracting v cancel out, so w is 2v, and its product with the unit vector v is 2.
  EXPECT_DOUBLE_EQ(2.0, w.dot(v));
  // Resizing to the same count still clears the elements.
  w.resize(3);
  EXPECT_EQ(0.0, w[0]);
  EXPECT_EQ(0.0, w[2]);

  VpVector p(2);
  p[0] = 1.0 / 3.0;
  p[1] = -2;
  std::ostringstream out;
  out.precision(3);
  p.print(out);
  // After the count comes a line for each value with its index from 1. The digits don't follow the
  // stream's precision of 3, which must be back in place afterwards.
  EXPECT_EQ("2\n0.33333333333333  1\n-2  2", out.str());
  EXPECT_EQ(3, out.precision());
  const double rmsIn[] = {3.0, 4.0};
  // The mean of 9 and 16 is 12.5.
  EXPECT_DOUBLE_EQ(std::sqrt(12.5), VpRms(2, rmsIn));
}

TEST(VpPosVector, NormalizeAndPrint) {
  VpPosVector v(3, 0, 4);
  // Unlike VpVector, this returns a status instead of the length: 0 when scaled, -1 for a zero
  // vector, which stays as it was.
  EXPECT_EQ(0, v.normalize());
  expectNear(v, VpPosVector(0.6, 0, 0.8), 1e-15);
  VpPosVector z(0, 0, 0);
  EXPECT_EQ(-1, z.normalize());
  EXPECT_EQ(0.0, z.x);
  std::ostringstream out;
  VpPosVector(0.1, -2, 1.0 / 3).print(out);
  EXPECT_EQ("0.1  -2  0.3333333333333333", out.str());
}

TEST(VpMatrix3, ProductsAndMaps) {
  VpMatrix3 r = VpAxisRotation(0, 0.4), s = VpAxisRotation(1, -1.2);
  VpMatrix3 rs;
  VpMultiply(rs, r, s);
  VpMatrix3 a = r;
  // rightMultiply gives a·s and leftMultiply gives r·a, so both routes must reach r·s exactly.
  a.rightMultiply(s);
  expectNear(a, rs, 0);
  a = s;
  a.leftMultiply(r);
  expectNear(a, rs, 0);

  VpPosVector p(0.3, -1, 2);
  // The transpose of a rotation is its inverse, so the two mappings cancel.
  expectNear(rs.times(rs.transposeTimes(p)), p, 1e-15);
  VpPosVector t(1, 2, 3);
  // The product is added to what t already holds.
  rs.transposeTimesAdd(p, t);
  expectNear(t, rs.transposeTimes(p) + VpPosVector(1, 2, 3), 1e-15);

  // A·I·Aᵀ is the identity for a rotation.
  VpMatrix3 id;
  id.setIdentity();
  id.conjugate(rs);
  VpMatrix3 e;
  e.setIdentity();
  expectNear(id, e, 1e-15);

  VpMatrix3 c;
  c.setIdentity();
  // Each column is replaced by p × column. Starting from the identity, column j becomes p × the
  // unit vector j.
  c.crossColumns(p);
  for (int j = 0; j < 3; ++j) {
    VpPosVector unit(0, 0, 0);
    unit[j] = 1;
    expectNear(c.column(j), VpCross(p, unit), 0);
  }
  c.setIdentity();
  c.crossRows(p);
  expectNear(c.row(1), VpCross(p, VpPosVector(0, 1, 0)), 0);

  VpMatrix3 scaled = rows(VpPosVector(2, 0, 0), VpPosVector(0, 0, 3), VpPosVector(0, -4, 0));
  // The result holds the factors that build the vector from the rows: 1·(2, 0, 0) + 2·(0, 0, 3) +
  // 2·(0, -4, 0) = (2, -8, 6). The rows are orthogonal but not of unit length.
  expectNear(scaled.rowCoordinates(VpPosVector(2, -8, 6)), VpPosVector(1, 2, 2), 1e-15);
}

TEST(VpMatrix3, MoveMassSymmetricAndNeutral) {
  VpMatrix3 m;
  // The arguments run along the upper triangle: xx, xy, xz, yy, yz, zz.
  m.setSymmetric(1, 0.1, 0.2, 2, 0.3, 3);
  m.m[1][0] = 99;  // not symmetric on entry
  VpPosVector p(1, 2, 3);
  // Moving a mass from a point to the same point must leave the diagonal alone, while the result
  // comes out symmetric despite the 99.
  m.moveMass(p, p, 2.0);
  EXPECT_NEAR(1.0, m.m[0][0], 1e-14);
  EXPECT_NEAR(2.0, m.m[1][1], 1e-14);
  EXPECT_NEAR(3.0, m.m[2][2], 1e-14);
  EXPECT_EQ(m.m[0][1], m.m[1][0]);
  EXPECT_EQ(m.m[1][2], m.m[2][1]);
  EXPECT_EQ(m.m[2][0], m.m[0][2]);

  m.zero();
  // A mass of 1 moved one unit along x adds 1·1² to the inertia about y and nothing about x.
  m.moveMass(VpPosVector(0, 0, 0), VpPosVector(1, 0, 0), 1.0);
  EXPECT_EQ(0.0, m.m[0][0]);
  EXPECT_EQ(1.0, m.m[1][1]);
}

TEST(VpMatrix3, PrintForms) {
  VpMatrix3 m = rows(VpPosVector(1, 2, 3), VpPosVector(4, 5, 6), VpPosVector(7, 8, 9.5));
  std::ostringstream a, b;
  m.print(a);
  m.printPlain(b);
  EXPECT_EQ("1  2  3\n4  5  6\n7  8  9.5", a.str());
  EXPECT_EQ(a.str(), b.str());
}

TEST(VpFrame, ComposeInvertAndMap) {
  VpMatrix3 r = VpAxisRotation(2, 0.7);
  r.leftMultiply(VpAxisRotation(0, -0.3));
  VpFrame f(r, 1, -2, 3);

  VpFrame g = f;
  // The appended frame acts after f, in the outer system, so its offset is added without being
  // turned by r: 3 + 5 = 8.
  g.append(VpFrame(0, 0, 5));
  EXPECT_EQ(1, g.hasRotation);
  expectNear(g.rotation, r, 0);
  expectNear(g.translation, VpPosVector(1, -2, 8), 0);

  VpFrame d;
  // Appending a rotation to a default frame must also raise hasRotation; two pure translations
  // below leave it 0.
  d.append(VpFrame(r));
  EXPECT_EQ(1, d.hasRotation);
  expectNear(d.rotation, r, 0);

  VpFrame pure(1, 2, 3);
  pure.append(VpFrame(4, 5, 6));
  EXPECT_EQ(0, pure.hasRotation);
  expectNear(pure.translation, VpPosVector(5, 7, 9), 0);

  VpFrame inv = f;
  inv.invert();
  VpFrame both = f;
  // A frame followed by its inverse maps points to themselves.
  both.append(inv);
  VpMatrix3 e;
  e.setIdentity();
  expectNear(both.rotation, e, 1e-15);
  expectNear(both.translation, VpPosVector(0, 0, 0), 1e-15);
  inv.invert();
  expectNear(inv.rotation, r, 1e-15);
  expectNear(inv.translation, f.translation, 1e-15);

  // w is p taken to the outer system, which toLocal has to undo.
  VpPosVector p(0.5, 0.25, -1), w = r.transposeTimes(p) + f.translation, back;
  VpFrame::toLocal(back, f, w);
  expectNear(back, p, 1e-15);

  // Rows of length 2 scale the point on the way out, so toLocalScaled must divide that scale away
  // to get p back.
  VpMatrix3 r2 = r;
  for (auto& row : r2.m)
    for (double& v : row) v *= 2;
  VpFrame f2(r2, 1, -2, 3);
  VpFrame::toLocalScaled(back, f2, r2.transposeTimes(p) + f2.translation);
  expectNear(back, p, 1e-15);

  std::ostringstream out;
  // A frame without rotation still prints the identity rows ahead of its translation.
  VpFrame(0.5, 0, -1).print(out);
  EXPECT_EQ("1  0  0\n0  1  0\n0  0  1\n0.5  0  -1", out.str());
}

TEST(VpTransform, ValueAndPrint) {
  // Kind 0 translates and 1 rotates. A positive varRef names one variable; a negative one, -n,
  // means n coefficients, the constant first and then one for each of n - 1 ids. So -1 is a bare
  // constant.
  struct Case {
    int kind, axis, varRef;
    std::vector<unsigned> ids;
    std::vector<double> coefs;
    std::string printed;
  };
  // Axis 7 is outside 0 to 2 and prints as Z.
  const Case cases[] = {
      {1, 1, -2, {3}, {0.5, 2}, "Rotate     YAxis  -2\n0.5\n3  2"},
      {0, 0, -1, {}, {0.25}, "Translate  XAxis  -1\n0.25"},
      {0, 7, 4, {}, {}, "Translate  ZAxis  4"},
      {1, 2, -3, {2, 5}, {1, 0.5, -1}, "Rotate     ZAxis  -3\n1\n2  0.5\n5  -1"},
  };
  for (const Case& c : cases) {
    VpTransform t(c.kind, c.axis, c.varRef, c.ids.data(), c.coefs.data());
    std::ostringstream out;
    t.print(out);
    EXPECT_EQ(c.printed, out.str());
    VpTransform copy(t);
    std::ostringstream again;
    copy.print(again);
    EXPECT_EQ(c.printed, again.str());
  }

  VpVector x(5);
  x[1] = 4;
  x[4] = 3;
  const unsigned ids[] = {2, 5};
  const double coefs[] = {1, 0.5, -1};
  VpTransform comb(1, 2, -3, ids, coefs);
  // Ids count from 1, so 2 and 5 read x[1] and x[4]: 1 + 0.5·4 - 1·3 = 0.
  EXPECT_EQ(0.0, comb.value(x));
  const double quarter[] = {0.25};
  VpTransform constant(0, 0, -1, nullptr, quarter);
  EXPECT_EQ(0.25, constant.value(x));
  constant.setVariable(-3, ids, coefs);
  EXPECT_EQ(0.0, constant.value(x));
  // A single variable needs no coefficients or ids, so both pointers must be null again.
  constant.setVariable(2);
  EXPECT_EQ(nullptr, constant.coefficients);
  EXPECT_EQ(nullptr, constant.varIds);

  VpTransform y(0, 1, 1);
  EXPECT_EQ(1.0, y.axisVector.y);
  EXPECT_EQ(VpTransform::kValid, y.validity);

  VtDoubleLinkedList list;
  list.append(&y);
  list.append(&comb);
  std::ostringstream out;
  VpPrintTransformList(out, list);
  // Transforms are separated by a line break, with none after the last.
  EXPECT_EQ("Translate  YAxis  1\nRotate     ZAxis  -3\n1\n2  0.5\n5  -1", out.str());
}

// The shared signature lets one loop run both pivoting variants.
struct InvertCase {
  const char* name;
  double** (*invert)(double**, int);
};

// Row i of the result is row order[i] of a. The caller releases the copy with VpFreeMatrix.
double** copyRows(const double (*a)[3], const int* order) {
  double** r = static_cast<double**>(std::malloc(sizeof(double*) * 3));
  for (int i = 0; i < 3; ++i) {
    r[i] = static_cast<double*>(std::malloc(sizeof(double) * 3));
    for (int j = 0; j < 3; ++j) r[i][j] = a[order[i]][j];
  }
  return r;
}

TEST(VpInvertMatrix, PivotingVariantsInvertAPermutation) {
  // The diagonal is all zeros, so elimination has to exchange rows or columns. The nonzero values
  // are powers of two, so the inverse is exact and can be compared without a tolerance.
  const double a[3][3] = {{0, 1, 0}, {0, 0, 2}, {4, 0, 0}};
  const double inv[3][3] = {{0, 0, 0.25}, {1, 0, 0}, {0, 0.5, 0}};
  const int order[3] = {0, 1, 2};
  for (InvertCase c : {InvertCase{"full", VpInvertMatrix}, InvertCase{"partial", VpInvertMatrixPartial}}) {
    double** in = copyRows(a, order);
    double** out = c.invert(in, 3);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(inv[i][j], out[i][j]) << c.name << " " << i << "," << j;
    VpFreeMatrix(in, 3);
    VpFreeMatrix(out, 3);
  }
  double** in = copyRows(a, order);
  // The first pivot is a[0][0] = 0. Without an exchange the division by it leaves values that are
  // infinite or not a number.
  double** out = VpInvertMatrixNoPivot(in, 3);
  bool nonFinite = false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) nonFinite |= !std::isfinite(out[i][j]);
  EXPECT_TRUE(nonFinite);
  VpFreeMatrix(in, 3);
  VpFreeMatrix(out, 3);
}

TEST(VpInvertMatrix, FullPivotingIgnoresRowOrder) {
  const double a[3][3] = {{2, -1, 0.5}, {1, 3, -2}, {-0.5, 4, 1}};
  const double b[3][3] = {{1, 3, -2}, {-0.5, 4, 1}, {2, -1, 0.5}};  // rows 1, 2, 0 of a
  const int order[3] = {0, 1, 2};
  double** ina = copyRows(a, order);
  double** inb = copyRows(b, order);
  double** ia = VpInvertMatrix(ina, 3);
  double** ib = VpInvertMatrix(inb, 3);
  // Swapping the rows of A swaps the columns of its inverse.
  const int col[3] = {1, 2, 0};
  // Row j of b is row col[j] of a, so column 0 of ib must match column 1 of ia.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(ia[i][col[j]], ib[i][j], 1e-15);
  // And it is the inverse.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      // The product uses the constant a, so the check doesn't depend on what inversion leaves in
      // ina.
      for (int k = 0; k < 3; ++k) s += a[i][k] * ia[k][j];
      EXPECT_NEAR(i == j ? 1.0 : 0.0, s, 1e-14);
    }
  VpFreeMatrix(ia, 3);
  VpFreeMatrix(ib, 3);
  VpFreeMatrix(ina, 3);
  VpFreeMatrix(inb, 3);
}

// Values pass by position; the vector's count never changes.
TEST(VpVector, AssignFromFrameCopiesTheCommonLeadingValues) {
  struct Case {
    int frameValues;
    unsigned vectorCount;
    std::vector<double> expected;
  } cases[] = {
      {5, 3, {1.5, 2.5, 3.5}},         // more values than elements: the rest ignored
      {2, 4, {1.5, 2.5, -7.0, -7.0}},  // fewer: trailing elements keep theirs
      {0, 3, {-7.0, -7.0, -7.0}},      // an empty frame changes nothing
      {3, 0, {}},                      // nor does a vector of size 0
  };
  for (const Case& c : cases) {
    // 1.5, 2.5 and so on are exact as float, so they compare equal after widening to double.
    VtFloatArray values;
    for (int i = 0; i < c.frameValues; ++i) values.append(1.5f + float(i));
    VaFrame frame(1, values);
    VpVector v(c.vectorCount);
    // The marker tells an untouched element from one that was set to 0.
    for (unsigned i = 0; i < v.count; ++i) v[i] = -7.0;
    v.assignFromFrame(frame);
    // Fatal, because the loop below indexes expected by the vector's count.
    ASSERT_EQ(c.vectorCount, v.count) << c.frameValues;
    for (unsigned i = 0; i < v.count; ++i) EXPECT_EQ(c.expected[i], v[i]) << c.frameValues << " " << i;
  }

  VpVector fresh(3);  // a new vector has zeros behind the copied values
  fresh.assignFromFrame(VaFrame(1, VtFloatArray{0.25f}));
  EXPECT_EQ(0.25, fresh[0]);
  EXPECT_EQ(0.0, fresh[2]);
}

}  // namespace
