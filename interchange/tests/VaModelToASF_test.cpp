/*
 * Checks how a body hierarchy with bones and body maps becomes ASF skeletons, and how a root's
 * placement is folded into the motion. A test adds bodies to the fixture's model, parents first,
 * calls convert(), then inspects the skeletons, the root ids and the text of the messages.
 * Messages go through one global handler, so the fixture empties it around each test, and some
 * tests empty it again before a step whose messages they compare. The last test does without the
 * fixture and compares poses before and after VaAbsoluteRoots.
 */
#include "interchange/VaModelToASF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "motion/VaBodyMap.h"
#include "motion/VaFrame.h"
#include "motion/VaLocalCoordSystem.h"
#include "motion/VaTransform.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtEuler.h"

namespace {

using Messages = std::vector<std::string>;

VtCoordSystem at(float x, float y, float z) {
  VtCoordSystem cs;
  cs.setTranslation(VtPoint(x, y, z));
  return cs;
}

// Joins the codes in stored order, so one string comparison checks both the set and the sequence;
// a node without dofs gives an empty string.
std::string dofs(const VaASFNode& node) {
  std::string out;
  for (const VaASFDof* d : node.dofs.entries) out += (out.empty() ? "" : " ") + std::to_string(d->dof);
  return out;
}

// Four decimals keep float noise out of the text comparisons.
std::string direction(const VaASFBone& b) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.4f %.4f %.4f)", b.direction[0], b.direction[1], b.direction[2]);
  return text;
}

class VaModelToASFTest : public ::testing::Test {
 protected:
  // Also called inside a test to start a new case. Body 0 has to be there first, because top-level
  // bodies name it as their parent.
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    model.addReferenceSystemZero();
  }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  VaBody* body(int id, int parent, const char* name, const VtCoordSystem& cs = VtCoordSystem()) {
    VaBody* b = model.createBody(id, parent, name, cs);
    EXPECT_NE(b, nullptr);
    return b;
  }
  // The points are in the body's own axes. A second call for the same id adds another bone and
  // does not replace the first.
  void bone(int id, const VtPoint& from, const VtPoint& to) {
    EXPECT_TRUE(model.addBone(VaBone(id, 1, from, to)));
  }
  // Hips (1) at the origin with Arm (2) hanging from it, a bone to (0, 10, 0).
  void arm() {
    body(1, 0, "Hips", at(0, 0, 0));
    body(2, 1, "Arm", at(0, 0, 0));
    bone(2, VtPoint(), VtPoint(0, 10, 0));
  }
  // With an empty root name the bodies under body 0 become the roots. ids is emptied here, but
  // skeletons goes in with its earlier contents, which the converter replaces: after a run with
  // two skeletons, a run that gives one leaves a count of 1.
  bool convert(int version = 2, const char* rootName = "") {
    ids.clear();
    return VaModelToASFSkeletons(model, mapping, "model", rootName, version, skeletons, &ids);
  }
  // Needs a skeleton in the list, so call it after a successful conversion or after checking the
  // count.
  const VaASFSkeleton& first() { return skeletons[0]; }

  VaGraphicModelData model;
  VaGraphicMapping mapping;
  VtDArray<VaASFSkeleton> skeletons;
  VtDArray<int> ids;
};

TEST_F(VaModelToASFTest, ChildrenAtOneOriginMoveTheBoneEnd) {
  arm();
  body(3, 2, "Thumb", at(0, 15, 0));
  body(4, 2, "Finger", at(0, 15, 0));
  ASSERT_TRUE(convert()) << pvtest::newestMessage();
  // The bone ends at y = 10 and both children start at y = 15, so its end can move to their shared
  // origin: the length grows from 10 to 15 and the direction stays.
  EXPECT_EQ(
      pvtest::messages(),
      Messages{"The endpoint of the bone for body 'Arm' has been moved to prevent extra dummy bones from "
               "being created."});
  const VaASFSkeleton& s = first();
  ASSERT_EQ(s.bones.count(), 3);  // no dummy
  const VaASFBone& a = *s.findBone("Arm");
  EXPECT_FLOAT_EQ(a.length, 15);
  EXPECT_EQ(direction(a), "(0.0000 1.0000 0.0000)");
  EXPECT_EQ(s.findBone("Thumb")->parentBone, &a);
  EXPECT_EQ(a.firstChild, s.findBone("Thumb"));
}

