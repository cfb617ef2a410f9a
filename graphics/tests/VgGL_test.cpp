// The call layer: indexed constants, colour override, the modelview stack
// past GL's depth, look-at matrices, picking, errors and text hooks.
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <string>

#include "graphics/VgGL.h"
#include "graphics/tests/GlTestSupport.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

namespace {

using VgGL = pvtest::PBufferFixture;

void matrixWithMarker(float m[16], int i) {
  // An identity matrix, its diagonal at 0, 5, 10 and 15, with the marker in the x and y
  // translation at 12 and 13.
  for (int k = 0; k < 16; ++k) m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
  m[12] = float(i);
  m[13] = float(2 * i);
}

TEST_F(VgGL, FortyModelviewPushesStayWithinGlStackAndPopInOrder) {
  VgMatrixMode(VG_MODELVIEW);
  VgLoadIdentity();
  int maxDepth = 0;
  for (int i = 0; i < 40; ++i) {
    float m[16];
    matrixWithMarker(m, i);
    VgLoadMatrix(m);
    // The push returns the number of matrices saved so far, counting those kept in memory.
    EXPECT_EQ(VgPushMatrix(), i + 1);
    maxDepth = std::max(maxDepth, VgMatrixStackDepth(VG_MODELVIEW));
  }
  EXPECT_LE(maxDepth, 32);
  // A GL stack of 32 has room for 31 pushes beside the current matrix, so 40 - 31 = 9 of them go
  // to memory.
  EXPECT_EQ(VgModelviewOverflowCount(), 9);
  EXPECT_FALSE(VgCheckGLErrors("push"));
  for (int i = 39; i >= 0; --i) {
    // Takes the number that the matching push returned. The nine in memory have to come back
    // before GL's own stack is popped, or the markers would appear out of order.
    VgPopMatrix(i + 1);
    float m[16];
    VgGetCurrentMatrix(m);
    ASSERT_EQ(m[12], float(i)) << "pop " << i;
    ASSERT_EQ(m[13], float(2 * i));
  }
  EXPECT_EQ(VgModelviewOverflowCount(), 0);
  EXPECT_EQ(VgMatrixStackDepth(VG_MODELVIEW), 1);
  EXPECT_FALSE(VgCheckGLErrors("pop"));
}

TEST_F(VgGL, ProjectionPushesNeverUseMemory) {
  VgMatrixMode(VG_PROJECTION);
  for (int i = 0; i < 2; ++i) VgPushMatrix();
  EXPECT_EQ(VgModelviewOverflowCount(), 0);
  // Two pushes on top of the first matrix make a depth of 3, all on GL's stack; only the modelview
  // spills into memory.
  EXPECT_EQ(VgMatrixStackDepth(VG_PROJECTION), 3);
  for (int i = 0; i < 2; ++i) VgPopMatrix(0);
  VgMatrixMode(VG_MODELVIEW);
}

TEST_F(VgGL, LookAtMatrixEqualsGlModelview) {
  struct Case {
    float eye[3], centre[3], roll;
  };
  const Case cases[] = {
      {{0, 0, 10}, {0, 0, 0}, 0},     {{5, 3, 10}, {1, -2, 0}, 0},  {{-4, 8, -6}, {0, 1, 0}, 30},
      {{10, 0, 0}, {0, 0, 0}, -90},   {{1, 2, 3}, {4, 5, 6}, 175},
  };
  for (const Case& c : cases) {
    VgMatrixMode(VG_MODELVIEW);
    // Starts from the identity, so that the matrix read back holds the look-at alone and can be
    // compared with the one computed without GL.
    VgLoadIdentity();
    VgLookAt(c.eye[0], c.eye[1], c.eye[2], c.centre[0], c.centre[1], c.centre[2], c.roll);
    float gl[16];
    VgGetCurrentMatrix(gl);
    VtCoordSystem ours;
    VgLookAtMatrix(ours, c.eye[0], c.eye[1], c.eye[2], c.centre[0], c.centre[1], c.centre[2], c.roll);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(ours.data()[k], gl[k], 1e-4) << "element " << k << " roll " << c.roll;
  }
}

TEST_F(VgGL, ColourOverrideForcesRedWithCallersAlpha) {
  VgSetColorOverride(0x00FFFFFF, 0x000000FF);
  uint32_t mask, override;
  VgGetColorOverride(mask, override);
  EXPECT_EQ(mask, 0x00FFFFFFu);
  // Bits set in the mask come from the second value and the rest from the caller's colour. This
  // mask covers all three colour bytes, and red is the lowest, so 0x123456 turns into 0x0000FF.
  EXPECT_EQ(VgApplyColorOverride(0x00123456), 0x000000FFu);
  // Green is asked for and red arrives; the alpha is passed apart from the colour, so the override
  // leaves the 128 alone.
  VgSetColor(0x0000FF00, 128);
  float c[4];
  glGetFloatv(GL_CURRENT_COLOR, c);
  // The override is global, so it is lifted as soon as the colour has been read, ahead of the
  // checks.
  VgSetColorOverride(0, 0);
  EXPECT_FLOAT_EQ(c[0], 1.0f);
  EXPECT_FLOAT_EQ(c[1], 0.0f);
  EXPECT_FLOAT_EQ(c[2], 0.0f);
  EXPECT_NEAR(c[3], 128 / 255.0f, 1e-6);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(VgGL, StateWrappersMapTheirIndices) {
  // One and zero replace the destination outright, which needs no blending, so the wrapper turns
  // it off.
  VgBlendFunc(VG_ONE, VG_ZERO);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  VgBlendFunc(VG_ZERO, VG_ONE);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  VgBlendFunc(VG_SRC_ALPHA, VG_ONE_MINUS_SRC_ALPHA);
  GLint src = 0, dst = 0;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);

  VgPolygonMode(VG_POINT);
  EXPECT_EQ(VgGetPolygonMode(), VG_POINT);
  VgPolygonMode(VG_LINE);
  EXPECT_EQ(VgGetPolygonMode(), VG_LINE);
  VgPolygonMode(VG_FILL);

  VgDepthFunc(VG_GEQUAL);
  GLint f = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &f);
  EXPECT_EQ(f, GL_GEQUAL);

