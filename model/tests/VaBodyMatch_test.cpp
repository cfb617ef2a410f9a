/*
 * Compares the bodies of two models and carries a motion from one model over to another. The
 * matching tests build both models from rows of BodySpec, attach body maps with addMap and check
 * the verdict together with the name pairs it yields. The rebasing tests also make frames with
 * motionOf, then check either the new variable numbering or the local pose that localPose computes
 * from a frame and a body map. Errors go to a global handler, so the failing case notes the newest
 * entry before the call and looks for entries added after it.
 */
#include "model/VaBodyMatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/VaGraphicModelData.h"
#include "model/tests/ModelTestSupport.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaLocalCoordSystem.h"
#include "motion/VaMotion.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// One row of a test model. A parent of -1 marks the root, which is body 0 in all the tables here.
struct BodySpec {
  int id;
  int parent;
  const char* name;
  float x, y, z;
  float turnZ;  // radians about Z
};

// An ASSERT here leaves only this helper, not the calling test, so a refused body is reported
// while the test goes on with the model as far as it was built. The return type has to stay void
// for ASSERT to compile.
void build(VaGraphicModelData& model, const std::vector<BodySpec>& specs) {
  for (const BodySpec& s : specs) {
    VtCoordSystem cs;
    cs.rotateZ(s.turnZ);
    // Set after the rotation, so the offset ends up as exactly x, y, z whatever turnZ is.
    cs.setTranslation(VtPoint(s.x, s.y, s.z));
    ASSERT_NE(model.createBody(s.id, s.parent, s.name, cs), nullptr) << s.name;
  }
}

// One body map of (code, system variable) pairs.
void addMap(VaGraphicMapping& mapping, int bodyId, const std::vector<std::pair<int, int>>& transforms) {
  VaExtBodyMap map;
  map.bodyId = bodyId;
  // The order of the pairs becomes the order of the transforms. Variable numbers start at 1; a 0
  // leaves the transform undriven.
  for (const auto& t : transforms) map.appendTransform(t.first, t.second);
  mapping.addBodyMap(map);
}

class VaBodyMatchTest : public pvtest::ModelTest {};

// With no body maps, bodies below the root play no part: arm and leg differ in name, offset and
// turn, and the second model has one body more, yet the models match.
TEST_F(VaBodyMatchTest, UndrivenModelsMatchOnBodyZeroAlone) {
  VaGraphicModelData a, b;
  build(a, {{0, -1, "rootA", 0, 0, 0, 0}, {1, 0, "arm", 1, 0, 0, 0}});
  build(b, {{0, -1, "rootB", 0, 0, 0, 0}, {1, 0, "leg", 5, 0, 0, 0.5f}, {2, 0, "tail", 0, 3, 0, 0}});
  VaGraphicMapping none;
  // The stale pair must be gone afterwards, which shows that a successful match replaces the
  // contents of the map instead of adding to them.
  VaBodyNameMap names{{"stale", "entry"}};
  ASSERT_TRUE(VaMatchBodyHierarchies(a, none, b, none, &names, false));
  EXPECT_EQ(names, (VaBodyNameMap{{"rootA", "rootB"}}));

  // Bodies 0 that differ in rest pose never match.
  VaGraphicModelData c;
  // An offset of 0.01 in z is enough to refuse the match. The names still hold the pair from the
  // first call, so a failed match leaves the caller's map as it was.
  build(c, {{0, -1, "rootC", 0, 0, 0.01f, 0}});
  EXPECT_FALSE(VaMatchBodyHierarchies(a, none, c, none, &names, false));
  EXPECT_EQ(names, (VaBodyNameMap{{"rootA", "rootB"}}));
}

