// The ranged frame scale: the frame scale and the range bar kept on one
// viewed range, picks and marks reported to the client, the lock; and a
// screenshot for review.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "graphics/VgwRangedFrameScale.h"
#include "media/VgImageFile.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwArgList.h"

namespace {

// One counter for each client callback, all starting at zero, so that a default Calls() stands for
// "nothing was reported". The order frames, marks, ranges matters to the braced values in the
// gesture table.
struct Calls {
  int frames = 0, marks = 0, ranges = 0;
  bool operator==(const Calls& o) const { return frames == o.frames && marks == o.marks && ranges == o.ranges; }
};

// With this operator a failed comparison prints the three counts by name instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Calls& c) {
  return os << "frames " << c.frames << ", marks " << c.marks << ", ranges " << c.ranges;
}

// Counts the redraw requests of both halves.
class CountingRuler : public VgwRangedFrameScale {
 public:
  // Both overrides count first and then pass the call on, so the ruler behaves as usual while a
  // test reads how often each half was asked to redraw.
  void _redrawScale() override {
    ++scaleRedraws;
    VgwRangedFrameScale::_redrawScale();
  }
  void _redrawBar() override {
    ++barRedraws;
    VgwRangedFrameScale::_redrawBar();
  }
  int scaleRedraws = 0, barRedraws = 0;
};

class VgwRangedFrameScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok());
    window = std::make_unique<pvtest::TestWindow>(400, 45, "rulerWindow");
    ruler = std::make_unique<CountingRuler>();
    // The callbacks get this pointer back as their void* argument. The counters belong to the
    // fixture and outlive the ruler, which TearDown destroys.
    ruler->clientData = &calls;
    ruler->setCurrentFrameCallback([](void* c) { ++static_cast<Calls*>(c)->frames; });
    ruler->setMarksCallback([](void* c) { ++static_cast<Calls*>(c)->marks; });
    ruler->setViewedRangeCallback([](void* c) { ++static_cast<Calls*>(c)->ranges; });
    VwArgList args;
    args.attachForm("LRTB");
    ruler->create(window->form, "ruler", args);
    // The tests hand events straight to handleEvent instead of queueing them, and they count on
    // each motion being handled by itself.
    ruler->scale.coalesceMotion = false;
    // Both halves turn pixels into frames by their width, so no test may start before each has its
    // full 400 pixels and the bar's GL side is ready.
    ASSERT_TRUE(pvtest::pumpUntil([this] {
      return ruler->scale.isRealized() && ruler->bar.glWidget.normal.glInitialised &&
             ruler->scale.glWidget.normal.width == 400 && ruler->bar.glWidget.normal.width == 400;
    }));
  }
  void TearDown() override {
    ruler.reset();
    window.reset();
  }
  // Builds a button or motion event by hand. XEvent is a union, so for a motion the position and
  // state are written again through the motion member.
  void sendScale(int type, int x, unsigned state, unsigned button = 0) {
    XEvent e = {};
    e.type = type;
    e.xbutton.x = x;
    e.xbutton.y = 5;
    e.xbutton.state = state;
    e.xbutton.button = button;
    if (type == MotionNotify) {
      e.xmotion.x = x;
      e.xmotion.y = 5;
      e.xmotion.state = state;
    }
    ruler->scale.handleEvent(&e);
  }
  // In X the state of an event tells what was held just before it. That is why the press carries
  // Alt alone, while the motion and the release also carry Button 2.
  void altDrag(int from, int to) {
    sendScale(ButtonPress, from, Mod1Mask, Button2);
    sendScale(MotionNotify, to, Mod1Mask | Button2Mask);
    sendScale(ButtonRelease, to, Mod1Mask | Button2Mask, Button2);
  }
  Calls calls;
  std::unique_ptr<pvtest::TestWindow> window;
  std::unique_ptr<CountingRuler> ruler;
};

