// Option menus, auto-repeat buttons, label pixmaps and the play controls
// bound to a transport over frames 1 to 10.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwPlayControls.h"

#include <X11/extensions/XTest.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "GuiKeys.h"
#include "GuiProbe.h"
#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwAutoRepeat.h"
#include "widgets/VwOptionMenu.h"

namespace {

// The client data must point to an int that outlives the widget's last activation.
void count(Widget, XtPointer client, XtPointer) { ++*static_cast<int*>(client); }

// A transport without any images: it holds a frame number from 1 to 10 and counts the
// notifications. It does not wrap by itself; going from 10 to 1 in Cycle mode is left to the code
// that calls it.
class TenFrames : public VwPlayer {
 public:
  int currentFrame() override { return frame; }
  void setCurrentFrame(int f) override { frame = f; }
  bool isFirstFrame() override { return frame == 1; }
  bool isLastFrame() override { return frame == 10; }
  void goFirstFrame() override { frame = 1; }
  void goLastFrame() override { frame = 10; }
  // -1 says there is no further frame in this direction: 9 gives 10, 10 gives -1.
  int nextFrame(int f) override { return f < 10 ? f + 1 : -1; }
  int previousFrame(int f) override { return f > 1 ? f - 1 : -1; }
  void frameChanged() override { ++changes; }
  // The base version must still run, since overriding it would otherwise cut off whatever the
  // controls do when play stops.
  void stopped() override {
    ++stops;
    VwPlayer::stopped();
  }
  int frame = 1;
  int changes = 0;
  int stops = 0;
};

// The leading "*" is a loose binding, so the widget is found at any depth below top. The result is
// null when no such name exists.
Widget named(Widget top, const char* name) { return XtNameToWidget(top, (std::string("*") + name).c_str()); }

// Adds one line to the screen's resource database, replacing an earlier value for the same key. It
// lasts beyond the test, so tests that depend on a key put their own value first.
void put(const char* line) {
  XrmDatabase db = XtScreenDatabase(XtScreen(pvtest::XtTestApp::get().shell));
  XrmPutLineResource(&db, line);
}

// XmNmenuHistory holds the button the option menu currently shows as chosen.
Widget historyOf(Widget option) {
  Widget h = nullptr;
  XtVaGetValues(option, XmNmenuHistory, &h, nullptr);
  return h;
}

}  // namespace

class VwPlayControlsGui : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display"; }
  pvtest::TestWindow window{400, 300};
};

TEST_F(VwPlayControlsGui, OptionMenuByValue) {
  VwOptionMenu empty;
  // The entry with null names ends the list, so this menu has no buttons at all; value() then
  // gives 0.
  VwOptionMenu::Item none[] = {{nullptr, nullptr, 0}};
  empty.createManaged(window.form, "empty", "Empty", none);
  EXPECT_EQ(empty.value(), 0);

  int changes = 0;
  VwOptionMenu m;
  // Two entries share the value 3, to show which one setValue() picks and that value() reads the
  // button rather than a stored number.
  VwOptionMenu::Item items[] = {
      {"One", "oneBtn", 1}, {"Three", "threeBtn", 3}, {"Again", "againBtn", 3}, {nullptr, nullptr, 0}};
  m.createManaged(window.form, "modes", "Mode", items);
  m.setChangeCallback([](void* c, VwOptionMenu*) { ++*static_cast<int*>(c); }, &changes);
  ASSERT_EQ(m.entries.count(), 3);
  EXPECT_STREQ(XtName(m.entries[2].button), "againBtn");
  // The first entry with the value wins: entries[1] and not entries[2].
  m.setValue(3);
  EXPECT_EQ(historyOf(m.optionMenu), m.entries[1].button);
  EXPECT_EQ(m.value(), 3);
  XtVaSetValues(m.optionMenu, XmNmenuHistory, m.entries[2].button, nullptr);
  EXPECT_EQ(m.value(), 3);
  m.setValue(99);  // no such value: the selection stays
  EXPECT_EQ(historyOf(m.optionMenu), m.entries[2].button);
  // Neither setValue() nor a new menu history reports a change. Only activating a button does, so
  // the count goes from 0 to 1 below.
  EXPECT_EQ(changes, 0);
  XtCallCallbacks(m.entries[0].button, XmNactivateCallback, nullptr);
  EXPECT_EQ(changes, 1);
}

