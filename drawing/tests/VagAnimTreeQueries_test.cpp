// Poses, boxes and averages of bodies of several animations in one
// animation's space; chain conversions; shown bodies; common attachment.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagBone.h"
#include "animation/VagGraphicModel.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "toolkit/math/VtGeometry.h"

namespace {

VtCoordSystem product(const VtCoordSystem& a, const VtCoordSystem& b) {
  VtCoordSystem out;
  VtCoordSystemMultiply(out, a, b);
  return out;
}

VtCoordSystem moved(float x, float y, float z) {
  VtCoordSystem m;
  m.setTranslation(VtPoint(x, y, z));
  return m;
}

bool same(const VtCoordSystem& a, const VtCoordSystem& b, float tolerance = 1e-4f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a.m[r][c] - b.m[r][c]) > tolerance) return false;
  return true;
}

void expectPoint(const VtPoint& p, const VtPoint& q, float tolerance = 1e-4f) {
  EXPECT_NEAR(q.x, p.x, tolerance);
  EXPECT_NEAR(q.y, p.y, tolerance);
  EXPECT_NEAR(q.z, p.z, tolerance);
}

VtPoint through(const VtPoint& p, const VtCoordSystem& m) {
  VtPoint out;
  VtTransformPoint(out, p, m);
  return out;
}

// An animation with a model of body 0 and body 1 ("B", rest at restY along
// y, moved along x by variable 1) and a 30-frame motion whose frame f
// moves B by f / 10.
struct Member {
  VagGraphicModel model;
  VaLoadedMapping mapping;
  VaMotion motion;
  VagAnim anim;

  explicit Member(float restY) {
    for (int id = 0; id < 2; ++id) {
      auto* b = new VagBody;
      b->bodyId = id;
      model.bodies.append(b);
    }
    body().parentBody = model.bodies[0];
    model.bodies[0]->children.append(&body());
    body().restLocal = moved(0, restY, 0);
    mapping.addBodyMap(VaUnlockedBodyMap(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{1, 0, 0, 0, 0, 0}));
    for (int f = 1; f <= 30; ++f) motion.appendFrame(VaFrame(f, VtFloatArray{f / 10.0f}));
    anim.model = &model;
    anim.setMapping(&mapping);
    anim.setMotion(&motion);
    VagAnim::buildBodyTable(VtDArray<int>{0, 1}, 2, anim.bodyTable, anim.bodyTableIndex);
  }
  VagBody& body() { return *model.bodies[1]; }
  // B in the animation's model space at a frame.
  VtCoordSystem bAt(int f) { return product(moved(f / 10.0f, 0, 0), body().restLocal); }
};

// Top T over R (scaling by 2); under R, C1 as a whole and C2 on R's body B
// with frameOffset 10. R is at frame 25, so C2 at 15.
class TreeQueries : public ::testing::Test {
 protected:
  TreeQueries() : r(5), c1(1), c2(2) {}
  void SetUp() override {
    R().parent = &top;
    top.children.push_back(&R());
    R().transform.m[0][0] = R().transform.m[1][1] = R().transform.m[2][2] = 2;
    C1().transform = moved(0, 0, 3);
    C1().parent = &R();
    C2().transform = moved(0, 0, -1);
    C2().parent = &R();
    C2().parentBody = &r.body();
    C2().frameOffset = 10;
    R().children = {&C1(), &C2()};
    top.currentFrame = R().currentFrame = C1().currentFrame = 25;
    C2().currentFrame = 15;
  }
  // The tree is the test's: no animation reaches a destroyed one.
  void TearDown() override {
    top.children.clear();
    R().children.clear();
  }
  VagAnim& R() { return r.anim; }
  VagAnim& C1() { return c1.anim; }
  VagAnim& C2() { return c2.anim; }

  VagAnim top;
  Member r, c1, c2;
};

TEST_F(TreeQueries, BodyPoses) {
  VtDArray<VtCoordSystem> out;
  VtDArray<bool> valid;
  VagAnim::bodyPoses(&R(), out, valid, VtDArray<VagAnimBody_t>{});
  EXPECT_TRUE(out.isEmpty());
  EXPECT_TRUE(valid.isEmpty());

  VagAnim noModel;
  VagBody stranger;
  stranger.bodyId = 7;
  const VtDArray<VagAnimBody_t> pairs{{&C1(), &c1.body()},
                                      {&noModel, &c1.body()},
                                      {&C2(), &c2.body()},
                                      {&C1(), &c1.body()},
                                      {&C1(), &stranger}};
  VagAnim::bodyPoses(&R(), out, valid, pairs);
  ASSERT_EQ(5, out.count());
  EXPECT_EQ((std::vector<bool>{true, false, true, true, false}),
            std::vector<bool>(valid.begin(), valid.end()));
  EXPECT_TRUE(same(VtCoordSystem(), out[1]));
  EXPECT_TRUE(same(VtCoordSystem(), out[4]));
  EXPECT_TRUE(same(out[0], out[3]));

  // C1's body origin lands where the chain puts the origin of C1's model
  // space point: R's scale must be undone by the affine inverse.
  VtPoint inC1 = through(VtPoint(0, 0, 0), c1.bAt(25));
  VtPoint expected;
  VagAnim::chainPointToAncestor(&R(), expected, &C1(), inC1);
  expectPoint(through(VtPoint(0, 0, 0), out[0]), expected);
  expectPoint(expected, VtPoint(2.5f, 1, 3));
  // C2 hangs on R's B at R's frame 25.
  expectPoint(through(VtPoint(0, 0, 0), out[2]),
              through(through(VtPoint(0, 0, 0), c2.bAt(15)), product(C2().transform, r.bAt(25))));

  // A motion without the current frame: invalid.
  C1().currentFrame = 40;
  VagAnim::bodyPoses(&R(), out, valid, pairs);
  EXPECT_FALSE(valid[0]);
  EXPECT_TRUE(valid[2]);
}