TEST_F(VaBodyMatchTest, ChildrenAreChosenByPoseMapAndName) {
  // Both children share one pose, and below they get equal maps too, so nothing but the name can
  // tell x from y.
  const std::vector<BodySpec> twoChildrenA = {
      {0, -1, "root", 0, 0, 0, 0}, {1, 0, "x", 1, 0, 0, 0}, {2, 0, "y", 1, 0, 0, 0}};
  struct Case {
    const char* what;
    const char* first;
    const char* second;
    bool match;
  };
  // In the second case body 1 of the other model is y and body 2 is x, so pairing by id would give
  // x with y; the expected pairs x-x and y-y come from the names. In the first case the names
  // settle nothing and the match fails rather than picking a child arbitrarily.
  const Case cases[] = {
      {"neither has a name of A", "p", "q", false},
      {"both named as in A", "y", "x", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VaGraphicModelData a, b;
    build(a, twoChildrenA);
    build(b, {{0, -1, "root", 0, 0, 0, 0}, {1, 0, c.first, 1, 0, 0, 0}, {2, 0, c.second, 1, 0, 0, 0}});
    VaGraphicMapping ma, mb;
    addMap(ma, 1, {{VA_DOF_RZ, 1}});
    addMap(ma, 2, {{VA_DOF_RZ, 1}});
    addMap(mb, 1, {{VA_DOF_RZ, 1}});
    addMap(mb, 2, {{VA_DOF_RZ, 1}});
    VaBodyNameMap names;
    EXPECT_EQ(VaMatchBodyHierarchies(a, ma, b, mb, &names, false), c.match);
    if (c.match) {
      EXPECT_EQ(names, (VaBodyNameMap{{"root", "root"}, {"x", "x"}, {"y", "y"}}));
    }
  }
}

// Only the hip varies between the two models. The knee below it has the same pose and map on both
// sides, so each verdict rests on the hip.
TEST_F(VaBodyMatchTest, DifferentBodyMapsOrPosesDoNotMatch) {
  struct Case {
    const char* what;
    float offsetB;
    float turnB;
    int sysVarB;
    bool allowOffsets;
    bool match;
  };
  // The flag forgives a different offset where the translation is driven: 1 against 2.5 passes
  // with it and fails without it. It does not forgive a rest rotation of 0.3 against 0.
  const Case cases[] = {
      {"same pose and map", 1, 0, 2, false, true},
      {"driven translation at another offset, flag set", 2.5f, 0, 2, true, true},
      {"driven translation at another offset, flag clear", 2.5f, 0, 2, false, false},
      {"another rest rotation, flag set", 1, 0.3f, 2, true, false},
      {"another system variable", 1, 0, 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VaGraphicModelData a, b;
    build(a, {{0, -1, "root", 0, 0, 0, 0}, {1, 0, "hip", 1, 0, 0, 0}, {2, 1, "knee", 0, -1, 0, 0}});
    build(
        b,
        {{0, -1, "root", 0, 0, 0, 0}, {1, 0, "hip", c.offsetB, 0, 0, c.turnB}, {2, 1, "knee", 0, -1, 0, 0}});
    VaGraphicMapping ma, mb;
    addMap(ma, 1, {{VA_DOF_TX, 1}, {VA_DOF_RZ, 2}});
    addMap(mb, 1, {{VA_DOF_TX, 1}, {VA_DOF_RZ, c.sysVarB}});
    addMap(ma, 2, {{VA_DOF_RX, 3}});
    addMap(mb, 2, {{VA_DOF_RX, 3}});
    VaBodyNameMap names;
    EXPECT_EQ(VaMatchBodyHierarchies(a, ma, b, mb, &names, c.allowOffsets), c.match);
  }
}

// Poses, transforms and names agree from the start, so the attribute alone decides: present on one
// side it breaks the match, present on both it restores it. The null argument shows that the name
// map is optional.
TEST_F(VaBodyMatchTest, AttributesTakePartInTheMatch) {
  VaGraphicModelData a, b;
  build(a, {{0, -1, "root", 0, 0, 0, 0}, {1, 0, "hand", 1, 0, 0, 0}});
  build(b, {{0, -1, "root", 0, 0, 0, 0}, {1, 0, "hand", 1, 0, 0, 0}});
  VaGraphicMapping ma, mb;
  addMap(ma, 1, {{VA_DOF_RZ, 1}});
  addMap(mb, 1, {{VA_DOF_RZ, 1}});
  ma.bodyMap(1)->addAttribute(VaBodyMapAttribute("grip", 0, VaBodyMapAttribute::FLOAT));
  EXPECT_FALSE(VaMatchBodyHierarchies(a, ma, b, mb, nullptr, false));
  mb.bodyMap(1)->addAttribute(VaBodyMapAttribute("grip", 0, VaBodyMapAttribute::FLOAT));
  EXPECT_TRUE(VaMatchBodyHierarchies(a, ma, b, mb, nullptr, false));
}

// The search goes down from the root and stops at the first driven body on each branch. Body 1 is
// taken, so body 2 below it is not, although it is driven as well. Body 3 has a map whose variable
// is 0, so the search passes it and takes body 4.
TEST_F(VaBodyMatchTest, DrivenBodiesAreCollectedNearestTheRoot) {
  VaGraphicModelData model;
  build(model, {{0, -1, "root", 0, 0, 0, 0},
                {1, 0, "pelvis", 0, 0, 0, 0},
                {2, 1, "spine", 0, 1, 0, 0},
                {3, 0, "prop", 2, 0, 0, 0},
                {4, 3, "handle", 0, 1, 0, 0}});
  VaGraphicMapping mapping;
  addMap(mapping, 1, {{VA_DOF_RY, 1}});
  addMap(mapping, 2, {{VA_DOF_RX, 2}});
  addMap(mapping, 3, {{VA_DOF_RX, 0}});  // present but drives nothing
  addMap(mapping, 4, {{VA_DOF_TZ, 3}});
  VtList<const VaBodyObj*> found;
  VaCollectDrivenBodiesFromRoot(found, model, mapping);
  std::vector<int> ids;
  for (int i = 0; i < found.count(); ++i) ids.push_back((*found.at(i))->id());
  EXPECT_EQ(ids, (std::vector<int>{1, 4}));
  // The question concerns bodies below the given one: body 3 has the driven body 4 under it, while
  // body 4 is driven itself but has no children.
  EXPECT_TRUE(VaHasDrivenDescendant(*model.bodies[3], mapping));
  EXPECT_FALSE(VaHasDrivenDescendant(*model.bodies[4], mapping));

  // A model without bodies is valid input. Nothing is collected from it, and with no body 0 to
  // compare it matches nothing.
  VaGraphicModelData empty;
  VtList<const VaBodyObj*> none;
  VaCollectDrivenBodiesFromRoot(none, empty, mapping);
  EXPECT_EQ(none.count(), 0);
  EXPECT_FALSE(VaMatchBodyHierarchies(empty, mapping, model, mapping, nullptr, false));
}

// Rebasing.

VaMotion motionOf(int numSysVars, const std::vector<std::vector<float>>& frames) {
  VaMotion motion;
  // Frame numbers start at 1 while the rows are indexed from 0. Each row needs at least numSysVars
  // values, since the inner loop reads it without a bounds check.
  for (size_t i = 0; i < frames.size(); ++i) {
    VaFrame f(int(i) + 1, numSysVars);
    for (int k = 0; k < numSysVars; ++k) f.values[k] = frames[i][k];
    motion.appendFrame(f);
  }
  motion.setNumSysVars(numSysVars);
  return motion;
}

void localPose(VtCoordSystem& out, const VaFrame& frame, const VaUnlockedBodyMap* map) {
  // The reset makes a body without a map come out as the default coordinate system, so mapped and
  // unmapped bodies can be compared in the same way.
  out = VtCoordSystem();
  if (map) VaComputeLocalCoordSystem(out, frame, *map);
}

// Whatever transforms a mapped body had, it leaves with six: three translations, then the
// rotations in the order Z, Y, X. Body 1 is driven about Z alone and still gets three rotation
// variables.
TEST_F(VaBodyMatchTest, RebasingGivesPlainRotationsNumberedInBodyOrder) {
  VaGraphicModelData model;
  build(model, {{0, -1, "root", 0, 0, 0, 0}, {1, 0, "upper", 0, 1, 0, 0}, {2, 1, "lower", 0, 1, 0, 0}});
  VaGraphicMapping mapping;
  addMap(mapping, 1, {{VA_DOF_RZ, 1}});
  addMap(mapping, 2, {{VA_DOF_RX, 2}, {VA_DOF_RY, 3}});
  const VaMotion motion = motionOf(3, {{0.1f, 0.2f, 0.3f}, {-0.4f, 0.5f, -0.6f}});

  VaGraphicMapping rebased;
  VaMotion out;
  ASSERT_TRUE(VaRebaseMotion(rebased, out, model, model, mapping, motion));
  EXPECT_EQ(out.numSysVars(), 6);
  ASSERT_EQ(rebased.bodyMaps.count(), 2);
  for (int body = 1; body <= 2; ++body) {
    SCOPED_TRACE(body);
    const VaUnlockedBodyMap* map = rebased.bodyMap(body);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->count(), 6);
    // Translations are undriven here and keep id 0, so each body uses up three numbers: body 1
    // gets 1 to 3 and body 2 gets 3 * (2 - 1) + 1 = 4 to 6, which makes the total of 6 checked
    // above.
    const int first = 3 * (body - 1) + 1;
    const int codes[6] = {VA_DOF_TX, VA_DOF_TY, VA_DOF_TZ, VA_DOF_RZ, VA_DOF_RY, VA_DOF_RX};
    const int ids[6] = {0, 0, 0, first, first + 1, first + 2};
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ((*map)[k]->dofCode(), codes[k]) << k;
      // The cast is unchecked and relies on rebasing having made plain transforms.
      EXPECT_EQ(static_cast<const VaPlainTransform*>((*map)[k])->sysVarId, ids[k]) << k;
    }
  }
}