// Pixmaps are shared by name. The second button asks for a white background but gets the very
// pixmap made for the first, black one.
TEST_F(VwPlayControlsGui, PixmapSetsTakeTheFirstWidgetsColours) {
  Arg a[2];
  XtSetArg(a[0], const_cast<char*>("pixmapName"), "next");
  XtSetArg(a[1], XmNbackground, BlackPixelOfScreen(XtScreen(window.form)));
  Widget first = VwCreatePixmapButton(window.form, "first", a, 2);
  Arg b[2];
  XtSetArg(b[0], const_cast<char*>("pixmapName"), "next");
  XtSetArg(b[1], XmNbackground, WhitePixelOfScreen(XtScreen(window.form)));
  Widget second = VwCreatePixmapButton(window.form, "second", b, 2);
  Pixmap p1 = 0, p2 = 0;
  XtVaGetValues(first, XmNlabelPixmap, &p1, nullptr);
  XtVaGetValues(second, XmNlabelPixmap, &p2, nullptr);
  EXPECT_NE(p1, 0u);
  EXPECT_EQ(p1, p2);

  Arg t[1];
  XtSetArg(t[0], const_cast<char*>("pixmapName"), "play");
  Widget play = VwCreatePixmapToggle(window.form, "play", t, 1);
  Pixmap select = 0;
  XtVaGetValues(play, XmNselectPixmap, &select, nullptr);
  // The toggle needs two different pictures, one for each state; if both were the same, its state
  // could not be told from the pixmap.
  EXPECT_EQ(select, VwPixmapSet("play")->select);
  EXPECT_NE(select, VwPixmapSet("play")->label);

  Arg bad[1];
  XtSetArg(bad[0], const_cast<char*>("pixmapName"), "x");
  // A bad name is reported on stderr and the call still returns, so the message is captured rather
  // than expecting the process to die.
  testing::internal::CaptureStderr();
  VwCreatePixmapButton(window.form, "w", bad, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid pixmapName 'x' in widget 'w'\n");
}

TEST_F(VwPlayControlsGui, AutoRepeatWhileHeld) {
  int activations = 0;
  Widget b = XmCreatePushButton(window.form, const_cast<char*>("step"), nullptr, 0);
  XtVaSetValues(b, XmNwidth, 80, XmNheight, 40, nullptr);
  XtManageChild(b);
  VwAutoRepeat repeat;
  VwAutoRepeat::attach(&repeat, b, 20);
  XtAddCallback(b, XmNactivateCallback, count, &activations);
  pvtest::drain();
  Display* dpy = XtDisplay(b);
  Position x = 0, y = 0;
  // XTest moves the pointer in root window coordinates. (40, 20) is the middle of the 80 by 40
  // button and is translated to the screen first; -1 means the screen the pointer is on.
  XtTranslateCoords(b, 40, 20, &x, &y);
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);

  // A quick click activates once; the pending repeat does nothing.
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  // The faked events travel through the X server, so their effect is awaited and cannot be checked
  // right after sending.
  pvtest::pumpUntil([&]() { return activations == 1; });
  // The release leaves the timer pending. Waiting until it has run out shows that its expiry adds
  // no second activation.
  pvtest::pumpUntil([&]() { return repeat.timer == nullptr; });
  EXPECT_EQ(activations, 1);

  // Held: repeats until released.
  activations = 0;
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  // One click could give only one activation, so a count of three can only come from the repeats.
  pvtest::pumpUntil([&]() { return activations >= 3; });
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  pvtest::pumpUntil([&]() { return repeat.stopped; });
  pvtest::drain();
  // The count is taken after the release has been handled but while a timer may still be pending;
  // it must be the same once that timer has ended.
  const int held = activations;
  pvtest::pumpUntil([&]() { return repeat.timer == nullptr; });
  EXPECT_EQ(activations, held);

  // A focus change ends the repeats.
  activations = 0;
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  pvtest::pumpUntil([&]() { return activations >= 1; });
  XEvent focus;
  // The event is built by hand and dispatched directly, so it does not pass through the server and
  // the repeat is stopped as soon as XtDispatchEvent returns. Zeroing gives the fields not set
  // here a defined value.
  memset(&focus, 0, sizeof focus);
  focus.xfocus.type = FocusOut;
  focus.xfocus.display = dpy;
  focus.xfocus.window = XtWindow(b);
  XtDispatchEvent(&focus);
  EXPECT_TRUE(repeat.stopped);
  pvtest::pumpUntil([&]() { return repeat.timer == nullptr; });
  const int afterFocus = activations;
  pvtest::drain();
  EXPECT_EQ(activations, afterFocus);
  // The server still holds the faked button down; releasing it lets the next press count as a new
  // one.
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  pvtest::drain();

  // Insensitive: stops at the next timer.
  activations = 0;
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  pvtest::pumpUntil([&]() { return activations >= 1; });
  // Nothing stops the repeat at this moment. It notices the state only when its timer comes round,
  // so the test has to wait for stopped.
  XtSetSensitive(b, False);
  pvtest::pumpUntil([&]() { return repeat.stopped; });
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XtSetSensitive(b, True);
  pvtest::drain();
}