TEST_F(VgwRangedFrameScaleTest, StartsAtOneToHundredAndKeepsBothHalvesTogether) {
  EXPECT_EQ(ruler->_scaleRange(), std::make_pair(1, 100));
  EXPECT_EQ(ruler->_viewedRange(), std::make_pair(1, 100));
  EXPECT_EQ(ruler->fullRange(), std::make_pair(1, 100));

  // The full range is widened first, because 101 to 200 lies outside the initial 1 to 100.
  ruler->setFullRange(1, 500);
  ruler->setViewedRange(101, 200);
  EXPECT_EQ(ruler->_viewedRange(), std::make_pair(101, 200));
  EXPECT_EQ(ruler->fullRange(), std::make_pair(1, 500));
  EXPECT_EQ(ruler->_scaleRange(), std::make_pair(101, 200));
  // Dragging to the right brings earlier frames into view. The distance is far more than needed,
  // so the pan stops at the first frame and keeps its length of 100.
  altDrag(0, 5000);
  EXPECT_EQ(ruler->_scaleRange(), std::make_pair(1, 100));
  EXPECT_EQ(ruler->_viewedRange(), std::make_pair(1, 100));  // the thumb followed
  // The same in the other direction: the view stops with its last frame at 500, again 100 frames
  // long.
  altDrag(399, -5000);
  EXPECT_EQ(ruler->_scaleRange(), std::make_pair(401, 500));
  EXPECT_EQ(calls.ranges, 0);  // a pan tells the client nothing
}

TEST_F(VgwRangedFrameScaleTest, PicksAndThumbDragsReachTheClient) {
  sendScale(ButtonPress, 10, 0, Button1);
  sendScale(MotionNotify, 20, Button1Mask);
  sendScale(ButtonRelease, 20, Button1Mask, Button1);
  // The press and the motion each report a pick; the release adds none. The current frame is the
  // one under the last position, pixel 20.
  EXPECT_EQ(calls.frames, 2);
  EXPECT_EQ(ruler->currentFrame(), ruler->scale.frameAtPixel(20, true));

  ruler->setFullRange(1, 100);
  ruler->setViewedRange(11, 20);
  int fhs, ts, te, lhe;
  ruler->bar.thumbGeometry(fhs, ts, te, lhe);
  ruler->bar.pressed(ts + 2, 5);
  // The bar is 400 pixels wide, which leaves about 364 for 100 frames, so 40 pixels move the thumb
  // by roughly 11 frames. The test asks just for a move to the right, not for an exact frame.
  ruler->bar.dragged(ts + 2 + 40, 5);
  ruler->bar.released(0, 0);
  // The single report comes from the drag: setting the ranges from the program, pressing and
  // releasing add nothing to the count.
  EXPECT_EQ(calls.ranges, 1);
  EXPECT_EQ(ruler->_scaleRange(), ruler->_viewedRange());
  EXPECT_GT(ruler->_scaleRange().first, 11);
}

TEST_F(VgwRangedFrameScaleTest, ViewMarkedRangeStaysInsideTheFullRange) {
  ruler->setFullRange(1, 60);
  ruler->viewMarkedRange();  // no marks: nothing
  EXPECT_EQ(calls.ranges, 0);
  // The last mark lies past the end of the full range, so the view becomes 50 to 60 and not 50 to
  // 80.
  ruler->setMarks(50, 80);
  ruler->viewMarkedRange();
  EXPECT_EQ(ruler->_scaleRange(), std::make_pair(50, 60));
  EXPECT_EQ(ruler->_viewedRange(), std::make_pair(50, 60));
  // Unlike a pan on the scale, viewing the marked range does tell the client.
  EXPECT_EQ(calls.ranges, 1);
  ruler->setMarks(20, 0);  // a first mark only: up to the last frame
  ruler->viewMarkedRange();
  EXPECT_EQ(ruler->_scaleRange(), std::make_pair(20, 60));
  ruler->clearMarks();
  EXPECT_FALSE(ruler->hasMarks());
}

