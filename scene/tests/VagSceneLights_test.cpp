// Scene lights: the default light and lighting model, the slot operations,
// and what applyLights leaves in GL state (read back in a pbuffer).
#include "scene/VagSceneLights.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>

#include "graphics/tests/GlTestSupport.h"

namespace {

struct Vec4 {
  float v[4];
};

// GL numbers its lights consecutively, so GL_LIGHT0 + n is light n. The array starts at zero
// because GL writes only as many values as the queried parameter has.
Vec4 lightValue(int n, GLenum name) {
  Vec4 r{};
  glGetLightfv(GL_LIGHT0 + n, name, r.v);
  return r;
}

// what goes into the failure message, since four bare numbers would not say which light parameter
// was wrong.
void expectVec4(const Vec4& got, float x, float y, float z, float w, const std::string& what) {
  EXPECT_NEAR(got.v[0], x, 1e-6) << what;
  EXPECT_NEAR(got.v[1], y, 1e-6) << what;
  EXPECT_NEAR(got.v[2], z, 1e-6) << what;
  EXPECT_NEAR(got.v[3], w, 1e-6) << what;
}

// The cast is unchecked, but a null attribute stays null. Callers that are not sure of a position
// must test the result before reading it.
VaLightPosAttr* positionOf(VagLight* light) { return static_cast<VaLightPosAttr*>(light->positionAttr()); }

TEST(VagSceneLightsTest, DefaultLightFillsTheFirstFreeSlot) {
  VagSceneLights lights;
  VagLightingModel model;
  VagSceneLighting lighting(&lights, &model);
  // No light has been placed yet, so 7 is the last usable slot and not the highest filled one.
  EXPECT_EQ(lighting.highestLightSlot(), 7);
  lighting.ensureDefaultLight();
  VagLight* light = lighting.lightAt(0);
  ASSERT_NE(light, nullptr);
  EXPECT_TRUE(light->on);
  EXPECT_TRUE(light->eyeFixed);
  EXPECT_FALSE(light->castsShadows);
  EXPECT_FALSE(light->showsShadowVolume);
  // Ids count from 1 while slots count from 0: the light in slot 0 has id 1, and the one in slot 7
  // below has id 8.
  EXPECT_EQ(light->id, 1);
  VaLightPosAttr* p = positionOf(light);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->x, 0);
  EXPECT_EQ(p->z, 1);
  // With w = 0 GL treats the position as a direction, so this light shines from +z and has no
  // distance.
  EXPECT_EQ(p->w, 0);
  auto* spot = static_cast<VaLightSpotLightAttr*>(light->spotLightAttr());
  ASSERT_NE(spot, nullptr);
  // GL reads a cutoff of 180 as no cone at all; other valid cutoffs lie between 0 and 90.
  EXPECT_EQ(spot->cutoff, 180);

  // ensureDefaultLight only fills slot 0; addDefaultLight takes the next
  // free slot until none is left.
  lighting.ensureDefaultLight();
  EXPECT_EQ(lighting.lightAt(1), nullptr);
  // The return value is the slot that was filled, so this loop checks the order and also fills the
  // set for the -1 below.
  for (int slot = 1; slot < 8; ++slot) EXPECT_EQ(lighting.addDefaultLight(), slot);
  EXPECT_EQ(lighting.lightAt(7)->id, 8);
  EXPECT_EQ(lighting.addDefaultLight(), -1);

  // takeLight empties the slot and hands the light to the caller, who must delete it. deleteLight,
  // used on slot 4, does both at once.
  VagLight* taken = lighting.takeLight(3);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(lighting.lightAt(3), nullptr);
  delete taken;
  lighting.deleteLight(4);
  EXPECT_EQ(lighting.lightAt(4), nullptr);
  // Slots 3 and 4 are both free here, and the lower one is taken. Slot 4 therefore stays empty for
  // the setter check further down.
  EXPECT_EQ(lighting.addDefaultLight(), 3);
  // Slot numbers just outside 0 to 7 answer null, for lightAt and takeLight alike.
  EXPECT_EQ(lighting.lightAt(-1), nullptr);
  EXPECT_EQ(lighting.lightAt(8), nullptr);
  EXPECT_EQ(lighting.takeLight(8), nullptr);