  // The arguments are the first and last pixel of both axes, ends included, so 10..19 is 10 pixels
  // wide.
  VgViewport(10, 19, 0, 9);
  int x0, x1, y0, y1;
  VgGetViewport(x0, x1, y0, y1);
  EXPECT_EQ((std::vector<int>{x0, x1, y0, y1}), (std::vector<int>{10, 19, 0, 9}));
  int64_t w, h;
  VgGetViewportSize(w, h);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 10);

  VgLineWidth(3);
  EXPECT_EQ(VgGetLineWidth(), 3);
  VgLineWidth(1);
  VgEnableLight(2);
  EXPECT_TRUE(VgIsLightEnabled(2));
  VgDisableLight(2);
  EXPECT_FALSE(VgIsLightEnabled(2));
  VgSetBackfaceCulling(true);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  VgSetBackfaceCulling(false);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(VgCheckGLErrors("state"));
}

TEST_F(VgGL, BeginEndFlagAndRasterPosition) {
  VgBeginLineStrip();
  EXPECT_EQ(VgInBeginEnd(), 1);
  VgVertex2f(0, 0);
  // One end call closes line strips as well as polygons and clears the flag.
  VgEndPolygon();
  EXPECT_EQ(VgInBeginEnd(), 0);
  VgRasterPos3f(1, 2, 3);
  // The two-coordinate form sets z to 0 and does not keep the 3 from the call before.
  VgRasterPos2f(4, 5);
  float x, y, z;
  VgGetRasterPos(x, y, z);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 5);
  EXPECT_EQ(z, 0);
}

