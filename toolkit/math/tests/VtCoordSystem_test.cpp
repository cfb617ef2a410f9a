/*
 * Pins down the conventions of the 3x3 and 4x4 matrix types: points are row vectors, the left
 * factor of a product acts first, and the translation lies in row 3. Products are compared with a
 * plain double-precision reference and with small models of how OpenGL reads and multiplies the
 * same sixteen floats. Other tests separate the pre forms, which act in the local frame, from the
 * post forms, which act in the outer one. The remainder covers comparison, NaN handling and the
 * exact printed text.
 */
#include "toolkit/math/VtCoordSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "toolkit/VtExceptionHandler.h"

namespace {

const float kHalfPi = 1.57079632679f;

class VtCoordSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

// Sixteen different non-zero values from a simple recurrence: 0.5, then 0.5·(-1.37) + 0.21 =
// -0.475, then about 0.861, with alternating signs. With no zeros and no symmetry, a swapped index
// or a dropped term shows up in the result.
VtCoordSystem sample() {
  VtCoordSystem m;
  float v = 0.5f;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      m.m[i][j] = v;
      v = v * -1.37f + 0.21f;
    }
  return m;
}

// Straight from the definition, in double: p·M for a row vector.
VtCoordSystem reference(const VtCoordSystem& a, const VtCoordSystem& b) {
  VtCoordSystem r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      // Summing in double and rounding once at the end keeps the reference more exact than the
      // float product it judges.
      for (int k = 0; k < 4; ++k) s += double(a.m[i][k]) * b.m[k][j];
      r.m[i][j] = float(s);
    }
  return r;
}

TEST_F(VtCoordSystemTest, LayoutIsRowByRowForOpenGL) {
  // OpenGL's column-vector matrix for translation (tx, ty, tz) keeps the
  // translation at array indexes 12, 13, 14; ours does so in row 3.
  VtCoordSystem t;
  t.setTranslation(VtPoint(7, 8, 9));
  const float* gl = t.data();
  EXPECT_EQ(gl[12], 7.0f);
  EXPECT_EQ(gl[13], 8.0f);
  EXPECT_EQ(gl[14], 9.0f);
  EXPECT_EQ(gl[15], 1.0f);
  // data() points at the start of the object, so the matrix has no header in front of its sixteen
  // floats.
  EXPECT_EQ(static_cast<const void*>(gl), static_cast<const void*>(&t));
  EXPECT_TRUE(VtCoordSystem::identity == VtCoordSystem(1.0f));
  EXPECT_TRUE(VtMatrix3::identity == VtMatrix3(1.0f));
}

// OpenGL reads a float[16] column by column: element (row i, column j) of its
// matrix is a[4j + i], and it maps column vectors v' = M·v.
VtPoint glApply(const float* a, const VtPoint& p) {
  const float v[4] = {p.x, p.y, p.z, 1};
  float r[4];
  for (int i = 0; i < 4; ++i) r[i] = a[i] * v[0] + a[4 + i] * v[1] + a[8 + i] * v[2] + a[12 + i] * v[3];
  // The division by r[3] makes this valid for projective matrices too; for an affine one r[3] is
  // 1.
  return VtPoint(r[0] / r[3], r[1] / r[3], r[2] / r[3]);
}

// glMultMatrixf: current = current·m, both read column by column.
void glMultiply(float* current, const float* m) {
  // The product goes to a local array first because the entries of current are still being read
  // while the sums are formed.
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += current[4 * k + i] * m[4 * j + k];
      r[4 * j + i] = s;
    }
  std::memcpy(current, r, sizeof r);
}

TEST_F(VtCoordSystemTest, OpenGLReadsTheSameTransform) {
  VtCoordSystem local;
  local.rotateY(0.6f);
  local.rotateX(-0.2f);
  local.setTranslation(VtPoint(1, -2, 3));
  VtCoordSystem parent;
  parent.rotateZ(1.1f);
  parent.setTranslation(VtPoint(-4, 0.5f, 2));
  const VtPoint p(0.3f, 0.7f, -1.5f);
  VtPoint ours;
  VtTransformPoint(ours, p, local);
  EXPECT_TRUE(glApply(local.data(), p).almostEqual(ours));

  // Loading the parent and multiplying the local transform onto it, as a
  // scene graph does, is our local·parent: the local transform acts first.
  float stack[16];
  // stack begins as a copy of the parent, playing the part of OpenGL's current matrix.
  std::memcpy(stack, parent.data(), sizeof stack);
  glMultiply(stack, local.data());
  VtCoordSystem chained;
  VtCoordSystemMultiply(chained, local, parent);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(stack[i], chained.data()[i], 1e-5) << i;
  VtPoint twice;
  // ours is already the point after the local transform, so applying the parent to it must match
  // the combined matrix applied to p.
  VtTransformPoint(twice, ours, parent);
  EXPECT_TRUE(glApply(stack, p).almostEqual(twice));
}