TEST_F(TreeQueries, PosesAtAFrame) {
  VtDArray<VtCoordSystem> out;
  VtDArray<bool> valid;
  // R at 25 and the current frames elsewhere: C2 is posed at its frame 15.
  C2().currentFrame = 3;
  VagAnim::bodyPosesAt(&R(), out, valid, VtDArray<VagAnimBody_t>{{&C2(), &c2.body()}}, &R(), 25);
  ASSERT_TRUE(valid[0]);
  VtCoordSystem chain;
  VagAnim::chainTransform(&R(), chain, &C2());
  EXPECT_TRUE(same(product(c2.bAt(15), chain), out[0]));
  // Beyond the motion: not computed.
  VagAnim::bodyPosesAt(&R(), out, valid, VtDArray<VagAnimBody_t>{{&C2(), &c2.body()}}, &R(), 45);
  EXPECT_FALSE(valid[0]);
}

TEST_F(TreeQueries, Boxes) {
  VtDArray<VtPoint> corners;
  const VtDArray<VagAnimBody_t> one{{&C1(), &c1.body()}};
  VagAnim::bodyBoxCorners(&R(), corners, one);
  ASSERT_EQ(8, corners.count());
  VtDArray<VtCoordSystem> poses;
  VtDArray<bool> valid;
  VagAnim::bodyPoses(&R(), poses, valid, one);
  VtDArray<VtPoint> cube;
  VtBoxCorners(cube, -1, -1, -1, 1, 1, 1);
  for (int i = 0; i < 8; ++i) expectPoint(corners[i], through(cube[i], poses[0]));

  VtDArray<VtPoint> box{VtPoint(9, 9, 9)};
  EXPECT_FALSE(VagAnim::bodiesBoxAt(&R(), box, VtDArray<VagAnimBody_t>{}, &R(), 25));
  ASSERT_EQ(8, box.count());
  EXPECT_EQ(9.0f, box[0].x);
  ASSERT_TRUE(VagAnim::bodiesBoxAt(&R(), box, one, &R(), 25));
  // In R's own model space R's scale is not applied: the cube of side 2
  // about C1's body origin.
  const VtPoint centre = through(VtPoint(0, 0, 0), poses[0]);
  expectPoint(box[0], centre - VtPoint(1, 1, 1));
  expectPoint(box[7], centre + VtPoint(1, 1, 1));
  expectPoint(box[1], VtPoint(centre.x + 1, centre.y - 1, centre.z - 1));  // x changes fastest
}

TEST_F(TreeQueries, Chains) {
  VtCoordSystem there, back;
  VagAnim::chainTransformBetween(&R(), there, &C1(), &C2());
  VagAnim::chainTransformBetween(&R(), back, &C2(), &C1());
  EXPECT_TRUE(same(VtCoordSystem(), product(there, back)));

  VtCoordSystem at;
  VagAnim::chainTransformAt(&R(), at, &C2(), 15, nullptr);
  EXPECT_TRUE(same(product(C2().transform, r.bAt(25)), at));
  // Up to the top, the offset carried on: R's own link to T has no body.
  VagAnim::chainTransformAt(&top, at, &C2(), 15, nullptr);
  EXPECT_TRUE(same(product(product(C2().transform, r.bAt(25)), R().transform), at));

  VtPoint p, q;
  VagAnim::chainPointToAncestorAt(&R(), p, &C2(), VtPoint(1, 2, 3), 15);
  VagAnim::chainPointFromAncestorAt(&R(), q, &C2(), p, 15, nullptr);
  expectPoint(q, VtPoint(1, 2, 3));
  VagAnim::chainPointToAncestor(&top, p, &C1(), VtPoint(1, 0, 0));
  VagAnim::chainPointFromAncestor(&top, q, &C1(), p);
  expectPoint(q, VtPoint(1, 0, 0));

  // An ancestor off the path: the walk ends at the top of the tree.
  VagAnim stranger;
  VtCoordSystem toTop, offPath;
  VagAnim::chainTransform(&top, toTop, &C2());
  VagAnim::chainTransform(&stranger, offPath, &C2());
  EXPECT_TRUE(same(toTop, offPath));

  C2().parentBodyTransformNow(at);
  EXPECT_TRUE(same(r.bAt(25), at));
}