  lighting.setLightCastsShadows(2, true);
  lighting.setLightShowsShadowVolume(2, true);
  lighting.setLightCastsShadows(4, true);  // empty: nothing
  EXPECT_TRUE(lighting.lightAt(2)->castsShadows);
  EXPECT_TRUE(lighting.lightAt(2)->showsShadowVolume);
}

TEST(VagSceneLightsTest, SetLightsFillsAnEmptySlotZero) {
  VagSceneLights first, second;
  VagLightingModel model;
  VagSceneLighting lighting(&first, &model);
  // setLights switches to the other set and puts a light in its slot 0 if that is empty. The
  // constructor does not do this, which is why first[0] is still null at the end.
  lighting.setLights(&second);
  EXPECT_EQ(lighting.lights(), &second);
  EXPECT_NE(second[0], nullptr);
  EXPECT_EQ(first[0], nullptr);
}

TEST(VagSceneLightsTest, RunDefaultsAreSetOnceOnly) {
  VagSceneLights lights;
  VagLightingModel model;
  VagSceneLighting lighting(&lights, &model);
  // The result tells whether the defaults were set by this call: true here, false for the second
  // call below, although slot 0 has been emptied in between.
  ASSERT_TRUE(VagSetUpSceneLightDefaults(lighting));
  ASSERT_NE(lighting.lightAt(0), nullptr);
  EXPECT_EQ(model.id, 1);
  EXPECT_TRUE(model.on);
  auto* ambient = static_cast<Va_LightRGBAttr*>(model.ambientAttr());
  ASSERT_NE(ambient, nullptr);
  EXPECT_FLOAT_EQ(ambient->red, 0.2f);

  // A later scene adds no default light, even to an emptied slot 0.
  lighting.deleteLight(0);
  EXPECT_FALSE(VagSetUpSceneLightDefaults(lighting));
  EXPECT_EQ(lighting.lightAt(0), nullptr);
}

TEST(VagSceneLightsTest, LightPositionsFollowTheUpAxis) {
  VagSceneLights lights;
  VagLightingModel model;
  VagSceneLighting lighting(&lights, &model);
  lighting.addDefaultLight();
  lighting.addDefaultLight();
  // One light is fixed to the eye and one is not, to show that setLightPositions changes both
  // kinds.
  lighting.lightAt(1)->eyeFixed = false;
  // This light has no position attribute. setLightPositions has to pass over it without creating
  // one, which the null check below proves.
  auto* ambientOnly = new VagLight;
  ambientOnly->setAmbientLightDefaults();
  lights[2] = ambientOnly;

  // True turns the lights to the direction (1, 0, 0, 0), false back to (0, 0, 1, 0). The
  // components are overwritten, so the old axis must read 0 after the switch.
  lighting.setLightPositions(true);
  for (int slot = 0; slot < 2; ++slot) {
    VaLightPosAttr* p = positionOf(lighting.lightAt(slot));
    EXPECT_EQ(p->x, 1);
    EXPECT_EQ(p->y, 0);
    EXPECT_EQ(p->z, 0);
    EXPECT_EQ(p->w, 0);
  }
  EXPECT_EQ(ambientOnly->positionAttr(), nullptr);
  lighting.setLightPositions(false);
  EXPECT_EQ(positionOf(lighting.lightAt(1))->z, 1);
  EXPECT_EQ(positionOf(lighting.lightAt(1))->x, 0);
}

