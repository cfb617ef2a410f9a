// Glyph display lists and the GL fonts: texture and bitmap lists from glyph
// bitmaps, font sizes, records per context, drawn text, X core fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "graphics/VgGL.h"
#include "graphics/VgGLFont.h"
#include "graphics/VgGlyphLists.h"
#include "graphics/tests/GlTestSupport.h"
#include "media/VtFont.h"

namespace {

// A font of glyphs made by hand: code 32 a space, code 65 a filled block.
struct HandFont {
  VtFont font{true, 0, 10, true};
  HandFont(int width, int rows, bool monochrome) {
    font.monochrome = monochrome;
    font.maxWidth = 16;
    font.maxPitch = 2;
    font.maxRows = 12;
    font.ascent = 10;
    font.descent = 2;
    // Glyph i belongs to code 32 + i, so the 96 entries cover codes 32 to 127 and index 33 is 'A'.
    font.glyphs.setCount(96);
    for (int i = 0; i < 96; ++i) {
      auto* g = new VtFont::GlyphBitmap;
      // All glyphs get the same advance, including those without a bitmap, so the pen moves over a
      // space too.
      g->advanceX = 7;
      if (i == 33) {  // 'A'
        g->width = width;
        g->rows = rows;
        // The pitch is bytes per row: one bit a pixel rounded up to whole bytes for monochrome, so
        // 9 pixels take (9 + 7) / 8 = 2 bytes, and one byte a pixel otherwise.
        g->pitch = monochrome ? (width + 7) / 8 : width;
        // A top equal to the row count stands the block on the baseline.
        g->top = rows;
        g->pixels.setCount(g->pitch * rows, monochrome ? 0xFF : 200);
      }
      font.glyphs[i] = g;
    }
  }
};

using VgGlyphLists = pvtest::PBufferFixture;

TEST_F(VgGlyphLists, TextureOfAFiveByNineGlyphIsEightBySixteen) {
  HandFont hand(5, 9, false);
  GLuint textures[96];
  glGenTextures(96, textures);
  const GLuint base = glGenLists(96);
  buildTextureLists(hand.font, 96, int(base), textures);
  glBindTexture(GL_TEXTURE_2D, textures[33]);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  // Both sides are rounded up to a power of two: 5 to 8 and 9 to 16.
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 16);

  // The quad's texture coordinates, through feedback.
  std::vector<GLfloat> feedback(256);
  // GL wants the buffer set before it enters feedback mode, and raises an error otherwise.
  glFeedbackBuffer(GLsizei(feedback.size()), GL_3D_COLOR_TEXTURE, feedback.data());
  glRenderMode(GL_FEEDBACK);
  glEnable(GL_TEXTURE_2D);
  // A projection that keeps the quad in view is needed, since a primitive clipped away leaves
  // nothing in the feedback buffer.
  VgSetPixelProjection(0, kWidth, 0, kHeight);
  VgLoadIdentity();
  glCallList(base + 33);
  glDisable(GL_TEXTURE_2D);
  // Going back to render mode returns the number of values written, or a negative number if the
  // buffer was too small.
  const int n = glRenderMode(GL_RENDER);
  ASSERT_GT(n, 0);
  float maxS = 0, maxT = 0;
  for (int i = 0; i < n;) {
    const int token = int(feedback[i++]);
    if (token != GL_POLYGON_TOKEN) break;
    const int vertices = int(feedback[i++]);
    // With GL_3D_COLOR_TEXTURE a vertex takes 11 values: x, y, z, four of colour and four of
    // texture, so s is at offset 7 and t at 8.
    for (int v = 0; v < vertices; ++v, i += 11) {
      maxS = std::max(maxS, feedback[i + 7]);
      maxT = std::max(maxT, feedback[i + 8]);
    }
  }
  // The quad uses only the glyph's part of the texture, 5 of 8 columns and 9 of 16 rows, and
  // leaves out the padding.
  EXPECT_FLOAT_EQ(maxS, 5.0f / 8);
  EXPECT_FLOAT_EQ(maxT, 9.0f / 16);
  EXPECT_FALSE(VgCheckGLErrors("texture lists"));
}

