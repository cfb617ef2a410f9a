// Frame navigation on a main window of a test display: Hot Keys stepping
// deferred to one idle turn, play and stop inside the nested loop, the
// frame scale's text field, range bar and marks, and the idle jobs.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <X11/keysym.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <climits>
#include <string>

#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"
#include "widgets/tests/GuiKeys.h"

namespace {

void countDraw(VgwGLWidget*, void* data) { ++*static_cast<int*>(data); }

// One frame change draws the view twice: when the frame's image is installed
// and at the chain's Redraw2DView. Whether an expose or a deferred redraw of
// the same turn adds one more depends on the server's timing, so a change
// counts as applied once when it drew this many times, give or take one.
constexpr int kDrawsPerFrameChange = 2;
#define EXPECT_ONE_FRAME_CHANGE_DRAWN(draws)    \
  do {                                          \
    EXPECT_GE(draws, kDrawsPerFrameChange);     \
    EXPECT_LE(draws, kDrawsPerFrameChange + 1); \
  } while (0)

// A shown main window with one camera set of frames 1 to 100 at frame 5.
class Navigation : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    showMainWindow({}, true, alternative());
    // An image sequence of frames 1 to 100 whose files are missing: every
    // frame loads the blank placeholder without asking anything.
    set = mw->_createCameraSet(kCameraSetImageSequence, "frames");
    set->imageDir = "/nonexistent";
    for (int f = 1; f <= 100; ++f) {
      set->imageFiles.append(VtStr("frame.rgb"));
      set->imageFrames.append(f);
    }
    set->currentCamera = 0;
    set->currentFrame = 5;
    mw->cameraSets.current = set;
    mw->setFrameScaleRange({1, 100}, {1, 100}, 5);
    mw->setFrameScaleSensitive(true);
    mw->glView.normal.setDrawCallback(countDraw, &draws);
    pvtest::drain();
    draws = 0;
  }
  void TearDown() override {
    pvtest::pumpUntil([this] { return !mw->idleWorkInstalled; });
    destroyShell();
  }
  virtual bool alternative() const { return false; }
  std::string frameText() {
    char* t = XmTextFieldGetString(mw->frameScale.textField);
    std::string s(t);
    XtFree(t);
    return s;
  }
  void typeFrame(const char* text) {
    XmTextFieldSetString(mw->frameScale.textField, const_cast<char*>(text));
    XtCallCallbacks(mw->frameScale.textField, XmNactivateCallback, nullptr);
  }
  void idleTurn() {
    pvtest::pumpUntil([this] { return !mw->idleWorkInstalled; });
  }

  CameraSet* set = nullptr;
  int draws = 0;
};

TEST_F(Navigation, ThreeStepsBeforeAnIdleTurnPropagateOnce) {
  mw->nextFrame();
  mw->nextFrame();
  mw->nextFrame();
  EXPECT_EQ(set->currentFrame, 8);
  EXPECT_TRUE(mw->idleWorkInstalled);
  EXPECT_TRUE(mw->frameChangePending);
  EXPECT_EQ(draws, 0);
  idleTurn();
  EXPECT_FALSE(mw->frameChangePending);
  EXPECT_ONE_FRAME_CHANGE_DRAWN(draws);
  EXPECT_EQ(frameText(), "8");
  mw->prevFrame();
  idleTurn();
  EXPECT_EQ(frameText(), "7");
}

TEST_F(Navigation, AtTheEndTheFrameStaysButTheChangeIsStillApplied) {
  set->currentFrame = 100;
  mw->nextFrame();
  EXPECT_EQ(set->currentFrame, 100);
  idleTurn();
  EXPECT_ONE_FRAME_CHANGE_DRAWN(draws);
  EXPECT_EQ(frameText(), "100");
}

TEST_F(Navigation, HotKeysStepTheFrame) {
  pvtest::focus(shell);
  for (int i = 0; i < 3; ++i) pvtest::tapKey(XK_w);
  pvtest::pumpUntil([this] { return set->currentFrame == 8 && !mw->idleWorkInstalled; });
  EXPECT_EQ(frameText(), "8");
  pvtest::tapKey(XK_q);
  pvtest::pumpUntil([this] { return set->currentFrame == 7 && !mw->idleWorkInstalled; });
  EXPECT_EQ(frameText(), "7");
  std::string written;
  EXPECT_TRUE(pvtest::saveScreenshot(XtDisplay(shell), XtWindow(shell), "frame_navigation", &written))
      << written;
}

class AlternativeNavigation : public Navigation {
  bool alternative() const override { return true; }
};

TEST_F(AlternativeNavigation, XAndZStepWhileWAndQGoToTheMarks) {
  int first = 0, last = 0;
  auto count = [](Widget, XtPointer client, XtPointer) { ++*static_cast<int*>(client); };
  XtAddCallback(XtNameToWidget(shell, "*goToFirstMarkButton"), XmNactivateCallback, count, &first);
  XtAddCallback(XtNameToWidget(shell, "*goToLastMarkButton"), XmNactivateCallback, count, &last);
  pvtest::focus(shell);
  pvtest::tapKey(XK_x);
  pvtest::tapKey(XK_x);
  pvtest::tapKey(XK_z);
  pvtest::tapKey(XK_w);
  pvtest::tapKey(XK_q);
  pvtest::pumpUntil([&] { return first == 1 && last == 1 && !mw->idleWorkInstalled; });
  // q came last: the first mark (the whole range while none is set).
  ASSERT_FALSE(mw->_markedFrameRange().isNull());
  EXPECT_EQ(set->currentFrame, mw->_markedFrameRange().value().first);
}