TEST_F(VaModelToASFTest, ChildrenAtTwoOriginsGetDummyBones) {
  struct Case {
    bool nameTaken;  // the model already has a body "Hand_dummy"
    const char* handDummy;
  };
  // In the second case body 9 already uses "Hand_dummy", so the new bone has to take a numeric
  // suffix.
  for (const Case& c : {Case{false, "Hand_dummy"}, Case{true, "Hand_dummy1"}}) {
    SCOPED_TRACE(c.handDummy);
    // A new model drops the bodies of the previous case. SetUp() then restores body 0 and clears
    // the messages, so that warned[0] belongs to this case.
    model = VaGraphicModelData();
    SetUp();
    arm();
    // Hand is created before Thumb although its id is higher, so the id checks below tell creation
    // order from id order.
    body(7, 2, "Hand", at(3, 10, 0));
    body(5, 2, "Thumb", at(-3, 10, 0));
    body(6, 2, "Wrist", at(0, 10, 0));  // at the bone end: no dummy
    if (c.nameTaken) body(9, 1, "Hand_dummy", at(0, 0, 0));
    ASSERT_TRUE(convert()) << pvtest::newestMessage();
    const Messages warned = pvtest::messagesOldestFirst(VtGlobalExceptionHandler());
    ASSERT_GE(warned.size(), 2u);
    EXPECT_EQ(warned[0],
              std::string("The dummy bone \"") + c.handDummy +
                  "\" was added because body \"Arm\" has multiple children that do not have the same "
                  "origin.");
    const VaASFSkeleton& s = first();
    const VaASFBone* hand = s.findBone("Hand");
    const VaASFBone* dummy = s.findBone(c.handDummy);
    ASSERT_TRUE(hand && dummy);
    EXPECT_EQ(hand->parentBone, dummy);
    EXPECT_EQ(dummy->parentBone, s.findBone("Arm"));
    EXPECT_EQ(s.findBone("Arm")->firstChild, dummy);
    EXPECT_EQ(s.findBone("Wrist")->parentBone, s.findBone("Arm"));
    // The dummy spans the way from Arm's bone end (0, 10, 0) to Hand's origin (3, 10, 0), which is
    // (3, 0, 0): length 3 along X.
    EXPECT_EQ(direction(*dummy), "(1.0000 0.0000 0.0000)");
    EXPECT_FLOAT_EQ(dummy->length, 3);
    EXPECT_EQ(dummy->dofs.count(), 0);
    // After the highest body id, in the order made.
    const int highest = c.nameTaken ? 9 : 7;
    // The dummies get ids 8 and 9 in the first case, and 10 and 11 when body 9 exists.
    EXPECT_EQ(dummy->id, highest + 1);
    EXPECT_EQ(s.findBone("Thumb_dummy")->id, highest + 2);
  }
}

