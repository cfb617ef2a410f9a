// Drawable materials: the compiled display list read back from GL state in a
// pbuffer, the transparency rule, plain colours, overrides, textures through
// the cache, conversions, and the current-material rule.
#include "animation/VagMaterial.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/VgTexture.h"
#include "animation/VgTextureKey.h"
#include "graphics/tests/GlTestSupport.h"
#include "media/VgImageFile.h"
#include "model/VaMaterial.h"
#include "model/description/VaModelDescription.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// A w x h PNG of one colour, pixel words 0xRRGGBBAA.
std::string writePng(const std::string& path, uint32_t colour, bool withAlpha) {
  // Sixteen words for an image of 4 x 4. The alpha byte reaches the file only when withAlpha
  // selects the 32-bit format.
  std::vector<uint32_t> px(16, colour);
  VgWriteImage(VtStr(path.c_str()), 4, 4, 100, px.data(), withAlpha ? VG_IMAGE_PNG32 : VG_IMAGE_PNG24);
  return path;
}

VaTexture record(const std::string& path, int unit = 0) {
  VaTexture t;
  t.imageFile = VtStr(path.c_str());
  t.unit = unit;
  return t;
}

// A plain array cannot be returned from a function, so it is wrapped in a struct. This is also why
// the expected values below have double braces: one pair for the struct, one for the array.
struct Rgba {
  float v[4];
};

Rgba materialValue(GLenum name) {
  Rgba r{};
  // GL reports material values for one face at a time, so the front is read although runList sets
  // both.
  glGetMaterialfv(GL_FRONT, name, r.v);
  return r;
}

void expectRgba(const Rgba& got, float r, float g, float b, float a, const char* what) {
  EXPECT_NEAR(got.v[0], r, 1e-5) << what;
  EXPECT_NEAR(got.v[1], g, 1e-5) << what;
  EXPECT_NEAR(got.v[2], b, 1e-5) << what;
  EXPECT_NEAR(got.v[3], a, 1e-5) << what;
}

// The order in TearDown matters: the current material is ended first, then the cached textures are
// dropped, and the pbuffer goes last, while there is still a context for the GL calls. Clearing
// the cache also keeps one test's textures from being found by the next.
class VagMaterialTest : public pvtest::PBufferFixture {
 protected:
  void SetUp() override {
    PBufferFixture::SetUp();
    VtGlobalExceptionHandler().clear();
    VagMaterial::current = nullptr;
  }
  void TearDown() override {
    VagMaterial::endCurrent();
    VgTextureKey::clearCache();
    PBufferFixture::TearDown();
  }
  // Compiles the material and runs its list over a known state.
  static void runList(VagMaterial& m) {
    // No case expects a diffuse of 0.33, so a list that failed to set the diffuse colour would be
    // noticed and could not pass on GL's own defaults.
    const float grey[4] = {0.33f, 0.33f, 0.33f, 0.33f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, grey);
    m.compile();
    glCallList(GLuint(m.displayList()));
  }
  std::string at(const char* name) { return dir.path() + "/" + name; }
  pvtest::TempDir dir;
};

