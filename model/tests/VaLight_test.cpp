// Lights and lighting models with their "I" and "G" records.
#include "model/VaLight.h"

#include <gtest/gtest.h>

#include "model/tests/ModelTestSupport.h"

namespace {

using namespace pvtest;
using VaLightTest = ModelTest;

// An exponent outside 0 to 128 is moved to the nearer limit and reported as a warning, and both
// limits appear in the message. The limit 128 itself passes without a warning.
TEST_F(VaLightTest, SpotExponentIsClipped) {
  struct Case {
    const char* exponent;
    float want;
    const char* warning;  // null: none
  };
  const Case cases[] = {
      {"-5", 0,
       "Warning while reading light id 4.\nSpot light exponent (-5.000000) should be between 0.0 and 128.0.  "
       "Value clipped to 0.000000."},
      {"200", 128,
       "Warning while reading light id 4.\nSpot light exponent (200.000000) should be between 0.0 and 128.0. "
       " "
       "Value clipped to 128.000000."},
      {"128", 128, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exponent);
    // The handler is global, so messages of the previous case would still be in chain() without
    // this.
    VtGlobalExceptionHandler().clear();
    VaLight light;
    // For "200" the text is id 4, status 1, then code 104 with exponent 200 and cutoff 30, a
    // diffuse colour under 101, and the closing 0.
    readFrom(light, std::string("4 1\n104 ") + c.exponent + " 30\n101 1 1 1\n0\n");
    auto* spot = static_cast<VaLightSpotLightAttr*>(light.spotLightAttr());
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->exponent, c.want);
    EXPECT_EQ(spot->cutoff, 30);
    EXPECT_NE(light.diffuseAttr(), nullptr);  // the warning does not end the read
    if (c.warning)
      EXPECT_EQ(chain(), std::vector<std::string>{std::string("W ") + c.warning});
    else
      EXPECT_TRUE(chain().empty());
  }
}

