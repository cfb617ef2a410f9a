// A modal dialog taken off the screen from outside the program, with and
// without a window manager: it is closed as by the window manager's close,
// so the rest of the program takes input again; one that refuses to close
// comes back on the screen instead of holding the input unseen; a question
// box is answered as its close answers it.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <Xm/Label.h>

#include <functional>

#include "GuiKeys.h"
#include "GuiProbe.h"
#include "testsupport/Desktops.h"
#include "widgets/VwButtonRow.h"
#include "widgets/VwDialog.h"
#include "widgets/VwMessageBox.h"

namespace {

class ModalDialog : public VwDialog<ModalDialog> {
 public:
  ModalDialog() {
    setButtons(VwCloseButton);
    setTitle("Modal");
  }
  void createContents(Widget area) override {
    XtManageChild(XmCreateLabel(area, const_cast<char*>("contents"), nullptr, 0));
  }
  bool closeAllowed() override { return mayClose; }
  bool mayClose = true;
};

// Withdraws the shell's window as another client would (ICCCM: unmap, then
// the synthetic UnmapNotify to the root that tells a window manager).
void withdrawFromOutside(Widget shell) {
  Display* dpy = XtDisplay(shell);
  const Window root = DefaultRootWindow(dpy);
  XUnmapWindow(dpy, XtWindow(shell));
  XEvent e = {};
  e.xunmap.type = UnmapNotify;
  e.xunmap.event = root;
  e.xunmap.window = XtWindow(shell);
  XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(dpy, False);
}

// Whether a button press on the window's form gets through to it: a modal
// dialog's grab throws it away.
bool takesInput(pvtest::TestWindow& window) {
  static int presses;
  presses = 0;
  auto count = [](Widget, XtPointer, XEvent*, Boolean*) { ++presses; };
  XtAddEventHandler(window.form, ButtonPressMask, False, count, nullptr);
  Display* dpy = XtDisplay(window.form);
  XEvent e = {};
  e.xbutton.type = ButtonPress;
  e.xbutton.display = dpy;
  e.xbutton.window = XtWindow(window.form);
  e.xbutton.root = DefaultRootWindow(dpy);
  e.xbutton.button = Button1;
  e.xbutton.same_screen = True;
  e.xbutton.x = e.xbutton.y = 5;
  XSendEvent(dpy, XtWindow(window.form), True, ButtonPressMask, &e);
  // And the release, so that no grab the press started outlives the test.
  e.xbutton.type = ButtonRelease;
  XSendEvent(dpy, XtWindow(window.form), True, ButtonReleaseMask, &e);
  pvtest::drain();
  XtRemoveEventHandler(window.form, ButtonPressMask, False, count, nullptr);
  return presses > 0;
}

// Whether the desktop has finished taking the window off (ICCCM: its
// WM_STATE is gone or Withdrawn), which the next case waits for before it
// shows the dialog again: twm, given the window back while still unframing
// it, unmaps it once more (taken for a withdrawal) or loses it with its
// frame.
bool withdrawnByTheDesktop(Widget shell) {
  Display* dpy = XtDisplay(shell);
  const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long state = WithdrawnState;
  if (XGetWindowProperty(dpy, XtWindow(shell), wmState, 0, 1, False, wmState, &type, &format, &count, &after,
                         &data) == Success &&
      type == wmState && format == 32 && count == 1 && data)
    state = reinterpret_cast<long*>(data)[0];
  if (data) XFree(data);
  return state == WithdrawnState;
}

class DialogOffScreen : public pvtest::OnDesktop {};

TEST_P(DialogOffScreen, ClosedByTheWindowManagerOrWithdrawnTheRestTakesInputAgain) {
  const struct {
    const char* how;
    std::function<void(Widget)> takeAway;
  } cases[] = {{"window manager's close", pvtest::sendDeleteWindow},
               {"withdrawn from outside", withdrawFromOutside}};
  pvtest::TestWindow window(300, 200, "mainLike");
  ModalDialog d;
  d.create(window.form, "modalDialog");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    d.show();
    ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(d.shell()); }));
    pvtest::drain();
    EXPECT_FALSE(takesInput(window)) << "the dialog is not modal";
    c.takeAway(d.shell());
    EXPECT_TRUE(pvtest::pumpUntil([&] { return !d.isShown(); }));
    EXPECT_TRUE(takesInput(window));
    EXPECT_TRUE(pvtest::pumpUntil([&] { return withdrawnByTheDesktop(d.shell()); }));
  }
}

TEST_P(DialogOffScreen, WithdrawnDuringAModalWaitEndsItAsClose) {
  pvtest::TestWindow window(300, 200, "mainLike");
  ModalDialog d;
  d.create(window.form, "waitingDialog");
  d.show();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(d.shell()); }));
  XtIntervalId dog = pvtest::watchdog(window.form);
  pvtest::after(10, [&] { withdrawFromOutside(d.shell()); });
  EXPECT_EQ(d.runModalAndHide(), VwDialogClose);
  XtRemoveTimeOut(dog);
  EXPECT_TRUE(takesInput(window));
}

TEST_P(DialogOffScreen, OneThatRefusesToCloseComesBack) {
  pvtest::TestWindow window(300, 200, "mainLike");
  ModalDialog d;
  d.mayClose = false;
  d.create(window.form, "stubbornDialog");
  d.show();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(d.shell()); }));
  pvtest::drain();
  withdrawFromOutside(d.shell());
  pvtest::drain();
  EXPECT_TRUE(d.isShown());
  EXPECT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(d.shell()); }));
  d.mayClose = true;
  d.hide();
}

TEST_P(DialogOffScreen, HiddenAndShownAgainAtOnceStaysShown) {
  // The program's own unmap is still on its way when the dialog is shown
  // again: it is not taken for one from outside.
  pvtest::TestWindow window(300, 200, "mainLike");
  ModalDialog d;
  d.create(window.form, "flickerDialog");
  d.show();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(d.shell()); }));
  pvtest::drain();
  d.hide();
  d.show();
  pvtest::drain();
  EXPECT_TRUE(d.isShown());
  EXPECT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(d.shell()); }));
  d.hide();
}

TEST_P(DialogOffScreen, AQuestionWithdrawnFromOutsideIsAnsweredAsByTheClose) {
  pvtest::TestWindow window(300, 200, "mainLike");
  XtIntervalId dog = pvtest::watchdog(window.form);
  pvtest::whenShown(window.form, "questionMessageBox",
                    [](Widget box) { withdrawFromOutside(XtParent(box)); });
  EXPECT_EQ(VwAskYesNo(window.form, "Overwrite?"), 0) << "not answered No";
  XtRemoveTimeOut(dog);
  EXPECT_TRUE(takesInput(window));
}

PV_INSTANTIATE_ON_DESKTOPS(DialogOffScreen);

}  // namespace
