/*
 * Converts hand-built BVH data to a model, a mapping and a motion and checks what comes out. Cases
 * call VaBVHToModel, VaBVHToMapping or VaBVHToMotion alone, or VaBVHToAnimation, which fills all
 * three. Joint order ties the results together: joints become bodies 1, 2, 3 and so on, depth
 * first, and their channels take system variables in the same order, which is also the order of
 * the values in a frame. Errors and warnings collect in one global handler that the cases read to
 * tell success from refusal.
 */
#include "interchange/VaBVHModel.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/VaBody.h"
#include "model/VaGraphicModelData.h"
#include "model/VaLine.h"
#include "motion/VaBodyMap.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaLocalCoordSystem.h"
#include "motion/VaMotion.h"
#include "motion/VaTransform.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using C = VaBVHJoint::Channel;

// Returns a joint with no children and no end site set. Joints are held by value in their parent's
// list, so a subtree is either completed before it is appended or, as in the deep chain test,
// grown through a pointer to the stored joint.
VaBVHJoint joint(const char* name, VtPoint offset, std::vector<C> channels = {}) {
  VaBVHJoint j;
  j.name = name;
  j.offset = offset;
  for (C c : channels) j.channels.append(c);
  return j;
}

// Rotations come in Z, X, Y order, which separates channel order from axis order: on the first
// root, Zrotation drives variable 4 although its axis index is 2.
const std::vector<C> kRootChannels = {VaBVHJoint::Xposition, VaBVHJoint::Yposition, VaBVHJoint::Zposition,
                                      VaBVHJoint::Zrotation, VaBVHJoint::Xrotation, VaBVHJoint::Yrotation};

// The error handler outlives a test, so leftover messages would reach the next one; it is cleared
// on both sides. The three members start empty each time because gtest builds a new fixture object
// per test.
class VaBVHModelTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  VaGraphicModelData model;
  VaGraphicMapping mapping;
  VaMotion motion;
};

// The transform of the map at the position, checked for type, axis and terms.
void expectTransform(const VaUnlockedTransform* t, int type, int axis, int id, float coefficient = 1,
                     float constant = 0) {
  // A failed ASSERT leaves only this helper, so the calling test carries on with its next check.
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->type, type);
  EXPECT_EQ(t->axis, axis);
  // A combination stands for coefficient * variable + constant with a single term here. For a
  // plain transform the coefficient and constant arguments are not looked at, so a caller has to
  // state the right type as well.
  if (const VaSysVarComb* c = VaCombinationOf(*t)) {
    ASSERT_EQ(c->numTerms(), 1);
    EXPECT_EQ(c->sysVarIds[0], id);
    EXPECT_FLOAT_EQ(c->coefficients[0], coefficient);
    EXPECT_FLOAT_EQ(c->constant, constant);
  } else {
    // The cast is unchecked: it relies on a transform without a combination being a
    // VaPlainTransform.
    EXPECT_EQ(static_cast<const VaPlainTransform*>(t)->sysVarId, id);
  }
}

// Subtracting the offset (0, 35, 0) gives y the constant -35 and makes it a combination, while x
// and z have nothing to subtract and stay plain.
TEST_F(VaBVHModelTest, RootChannelsBecomeDrivenTransformsInOrder) {
  VaBVHData bvh;
  bvh.roots.append(joint("Hips", VtPoint(0, 35, 0), kRootChannels));
  VaBVHToMapping(mapping, bvh, true, 1);
  const VaUnlockedBodyMap* map = mapping.bodyMap(1);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->count(), 6);
  expectTransform((*map)[0], VA_TRANSLATION, 0, 1);
  expectTransform((*map)[1], VA_COMB_TRANSLATION, 1, 2, 1, -35);
  expectTransform((*map)[2], VA_TRANSLATION, 2, 3);
  // The axes follow the channels, Z, X, Y, while the variable ids simply count on through 4, 5, 6.
  // The coefficient is pi / 180, which turns degrees into radians.
  expectTransform((*map)[3], VA_COMB_ROTATION, 2, 4, 0.017453292f);
  expectTransform((*map)[4], VA_COMB_ROTATION, 0, 5, 0.017453292f);
  expectTransform((*map)[5], VA_COMB_ROTATION, 1, 6, 0.017453292f);
  EXPECT_EQ(mapping.numSysVars, 6);
}