TEST_F(VaModelToASFTest, DofCodesFromTheBodyMap) {
  struct Case {
    std::vector<int> codes;  // transforms in list order, each driven unless listed in undriven
    std::vector<int> undriven;
    bool scales;
    const char* expected;
  };
  // Translations come out first in map order, rotations follow in reverse map order, and scales
  // come last. So {5, 3} with scales gives 3, then 5, then 8 9 10.
  const Case cases[] = {
      {{1, 2, 3, 6, 5, 4}, {}, false, "1 2 3 4 5 6"},
      {{1, 2, 3, 4, 5, 6}, {}, false, "1 2 3 6 5 4"},
      {{1, 2, 3, 4, 5, 6}, {1, 2, 3}, false, "6 5 4"},
      {{5, 3}, {}, true, "3 5 8 9 10"},
  };
  arm();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // A new mapping per case, so that body 2 has no map left from the case before.
    VaGraphicMapping m;
    VaExtBodyMap map;
    map.bodyId = 2;
    int id = 1;
    for (int code : c.codes) {
      bool off = false;
      for (int u : c.undriven) off = off || u == code;
      // Variable id 0 marks a transform as undriven and uses up no id: in the third case codes 4,
      // 5 and 6 get ids 1, 2 and 3.
      map.appendTransform(code, off ? 0 : id++);
    }
    if (c.scales) {
      map.scaleXSysVarId = id++;
      map.scaleYSysVarId = id++;
      map.scaleZSysVarId = id++;
    }
    m.addBodyMapCopy(map);
    VtDArray<int> list;
    VaBodyDofCodes(list, m, *model.bodies[2]);
    std::string text;
    for (int code : list) text += (text.empty() ? "" : " ") + std::to_string(code);
    EXPECT_EQ(text, c.expected);
  }
  // A combination is driven; a body without a map has no dofs.
  VaGraphicMapping m;
  VaExtBodyMap map;
  map.bodyId = 2;
  map.appendCombTransform(5, VtDArray<int>({1}), VtDArray<float>({0.5f}), 0);
  m.addBodyMapCopy(map);
  VtDArray<int> list;
  VaBodyDofCodes(list, m, *model.bodies[2]);
  EXPECT_EQ(list.count(), 1);
  // The list still holds the code from the call before, so a count of 0 also shows that the
  // function empties its output.
  VaBodyDofCodes(list, m, *model.bodies[1]);
  EXPECT_EQ(list.count(), 0);
}

TEST_F(VaModelToASFTest, VersionOneMakesOneSkeletonPerRoot) {
  arm();
  body(3, 0, "Prop", at(1, 2, 3));
  body(4, 3, "Lid", at(0, 0, 0));
  ASSERT_TRUE(convert(1)) << pvtest::newestMessage();
  ASSERT_EQ(skeletons.count(), 2);
  ASSERT_EQ(ids.count(), 2);
  // Each version 1 root is called "root" whatever its body's name, so ids is what ties a skeleton
  // to its body.
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 3);
  for (const VaASFSkeleton& s : skeletons) {
    EXPECT_EQ(s.version, 1);
    ASSERT_EQ(s.roots.count(), 1);
    EXPECT_EQ(s.roots[0]->name, VtStr("root"));
    EXPECT_EQ(s.bones.count(), 1);
    EXPECT_EQ(s.bones[0]->parentRoot, s.roots[0]);
  }
  EXPECT_EQ(skeletons[1].roots[0]->id, 3);
  EXPECT_FLOAT_EQ(skeletons[1].roots[0]->position[2], 3);
  EXPECT_EQ(skeletons[1].bones[0]->name, VtStr("Lid"));

  // The same model in version 2 gives one skeleton with both roots, named after their bodies, and
  // each bone hangs from its own root.
  ASSERT_TRUE(convert(2)) << pvtest::newestMessage();
  ASSERT_EQ(skeletons.count(), 1);
  ASSERT_EQ(first().roots.count(), 2);
  EXPECT_EQ(first().roots[0]->name, VtStr("Hips"));
  EXPECT_EQ(first().roots[1]->name, VtStr("Prop"));
  EXPECT_EQ(first().findBone("Lid")->parentRoot, first().roots[1]);
}