TEST_F(VgGL, CheckGlErrorsPrintsEachPendingErrorThenAnswersFalse) {
  glEnable(GLenum(0x7FFFFFF0));  // an invalid enum on purpose
  glEnable(GLenum(0x7FFFFFF1));
  ::testing::internal::CaptureStderr();
  const bool first = VgCheckGLErrors("probe");
  const bool second = VgCheckGLErrors("probe");
  const std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  // Mesa keeps one error flag, so two bad calls leave one line.
  EXPECT_EQ(out, "probe: (1280) invalid enumerant\n");
  glEnable(GLenum(0x7FFFFFF0));
  // Asking also takes the error off GL, so the second question gets false.
  EXPECT_TRUE(VgGLErrorPending());
  EXPECT_FALSE(VgGLErrorPending());
}

TEST(VgGLDeathTest, StackDepthOfUnknownModeAborts) {
  // The threadsafe style starts the test program afresh for the child, which avoids forking a
  // process in which libraries may have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(VgMatrixStackDepth(3), "Invalid mode\\.");
}

TEST_F(VgGL, SelectionHitsOnlyTheQuadUnderThePickPixel) {
  GLuint buffer[64] = {};
  // The buffer must be given before GL enters selection mode.
  glSelectBuffer(64, buffer);
  glRenderMode(GL_SELECT);
  VgInitNames();
  // glLoadName replaces the top of the name stack and is an error on an empty one, so a
  // placeholder goes in first.
  VgPushName(0);
  VgMatrixMode(VG_PROJECTION);
  VgLoadIdentity();
  GLint viewport[4] = {0, 0, kWidth, kHeight};
  // The pick matrix has to come before the projection is multiplied in; it then enlarges the
  // single pixel at (40, 10) to fill the clip volume, and only what touches that pixel gives a
  // hit.
  gluPickMatrix(40, 10, 1, 1, viewport);
  gluOrtho2D(0, kWidth, 0, kHeight);
  VgMatrixMode(VG_MODELVIEW);
  VgLoadIdentity();
  const float quads[3][2] = {{0, 0}, {32, 0}, {0, 32}};
  for (int i = 0; i < 3; ++i) {
    VgLoadName(unsigned(i + 1));
    glRectf(quads[i][0], quads[i][1], quads[i][0] + 32, quads[i][1] + 32);
  }
  VgPopName();
  const GLint hits = glRenderMode(GL_RENDER);
  ASSERT_EQ(hits, 1);
  // A hit record is the name count, the nearest and farthest depth, then the names, so the first
  // name is at index 3.
  EXPECT_EQ(buffer[0], 1u);  // one name on the stack
  EXPECT_EQ(buffer[3], 2u);  // the quad from (32, 0)
}

TEST_F(VgGL, CircleAndPixelProjectionDrawWherePixelsAre) {
  VgSetPixelProjection(-0.5f, kWidth - 0.5f, -0.5f, kHeight - 0.5f);
  EXPECT_EQ(VgCurrentMatrixMode(), VG_MODELVIEW);
  VgLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  VgSetUnlitColor(0x00FFFFFF);
  VgDrawCircle(32, 32, 20);
  unsigned char onRing[4], centre[4];
  // 32 + 20 = 52 is the rightmost point of the circle; the dark centre shows that it is not
  // filled.
  readRGBA(52, 32, onRing);
  readRGBA(32, 32, centre);
  EXPECT_GT(onRing[0], 128);
  EXPECT_EQ(centre[0], 0);
}

TEST(VgGLText, TextCallsGoThroughTheRegisteredFunctions) {
  static std::string drawn;
  VgTextFunctions f;
  f.drawString = [](const char* t) { drawn = t; };
  f.fontHeight = [] { return 12; };
  f.stringWidth = [](const char* t) { return int(std::string(t).size()) * 7; };
  f.ascent = [] { return 9; };
  f.adjustedAscent = [] { return 8; };
  f.descent = [] { return 3; };
  VgSetTextFunctions(f);
  VgDrawString("abc");
  EXPECT_EQ(drawn, "abc");
  EXPECT_EQ(VgFontHeight(), 12);
  EXPECT_EQ(VgStringWidth("abcd"), 28);
  // Three different values, 9 + 8 + 3, so a mix-up that used one function twice would change the
  // sum.
  EXPECT_EQ(VgFontAscent() + VgFontAdjustedAscent() + VgFontDescent(), 20);
  VgSetFontSize(4);
  VgSetFontScale(1.5f);
  EXPECT_EQ(VgFontSize(), 4);
  EXPECT_EQ(VgFontScale(), 1.5f);
}