// The scale becomes the coefficient, and the constant is minus the scaled offset when subtraction
// is on: 35 at scale 2 gives -70. Without subtraction the constant is 0, and at scale 1 the
// transform then stays plain.
TEST_F(VaBVHModelTest, OffsetSubtractionAndScaleDecidePlainOrCombinedTranslations) {
  struct Case {
    bool subtract;
    float scale;
    int yType;
    float coefficient, constant;
  };
  for (const Case& c : {Case{false, 1, VA_TRANSLATION, 1, 0}, Case{false, 2, VA_COMB_TRANSLATION, 2, 0},
                        Case{true, 2, VA_COMB_TRANSLATION, 2, -70}}) {
    SCOPED_TRACE(testing::Message() << "subtract " << c.subtract << " scale " << c.scale);
    VaBVHData bvh;
    bvh.roots.append(joint("Hips", VtPoint(0, 35, 0), kRootChannels));
    VaGraphicMapping m;
    VaBVHToMapping(m, bvh, c.subtract, c.scale);
    const VaUnlockedBodyMap* map = m.bodyMap(1);
    ASSERT_NE(map, nullptr);
    // The x offset is 0, so its constant is 0 in each case and the scale alone decides between
    // plain and combined.
    expectTransform((*map)[0], c.scale == 1 ? VA_TRANSLATION : VA_COMB_TRANSLATION, 0, 1, c.scale, 0);
    expectTransform((*map)[1], c.yType, 1, 2, c.coefficient, c.constant);
  }
}

// Still is body 2 but uses up no variable, so Hand, body 3, drives variable 2 right after the
// root's variable 1. Still nevertheless gets a body map with six transforms, all of them undriven.
TEST_F(VaBVHModelTest, JointWithoutChannelsTakesNoVariable) {
  VaBVHData bvh;
  VaBVHJoint root = joint("Hips", VtPoint(), {VaBVHJoint::Yrotation});
  VaBVHJoint still = joint("Still", VtPoint(0, 1, 0));
  still.children.append(joint("Hand", VtPoint(0, 1, 0), {VaBVHJoint::Xrotation}));
  root.children.append(still);
  bvh.roots.append(root);
  VaBVHToMapping(mapping, bvh, true, 1);
  const VaUnlockedBodyMap* map = mapping.bodyMap(2);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->count(), 6);
  for (const VaUnlockedTransform* t : *map) EXPECT_FALSE(t->isUnlocked());
  // Rotation about X is the first driven transform, the undriven ones around it.
  const VaUnlockedBodyMap* hand = mapping.bodyMap(3);
  ASSERT_NE(hand, nullptr);
  expectTransform(hand->findTransformForDof(VA_DOF_RX), VA_COMB_ROTATION, 0, 2, 0.017453292f);
  EXPECT_EQ(mapping.numSysVars, 2);
}

