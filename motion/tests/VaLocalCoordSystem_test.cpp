// Body values of a frame, local and global poses, and setting a frame from a pose.
#include "motion/VaLocalCoordSystem.h"

#include <cmath>
#include <map>
#include <random>

#include "model/VaBody.h"
#include "motion/VaBodyValues.h"
#include "motion/VaFrame.h"
#include "motion/tests/MotionTestSupport.h"
#include "toolkit/math/VtEuler.h"

namespace {

class VaLocalCoordSystemTest : public pvtest::MotionTest {};

// A body of a hand-made tree.
struct PoseBody : VaGenericBody {
  int id_ = 0;
  PoseBody* parent_ = nullptr;
  std::vector<PoseBody*> children;
  VtCoordSystem base;
  float scale_ = 1.0f;
  VtStr name_ = "b";
  const VtStr& name() const override { return name_; }
  // A top body reports -1 here, which is distinct from 0, the id a PoseBody has until a test sets
  // one.
  int parentId() const override { return parent_ ? parent_->id_ : -1; }
  int id() const override { return id_; }
  VaGenericBody* parent() const override { return parent_; }
  int numChildren() const override { return int(children.size()); }
  VaGenericBody* child(int i) const override { return children[size_t(i)]; }
  void coordSystem(VtCoordSystem& out) const override { out = base; }
  float scale() const override { return scale_; }
  // Links both directions with plain pointers and owns nothing, so parent and child must stay at
  // their addresses while the tree is in use; the tests keep them as locals of one scope.
  void adopt(PoseBody& c) {
    c.parent_ = this;
    children.push_back(&c);
  }
};

// codes and ids run in parallel: degree of freedom codes[k] is driven by variable ids[k], and id 0
// leaves it undriven. In these tests codes 1 to 3 are translations along X, Y and Z, and 4 to 6
// rotations about them.
VaUnlockedBodyMap mapOf(int id, VtIntArray codes, VtIntArray ids) {
  VaUnlockedBodyMap m(id, codes, ids);
  return m;
}

void expectNear(const VtCoordSystem& a, const VtCoordSystem& b, float tol) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << i << j;
}

TEST_F(VaLocalCoordSystemTest, BodyValues) {
  VaFrame f(1, VtFloatArray{0.3f, 0.5f, 0.7f});
  VaUnlockedBodyMap m;
  // Variable ids count from 1, so id 1 on the Y translation picks values[0], which is 0.3, while
  // id 0 makes X come out as 0.
  m.appendTransform(1, 0);
  m.appendTransform(2, 1);
  float t[3];
  VaDrivenTranslation(f, m, t);
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_EQ(t[1], 0.3f);

  VaUnlockedBodyMap zx;
  zx.appendTransform(6, 2);
  zx.appendTransform(4, 3);
  VtMatrix3 r, expected;
  VaDrivenRotationMatrix(r, f, zx);
  expected.rotateZ(0.5f);
  expected.rotateX(0.7f);  // the later rotation on the left: Rx·Rz
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r[i][j], expected[i][j], 1e-6);

  VaFrame s(1, 6);
  VaUnlockedBodyMap scaled;
  // A scale is held as its difference from one: 2 is stored as 1 and 0.5 as -0.5, and getScale
  // adds the one back.
  scaled.scaleXSysVarId = 4;
  scaled.scaleZSysVarId = 6;
  s.setScale(scaled, VtPoint(2, 1, 0.5f));
  EXPECT_EQ(s.values[3].value, 1.0f);
  EXPECT_EQ(s.values[5].value, -0.5f);
  VtPoint back;
  s.getScale(scaled, back);
  EXPECT_EQ(back.x, 2.0f);
  EXPECT_EQ(back.z, 0.5f);

  PoseBody a, b, a1, a2, b1, b2, b3;
  a.id_ = 1;
  b.id_ = 7;
  a.adopt(a1);
  a.adopt(a2);
  b.adopt(b1);
  b.adopt(b2);
  b.adopt(b3);
  std::map<int, int> ids;
  // a has two children and b three, so the trees do not match and the call returns false. The pair
  // entered for the two tops stays in the map, keyed by b's id: 7 leads to 1.
  EXPECT_FALSE(VaMapBodyIds(ids, a, b, true));
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[7], 1);
}