// Variables cannot be compared directly, because rebasing renumbers them and splits rotations into
// other angles. What must survive is the local pose of each body in each frame.
TEST_F(VaBodyMatchTest, RebasingOntoACopyKeepsEveryLocalPose) {
  VaGraphicModelData model;
  build(model, {{0, -1, "root", 0, 0, 0, 0},
                {1, 0, "pelvis", 0, 1, 0, 0.2f},
                {2, 1, "thigh", 0.3f, -0.5f, 0, -0.4f},
                {3, 2, "shin", 0, -1, 0.1f, 0}});
  VaGraphicMapping mapping;
  // The pelvis turns in the order Y, X, Z, unlike the Z, Y, X order that rebasing writes, so its
  // angles have to be worked out anew instead of copied.
  addMap(mapping, 1,
         {{VA_DOF_TX, 1}, {VA_DOF_TY, 2}, {VA_DOF_TZ, 3}, {VA_DOF_RY, 4}, {VA_DOF_RX, 5}, {VA_DOF_RZ, 6}});
  addMap(mapping, 2, {{VA_DOF_RX, 7}, {VA_DOF_RZ, 8}});
  addMap(mapping, 3, {{VA_DOF_TY, 9}, {VA_DOF_RX, 10}});
  const VaMotion motion = motionOf(10, {{0.5f, 1, -2, 0.3f, -0.7f, 1.1f, 0.4f, -0.2f, 0.25f, 0.9f},
                                        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                        {-1, 2, 0.5f, -1.2f, 0.6f, -0.3f, 1.3f, 0.8f, -0.1f, -1.4f}});
  VaGraphicModelData copy(model);
  VaGraphicMapping rebased;
  VaMotion out;
  ASSERT_TRUE(VaRebaseMotion(rebased, out, model, copy, mapping, motion));
  ASSERT_EQ(out.frameCount(), motion.frameCount());
  // Bodies 1 and 3 move by translation: ids 1-6, 7-9, 10-12, 13-15.
  EXPECT_EQ(out.numSysVars(), 15);
  for (int i = 0; i < motion.frameCount(); ++i)
    for (int body = 1; body <= 3; ++body) {
      SCOPED_TRACE(testing::Message() << "frame " << i << " body " << body);
      VtCoordSystem expected, got;
      localPose(expected, *motion.frameAt(i), mapping.bodyMap(body));
      localPose(got, *out.frameAt(i), rebased.bodyMap(body));
      // Row 3 holds the translation, so all four rows are compared. The tolerance allows for the
      // rounding of float angles taken apart and put together again.
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got.m[r][c], expected.m[r][c], 1e-5) << r << "," << c;
    }
}