TEST_F(VtCoordSystemTest, ProductAppliesLeftFactorFirst) {
  // A = rotate z by 90 degrees, B = translate by (10, 0, 0).
  VtCoordSystem a, b, ab, ba;
  a.rotateZ(kHalfPi);
  b.setTranslation(VtPoint(10, 0, 0));
  VtCoordSystemMultiply(ab, a, b);
  VtCoordSystemMultiply(ba, b, a);
  VtPoint p(1, 0, 0), q;
  VtTransformPoint(q, p, ab);  // rotated to (0, 1, 0), then moved
  EXPECT_TRUE(q.almostEqual(VtPoint(10, 1, 0))) << q;
  VtTransformPoint(q, p, ba);  // moved to (11, 0, 0), then rotated
  EXPECT_TRUE(q.almostEqual(VtPoint(0, 11, 0))) << q;
}

TEST_F(VtCoordSystemTest, MultiplyMatchesDefinitionAndMayAlias) {
  const VtCoordSystem a = sample();
  VtCoordSystem b = sample();
  b.transpose();
  // A matrix times its own transpose is symmetric, which would hide a transposed result. Changing
  // one entry of b breaks that symmetry.
  b.m[3][1] += 2.0f;
  VtCoordSystem out;
  VtCoordSystemMultiply(out, a, b);
  EXPECT_TRUE(out.almostEqual(reference(a, b)));
  VtCoordSystem x = a;
  // The destination is the left factor here and the right factor further down. Writing results
  // before all inputs are read would spoil one or the other, and the comparison is exact.
  VtCoordSystemMultiply(x, x, b);
  EXPECT_TRUE(x == out);
  VtCoordSystem y = b;
  VtCoordSystemMultiply(y, a, y);
  EXPECT_TRUE(y == out);
  VtCoordSystem viaPointer;
  VtCoordSystemMultiplyFunc(viaPointer, a, b);
  EXPECT_TRUE(viaPointer == out);

  float raw[16];
  VtMatrix4Multiply(raw, a.data(), b.data());
  // memcmp compares bits, so it is stricter than ==; it would even tell 0 from -0. The raw-array
  // product therefore has to give the very same floats as the class form.
  EXPECT_EQ(std::memcmp(raw, out.data(), sizeof raw), 0);
  float inPlace[16];
  VtMatrix4Copy(inPlace, a.data());
  VtMatrix4MultiplyInPlace(inPlace, b.data());
  EXPECT_EQ(std::memcmp(inPlace, out.data(), sizeof raw), 0);
}

TEST_F(VtCoordSystemTest, AffineProductIgnoresColumnThree) {
  VtCoordSystem a;
  a.rotateX(0.3f);
  a.setTranslation(VtPoint(1, 2, 3));
  VtCoordSystem b;
  b.rotateY(-0.7f);
  b.setTranslation(VtPoint(-4, 5, 0.5f));
  VtCoordSystem full;
  VtCoordSystemMultiply(full, a, b);
  VtCoordSystem affine = a;
  affine *= b;
  EXPECT_TRUE(affine.almostEqual(full));

  VtCoordSystem projective = b;
  // These entries would change the product if they were read. The operator treats its right side
  // as affine, so the result equals the one for b, with 0 and 1 in column 3.
  projective.m[0][3] = 5;
  projective.m[3][3] = 2;
  VtCoordSystem c = a;
  c *= projective;
  EXPECT_TRUE(c.almostEqual(full));
  EXPECT_EQ(c.m[0][3], 0.0f);
  EXPECT_EQ(c.m[3][3], 1.0f);
}

