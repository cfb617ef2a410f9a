// Accelerators through real key presses: XTEST types into a focused shell.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwAccelerator.h"

#include <X11/IntrinsicP.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "GuiKeys.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtLog.h"
#include "widgets/VwWidget.h"

namespace {

void count(Widget, XtPointer client, XtPointer) { ++*static_cast<int*>(client); }

using pvtest::fakeKey;
using pvtest::tapKey;

class AcceleratorWindow {
 public:
  AcceleratorWindow() {
    sentinel = button("sentinel", &sentinelCount);
    VwSetAccelerator(sentinel, "<Key>F12");
    XSetInputFocus(XtDisplay(window.shell), XtWindow(window.shell), RevertToParent, CurrentTime);
    pvtest::drain();
  }
  Widget button(const char* name, int* counter) {
    Widget b =
        VwCreateButton(window.form, name, name, count, counter, 0, XmCreatePushButton, XmNactivateCallback);
    return b;
  }
  // Types the key with the modifiers held, then F12, and waits for F12: every
  // earlier key has been handled by then.
  void type(KeySym k, const std::vector<KeySym>& modifiers = {}) {
    for (KeySym m : modifiers) fakeKey(m, true);
    tapKey(k);
    for (KeySym m : modifiers) fakeKey(m, false);
    const int before = sentinelCount;
    tapKey(XK_F12);
    pvtest::pumpUntil([&]() { return sentinelCount > before; });
  }

  pvtest::TestWindow window;
  Widget sentinel;
  int sentinelCount = 0;
};

}  // namespace

class VwAcceleratorGui : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display"; }
};

TEST_F(VwAcceleratorGui, ControlOFiresWhateverTheLocksButNotWithShiftOrAlone) {
  AcceleratorWindow w;
  int opened = 0;
  Widget open = w.button("open", &opened);
  VwSetAccelerator(open, "Ctrl<Key>O");
  Display* dpy = XtDisplay(open);
  const bool haveNumLock = VwLockModifierMask(dpy, XK_Num_Lock) != 0;
  EXPECT_NE(VwLockModifierMask(dpy, XK_Caps_Lock), 0u);

  struct Case {
    const char* what;
    KeySym key;
    std::initializer_list<KeySym> modifiers;
    int fires;
  } cases[] = {
      {"Control+O", XK_o, {XK_Control_L}, 1},
      {"Control+Shift+O", XK_o, {XK_Control_L, XK_Shift_L}, 0},
      {"O", XK_o, {}, 0},
      {"Alt+Control+O", XK_o, {XK_Control_L, XK_Alt_L}, 0},
  };
  for (int locks = 0; locks < 4; ++locks) {
    if ((locks & 2) && !haveNumLock) continue;
    if (locks == 1 || locks == 3) tapKey(XK_Caps_Lock);  // on
    if (locks == 2) tapKey(XK_Num_Lock);                 // on
    for (const Case& c : cases) {
      opened = 0;
      w.type(c.key, c.modifiers);
      EXPECT_EQ(opened, c.fires) << c.what << " with locks " << locks;
    }
    if (locks == 1) tapKey(XK_Caps_Lock);  // off again
    if (locks == 3) {
      tapKey(XK_Caps_Lock);
      tapKey(XK_Num_Lock);
    }
  }
  w.type(XK_Escape);
}

TEST_F(VwAcceleratorGui, EscapeOnlyWithoutModifiers) {
  AcceleratorWindow w;
  int cancelled = 0;
  Widget cancel = w.button("cancel", &cancelled);
  VwSetAccelerator(cancel, "<Key>Esc");
  w.type(XK_Escape);
  EXPECT_EQ(cancelled, 1);
  w.type(XK_Escape, {XK_Shift_L});
  w.type(XK_Escape, {XK_Control_L});
  w.type(XK_Escape, {XK_Alt_L});
  EXPECT_EQ(cancelled, 1);
}

