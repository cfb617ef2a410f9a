/*
 * Renders the built-in fonts through VtFontCache and checks the glyphs it hands out. Glyph i
 * stands for character i + 32, so the 96 entries cover codes 32 to 127. The cache is shared by the
 * whole process, which is why the test that installs bad font bytes runs in a process of its own.
 */
#include "media/VtFont.h"

#include <gtest/gtest.h>

#include <sstream>

#include "testsupport/ErrorChain.h"
#include "testsupport/FreshProcess.h"
#include "toolkit/VtByteBuffer.h"
#include "toolkit/VtExceptionHandler.h"

using namespace pvtest;

namespace {

// A failed create is recorded but does not stop the test, and null is then returned. The cache
// keeps the font, so callers do not delete it.
VtFont* font(bool monochrome, int style, int pointSize, bool monospaced) {
  VtFont* f = nullptr;
  EXPECT_TRUE(VtFontCache::create(f, monochrome, style, pointSize, monospaced)) << newestMessage();
  return f;
}

// Compares the metrics and the pixel count first, which keeps the pixel loop inside both arrays.
bool sameGlyphs(const VtFont& a, const VtFont& b) {
  for (int i = 0; i < 96; ++i) {
    const VtFont::GlyphBitmap* x = a.glyphs[i];
    const VtFont::GlyphBitmap* y = b.glyphs[i];
    if (x->advanceX != y->advanceX || x->rows != y->rows || x->width != y->width || x->pitch != y->pitch ||
        x->left != y->left || x->top != y->top || x->pixels.count() != y->pixels.count())
      return false;
    for (int k = 0; k < x->pixels.count(); ++k)
      if (x->pixels[k] != y->pixels[k]) return false;
  }
  return true;
}

class VtFontTest : public testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

TEST_F(VtFontTest, CacheRendersEachParameterSetOnce) {
  VtFont* a = font(false, 0, 12, true);
  EXPECT_EQ(font(false, 0, 12, true), a);
  VtFont* mono = font(true, 0, 12, true);
  EXPECT_NE(mono, a);
  EXPECT_TRUE(mono->monochrome);
  // Size 3 renders as size 5 does; size 6 has to differ, which shows that the comparison can fail.
  EXPECT_TRUE(sameGlyphs(*font(false, 0, 3, false), *font(false, 0, 5, false)));
  EXPECT_FALSE(sameGlyphs(*font(false, 0, 6, false), *font(false, 0, 5, false)));
}

TEST_F(VtFontTest, EveryBuiltInFontFillsAllGlyphs) {
  for (bool monospaced : {false, true}) {
    for (int style = 0; style < 4; ++style) {
      const VtFont* f = font(false, style, 14, monospaced);
      ASSERT_EQ(f->glyphs.count(), 96);
      for (int i = 0; i < 96; ++i) ASSERT_NE(f->glyphs[i], nullptr) << style << " " << i;
      if (monospaced) {
        for (int i = 0; i < 96; ++i) EXPECT_EQ(f->glyphs[i]->advanceX, f->glyphs[0]->advanceX) << i;
      }
    }
    // Styles other than 1 to 3 are regular; the families differ.
    EXPECT_TRUE(sameGlyphs(*font(false, 7, 14, monospaced), *font(false, 0, 14, monospaced)));
    EXPECT_FALSE(sameGlyphs(*font(false, 1, 14, monospaced), *font(false, 0, 14, monospaced)));
  }
  EXPECT_FALSE(sameGlyphs(*font(false, 0, 14, true), *font(false, 0, 14, false)));
}

TEST_F(VtFontTest, StringWidth) {
  const VtFont* f = font(false, 0, 16, false);
  const int space = f->glyphs[0]->advanceX;
  const int h = f->glyphs['H' - 32]->advanceX, i = f->glyphs['i' - 32]->advanceX;
  EXPECT_GT(space, 0);
  EXPECT_NE(h, i);
  EXPECT_EQ(f->stringWidth(""), 0);
  EXPECT_EQ(f->stringWidth("Hi"), h + i);
  EXPECT_EQ(f->stringWidth("\t"), space);
  // 0xC8 is negative where char is signed; it lies outside the glyph table and counts as a space,
  // as the tab does.
  EXPECT_EQ(f->stringWidth("\xC8"), space);
  EXPECT_EQ(f->stringWidth("H\ti"), h + space + i);
}

TEST_F(VtFontTest, BitmapsAndMetrics) {
  for (bool monochrome : {false, true}) {
    const VtFont* f = font(monochrome, 0, 20, false);
    int top = 0, rows = 0, width = 0, pitch = 0;
    bool grey = false;
    for (const VtFont::GlyphBitmap* g : f->glyphs) {
      EXPECT_EQ(g->pixels.count(), g->rows * g->pitch);
      if (g->pixels.isEmpty()) continue;
      if (monochrome) {
        // One bit per pixel, rounded up to whole bytes: 9 pixels need (9 + 7) / 8 = 2.
        EXPECT_GE(g->pitch, (g->width + 7) / 8);
      }
      // One value strictly between 0 and 255 is enough to show antialiasing. Monochrome bytes hold
      // packed bits, so their values would say nothing about it.
      if (!monochrome)
        for (unsigned char v : g->pixels) grey = grey || (v > 0 && v < 255);
      top = std::max(top, g->top);
      rows = std::max(rows, g->rows);
      width = std::max(width, g->width);
      pitch = std::max(pitch, g->pitch);
    }
    EXPECT_EQ(grey, !monochrome);
    // The grey space has no pixels and counts in no maximum.
    if (!monochrome) {
      EXPECT_TRUE(f->glyphs[0]->pixels.isEmpty());
    }
    EXPECT_EQ(f->ascent, top);
    // Derived from two maxima that may come from different glyphs, so it need not be how far a
    // single glyph reaches below the baseline.
    EXPECT_EQ(f->descent, f->maxRows - f->ascent);
    EXPECT_EQ(f->maxRows, rows);
    EXPECT_EQ(f->maxWidth, width);
    EXPECT_EQ(f->maxPitch, pitch);

    // The first row is the top: a 'T' has its bar there and its stem below.
    const VtFont::GlyphBitmap* t = f->glyphs['T' - 32];
    // Counts the set pixels of row r. Monochrome rows keep the leftmost pixel in the highest bit:
    // x = 10 is in byte 1, shifted right by 7 - 2 = 5. Grey pixels count when above 128.
    auto inked = [&](int r) {
      int n = 0;
      for (int x = 0; x < t->width; ++x)
        n += monochrome ? (t->pixels[r * t->pitch + x / 8] >> (7 - x % 8)) & 1
                        : t->pixels[r * t->pitch + x] > 128;
      return n;
    };
    EXPECT_GT(inked(0), 2 * inked(t->rows - 1)) << monochrome;
  }
}

TEST_F(VtFontTest, SelfTestPrintsTheOutline) {
  std::ostringstream out;
  VtFreeTypeSelfTest(out);
  EXPECT_NE(out.str().find("\nContour 0:\n"), std::string::npos);
  EXPECT_NE(out.str().find("Point 0: X="), std::string::npos);
}

// Reports success, so the failure has to come from creating a font out of the 16 bytes.
bool badFontBytes(VtByteBuffer& buffer, int, bool) {
  char* pos = buffer.start;
  buffer.grow(pos, 16);
  std::memset(buffer.start, 'x', 16);
  return true;
}

TEST_F(VtFontTest, UnreadableFontBytesCacheNothing) {
  // The font cache lives as long as the process: in a fresh one.
  if (!pvtest::inFreshProcess()) return;
  VtSetFontDataSource(badFontBytes);
  VtFont* f = nullptr;
  testing::internal::CaptureStderr();
  // Parameters no other test asks for: the cache must not hold them yet.
  EXPECT_FALSE(VtFontCache::create(f, false, 0, 31, true));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(messages(), (std::vector<std::string>{"Unable to create new Font from data."}));
  EXPECT_EQ(err, "Unable to create font!!\n  monochrome=0\n  style=0\n  point_size=31\n  monospaced=1\n");
  // Failing a second time shows that the first failure left no entry to be found.
  EXPECT_FALSE(VtFontCache::create(f, false, 0, 31, true));
  // Null brings the built-in data back, and the same arguments then succeed.
  VtSetFontDataSource(nullptr);
  EXPECT_TRUE(VtFontCache::create(f, false, 0, 31, true));
  EXPECT_NE(f, nullptr);
}

}  // namespace