TEST(VgGLPixels, AlphaInversionAndTransparency) {
  // Alpha is the lowest byte here, so both pixels are opaque; inverting turns FF into 00 and
  // leaves the colour bytes.
  uint32_t pixels[2] = {0x112233FFu, 0x445566FFu};
  EXPECT_FALSE(VgHasTransparency(pixels, 2, 1));
  // An empty image has no transparent pixel.
  EXPECT_FALSE(VgHasTransparency(pixels, 0, 0));
  VgInvertAlpha(pixels, 2, 1);
  EXPECT_EQ(pixels[0], 0x11223300u);
  EXPECT_EQ(pixels[1], 0x44556600u);
  EXPECT_TRUE(VgHasTransparency(pixels, 2, 1));
}

TEST(VgGLPixels, HomogeneousTransformIsRowVectorTimesMatrix) {
  VtCoordSystem m;
  m.m[3][0] = 5;
  m.m[0][1] = 2;
  const float in[4] = {1, 2, 3, 1};
  float out[4];
  VgTransformHomogeneous(out, in, m.data());
  EXPECT_EQ(out[0], 6);
  // The y result is x * m[0][1] + y * m[1][1] = 1 * 2 + 2 * 1 = 4; the x result adds w * m[3][0],
  // 1 + 5 = 6.
  EXPECT_EQ(out[1], 4);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(out[3], 1);
}

// A box of half edge 8 at the centre of the 64 x 64 view, seen along -z.
// With back faces culled, what covers the centre is the near face (depth
// below the middle of the range): every face winds counter-clockwise seen
// from outside.
TEST_F(VgGL, BoxesCoverTheirSquareAndOutlineIt) {
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  VgMatrixMode(VG_PROJECTION);
  VgLoadIdentity();
  VgOrtho(0, 64, 0, 64, -100, 100);
  VgMatrixMode(VG_MODELVIEW);
  VgLoadIdentity();
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  for (bool wire : {false, true}) {
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 0);
    // Turned a little about x and y, so that two side faces show too.
    VgPushMatrix();
    glTranslatef(32, 32, 0);
    glRotatef(20, 1, 0, 0);
    glRotatef(20, 0, 1, 0);
    if (wire)
      VgDrawWireBox(VtPoint(0, 0, 0), 8);
    else
      VgDrawBox(VtPoint(0, 0, 0), 8);
    VgPopMatrix(0);
    unsigned char centre[4], outside[4], corner[4];
    readRGBA(32, 32, centre);
    readRGBA(5, 5, outside);
    readRGBA(24, 32, corner);  // inside the turned front face, off the edges
    EXPECT_TRUE(rgbNear(outside, 0, 0, 0)) << wire;
    EXPECT_EQ(!wire, rgbNear(centre, 255, 255, 0)) << wire;
    EXPECT_EQ(!wire, rgbNear(corner, 255, 255, 0)) << wire;
    if (!wire) {
      float depth = 1.0f;
      glReadPixels(32, 32, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
      // Depth 0.5 is z = 0 in this range. The near face lies about 8 units in front of it, near
      // 0.46; a face wound the wrong way would be culled and the far one would show behind 0.5.
      EXPECT_LT(depth, 0.5f);
    }
  }
  // The outline: a line through the middle of the view crosses its edges.
  int lit = 0;
  for (int x = 0; x < 64; ++x) {
    unsigned char p[4];
    readRGBA(x, 32, p);
    if (rgbNear(p, 255, 255, 0)) ++lit;
  }
  // The last pass drew the wire box, so this row holds only its edges. A filled box would light at
  // least 16 pixels.
  EXPECT_GE(lit, 2);
  EXPECT_LE(lit, 8);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace
