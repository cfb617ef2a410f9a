// Drawable animations built from animation descriptions through the
// animation tree, and cleared again.
#include "animation/VagAnimFromDescription.h"

#include <gtest/gtest.h>

#include <string>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "model/VaAnimTreeNode.h"
#include "motion/VaAnimData.h"
#include "motion/VaMotion.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"

namespace {

const std::string kData = std::string(PV_SOURCE_DIR) + "/scene/tests/data/anims/";
const std::string kHeader = "Vyr Animation File\nv1.00\n";

// The three entries of one complete animation, used at the top level and again inside nested
// ANIMATION blocks.
std::string arm() {
  return "MODEL: " + kData + "arm.vgm\nMAPPING: " + kData + "arm.map\nMOTION: " + kData + "walk.sv\n";
}

class AnimFromDescription : public ::testing::Test {
 protected:
  // The exception handler is global, so messages from one test would otherwise show up in the
  // checks of the next.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
  // The name is the same on each call, so load one file before writing the next.
  VtStr file(const std::string& entries) { return dir.write("test.anim", kHeader + entries).c_str(); }
  pvtest::TempDir dir;
};

// Deletes an animation and everything it was given.
void destroy(VagAnim* a) {
  // Null is accepted because the VagNewAnim functions return it on failure.
  if (!a) return;
  VagClearAnim(*a);
  delete a;
}

TEST_F(AnimFromDescription, EmptyDescriptionWithPlacementAndChildren) {
  VaAnimData d;
  d.setTranslation(VtPoint(1, 2, 3));
  d.setRotation(VtPoint(90, 0, 0));
  d.setScale(VtPoint(2, 2, 2));
  d.addSubAnimation();
  d.addSubAnimation();
  VagAnim* a = VagNewAnimFromDescription(d, true);
  ASSERT_NE(nullptr, a);
  // No files are named in the description, so the documents stay null, yet the placement and both
  // children are still built.
  EXPECT_EQ(nullptr, a->model);
  EXPECT_EQ(nullptr, a->graphicMapping);
  EXPECT_EQ(nullptr, a->playedMotion);
  EXPECT_EQ(2u, a->children.size());
  VtCoordSystem expected;
  // The description takes degrees and the composing call radians, so 90 is scaled to about 1.5708
  // here.
  VagAnim::composeTransformFromAngles(expected, VtPoint(1, 2, 3), VtPoint(90 * 0.017453292f, 0, 0),
                                      VtPoint(2, 2, 2));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(expected.m[r][c], a->transform.m[r][c], 1e-6);
  destroy(a);

  // With false as the second argument the two sub-animations are left out.
  VagAnim* alone = VagNewAnimFromDescription(d, false);
  ASSERT_NE(nullptr, alone);
  EXPECT_TRUE(alone->children.empty());
  destroy(alone);
}

TEST_F(AnimFromDescription, UnsupportedKindGivesAnEmptyAnimation) {
  VaAnimData d;
  d.kind = VA_ANIM_ASF;
  VagAnim* a = VagNewAnimFromDescription(d, true);
  // An unsupported kind reports an error but still returns an animation, so a non-null result
  // alone does not mean success, and the caller has to destroy it.
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(nullptr, a->model);
  EXPECT_EQ("ASF type animations are not supported.", pvtest::newestMessage());
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
  destroy(a);  // as callers must
}

TEST_F(AnimFromDescription, ChildrenOnBodies) {
  VagAnim* a = VagNewAnimFromFile(file(arm() + "ANIMATION {\n  PARENT_BODY: arm\n" + arm() +
                                       "}\nANIMATION {\n  PARENT_BODY: hand\n" + arm() + "}\n"),
                                  true);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, a->model);
  ASSERT_EQ(2u, a->children.size());
  VagBody* armBody = a->model->findBody("arm");
  ASSERT_NE(nullptr, armBody);
  EXPECT_EQ(armBody, a->children[0]->parentBody);
  // An unknown body name costs only the attachment: the child is kept without a parent body, and a
  // warning is logged instead of an error.
  EXPECT_EQ(nullptr, a->children[1]->parentBody);
  EXPECT_EQ((std::vector<std::string>{
                "W Animation is a child of body hand but the parent animation has no body with that name."}),
            pvtest::chain());
  // The child on the arm moves with it: its origin at frame 1 is the arm's.
  a->currentFrame = a->children[0]->currentFrame = 1;
  VtPoint armOrigin, childOrigin;
  ASSERT_TRUE(a->currentBodyOrigin(armOrigin, *armBody));
  VagAnim::chainPointToAncestor(a, childOrigin, a->children[0], VtPoint(0, 0, 0));
  EXPECT_NEAR(armOrigin.x, childOrigin.x, 1e-5);
  EXPECT_NEAR(armOrigin.y, childOrigin.y, 1e-5);
  EXPECT_EQ(2, a->children[0]->motion()->frameCount());
  destroy(a);
}

