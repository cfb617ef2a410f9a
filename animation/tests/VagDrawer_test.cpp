// The animation library on its own, with no drawer installed (this test
// program links no drawing or graphics library): what holds data works,
// and what would draw stops with the operation's name.
#include "animation/VagDrawer.h"

#include <gtest/gtest.h>

#include "animation/VagAnim.h"
#include "animation/VagMaterial.h"
#include "animation/VgTexture.h"
#include "model/VaMaterial.h"

TEST(VagDrawer, NoneIsInstalledWithoutTheDrawingLibraries) {
  EXPECT_EQ(VagDrawer::installed(), nullptr);
  EXPECT_EQ(VgTextureDrawer::installed(), nullptr);
}

// Materials and textures that were never drawn have no GL state: making,
// tinting and freeing them asks no drawer.
TEST(VagDrawer, MaterialsAndTexturesLiveAndDieWithoutOne) {
  auto* material = new VagMaterial;
  material->addDiffuse()->red = 0.5f;
  EXPECT_TRUE(material->setAlphaOverride(0.25f));
  EXPECT_TRUE(material->transparent());
  material->deleteDisplayList();
  VagMaterial::endCurrent();
  delete material;

  auto* texture = new VgTexture2d;
  ASSERT_TRUE(texture->allocate(4, 2, 4));
  texture->clearPixels();
  delete texture;
}

TEST(VagDrawerDeathTest, DrawingStopsWithTheOperationsName) {
  const struct {
    const char* name;
    void (*draw)();
  } kCases[] = {
      {"VagAnim::draw",
       [] {
         VagAnim anim;
         anim.draw(false);
       }},
      {"VagAnim::compileDisplayLists",
       [] {
         VagAnim anim;
         anim.compileAllDisplayLists();
       }},
      {"VagMaterial::build",
       [] {
         VagMaterial material;
         material.build();
       }},
      {"VgTexture2d::upload",
       [] {
         VgTexture2d texture;
         texture.upload();
       }},
  };
  for (const auto& c : kCases)
    EXPECT_DEATH(c.draw(), std::string(c.name) + " called in a program without a display") << c.name;
}
