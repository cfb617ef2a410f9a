// The input-event handler fed with constructed events on a mapped window.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwInputEventHandler.h"

#include <X11/keysym.h>

#include <cstring>
#include <string>
#include <vector>

#include "testsupport/XtTestApp.h"

namespace {

// Turns every overridden operation into one line of text in calls, so a test can compare which
// operations ran, in which order and with which coordinates, in a single comparison. Operations
// not overridden here leave no line.
class Recorder : public VwWidgetInputEventHandler {
 public:
  explicit Recorder(Widget w) : w_(w) {}
  Widget widget() override { return w_; }
  std::vector<std::string> calls;

// The macro argument is both the method's name and, through #name, the logged text, so the two
// cannot drift apart: button1Press(5, 5) logs "button1Press 5 5".
#define PV_XY(name) \
  void name(int x, int y) override { log(#name, x, y); }
#define PV_DRAG(name) \
  void name(int x, int y, int dx, int dy) override { log(#name, x, y, dx, dy); }
  PV_XY(button1Press)
  PV_XY(button1Begin)
  PV_XY(button1End)
  PV_XY(button1Release)
  PV_XY(shiftButton1Begin)
  PV_XY(shiftButton1End)
  PV_XY(shiftButton1Release)
  PV_XY(shiftButton1Press)
  PV_XY(button2Press)
  PV_XY(button2Begin)
  PV_XY(button3Begin)
  PV_XY(ctrlButton3Begin)
  PV_DRAG(button1Drag)
  PV_DRAG(pointerMotion)
#undef PV_XY
#undef PV_DRAG
  void keyPressAt(KeySym k, int, int) override { calls.push_back("keyPressAt " + std::to_string(k)); }

 private:
  void log(const char* name, int x, int y, int dx = 0, int dy = 0, bool drag = false) {
    std::string s = std::string(name) + " " + std::to_string(x) + " " + std::to_string(y);
    // Offsets are added for drags and pointer motion, even when they are 0. A drag to 15, 25 by
    // 10, 20 reads "button1Drag 15 25 10 20".
    if (drag || std::string(name).find("Drag") != std::string::npos || std::string(name) == "pointerMotion")
      s += " " + std::to_string(dx) + " " + std::to_string(dy);
    calls.push_back(s);
  }
  Widget w_;
};

// As in X, state holds the buttons and modifiers from before the event: a plain press of button 1
// passes 0 and its release Button1Mask.
XEvent button(Widget w, int type, unsigned int b, unsigned int state, int x, int y) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xbutton.type = type;
  e.xbutton.display = XtDisplay(w);
  e.xbutton.window = XtWindow(w);
  e.xbutton.button = b;
  e.xbutton.state = state;
  e.xbutton.x = x;
  e.xbutton.y = y;
  return e;
}

XEvent motion(Widget w, unsigned int state, int x, int y) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xmotion.type = MotionNotify;
  e.xmotion.display = XtDisplay(w);
  e.xmotion.window = XtWindow(w);
  e.xmotion.state = state;
  e.xmotion.x = x;
  e.xmotion.y = y;
  return e;
}

XEvent key(Widget w, int type, KeySym k, unsigned int state) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xkey.type = type;
  e.xkey.display = XtDisplay(w);
  e.xkey.window = XtWindow(w);
  e.xkey.keycode = XKeysymToKeycode(XtDisplay(w), k);
  e.xkey.state = state;
  // Key events carry a fixed position, which shows up as "7 8" when a key press ends or begins a
  // combination.
  e.xkey.x = 7;
  e.xkey.y = 8;
  return e;
}

using Calls = std::vector<std::string>;

}  // namespace

class VwInputEventHandlerGui : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display"; }
  // Events go straight to the handler, not through the server, so neither the real pointer nor the
  // focus matters. The copy gives a temporary event an address to pass on.
  void feed(XEvent e) { h.handleEvent(&e); }
  // Must stay before h, whose initializer reads window.form.
  pvtest::TestWindow window;
  Recorder h{window.form};
};

TEST_F(VwInputEventHandlerGui, ABurstOfMotionGivesOneDragAtTheNewestPosition) {
  feed(button(window.form, ButtonPress, 1, 0, 5, 5));
  // The ten motions run from 6, 7 to 15, 25 with no event loop turning in between. The single drag
  // reported later has offsets from the press at 5, 5: 15 - 5 = 10 and 25 - 5 = 20.
  for (int i = 1; i <= 10; ++i) feed(motion(window.form, Button1Mask, 5 + i, 5 + 2 * i));
  EXPECT_TRUE(h.motionPending);
  pvtest::pumpUntil([&]() { return !h.motionPending; });
  EXPECT_EQ(h.calls, (Calls{"button1Begin 5 5", "button1Press 5 5", "button1Drag 15 25 10 20"}));
  feed(button(window.form, ButtonRelease, 1, Button1Mask, 15, 25));
}

TEST_F(VwInputEventHandlerGui, AReleaseDropsTheWaitingMotion) {
  feed(button(window.form, ButtonPress, 1, 0, 5, 5));
  feed(motion(window.form, Button1Mask, 30, 30));
  feed(button(window.form, ButtonRelease, 1, Button1Mask, 40, 41));
  // Gives a motion that was merely delayed the chance to arrive. The one to 30, 30 must not, and
  // the end is reported at the release position.
  pvtest::drain();
  EXPECT_EQ(h.calls,
            (Calls{"button1Begin 5 5", "button1Press 5 5", "button1End 40 41", "button1Release 40 41"}));
}

