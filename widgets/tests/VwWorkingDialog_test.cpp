// The working dialog: its progress bar read back as pixels, messages and
// their pace, the window manager's close and the Cancel label.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwWorkingDialog.h"

#include <X11/Xutil.h>
#include <Xm/MessageB.h>

#include <chrono>
#include <string>

#include "GuiKeys.h"
#include "GuiProbe.h"
#include "testsupport/XtTestApp.h"

namespace {

// Blue pixels along the middle row of the bar.
int bluePixels(Widget bar) {
  XSync(XtDisplay(bar), False);
  Dimension w = 0, h = 0;
  XtVaGetValues(bar, XmNwidth, &w, XmNheight, &h, nullptr);
  XImage* image = XGetImage(XtDisplay(bar), XtWindow(bar), 0, h / 2, w, 1, AllPlanes, ZPixmap);
  int n = 0;
  for (int x = 0; x < w; ++x) {
    unsigned long p = XGetPixel(image, x, 0);
    if ((p & 0xff) == 0xff && ((p >> 8) & 0xff) == 0 && ((p >> 16) & 0xff) == 0) ++n;
  }
  XDestroyImage(image);
  return n;
}

// A clock that a test moves: the pace is counted, not timed.
std::chrono::steady_clock::time_point fakeNow;
std::chrono::steady_clock::time_point fakeClock() { return fakeNow; }

std::string label(const VwWorkingDialog& d) { return pvtest::xmStringResource(d.dialog, XmNmessageString); }

struct Calls {
  int ok = 0, cancel = 0;
  static void onOk(VwWorkingDialog*, void* c) { ++static_cast<Calls*>(c)->ok; }
  static void onCancel(VwWorkingDialog*, void* c) { ++static_cast<Calls*>(c)->cancel; }
};

}  // namespace

class VwWorkingDialogGui : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display"; }
  void open(VwWorkingDialog& d) {
    d.progressBarWanted = true;
    d.okCallback = Calls::onOk;
    d.cancelCallback = Calls::onCancel;
    d.clientData = &calls;
    d.create(window.form, "workDialog");
  }
  pvtest::TestWindow window{300, 100};
  Calls calls;
};

TEST_F(VwWorkingDialogGui, ProgressBarFillsInBlue) {
  VwWorkingDialog d;
  open(d);
  d.show();
  pvtest::pumpUntil([&]() { return pvtest::isViewable(d.progressBar); });
  pvtest::drain();
  Dimension w = 0;
  XtVaGetValues(d.progressBar, XmNwidth, &w, nullptr);
  d.setProgress(-5);
  EXPECT_EQ(bluePixels(d.progressBar), 0);
  d.setProgress(150);
  EXPECT_EQ(bluePixels(d.progressBar), w);
  d.setProgress(40);
  EXPECT_EQ(bluePixels(d.progressBar), int(w * 40.0f / 100));
  const int drawn = d.barDrawings();
  d.setMessage("Tracking frame 12");
  EXPECT_EQ(d.barDrawings(), drawn + 1);
  d.setMessage("Tracking frame 12");
  EXPECT_EQ(d.barDrawings(), drawn + 1);  // the same message redraws nothing
  EXPECT_EQ(pvtest::xmStringResource(XmMessageBoxGetChild(d.dialog, XmDIALOG_CANCEL_BUTTON), XmNlabelString),
            "Cancel");
}

TEST_F(VwWorkingDialogGui, WindowManagerCloseIsCancelOrOk) {
  VwWorkingDialog d;
  open(d);
  d.show();
  pvtest::pumpUntil([&]() { return pvtest::isViewable(XtParent(d.dialog)); });
  pvtest::drain();
  pvtest::sendDeleteWindow(XtParent(d.dialog));
  pvtest::pumpUntil([&]() { return calls.cancel == 1; });
  EXPECT_EQ(calls.ok, 0);

  VwWorkingDialog stop;
  stop.cancelLabel = "Stop";
  open(stop);
  stop.hideCancelButton();
  stop.show();
  pvtest::pumpUntil([&]() { return pvtest::isViewable(XtParent(stop.dialog)); });
  pvtest::drain();
  pvtest::sendDeleteWindow(XtParent(stop.dialog));
  pvtest::pumpUntil([&]() { return calls.ok == 1; });
  EXPECT_EQ(
      pvtest::xmStringResource(XmMessageBoxGetChild(stop.dialog, XmDIALOG_CANCEL_BUTTON), XmNlabelString),
      "Stop");
}

// A thousand texts in a tight loop, a millisecond apart: the label is given
// about one in 33, and ends with the last, through the timer, through hide
// or through a later call.
TEST_F(VwWorkingDialogGui, MessagesReachTheLabelAtTheScreensPaceAndTheLastIsShown) {
  const std::chrono::milliseconds kStep(1);
  const int kTexts = 1000;
  const int kMost = kTexts / int(VwWorkingDialog::kMessageInterval / kStep) + 2;
  auto text = [](int i) { return "Finding globs, frame " + std::to_string(i); };
  enum { kTimer, kHide, kNextCall };
  for (int end : {kTimer, kHide, kNextCall}) {
    SCOPED_TRACE(end);
    VwWorkingDialog d;
    open(d);
    d.clock = fakeClock;
    fakeNow = std::chrono::steady_clock::now();
    d.show();
    pvtest::pumpUntil([&]() { return pvtest::isViewable(d.dialog); });
    const int before = d.messageUpdates();
    for (int i = 1; i <= kTexts; ++i) {
      fakeNow += kStep;
      d.setMessage(text(i).c_str());
    }
    const int given = d.messageUpdates() - before;
    EXPECT_GE(given, kMost - 4);
    EXPECT_LE(given, kMost);
    EXPECT_EQ(std::string(d.message.chars()), text(kTexts));
    ASSERT_TRUE(d.hasPendingMessage()) << "the last text came a millisecond after one shown";
    if (end == kTimer) {
      // Any event loop serves the timer; the clock says the interval passed.
      fakeNow += VwWorkingDialog::kMessageInterval;
      EXPECT_TRUE(pvtest::pumpUntil([&]() { return !d.hasPendingMessage(); }));
    } else if (end == kHide) {
      d.hide();
      EXPECT_FALSE(d.isShown());
    } else {
      fakeNow += VwWorkingDialog::kMessageInterval;
      d.setMessage(text(kTexts + 1).c_str());
      EXPECT_FALSE(d.hasPendingMessage());
    }
    EXPECT_EQ(label(d), end == kNextCall ? text(kTexts + 1) : text(kTexts));
    EXPECT_LE(d.messageUpdates() - before, kMost + 1);
  }
}

// A text waiting when the dialog is shown again is shown with it, and one
// given while it is up with nothing shown lately goes at once.
TEST_F(VwWorkingDialogGui, ShowPutsTheWaitingTextOnTheLabel) {
  VwWorkingDialog d;
  open(d);
  d.clock = fakeClock;
  fakeNow = std::chrono::steady_clock::now();
  d.setMessage("Optimizing Sync");
  d.setMessage("Optimizing Sync and Motion");
  EXPECT_TRUE(d.hasPendingMessage());
  d.show();
  EXPECT_FALSE(d.hasPendingMessage());
  EXPECT_EQ(label(d), "Optimizing Sync and Motion");
  fakeNow += VwWorkingDialog::kMessageInterval;
  d.setMessage("Optimizing Motion");
  EXPECT_EQ(label(d), "Optimizing Motion");
}
