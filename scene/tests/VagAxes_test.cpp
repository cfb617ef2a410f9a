// The world axes and the focus marker, drawn in a pbuffer.
#include "scene/VagAxes.h"

#include <gtest/gtest.h>

#include "animation/VagMaterial.h"
#include "graphics/VgGL.h"
#include "graphics/VgGLFont.h"
#include "scene/tests/SceneGl.h"

namespace {

class VagAxesGl : public scenetest::SceneGl {
 protected:
  void SetUp() override {
    open(kSize, kSize);
    // 10 pixels a unit, the origin on pixel (140, 140).
    ortho(-14.05f, 13.95f, -14.05f, 13.95f);
    glEnable(GL_LIGHT0);
    VgTextFunctions f;
    f.drawString = VgBitmapDrawString;
    f.fontHeight = VgBitmapFontHeight;
    f.stringWidth = VgBitmapStringWidth;
    f.ascent = VgBitmapFontAscent;
    f.adjustedAscent = VgBitmapFontAscent;
    f.descent = VgBitmapFontDescent;
    VgSetTextFunctions(f);
    VgSetFontSize(1);
  }
  void TearDown() override {
    VgSetTextFunctions(VgTextFunctions());
    SceneGl::TearDown();
  }
  // Pixel of a point of the x-y plane.
  scenetest::Rgb at(float x, float y) const { return pixel(140 + int(x * 10), 140 + int(y * 10)); }
  // White pixels in the square of side 20 whose lower left corner is the
  // pixel of (x, y).
  int whiteNear(float x, float y) const {
    int n = 0;
    for (int dy = 0; dy < 20; ++dy)
      for (int dx = 0; dx < 20; ++dx)
        if (scenetest::near(pixel(140 + int(x * 10) + dx, 140 + int(y * 10) + dy), 0xFFFFFF, 40)) ++n;
    return n;
  }
  static const int kSize = 280;
};

TEST_F(VagAxesGl, ThreeArrowsInTheirMaterialsWithLabels) {
  VagAxes axes;
  axes.draw(true);
  screenshot("axes_labelled");
  const scenetest::Rgb x = at(6, 0), y = at(0, 6),
                       z = at(-0.3f, -0.3f);  // the Z label lies up and right of the origin
  EXPECT_GT(x.r, 20);
  EXPECT_LE(x.g + x.b, 4);
  EXPECT_GT(y.g, 20);
  EXPECT_LE(y.r + y.b, 4);
  EXPECT_GT(z.b, 20);
  EXPECT_LE(z.r + z.g, 4);
  // The shafts end 12 units out: past the tip is background.
  EXPECT_TRUE(scenetest::near(at(12.5f, 0), clearColour().packed()));
  EXPECT_GT(whiteNear(12, 0), 0);
  EXPECT_GT(whiteNear(0, 12), 0);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(VagMaterial::current, nullptr);

  // Each material is half strength in its own channel.
  const VagMaterial* materials[3] = {axes.x, axes.y, axes.z};
  for (int k = 0; k < 3; ++k) {
    glCallList(GLuint(materials[k]->displayList()));
    for (GLenum what : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR}) {
      GLfloat c[4] = {-1, -1, -1, -1};
      glGetMaterialfv(GL_FRONT, what, c);
      for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c[i], i == k ? 0.5f : 0.0f) << k << " " << what;
    }
  }
}

TEST_F(VagAxesGl, WithoutLabels) {
  VagAxes axes;
  axes.showLabels = 0;
  axes.draw(true);
  EXPECT_EQ(whiteNear(12, 0), 0);
  EXPECT_EQ(whiteNear(0, 12), 0);
  EXPECT_GT(at(6, 0).r, 20);
}

TEST_F(VagAxesGl, CopiesHaveMaterialsOfTheirOwn) {
  VagAxes axes;
  axes.name = VtStr("world");
  axes.hidden = true;
  axes.showLabels = 0;
  axes.attachMode = 1;
  {
    VagAxes copy(axes);
    EXPECT_STREQ(copy.name.chars(), "world");
    EXPECT_TRUE(copy.hidden);
    EXPECT_EQ(copy.showLabels, 0);
    EXPECT_EQ(copy.attachMode, 1);
    EXPECT_NE(copy.x, axes.x);
    EXPECT_NE(copy.y, axes.y);
    EXPECT_NE(copy.z, axes.z);
    copy.draw(true);
  }
  // The original's materials outlive the copy's.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  axes.draw(true);
  EXPECT_GT(at(6, 0).r, 20);
}

TEST_F(VagAxesGl, FocusMarker) {
  VagRotationAxes marker;
  EXPECT_STREQ(marker.name.chars(), "Rotation Axes");
  marker.centre[0] = 2;
  marker.centre[1] = -3;
  marker.draw(true);
  screenshot("focus_marker");
  for (float d : {-5.5f, -2.0f, 2.0f, 5.5f}) {
    EXPECT_TRUE(scenetest::near(at(2 + d, -3), 0x0000FF)) << d;
    EXPECT_TRUE(scenetest::near(at(2, -3 + d), 0x0000FF)) << d;
  }
  for (float d : {-6.5f, 6.5f}) {
    EXPECT_TRUE(scenetest::near(at(2 + d, -3), clearColour().packed())) << d;
    EXPECT_TRUE(scenetest::near(at(2, -3 + d), clearColour().packed())) << d;
  }
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 1.0f);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

}  // namespace