TEST(VagSceneLightsDeathTest, ApplyOutsideTheEightLightsAborts) {
  VagLight light;
  light.on = true;
  // Valid light numbers are 0 to 7. EXPECT_DEATH runs the call in a child process and matches the
  // text against its error output, so the abort does not end the test run.
  EXPECT_DEATH(light.apply(8), "no GL light 8");
}

class VagSceneLightsGLTest : public pvtest::PBufferFixture {};

TEST_F(VagSceneLightsGLTest, ApplyLightsSetsGLState) {
  // One row of the table. setUp fills the slots, the next three fields are passed to applyLights
  // in this order, and check reads GL afterwards.
  struct Case {
    const char* name;
    std::function<void(VagSceneLighting&)> setUp;
    bool eyeFixed;
    bool leaveOut;
    int shadowMode;
    std::function<void()> check;
  };
  // A diffuse colour that applying a default light would replace. If it is still there afterwards,
  // the light was not touched.
  const Vec4 marker = {{0.125f, 0.25f, 0.375f, 1}};
  // GL state outlives a case because the cases share one context. Without this reset, a light
  // enabled by one row would still be on in the next.
  auto resetGL = [&] {
    for (int n = 0; n < 8; ++n) {
      glDisable(GL_LIGHT0 + n);
      glLightfv(GL_LIGHT0 + n, GL_DIFFUSE, marker.v);
    }
    // GL multiplies a light position by the modelview matrix when it is set. With the identity,
    // the value read back equals the value given.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  };
  const Case cases[] = {
      {"default light in slot 0", [](VagSceneLighting& l) { l.addDefaultLight(); }, true, false, 0,
       [] {
         EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
         expectVec4(lightValue(0, GL_POSITION), 0, 0, 1, 0, "position");
         expectVec4(lightValue(0, GL_DIFFUSE), 1, 1, 1, 1, "diffuse");
         float ambient[4];
         glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
         EXPECT_NEAR(ambient[0], 0.2f, 1e-6);
         EXPECT_NEAR(ambient[3], 1, 1e-6);
       }},
      {"a light that is off",
       [](VagSceneLighting& l) {
         l.addDefaultLight();
         l.lightAt(0)->on = false;
       },
       true, false, 0,
       [&] {
         EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
         expectVec4(lightValue(0, GL_DIFFUSE), 0.125f, 0.25f, 0.375f, 1, "left as it was");
       }},
      {"intensity scales colours, not the position",
       [](VagSceneLighting& l) {
         l.addDefaultLight();
         l.addDefaultLight();
         VagLight* light = l.lightAt(1);
         // Half intensity turns the default white of 1 into 0.5. Alpha stays 1, and the position
         // set on the next line must arrive unscaled.
         light->intensity = 0.5f;
         positionOf(light)->set(2, 4, 6, 1);
       },
       true, false, 0,
       [] {
         expectVec4(lightValue(1, GL_DIFFUSE), 0.5f, 0.5f, 0.5f, 1, "diffuse");
         expectVec4(lightValue(1, GL_SPECULAR), 0.5f, 0.5f, 0.5f, 1, "specular");
         expectVec4(lightValue(1, GL_POSITION), 2, 4, 6, 1, "position");
       }},
      {"only lights of the asked kind",
       [](VagSceneLighting& l) {
         l.addDefaultLight();
         l.addDefaultLight();
         // Slot 0 keeps eyeFixed, so a call asking for lights that are not eye-fixed may enable
         // slot 1 alone.
         l.lightAt(1)->eyeFixed = false;
       },
       false, false, 0,
       [] {
         EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
         EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
       }},
      {"leave-out skips a shadow caster under shadow mode 1",
       [](VagSceneLighting& l) {
         l.addDefaultLight();
         l.addDefaultLight();
         // Only slot 0 casts shadows. Leave-out must skip it and still apply slot 1.
         l.setLightCastsShadows(0, true);
       },
       true, true, 1,
       [] {
         EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
         EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
       }},
      {"leave-out without shadows keeps it",
       [](VagSceneLighting& l) {
         l.addDefaultLight();
         l.setLightCastsShadows(0, true);
       },
       true, true, 0, [] { EXPECT_TRUE(glIsEnabled(GL_LIGHT0)); }},
      {"spot, attenuation and an unknown attribute",
       [](VagSceneLighting& l) {
         l.addDefaultLight();
         VagLight* light = l.lightAt(0);
         // The checks below show the argument order: 2 is the exponent and 30 the cutoff.
         light->setAttribute(VaLightSpotLightAttr(2, 30));
         // The second value, 0.25, is the linear term. The third, 9, does not become GL's
         // quadratic term, which is expected to read 0.
         light->setAttribute(VaLightAttenuationAttr(0.5f, 0.25f, 9));
         // An attribute the light does not apply must be ignored: the light is still enabled, and
         // the error check at the end of the test stays quiet.
         light->attributes.append(new VaLightLocalViewerAttr(1));
       },
       true, false, 0,
       [] {
         EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
         float v = 0;
         glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &v);
         EXPECT_FLOAT_EQ(v, 30);
         glGetLightfv(GL_LIGHT0, GL_SPOT_EXPONENT, &v);
         EXPECT_FLOAT_EQ(v, 2);
         glGetLightfv(GL_LIGHT0, GL_LINEAR_ATTENUATION, &v);
         EXPECT_FLOAT_EQ(v, 0.25f);
         glGetLightfv(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, &v);
         EXPECT_FLOAT_EQ(v, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetGL();
    VagSceneLights lights;
    VagLightingModel model;
    VagSetLightingModelDefaults(model);
    VagSceneLighting lighting(&lights, &model);
    c.setUp(lighting);
    lighting.applyLights(c.eyeFixed, c.leaveOut, c.shadowMode);
    c.check();
    // A light in slot n uses GL light n. After applyLights, glLight holds that number if the light
    // was enabled and -1 if it was skipped.
    for (int slot = 0; slot < 8; ++slot) {
      if (VagLight* light = lighting.lightAt(slot)) {
        EXPECT_EQ(light->glLight, glIsEnabled(GL_LIGHT0 + slot) ? slot : -1) << slot;
      }
    }
  }
  // GL keeps an error until it is read, so one query after the loop covers the whole table.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(VagSceneLightsGLTest, LightingModelWithoutAmbientGivesBlack) {
  VagLightingModel model;
  // Without an ambient attribute the model sets opaque black. It does not leave GL's initial
  // ambient of 0.2 in place.
  model.apply();
  float ambient[4];
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
  EXPECT_EQ(ambient[0], 0);
  EXPECT_EQ(ambient[3], 1);
}

}  // namespace

namespace {

TEST(VagSceneLightsTest, SlotHelpers) {
  VagSceneLights lights;
  EXPECT_FALSE(lights.isFull());
  // Placing a light also gives it its id, slot + 1, whether the slot is named or found.
  lights.place(new VagLight, 0);
  lights.place(new VagLight, 1);
  EXPECT_EQ(lights[1]->id, 2);
  auto* third = new VagLight;
  EXPECT_EQ(lights.placeInFreeSlot(third), 2);
  EXPECT_EQ(third->id, 3);
  for (int slot = 3; slot < VagSceneLights::kSlots; ++slot) lights.placeInFreeSlot(new VagLight);
  EXPECT_TRUE(lights.isFull());
  // This light is on the stack, so the set must not keep it. A refused placement returns -1 and
  // leaves the id at 0.
  VagLight extra;
  EXPECT_EQ(lights.placeInFreeSlot(&extra), -1);
  EXPECT_EQ(extra.id, 0);

  VagSceneLights none;
  // Full means that no slot is free, so a set with no slots at all is full too.
  none.setCount(0);
  EXPECT_TRUE(none.isFull());
}

}  // namespace