TEST_F(VgwRangedFrameScaleTest, ViewMarkedRangeWithoutAFirstMarkDoesNothing) {
  ruler->setFullRange(1, 300);
  ruler->setViewedRange(101, 200);
  // 0 stands for a mark that is not set, so this is a last mark without a first one.
  ruler->setMarks(0, 250);
  // The calls above may already have asked for redraws, so the counts are noted here and compared
  // as they stand afterwards.
  const int scaleRedraws = ruler->scaleRedraws, barRedraws = ruler->barRedraws;
  ruler->viewMarkedRange();
  EXPECT_EQ(ruler->_scaleRange(), std::make_pair(101, 200));
  EXPECT_EQ(ruler->_viewedRange(), std::make_pair(101, 200));
  EXPECT_EQ(ruler->scaleRedraws, scaleRedraws);
  EXPECT_EQ(ruler->barRedraws, barRedraws);
  EXPECT_EQ(calls, Calls());
}

TEST_F(VgwRangedFrameScaleTest, ViewMarkedRangeClipsALastMarkBeyondTheEnd) {
  ruler->setFullRange(1, 300);
  ruler->setViewedRange(101, 200);
  // The marks may lie outside the full range; the clipping to 300 happens when they are viewed.
  ruler->setMarks(50, 500);
  ruler->viewMarkedRange();
  EXPECT_EQ(ruler->_scaleRange(), std::make_pair(50, 300));
  EXPECT_EQ(ruler->_viewedRange(), std::make_pair(50, 300));
  Calls expected;
  expected.ranges = 1;
  // Comparing the whole struct also proves that no pick and no mark was reported along the way.
  EXPECT_EQ(calls, expected);
}