// The head has no map in the source, but its rest pose in the target is turned by 0.5, and that
// difference alone earns it a map with three rotation variables. Body 0 rests alike in both models
// and gets none.
TEST_F(VaBodyMatchTest, UnmappedBodyTurnedDifferentlyGetsZeroRotations) {
  VaGraphicModelData source, target;
  build(source, {{0, -1, "root", 0, 0, 0, 0}, {1, 0, "head", 0, 1, 0, 0}});
  build(target, {{0, -1, "root", 0, 0, 0, 0}, {1, 0, "head", 0, 1, 0, 0.5f}});
  VaGraphicMapping mapping;
  // Two frames with no values: the source motion drives nothing, yet its frames still have to
  // appear in the result.
  const VaMotion motion = motionOf(0, {{}, {}});
  VaGraphicMapping rebased;
  VaMotion out;
  ASSERT_TRUE(VaRebaseMotion(rebased, out, source, target, mapping, motion));
  const VaUnlockedBodyMap* map = rebased.bodyMap(1);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(rebased.bodyMap(0), nullptr);
  ASSERT_EQ(out.numSysVars(), 3);
  for (int i = 0; i < out.frameCount(); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out.frameAt(i)->values[k].value, 0.0f, 1e-6) << i;
}

// Body 7 has no map of its own, and its absence from the target still makes rebasing fail.
TEST_F(VaBodyMatchTest, RebasingOntoAModelWithoutTheBodyFails) {
  VaGraphicModelData source, target;
  build(source, {{0, -1, "root", 0, 0, 0, 0}, {1, 0, "a", 0, 1, 0, 0}, {7, 1, "b", 0, 1, 0, 0}});
  build(target, {{0, -1, "root", 0, 0, 0, 0}, {1, 0, "a", 0, 1, 0, 0}});
  VaGraphicMapping mapping;
  addMap(mapping, 1, {{VA_DOF_RZ, 1}});
  const VaMotion motion = motionOf(1, {{0.3f}});
  VaGraphicMapping rebased;
  // Both outputs are filled beforehand, so the empty results at the end prove that a failure
  // clears them.
  addMap(rebased, 2, {{VA_DOF_RX, 4}});
  VaMotion out = motion;
  // Has to be taken before the call, as the later check asks for entries newer than this one.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  EXPECT_FALSE(VaRebaseMotion(rebased, out, source, target, mapping, motion));
  EXPECT_TRUE(VtErrorAddedSince(mark));
  EXPECT_EQ(VtGlobalExceptionHandler().newestEntry()->message(), VtStr("The target model has no body 7."));
  EXPECT_EQ(rebased.bodyMaps.count(), 0);
  EXPECT_EQ(out.frameCount(), 0);
}

}  // namespace