TEST_F(VaLocalCoordSystemTest, GlobalPosesStopAtTheTopOfTheChain) {
  PoseBody zero, root, child, orphan;
  root.id_ = 1;
  child.id_ = 2;
  orphan.id_ = 5;  // no parent at all: the walk stops there too
  zero.adopt(root);
  root.adopt(child);
  root.base.preTranslateX(1);
  child.base.preTranslateY(2);
  orphan.base.preTranslateZ(3);
  VtCoordSystem cs;
  VaBodyRestGlobalCoordSystem(cs, child);
  EXPECT_EQ(cs.m[3][0], 1.0f);
  EXPECT_EQ(cs.m[3][1], 2.0f);
  VaBodyRestGlobalCoordSystem(cs, orphan);
  EXPECT_EQ(cs.m[3][2], 3.0f);

  VaGraphicMapping mapping;
  mapping.addBodyMap(mapOf(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{1, 0, 0, 0, 0, 0}));
  VaFrame f(1, VtFloatArray{5});
  VaComputeGlobalCoordSystem(cs, root, mapping, f);
  EXPECT_EQ(cs.m[3][0], 6.0f);  // local(b)·base(b)
  // child has no body map, so its local pose adds nothing: it keeps root's X of 5 + 1 and its own
  // rest offset of 2 in Y.
  VaComputeGlobalCoordSystem(cs, child, mapping, f);
  EXPECT_EQ(cs.m[3][0], 6.0f);
  EXPECT_EQ(cs.m[3][1], 2.0f);

  VaGlobalCoordSystemTable table(3);
  VtDArray<VtWrapperPtr<VaReadOnlyBodyMapWrapper>> maps(3);
  // The slots are indexed by body id. Slot 2 stays empty, yet child gets a place in the table and
  // follows its parent.
  maps[1].reset(new VaReadOnlyBodyMapWrapper{mapping.bodyMap(1)});
  table.addFrameTree(root, maps, f);
  ASSERT_EQ(table.systems.count(), 2);
  EXPECT_EQ(table.systems[table.indexOfBody[2]].m[3][0], 6.0f);

  child.scale_ = 2;
  VaComputeScaledGlobalCoordSystem(cs, f, mapping, child);
  EXPECT_EQ(cs.m[0][0], 2.0f);
}

struct OrderCase {
  int codes[6];
};

TEST_F(VaLocalCoordSystemTest, SettingAFrameFromItsOwnPoseGivesThePoseBack) {
  // The rows cover all six orders of the three rotations; the last one also puts the rotations
  // before the translations.
  const OrderCase orders[] = {{{1, 2, 3, 4, 5, 6}}, {{1, 2, 3, 4, 6, 5}}, {{1, 2, 3, 5, 4, 6}},
                              {{1, 2, 3, 5, 6, 4}}, {{1, 2, 3, 6, 4, 5}}, {{6, 5, 4, 1, 2, 3}}};
  std::mt19937 random(3);
  std::uniform_real_distribution<float> angle(-1.2f, 1.2f), length(-2, 2);
  for (const OrderCase& c : orders) {
    VtIntArray codes;
    for (int code : c.codes) codes.append(code);
    const VaUnlockedBodyMap m = mapOf(1, codes, VtIntArray{1, 2, 3, 4, 5, 6});
    const VaWritableBodyMapWrapper w(&m, nullptr);
    for (int trial = 0; trial < 5; ++trial) {
      // Variables follow the order of the codes, so in the last row the lengths, up to 2, drive
      // the rotations. A middle angle beyond π/2 can come back as other angles for the same turn,
      // which is why poses are compared and not values.
      VaFrame f(1, VtFloatArray{length(random), length(random), length(random), angle(random), angle(random),
                                angle(random)});
      VtCoordSystem pose;
      VaComputeLocalCoordSystem(pose, f, m);
      VaFrame g(1, 6);
      VaSetFrameOptions options;
      options.verify = true;
      EXPECT_TRUE(VaSetFrameFromCoordSystem(pose, g, w, nullptr, options, 0.1f));
      VtCoordSystem again;
      VaComputeLocalCoordSystem(again, g, m);
      expectNear(again, pose, 1e-5f);
    }
  }
}

