// The range bar: thumb geometry, paging, drags and keys through a fake size;
// the lock, the mirrored order, small and unsized bars; its dialog on the
// private display.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <Xm/TextF.h>

#include <memory>

#include "graphics/VgwRangeBar.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwArgList.h"
#include "widgets/tests/GuiProbe.h"

namespace {

// A bar of 236 pixels (200 between the caps, two pixels a frame) over 1..100.
class VgwRangeBarModel : public ::testing::Test {
 protected:
  // No widget is created here: the size is written straight into the GL widget's fields, which is
  // enough for the geometry. Each handle takes 18 pixels, so 236 - 2 * 18 leaves 200 pixels for
  // 100 frames.
  void SetUp() override {
    bar.glWidget.normal.width = 236;
    bar.glWidget.normal.height = 20;
    bar.setRange(1, 1, 100, 100, false);
    // A lambda without captures can still use a static local. The pointer is assigned in its own
    // statement because a static initialiser would run once and go on pointing at the first test's
    // counter.
    static int* counter;
    counter = &notices;
    bar.viewedRangeCallback = [](VgwRangeBar*, void*) { ++*counter; };
  }
  // The false keeps the callback quiet, so notices counts just the changes made by input.
  void view(int f, int l) { bar.setViewedRange(f, l, false); }
  std::pair<int, int> viewed() const { return {bar.viewedFirst, bar.viewedLast}; }
  VgwRangeBar bar;
  int notices = 0;
};

// With all 100 frames in view the thumb fills 18 to 217, both ends inclusive, and the handles lie
// outside it at 0 to 17 and 218 to 235.
TEST_F(VgwRangeBarModel, ThumbAndHandlesCoverTheirPixels) {
  int fhs, ts, te, lhe;
  bar.thumbGeometry(fhs, ts, te, lhe);
  EXPECT_EQ(fhs, 0);
  EXPECT_EQ(ts, 18);
  EXPECT_EQ(te, 217);
  EXPECT_EQ(lhe, 235);
  // Pixel 230 is on the last handle, which is drag mode 3. The first handle gives 1, the thumb
  // itself 2, and 0 means that no drag is running.
  bar.pressed(230, 5);
  EXPECT_EQ(bar.dragMode, 3);
  bar.released(230, 5);
  EXPECT_EQ(bar.dragMode, 0);
}

// A click outside the thumb and its handles moves the view by its own length, here ten frames,
// towards the click.
TEST_F(VgwRangeBarModel, ClicksBesideTheThumbPage) {
  view(11, 20);
  bar.pressed(235, 5);
  EXPECT_EQ(viewed(), std::make_pair(21, 30));
  EXPECT_EQ(notices, 1);
  // A full page back from 5 to 14 would start at -5. The shift is cut short at frame 1 and the
  // length of ten stays, which gives 1 to 10.
  view(5, 14);
  bar.pressed(0, 5);
  EXPECT_EQ(viewed(), std::make_pair(1, 10));
  view(1, 10);
  int fhs, ts, te, lhe;
  bar.thumbGeometry(fhs, ts, te, lhe);
  EXPECT_EQ(fhs, 0);
}

// Dragging a handle changes the length of the viewed range, while dragging the thumb moves the
// range and keeps its length.
TEST_F(VgwRangeBarModel, DragsStopAtTheEnds) {
  view(11, 20);
  int fhs, ts, te, lhe;
  bar.thumbGeometry(fhs, ts, te, lhe);
  bar.pressed(fhs + 2, 5);  // the first handle
  ASSERT_EQ(bar.dragMode, 1);
  // 200 pixels are worth 100 frames, far past the other end of the range. The first frame stops at
  // the last viewed one, so the range can shrink to one frame but not turn over.
  bar.dragged(fhs + 200, 5);
  EXPECT_EQ(viewed(), std::make_pair(20, 20));  // a one-frame range
  bar.released(0, 0);

  view(11, 20);
  bar.thumbGeometry(fhs, ts, te, lhe);
  bar.pressed(ts + 5, 5);
  ASSERT_EQ(bar.dragMode, 2);
  bar.dragged(ts + 1000, 5);
  EXPECT_EQ(viewed(), std::make_pair(91, 100));  // length kept
  // The same press is still held, so this drag runs on from the far end without a new press, and
  // the thumb must come back all the way.
  bar.dragged(ts - 1000, 5);
  EXPECT_EQ(viewed(), std::make_pair(1, 10));
  bar.released(0, 0);
}

// A plain arrow key shifts by one frame and a control arrow by the viewed length. The keypad
// arrows count as arrows too.
TEST_F(VgwRangeBarModel, ArrowKeysShiftByAFrameOrAPage) {
  view(91, 100);
  bar.keyPressed(XK_Right);
  EXPECT_EQ(viewed(), std::make_pair(91, 100));
  // A shift that is stopped completely at the end changes nothing, so the callback is not called
  // either.
  EXPECT_EQ(notices, 0);
  bar.keyPressed(XK_KP_Left);
  EXPECT_EQ(viewed(), std::make_pair(90, 99));
  view(11, 30);
  // A page here is 20 frames: 11 to 30 would become -9 to 10, and is held at 1 to 20.
  bar.controlKeyPressed(XK_Left);
  EXPECT_EQ(viewed(), std::make_pair(1, 20));
}

TEST_F(VgwRangeBarModel, LockedBarIgnoresInput) {
  // setLocked has an effect just on a lockable bar, so the flag has to be set first.
  bar.lockable = true;
  bar.setLocked(true);
  // The lock holds back user input but not the program: this call still moves the range to 11 to
  // 20, which the input below must then leave alone.
  view(11, 20);
  bar.pressed(235, 5);
  bar.keyPressed(XK_Right);
  bar.controlKeyPressed(XK_Right);
  bar.dragged(100, 5);
  EXPECT_EQ(viewed(), std::make_pair(11, 20));
  bar.setLocked(false);
  EXPECT_FALSE(bar.locked);

  VgwRangeBar plain;
  // The field is written directly because setLocked would be ignored on a bar that is not
  // lockable.
  plain.locked = true;
  plain.setLocked(false);  // no Locked toggle: ignored
  EXPECT_TRUE(plain.locked);
}

// A reversed bar stores each frame as first + last - frame and swaps the ends: 1 + 100 - 20 = 81
// and 1 + 100 - 11 = 90. The dialog keeps the numbers as they were given, 11 and 20.
TEST_F(VgwRangeBarModel, ReversedBarStoresTheMirroredRange) {
  bar.reversed = true;
  bar.setRange(1, 11, 20, 100, false);
  EXPECT_EQ(viewed(), std::make_pair(81, 90));
  EXPECT_EQ(bar.rangeDialog->minViewed, 11);
  EXPECT_EQ(bar.rangeDialog->maxViewed, 20);
}

TEST(VgwRangeBarSmall, TinyUnsizedOrUnsetBarsIgnoreInput) {
  struct Case {
    int width, first, last;
  };
  // A width of 20 cannot hold two 18-pixel handles, 36 holds them with nothing left for the thumb,
  // and -1 is a bar without a size. The last case is wide enough but has no range.
  for (const Case& c : {Case{20, 1, 100}, Case{36, 1, 100}, Case{-1, 1, 100}, Case{236, kFrameUnset, kFrameUnset}}) {
    VgwRangeBar bar;
    bar.glWidget.normal.width = c.width;
    bar.glWidget.normal.height = 20;
    if (c.first != kFrameUnset) bar.setRange(c.first, 10, 20, c.last, false);
    EXPECT_FALSE(bar.hasGeometry()) << c.width;
    bar.pressed(10, 5);
    bar.dragged(30, 5);
    bar.keyPressed(XK_Right);
    EXPECT_EQ(bar.dragMode, 0);
  }
}

// ---- On the display ----

class VgwRangeBarGui : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok());
    window = std::make_unique<pvtest::TestWindow>(236, 20, "barWindow");
    bar = std::make_unique<VgwRangeBar>();
    bar->enableMaxTotal();
    VwArgList args;
    args.attachForm("LRTB");
    bar->create(window->form, "rangeBar", args);
    XtManageChild(bar->form);
    // The GL side becomes ready while events are being handled, so the test pumps them until then;
    // drawing and pixel reads depend on it.
    ASSERT_TRUE(pvtest::pumpUntil([this] { return bar->glWidget.normal.glInitialised; }));
    bar->setRange(1, 11, 20, 100, false);
  }
  void TearDown() override {
    // The bar goes first because its widgets are children of the window's form.
    bar.reset();
    window.reset();
  }
  std::unique_ptr<pvtest::TestWindow> window;
  std::unique_ptr<VgwRangeBar> bar;
};