TEST_F(VtCoordSystemTest, TransformPointAndProjectiveDivide) {
  VtPoint out;
  VtTransformPoint(out, VtPoint(1, 2, 3), VtCoordSystem::identity);
  EXPECT_TRUE(out.almostEqual(VtPoint(1, 2, 3)));
  VtCoordSystem half;
  // The point gets the fourth coordinate w = 2, and dividing by it halves the result: (1, 2, 3)
  // becomes (0.5, 1, 1.5). As the matrix is diagonal, the row and column forms agree here.
  half.m[3][3] = 2;
  VtTransformPoint(out, VtPoint(1, 2, 3), half);
  EXPECT_TRUE(out.almostEqual(VtPoint(0.5f, 1, 1.5f)));
  VtTransformPointColumn(out, half, VtPoint(1, 2, 3));
  EXPECT_TRUE(out.almostEqual(VtPoint(0.5f, 1, 1.5f)));

  // The column form uses the transpose.
  VtCoordSystem m = sample();
  m.m[3][3] = 3;
  VtCoordSystem t = m;
  t.transpose();
  VtPoint a, b;
  VtTransformPoint(a, VtPoint(0.3f, -2, 1), m);
  VtTransformPointColumn(b, t, VtPoint(0.3f, -2, 1));
  EXPECT_TRUE(a.almostEqual(b));

  VtPoint p(1, 2, 3);
  p *= half;
  EXPECT_TRUE(p.almostEqual(VtPoint(0.5f, 1, 1.5f)));
}

TEST_F(VtCoordSystemTest, MatrixPointProductsBothSides) {
  const VtMatrix3 m(VtPoint(1, 2, 3), VtPoint(4, 5, 6), VtPoint(7, 8, 10));
  const VtPoint v(1, -1, 2);
  VtPoint row, column;
  VtMultiply(row, v, m);
  // The row form takes 1, -1 and 2 times the three rows, giving (11, 13, 17). The column form
  // below takes the dot product of v with each row, giving (5, 11, 19).
  EXPECT_TRUE(row.almostEqual(VtPoint(1 - 4 + 14, 2 - 5 + 16, 3 - 6 + 20)));
  VtMultiply(column, m, v);
  EXPECT_TRUE(column.almostEqual(VtPoint(1 - 2 + 6, 4 - 5 + 12, 7 - 8 + 20)));
  VtPoint a = v;
  a *= m;
  EXPECT_TRUE(a.almostEqual(row));
  VtPoint b = v;
  b.leftMultiply(m);
  EXPECT_TRUE(b.almostEqual(column));

  float v4[4] = {1, 2, 3, 4};
  const VtCoordSystem s = sample();
  float expected[4];
  for (int j = 0; j < 4; ++j)
    expected[j] = v4[0] * s.m[0][j] + v4[1] * s.m[1][j] + v4[2] * s.m[2][j] + v4[3] * s.m[3][j];
  VtMultiply4(v4, v4, s);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(v4[j], expected[j]);
}

TEST_F(VtCoordSystemTest, RotationSenseAndFrames) {
  VtMatrix3 r;
  r.rotateZ(kHalfPi);
  VtPoint p(1, 0, 0);
  p *= r;
  EXPECT_TRUE(p.almostEqual(VtPoint(0, 1, 0))) << p;

  // A positive quarter turn moves the axes in a cycle: y to z about x, z to x about y, and x to y
  // about z.
  struct Case {
    int axis;
    VtPoint in, out;
  } cases[] = {
      {0, VtPoint(0, 1, 0), VtPoint(0, 0, 1)},
      {1, VtPoint(0, 0, 1), VtPoint(1, 0, 0)},
      {2, VtPoint(1, 0, 0), VtPoint(0, 1, 0)},
  };
  for (const Case& c : cases) {
    // All four start as the identity, where pre and post rotation coincide. The difference between
    // them is tested after the loop with a rotated base.
    VtMatrix3 pre, post;
    VtCoordSystem cpre, cpost;
    switch (c.axis) {
      case 0:
        pre.rotateX(kHalfPi), post.postRotateX(kHalfPi), cpre.rotateX(kHalfPi), cpost.postRotateX(kHalfPi);
        break;
      case 1:
        pre.rotateY(kHalfPi), post.postRotateY(kHalfPi), cpre.rotateY(kHalfPi), cpost.postRotateY(kHalfPi);
        break;
      default:
        pre.rotateZ(kHalfPi), post.postRotateZ(kHalfPi), cpre.rotateZ(kHalfPi), cpost.postRotateZ(kHalfPi);
    }
    VtPoint a = c.in, b = c.in, d = c.in, e = c.in;
    a *= pre;
    b *= post;
    d *= cpre;
    e *= cpost;
    EXPECT_TRUE(a.almostEqual(c.out)) << c.axis << a;
    EXPECT_TRUE(b.almostEqual(c.out)) << c.axis << b;
    EXPECT_TRUE(d.almostEqual(c.out)) << c.axis << d;
    EXPECT_TRUE(e.almostEqual(c.out)) << c.axis << e;

    // About an axis the same as about the coordinate axis.
    VtPoint axis;
    // The default point is zero, so setting one component gives a unit vector along that axis.
    axis[c.axis] = 1;
    VtCoordSystem around;
    around.preRotate(axis, kHalfPi);
    EXPECT_TRUE(around.almostEqual(cpre));
  }

  // pre acts in the local frame, post in the outer one.
  VtMatrix3 base;
  base.rotateX(0.4f);
  VtMatrix3 rz;
  rz.rotateZ(0.9f);
  VtMatrix3 pre = base, post = base, expectPre, expectPost;
  pre.rotateZ(0.9f);
  post.postRotateZ(0.9f);
  // pre puts the new rotation on the left of the product, so it acts before the base; post puts it
  // on the right, so it acts after.
  VtMatrix3Multiply(expectPre, rz, base);
  VtMatrix3Multiply(expectPost, base, rz);
  EXPECT_TRUE(pre.almostEqual(expectPre));
  EXPECT_TRUE(post.almostEqual(expectPost));
}

