/*
 * Checks determinants, the inverses of 3x3 and 4x4 matrices, and the repair of drifted rotations.
 * Most inverses are judged by multiplying them back onto the input and expecting the identity;
 * small cases use values worked out by hand. The cheaper inverses hold only for matrices of a
 * certain form, so they are given rigid, scaled or sheared input to suit. Several calls pass one
 * object as source and destination, which must give the same result as separate objects.
 */
#include "toolkit/math/VtCoordSystemInverse.h"

#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtEuler.h"

namespace {

const float kHalfPi = 1.57079632679f;

class VtCoordSystemInverseTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

// Sets the diagonal only and relies on a default-constructed matrix being the identity, with zeros
// elsewhere.
VtCoordSystem diagonal(float a, float b, float c, float d) {
  VtCoordSystem m;
  m.m[0][0] = a;
  m.m[1][1] = b;
  m.m[2][2] = c;
  m.m[3][3] = d;
  return m;
}

// Column 3 is not (0, 0, 0, 1) and the rows are not perpendicular, so the shortcuts for rigid or
// affine matrices do not apply to this one.
VtCoordSystem general() {
  VtCoordSystem m;
  const float v[16] = {2, 1, 0, 0.5f, -1, 3, 1, 0, 0.5f, 0, 4, 1, 1, 2, -1, 3};
  for (int i = 0; i < 16; ++i) m.data()[i] = v[i];
  return m;
}

VtCoordSystem rigid(float angle, const VtPoint& t) {
  VtCoordSystem m;
  m.rotateX(0.3f);
  m.rotateZ(angle);
  m.setTranslation(t);
  return m;
}

void expectIdentity(const VtCoordSystem& a, const VtCoordSystem& b) {
  VtCoordSystem p;
  VtCoordSystemMultiply(p, a, b);
  EXPECT_TRUE(p.almostEqual(VtCoordSystem::identity)) << p;
}

TEST_F(VtCoordSystemInverseTest, Determinants) {
  const VtMatrix3 m(VtPoint(2, 0, 1), VtPoint(1, 3, 2), VtPoint(1, 1, 2));
  // Expansion along the first row (2, 0, 1): 2·4 + 1·(-2) = 6. The middle term drops out because
  // its factor is 0.
  EXPECT_FLOAT_EQ(m.determinant(), 2 * (6 - 2) + 1 * (1 - 3));
  const VtCoordSystem gm = general();
  const float* g = gm.data();
  // det(A)·det(A⁻¹) = 1, with the inverse from the 2x2-minor form.
  VtCoordSystem inv;
  inv.setInverse(gm);
  EXPECT_NEAR(VtMatrix4Determinant(g) * VtMatrix4Determinant(inv.data()), 1, 1e-5);
  EXPECT_NE(VtMatrix4Determinant(g), 0.0f);
  EXPECT_FLOAT_EQ(VtMatrix4Determinant(diagonal(1, 2, 3, 4).data()), 24);
  const int rows[2] = {1, 3}, cols[2] = {0, 1};
  // Rows 1 and 3 with columns 0 and 1 pick the block (-1, 3), (1, 2), whose determinant is -2 - 3
  // = -5.
  EXPECT_FLOAT_EQ(VtSubDeterminant(general(), rows, cols, 2), -1 * 2 - 3 * 1);
  int out[3];
  const int list[4] = {0, 1, 2, 3};
  VtCopyIndicesExcept(out, list, 4, 1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[2], 3);
}

TEST_F(VtCoordSystemInverseTest, Matrix3Inverse) {
  VtMatrix3 d(VtPoint(2, 0, 0), VtPoint(0, 4, 0), VtPoint(0, 0, 8));
  VtMatrix3 out;
  VtMatrix3Inverse(out, d);
  EXPECT_TRUE(out == VtMatrix3(VtPoint(0.5f, 0, 0), VtPoint(0, 0.25f, 0), VtPoint(0, 0, 0.125f)));
  VtMatrix3Inverse(d, d);
  EXPECT_TRUE(d == out);

  // Not symmetric: the product tells a transposed result apart.
  const VtMatrix3 m(VtPoint(2, 0, 1), VtPoint(1, 3, 2), VtPoint(1, 1, 2));
  VtMatrix3 inv, p;
  VtMatrix3Inverse(inv, m);
  VtMatrix3Multiply(p, m, inv);
  EXPECT_TRUE(p.almostEqual(VtMatrix3::identity)) << p;

  VtMatrix3 o(VtPoint(2, 0, 0), VtPoint(0, 2, 0), VtPoint(0, 0, 2));
  // Perpendicular rows allow a shortcut: the inverse is the transpose with each row's entries
  // divided by that row's squared length. Here 2 / 4 = 0.5.
  VtMatrix3OrthogonalRowsInverse(o);
  EXPECT_TRUE(o.almostEqual(VtMatrix3(0.5f)));
  VtMatrix3 rotScale;
  rotScale.rotateY(0.7f);
  // Scaling whole rows changes their lengths to 3 and 0.5 but keeps them perpendicular, which is
  // the condition this inverse needs.
  rotScale.row[0] *= 3.0f;
  rotScale.row[2] *= 0.5f;
  VtMatrix3OrthogonalRowsInverse(inv, rotScale);
  VtMatrix3Multiply(p, rotScale, inv);
  EXPECT_TRUE(p.almostEqual(VtMatrix3::identity)) << p;
}

TEST_F(VtCoordSystemInverseTest, GeneralInversesAgree) {
  const VtCoordSystem g = general();
  VtCoordSystem byMinors;
  byMinors.setInverse(g);
  expectIdentity(g, byMinors);
  VtCoordSystem byLaplace = g;
  byLaplace.invert();
  EXPECT_TRUE(byLaplace.almostEqual(byMinors));
  VtCoordSystem self = g;
  self.setInverse(self);
  EXPECT_TRUE(self == byMinors);
}

TEST_F(VtCoordSystemInverseTest, Adjugate) {
  VtCoordSystem d = diagonal(1, 2, 3, 4);
  d.makeAdjugate();
  // On a diagonal matrix an adjugate entry is the product of the other three: 2·3·4 = 24, 1·3·4 =
  // 12, 1·2·4 = 8 and 1·2·3 = 6.
  EXPECT_TRUE(d == diagonal(24, 12, 8, 6)) << d;
  // adj(A) = det(A)·A⁻¹.
  VtCoordSystem adj = general(), inv;
  adj.makeAdjugate();
  inv.setInverse(general());
  inv *= VtMatrix4Determinant(general().data());
  EXPECT_TRUE(adj.almostEqual(inv));
}

TEST_F(VtCoordSystemInverseTest, RigidInverse) {
  VtCoordSystem m;
  m.rotateZ(kHalfPi);
  m.setTranslation(VtPoint(1, 2, 3));
  VtCoordSystem inv;
  inv.setRigidInverse(m);
  // The inverse translation is the negated one turned back by the rotation. Turning back by 90
  // degrees maps (x, y) to (y, -x), so (-1, -2, -3) becomes (-2, 1, -3).
  EXPECT_TRUE(inv.getTranslation().almostEqual(VtPoint(-2, 1, -3))) << inv;
  expectIdentity(m, inv);
  VtCoordSystem self = m;
  self.invertRigid();
  EXPECT_TRUE(self == inv);

  VtCoordSystem projective = m;
  projective.m[0][3] = 0.5f;
  projective.m[3][3] = 2;
  VtCoordSystem full, cheap;
  full.setInverse(projective);
  expectIdentity(projective, full);
  // The rigid form writes the last column as for an affine matrix whatever the input holds there,
  // so it is no true inverse of a projective matrix. setInverse above is.
  cheap.setRigidInverse(projective);
  EXPECT_EQ(cheap.m[0][3], 0.0f);
  EXPECT_EQ(cheap.m[3][3], 1.0f);
}

TEST_F(VtCoordSystemInverseTest, AffineInverses) {
  VtCoordSystem s = diagonal(2, 2, 2, 1);
  s.setTranslation(VtPoint(2, 0, 0));
  VtCoordSystem inv;
  inv.setAffineInverse(s);
  EXPECT_TRUE(inv.getRotation().almostEqual(VtMatrix3(0.5f)));
  EXPECT_TRUE(inv.getTranslation().almostEqual(VtPoint(-1, 0, 0)));

  // Rotation with per-axis scale.
  VtCoordSystem rs = rigid(0.9f, VtPoint(1, -2, 5));
  // preScale multiplies the three rotation rows by 3, 0.5 and 2. They stay perpendicular, as
  // invertAffine requires.
  rs.preScale(3, 0.5f, 2);
  VtCoordSystem a = rs;
  a.invertAffine();
  expectIdentity(rs, a);

  // Any invertible block.
  VtCoordSystem sheared = rigid(0.4f, VtPoint(3, 1, -1));
  // These changes tilt the rows against one another, so the block needs the general affine
  // inverse.
  sheared.m[1][0] += 0.7f;
  sheared.m[2][1] -= 0.3f;
  VtCoordSystem ga;
  ga.setGeneralAffineInverse(sheared);
  expectIdentity(sheared, ga);
  sheared.setGeneralAffineInverse(sheared);
  EXPECT_TRUE(sheared.almostEqual(ga));
}

TEST_F(VtCoordSystemInverseTest, SingularGivesNonFinite) {
  VtCoordSystem z(0.0f);
  z.setInverse(z);
  // Dividing by a zero determinant may leave infinities as well as NaN. isValid lets infinity
  // pass, hence the added isfinite test.
  EXPECT_FALSE(z.isValid() && std::isfinite(z.m[0][0]));
  // The second row is twice the first, so the determinant is 0.
  VtMatrix3 flat(VtPoint(1, 2, 3), VtPoint(2, 4, 6), VtPoint(0, 1, 0));
  VtMatrix3Inverse(flat, flat);
  EXPECT_FALSE(std::isfinite(flat[0][0]));
}

TEST_F(VtCoordSystemInverseTest, RepairsKeepRotationsAndFixDrift) {
  VtMatrix3 r;
  const float angles[3] = {0.3f, -1.1f, 2.0f};
  const int order[3] = {2, 3, 1};
  VtEulerToMatrix(r, angles, order);
  VtMatrix3 polar = r, repaired = r;
  VtMatrix3PolarOrthonormalize(polar);
  VtMatrix3RepairRotation(repaired);
  EXPECT_TRUE(polar.almostEqual(r));
  EXPECT_TRUE(repaired.almostEqual(r));

  VtMatrix3 drift = r;
  drift[0][1] += 0.01f;
  drift[2][2] *= 1.01f;
  // Makes sure that the drift exceeds the tolerance of the checks; otherwise the repairs could
  // pass by doing nothing.
  EXPECT_FALSE(drift.hasUnitRows() && drift.isOrthogonal());
  VtMatrix3 a = drift, b = drift;
  VtMatrix3PolarOrthonormalize(a);
  VtMatrix3RepairRotation(b);
  // The two repairs may settle on slightly different rotations, so they are tested for being
  // proper rotations and not against each other.
  for (const VtMatrix3* m : {&a, &b}) {
    EXPECT_TRUE(m->hasUnitRows()) << *m;
    EXPECT_TRUE(m->isOrthogonal()) << *m;
    EXPECT_TRUE(m->isRightHanded());
  }
  VtCoordSystem c(drift, VtPoint(1, 2, 3));
  c.orthonormalizeRotation();
  EXPECT_TRUE(c.getRotation() == a);
  EXPECT_TRUE(c.getTranslation().almostEqual(VtPoint(1, 2, 3)));
}

TEST_F(VtCoordSystemInverseTest, KindTests) {
  VtMatrix3 m;
  // The accepted deviation of a row's length ends between 0.00009 and 0.0001.
  m.row[0] = VtPoint(1.0001f, 0, 0);
  EXPECT_FALSE(m.hasUnitRows());
  m.row[0] = VtPoint(1.00009f, 0, 0);
  EXPECT_TRUE(m.hasUnitRows());
  EXPECT_TRUE(VtMatrix3::identity.isRightHanded());
  EXPECT_FALSE(VtMatrix3(VtPoint(1, 0, 0), VtPoint(0, 1, 0), VtPoint(0, 0, -1)).isRightHanded());
  // Row lengths do not matter to isOrthogonal, except that a zero row is refused, as the last of
  // these cases shows.
  EXPECT_TRUE(VtMatrix3(VtPoint(5, 0, 0), VtPoint(0, 0.1f, 0), VtPoint(0, 0, 2)).isOrthogonal());
  EXPECT_FALSE(VtMatrix3(VtPoint(1, 0.1f, 0), VtPoint(0, 1, 0), VtPoint(0, 0, 1)).isOrthogonal());
  EXPECT_FALSE(VtMatrix3(VtPoint(0, 0, 0), VtPoint(0, 1, 0), VtPoint(0, 0, 1)).isOrthogonal());

  VtCoordSystem c = rigid(0.5f, VtPoint(1, 1, 1));
  EXPECT_TRUE(c.hasUnitRows());
  EXPECT_TRUE(c.isAffine());
  EXPECT_TRUE(c.isOrthogonal());
  // An entry of 0.001 would change the row's length by only about 0.0000005, so hasUnitRows must
  // look at column 3 itself to fail here.
  c.m[2][3] = 0.001f;
  EXPECT_FALSE(c.hasUnitRows());
  EXPECT_FALSE(c.isAffine());
}

}  // namespace