TEST_F(VaLocalCoordSystemTest, UndrivenAxesStayZeroAndReferencesKeepTheirTurn) {
  // Only Y is driven: a rotation about Y by 2.5 decomposes with ±π on X and Z.
  const VaUnlockedBodyMap m = mapOf(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 0, 1, 0});
  const VaWritableBodyMapWrapper w(&m, nullptr);
  VtCoordSystem pose;
  pose.rotateY(2.5f);
  VaFrame f(1, 1);
  EXPECT_TRUE(VaSetFrameFromCoordSystem(pose, f, w, nullptr, VaSetFrameOptions(), 0.1f));
  VtCoordSystem got;
  VaComputeLocalCoordSystem(got, f, m);
  expectNear(got, pose, 1e-5f);

  // About 4.81, the same turn as -1.47. Both describe the pose equally well, so the reference
  // frame has to decide that 4.81 is stored.
  const float turned = 3 * float(M_PI) / 2 + 0.1f;
  VaFrame reference(1, VtFloatArray{turned});
  VtCoordSystem near;
  near.rotateY(turned);
  VaFrame g(1, 1);
  VaSetFrameFromCoordSystem(near, g, w, &reference, VaSetFrameOptions(), 0.1f);
  EXPECT_NEAR(g.values[0].value, turned, 1e-4);

  // Fewer than three rotations: the missing axes come after, undriven.
  VaUnlockedBodyMap one;
  one.appendTransform(6, 1);
  VaFrame h(1, 1);
  VtCoordSystem z;
  z.rotateZ(0.4f);
  EXPECT_TRUE(VaSetFrameFromCoordSystem(z, h, VaWritableBodyMapWrapper(&one, nullptr), nullptr,
                                        VaSetFrameOptions(), 0.1f));
  EXPECT_NEAR(h.values[0].value, 0.4f, 1e-6);
  VaUnlockedBodyMap twice;
  // Two rotations about Z cannot be completed to three different axes, so the call is refused
  // although the pose itself is a plain turn about Z.
  twice.appendTransform(6, 1);
  twice.appendTransform(6, 1);
  EXPECT_FALSE(VaSetFrameFromCoordSystem(z, h, VaWritableBodyMapWrapper(&twice, nullptr), nullptr,
                                         VaSetFrameOptions(), 0.1f));
}

TEST_F(VaLocalCoordSystemTest, LockedVariablesKeepTheirValues) {
  const VaUnlockedBodyMap m = mapOf(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 1, 2, 3});
  VaLockedVariables locks;
  locks.active = true;
  locks.ids = {3};
  const VaWritableBodyMapWrapper w(&m, &locks);
  VaFrame f(1, VtFloatArray{0, 0, 0.25f});
  VtCoordSystem pose;
  pose.rotateZ(1.0f);
  VaSetFrameOptions options;
  options.verify = true;
  // Variable 3 is locked at 0.25 while the pose asks for 1.0 about Z. The rotation is 0.75 off,
  // far above the tolerance of 0.1, and verify turns that into a failure.
  EXPECT_FALSE(VaSetFrameFromCoordSystem(pose, f, w, nullptr, options, 0.1f));
  EXPECT_EQ(f.values[2].value, 0.25f);
  const auto chain = pvtest::messages();
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0].rfind("Rotation would be off by ", 0), 0u);
  EXPECT_EQ(chain[1].rfind("Desired angles = ", 0), 0u);

  // A locked variable is folded into the constant: its 0.25 is a fixed amount and no term is left
  // to solve for.
  const VaCombTranslation c = VaLockedCombTranslation(*m.findRotationZ(), w, f);
  EXPECT_EQ(c.constant, 0.25f);
  EXPECT_EQ(c.numTerms(), 0);
}

}  // namespace