TEST_F(VwPlayControlsGui, ARepeatPendingWhenTheButtonGoesNeverFires) {
  Widget b = XmCreatePushButton(window.form, const_cast<char*>("doomed"), nullptr, 0);
  XtManageChild(b);
  // Allocated on the heap so that the test decides which goes first, the button or the repeat.
  auto* repeat = new VwAutoRepeat;
  VwAutoRepeat::attach(repeat, b, 0);
  // Calling the arm callback directly starts the timer without a pointer event.
  XtCallCallbacks(b, XmNarmCallback, nullptr);
  ASSERT_NE(repeat->timer, nullptr);
  // The pending timer must go with the widget, because it would otherwise activate a button that
  // is gone. Draining lets the destruction finish before the check.
  XtDestroyWidget(b);
  pvtest::drain();
  EXPECT_EQ(repeat->timer, nullptr);
  delete repeat;
  auto* second = new VwAutoRepeat;
  Widget c = XmCreatePushButton(window.form, const_cast<char*>("kept"), nullptr, 0);
  VwAutoRepeat::attach(second, c, 0);
  XtCallCallbacks(c, XmNarmCallback, nullptr);
  // Here the widget survives, so both the timer and the callbacks on the button must cope with the
  // repeat being gone.
  delete second;  // the owner goes first
  bool later = false;
  // Keeps the event loop running for 400 ms so that a timer left behind would get its chance to
  // fire. No expectation follows: getting through is the check.
  pvtest::after(400, [&]() { later = true; });
  pvtest::pumpUntil([&]() { return later; });
}

TEST_F(VwPlayControlsGui, RatesFromTheResourceAndTheRateMenu) {
  // The rate menu is built from this resource during create(), so the line has to be in the
  // database before that.
  put("pvtest.playControls.playRates: 60 30 20 15 6");
  TenFrames p;
  p.create(window.form, "playControls");
  p.manage();
  Widget top = p.topWidget();
  Widget rateOption = named(top, "rateOption");
  // 25 is not in the list and falls to the custom entry, 30 has a button of its own, and 0 stands
  // for showing every frame without a set speed.
  struct Case {
    int rate;
    const char* shown;
  } cases[] = {{25, "customSpeedBtn"}, {30, "30FPSBtn"}, {0, "allSpeedBtn"}};
  for (const Case& c : cases) {
    p.setRate(c.rate);
    EXPECT_STREQ(XtName(historyOf(rateOption)), c.shown) << c.rate;
  }
  // The last rate set was 0, yet the custom entry stays in the menu and keeps the 25 it was given
  // earlier.
  EXPECT_TRUE(XtIsManaged(named(top, "customSpeedBtn")));
  EXPECT_EQ(pvtest::xmStringResource(named(top, "customSpeedBtn"), XmNlabelString), "25 fps");

  // Entries that are not positive numbers are skipped one by one: "abc", "-5" and "0" go, the
  // double blank does no harm, and 60 and 15 remain. The controls named "other" still read the
  // playControls key.
  put("pvtest.playControls.playRates: 60 abc  15 -5 0");
  TenFrames q;
  q.create(window.form, "other");
  std::vector<std::string> rates;
  WidgetList children = nullptr;
  Cardinal n = 0;
  XtVaGetValues(named(q.topWidget(), "rateMenu"), XmNchildren, &children, XmNnumChildren, &n, nullptr);
  // The menu holds other entries as well, such as the custom and all-frames ones, so only names
  // with "FPSBtn" are collected. The order of the children gives the order of the rates.
  for (Cardinal i = 0; i < n; ++i)
    if (std::string(XtName(children[i])).find("FPSBtn") != std::string::npos)
      rates.push_back(XtName(children[i]));
  EXPECT_EQ(rates, (std::vector<std::string>{"60FPSBtn", "15FPSBtn"}));
}