TEST_F(Navigation, PlayStopPlaysAndASecondPressStopsIt) {
  mw->player.setRate(30);
  pvtest::focus(shell);
  // The second press arrives while the play loop dispatches events.
  pvtest::after(300, [] { pvtest::tapKey(XK_space); });
  const XtIntervalId guard = pvtest::after(5000, [this] { mw->player.stop(); });
  pvtest::tapKey(XK_space);
  pvtest::pumpUntil([this] { return set->currentFrame > 5 && !mw->player.playing; });
  XtRemoveTimeOut(guard);
  EXPECT_FALSE(mw->player.playing);
  EXPECT_GT(set->currentFrame, 5);
  EXPECT_LT(set->currentFrame, 100);
}

TEST_F(Navigation, PlayStopDuringATrackingJobOnlyStopsTheJob) {
  mw->trackStep = 1;
  mw->trackReplace = true;
  mw->autoIdStep = -1;
  mw->playStop();
  EXPECT_EQ(mw->trackStep, 0);
  EXPECT_FALSE(mw->trackReplace);
  EXPECT_EQ(mw->autoIdStep, 0);
  EXPECT_FALSE(mw->player.playing);
  EXPECT_EQ(set->currentFrame, 5);
}

TEST_F(Navigation, ATrackAnalyzeJobNotToTheMarkEndsAfterOneTurn) {
  mw->trackStep = 1;
  mw->trackAnalyze = true;
  mw->trackToMark = false;
  mw->requestIdleWork();
  mw->requestIdleWork();  // installed once
  idleTurn();
  EXPECT_EQ(mw->trackStep, 0);
  EXPECT_FALSE(mw->idleWorkInstalled);
}

TEST(TenTargets, MultiplesOfTenAroundAFrame) {
  struct Case {
    int frame;
    int64_t previous, next;
  };
  for (const Case& c : {Case{23, 20, 30}, Case{20, 10, 30}, Case{5, 0, 10}, Case{1, 0, 10}, Case{-5, -10, 0},
                        Case{-10, -20, 0}, Case{INT_MAX, 2147483640, 2147483650LL},
                        Case{INT_MIN, -2147483650LL, -2147483640}}) {
    EXPECT_EQ(previousTenTarget(c.frame), c.previous) << c.frame;
    EXPECT_EQ(nextTenTarget(c.frame), c.next) << c.frame;
  }
}

TEST_F(Navigation, PlayToTheNextTenStopsThere) {
  set->currentFrame = 23;
  mw->playToNextTen();
  EXPECT_EQ(set->currentFrame, 30);
  EXPECT_FALSE(mw->player.playing);
  // From 5 in a range starting at 1 the previous ten lies outside.
  set->currentFrame = 5;
  mw->playToPreviousTen();
  EXPECT_EQ(set->currentFrame, 5);
}

TEST_F(Navigation, FrameFieldTakesWholeNumbersOnly) {
  for (const char* bad : {"12x", "", "99999999999", "1 2"}) {
    typeFrame(bad);
    EXPECT_EQ(frameText(), "5") << bad;
    EXPECT_EQ(set->currentFrame, 5) << bad;
  }
  typeFrame("5");
  EXPECT_EQ(draws, 0);  // the current frame: nothing changes
  typeFrame("42");
  EXPECT_EQ(set->currentFrame, 42);
  EXPECT_ONE_FRAME_CHANGE_DRAWN(draws);
}

TEST_F(Navigation, NarrowingTheRangeMovesTheFrameInside) {
  VgwRangedFrameScale& scale = mw->frameScale.scale;
  scale.bar.setViewedRange(20, 50, false);
  scale._barViewedRangeChanged();
  EXPECT_EQ(set->currentFrame, 20);
  EXPECT_EQ(frameText(), "20");
  EXPECT_DOUBLE_EQ(mw->viewStartTime, set->frameToTime(20));
  EXPECT_DOUBLE_EQ(mw->viewEndTime, set->frameToTime(50));
}

TEST_F(Navigation, MarksPickedInReverseAreStoredFirstBeforeLast) {
  VgwRangedFrameScale& scale = mw->frameScale.scale;
  scale._markPicked(0, 30);
  scale._markPicked(1, 10);
  EXPECT_DOUBLE_EQ(mw->firstMarkTime, set->frameToTime(10));
  EXPECT_DOUBLE_EQ(mw->lastMarkTime, set->frameToTime(30));
  char* first = XmTextFieldGetString(mw->firstMarkText);
  EXPECT_STREQ(first, "10");
  XtFree(first);
}

}  // namespace
