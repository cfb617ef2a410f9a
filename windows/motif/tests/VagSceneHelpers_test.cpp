// The render options put onto an animation tree, and the tree's outline.
#include "windows/motif/VagSceneHelpers.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagMaterial.h"
#include "graphics/VguRenderDialog.h"
#include "graphics/tests/GlTestSupport.h"
#include "model/VaMaterial.h"

namespace {

// A root animation with two children, the second with a child of its own.
class SceneHelpers : public pvtest::PBufferFixture {
 protected:
  // The base set-up runs first and TearDown mirrors it, so the animations are linked only while
  // the base fixture is set up.
  void SetUp() override {
    PBufferFixture::SetUp();
    root.addChild(&a);
    root.addChild(&b);
    b.addChild(&c);
  }
  // Unlinks from the leaves up. Members are destroyed in reverse order, c first, so without this a
  // parent would still list a child that is already gone.
  void TearDown() override {
    b.removeChild(&c);
    root.removeChild(&b);
    root.removeChild(&a);
    PBufferFixture::TearDown();
  }
  // Names the four nodes by hand instead of following child links, so a pass that stops above the
  // grandchild c is noticed.
  std::vector<VagAnim*> tree() { return {&root, &a, &b, &c}; }

  VagAnim root, a, b, c;
  VagMaterial material;
};

TEST_F(SceneHelpers, RenderSettingsReachEveryAnimationOfTheTree) {
  VgRenderSettings settings;
  settings.style = 1;
  settings.wireFraming = true;
  settings.flexiblePolygons = false;
  settings.flexibleNormals = true;  // never passed on
  settings.backfaceRemoval = false;
  settings.overrideColorOn = true;
  settings.overrideColor = 0x00FF00;
  settings.applyTo(root, material, area);
  for (VagAnim* anim : tree()) {
    EXPECT_EQ(1, anim->drawOptions.style);
    // Flat shading follows the style: style 1 gives 1 here, and style 0 gives 0 further down.
    EXPECT_EQ(1, anim->flatShading);
    EXPECT_TRUE(anim->drawOptions.wireFrame);
    EXPECT_FALSE(anim->drawOptions.flexiblePolygons);
    EXPECT_FALSE(anim->drawOptions.flexibleNormals);
    EXPECT_FALSE(anim->drawOptions.backfaceRemoval);
    // The nodes point at the fixture's one material and hold no copies, so it has to outlive its
    // use as an override.
    EXPECT_EQ(&material, anim->drawOptions.overrideMaterial);
  }
  // The cast yields null both for an absent attribute and for one of another type, hence the
  // assertion before the fields are read.
  const auto* diffuse = dynamic_cast<const Va_MatRGBAttr*>(material.findAttribute(VA_DIFFUSE_SLOT));
  ASSERT_NE(nullptr, diffuse);
  EXPECT_FLOAT_EQ(0.0f, diffuse->red);
  EXPECT_FLOAT_EQ(1.0f, diffuse->green);
  EXPECT_FLOAT_EQ(0.0f, diffuse->blue);

  // Applied to the same tree again, so the pointers left by the first pass must be cleared, not
  // just left unset.
  settings.overrideColorOn = false;
  settings.style = 0;
  settings.applyTo(root, material, area);
  for (VagAnim* anim : tree()) {
    EXPECT_EQ(nullptr, anim->drawOptions.overrideMaterial);
    EXPECT_EQ(0, anim->flatShading);
  }
}

TEST_F(SceneHelpers, TheTreeOutlineIndentsEachLevel) {
  ::testing::internal::CaptureStderr();
  VagPrintAnimTree(root, 0);
  std::istringstream out(::testing::internal::GetCapturedStderr());
  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  // One line per animation. This has to stop the test on failure, because the checks below index
  // up to lines[3].
  ASSERT_EQ(4u, lines.size());
  std::ostringstream motion;
  motion << static_cast<const void*>(root.motion());
  EXPECT_EQ(motion.str() + " frame " + std::to_string(root.frame()), lines[0]);
  EXPECT_EQ("  ", lines[1].substr(0, 2));
  // Together with the check above this pins the indent of a child to exactly two blanks.
  EXPECT_NE(' ', lines[1][2]);
  EXPECT_EQ("  ", lines[2].substr(0, 2));
  EXPECT_EQ("    ", lines[3].substr(0, 4));  // the grandchild
}

}  // namespace