TEST_F(VaModelToASFTest, LeafWithoutBonesAndStrayBodies) {
  arm();
  body(3, 2, "Tip", at(0, 10, 0));  // a leaf without bones
  // A body with this name is left out together with what hangs below it, whether it sits under a
  // normal body or under body 0, and no message is given.
  body(4, 2, "stray_element_body", at(4, 4, 4));
  body(5, 4, "Loose", at(0, 0, 0));
  body(6, 0, "stray_element_body", at(0, 0, 0));
  body(7, 6, "AlsoLoose", at(0, 0, 0));
  ASSERT_TRUE(convert()) << pvtest::newestMessage();
  EXPECT_EQ(ids.count(), 1);  // the stray body under body 0 is no root
  const VaASFSkeleton& s = first();
  ASSERT_EQ(s.bones.count(), 2);
  const VaASFBone& tip = *s.findBone("Tip");
  // Without a bone or a child to give it an extent, the leaf still becomes an ASF bone, with
  // length 0 and X as its direction.
  EXPECT_FLOAT_EQ(tip.length, 0);
  EXPECT_EQ(direction(tip), "(1.0000 0.0000 0.0000)");
  EXPECT_EQ(s.findBone("Loose"), nullptr);
  EXPECT_EQ(pvtest::messages(), Messages{});
}

TEST_F(VaModelToASFTest, BonesTakeTheGlobalDirectionAndRotation) {
  // A root turned a quarter about Z: its bone along local Y points along -X.
  VtCoordSystem turned;
  turned.rotateZ(float(M_PI / 2));
  // Set after the turn, so the position stands as written whatever rotateZ() does to an earlier
  // translation.
  turned.setTranslation(VtPoint(1, 2, 3));
  body(1, 0, "Hips", turned);
  body(2, 1, "Arm", at(0, 0, 0));
  bone(2, VtPoint(), VtPoint(0, 5, 0));
  ASSERT_TRUE(convert()) << pvtest::newestMessage();
  const VaASFRoot& root = *first().roots[0];
  // Angles are held in radians here, so the quarter turn reads as about 1.5708.
  EXPECT_NEAR(root.orientation[2], M_PI / 2, 1e-5);
  EXPECT_FLOAT_EQ(root.position[1], 2);
  const VaASFBone& a = *first().bones[0];
  VtPoint d(a.direction[0], a.direction[1], a.direction[2]);
  VtPoint expected(0, 1, 0);
  expected *= turned.getRotation();
  EXPECT_TRUE(d.almostEqual(expected)) << direction(a);
  // Arm has no rotation of its own. The turn in its axis comes from the root, so the axis is
  // global, like the direction.
  EXPECT_NEAR(a.axis[2], M_PI / 2, 1e-5);
  EXPECT_EQ(a.axisOrder[0], 1);
  EXPECT_EQ(a.axisOrder[2], 3);
}

TEST_F(VaModelToASFTest, Failures) {
  // The model holds just body 0 here, which does not count as a root itself.
  EXPECT_FALSE(convert());
  EXPECT_EQ(pvtest::newestMessage(), "There are no root bodies in the given mdl/dof data.");
  arm();
  EXPECT_FALSE(convert(2, "Shoulder"));
  EXPECT_EQ(pvtest::newestMessage(), "Root body name 'Shoulder' not found in model file.");

  VtGlobalExceptionHandler().clear();
  // Arm becomes a root node instead of a bone, and as it has no children yet, the bone list stays
  // empty.
  ASSERT_TRUE(convert(2, "Arm"));  // a named root below body 0
  EXPECT_EQ(first().roots[0]->name, VtStr("Arm"));
  EXPECT_EQ(first().bones.count(), 0);

  // A body with children but without a bone.
  body(3, 2, "Hand", at(0, 10, 0));
  // This child makes the difference: Hand as a leaf could do without a bone, as a parent it
  // cannot.
  body(4, 3, "Finger", at(0, 0, 0));
  EXPECT_FALSE(convert());
  EXPECT_EQ(pvtest::newestMessage(), "Body 'Hand' does not have an associated bone.");

  // Bones that all start away from the origin, with the warning for two.
  bone(3, VtPoint(1, 0, 0), VtPoint(2, 0, 0));
  bone(3, VtPoint(1, 1, 0), VtPoint(2, 0, 0));
  // Emptied so that the list compared below holds this run's messages alone, the warning before
  // the error.
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(convert());
  EXPECT_EQ(
      pvtest::messagesOldestFirst(VtGlobalExceptionHandler()),
      (Messages{"Body \"Hand\" contains more than one bone.  Disregarding bones not starting at (0,0,0).",
                "No bone begins at (0,0,0) on body Hand."}));
  // What was built before the error stays.
  ASSERT_EQ(skeletons.count(), 1);
  // The last successful run had Arm as its root and no bones, so this bone can only come from a
  // failed run.
  EXPECT_NE(first().findBone("Arm"), nullptr);

  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(convert(4));
  EXPECT_EQ(pvtest::newestMessage(), "Invalid ASF version code 4.");
}