TEST_F(VtCoordSystemTest, TranslateAndScaleFrames) {
  VtCoordSystem m;
  m.preTranslate(VtPoint(1, 0, 0));
  EXPECT_TRUE(m.getTranslation().almostEqual(VtPoint(1, 0, 0)));

  VtCoordSystem rotated;
  rotated.rotateZ(kHalfPi);
  VtCoordSystem pre = rotated, post = rotated;
  pre.preTranslate(1, 0, 0);
  post.postTranslate(1, 0, 0);
  // After the quarter turn the local x axis points along the outer y axis. A local step of 1 in x
  // therefore lands at (0, 1, 0), while the outer step stays (1, 0, 0).
  EXPECT_TRUE(pre.getTranslation().almostEqual(VtPoint(0, 1, 0)));
  EXPECT_TRUE(post.getTranslation().almostEqual(VtPoint(1, 0, 0)));
  VtCoordSystem axes = rotated;
  axes.preTranslateX(1);
  EXPECT_TRUE(axes == pre);
  axes = rotated;
  axes.postTranslateX(1);
  EXPECT_TRUE(axes == post);

  VtCoordSystem s;
  s.setTranslation(VtPoint(1, 2, 3));
  VtCoordSystem ps = s, qs = s;
  ps.postScale(2, 2, 2);
  qs.preScale(VtPoint(2, 2, 2));
  // postScale acts after the translation and scales it too, from (1, 2, 3) to (2, 4, 6). preScale
  // acts before it and leaves it alone.
  EXPECT_TRUE(ps.getTranslation().almostEqual(VtPoint(2, 4, 6)));
  EXPECT_TRUE(qs.getTranslation().almostEqual(VtPoint(1, 2, 3)));

  // A rotation about a pivot keeps the pivot in place.
  VtCoordSystem pivot;
  pivot.rotateZ(0.8f);
  // aboutPivot has to come after the rotation is set, since it adjusts the matrix as it stands so
  // that the given point maps to itself.
  pivot.aboutPivot(VtPoint(3, -1, 2));
  VtPoint p(3, -1, 2);
  p *= pivot;
  EXPECT_TRUE(p.almostEqual(VtPoint(3, -1, 2))) << p;
}

TEST_F(VtCoordSystemTest, RotationAndTranslationParts) {
  VtMatrix3 r;
  r.rotateY(0.3f);
  const VtCoordSystem c(r, VtPoint(4, 5, 6));
  VtMatrix3 back;
  c.getRotation(back);
  EXPECT_TRUE(back == r);
  EXPECT_EQ(c.m[0][3], 0.0f);
  EXPECT_EQ(c.m[3][3], 1.0f);
  VtPoint t;
  c.getTranslation(t);
  EXPECT_TRUE(t.almostEqual(VtPoint(4, 5, 6)));

  VtCoordSystem post = c;
  post.postRotate(r);
  VtCoordSystem expected;
  // The rotation with a zero translation, multiplied on the right, turns the translation of c as
  // well as its axes.
  VtCoordSystemMultiply(expected, c, VtCoordSystem(r, VtPoint()));
  EXPECT_TRUE(post.almostEqual(expected));
}

