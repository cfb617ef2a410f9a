// Drawing areas: nesting of contexts, clearing, background-image passes,
// the default projection, extension look-ups; and the overlay pass.
#include "graphics/VgDrawingArea.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "graphics/VgDrawable.h"
#include "graphics/VgGL.h"
#include "graphics/tests/GlTestSupport.h"

namespace {

// An area that only records what the nesting asks of it.
class RecordingArea : public VgDrawingArea {
 public:
  // The log is borrowed and must outlive the area. Several areas write into the same string, so it
  // shows the order of calls across areas, not just within one.
  RecordingArea(std::string n, std::string* log) : tag(std::move(n)), log_(log) {}
  bool isReady() override { return true; }
  bool hasSavedContext() override { return false; }
  void saveCurrentContext() override {}
  // Only making and releasing leave a trace, as "make A;" or "release A;". The saving and
  // restoring overrides stay silent, so the expected strings hold nothing but hand-overs between
  // areas.
  bool makeContextCurrent() override {
    *log_ += "make " + tag + ";";
    return true;
  }
  void releaseContext() override { *log_ += "release " + tag + ";"; }
  bool restoreSavedContext() override { return true; }
  std::string tag;

 private:
  std::string* log_;
};

TEST(VgDrawingAreaNesting, InnerEndHandsTheOuterContextBack) {
  std::string log;
  RecordingArea a("A", &log), b("B", &log);
  a.beginDrawing();
  b.beginDrawing();
  b.endDrawing();
  EXPECT_EQ(VgDrawingArea::current, &a);
  a.endDrawing();
  // Beginning B takes over without a release of A. Ending B releases it and makes A current again.
  // The outermost end logs nothing, although it does clear the current pointer.
  EXPECT_EQ(log, "make A;make B;release B;make A;");
  EXPECT_EQ(VgDrawingArea::current, nullptr);
  EXPECT_EQ(VgDrawingArea::nestingDepth, 0);

  log.clear();
  a.beginDrawing();
  a.beginDrawing();
  a.endDrawing();
  a.endDrawing();
  // A begin on the area that is already current makes nothing, and its end releases nothing, so
  // two brackets leave a single entry.
  EXPECT_EQ(log, "make A;");

  // An end without a begin only counts down.
  a.endDrawing();
  // The depth is static and outlives the test, so it has to be set back to 0 by hand or the next
  // test would start at -1.
  EXPECT_EQ(VgDrawingArea::nestingDepth, -1);
  VgDrawingArea::nestingDepth = 0;
}

// A begin on the area already current must not cost an outer area its
// context: each bracket hands back the area it found, however the areas
// repeat inside it.
TEST(VgDrawingAreaNesting, EveryEndHandsBackTheAreaItsBeginFound) {
  struct Case {
    const char* name;
    std::vector<int> begins;  // indices into the areas, innermost last
  } cases[] = {
      {"the inner area begun twice", {0, 1, 1}},
      {"the outer area begun again inside the inner", {2, 0, 1, 0}},
      {"an area begun at three depths", {0, 1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    std::string log;
    RecordingArea a("A", &log), b("B", &log), x("X", &log);
    RecordingArea* areas[] = {&a, &b, &x};
    // found[k] is the area that was current just before begin number k, which is what the matching
    // end must bring back. For {0, 1, 1} it holds null, A, B.
    std::vector<VgDrawingArea*> found;
    for (int i : c.begins) {
      found.push_back(VgDrawingArea::current);
      areas[i]->beginDrawing();
    }
    // The condition compares before it decrements, so the body sees the last index down to 1. With
    // three begins that is k = 2, then 1. Bracket 0 is left for after the loop, because its end
    // must leave nothing current.
    for (size_t k = c.begins.size(); k-- > 1;) {
      areas[c.begins[k]]->endDrawing();
      EXPECT_EQ(VgDrawingArea::current, found[k]) << c.name << ", end at depth " << k + 1;
    }
    areas[c.begins[0]]->endDrawing();
    EXPECT_EQ(VgDrawingArea::current, nullptr) << c.name;
    EXPECT_EQ(VgDrawingArea::nestingDepth, 0) << c.name;
  }
}

// An area that goes inside a bracket is not handed the context back.
TEST(VgDrawingAreaNesting, AnAreaDestroyedInsideABracketIsNotMadeCurrentAgain) {
  std::string log;
  RecordingArea a("A", &log);
  auto b = std::make_unique<RecordingArea>("B", &log);
  b->beginDrawing();
  a.beginDrawing();
  // B goes while its own bracket is still open and A's lies inside it, so the end of A has no area
  // to return to. The log must gain neither a release nor a second make.
  b.reset();
  a.endDrawing();
  EXPECT_EQ(log, "make B;make A;");
  // B's begin never gets its end, so one level stays counted. Both statics are then reset by hand
  // for the tests that follow.
  EXPECT_EQ(VgDrawingArea::nestingDepth, 1);
  VgDrawingArea::nestingDepth = 0;
  VgDrawingArea::current = nullptr;
}

TEST(VgDrawingAreaNesting, InnerBeginWithNothingCurrentOnlyCountsDown) {
  std::string log;
  RecordingArea a("A", &log), b("B", &log);
  a.beginDrawing();
  VgDrawingArea::current = nullptr;  // someone made another context current
  b.beginDrawing();
  b.endDrawing();
  // Two begins and one end leave a depth of 1, even though the inner begin found no current area.
  EXPECT_EQ(VgDrawingArea::nestingDepth, 1);
  a.endDrawing();
  EXPECT_EQ(VgDrawingArea::current, nullptr);
}

TEST(VgDrawingAreaImages, SetBackgroundImageKeepsTheFirstImagesPlacement) {
  std::string log;
  RecordingArea a("A", &log);
  uint32_t px[4] = {};
  a.setBackgroundImage(px, 2, 2, true, 50);
  a.backgroundImages[0].xOffset = 7;
  a.backgroundImages[0].zoom = 2;
  VgDrawingArea::BackgroundImage second;
  a.backgroundImages.append(second);
  // The second call reuses entry 0: size and opacity are replaced, offset and zoom stay, and the
  // appended entry is dropped. Both shapes, 2 x 2 and 1 x 4, fit the four pixels of the buffer.
  a.setBackgroundImage(px, 1, 4, false, FLT_MAX);
  ASSERT_EQ(a.backgroundImages.count(), 1);
  EXPECT_EQ(a.backgroundImages[0].xOffset, 7);
  EXPECT_EQ(a.backgroundImages[0].zoom, 2);
  EXPECT_EQ(a.backgroundImages[0].height, 4);
  EXPECT_FALSE(a.backgroundImages[0].opaque);
  int x, y;
  a.backgroundImageOffset(0, x, y);
  EXPECT_EQ(x, 7);
  // With one image left, index 3 is out of range and must give a zero offset instead of reading
  // past the list.
  a.backgroundImageOffset(3, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST(VgDrawingAreaExtensions, FindWordIgnoresCaseButNotPrefixes) {
  const char* text = "GL_ARB_texture_cube_map GL_ARB_multitexture GL_EXT_abgr";
  EXPECT_TRUE(VgFindWord("gl_arb_multitexture", text));
  EXPECT_FALSE(VgFindWord("GL_ARB_multi", text));
  EXPECT_FALSE(VgFindWord("GL_ARB", nullptr));
  EXPECT_TRUE(VgFindWord("GL_EXT_abgr", text));
}

TEST(VgDrawingAreaExtensions, VersionTextSplitsAtDots) {
  struct Case {
    const char* text;
    int major, minor, release;
  };
  // Parsing stops at the first space, so the Mesa version behind it is not picked up. Parts that
  // are absent, and empty or null text, count as 0.
  const Case cases[] = {{"2.1.2 Mesa 22.3.6", 2, 1, 2},
                        {"1.4", 1, 4, 0},
                        {"", 0, 0, 0},
                        {nullptr, 0, 0, 0},
                        {"4.5 (Compatibility Profile) Mesa", 4, 5, 0}};
  for (const Case& c : cases) {
    // Starting from -1 shows that the parser writes all three results, even when there is no text
    // to read.
    int a = -1, b = -1, r = -1;
    VgParseGLVersion(c.text, a, b, r);
    EXPECT_EQ(a, c.major) << (c.text ? c.text : "null");
    EXPECT_EQ(b, c.minor);
    EXPECT_EQ(r, c.release);
  }
}

TEST(VgDrawingAreaExtensionsDeathTest, MissingGlLibraryGivesNullLookupsAndOneErrorLine) {
  // The threadsafe style runs the test binary afresh for the child, so no earlier test can have
  // done the look-up already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The look-up happens once per process, so it runs in a child of its own.
  auto child = [] {
    std::FILE* log = std::tmpfile();
    // Standard error goes to the temporary file, so the child can count its own error lines. It
    // must be flushed before the file is read back.
    dup2(fileno(log), 2);
    VgSetGLLibraryName("libGL-missing-for-test.so.1");
    bool allNull = true;
    for (int i = 0; i < 3; ++i) allNull = allNull && VgGetProcAddress("glActiveTextureARB") == nullptr;
    std::fflush(stderr);
    std::rewind(log);
    int lines = 0, ch;
    bool errorWord = false;
    char first[7] = {};
    if (std::fread(first, 1, 6, log) == 6) errorWord = std::string(first) == "ERROR:";
    std::rewind(log);
    while ((ch = std::fgetc(log)) != EOF) lines += ch == '\n';
    // Three failed look-ups must yield one line in total. The verdict travels in the exit code,
    // and _Exit skips static destructors and exit handlers.
    std::_Exit(allNull && errorWord && lines == 1 ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

using VgDrawingAreaGL = pvtest::PBufferFixture;

TEST_F(VgDrawingAreaGL, ClearUsesTheBackgroundColourWithAlphaZeroAndClearsDepth) {
  area.depthBuffer = true;
  area.backgroundColor = 0x0000FF;
  // Depth is first filled with 0.25, so the 1.0 read back later can only come from area.clear().
  // The clear value is set back to 1.0 before that call.
  glClearDepth(0.25);
  glClear(GL_DEPTH_BUFFER_BIT);
  glClearDepth(1.0);
  area.clear();
  unsigned char p[4];
  readRGBA(3, 3, p);
  EXPECT_TRUE(rgbNear(p, 255, 0, 0));
  EXPECT_EQ(p[3], 0);
  float depth = 0;
  VgReadDepth(&depth, 3, 3, 3, 3);
  EXPECT_NEAR(depth, 1.0f, 1e-4);
}

TEST_F(VgDrawingAreaGL, DefaultProjectionPutsPixelCentresOnIntegers) {
  area.setupProjection();
  VgMatrixMode(VG_PROJECTION);
  float m[16];
  VgGetCurrentMatrix(m);
  VgMatrixMode(VG_MODELVIEW);
  // gluOrtho2D(-0.5, 63.5, -0.5, 63.5)
  EXPECT_NEAR(m[0], 2.0f / 64, 1e-6);
  // The matrix is column-major, so element 12 is the x translation: -(right + left) / (right -
  // left) = -63/64. Pixel 0 then lands at -0.984, the centre of the first of 64 columns.
  EXPECT_NEAR(m[12], -(63.5f - 0.5f) / 64, 1e-6);
  static bool called = false;
  area.projectionCallback = [](VgDrawingArea*, void* data) { *static_cast<bool*>(data) = true; };
  area.projectionData = &called;
  area.setupProjection();
  EXPECT_TRUE(called);
}

TEST_F(VgDrawingAreaGL, ZoomedImageIsCentredInTheArea) {
  // 16 x 8 at zoom 2 in 64 x 64: drawn from (16, 24) to (47, 39).
  std::vector<uint32_t> red(16 * 8, 0xFF0000FFu);
  area.rgba = true;
  area.backgroundColor = 0;
  area.setBackgroundImage(red.data(), 16, 8, true, FLT_MAX);
  // Zoomed, the image is 32 x 16, which leaves margins of (64 - 32) / 2 = 16 and (64 - 16) / 2 =
  // 24. The samples are its lower left pixel and one pixel just outside each of two edges.
  area.backgroundImages[0].zoom = 2;
  area.clear();
  unsigned char inside[4], left[4], below[4];
  readRGBA(16, 24, inside);
  readRGBA(15, 30, left);
  readRGBA(30, 23, below);
  EXPECT_TRUE(rgbNear(inside, 255, 0, 0));
  EXPECT_TRUE(rgbNear(left, 0, 0, 0));
  EXPECT_TRUE(rgbNear(below, 0, 0, 0));
}

TEST_F(VgDrawingAreaGL, BehindPassDrawsOpaqueThenBlendedThenOpaqueAgain) {
  // A half-transparent green image without depth over an opaque red one at
  // depth 50: red, then green blended over it, then red again on top.
  std::vector<uint32_t> red(64 * 64, 0xFF0000FFu);
  // Pixels are packed with red in the high byte and alpha in the low one, so this is full green
  // with alpha 0x80.
  std::vector<uint32_t> green(64 * 64, 0x00FF0080u);
  area.rgba = true;
  area.setBackgroundImage(red.data(), 64, 64, true, 50);
  VgDrawingArea::BackgroundImage g;
  g.pixels = green.data();
  g.width = g.height = 64;
  area.backgroundImages.append(g);
  area.setupProjection();
  area.drawBackgroundImages(false);
  unsigned char p[4];
  readRGBA(10, 10, p);
  EXPECT_TRUE(rgbNear(p, 255, 0, 0)) << int(p[0]) << " " << int(p[1]);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  // Without the last opaque draw the blend would show.
  area.backgroundImages[0].depth = FLT_MAX;
  glClear(GL_COLOR_BUFFER_BIT);
  area.drawBackgroundImages(false);
  readRGBA(10, 10, p);
  // Alpha 128/255 is about 0.502, so red keeps 255 * 0.498 = 127 and green adds 255 * 0.502 = 128.
  EXPECT_TRUE(near(p[0], 127, 4) && near(p[1], 128, 4)) << int(p[0]) << " " << int(p[1]);

  // The front pass draws only transparent images with a depth.
  glClear(GL_COLOR_BUFFER_BIT);
  // Neither image qualifies now: the red one is opaque and the green one has no depth, so the
  // cleared black stays.
  area.drawBackgroundImages(true);
  readRGBA(10, 10, p);
  EXPECT_TRUE(rgbNear(p, 0, 0, 0));
}

// A drawable that records the flag it was drawn with.
class Probe : public VgDrawable {
 public:
  explicit Probe(std::vector<int>* log) : log_(log) {}
  void draw(bool more) override { log_->push_back(more ? 1 : 0); }

 private:
  std::vector<int>* log_;
};

TEST_F(VgDrawingAreaGL, OverlayPassFlagsAllButTheLastAndRestoresState) {
  std::vector<int> log;
  Probe a(&log), b(&log), c(&log), hidden(&log);
  hidden.hidden = true;
  VtDoubleLinkedList list;
  list.append(&hidden);
  list.append(&a);
  list.append(&b);
  list.append(&c);
  glDisable(GL_DEPTH_TEST);
  VgMatrixMode(VG_MODELVIEW);
  VgLoadIdentity();
  // A matrix other than the identity is needed here, since a pass that merely reset it would
  // otherwise go unnoticed.
  VgTranslate(1, 2, 3);
  float before[16], after[16];
  VgGetCurrentMatrix(before);
  VgDrawOverlays(&area, list);
  // The flag tells a drawable whether another visible one follows. The hidden one is skipped
  // without an entry, so three visible ones give 1, 1, 0.
  EXPECT_EQ(log, (std::vector<int>{1, 1, 0}));
  // Depth testing was off before the call. The pass leaves it on, unlike the matrix and matrix
  // mode, which come back as they were.
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(VgCurrentMatrixMode(), VG_MODELVIEW);
  VgGetCurrentMatrix(after);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(before[k], after[k]);
}

TEST_F(VgDrawingAreaGL, OverlayPassOfHiddenDrawablesTouchesNothing) {
  std::vector<int> log;
  Probe a(&log);
  a.hidden = true;
  VtDoubleLinkedList list;
  list.append(&a);
  glDisable(GL_DEPTH_TEST);
  VgMatrixMode(VG_PROJECTION);
  VgDrawOverlays(&area, list);
  EXPECT_TRUE(log.empty());
  // With nothing visible, the pass must not even switch depth testing on, as it does when it
  // draws.
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(VgCurrentMatrixMode(), VG_PROJECTION);
  VgMatrixMode(VG_MODELVIEW);
}

TEST(VgDrawableBase, PrintAndMarker) {
  std::vector<int> log;
  Probe p(&log);
  std::ostringstream out;
  p.print(out);
  EXPECT_EQ(out.str(), "drawable name = [NULL]");
  p.name = "floor";
  out.str("");
  p.print(out);
  EXPECT_EQ(out.str(), "drawable name = [floor]");
  EXPECT_TRUE(p.isValid());
}

}  // namespace