TEST_F(VaModelToASFTest, ModelMadeSkeletonWritesAndReadsBack) {
  arm();
  // Hand and Thumb start at two places away from Arm's bone end, so the written file also has to
  // carry dummy bones and their parent links.
  body(3, 2, "Hand", at(2, 10, 0));
  body(4, 2, "Thumb", at(-2, 10, 0));
  bone(3, VtPoint(), VtPoint(0, 3, 0));
  VaExtBodyMap map;
  map.bodyId = 1;
  for (int code = 1; code <= 6; ++code) map.appendTransform(code, code);
  mapping.addBodyMapCopy(map);
  for (int version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    VtGlobalExceptionHandler().clear();
    ASSERT_TRUE(convert(version)) << pvtest::newestMessage();
    std::ostringstream out;
    ASSERT_TRUE(first().write(out)) << pvtest::newestMessage();
    std::istringstream in(out.str());
    VaASFSkeleton back;
    ASSERT_TRUE(back.read(in, "/")) << pvtest::newestMessage() << "\n" << out.str();
    ASSERT_EQ(back.bones.count(), first().bones.count());
    for (const VaASFBone* b : first().bones) {
      const VaASFBone* r = back.findBone(b->name);
      ASSERT_NE(r, nullptr) << b->name.chars();
      EXPECT_EQ(r->id, b->id);
      EXPECT_NEAR(r->length, b->length, 1e-4);
      EXPECT_EQ(direction(*r), direction(*b));
      EXPECT_EQ(dofs(*r), dofs(*b));
      // The two skeletons hold different nodes, so parents are compared by name; "-" stands for a
      // bone without a parent bone.
      EXPECT_EQ(r->parentBone ? r->parentBone->name : VtStr("-"),
                b->parentBone ? b->parentBone->name : VtStr("-"));
    }
    EXPECT_EQ(dofs(*back.roots[0]), "1 2 3 6 5 4");
  }
}

TEST_F(VaModelToASFTest, DeepChainNeedsNoDeepStack) {
  // With one nested call per body, a chain this long could exhaust the stack.
  const int depth = 60000;
  body(1, 0, "b1", at(0, 0, 0));
  for (int id = 2; id <= depth; ++id) {
    // b2 lies on the root's origin, and each later body one unit up, where its parent's bone ends.
    body(id, id - 1, ("b" + std::to_string(id)).c_str(), at(0, id == 2 ? 0.0f : 1.0f, 0));
    bone(id, VtPoint(), VtPoint(0, 1, 0));
  }
  ASSERT_TRUE(convert()) << pvtest::newestMessage();
  // b1 is the root, so bones[i] holds body i + 2: the last of the 59999 bones is body 60000.
  ASSERT_EQ(first().bones.count(), depth - 1);
  // Every body starts at its parent's bone end: no dummies.
  const VaASFBone* last = first().bones[depth - 2];
  EXPECT_EQ(last->id, depth);
  EXPECT_EQ(last->parentBone, first().bones[depth - 3]);
}

}  // namespace