TEST_F(VwInputEventHandlerGui, DragOffsetsAndUnsetPositions) {
  // With merging off each motion is handled at once. Offsets count from the previous motion, not
  // from the press: 18 - 15 = 3 and 26 - 20 = 6.
  h.coalesceMotion = false;
  feed(button(window.form, ButtonPress, 1, 0, 10, 10));
  feed(motion(window.form, Button1Mask, 15, 20));
  feed(motion(window.form, Button1Mask, 18, 26));
  EXPECT_EQ(h.calls.back(), "button1Drag 18 26 3 6");
  feed(button(window.form, ButtonRelease, 1, Button1Mask, 18, 26));
  h.calls.clear();
  // Without a recorded position the offsets are 0.
  feed(motion(window.form, 0, 50, 60));
  // A motion with the button down but no press before it still begins the combination, though
  // without a button1Press.
  feed(motion(window.form, Button1Mask, 70, 90));
  EXPECT_EQ(h.calls, (Calls{"pointerMotion 50 60 0 0", "button1Begin 70 90", "button1Drag 70 90 0 0"}));
  feed(motion(window.form, 0, 70, 90));
}

TEST_F(VwInputEventHandlerGui, KeyboardGrabsByCombination) {
  // A grab is held against other clients, so a second connection is needed to see it: the same
  // client could simply grab again.
  Display* other = XOpenDisplay(DisplayString(XtDisplay(window.form)));
  ASSERT_NE(other, nullptr);
  auto grabbedElsewhere = [&]() {
    int r = XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    // A probe that succeeds must let go at once, and the XSync makes sure the server has seen that
    // before the handler tries its next grab.
    if (r == GrabSuccess) XUngrabKeyboard(other, CurrentTime);
    XSync(other, False);
    return r == AlreadyGrabbed;
  };
  // Requests are buffered per connection. Without this sync, and those before the later probes,
  // the second connection could ask before the server knows of the handler's grab or ungrab.
  XSync(XtDisplay(window.form), False);
  feed(button(window.form, ButtonPress, 3, 0, 1, 1));
  EXPECT_FALSE(h.keyboardGrabbed);
  XSync(XtDisplay(window.form), False);
  EXPECT_FALSE(grabbedElsewhere());
  feed(button(window.form, ButtonRelease, 3, Button3Mask, 1, 1));
  // Button 3 alone takes no keyboard grab; with Control it does, until the release.
  feed(button(window.form, ButtonPress, 3, ControlMask, 1, 1));
  EXPECT_TRUE(h.keyboardGrabbed);
  XSync(XtDisplay(window.form), False);
  EXPECT_TRUE(grabbedElsewhere());
  feed(button(window.form, ButtonRelease, 3, ControlMask | Button3Mask, 1, 1));
  EXPECT_FALSE(h.keyboardGrabbed);
  XSync(XtDisplay(window.form), False);
  EXPECT_FALSE(grabbedElsewhere());
  EXPECT_EQ(h.calls, (Calls{"button3Begin 1 1", "ctrlButton3Begin 1 1"}));
  XCloseDisplay(other);
}

TEST_F(VwInputEventHandlerGui, CombinationsWithoutOperations) {
  feed(button(window.form, ButtonPress, 1, 0, 2, 2));
  // A second button ends the running combination where it was pressed. Buttons 1 and 2 together
  // have no operation, so no begin follows.
  feed(button(window.form, ButtonPress, 2, Button1Mask, 3, 3));
  EXPECT_EQ(h.calls, (Calls{"button1Begin 2 2", "button1Press 2 2", "button1End 3 3"}));
  feed(button(window.form, ButtonRelease, 2, Button1Mask | Button2Mask, 3, 3));
  feed(button(window.form, ButtonRelease, 1, Button1Mask, 3, 3));
  h.calls.clear();
  feed(button(window.form, ButtonPress, 1, ShiftMask | Mod1Mask, 4, 4));
  EXPECT_TRUE(h.calls.empty());
  // The keyboard is grabbed even though this combination has no operation, so the release has to
  // free it all the same.
  EXPECT_TRUE(h.keyboardGrabbed);
  feed(button(window.form, ButtonRelease, 1, ShiftMask | Mod1Mask | Button1Mask, 4, 4));
  EXPECT_FALSE(h.keyboardGrabbed);
}

TEST_F(VwInputEventHandlerGui, ModifierKeys) {
  feed(key(window.form, KeyPress, XK_Shift_L, 0));
  EXPECT_EQ(h.calls, (Calls{"keyPressAt " + std::to_string(XK_Shift_L)}));
  // The event still says 0, since X reports the state before the key. The handler adds the
  // modifier of the key itself, and takes it off again on release.
  EXPECT_EQ(h.lastState, unsigned(ShiftMask));
  feed(key(window.form, KeyRelease, XK_Shift_L, ShiftMask));
  EXPECT_EQ(h.lastState, 0u);
  h.calls.clear();
  // Shift pressed during a drag ends the plain combination.
  feed(button(window.form, ButtonPress, 1, 0, 10, 10));
  feed(key(window.form, KeyPress, XK_Shift_L, Button1Mask));
  feed(button(window.form, ButtonRelease, 1, ShiftMask | Button1Mask, 12, 13));
  // The switch to Shift ends one combination and begins the other at the key's position. There is
  // no shiftButton1Press, because the button did not go down again.
  EXPECT_EQ(h.calls, (Calls{"button1Begin 10 10", "button1Press 10 10", "button1End 7 8",
                            "shiftButton1Begin 7 8", "shiftButton1End 12 13", "shiftButton1Release 12 13"}));
  feed(key(window.form, KeyRelease, XK_Shift_L, ShiftMask));
}

TEST_F(VwInputEventHandlerGui, OtherEventsSayNoEvent) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.type = Expose;
  // The message is compared exactly, leading blanks and newline included.
  testing::internal::CaptureStderr();
  h.handleEvent(&e);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "                              NO EVENT\n");
}