TEST_F(VgGlyphLists, BitmapListsAdvanceAndLeaveTheUnpackStateAlone) {
  HandFont hand(9, 12, true);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // An odd row length that would garble the glyph rows if the builder used it; the builder has to
  // set its own values and put these back.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
  const GLuint base = glGenLists(98);
  // One code more than the font holds at either end: the lists for 31 and 128 have no glyph and
  // must leave the raster position where it is.
  buildBitmapLists(hand.font, 31, 98, int(base));  // codes 31 .. 128
  GLint alignment = 0, rowLength = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
  EXPECT_EQ(alignment, 4);
  EXPECT_EQ(rowLength, 7);
  // Back to GL's default, so that later uploads do not inherit the 7.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

  VgSetPixelProjection(-0.5f, kWidth - 0.5f, -0.5f, kHeight - 0.5f);
  VgLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 1, 1);
  // glBitmap moves the raster position by the glyph's advance, so the difference in x around a
  // list call shows the advance.
  auto rasterX = [] {
    GLfloat p[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, p);
    return p[0];
  };
  struct Case {
    int code;
    float advance;
  };
  for (const Case& c : {Case{31, 0}, Case{128, 0}, Case{32, 7}, Case{65, 7}}) {
    glRasterPos2f(10, 10);
    const float before = rasterX();
    glCallList(base + GLuint(c.code - 31));
    EXPECT_FLOAT_EQ(rasterX() - before, c.advance) << "code " << c.code;
  }
  // Only 'A' lit pixels: its block starts at the raster position.
  unsigned char lit[4], dark[4];
  // The 9 x 12 block drawn from (10, 10) covers (12, 12) but not (30, 30).
  readRGBA(12, 12, lit);
  readRGBA(30, 30, dark);
  EXPECT_EQ(lit[0], 255);
  EXPECT_EQ(dark[0], 0);
}

TEST(VgGLFontSizes, PixelSizeStyleAndNearestSize) {
  struct Case {
    int index;
    float scale;
    int pixels;
  };
  // The pixel size is the size at the index times the scale, cut to a whole number: 24 * 1.5 = 36,
  // and 12 * 0.01 = 0.12 becomes 0.
  for (const Case& c : {Case{2, 1.5f, 36}, Case{0, 0.01f, 0}, Case{6, 1, 64}, Case{0, 1, 12}}) {
    VgSetFontSize(c.index);
    VgSetFontScale(c.scale);
    EXPECT_EQ(VgGLFontPixelSize(), c.pixels);
  }
  VgSetFontSize(2);
  VgSetFontScale(1.5f);
  VtFont* big = VgGLFont(true);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->pointSize, 36);
  EXPECT_EQ(big->style, 1);
  EXPECT_TRUE(big->monospaced);
  VgSetFontSize(0);
  VgSetFontScale(0.01f);
  VtFont* tiny = VgGLFont(true);
  ASSERT_NE(tiny, nullptr);
  // A pixel size of 0 is raised to 1, so there is still a font to return. The style differs with
  // size as well: 1 at 36 and 0 here.
  EXPECT_EQ(tiny->pointSize, 1);
  EXPECT_EQ(tiny->style, 0);
  VgSetFontScale(1);
  EXPECT_EQ(VgGLFont(true), VgGLFont(true));  // from the cache

  EXPECT_EQ(VgNearestFontSize(15), 12);
  // Past the largest size, the largest one is the answer.
  EXPECT_EQ(VgNearestFontSize(100), 64);
  EXPECT_EQ(VgNearestFontSize(30), 30);
  EXPECT_EQ(VgFontSizeIndex(30), 3);
  VtArray<int> sizes;
  VgFontSizes(sizes);
  ASSERT_EQ(sizes.count(), 7);
  EXPECT_EQ(sizes[6], 64);
}

using VgGLFontGL = pvtest::PBufferFixture;