namespace {

// The root's whole placement moves into the motion: the ASF root stands at
// 0 0 0 with six dofs, and every frame poses the root where its map and
// base put it before, whichever order the map turned it in.
TEST(VaAbsoluteRoots, TheRootsPlacementMovesIntoTheMotion) {
  VaGraphicModelData model;
  model.addReferenceSystemZero();
  VtMatrix3 turned;
  const float baseAngles[3] = {0.1f, -0.2f, 0.3f};
  const int xyz[3] = {1, 2, 3};
  VtEulerToMatrix(turned, baseAngles, xyz);
  ASSERT_NE(model.createBody(1, 0, "Pelvis", VtCoordSystem(turned, VtPoint(0, 30, 0))), nullptr);
  ASSERT_NE(model.createBody(2, 1, "Chest", at(0, 7.5f, 0)), nullptr);
  VaGraphicMapping mapping;
  VaExtBodyMap pelvis;
  pelvis.bodyId = 1;
  // The order matters here: a translation along Z follows the turn about Y. No transform turns
  // about Z, yet the root must end up with all six dofs.
  for (auto t : {std::make_pair(VA_DOF_TX, 1), std::make_pair(VA_DOF_TY, 2), std::make_pair(VA_DOF_RY, 3),
                 std::make_pair(VA_DOF_TZ, 4), std::make_pair(VA_DOF_RX, 5)})
    pelvis.appendTransform(t.first, t.second);
  mapping.addBodyMap(pelvis);
  VaExtBodyMap chest;
  chest.bodyId = 2;
  chest.appendTransform(VA_DOF_RX, 6);
  mapping.addBodyMap(chest);
  VaMotion motion;
  motion.setNumSysVars(6);
  for (int f = 1; f <= 3; ++f) {
    VtDArray<VaVar> v;
    // Variable n is the nth value, so frame 2 gets 3, -2, 0.8, 0.5, 3 and -0.6.
    for (float x : {1.5f * f, -2.0f, 0.4f * f, 0.25f * f, 3.0f, -0.3f * f}) v.append(x);
    motion.insertFrame(VaFrame(f, v));
  }
  // Places a body relative to its parent: the map's motion for the frame first, then the body's
  // base placement.
  auto placement = [](const VaGraphicModelData& m, const VaGraphicMapping& map, const VaFrame& frame,
                      int id) {
    VtCoordSystem local, out;
    VaComputeLocalCoordSystem(local, frame, *map.bodyMap(id));
    VtCoordSystemMultiply(out, local, m.bodies[id]->coordSystem());
    return out;
  };
  // Copies, because VaAbsoluteRoots changes model, mapping and motion in place and the earlier
  // poses are needed for comparison.
  VaGraphicModelData before(model);
  VaGraphicMapping beforeMapping(mapping);
  const VaMotion beforeMotion(motion);
  VaAbsoluteRoots(model, mapping, motion);

  // The count grows by six for the root, while the chest stays at variable 6, which is index 5 in
  // a frame.
  EXPECT_EQ(motion.numSysVars(), 12);
  EXPECT_TRUE(model.bodies[1]->coordSystem() == VtCoordSystem());
  EXPECT_TRUE(model.bodies[2]->coordSystem() == before.bodies[2]->coordSystem());
  for (int f = 0; f < 3; ++f) {
    const VtCoordSystem want = placement(before, beforeMapping, *beforeMotion.frameAt(f), 1);
    const VtCoordSystem got = placement(model, mapping, *motion.frameAt(f), 1);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-5) << "frame " << f << " " << r << c;
    // The chest keeps its own variable.
    EXPECT_EQ(float(motion.frameAt(f)->values[5]), float(beforeMotion.frameAt(f)->values[5]));
  }
  VtDArray<VaASFSkeleton> skeletons;
  ASSERT_TRUE(VaModelToASFSkeletons(model, mapping, "m", "", 1, skeletons, nullptr));
  const VaASFRoot& root = *skeletons[0].roots[0];
  for (int i = 0; i < 3; ++i) EXPECT_EQ(root.position[i], 0.0f);
  // Rotation codes are listed in reverse map order, so 4 5 6 means that the root's new map holds
  // them as 6, 5, 4.
  EXPECT_EQ(dofs(root), "1 2 3 4 5 6");
}

}  // namespace