TEST_F(VgwRangeBarGui, DialogRefusesBadEntriesAndLowersTheViewedRange) {
  bar->editRange();
  RBRangeDialog* d = bar->rangeDialog;
  ASSERT_TRUE(d->isShown());
  // "0" lies before the first frame and "x" is not a number; both must be refused with a message.
  for (const char* bad : {"0", "x"}) {
    XmTextFieldSetString(d->minViewedText, const_cast<char*>(bad));
    std::string message;
    // The answer is arranged before the handler runs, because the message is checked as soon as
    // the handler returns.
    pvtest::answerBox(XtParent(d->minViewedText), "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    d->minViewedChanged();
    EXPECT_FALSE(message.empty()) << bad;
    char* kept = XmTextFieldGetString(d->minViewedText);  // the caller frees it
    // A refused entry is also taken out of the text field, which shows the last good value again.
    EXPECT_STREQ(kept, "11");
    XtFree(kept);
  }
  // A total of 15 cuts the viewed range 11 to 20 down to 11 to 15, in the dialog and in the bar
  // alike.
  XmTextFieldSetString(d->maxTotalText, const_cast<char*>("15"));
  d->maxTotalChanged();
  EXPECT_EQ(d->maxViewed, 15);
  EXPECT_EQ(bar->last, 15);
  EXPECT_EQ(bar->viewedLast, 15);
  // The new total lies below the first viewed frame as well, so both ends drop to 5 and one frame
  // stays in view.
  XmTextFieldSetString(d->maxTotalText, const_cast<char*>("5"));
  d->maxTotalChanged();
  EXPECT_EQ(d->maxViewed, 5);
  EXPECT_EQ(d->minViewed, 5);
}

TEST_F(VgwRangeBarGui, LockedBarIsDrawnDarker) {
  bar->glWidget.normal.doubleBuffer = false;
  auto thumbPixel = [this] {
    bar->glWidget.normal.redrawNow();
    bar->glWidget.normal.beginDrawing();
    glReadBuffer(GL_BACK);
    unsigned char p[4];
    // Pixel 40 lies on the thumb, which covers 18 to 217 while all frames are in view. The red
    // byte alone serves as the brightness.
    glReadPixels(40, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    bar->glWidget.normal.endDrawing();
    return int(p[0]);
  };
  bar->setRange(1, 1, 100, 100, false);
  const int open = thumbPixel();
  bar->lockable = true;
  bar->setLocked(true);
  const int shut = thumbPixel();
  // Locking takes the thumb to three quarters of its brightness: 240 * 0.75 = 180. The 3 allows
  // for rounding in the frame buffer.
  EXPECT_NEAR(open, 240, 3);
  EXPECT_NEAR(shut, 180, 3);
  EXPECT_FALSE(XtIsSensitive(bar->editButton));
}

}  // namespace