// While an editable field has the keyboard, each key the field types or
// edits with is its own, whatever an accelerator binds to it: Space and
// signs as much as letters. Ctrl still reaches the menus, and so does a key
// the field has no use for.
TEST_F(VwAcceleratorGui, KeysATextFieldUsesAreTypedIntoIt) {
  AcceleratorWindow w;
  int pressed = 0;
  Widget target = w.button("target", &pressed);
  Widget field = XmCreateTextField(w.window.form, const_cast<char*>("field"), nullptr, 0);
  XtVaSetValues(field, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 60, nullptr);
  XtManageChild(field);
  pvtest::drain();
  const struct Case {
    const char* accelerator;
    KeySym key;
    std::vector<KeySym> modifiers;
    const char* text;  // after the key, typed at the end of "ab"
    int position;      // of the insertion point after it
    bool fires;
  } cases[] = {
      {"<Key>space", XK_space, {}, "ab ", 3, false},
      {"Shift<Key>space", XK_space, {XK_Shift_L}, "ab ", 3, false},
      {"<Key>s", XK_s, {}, "abs", 3, false},
      {"<Key>1", XK_1, {}, "ab1", 3, false},
      {"<Key>bracketleft", XK_bracketleft, {}, "ab[", 3, false},
      {"<Key>minus", XK_minus, {}, "ab-", 3, false},
      {"<Key>BackSpace", XK_BackSpace, {}, "a", 1, false},
      {"<Key>Left", XK_Left, {}, "ab", 1, false},
      {"<Key>Home", XK_Home, {}, "ab", 0, false},
      {"Ctrl<Key>space", XK_space, {XK_Control_L}, "ab", 2, true},
      {"<Key>F3", XK_F3, {}, "ab", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accelerator);
    VwSetAccelerator(target, c.accelerator);
    XmTextFieldSetString(field, const_cast<char*>("ab"));
    XmTextFieldSetInsertionPosition(field, 2);
    XmProcessTraversal(field, XmTRAVERSE_CURRENT);
    pvtest::drain();
    ASSERT_EQ(XmGetFocusWidget(w.window.shell), field);
    pressed = 0;
    w.type(c.key, c.modifiers);
    char* typed = XmTextFieldGetString(field);
    EXPECT_EQ(std::string(typed), c.text);
    XtFree(typed);
    EXPECT_EQ(int(XmTextFieldGetInsertionPosition(field)), c.position);
    EXPECT_EQ(pressed, c.fires ? 1 : 0);
  }
  // A field that cannot be edited leaves its keys to the accelerators.
  VwSetAccelerator(target, "<Key>space");
  XmTextFieldSetEditable(field, False);
  pressed = 0;
  w.type(XK_space);
  EXPECT_EQ(pressed, 1);
}

TEST_F(VwAcceleratorGui, ASecondAcceleratorReplacesTheFirst) {
  AcceleratorWindow w;
  int pressed = 0;
  Widget b = w.button("b", &pressed);
  VwSetAccelerator(b, "Ctrl<Key>O");
  VwSetAccelerator(b, "Ctrl<Key>P");
  w.type(XK_o, {XK_Control_L});
  EXPECT_EQ(pressed, 0);
  w.type(XK_p, {XK_Control_L});
  EXPECT_EQ(pressed, 1);
  VwSetAccelerator(b, "");
  w.type(XK_p, {XK_Control_L});
  EXPECT_EQ(pressed, 1);
}

TEST_F(VwAcceleratorGui, AnInsensitiveButtonSwallowsItsKey) {
  AcceleratorWindow w;
  int first = 0, second = 0;
  Widget a = w.button("a", &first);
  Widget b = w.button("b", &second);
  VwSetAccelerator(a, "Ctrl<Key>S");
  VwSetAccelerator(b, "Ctrl<Key>S");
  XtSetSensitive(a, False);
  w.type(XK_s, {XK_Control_L});
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  XtSetSensitive(a, True);
  w.type(XK_s, {XK_Control_L});
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  // Destroying the first leaves the key to the second.
  XtDestroyWidget(a);
  w.type(XK_s, {XK_Control_L});
  EXPECT_EQ(second, 1);
}