TEST_F(VwPlayControlsGui, CustomSpeedDialog) {
  put("pvtest.playControls.playRates: 60 30 20 15 6");
  TenFrames p;
  p.create(window.form, "playControls");
  p.manage();
  Widget top = p.topWidget();
  XtCallCallbacks(named(top, "30FPSBtn"), XmNactivateCallback, nullptr);
  EXPECT_EQ(p.VtPlayManager::rate, 30);
  XtCallCallbacks(named(top, "customBtn"), XmNactivateCallback, nullptr);
  Widget dialog = named(top, "customDialog");
  ASSERT_NE(dialog, nullptr);
  Widget text = named(dialog, "speedText");
  // This fixture has no watchdog of its own, so the test starts one for the message boxes and must
  // remove it at the end.
  XtIntervalId dog = pvtest::watchdog(window.form);
  struct Case {
    const char* typed;
    const char* message;
  } cases[] = {{"0", "Invalid play speed."},
               {"x", "Invalid non-numeric input for play speed."},
               {"", "No play speed has been entered."}};
  // One open dialog serves all three cases, so a refused entry must leave it usable. The text is
  // set first, then the answer is arranged, and only then is OK activated.
  for (const Case& c : cases) {
    XmTextFieldSetString(text, const_cast<char*>(c.typed));
    std::string message;
    pvtest::answerBox(dialog, "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    XtCallCallbacks(named(dialog, "OKBtn"), XmNactivateCallback, nullptr);
    pvtest::pumpUntil([&]() { return !message.empty(); });
    EXPECT_EQ(message, c.message) << c.typed;
  }
  // The menu showed "Custom..."'s speed meanwhile; Cancel shows 30 again.
  p.VwPlayControls::setRate(45);
  // Cancel has to leave both the menu and the transport at 30, whatever the menu showed in
  // between.
  XtCallCallbacks(named(dialog, "CancelBtn"), XmNactivateCallback, nullptr);
  EXPECT_STREQ(XtName(historyOf(named(top, "rateOption"))), "30FPSBtn");
  EXPECT_EQ(p.VtPlayManager::rate, 30);

  XtCallCallbacks(named(top, "customBtn"), XmNactivateCallback, nullptr);
  // There is no 24 among the listed rates, so OK passes it to the transport and the menu moves to
  // the custom entry.
  XmTextFieldSetString(text, const_cast<char*>("24"));
  XtCallCallbacks(named(dialog, "OKBtn"), XmNactivateCallback, nullptr);
  EXPECT_EQ(p.VtPlayManager::rate, 24);
  EXPECT_STREQ(XtName(historyOf(named(top, "rateOption"))), "customSpeedBtn");
  XtRemoveTimeOut(dog);
}

TEST_F(VwPlayControlsGui, StepButtonsAtTheEnds) {
  TenFrames p;
  p.create(window.form, "playControls");
  Widget top = p.topWidget();
  // Each row gives the mode, the button, the frame before and after, and the number of change
  // notices. At frame 10 plus wraps to 1 in Cycle mode with one notice; in Once and Bounce it
  // stays at 10 and sends none.
  struct Case {
    VtPlayMode mode;
    const char* button;
    int from, to, changes;
  } cases[] = {
      {VtPlayManager::Cycle, "plusBtn", 10, 1, 1},   {VtPlayManager::Once, "plusBtn", 10, 10, 0},
      {VtPlayManager::Bounce, "plusBtn", 10, 10, 0}, {VtPlayManager::Cycle, "minusBtn", 1, 10, 1},
      {VtPlayManager::Once, "minusBtn", 1, 1, 0},    {VtPlayManager::Once, "plusBtn", 4, 5, 1},
      {VtPlayManager::Once, "rewindBtn", 4, 1, 1},   {VtPlayManager::Once, "forwardBtn", 4, 10, 1},
  };
  for (const Case& c : cases) {
    p.mode = c.mode;
    p.frame = c.from;
    // The transport is shared by all rows, so the count starts again for each one.
    p.changes = 0;
    XtCallCallbacks(named(top, c.button), XmNactivateCallback, nullptr);
    EXPECT_EQ(p.frame, c.to) << c.button << " from " << c.from << " mode " << c.mode;
    EXPECT_EQ(p.changes, c.changes) << c.button << " from " << c.from << " mode " << c.mode;
  }
}

TEST_F(VwPlayControlsGui, PlayingFromTheToggle) {
  TenFrames p;
  p.layout = 0;
  VwArgList attach;
  attach.attachForm("LRTB");
  p.create(window.form, "playControls", attach);
  p.manage();
  Widget top = p.topWidget();
  Widget play = named(top, "playBtn"), reverse = named(top, "reverseBtn");
  pvtest::drain();
  // A step while playing stops first and clears both toggles.
  p.start();
  p.showPlayingForward();
  // start() and showPlayingForward() only set up the playing state; no frames run here. The step
  // therefore meets a transport that is playing and has to stop it.
  XtCallCallbacks(named(top, "plusBtn"), XmNactivateCallback, nullptr);
  EXPECT_FALSE(p.playing);
  EXPECT_EQ(p.stops, 1);
  EXPECT_FALSE(XmToggleButtonGetState(play));

  // Rate 0, Once, from frame 1: the toggle's callback plays to 10.
  p.frame = 1;
  p.changes = p.stops = 0;
  p.mode = VtPlayManager::Once;
  // The False keeps the reverse toggle's callback from running: it is merely shown as set, so the
  // end of play can be seen to clear both toggles.
  XmToggleButtonSetState(reverse, True, False);
  XmToggleButtonSetState(play, True, True);
  // The play loop runs inside the toggle's callback, so everything has already happened when the
  // call above returns. From 1 to 10 there are nine moves and nine change notices, then one stop.
  EXPECT_EQ(p.frame, 10);
  EXPECT_EQ(p.changes, 9);
  EXPECT_EQ(p.stops, 1);
  EXPECT_FALSE(XmToggleButtonGetState(play));
  EXPECT_FALSE(XmToggleButtonGetState(reverse));

  // Cycle plays until a timer clears the toggle.
  p.mode = VtPlayManager::Cycle;
  p.changes = 0;
  // Switching play on does not return until play ends, so whatever ends it must be scheduled
  // beforehand. This also shows that the loop lets Xt timers run.
  pvtest::after(50, [&]() { XmToggleButtonSetState(play, False, True); });
  // A fallback for a loop that does not react to the toggle: it records the failure and clears
  // playing, so that the test can still end.
  pvtest::after(8000, [&]() {
    ADD_FAILURE() << "play loop did not end";
    p.playing = false;
  });
  XmToggleButtonSetState(play, True, True);
  EXPECT_FALSE(p.playing);
  // Play starts at frame 10, so the first change leads to 1 and the tenth back to 10. More than
  // ten changes means it has wrapped at least twice.
  EXPECT_GT(p.changes, 10);

  XtCallCallbacks(named(top, "cycleBtn"), XmNactivateCallback, nullptr);
  // The button has to update both the transport's mode and the controls' own number for it, which
  // is 1 for Cycle.
  EXPECT_EQ(p.mode, VtPlayManager::Cycle);
  EXPECT_EQ(p.playMode, 1);
  p.stop();
  // A screenshot needs a window that is really on the screen; the drain then lets pending drawing
  // finish.
  pvtest::pumpUntil([&]() { return pvtest::isViewable(named(top, "playBtn")); });
  pvtest::drain();
  std::string path;
  EXPECT_TRUE(pvtest::saveScreenshot(XtDisplay(top), XtWindow(window.shell), "play_controls_stacked", &path));
}

TEST(VwPlayControlsDeathTest, AnUnknownModeAborts) {
  // The controls are never created, so no display or fixture is needed. EXPECT_DEATH runs the call
  // in a child process and matches what it writes to stderr.
  VwPlayControls c;
  EXPECT_DEATH(c.setPlayMode(3), "invalid play mode 3");
}
