/*
 * Checks the body map that ties a body's translations and rotations to system variables, along
 * with its attributes and the wrapper that hides locked variables. Maps are built from parallel
 * arrays of dof codes and variable ids, where codes 1 to 3 are translations, 4 to 6 rotations and
 * id 0 means not driven. Ids count from 1, so id n reads values[n - 1] of a VaFrame. The tests
 * cover ordering, lookup, frame access, copying and locks.
 */
#include "motion/VaBodyMap.h"

#include <cmath>

#include "motion/VaFrame.h"
#include "motion/tests/MotionTestSupport.h"
#include "toolkit/math/VtQuaternion.h"

namespace {

class VaUnlockedBodyMapTest : public pvtest::MotionTest {};

std::vector<int> codesOf(const VaUnlockedTransformList& l) {
  std::vector<int> out;
  for (const VaUnlockedTransform* t : l) out.push_back(t->dofCode());
  return out;
}

TEST_F(VaUnlockedBodyMapTest, CanonicalOrder) {
  // With no driven transform the order becomes translations first, then rotations as 6, 5, 4.
  VaUnlockedBodyMap undriven(1, VtIntArray{4, 5, 6, 1, 2, 3}, VtIntArray{0, 0, 0, 0, 0, 0});
  undriven.normalizeOrder();
  EXPECT_EQ(codesOf(undriven), (std::vector<int>{1, 2, 3, 6, 5, 4}));

  // The undriven translations still move to the front, but driven rotations stay 4, 5, 6, because
  // their order affects the resulting orientation.
  VaUnlockedBodyMap rotations(1, VtIntArray{4, 5, 6, 1, 2, 3}, VtIntArray{0, 0, 0, 7, 8, 9});
  rotations.normalizeOrder();
  EXPECT_EQ(codesOf(rotations), (std::vector<int>{1, 2, 3, 4, 5, 6}));

  VaUnlockedBodyMap empty;
  empty.completeDofs();
  EXPECT_EQ(codesOf(empty), (std::vector<int>{1, 2, 3, 6, 5, 4}));
  EXPECT_FALSE(empty.hasUnlockedRotation());

  // With every transform driven, the given order is left untouched.
  VaUnlockedBodyMap driven(1, VtIntArray{6, 3, 1, 2, 4, 5}, VtIntArray{1, 2, 3, 4, 5, 6});
  driven.normalizeOrder();
  EXPECT_EQ(codesOf(driven), (std::vector<int>{6, 3, 1, 2, 4, 5}));
  VtIntArray codes;
  VaUnlockedTransformList four;
  four.appendTransform(1, 1);
  four.appendTransform(2, 1);
  four.appendTransform(4, 1);
  four.appendTransform(5, 1);
  // The result has six entries even for a shorter list; unused places are filled with -1.
  four.dofCodes(codes);
  EXPECT_EQ(std::vector<int>(codes.begin(), codes.end()), (std::vector<int>{1, 2, 4, 5, -1, -1}));
  // The plain list leaves its transforms to the caller, so they are deleted here by hand.
  for (VaUnlockedTransform* t : four) delete t;
}

TEST_F(VaUnlockedBodyMapTest, FindingTransformsAndIds) {
  VaUnlockedBodyMap m;
  m.bodyId = 2;
  // A combined transform for the same dof stands first on purpose: findTransformForDof(1) returns
  // it, while findTranslationX passes over it to the plain one.
  m.appendCombTransform(1, VtIntArray{3}, VtFloatArray{1}, 0);
  m.appendTransform(1, 2);
  m.appendTransform(4, 0);
  EXPECT_EQ(m.findTranslationX(), m[1]);
  EXPECT_EQ(m.findTransformForDof(1), m[0]);
  EXPECT_EQ(m.translationXSysVarId(), 2);
  EXPECT_EQ(m.translationYSysVarId(), 0);  // none
  EXPECT_EQ(m.rotationZSysVarId(), 0);
  VtIntArray axes;
  m.drivenRotationAxes(axes);  // fewer than three rotations: no reading past them
  EXPECT_EQ(axes.count(), 0);
  m.rotationOrder(axes);
  EXPECT_EQ(std::vector<int>(axes.begin(), axes.end()), std::vector<int>{1});

  // The old id is a 1-based index into the table: 2 becomes the second entry, 6. Id 3 lies past
  // the two entries and stays, and 0 remains undriven.
  m.renumberSysVars(VtIntArray{5, 6});
  EXPECT_EQ(static_cast<VaTranslation*>(m[1])->sysVarId, 6);
  EXPECT_EQ(static_cast<VaCombTranslation*>(m[0])->sysVarIds[0], 3);
  EXPECT_EQ(static_cast<VaRotation*>(m[2])->sysVarId, 0);

  // One code outside 1 to 6 leaves the whole map empty; the five good ones are not kept.
  VaUnlockedBodyMap bad(1, VtIntArray{1, 2, 3, 4, 5, 7}, VtIntArray{1, 2, 3, 4, 5, 6});
  EXPECT_EQ(bad.count(), 0);
}

TEST_F(VaUnlockedBodyMapTest, AttributesInFramesAndVariables) {
  VaFrame f(1, VtFloatArray{0, 0});
  // With variable id 0 the value is stored as text in the frame's attributes under the body id and
  // name, with enough digits to read the double back.
  const VaBodyMapAttribute focus("focus", 0, VaBodyMapAttribute::DOUBLE);
  focus.setValue(f, 7, 1.0 / 3.0);
  EXPECT_EQ(f.attributes.get("body7.focus"), "0.3333333333333333");
  double v = 0;
  ASSERT_TRUE(focus.value(&v, 7, f));
  EXPECT_DOUBLE_EQ(v, 1.0 / 3.0);

  const VaBodyMapAttribute flag("on", 2, VaBodyMapAttribute::BOOL);
  // A BOOL is stored as 1 or 0. Negative input gives 0, so this is not a plain test for non-zero.
  flag.setValue(f, 7, 0.7);
  EXPECT_EQ(f.values[1].value, 1.0f);
  flag.setValue(f, 7, -3);
  EXPECT_EQ(f.values[1].value, 0.0f);
  // Id 9 is beyond the frame's two variables: reading returns false, and writing must not enlarge
  // the frame.
  const VaBodyMapAttribute far("far", 9, VaBodyMapAttribute::FLOAT);
  EXPECT_FALSE(far.value(&v, 7, f));
  far.setValue(f, 7, 1);
  EXPECT_EQ(f.numSysVars(), 2);

  VaUnlockedBodyMap m;
  m.attributes.append(flag);
  m.attributes.append(VaBodyMapAttribute("Label", 0, VaBodyMapAttribute::STRING));
  int index = -2;
  // The lookup ignores case. The index starts at -2 so that a value written by the call can be
  // told apart.
  EXPECT_NE(m.findAttribute("label", &index), nullptr);
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(m.hasNumericAttributes());
}

TEST_F(VaUnlockedBodyMapTest, CopiesAndEquality) {
  VaUnlockedBodyMap a(3, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{1, 2, 3, 4, 5, 6});
  a.scaleXSysVarId = 9;
  VaUnlockedBodyMap copy(a);
  EXPECT_TRUE(copy == a);
  // The copy has transforms of its own; sharing pointers would let a change in one map alter the
  // other.
  EXPECT_NE(copy[0], a[0]);
  EXPECT_EQ(copy.scaleXSysVarId, 9);
  VaUnlockedBodyMap assigned;
  assigned = a;
  EXPECT_EQ(assigned.scaleXSysVarId, 0);  // assignment keeps its own scale ids
  // Equal although the scale ids are 9 and 0, so equality does not take that id into account.
  EXPECT_TRUE(assigned == a);
  assigned.replaceTransform(0, VaTranslation(0, 8));
  EXPECT_FALSE(assigned == a);
  const VaUnlockedBodyMap& self = assigned;  // through a reference: a self-assignment on purpose
  assigned = self;
  EXPECT_EQ(assigned.count(), 6);

  VaFrame f(1, VtFloatArray{0, 0, 0, 0, 0, float(M_PI / 2)});
  VtQuaternion q;
  a.orientation(f, q);
  // The sixth value turns the body 90 degrees about one axis, so w is cos(45°), the root of 0.5.
  // The sign is dropped because q and -q are the same rotation.
  EXPECT_NEAR(std::fabs(q.w), std::sqrt(0.5), 1e-5);
}

TEST_F(VaUnlockedBodyMapTest, LockedWrappers) {
  VaUnlockedBodyMap m(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{1, 2, 3, 4, 5, 6});
  VaLockedVariables locks;
  locks.active = true;
  // Locks name variable ids. Id 2 drives a translation and 5 a rotation, which leaves 1 and 3 free
  // for translation, 4 and 6 for rotation.
  locks.ids = {2, 5};
  const VaWritableBodyMapWrapper w(&m, &locks);
  VtDArray<int> rot, tr;
  w.freeRotationSysVarIds(rot);
  w.freeTranslationSysVarIds(tr);
  EXPECT_EQ(std::vector<int>(rot.begin(), rot.end()), (std::vector<int>{4, 6}));
  EXPECT_EQ(std::vector<int>(tr.begin(), tr.end()), (std::vector<int>{1, 3}));
  VaLockedVariables none;
  // No lock object and an inactive, empty one count as the same state.
  EXPECT_TRUE(VaWritableBodyMapWrapper(&m, nullptr).sameLockedVariables(VaWritableBodyMapWrapper(&m, &none)));
  EXPECT_FALSE(w.sameLockedVariables(VaWritableBodyMapWrapper(&m, &none)));
}

}  // namespace