TEST_F(VwAcceleratorGui, AToggleFlipsAndReportsItsNewState) {
  AcceleratorWindow w;
  Widget t = XmCreateToggleButton(w.window.form, const_cast<char*>("toggle"), nullptr, 0);
  XtManageChild(t);
  int changed = 0;
  XtAddCallback(t, XmNvalueChangedCallback, count, &changed);
  VwSetAccelerator(t, "Alt<Key>T");
  w.type(XK_t, {XK_Alt_L});
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(XmToggleButtonGetState(t));
  w.type(XK_t, {XK_Alt_L});
  EXPECT_FALSE(XmToggleButtonGetState(t));
}

TEST_F(VwAcceleratorGui, DebugTracesTakeWidgetNamesLiterally) {
  AcceleratorWindow w;
  int n = 0;
  Widget odd = w.button("100%s%n", &n);
  pvtest::TempDir dir;
  const VtStr oldLog = VtLogPath();
  VtSetLogPath(dir.file("test.log").c_str());
  VwSetAcceleratorDebug(true);
  VwRemoveAccelerator(odd);  // had none: traced, with the name as text
  VwSetAcceleratorDebug(false);
  VtSetLogPath(oldLog);
  EXPECT_NE(
      pvtest::TempDir::read(dir.file("test.log")).find("accel: Unable to remove accelerator from 100%s%n."),
      std::string::npos);
}

// A window that comes up under a resting pointer has its keys before the
// program reads any of its events (it may be busy opening a project then).
// The key would otherwise go to the button under the pointer, which takes
// keys of its own, instead of activating the other button.
TEST_F(VwAcceleratorGui, KeysWorkAtOnceWhenTheWindowOpensUnderThePointer) {
  pvtest::XtTestApp& app = pvtest::XtTestApp::get();
  Display* dpy = app.display;
  pvtest::PointerKept kept;
  Widget shell = XtVaCreatePopupShell("underPointer", topLevelShellWidgetClass, app.shell, XtNx, 40, XtNy, 40,
                                      XtNwidth, 200, XtNheight, 100, nullptr);
  Widget form = XmCreateForm(shell, const_cast<char*>("form"), nullptr, 0);
  int underPointer = 0, pressed = 0;
  Widget rest =
      VwCreateButton(form, "rest", "rest", count, &underPointer, 0, XmCreatePushButton, XmNactivateCallback);
  XtVaSetValues(rest, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
                XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
  Widget target =
      VwCreateButton(form, "target", "target", count, &pressed, 0, XmCreatePushButton, XmNactivateCallback);
  XtUnmanageChild(target);
  VwSetAccelerator(target, "<Key>F3");
  XtManageChild(form);
  XTestFakeMotionEvent(dpy, -1, 140, 90, CurrentTime);
  XtPopup(shell, XtGrabNone);
  // Shown and focused without dispatching a single event.
  for (const auto end = pvtest::waitDeadline(); !pvtest::isViewable(shell) && std::chrono::steady_clock::now() < end;)
    usleep(1000);
  ASSERT_TRUE(pvtest::isViewable(shell));
  XSetInputFocus(dpy, XtWindow(shell), RevertToParent, CurrentTime);
  Window root = 0, child = 0;
  int rx = 0, ry = 0, x = 0, y = 0;
  unsigned int mask = 0;
  XQueryPointer(dpy, XtWindow(rest), &root, &child, &rx, &ry, &x, &y, &mask);
  EXPECT_TRUE(x >= 0 && y >= 0 && x < rest->core.width && y < rest->core.height) << x << "," << y;
  tapKey(XK_F3);
  EXPECT_TRUE(pvtest::pumpUntil([&] { return pressed == 1; }));
  EXPECT_EQ(underPointer, 0);
  XtDestroyWidget(shell);
  pvtest::drain();
}