TEST_F(VaLightTest, RecordErrors) {
  struct Case {
    const char* text;
    bool lightingModel;
    const char* newest;
  };
  // Some texts appear twice because the two classes word the same fault differently. A status of 2
  // is refused, and input that ends without the closing 0 is an error rather than a quiet end.
  const Case cases[] = {
      {"1 1\n201 1\n0\n", false, "Invalid light attribute."},
      {"1 1\n101 1 1 1\n0\n", true, "Unknown lighting model attribute type 101."},
      {"1 2\n0\n", false, "Unable to read light on/off status."},
      {"1 2\n0\n", true, "Unable to read lighting model on/off status."},
      {"x", false, "Unable to read light id."},
      {"x", true, "Unable to read lighting model id."},
      {"1 1\n102 1 2 3\n", false, "Unable to read light position attribute."},
      {"1 1\n202 1\n", true, "Unable to read lighting model attenuation attribute."},
      {"1 1\n", false, "Unable to read light attribute status."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VtGlobalExceptionHandler().clear();
    if (c.lightingModel) {
      VaLightingModel m;
      readFrom(m, c.text);
    } else {
      VaLight l;
      readFrom(l, c.text);
    }
    // Only the newest message is compared, so a case may leave older ones beneath it.
    EXPECT_EQ(newestMessage(), c.newest);
  }
}

TEST_F(VaLightTest, LightingModelAttenuationDropsQuadratic) {
  VaLightingModel m;
  // Code 202 takes two numbers here. The 2 that follows is the code of the next attribute; a
  // reader that took it as the quadratic term would then meet 0.1 where a code belongs.
  readFrom(m, "3 1\n202 1 0.5\n2 0.1 0.2 0.3\n0\n");
  ASSERT_TRUE(chain().empty());
  // at() gives a pointer to the stored pointer, hence the dereference. The cast is unchecked, so
  // 202 has to stay the first attribute in the text.
  auto* a = static_cast<VaLightAttenuationAttr*>(*m.attributes.at(0));
  EXPECT_EQ(a->constant, 1);
  EXPECT_EQ(a->linear, 0.5f);
  EXPECT_EQ(a->quadratic, 0);
  EXPECT_EQ(writeOf(m), "G   3   1\n202   1.000000   0.500000\n2   0.100000   0.200000   0.300000\n0\n");
}

TEST_F(VaLightTest, LightWritesWhatTheRecordHolds) {
  VaLight light;
  light.id = 2;
  light.on = true;
  light.setSpotLightDefaults();
  EXPECT_EQ(
      writeOf(light),
      "I   2   1\n102   0.000000   0.000000   1.000000   1.000000\n103   0.000000   0.000000   -1.000000\n"
      "104   0.000000   20.000000\n2   0.000000   0.000000   0.000000\n101   1.000000   1.000000   "
      "1.000000\n0\n");
  // The defaults set seven attributes, but the record holds five. Specular and attenuation are not
  // written, so the light read back lacks them.
  VaLight back;
  // readFrom expects the text behind the record letter, so the leading "I" is cut off.
  readFrom(back, writeOf(light).substr(1));
  EXPECT_TRUE(chain().empty());
  EXPECT_EQ(back.specularAttr(), nullptr);
  EXPECT_EQ(back.attenuationAttr(), nullptr);
  EXPECT_EQ(back.attributes.count(), 5);
}

TEST_F(VaLightTest, CopiesKeepEveryLightAttribute) {
  VaLight spot;
  spot.setSpotLightDefaults();
  spot.castsShadows = true;
  spot.coloredShadows = true;
  spot.eyeFixed = true;
  VaLight copy(spot);
  ASSERT_EQ(copy.attributes.count(), 7);
  // Equal slots at equal positions show that the copy keeps the order as well as the number.
  for (int i = 0; i < 7; ++i) EXPECT_EQ((*copy.attributes.at(i))->slot, (*spot.attributes.at(i))->slot);
  // Different pointers show that the copy has its own attribute objects and does not share them
  // with the source.
  EXPECT_NE(copy.attenuationAttr(), spot.attenuationAttr());
  EXPECT_EQ(static_cast<VaLightAttenuationAttr*>(copy.attenuationAttr())->constant, 1);
  EXPECT_TRUE(copy.castsShadows);
  EXPECT_TRUE(copy.coloredShadows);
  EXPECT_TRUE(copy.eyeFixed);

  VaLightingModel model;
  model.setAttribute(VaLightPosAttr(0, 0, 1, 0));
  model.setAttribute(VaLightAmbientAttr(0.2f, 0.2f, 0.2f));
  model.setAttribute(VaLightLocalViewerAttr(1));
  model.setAttribute(VaLightAttenuationAttr(1, 2, 3));
  VaLightingModel modelCopy(model);
  // Four attributes were offered to the model, yet the copy holds three, the first of them in slot
  // 1.
  EXPECT_EQ(modelCopy.attributes.count(), 3);
  EXPECT_EQ((*modelCopy.attributes.at(0))->slot, 1);
}

TEST_F(VaLightTest, SetAttributeAndFind) {
  VaLight light;
  light.setAttribute(VaLightLocalViewerAttr(1));
  // A light does not take the local viewer attribute, so the list stays empty.
  EXPECT_EQ(light.attributes.count(), 0);
  light.setAttribute(VaLightDiffuseAttr(1, 0, 0));
  light.setAttribute(VaLightDiffuseAttr(0, 1, 0));
  // Setting a second diffuse colour does not replace the first: the lookup still finds red 1.
  EXPECT_EQ(static_cast<Va_LightRGBAttr*>(light.diffuseAttr())->red, 1);
  VaLight empty;
  EXPECT_EQ(writeOf(empty), "I   0   0\n0\n");
}

TEST_F(VaLightTest, PackLayouts) {
  float b[6];
  // pack() returns the position behind the last float it wrote. Attenuation fills three, the code
  // 202, the constant 1 and the linear 2, so the quadratic 3 is left out.
  EXPECT_EQ(VaLightAttenuationAttr(1, 2, 3).pack(b), b + 3);
  EXPECT_EQ(b[0], 202);
  EXPECT_EQ(b[2], 2);
  EXPECT_EQ(VaLightPosAttr(1, 2, 3, 0).pack(b), b + 5);
  EXPECT_EQ(b[0], 102);
  EXPECT_EQ(VaLightSpecularAttr(1, 1, 1).kindCode(), 101);
}

}  // namespace
