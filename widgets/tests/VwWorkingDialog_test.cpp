// The working dialog: its progress bar read back as pixels, messages,
// the window manager's close and the Cancel label.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwWorkingDialog.h"

#include <X11/Xutil.h>
#include <Xm/MessageB.h>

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