TEST_F(VgGLFontGL, ListsAreMadeOncePerContextSizeAndScale) {
  VgSetFontSize(0);
  VgSetFontScale(1);
  const GLXContext mine = glXGetCurrentContext();
  VgRasterPos2f(0, 0);
  VgBitmapDrawString("12");
  VgBitmapDrawString("12");
  // The second call finds the lists of the first, so there is one record. A new size adds a record
  // and keeps the old one.
  EXPECT_EQ(VgFontListRecords(mine), 1);
  VgSetFontSize(1);
  VgBitmapDrawString("12");
  EXPECT_EQ(VgFontListRecords(mine), 2);
  VgSetFontSize(0);

  GLXContext otherCell = nullptr;
  VgxPBuffer other;
  ASSERT_TRUE(other.setUp(display, 16, 16, &otherCell));
  // Lists are made for the context that is current, so drawing here adds a record for the second
  // context and none for the first.
  other.beginDrawing();
  VgBitmapDrawString("12");
  EXPECT_EQ(VgFontListRecords(otherCell), 1);
  other.endDrawing();
  // A destroyed context takes its records with it.
  other.release();
  // GL may hand a later context the address of a destroyed one, and records left behind would then
  // name lists that do not exist in it.
  EXPECT_EQ(VgFontListRecords(otherCell), 0);
  EXPECT_EQ(VgFontListRecords(mine), 2);
}

TEST_F(VgGLFontGL, DrawnTextStaysInsideItsMeasuredBox) {
  for (bool textured : {false, true}) {
    VgSetFontSize(1);
    VgSetFontScale(1);
    VgSetPixelProjection(-0.5f, kWidth - 0.5f, -0.5f, kHeight - 0.5f);
    VgLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    VgSetUnlitColor(0x00FFFFFF);
    const int x0 = 4, baseline = 20;
    VgRasterPos2f(float(x0), float(baseline));
    if (textured)
      VgDrawTextureString("48");
    else
      VgBitmapDrawString("48");
    const int width = textured ? VgTextureStringWidth("48") : VgBitmapStringWidth("48");
    const int ascent = textured ? VgTextureFontAscent() : VgBitmapFontAscent();
    const int descent = textured ? VgTextureFontDescent() : VgBitmapFontDescent();
    ASSERT_GT(width, 0);
    std::vector<unsigned char> px(size_t(kWidth) * kHeight * 4);
    glFinish();
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int lit = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // Faint pixels below 64 count as background, so smoothed glyph edges do not decide the
        // result.
        if (px[4 * (y * kWidth + x)] < 64) continue;
        ++lit;
        // The box runs from x0 over the measured width, and from the descent below the baseline up
        // to the ascent above it.
        if (x < x0 || x >= x0 + width || y < baseline - descent || y >= baseline + ascent) ++outside;
      }
    // Without a minimum of lit pixels, text that drew nothing would pass the check below.
    EXPECT_GT(lit, 10) << (textured ? "textured" : "bitmap");
    EXPECT_EQ(outside, 0) << (textured ? "textured" : "bitmap");
  }
  glDisable(GL_BLEND);
  VgSetFontSize(0);
}

TEST_F(VgGLFontGL, XCoreFontsBuildListsOrDrawNothing) {
  VgSetFontSize(0);
  // Kept as a copy, so that the name can be put back after the two changes.
  const std::string saved = VgXFontName(0);
  VgSetXFontName(0, "fixed");
  ASSERT_NE(VgXFont(), nullptr);
  EXPECT_GT(VgXFontHeight(), 0);
  EXPECT_EQ(VgXFontAdjustedAscent(), VgXFontAscent() - 2);
  VgSetPixelProjection(-0.5f, kWidth - 0.5f, -0.5f, kHeight - 0.5f);
  VgLoadIdentity();
  glClear(GL_COLOR_BUFFER_BIT);
  VgSetUnlitColor(0x00FFFFFF);
  VgRasterPos2f(2, 10);
  GLfloat start[4], end[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, start);
  const int before = VgFontListRecords(glXGetCurrentContext());
  VgXFontDrawString("88");
  EXPECT_EQ(VgFontListRecords(glXGetCurrentContext()), before + 1);
  glGetFloatv(GL_CURRENT_RASTER_POSITION, end);
  // The raster position must move by exactly the measured width, or text drawn after it would not
  // line up.
  EXPECT_FLOAT_EQ(end[0] - start[0], float(VgXFontStringWidth("88")));

  VgSetXFontName(0, "-nosuch-font-for-test-*");
  ::testing::internal::CaptureStderr();
  // Three calls look for the missing font here, yet the captured text holds the two messages once:
  // a failed name is reported one time and later calls just return null, draw nothing or give 0.
  EXPECT_EQ(VgXFont(), nullptr);
  VgXFontDrawString("88");
  EXPECT_EQ(VgXFontStringWidth("88"), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Font not found: -nosuch-font-for-test-*\nNo font found for GL\n");
  VgSetXFontName(0, saved.c_str());
}

}  // namespace