TEST_F(VgwRangedFrameScaleTest, EachGestureCallsOnlyItsOwnCallback) {
  ruler->setFullRange(1, 500);
  ruler->setViewedRange(101, 200);
  // The gestures run on one ruler without a reset between them, so the order counts: the pan comes
  // last and leaves the moved range that is checked after the loop.
  struct Case {
    const char* gesture;
    std::function<void()> act;
    Calls expected;
  } cases[] = {
      {"pick", [this] { sendScale(ButtonPress, 10, 0, Button1); }, Calls{1, 0, 0}},
      {"mark", [this] { sendScale(ButtonPress, 30, ControlMask, Button1); }, Calls{0, 1, 0}},
      {"pan on the scale", [this] { altDrag(100, 300); }, Calls{0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Clearing the counters before each gesture keeps the calls of one case out of the next.
    calls = Calls();
    c.act();
    EXPECT_EQ(calls, c.expected) << c.gesture;
  }
  // At four pixels a frame, 200 pixels to the right are 50 frames back, so the view has left 101
  // to 200. The bar must have followed the scale.
  EXPECT_NE(ruler->_scaleRange(), std::make_pair(101, 200));
  EXPECT_EQ(ruler->_viewedRange(), ruler->_scaleRange());
}

// The handlers are called directly, with no client callback set, so each must cope with a null
// callback and still do its own work.
TEST_F(VgwRangedFrameScaleTest, WithoutCallbacksEveryHandlerStillUpdatesAndRedraws) {
  ruler->setCurrentFrameCallback(nullptr);
  ruler->setMarksCallback(nullptr);
  ruler->setViewedRangeCallback(nullptr);
  ruler->setFullRange(1, 300);
  ruler->setViewedRange(101, 200);
  int scaleRedraws = ruler->scaleRedraws, barRedraws = ruler->barRedraws;
  ruler->_framePicked(150);
  EXPECT_EQ(ruler->currentFrame(), 150);
  // The expected count is raised inside the check, so the local copy stays level with the ruler's
  // counter for the checks that follow.
  EXPECT_EQ(ruler->scaleRedraws, ++scaleRedraws);
  // Index 0 sets the first mark and 1 the last. Each call asks for one redraw of the scale.
  ruler->_markPicked(0, 120);
  ruler->_markPicked(1, 180);
  EXPECT_EQ(ruler->marks(), std::make_pair(120, 180));
  EXPECT_EQ(ruler->scaleRedraws, scaleRedraws += 2);
  // This changes the scale alone; the next call carries the range over to the bar and redraws the
  // bar.
  ruler->_setScaleRange(VgwRangedFrameScaleBase::Range(111, 210));
  ruler->_scaleRangeChanged();
  EXPECT_EQ(ruler->_viewedRange(), std::make_pair(111, 210));
  EXPECT_EQ(ruler->barRedraws, ++barRedraws);
  ruler->viewMarkedRange();
  EXPECT_EQ(ruler->_scaleRange(), std::make_pair(120, 180));
  EXPECT_EQ(ruler->_viewedRange(), std::make_pair(120, 180));
  // One more than after the two marks: the range change above asked for no redraw of the scale,
  // and viewing the marks asked for exactly one.
  EXPECT_EQ(ruler->scaleRedraws, ++scaleRedraws);
  EXPECT_EQ(ruler->barRedraws, ++barRedraws);
  EXPECT_EQ(calls, Calls());
}

TEST_F(VgwRangedFrameScaleTest, LockedBarStopsPanAndZoomButNotPicks) {
  ruler->setFullRange(1, 500);
  ruler->setViewedRange(101, 200);
  ruler->bar.lockable = true;
  ruler->bar.setLocked(true);
  altDrag(100, 300);
  EXPECT_EQ(ruler->_scaleRange(), std::make_pair(101, 200));
  // Button 2 is already held in the state when Button 1 goes down, which makes the zoom chord.
  // With the bar locked, neither this press nor the motion may change the range.
  sendScale(ButtonPress, 100, Mod1Mask | Button2Mask, Button1);  // Alt + Buttons 1 and 2: zoom
  sendScale(MotionNotify, 150, Mod1Mask | Button1Mask | Button2Mask);
  EXPECT_EQ(ruler->_scaleRange(), std::make_pair(101, 200));
  sendScale(ButtonPress, 10, 0, Button1);
  // A count of one also shows that the blocked pan and zoom were not taken for picks.
  EXPECT_EQ(calls.frames, 1);
  sendScale(ButtonPress, 10, ControlMask, Button1);
  EXPECT_EQ(calls.marks, 1);
}

TEST_F(VgwRangedFrameScaleTest, ScreenshotForReview) {
  ruler->setFullRange(1, 500);
  ruler->setViewedRange(101, 200);
  ruler->setMarks(120, 150);
  ruler->setCurrentFrame(170);
  ruler->scale.ticks.showLabels = true;
  VgLRect top, bottom;
  for (auto* w : {&ruler->scale.glWidget, &ruler->bar.glWidget}) {
    w->normal.doubleBuffer = false;
    w->normal.redrawNow();
  }
  ASSERT_TRUE(ruler->scale.glWidget.normal.readPixels(top));
  ASSERT_TRUE(ruler->bar.glWidget.normal.readPixels(bottom));
  // The two pictures are stacked in one buffer, which works only because their rows are equally
  // long.
  ASSERT_EQ(top.width(), bottom.width());
  // Bottom-up rows: the bar first, the scale above it.
  const int w = top.width(), h = top.height() + bottom.height();
  std::vector<uint32_t> px(size_t(w) * h);
  // Each pixel is four bytes. The bar's rows fill the start of the buffer and the scale's rows
  // follow directly after them.
  std::memcpy(px.data(), bottom.pixels, bottom.pixelCount() * 4);
  std::memcpy(px.data() + bottom.pixelCount(), top.pixels, top.pixelCount() * 4);
  // A red current frame shows on the scale.
  bool red = false;
  // Red is in the top byte and green in the next. White also has a high red value, so green must
  // be low as well. The search starts behind the bar's pixels, so nothing on the bar can satisfy
  // it.
  for (size_t i = bottom.pixelCount(); i < px.size(); ++i) red = red || ((px[i] >> 24) > 200 && ((px[i] >> 16) & 0xff) < 40);
  EXPECT_TRUE(red);
  char exe[4096] = {};
  // readlink adds no terminating zero. The array is zeroed and one byte is held back, so the path
  // always ends properly.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  std::string dir = exe;
  dir = dir.substr(0, dir.rfind('/')) + "/screenshots";
  // The result is not looked at, since the directory may exist from an earlier run.
  mkdir(dir.c_str(), 0755);
  VgWriteImage(VtStr((dir + "/ranged_frame_scale.png").c_str()), w, h, 100, px.data(), VG_IMAGE_PNG24);
  struct stat st;
  EXPECT_EQ(stat((dir + "/ranged_frame_scale.png").c_str(), &st), 0);
}

}  // namespace
