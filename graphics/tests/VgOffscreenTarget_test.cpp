// The off-screen target on a pbuffer: what is drawn into it lands in its
// texture, not on the surface, and the surface's framebuffer and viewport
// come back at the end; a second size resizes it, and a context that did not
// make it may not use it.
#include "graphics/VgOffscreenTarget.h"

#include <vector>

#include "graphics/tests/GlTestSupport.h"

namespace {

class VgOffscreenTargetTest : public pvtest::PBufferFixture {
 protected:
  // The target's texture, row by row from the bottom, RGBA bytes.
  static std::vector<unsigned char> texels(const VgOffscreenTarget& t) {
    std::vector<unsigned char> out(size_t(t.width()) * size_t(t.height()) * 4);
    glBindTexture(GL_TEXTURE_2D, t.texture());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
  }
  static void fillRect(float x0, float y0, float x1, float y1) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3ub(255, 0, 0);
    glRectf(x0, y0, x1, y1);
  }
};

TEST_F(VgOffscreenTargetTest, DrawsIntoItsTextureAndGivesTheSurfaceBack) {
  ASSERT_GT(VgOffscreenTarget::largestSide(), 64);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glViewport(3, 4, 50, 40);
  VgOffscreenTarget target;
  EXPECT_TRUE(target.usableHere());
  ASSERT_TRUE(target.begin(20, 10));
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 20);
  EXPECT_EQ(viewport[3], 10);
  fillRect(0, 0, 0.5f, 1);  // the left half
  target.end();
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 3);
  EXPECT_EQ(viewport[1], 4);
  EXPECT_EQ(viewport[2], 50);
  EXPECT_EQ(viewport[3], 40);
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[2], 1.0f) << "the clear colour is the caller's again";

  // The surface kept its blue; the target has red on the left, clear
  // (transparent black) on the right.
  unsigned char p[4];
  readRGBA(5, 5, p);
  EXPECT_TRUE(rgbNear(p, 0, 0, 255));
  const std::vector<unsigned char> t = texels(target);
  ASSERT_EQ(t.size(), size_t(20 * 10 * 4));
  const unsigned char* left = &t[(5 * 20 + 2) * 4];
  const unsigned char* right = &t[(5 * 20 + 17) * 4];
  EXPECT_TRUE(rgbNear(left, 255, 0, 0));
  EXPECT_EQ(left[3], 255);
  EXPECT_TRUE(rgbNear(right, 0, 0, 0));
  EXPECT_EQ(right[3], 0);

  // Again at another size: made anew, cleared, the right half drawn.
  ASSERT_TRUE(target.begin(8, 6));
  fillRect(0.5f, 0, 1, 1);
  target.end();
  const std::vector<unsigned char> again = texels(target);
  ASSERT_EQ(again.size(), size_t(8 * 6 * 4));
  EXPECT_EQ(again[(3 * 8 + 1) * 4 + 3], 0);
  EXPECT_EQ(again[(3 * 8 + 6) * 4 + 3], 255);
}

TEST_F(VgOffscreenTargetTest, RefusesSizesBeyondTheGLAndOtherContexts) {
  VgOffscreenTarget target;
  EXPECT_FALSE(target.begin(0, 10));
  EXPECT_FALSE(target.begin(VgOffscreenTarget::largestSide() + 1, 10));
  ASSERT_TRUE(target.begin(4, 4));
  target.end();
  // Another surface with a context of its own.
  VgxPBuffer other;
  GLXContext otherCell = nullptr;
  ASSERT_TRUE(other.setUp(display, 16, 16, &otherCell));
  other.beginDrawing();
  EXPECT_FALSE(target.usableHere());
  EXPECT_FALSE(target.begin(4, 4));
  VgOffscreenTarget own;
  EXPECT_TRUE(own.begin(4, 4)) << "a target of its own it may use";
  own.end();
  other.endDrawing();
  other.release();
  EXPECT_TRUE(target.usableHere());
}

}  // namespace