TEST_F(VagMaterialTest, CompiledListHoldsDefaultsClampsAndBlends) {
  struct Case {
    const char* name;
    void (*setUp)(VagMaterial&);
    Rgba emission, ambient, diffuse, specular;
    float shininess;
  };
  // Without attributes the list sets the same values that GL starts with. Shininess is held to the
  // range GL accepts, 0 to 128, so 200 becomes 128 and -3 becomes 0.
  const Case cases[] = {
      {"no attributes",
       [](VagMaterial&) {},
       {{0, 0, 0, 1}},
       {{0.2f, 0.2f, 0.2f, 1}},
       {{0.8f, 0.8f, 0.8f, 1}},
       {{0, 0, 0, 1}},
       0},
      {"shininess above 128",
       [](VagMaterial& m) { m.addShininess()->value = 200; },
       {{0, 0, 0, 1}},
       {{0.2f, 0.2f, 0.2f, 1}},
       {{0.8f, 0.8f, 0.8f, 1}},
       {{0, 0, 0, 1}},
       128},
      {"negative shininess",
       [](VagMaterial& m) { m.addShininess()->value = -3; },
       {{0, 0, 0, 1}},
       {{0.2f, 0.2f, 0.2f, 1}},
       {{0.8f, 0.8f, 0.8f, 1}},
       {{0, 0, 0, 1}},
       0},
      {"tinted diffuse",
       [](VagMaterial& m) {
         Va_MatRGBAttr* d = m.addDiffuse();
         d->red = 1;
         // The tint is a linear blend: 0.75 * (1,0,0) + 0.25 * (0,0,1) = (0.75, 0, 0.25).
         m.setTint(0, 0, 1, 0.25f);
       },
       {{0, 0, 0, 1}},
       {{0.2f, 0.2f, 0.2f, 1}},
       {{0.75f, 0, 0.25f, 1}},
       {{0, 0, 0, 1}},
       0},
      {"alpha override over the attribute",
       [](VagMaterial& m) {
         m.addAlpha()->value = 0.9f;
         // The override replaces the attribute's 0.9 and is not multiplied with it, which would
         // give 0.45. Alpha shows up in the diffuse colour; the other colours keep 1.
         m.setAlphaOverride(0.5f);
       },
       {{0, 0, 0, 1}},
       {{0.2f, 0.2f, 0.2f, 1}},
       {{0.8f, 0.8f, 0.8f, 0.5f}},
       {{0, 0, 0, 1}},
       0},
      {"last attribute of a slot wins",
       [](VagMaterial& m) {
         m.addEmission()->red = 0.1f;
         // The second emission does not merge with the first: red goes back to 0, and the result
         // is (0, 0.4, 0).
         m.addEmission()->green = 0.4f;
         Va_MatRGBAttr* s = m.addSpecular();
         s->red = s->green = s->blue = 0.5f;
         m.addAlpha()->value = 0.25f;
       },
       {{0, 0.4f, 0, 1}},
       {{0.2f, 0.2f, 0.2f, 1}},
       {{0.8f, 0.8f, 0.8f, 0.25f}},
       {{0.5f, 0.5f, 0.5f, 1}},
       0},
  };
  for (const Case& c : cases) {
    VagMaterial m;
    c.setUp(m);
    runList(m);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << c.name;
    expectRgba(materialValue(GL_EMISSION), c.emission.v[0], c.emission.v[1], c.emission.v[2], 1, c.name);
    expectRgba(materialValue(GL_AMBIENT), c.ambient.v[0], c.ambient.v[1], c.ambient.v[2], 1, c.name);
    expectRgba(materialValue(GL_DIFFUSE), c.diffuse.v[0], c.diffuse.v[1], c.diffuse.v[2], c.diffuse.v[3],
               c.name);
    expectRgba(materialValue(GL_SPECULAR), c.specular.v[0], c.specular.v[1], c.specular.v[2], 1, c.name);
    // Starts at a value that no case expects, so a query that wrote nothing would fail the
    // comparison.
    float shininess = -1;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, c.shininess) << c.name;
    // Lighting is switched off again so that the next case's list has to enable it by itself.
    glDisable(GL_LIGHTING);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(VagMaterialTest, RecompilingReplacesTheList) {
  VagMaterial m;
  m.compile();
  const int first = m.displayList();
  EXPECT_NE(first, 0);
  m.compile();
  EXPECT_NE(m.displayList(), 0);
  // GL may give the freed name to the new list, so the first name is allowed to exist as long as
  // it is the current one. Otherwise the old list has to be gone.
  EXPECT_FALSE(glIsList(GLuint(first)) && first != m.displayList());
  m.deleteDisplayList();
  EXPECT_EQ(m.displayList(), 0);
}

TEST_F(VagMaterialTest, TransparencyFollowsOverrideAlphaAndTextures) {
  VagMaterial m;
  m.addAlpha()->value = 1.0f;
  EXPECT_FALSE(m.computeTransparent());
  // The setters return whether the value changed, and they bring transparent() up to date without
  // a call to computeTransparent(). Setting 0.5 a second time returns false but leaves the
  // material transparent.
  EXPECT_TRUE(m.setAlphaOverride(0.5f));
  EXPECT_TRUE(m.transparent());
  EXPECT_FALSE(m.setAlphaOverride(0.5f));
  EXPECT_TRUE(m.transparent());
  EXPECT_TRUE(m.clearAlphaOverride());
  EXPECT_FALSE(m.transparent());
  EXPECT_FALSE(m.clearAlphaOverride());

  // A texture with alpha makes it transparent, unless the override says 1
  // or textures are off.
  VagMaterial textured;
  // The low byte 0x80 is the pixel's alpha, so the image itself is half transparent.
  textured.addTexture(record(writePng(at("a.png"), 0xff000080, true)));
  ASSERT_EQ(textured.textures().count(), 1) << pvtest::newestMessage();
  EXPECT_TRUE(textured.textureAlpha());
  EXPECT_TRUE(textured.transparent());
  textured.setAlphaOverride(1.0f);
  EXPECT_FALSE(textured.transparent());
  textured.clearAlphaOverride();
  // texturesEnabled is a plain member and assigning it updates nothing, so computeTransparent()
  // has to be called after each change. clearTextures() below updates the result by itself.
  textured.texturesEnabled = false;
  EXPECT_FALSE(textured.computeTransparent());
  textured.texturesEnabled = true;
  EXPECT_TRUE(textured.computeTransparent());
  textured.clearTextures();
  EXPECT_FALSE(textured.textureAlpha());
  EXPECT_FALSE(textured.transparent());
}

TEST_F(VagMaterialTest, PlainColourDrawsUnlitAndNeverBecomesCurrent) {
  // A lit material is made current first, so that the null pointer checked below shows that
  // applying the plain one ended it.
  VagMaterial lit;
  lit.build();
  lit.apply();
  ASSERT_EQ(VagMaterial::current, &lit);

  VagMaterial plain;
  plain.plainColor = 0x0000ff;  // red
  plain.setAlphaOverride(0.5f);
  plain.compile();
  EXPECT_NE(plain.displayList(), 0);
  plain.apply();
  EXPECT_EQ(VagMaterial::current, nullptr);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  float colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_NEAR(colour[0], 1, 1e-3);
  EXPECT_NEAR(colour[1], 0, 1e-3);
  // The alpha goes through a byte: 0.5 becomes 128, which reads back as 128/255, about 0.502.
  EXPECT_NEAR(colour[3], 128 / 255.0f, 1e-3);

  // Its list is empty: running it changes nothing.
  const float grey[4] = {0.33f, 0.33f, 0.33f, 0.33f};
  // Grey is set as a marker: if the list held any diffuse setting, the value read back would
  // differ.
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, grey);
  glCallList(GLuint(plain.displayList()));
  expectRgba(materialValue(GL_DIFFUSE), 0.33f, 0.33f, 0.33f, 0.33f, "empty list");
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(VagMaterialTest, PlainColourWithFloatsMatchesPacked) {
  float a[4], b[4];
  VgPlainColorF(1, 0.5f, 0, 0.5f);
  glGetFloatv(GL_CURRENT_COLOR, a);
  VgPlainColor(VtPackColor(1, 0.5f, 0), 128);
  glGetFloatv(GL_CURRENT_COLOR, b);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(a[i], b[i]) << i;
  // 0.5 * 255 = 127.5 is rounded up to 128. Cutting it off at 127 would be wrong by about 0.004,
  // far above the tolerance.
  EXPECT_NEAR(a[3], 128 / 255.0f, 1e-6);
}

TEST_F(VagMaterialTest, OverrideAndTintSettersTellWhetherAnythingChanged) {
  VagMaterial m;
  // With factor 0 a tint has no effect, so a new colour at that factor is not reported as a
  // change. At a factor above 0 a new colour counts, and so does going back to 0.
  EXPECT_FALSE(m.setTint(1, 0, 0, 0));
  EXPECT_FALSE(m.setTint(0, 1, 0, 0));
  EXPECT_TRUE(m.setTint(1, 0, 0, 0.5f));
  EXPECT_FALSE(m.setTint(1, 0, 0, 0.5f));
  EXPECT_TRUE(m.setTint(1, 0, 1, 0.5f));
  EXPECT_TRUE(m.setTint(1, 0, 1, 0));
  EXPECT_FLOAT_EQ(m.tintFactor(), 0);
}

TEST_F(VagMaterialTest, AttributesAreFoundSetAndCleared) {
  VagMaterial m;
  EXPECT_EQ(m.findAttribute(VA_DIFFUSE_SLOT), nullptr);
  m.setAttribute(VaMatDiffuseAttr(0.1f, 0.2f, 0.3f));
  m.setAttribute(VaMatDiffuseAttr(0.4f, 0.5f, 0.6f));
  // Setting an attribute replaces the one in the same slot: one is left, with the values of the
  // second call.
  EXPECT_EQ(m.attributes().count(), 1);
  auto* d = static_cast<Va_MatRGBAttr*>(m.findAttribute(VA_DIFFUSE_SLOT));
  ASSERT_NE(d, nullptr);
  EXPECT_FLOAT_EQ(d->green, 0.5f);

  VaMaterial source;
  source.setAttribute(VaMatAlphaAttr(0.25f));
  m.copyAttributes(source.attributes);
  // Copying adds to what is there: the diffuse stays and the alpha joins it. Transparency follows
  // at once, both here and after the clearing.
  EXPECT_EQ(m.attributes().count(), 2);
  EXPECT_TRUE(m.transparent());
  m.clearAttributes();
  EXPECT_EQ(m.attributes().count(), 0);
  EXPECT_FALSE(m.transparent());
}

TEST_F(VagMaterialTest, ContrastingMaterialFlipsAmbientChannels) {
  VagMaterial m;
  Va_MatRGBAttr* a = m.addAmbient();
  a->red = 0.2f;
  a->green = 0.7f;
  a->blue = 0.5f;
  VagMaterial* c = VagMaterial::newContrasting(m, 7, VtStr("contrast"));
  EXPECT_EQ(c->id, 7);
  EXPECT_STREQ(c->name.chars(), "contrast");
  auto* ca = static_cast<Va_MatRGBAttr*>(c->findAttribute(VA_AMBIENT_SLOT));
  ASSERT_NE(ca, nullptr);
  // A channel below one half becomes 1 and the others become 0: 0.2 gives 1, 0.7 gives 0, and 0.5
  // itself counts as bright and gives 0.
  EXPECT_FLOAT_EQ(ca->red, 1);
  EXPECT_FLOAT_EQ(ca->green, 0);
  EXPECT_FLOAT_EQ(ca->blue, 0);
  // newContrasting returns a new material that belongs to the caller.
  delete c;
}

TEST_F(VagMaterialTest, PrimaryMaterialsHaveOneDiffuseColour) {
  // Codes 0 to 3 stand for red, green, blue and black. The caller owns the material returned.
  const float expected[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
  for (int code = 0; code < 4; ++code) {
    VagMaterial* m = VagPrimaryMaterial(code);
    ASSERT_EQ(m->attributes().count(), 1);
    auto* d = static_cast<Va_MatRGBAttr*>(m->findAttribute(VA_DIFFUSE_SLOT));
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->red, expected[code][0]) << code;
    EXPECT_FLOAT_EQ(d->green, expected[code][1]) << code;
    EXPECT_FLOAT_EQ(d->blue, expected[code][2]) << code;
    delete m;
  }
}

TEST_F(VagMaterialTest, UnreadableTextureCostsOnlyItself) {
  VagMaterial m;
  m.addTexture(record(writePng(at("ok.png"), 0xff0000ff, false)));
  ASSERT_EQ(m.textures().count(), 1);
  // Cleared so that the chain examined below holds nothing but what the failed look-up reports.
  VtGlobalExceptionHandler().clear();

  m.addTexture(record(at("missing.png")));
  EXPECT_EQ(m.textures().count(), 1);
  // Entries run from newest to oldest and begin with their severity, W for a warning and E for an
  // error.
  const std::vector<std::string> chain = pvtest::chain();
  ASSERT_GE(chain.size(), 3u);
  EXPECT_EQ(chain[0], "W Could not read texture.");
  // Every message the look-up left is downgraded, the existence check's
  // beneath the open's too.
  EXPECT_EQ(chain[1].rfind("W Unable to open", 0), 0u) << chain[1];
  for (const std::string& entry : chain) EXPECT_EQ(entry[0], 'W') << entry;

  // Only what the look-up added: an older error stays one.
  VtGlobalExceptionHandler().clear();
  VtReportError("Some earlier failure.");
  m.addTexture(record(at("missing.png")));
  // The earlier failure is the oldest entry, hence the last of the chain, and it must still be an
  // error after the look-up's own messages have been downgraded.
  EXPECT_EQ(pvtest::chain().back(), "E Some earlier failure.");
}

TEST_F(VagMaterialTest, StaleErrorDoesNotDropAReadableTexture) {
  // With an error already in the handler, hasError() says nothing about this load. The texture has
  // to be kept, and the old error has to stay as it was.
  VtReportError("Some earlier failure.");
  VagMaterial m;
  m.addTexture(record(writePng(at("ok.png"), 0xff0000ff, false), 2));
  ASSERT_EQ(m.textures().count(), 1);
  EXPECT_EQ(pvtest::chain(), std::vector<std::string>{"E Some earlier failure."});
  EXPECT_STREQ(m.textures()[0]->name.chars(), at("ok.png").c_str());
  EXPECT_EQ(m.textures()[0]->unit, 2);
}

TEST_F(VagMaterialTest, SameFileSharesOneTexture) {
  const std::string path = writePng(at("shared.png"), 0xff00ff00, false);
  VaMaterial model;
  model.id = 3;
  model.name = VtStr("skin");
  model.textures.append(record(path));
  model.textures.append(record(path));
  VagMaterial m(model);
  ASSERT_EQ(m.textures().count(), 2);
  // Two records for one path give two entries in the list, but both point to the same texture from
  // the cache. The copy below shares it too.
  EXPECT_EQ(m.textures()[0], m.textures()[1]);
  EXPECT_EQ(m.id, 3);

  VagMaterial copy(m);
  EXPECT_EQ(copy.textures()[0], m.textures()[0]);
  // Both entries hold this pointer, yet one call takes out a single entry. Passing null removes
  // nothing.
  m.removeTexture(m.textures()[0]);
  EXPECT_EQ(m.textures().count(), 1);
  m.removeTexture(nullptr);
  EXPECT_EQ(m.textures().count(), 1);
}

TEST_F(VagMaterialTest, TexturesLoadOnTheirPositionsAndBind) {
  VagMaterial m;
  // Both records ask for unit 3. build() numbers the textures by their position in the list, so
  // they end up on units 0 and 1 and cannot displace each other.
  m.addTexture(record(writePng(at("t0.png"), 0xff0000ff, false), 3));
  m.addTexture(record(writePng(at("t1.png"), 0x00ff00ff, false), 3));
  ASSERT_EQ(m.textures().count(), 2);
  m.build();
  EXPECT_EQ(m.textures()[0]->unit, 0);
  EXPECT_EQ(m.textures()[1]->unit, 1);
  EXPECT_TRUE(m.textures()[0]->isLoaded());
  m.apply();
  EXPECT_EQ(VagMaterial::current, &m);
  EXPECT_EQ(VgBoundTexture(0), m.textures()[0]);
  m.texturesEnabled = false;
  // With textures disabled, binding also clears what an earlier apply() left on unit 0.
  m.bindTextures();
  EXPECT_EQ(VgBoundTexture(0), nullptr);
}

TEST_F(VagMaterialTest, DestroyingTheCurrentMaterialEndsIt) {
  // Allocated on the heap so that it can be destroyed while it is still the current material.
  auto* m = new VagMaterial;
  m->addTexture(record(writePng(at("t.png"), 0xff0000ff, false)));
  m->build();
  m->apply();
  // Switched on by hand so that the check after the delete shows a real change from enabled to
  // disabled.
  glEnable(GL_TEXTURE_2D);
  ASSERT_EQ(VagMaterial::current, m);
  ASSERT_TRUE(glIsEnabled(GL_LIGHTING));
  delete m;
  EXPECT_EQ(VagMaterial::current, nullptr);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(VgBoundTexture(0), nullptr);
}

TEST_F(VagMaterialTest, ConversionsKeepAttributesAndTextures) {
  VagMaterial m;
  m.id = 4;
  m.name = VtStr("metal");
  m.addDiffuse()->blue = 1;
  m.addShininess()->value = 40;
  m.addAlpha()->value = 0.5f;
  m.addTexture(record(writePng(at("t.png"), 0xff0000ff, false), 1));
  // The alpha value was written straight into the attribute that addAlpha() returned, so the flag
  // is recomputed before toModelMaterial passes it on.
  m.computeTransparent();

  VaMaterial model;
  m.toModelMaterial(model);
  EXPECT_EQ(model.id, 4);
  EXPECT_STREQ(model.name.chars(), "metal");
  EXPECT_TRUE(model.transparent);
  ASSERT_EQ(model.textures.count(), 1);
  EXPECT_EQ(model.textures[0].unit, 1);
  EXPECT_STREQ(model.textures[0].imageFile.chars(), at("t.png").c_str());
  ASSERT_NE(model.attributeOfSlot(VA_SHININESS_SLOT), nullptr);

  VaMDMaterial md;
  m.toMDMaterial(md);
  EXPECT_STREQ(md.name.chars(), "metal");
  ASSERT_FALSE(md.diffuse.isNull());
  EXPECT_FLOAT_EQ(md.diffuse.value().z, 1);
  // An attribute the material lacks stays null in the description, which keeps it distinct from
  // one set to black.
  EXPECT_TRUE(md.ambient.isNull());
  EXPECT_FLOAT_EQ(md.shininess.value(), 40);
  ASSERT_EQ(md.textures.count(), 1);

  // Back from the description: the same values, the same cached texture.
  VagMaterial again(md, 9);
  // The id comes from the constructor's argument and not from the original, which had 4. The three
  // attributes are the diffuse, the shininess and the alpha.
  EXPECT_EQ(again.id, 9);
  EXPECT_EQ(again.attributes().count(), 3);
  EXPECT_TRUE(again.transparent());
  ASSERT_EQ(again.textures().count(), 1);
  EXPECT_EQ(again.textures()[0], m.textures()[0]);
}

}  // namespace