// Ids run depth first, children before the next root: Hips 1, Left Arm 2, Prop 3. Scale 2 applies
// to joint offsets and end sites alike, so (1, 2, 3) becomes (2, 4, 6).
TEST_F(VaBVHModelTest, BodiesAtScaledOffsetsWithEndSiteAndParentBones) {
  VaBVHData bvh;
  VaBVHJoint root = joint("Hips", VtPoint(1, 2, 3), kRootChannels);
  VaBVHJoint arm = joint("Left Arm", VtPoint(0, 5, 0), {VaBVHJoint::Zrotation});
  arm.endSite = VtPoint(0, 0, 4);
  root.children.append(arm);
  bvh.roots.append(root);
  bvh.roots.append(joint("Prop", VtPoint(7, 0, 0)));
  VaBVHToModel(model, bvh, 2);
  ASSERT_FALSE(VtHasError()) << pvtest::newestMessage();
  ASSERT_EQ(model.bodyCount(), 3);
  // Slot 0 holds the reference body, which bodyCount leaves out; that is why three bodies reach
  // index 3.
  EXPECT_EQ(model.bodies[0]->name(), "ReferenceSystemZero");
  const VaBody* hips = model.bodies[1];
  const VaBody* arms = model.bodies[2];
  const VaBody* prop = model.bodies[3];
  EXPECT_EQ(hips->name(), "Hips");
  EXPECT_EQ(arms->name(), "Left_Arm");
  EXPECT_EQ(arms->parentId(), 1);
  EXPECT_EQ(prop->parentId(), 0);
  EXPECT_TRUE(VaSamePosition(hips->coordSystem().getTranslation(), VtPoint(2, 4, 6)));
  EXPECT_TRUE(VaSamePosition(prop->coordSystem().getTranslation(), VtPoint(14, 0, 0)));
  // The end site bone, twice its offset; the parent's bone to its only child.
  ASSERT_EQ(arms->bones.count(), 1);
  EXPECT_TRUE(VaSamePosition(arms->bones[0]->second, VtPoint(0, 0, 8)));
  ASSERT_EQ(hips->bones.count(), 1);
  EXPECT_TRUE(VaSamePosition(hips->bones[0]->first, VtPoint(0, 0, 0)));
  EXPECT_TRUE(VaSamePosition(hips->bones[0]->second, VtPoint(0, 10, 0)));
  // Prop has neither a child nor an end site, so there is nothing for a bone to reach.
  EXPECT_EQ(prop->bones.count(), 0);
  // One bone material, used by every bone.
  ASSERT_EQ(model.materials.count(), 1);
  const VaMaterial* material = model.materialByName("bone_material");
  ASSERT_NE(material, nullptr);
  for (const VaBone* b : model.bones) EXPECT_EQ(b->materialId, material->id);
}

