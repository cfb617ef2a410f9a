// The frame ruler's model: frame/pixel mapping, picks, pan and zoom with
// their limits, existing-frame runs, and what its drawables put in pixels.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "graphics/VgFrameScale.h"
#include "graphics/VgGL.h"
#include "graphics/VgGLFont.h"
#include "graphics/tests/GlTestSupport.h"

namespace {

// A scale of a fixed pixel size, without a widget.
class FakeScale : public VgFrameScale {
 public:
  // The height lives in the base class, so the body assigns it; an initialiser list can name only
  // this class's own members and direct bases.
  explicit FakeScale(int w = 400, int h = 20) : w_(w) { height = h; }
  void redraw() override {}
  bool isRealized() override { return true; }
  void setBackgroundColor(int c) override { backgroundColor = c; }
  void getSize(int* w, int* h) const override {
    *w = w_;
    *h = height;
  }
  // Counting replaces the real projection and redraw work, so a test can tell how often the scale
  // asked for either.
  void updateProjection() override { ++projections; }
  void requestRedraw() override { ++redraws; }
  int projections = 0, redraws = 0, w_;
};

TEST(VgFrameScale, MappingBetweenPixelsAndFrames) {
  FakeScale s;
  s.first = 1;
  s.last = 100;
  // At 400 / 100 = 4 pixels a frame, frame 1 covers pixels 0 to 3 and frame 100 covers 396 to 399.
  // The middle of pixels 0 to 3 is 1.5, which is what frameToPixel gives for frame 1.
  EXPECT_EQ(s.frameAtPixel(0, true), 1);
  EXPECT_EQ(s.frameAtPixel(399, true), 100);
  EXPECT_FLOAT_EQ(s.frameToPixel(1.0f), 1.5f);
  // With true the answer is held within first..last; with false a pixel left of the scale gives a
  // frame below first.
  EXPECT_EQ(s.frameAtPixel(-50, true), 1);
  EXPECT_LT(s.frameAtPixel(-50, false), 1);
  // Static, so that the callback can reach it without a capture, and cleared because it would keep
  // its values if the test ran twice in one process.
  static std::vector<int> picked;
  picked.clear();
  s.frameCallback = [](VgFrameScale*, int f, void*) { picked.push_back(f); };
  // Both pixels lie off the scale, so the picks are held at its ends: 1000 gives frame 100 and
  // -1000 gives frame 1.
  s.pickFrame(1000);
  s.pickFrame(-1000);
  s.pickLastMark(5);  // no callback: nothing
  EXPECT_EQ(picked, (std::vector<int>{100, 1}));
}

TEST(VgFrameScale, PanStopsAtFrameOneOrAtTheLimits) {
  FakeScale s;
  s.first = 11;
  s.last = 110;
  static int notified;
  notified = 0;
  s.rangeCallback = [](VgFrameScale*, void*) { ++notified; };
  s.beginPan(0);
  // 200 pixels at 4 a frame is 50 frames, which would put first at -39. The pan stops at frame 1
  // instead and moves last by the same 10 frames, so the range keeps its length.
  s.pan(200);  // to the right: earlier frames
  EXPECT_EQ(s.first, 1);
  EXPECT_EQ(s.last, 100);
  EXPECT_EQ(notified, 1);
  s.pan(300);  // no change: no notice
  EXPECT_EQ(notified, 1);
  s.endPan();
  EXPECT_EQ(s.dragX, kFrameUnset);

  s.minFrame = 1;
  s.maxFrame = 500;
  s.beginPan(399);
  // 5000 pixels is 1250 frames, far past maxFrame, so last stops at 500 and first follows at 500 -
  // 99 = 401.
  s.pan(-5000);
  EXPECT_EQ(s.first, 401);
  EXPECT_EQ(s.last, 500);
  s.beginPan(0);
  s.pan(5000);
  EXPECT_EQ(s.first, 1);
  EXPECT_EQ(s.last, 100);

  s.minFrame = 20;
  s.maxFrame = 60;  // narrower than the range: it starts at minFrame
  s.beginPan(0);
  s.pan(1);
  EXPECT_EQ(s.first, 20);

  s.allowCallback = [](VgFrameScale*, void*) { return false; };
  s.beginPan(0);
  s.pan(-100);
  EXPECT_EQ(s.first, 20);
}

TEST(VgFrameScale, ZoomWithoutMotion) {
  struct Case {
    int first, last, minFrame, maxFrame, wantFirst, wantLast;
  };
  // Within the limits 1..500 the range 1..100 stays as it is. Without limits, a zoom over no
  // distance still takes first down by one and leaves last alone, so 101..200 becomes 100..200.
  const Case cases[] = {{1, 100, 1, 500, 1, 100},
                        {101, 200, kFrameUnset, kFrameUnset, 100, 200},
                        {1, 100, kFrameUnset, kFrameUnset, 0, 100}};
  for (const Case& c : cases) {
    FakeScale s;
    s.first = c.first;
    s.last = c.last;
    s.minFrame = c.minFrame;
    s.maxFrame = c.maxFrame;
    s.beginZoom(50);
    s.zoom(50);
    EXPECT_EQ(s.first, c.wantFirst) << c.first << ".." << c.last;
    EXPECT_EQ(s.last, c.wantLast);
    // The count covers beginZoom and zoom together, so the pair asks for one redraw even where the
    // range did not change.
    EXPECT_EQ(s.redraws, 1);  // a zoom always redraws
  }
  FakeScale s;
  s.first = 1;
  s.last = 100;
  s.beginZoom(0);
  s.zoom(30);  // wider by 3 % a pixel
  // No limits are set here, and unlike a pan, a zoom may then take first below frame 1.
  EXPECT_LT(s.first, 1);
  // Thirty steps of 3 % simply added up would give about 190 frames; compounded they give 1.03^30,
  // about 2.4 times the width, which passes 200.
  EXPECT_GT(s.last - s.first, 200);
}

// A source of existing frames with optional colours.
class Frames : public VgFrameScaleSource {
 public:
  std::map<int, int> frames;  // frame -> colour
  bool colours = false;
  // firstFrame and lastFrame dereference the ends of the map, which is undefined when it is empty,
  // so isValid has to be asked first.
  bool isValid() const override { return !frames.empty(); }
  int viewFirst() const override { return 1; }
  int firstFrame() const override { return frames.begin()->first; }
  int lastFrame() const override { return frames.rbegin()->first; }
  int viewLast() const override { return 20; }
  int nextFrame(int f) const override {
    // upper_bound finds the first key above f, so with frames 5, 8 and 9 the frame after 5 is 8.
    // After 9 there is none, and f itself comes back to mark the end.
    auto it = frames.upper_bound(f);
    return it == frames.end() ? f : it->first;
  }
  bool hasFrameColors() const override { return colours; }
  int frameColor(int f) const override { return frames.at(f); }
};

TEST(VgFrameScale, ExistingFramesBecomeRunsOfOneColour) {
  FakeScale s;
  Frames src;
  s.updateFromSource(src);
  EXPECT_EQ(s.existingFrames.ranges.count(), 0);
  // The gap at 6 and 7 splits the frames into the runs 1-5 and 8-9. Colour 7 has no effect yet,
  // because hasFrameColors answers false and the runs take the default colour.
  for (int f : {1, 2, 3, 4, 5, 8, 9}) src.frames[f] = 7;
  s.updateFromSource(src);
  EXPECT_EQ(s.first, 1);
  EXPECT_EQ(s.last, 20);
  ASSERT_EQ(s.existingFrames.ranges.count(), 2);
  EXPECT_EQ(s.existingFrames.ranges[0].last, 5);
  EXPECT_EQ(s.existingFrames.ranges[1].first, 8);
  EXPECT_EQ(s.existingFrames.ranges[0].color, s.existingFrames.defaultColor);
  src.colours = true;
  // With colours on, a change of colour ends a run just as a gap does.
  src.frames[3] = 9;
  s.updateFromSource(src);
  ASSERT_EQ(s.existingFrames.ranges.count(), 4);  // 1-2, 3, 4-5, 8-9
  EXPECT_EQ(s.existingFrames.ranges[1].first, 3);
  EXPECT_EQ(s.existingFrames.ranges[1].color, 9);
  EXPECT_GE(s.projections, 3);
}

TEST(VgFrameScale, DrawingListInsertAndRemove) {
  FakeScale s;
  VgFSCurrentFrameDrawable extra;
  // The list holds pointers and starts with four drawables; the new one lands at index 2, next to
  // the ticks.
  s.insertDrawable(&extra, &s.ticks);
  EXPECT_EQ(s.drawables().count(), 5);
  EXPECT_EQ(s.drawables()[2], &extra);
  VgFSCurrentFrameDrawable stranger;
  s.insertDrawable(&extra, &stranger);  // not listed: unchanged
  EXPECT_EQ(s.drawables().count(), 5);
  // Taken out again before the end of the test, where extra is destroyed ahead of the scale that
  // would still point to it.
  s.removeDrawable(&extra);
  EXPECT_EQ(s.drawables().count(), 4);
}

// Drawn into a 64 x 16 pbuffer over frames 1..32 (two pixels a frame).
class VgFrameScaleGL : public pvtest::PBufferFixture {
 protected:
  void SetUp() override {
    pvtest::PBufferFixture::SetUp();
    scale.first = 1;
    scale.last = 32;
    VgMatrixMode(VG_PROJECTION);
    VgLoadIdentity();
    // Half a frame is added at both ends, so that a whole frame number falls on the middle of its
    // two pixels, in step with frameToPixel.
    VgOrtho(scale.first - 0.5f, scale.last + 0.5f, -0.5f, scale.height + 0.5f, -1, 1);
    VgMatrixMode(VG_MODELVIEW);
    VgLoadIdentity();
    glViewport(0, 0, 64, 16);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  FakeScale scale{64, 16};
};

TEST_F(VgFrameScaleGL, ExistingFramesMarksAndCurrentFrame) {
  scale.existingFrames.ranges.append({3, 5, 0x5F5F5F});
  scale.markedFrames.firstMark = 10;
  scale.markedFrames.lastMark = 20;
  scale.currentFrame.frame = 28;
  scale.ticks.color = 0;  // keep the ticks out of the way
  scale.draw();
  unsigned char p[4];
  // Frame 4 maps to (4 - 0.5) * 2 - 0.5 = 6.5, so column 6 is read.
  readRGBA(int(scale.frameToPixel(4)), 6, p);  // above the short ticks
  EXPECT_TRUE(rgbNear(p, 95, 95, 95));
  readRGBA(int(scale.frameToPixel(15)), 12, p);  // the band: upper half only
  EXPECT_TRUE(rgbNear(p, 0, 0, 127));
  readRGBA(int(scale.frameToPixel(15)), 4, p);
  EXPECT_TRUE(rgbNear(p, 0, 0, 0));
  // Frame 28 maps to 54.5, between two columns, so the line may land on either; the columns on
  // both sides of 54 are searched as well.
  const int at = int(scale.frameToPixel(28));
  bool found = false;
  for (int x = at - 1; x <= at + 1; ++x) {
    readRGBA(x, 8, p);
    found = found || rgbNear(p, 255, 7, 8, 4);
  }
  EXPECT_TRUE(found) << "no red column at frame 28";

  glClear(GL_COLOR_BUFFER_BIT);
  scale.currentFrame.frame = 40;  // beyond last: not drawn
  scale.draw();
  bool red = false;
  std::vector<unsigned char> row(64 * 4);
  // Row 8 is where the red column was found before, so reading its full width shows that the line
  // is absent and not just moved.
  glReadPixels(0, 8, 64, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
  for (int x = 0; x < 64; ++x) red = red || (row[4 * x] > 200 && row[4 * x + 1] < 30);
  EXPECT_FALSE(red);
}

TEST_F(VgFrameScaleGL, TicksReachTheirFractionOfTheHeight) {
  scale.draw();
  // Gives the highest lit row of a column, or -1 for a dark one.
  auto litUpTo = [](int x) {
    int top = -1;
    for (int y = 0; y < 16; ++y) {
      unsigned char p[4];
      readRGBA(x, y, p);
      if (p[0] > 128) top = y;
    }
    return top;
  };
  // Frame 7 stands for the short ticks and frame 10 for the longer ones at multiples of ten.
  const int one = litUpTo(int(scale.frameToPixel(7)));
  const int ten = litUpTo(int(scale.frameToPixel(10)));
  EXPECT_GE(one, 2);
  EXPECT_LE(one, 5);  // a quarter of 16
  EXPECT_GE(ten, 6);
  EXPECT_LE(ten, 9);  // half
}

TEST_F(VgFrameScaleGL, LabelsOnOneTickLevelAndNoneWithoutWidth) {
  VgTextFunctions f;
  static std::vector<std::string> drawn;
  drawn.clear();
  f.drawString = [](const char* t) { drawn.push_back(t); };
  f.stringWidth = [](const char* t) { return int(std::strlen(t)) * 6; };
  VgSetTextFunctions(f);
  // 2000 / 100 = 20 pixels a frame, and at 6 pixels a character "100" takes 18 of them. The labels
  // start at 0, one frame before the first one in the range.
  FakeScale wide(2000, 16);
  wide.first = 1;
  wide.last = 100;
  wide.ticks.showLabels = true;
  wide.draw();
  // 100 frames over 2000 pixels: every tenth frame is labelled, not every frame.
  EXPECT_EQ(drawn, (std::vector<std::string>{"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}));
  drawn.clear();
  FakeScale none(0, 16);
  none.first = 1;
  none.last = 100;
  none.ticks.showLabels = true;
  none.draw();
  EXPECT_TRUE(drawn.empty());
  // The text functions are global, so the defaults go back in before other tests draw text.
  VgSetTextFunctions(VgTextFunctions());
}

TEST_F(VgFrameScaleGL, RectangleSelectionIsACyanOutline) {
  // With edges at -0.5 and 63.5, whole coordinates fall on pixel centres, so the outline's lower
  // side at y = 3 lights row 3.
  VgSetPixelProjection(-0.5f, 63.5f, -0.5f, 15.5f);
  VgLoadIdentity();
  VgRectSelectDrawable r;
  r.x0 = 5;
  r.y0 = 3;
  r.x1 = 40;
  r.y1 = 12;
  r.draw(false);
  unsigned char p[4];
  readRGBA(20, 3, p);
  EXPECT_TRUE(rgbNear(p, 0, 255, 255));
  readRGBA(20, 7, p);
  EXPECT_TRUE(rgbNear(p, 0, 0, 0));
  glClear(GL_COLOR_BUFFER_BIT);
  // The same pixel that was cyan must stay black after the clear.
  r.hidden = true;
  r.draw(false);
  readRGBA(20, 3, p);
  EXPECT_TRUE(rgbNear(p, 0, 0, 0));
}

}  // namespace