TEST_F(VtCoordSystemTest, ScaleAlongDirection) {
  VtMatrix3 m;
  // One vector carries both arguments: its direction is the axis of the scale and its length the
  // factor. Here that is 2 along x.
  m.scaleAlong(VtPoint(2, 0, 0));
  EXPECT_TRUE(m.almostEqual(VtMatrix3(VtPoint(2, 0, 0), VtPoint(0, 1, 0), VtPoint(0, 0, 1))));
  // Diagonal direction (1, 1, 0) scaled by |v| = 3.
  VtMatrix3 d;
  const float k = 3.0f / std::sqrt(2.0f);
  d.scaleAlong(VtPoint(k, k, 0));
  VtPoint p(1, 1, 0), q(1, -1, 0);
  // p lies along the direction and is tripled. q is perpendicular to it and must not change, which
  // a uniform scale would fail.
  p *= d;
  q *= d;
  EXPECT_TRUE(p.almostEqual(VtPoint(3, 3, 0))) << p;
  EXPECT_TRUE(q.almostEqual(VtPoint(1, -1, 0))) << q;
  // A zero vector has no direction: nothing changes.
  VtMatrix3 z;
  z.scaleAlong(VtPoint());
  EXPECT_TRUE(z == VtMatrix3::identity);
}

TEST_F(VtCoordSystemTest, ComparisonsAndValidity) {
  VtMatrix3 a, b;
  // The tolerance applies to single elements: a difference of 0.0001 still passes and 0.00011 does
  // not.
  b[1][2] = 0.0001f;
  EXPECT_TRUE(a.almostEqual(b));
  b[1][2] = 0.00011f;
  EXPECT_FALSE(a.almostEqual(b));
  EXPECT_FALSE(a == b);
  VtMatrix3 n;
  n[0][0] = std::numeric_limits<float>::quiet_NaN();
  // NaN differs from itself, so a matrix holding one is not even equal to itself. A comparison by
  // address or by bits would get this wrong. isValid looks for NaN only and accepts infinity, as
  // checked next.
  EXPECT_FALSE(n == n);
  EXPECT_FALSE(n.isValid());
  n[0][0] = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(n.isValid());
  VtCoordSystem c;
  c.m[3][2] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(c == c);
  EXPECT_FALSE(c.isValid());
}

TEST_F(VtCoordSystemTest, PrintedForms) {
  const VtMatrix3 m(VtPoint(1, 2, 3), VtPoint(4, 5, 6), VtPoint(7, 8, 9));
  std::ostringstream shortForm;
  shortForm << m;
  // A blank line stands before the closing bracket, and this text is compared in full, so a change
  // of spacing breaks the test.
  EXPECT_EQ(shortForm.str(), "[\n  [ 1 2 3 ]\n  [ 4 5 6 ]\n  [ 7 8 9 ]\n\n]");
  std::ostringstream wide;
  m.print(wide);
  const std::string row = "[             1               2               3  ]";
  EXPECT_EQ(wide.str().substr(0, 2 + row.size()), "[\n" + row);
  // Beyond the first row only the total length is checked: two characters of opening, three rows
  // of equal width, two characters in each of the two gaps and two at the end.
  EXPECT_EQ(wide.str().size(), 2 + 3 * row.size() + 2 * 2 + 2);
  std::ostringstream c;
  c << VtCoordSystem::identity;
  EXPECT_EQ(c.str(), "[\n  [ 1 0 0 0 ]\n  [ 0 1 0 0 ]\n  [ 0 0 1 0 ]\n  [ 0 0 0 1 ]\n\n]");
}

TEST_F(VtCoordSystemTest, SixteenFloatRotationZ) {
  float m[16];
  // The array is not initialised, so the function must write all sixteen entries. The float cosine
  // of this angle is not quite 0, and exact equality holds only if both routes compute it alike.
  VtMatrix4SetRotationZ(m, kHalfPi);
  VtCoordSystem c;
  c.rotateZ(kHalfPi);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], c.data()[i]) << i;
}

}  // namespace