// Once a name occurs twice, each bearer is numbered, the first included; a name that occurs once
// is kept.
TEST_F(VaBVHModelTest, RepeatedNamesAreNumbered) {
  struct Case {
    std::vector<const char*> joints;
    std::vector<const char*> bodies;
  };
  // In the second case Hip1 belongs to the third joint, so the two Hips start at 2 although that
  // joint comes after them. All names must therefore be known before numbers are given out.
  const Case cases[] = {
      {{"Hip", "Hip", "Chest Up"}, {"Hip1", "Hip2", "Chest_Up"}},
      // A number that another body already bears is passed over.
      {{"Hip", "Hip", "Hip1"}, {"Hip2", "Hip3", "Hip1"}},
      // Spaces become underscores before names are compared.
      {{"Chest Up", "Chest_Up"}, {"Chest_Up1", "Chest_Up2"}},
      // The reference body keeps its name.
      {{"ReferenceSystemZero"}, {"ReferenceSystemZero1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joints[0]);
    VaBVHData bvh;
    for (const char* name : c.joints) bvh.roots.append(joint(name, VtPoint()));
    VaGraphicModelData m;
    VaBVHToModel(m, bvh, 1);
    EXPECT_EQ(m.bodies[0]->name(), "ReferenceSystemZero");
    ASSERT_EQ(m.bodyCount(), int(c.bodies.size()));
    for (size_t i = 0; i < c.bodies.size(); ++i) EXPECT_EQ(m.bodies[int(i) + 1]->name(), c.bodies[i]);
  }
}

// The rate is 1 / frameTime, so 0.0333333 gives about 30. Zero and negative times set no rate, and
// neither does 1e-45, whose reciprocal is too large for a float and would become infinite.
TEST_F(VaBVHModelTest, FramesAndFrameRate) {
  struct Case {
    float frameTime;
    bool hasRate;
  };
  for (const Case& c :
       {Case{0.0333333f, true}, Case{-0.0333333f, false}, Case{0, false}, Case{1e-45f, false}}) {
    SCOPED_TRACE(c.frameTime);
    VaBVHData bvh;
    bvh.motion.frameTime = c.frameTime;
    for (int f = 0; f < 3; ++f) {
      VaBVHFrame frame;
      frame.values = VtDArray<float>{float(f), 10.0f + f};
      bvh.motion.frames.append(frame);
    }
    VaMotion m;
    VaBVHToMotion(m, bvh);
    ASSERT_EQ(m.frameCount(), 3);
    EXPECT_EQ(m.numSysVars(), 2);
    for (int f = 0; f < 3; ++f) {
      // Frame ids count from 1, frameAt from 0.
      EXPECT_EQ(m.frameAt(f)->id, f + 1);
      EXPECT_FLOAT_EQ(m.frameAt(f)->values[1], 10.0f + f);
    }
    float rate = 0;
    EXPECT_EQ(m.getFrameRate(&rate), c.hasRate);
    if (c.hasRate) {
      EXPECT_NEAR(rate, 30.0f, 1e-3);
    }
    // The stored text is checked in each case, because an infinite rate could sit in the attribute
    // even where getFrameRate refuses it.
    EXPECT_TRUE(m.attribute("FRAME_RATE") != "inf");
  }
  VaBVHData none;
  VaBVHToMotion(motion, none);
  EXPECT_EQ(motion.frameCount(), 0);
}

// The first frame sets the width, here 3: {4} is padded to {4, 0, 0}, {5, 6, 7, 8} loses its 8,
// and the empty frame becomes three zeros.
TEST_F(VaBVHModelTest, ShortFramesArePaddedWithZerosAndWarned) {
  VaBVHData bvh;
  bvh.motion.frameTime = 0.5f;
  for (const VtDArray<float>& values :
       {VtDArray<float>{1, 2, 3}, VtDArray<float>{4}, VtDArray<float>{5, 6, 7, 8}, VtDArray<float>{}}) {
    VaBVHFrame f;
    f.values = values;
    bvh.motion.frames.append(f);
  }
  VaBVHToMotion(motion, bvh);
  ASSERT_EQ(motion.frameCount(), 4);
  EXPECT_EQ(motion.numSysVars(), 3);
  const float expected[4][3] = {{1, 2, 3}, {4, 0, 0}, {5, 6, 7}, {0, 0, 0}};
  for (int f = 0; f < 4; ++f) {
    ASSERT_EQ(motion.frameAt(f)->values.count(), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(motion.frameAt(f)->values[k], expected[f][k]) << f << " " << k;
  }
  // Frames 2 and 4 are both short, yet a single warning is expected, naming the first of them; the
  // overlong frame adds none. A warning does not make VtHasError true.
  EXPECT_FALSE(VtHasError());
  EXPECT_EQ(pvtest::chain(),
            std::vector<std::string>{
                "W BVH frame 2 holds 1 values where the first holds 3; the missing values are 0."});
}

// The converted animation poses each body as the file's channels say.
TEST_F(VaBVHModelTest, AnimationPosesTheSkeleton) {
  VaBVHData bvh;
  VaBVHJoint root = joint("Hips", VtPoint(0, 35, 0), kRootChannels);
  root.children.append(joint("Chest", VtPoint(0, 10, 0), {VaBVHJoint::Xrotation}));
  bvh.roots.append(root);
  bvh.motion.frameTime = 0.01f;
  VaBVHFrame f;
  // In channel order: position (1, 37, 3), 90 degrees about Z, 0 about X and Y, then 0 for the
  // chest's X rotation.
  f.values = VtDArray<float>{1, 37, 3, 90, 0, 0, 0};
  bvh.motion.frames.append(f);
  VaBVHToAnimation(model, mapping, motion, bvh, true, 1);
  ASSERT_FALSE(VtHasError()) << pvtest::newestMessage();
  VtCoordSystem hips;
  VaComputeGlobalCoordSystem(hips, *model.bodies[1], mapping, *motion.frameAt(0));
  // The offset must not count twice. The mapping turns 37 into 37 - 35 = 2, and the 35 in the
  // body's own coordinate system brings y back to 37.
  const VtPoint at = hips.getTranslation();
  EXPECT_NEAR(at.x, 1, 1e-5);
  EXPECT_NEAR(at.y, 37, 1e-5);
  EXPECT_NEAR(at.z, 3, 1e-5);
  VtCoordSystem chest;
  VaComputeGlobalCoordSystem(chest, *model.bodies[2], mapping, *motion.frameAt(0));
  // Ten up from the hips, turned a quarter about Z.
  EXPECT_NEAR((chest.getTranslation() - at).length(), 10, 1e-4);
  // The quarter turn lays the chest offset (0, 10, 0) along the x axis; the absolute value leaves
  // the sign open.
  EXPECT_NEAR(std::abs((chest.getTranslation() - at).x), 10, 1e-4);
}

// A conversion that called itself once per level could run out of stack at this depth.
TEST_F(VaBVHModelTest, DeepChainConvertsWithoutRecursion) {
  const int depth = 10000;
  VaBVHData bvh;
  bvh.roots.append(joint("j", VtPoint(0, 1, 0), {VaBVHJoint::Zrotation}));
  VaBVHJoint* j = &bvh.roots[0];
  for (int level = 1; level < depth; ++level) {
    // The append changes the child list of the deepest joint, not the list that holds that joint,
    // so j stays valid until it moves down a level.
    j->children.append(joint("j", VtPoint(0, 1, 0), {VaBVHJoint::Zrotation}));
    j = &j->children[0];
  }
  // Each other joint has a bone to its only child; the end site gives the last one a bone too,
  // which makes the bones as many as the joints.
  j->endSite = VtPoint(0, 1, 0);
  VaBVHFrame frame;
  frame.values.setCount(depth, 0.0f);
  bvh.motion.frames.append(frame);
  VaBVHToAnimation(model, mapping, motion, bvh, true, 1);
  ASSERT_FALSE(VtHasError()) << pvtest::newestMessage();
  ASSERT_EQ(model.bodyCount(), depth);
  EXPECT_EQ(model.bodies[depth]->parentId(), depth - 1);
  EXPECT_EQ(model.bones.count(), depth);
  EXPECT_EQ(mapping.numSysVars, depth);
  EXPECT_EQ(motion.numSysVars(), depth);
  // Every name was the same: numbered in id order.
  EXPECT_EQ(std::string(model.bodies[depth]->name().chars()), "j" + std::to_string(depth));
}

// The loop includes VaMaxBodyId, so there is one joint more than there are ids. The bodies made
// before the refusal stay in the model, but the mapping and the motion remain empty.
TEST_F(VaBVHModelTest, RefusedBodyStopsTheConversion) {
  VaBVHData bvh;
  for (int i = 0; i <= VaMaxBodyId; ++i) bvh.roots.append(joint("j", VtPoint(), {VaBVHJoint::Xrotation}));
  VaBVHFrame frame;
  frame.values.setCount(VaMaxBodyId + 1, 0.0f);
  bvh.motion.frames.append(frame);
  VaBVHToAnimation(model, mapping, motion, bvh, true, 1);
  EXPECT_EQ(pvtest::messages().size(), 1u);
  EXPECT_TRUE(VtHasError());
  EXPECT_EQ(model.bodyCount(), VaMaxBodyId);
  // Nothing after the failed step.
  EXPECT_EQ(mapping.bodyMaps.count(), 0);
  EXPECT_EQ(motion.frameCount(), 0);
}

}  // namespace
