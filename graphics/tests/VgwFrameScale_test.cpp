// The frame scale in its GL widget, driven by synthetic X events.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/VgwFrameScale.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwArgList.h"

namespace {

// The scale lives in a 400 pixel wide window of its own; with a range of 100 frames that makes 4
// pixels a frame, on which the numbers in the tests rest.
class VgwFrameScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok());
    window = std::make_unique<pvtest::TestWindow>(400, 24, "scaleWindow");
    VwArgList args;
    args.attachForm("LRTB");
    scale = std::make_unique<VgwFrameScale>();
    scale->create(window->form, "frameScale", args);
    scale->glWidget.manage();
    scale->coalesceMotion = false;  // each motion at once: no idle turn to wait for
    ASSERT_TRUE(pvtest::pumpUntil([this] { return scale->isRealized() && scale->glWidget.normal.width == 400; }));
  }
  // Hands the event straight to the scale and then lets the resulting work finish. In X, state
  // describes the moment before the event, so a press is sent without its own button mask, while
  // motion and release carry it.
  void send(int type, int x, unsigned state, unsigned button = 0) {
    XEvent e = {};
    e.type = type;
    e.xbutton.display = XtDisplay(scale->glWidget.widget());
    e.xbutton.window = XtWindow(scale->glWidget.widget());
    e.xbutton.x = x;
    e.xbutton.y = 5;
    e.xbutton.state = state;
    e.xbutton.button = button;
    if (type == MotionNotify) {
      e.xmotion.x = x;
      e.xmotion.y = 5;
      e.xmotion.state = state;
    }
    scale->handleEvent(&e);
    pvtest::drain();
  }
  // Members are destroyed in reverse order, so the scale goes before the window that holds its
  // widget.
  std::unique_ptr<pvtest::TestWindow> window;
  std::unique_ptr<VgwFrameScale> scale;
};

TEST_F(VgwFrameScaleTest, AltButtonTwoPansTheViewedRange) {
  scale->first = 101;
  scale->last = 200;
  send(ButtonPress, 100, Mod1Mask, Button2);
  send(MotionNotify, 130, Mod1Mask | Button2Mask);
  send(ButtonRelease, 130, Mod1Mask | Button2Mask, Button2);
  // Dragging right by 30 pixels is 7.5 frames, applied as 7 whole frames towards earlier ones: 101
  // becomes 94 and 200 becomes 193, so the length stays 100.
  EXPECT_EQ(scale->first, 94);
  EXPECT_EQ(scale->last, 193);
  // Unset again after the release, so no drag remains active.
  EXPECT_EQ(scale->dragX, kFrameUnset);

  // A range already at frame 1 cannot go further back. Both ends must stay, since moving only the
  // last would shorten the range.
  scale->first = 1;
  scale->last = 100;
  send(ButtonPress, 100, Mod1Mask, Button2);
  send(MotionNotify, 130, Mod1Mask | Button2Mask);
  send(ButtonRelease, 130, Mod1Mask | Button2Mask, Button2);
  EXPECT_EQ(scale->first, 1);
  EXPECT_EQ(scale->last, 100);
}

TEST_F(VgwFrameScaleTest, PicksAreClampedToTheViewedRange) {
  scale->first = 1;
  scale->last = 100;
  // Static because the lambdas capture nothing.
  static int frame, mark;
  frame = mark = 0;
  scale->frameCallback = [](VgFrameScale*, int f, void*) { frame = f; };
  scale->lastMarkCallback = [](VgFrameScale*, int f, void*) { mark = f; };
  send(ButtonPress, 2, 0, Button1);
  EXPECT_EQ(frame, 1);
  // Far beyond the right edge the pick stops at the last viewed frame, 100, rather than running on
  // at 4 pixels a frame.
  send(MotionNotify, 900, Button1Mask);
  EXPECT_EQ(frame, 100);
  // Ends the frame drag before the Control and button 3 gesture, which sets the last mark, begins.
  send(ButtonRelease, 900, Button1Mask, Button1);
  send(ButtonPress, 399, ControlMask, Button3);
  EXPECT_EQ(mark, 100);
  send(ButtonRelease, 399, ControlMask | Button3Mask, Button3);
}

TEST_F(VgwFrameScaleTest, UnsetRangeClearsAndDrawsNothing) {
  scale->backgroundColor = 0x0000FF;  // red
  // One unset end is enough to make the range unusable; the background must still be cleared, or
  // old pixels would remain.
  scale->last = kFrameUnset;
  // Keeps the drawn picture in the back buffer for the read below.
  scale->glWidget.normal.doubleBuffer = false;
  scale->glWidget.normal.redrawNow();
  scale->glWidget.normal.beginDrawing();
  unsigned char p[4];
  glReadBuffer(GL_BACK);
  glReadPixels(200, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  scale->glWidget.normal.endDrawing();
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
}

}  // namespace