TEST_F(AnimFromDescription, TheTreeLetsGoOfItsDocuments) {
  VaAnimData d;
  d.model = VtPath((kData + "arm.vgm").c_str());
  d.mapping = VtPath((kData + "arm.map").c_str());
  d.motion = VtPath((kData + "walk.sv").c_str());
  d.scaling = VtPath((kData + "arm.scl").c_str());
  VagAnim a;
  {
    // The inner scope destroys the node before the animation is checked, so a document still owned
    // by the node would be gone by then.
    VaAnimTreeNode node;
    ASSERT_TRUE(node.build(d, true));
    VagBuildAnimFromTree(a, node);
    // The node's pointers are null after building because the documents now belong to the
    // animation; VagClearAnim disposes of them at the end.
    EXPECT_EQ(nullptr, node.model);
    EXPECT_EQ(nullptr, node.mapping);
    EXPECT_EQ(nullptr, node.motion);
    EXPECT_EQ(nullptr, node.scaling);
  }
  // Still whole after the node is gone.
  ASSERT_NE(nullptr, a.model);
  EXPECT_NE(nullptr, a.model->findBody("arm"));
  EXPECT_EQ(2, a.playedMotion->frameCount());
  EXPECT_NE(nullptr, a.bodyScalings());
  // The animation is a local here, so it is cleared but not deleted.
  VagClearAnim(a);
  EXPECT_EQ(nullptr, a.model);
}

TEST_F(AnimFromDescription, FilesThatDoNotRead) {
  VaAnimData d;
  d.model = VtPath(dir.file("missing.vgm").c_str());
  // A model file that cannot be read gives null, unlike an unsupported kind, which gives an empty
  // animation.
  EXPECT_EQ(nullptr, VagNewAnimFromDescription(d, true));
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
  VagAnim a;
  // A marker value: after the failed load it must still be 5, showing that the animation was left
  // untouched.
  a.transform.m[3][0] = 5;
  EXPECT_FALSE(VagLoadAnimFile(a, file("MODEL: " + dir.file("missing.vgm") + "\n"), true));
  EXPECT_EQ(5.0f, a.transform.m[3][0]);
  EXPECT_EQ(nullptr, a.model);
  // Here the animation file itself is absent, where the load above failed on a file it names.
  EXPECT_FALSE(VagLoadAnimFile(a, dir.file("absent.anim").c_str(), true));
  EXPECT_EQ(nullptr, VagNewAnimFromFile(dir.file("absent.anim").c_str(), true));
  // The same object loads normally after two failures.
  ASSERT_TRUE(VagLoadAnimFile(a, file(arm()), true));
  EXPECT_NE(nullptr, a.model);
  VagClearAnim(a);
}

TEST_F(AnimFromDescription, ClearingThreeLevels) {
  VagAnim* a = VagNewAnimFromFile(
      file(arm() + "ANIMATION {\n" + arm() + "  ANIMATION {\n  PARENT_BODY: arm\n" + arm() + "  }\n}\n"),
      true);
  ASSERT_NE(nullptr, a);
  ASSERT_EQ(1u, a->children.size());
  // Good only until the VagClearAnim below, which disposes of the children; do not use it
  // afterwards.
  VagAnim* child = a->children[0];
  ASSERT_EQ(1u, child->children.size());
  // Empties the whole tree beneath the animation but leaves the top object itself, which is
  // deleted separately.
  VagClearAnim(*a);
  EXPECT_TRUE(a->children.empty());
  EXPECT_EQ(nullptr, a->model);
  EXPECT_EQ(nullptr, a->graphicMapping);
  EXPECT_EQ(nullptr, a->playedMotion);
  delete a;
}

}  // namespace
