/*
 * Checks how transforms read variables from a frame, write them back and add their motion to a
 * coordinate system. Plain transforms use one variable, while combinations use a constant plus
 * weighted variables. A wrapper views either kind through a set of locked variables, whose current
 * values then count as constants. The tests build small frames with known numbers, run a transform
 * on them and compare points, values or names with results worked out by hand.
 */
#include "motion/VaTransform.h"

#include <cmath>
#include <memory>
#include <sstream>

#include "motion/VaFrame.h"
#include "motion/tests/MotionTestSupport.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

namespace {

class VaTransformTest : public pvtest::MotionTest {};

VtPoint mapped(const VtCoordSystem& cs, VtPoint p) {
  VtPoint out;
  // The point is a row vector multiplied from the left, so the translation sits in row 3 of the
  // matrix.
  out.x = p.x * cs.m[0][0] + p.y * cs.m[1][0] + p.z * cs.m[2][0] + cs.m[3][0];
  out.y = p.x * cs.m[0][1] + p.y * cs.m[1][1] + p.z * cs.m[2][1] + cs.m[3][1];
  out.z = p.x * cs.m[0][2] + p.y * cs.m[1][2] + p.z * cs.m[2][2] + cs.m[3][2];
  return out;
}

void expectPoint(const VtPoint& p, float x, float y, float z) {
  EXPECT_NEAR(p.x, x, 1e-6);
  EXPECT_NEAR(p.y, y, 1e-6);
  EXPECT_NEAR(p.z, z, 1e-6);
}

TEST_F(VaTransformTest, Geometry) {
  VaFrame f(1, VtFloatArray{float(M_PI / 2), 1.0f});
  VtCoordSystem cs;
  VaRotation(2, 1).apply(f, cs);
  expectPoint(mapped(cs, VtPoint(1, 0, 0)), 0, 1, 0);

  // The transform applied last acts on the point first. Here (1, 0, 0) turns to (0, 1, 0) and then
  // moves by 1 along X; the other order would give (0, 2, 0).
  VtCoordSystem both;
  VaTranslation(0, 2).apply(f, both);
  VaRotation(2, 1).apply(f, both);
  expectPoint(mapped(both, VtPoint(1, 0, 0)), 1, 1, 0);

  VtCoordSystem untouched;
  VaTranslation(0, 0).apply(f, untouched);
  EXPECT_TRUE(untouched == VtCoordSystem());
}

TEST_F(VaTransformTest, IdsOutsideTheFrameReadZeroAndChangeNothing) {
  VaFrame f(1, VtFloatArray{5, 6});
  // Ids count from 1, so in a frame of two values 3 is the first id past the end.
  for (int id : {0, 3, 45, -1}) {
    VaRotation r(0, id);
    EXPECT_EQ(r.value(f), 0.0f) << id;
    r.setValue(f, 9);
    VtCoordSystem cs;
    r.apply(f, cs);
    EXPECT_TRUE(cs == VtCoordSystem()) << id;
  }
  EXPECT_EQ(f.values[0].value, 5.0f);
  EXPECT_EQ(f.values[1].value, 6.0f);
}

TEST_F(VaTransformTest, CombinationValues) {
  VaFrame one(1, VtFloatArray{0});
  // The value is 2 * v + 1, so setting it to 7 must solve for v = 3.
  VaCombTranslation twoXPlusOne(0, VtFloatArray{2}, VtIntArray{1}, 1);
  twoXPlusOne.setValue(one, 7);
  EXPECT_EQ(one.values[0].value, 3.0f);
  EXPECT_EQ(twoXPlusOne.value(one), 7.0f);

  VaFrame two(1, VtFloatArray{0, 0});
  // Two variables with equal coefficients share the requested 2 evenly.
  VaCombRotation sum(1, VtFloatArray{1, 1}, VtIntArray{1, 2}, 0);
  sum.setValue(two, 2);
  EXPECT_EQ(two.values[0].value, 1.0f);
  EXPECT_EQ(two.values[1].value, 1.0f);

  // With no terms, or with terms that all lie outside the frame, the value is the constant alone
  // and setting it has nothing to change.
  const VaCombRotation empty(0, VtFloatArray{}, VtIntArray{}, 4);
  const VaCombRotation beyond(0, VtFloatArray{3, 3}, VtIntArray{7, 8}, 4);
  for (const VaCombRotation* c : {&empty, &beyond}) {
    VaFrame f(1, VtFloatArray{1, 2});
    EXPECT_EQ(c->value(f), 4.0f);
    c->setValue(f, 10);
    EXPECT_EQ(f.values[0].value, 1.0f);
    EXPECT_EQ(f.values[1].value, 2.0f);
  }
}

TEST_F(VaTransformTest, LockedVariables) {
  VaLockedVariables locks;
  locks.active = true;
  locks.ids = {1};
  VaFrame f(1, VtFloatArray{2, 5});
  const VaCombTranslation c(0, VtFloatArray{2, 3}, VtIntArray{1, 2}, 1);
  const VaTransformWrapper view(&c, &locks);
  // The expression is 1 + 2 * v1 + 3 * v2. Variable 1 is locked at 2, so its term moves into the
  // constant and only variable 2 remains.
  const VaSysVarComb reduced(view, c, f);
  EXPECT_EQ(reduced.constant, 5.0f);  // 1 + 2 * 2
  ASSERT_EQ(reduced.numTerms(), 1);
  EXPECT_EQ(reduced.sysVarIds[0], 2);
  const VtDArray<int> free = view.freeSysVarIds();
  EXPECT_EQ(std::vector<int>(free.begin(), free.end()), std::vector<int>{2});

  // A plain rotation whose one variable is locked has no free variable left, so the wrapper
  // presents it as a combination.
  const VaRotation r(0, 1);
  const VaTransformWrapper rv(&r, &locks);
  EXPECT_EQ(rv.effectiveType(), VA_COMB_ROTATION);
  int id = -5;
  EXPECT_FALSE(rv.freeSysVarId(id));
  EXPECT_EQ(rv.typeName(true), "CR");
  // The wrapper consults the locks at each query, so switching them off takes effect without
  // building a new wrapper, although id 1 is still listed.
  locks.active = false;
  EXPECT_TRUE(rv.freeSysVarId(id));
  EXPECT_EQ(id, 1);
  const VaTranslation undriven(0, 0);
  EXPECT_FALSE(VaTransformWrapper(&undriven, nullptr).usesFreeSysVar(0));
}

TEST_F(VaTransformTest, NamesCodesAndCopies) {
  EXPECT_EQ(VaDofFromShortName("RY"), 5);
  EXPECT_EQ(VaDofFromShortName("x"), -1);
  EXPECT_EQ(VaDofShortName(3), "tz");
  EXPECT_TRUE(VaDofShortName(8).isNull());
  // The value 9 marks outputs that were not written, which shows that the invalid code 7 leaves
  // the axis alone.
  int axis = 9, kind = 9;
  VaDofAxisAndKind(7, axis, kind);
  EXPECT_EQ(axis, 9);
  VaDofAxisAndKind(5, axis, kind);
  EXPECT_EQ(axis, 1);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(VaTransformTypeName(1, false), "Combination Translation");
  EXPECT_TRUE(VaTransformTypeName(4, true).isNull());

  std::unique_ptr<VaUnlockedTransform> t(VaNewTransformForDof(6, 3));
  EXPECT_EQ(t->dofCode(), 6);
  // The index counts from 0 while the variable id 3 counts from 1.
  EXPECT_EQ(t->canonicalIndex(), 2);
  EXPECT_EQ(VaAxisName(*t, false), "ZAxis");
  EXPECT_EQ(VaNewTransformForDof(7, 1), nullptr);
  std::unique_ptr<VaUnlockedTransform> comb(
      VaNewCombTransformForDof(2, VtIntArray{4, 5}, VtFloatArray{1, 0.5f}, 2));
  std::unique_ptr<VaUnlockedTransform> copy(comb->clone());
  EXPECT_TRUE(*copy == *comb);
  EXPECT_EQ(copy->canonicalIndex(), 4);
  EXPECT_TRUE(copy->usesSysVar(5));
  std::ostringstream out;
  comb->print(out);
  EXPECT_EQ(out.str(),
            "CombTranslation  YAxis  \n  System Variables:\n  4\n  5\n  Coefficients:\n  1\n  0.5");
  std::ostringstream plain;
  t->print(plain);
  EXPECT_EQ(plain.str(), "Rotation  ZAxis  3");
  // Equality compares the constants exactly, and NaN differs even from itself.
  const VaCombRotation nan(0, VtFloatArray{}, VtIntArray{}, NAN);
  EXPECT_FALSE(nan == nan);
}

}  // namespace