template <class T>
void fill(VtList<T>& list, std::initializer_list<T> items) {
  for (const T& item : items) list.append(item);
}

TEST_F(TreeQueries, Averages) {
  VtPoint a1, a2;
  VagAnim::chainPointToAncestor(&R(), a1, &C1(), through(VtPoint(), c1.bAt(25)));
  VagAnim::chainPointToAncestor(&R(), a2, &C2(), through(VtPoint(), c2.bAt(15)));
  VtPoint out;
  bool found = false;
  VtList<VagAnim*> anims;
  VtList<VagBody*> bodies;
  fill<VagAnim*>(anims, {&C1(), &C2()});
  fill<VagBody*>(bodies, {&c1.body(), &c2.body()});
  VagAnim::averageBodyOrigin(&R(), out, anims, bodies, found);
  ASSERT_TRUE(found);
  expectPoint(out, (a1 + a2) / 2);
  // Centres of bodies without geometry are their origins (box -1..1).
  VagAnim::averageBodyCentre(&R(), out, anims, bodies, found);
  ASSERT_TRUE(found);
  expectPoint(out, (a1 + a2) / 2);
  VagAnim::averageBodyOriginAt(&R(), out, anims, bodies, 25, found);
  ASSERT_TRUE(found);
  expectPoint(out, (a1 + a2) / 2);

  // At root frame 35: C1 at 35 has no frame and is dropped; C2 at 25 stays.
  VagAnim::averageBodyCentreAt(&R(), out, anims, bodies, 35, found);
  ASSERT_TRUE(found);
  VtPoint c2At25;
  VagAnim::chainPointToAncestorAt(&R(), c2At25, &C2(), through(VtPoint(), c2.bAt(25)), 25);
  expectPoint(out, c2At25);

  // Every pair dropped: found false, out kept.
  out = VtPoint(7, 7, 7);
  VagAnim::averageBodyOriginAt(&R(), out, anims, bodies, 99, found);
  EXPECT_FALSE(found);
  expectPoint(out, VtPoint(7, 7, 7));
  VtList<VagAnim*> noAnims;
  VtList<VagBody*> noBodies;
  VagAnim::averageBodyOrigin(&R(), out, noAnims, noBodies, found);
  EXPECT_FALSE(found);
}

TEST_F(TreeQueries, ShownBodies) {
  VtDArray<VagAnimBody_t> shown;
  // Nothing to draw: bodies without elements, no bones.
  VagAnim::shownBodies(&R(), shown, true);
  EXPECT_TRUE(shown.isEmpty());
  // A selected hidden body is collected.
  c1.anim.bodyData(1).selected = true;
  c1.anim.bodyData(1).hidden = true;
  VagAnim::shownBodies(&R(), shown, true);
  ASSERT_EQ(1, shown.count());
  EXPECT_EQ(&C1(), shown[0].anim);
  EXPECT_EQ(&c1.body(), shown[0].body);
  VagAnim::shownBodies(&R(), shown, false);
  EXPECT_TRUE(shown.isEmpty());
  // A body with bones only when bones are shown.
  c2.body().bones.append(VagBone());
  C2().showBones = false;
  VagAnim::shownBodies(&C2(), shown, false);
  EXPECT_TRUE(shown.isEmpty());
  C2().showBones = true;
  VagAnim::shownBodies(&C2(), shown, false);
  EXPECT_EQ(1, shown.count());
  // A hidden animation: nothing, not even from its children.
  R().hidden = true;
  VagAnim::shownBodies(&R(), shown, true);
  EXPECT_TRUE(shown.isEmpty());
  R().hidden = false;
  c2.body().bones.clear();
}

TEST_F(TreeQueries, CommonAttachment) {
  Member c3(0);
  c3.anim.parent = &R();
  c3.anim.parentBody = &r.body();
  struct Case {
    const char* what;
    std::vector<VagAnim*> anims;
    VagAnim* anim;
    VagBody* body;
  };
  const Case cases[] = {
      {"two on one body", {&C2(), &c3.anim}, &R(), &r.body()},
      {"a whole child and one on a body", {&C1(), &C2()}, &R(), nullptr},
      {"one animation", {&C2()}, &C2(), nullptr},
      {"three, two on one body", {&C2(), &c3.anim, &C1()}, &R(), nullptr},
      {"across levels", {&C2(), &R()}, &R(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VtList<VagAnim*> list;
    std::set<VagAnim*> set;
    for (VagAnim* a : c.anims) {
      list.append(a);
      set.insert(a);
    }
    VagAnimBody_t out;
    VagAnim::commonAttachment(out, list);
    EXPECT_EQ(c.anim, out.anim);
    EXPECT_EQ(c.body, out.body);
    VagAnimBody_t fromSet;
    VagAnim::commonAttachmentOfSet(fromSet, set);
    EXPECT_EQ(out.anim, fromSet.anim);
    EXPECT_EQ(out.body, fromSet.body);
  }
}

}  // namespace
