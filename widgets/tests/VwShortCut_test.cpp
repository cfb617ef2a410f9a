// The short-cut table on widgets: accelerators and texts, focus
// suppression, triggering by name, attachment lifetimes.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwShortCut.h"

#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <string>

#include "GuiKeys.h"
#include "GuiProbe.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwAccelerator.h"

namespace {
// The client data is the address of an int, so that counter must live as long as the callback can
// be called.
void count(Widget, XtPointer client, XtPointer) { ++*static_cast<int*>(client); }

// Reads the resource back from the widget, so it tells what the widget was given and not what the
// table holds; empty means no text is shown.
std::string shownText(Widget w) { return pvtest::xmStringResource(w, XmNacceleratorText); }
}  // namespace

TEST(VwShortCutKeys, ClassesAndTexts) {
  EXPECT_TRUE(VwIsEditShortCutKey(XK_Delete, 0));
  // The class depends on the modifiers as well as on the key: Delete edits text, Shift+Delete does
  // not count.
  EXPECT_FALSE(VwIsEditShortCutKey(XK_Delete, VwShiftMask));
  EXPECT_TRUE(VwIsDigitShortCutKey(XK_1, VwControlMask));
  // Ctrl+1 belongs to the digit class but not to the integer class.
  // IntegerFieldsKeepControlDigitsDigitFieldsDoNot shows the same difference on widgets.
  EXPECT_FALSE(VwIsIntegerShortCutKey(XK_1, VwControlMask));
  EXPECT_TRUE(VwIsIntegerShortCutKey(XK_plus, VwShiftMask));
  EXPECT_TRUE(VwIsNumberShortCutKey(XK_period, 0));
  EXPECT_FALSE(VwIsAssignableShortCutKey(XK_Num_Lock));
  EXPECT_TRUE(VwIsAssignableShortCutKey(XK_F));
  VwWidgetShortCut e;
  e.function = "find";
  e.key = KeySym(XK_f);
  e.modifiers = VwControlMask | VwMod1Mask;
  EXPECT_STREQ(e.acceleratorText().chars(), "Ctrl+Alt+F");
  // The same binding in Xt's translation syntax: modifiers parted by spaces, the event type, then
  // the key.
  EXPECT_STREQ(e.translation().chars(), "Ctrl Alt<Key>F");
  e.modifiers = 0;
  e.key = KeySym(XK_F5);
  // In Xt a translation that names no modifiers matches whatever modifiers are held; "None"
  // restricts it to the bare key.
  EXPECT_STREQ(e.translation().chars(), "None<Key>F5");
  // The name is padded to 52 columns, here 4 letters and 48 spaces, so that the keys line up in a
  // list.
  EXPECT_EQ(std::string(e.listText().chars()), std::string("find") + std::string(48, ' ') + "F5");
}

class VwShortCutGui : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test touches widgets without a
    // display.
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VwClearShortCutTable();
  }
  // Runs before the window member is destroyed, so the table holds no attachments by the time
  // their widgets go.
  void TearDown() override { VwClearShortCutTable(); }
  // A menu item: Motif shows accelerator texts only in menus.
  Widget menuItem(const char* name, int* counter) {
    // Made on first use and then shared by all items of the test.
    if (!pulldown) pulldown = XmCreatePulldownMenu(window.form, const_cast<char*>("menu"), nullptr, 0);
    Widget b = XmCreatePushButton(pulldown, const_cast<char*>(name), nullptr, 0);
    XtManageChild(b);
    if (counter) XtAddCallback(b, XmNactivateCallback, count, counter);
    return b;
  }
  Widget pulldown = nullptr;
  // Sits directly on the form, for tests that press the widget or follow its attachment and do not
  // look at its accelerator text.
  Widget button(const char* name, int* counter) {
    Widget b = XmCreatePushButton(window.form, const_cast<char*>(name), nullptr, 0);
    XtManageChild(b);
    if (counter) XtAddCallback(b, XmNactivateCallback, count, counter);
    return b;
  }
  pvtest::TestWindow window;
};

TEST_F(VwShortCutGui, AttachingInstallsTheAcceleratorAndItsText) {
  int found = 0, sentinel = 0;
  Widget item = menuItem("findItem", &found);
  Widget stop = button("stop", &sentinel);
  VwDeclareShortCut("find", XK_f, VwControlMask);
  VwAttachShortCut("find", item, true);
  EXPECT_EQ(shownText(item), "Ctrl+F");
  VtStr text, name;
  EXPECT_TRUE(VwShortCutTextOf(item, text));
  EXPECT_STREQ(text.chars(), "Ctrl+F");
  EXPECT_TRUE(VwShortCutFunctionOf(item, name));
  EXPECT_STREQ(name.chars(), "find");
  // F12 serves as an end mark. It is typed after Ctrl+F, so once its callback has run, the earlier
  // key has been dealt with and the count of "found" is final.
  VwSetAccelerator(stop, "<Key>F12");
  pvtest::focus(window.shell);
  pvtest::tapKey(XK_f, {XK_Control_L});
  pvtest::tapKey(XK_F12);
  pvtest::pumpUntil([&]() { return sentinel == 1; });
  EXPECT_EQ(found, 1);
  // Takes the accelerators and texts off the widgets but keeps the table and its attachments,
  // which is why the refresh below can bring the text back.
  VwRemoveShortCutAccelerators();
  EXPECT_EQ(shownText(item), "");
  VwRefreshShortCuts();
  EXPECT_EQ(shownText(item), "Ctrl+F");
}

TEST_F(VwShortCutGui, FreeTextFocusTakesPlainAndShiftKeys) {
  Widget del = menuItem("delete", nullptr), shiftA = menuItem("shiftA", nullptr),
         find = menuItem("find", nullptr);
  VwDeclareShortCut("delete", XK_Delete, 0);
  VwDeclareShortCut("selectAll", XK_A, VwShiftMask);
  VwDeclareShortCut("find", XK_F, VwControlMask);
  VwAttachShortCut("delete", del, true);
  VwAttachShortCut("selectAll", shiftA, true);
  VwAttachShortCut("find", find, true);
  Widget field = XmCreateTextField(window.form, const_cast<char*>("notes"), nullptr, 0);
  XtManageChild(field);
  // Kind 0 is the free-text field: while it has the focus, bindings with no modifier or with Shift
  // alone are suspended, since those keys are needed for typing. Ctrl+F stays.
  VwWatchShortCutFocus(field, 0);
  // The callbacks are called directly, so the test does not depend on the server really moving the
  // focus.
  XtCallCallbacks(field, XmNfocusCallback, nullptr);
  EXPECT_EQ(shownText(del), "");
  EXPECT_EQ(shownText(shiftA), "");
  EXPECT_EQ(shownText(find), "Ctrl+F");
  XtCallCallbacks(field, XmNlosingFocusCallback, nullptr);
  EXPECT_EQ(shownText(del), "Delete");
  EXPECT_EQ(shownText(shiftA), "Shift+A");
}

TEST_F(VwShortCutGui, IntegerFieldsKeepControlDigitsDigitFieldsDoNot) {
  Widget one = menuItem("one", nullptr);
  VwDeclareShortCut("camera1", XK_1, VwControlMask);
  VwAttachShortCut("camera1", one, true);
  struct Case {
    int kind;
    std::string shown;
  } cases[] = {{1, "Ctrl+1"}, {3, ""}};
  for (const Case& c : cases) {
    // A new field for each kind, because the last step of each pass destroys it.
    Widget field = XmCreateTextField(window.form, const_cast<char*>("value"), nullptr, 0);
    VwWatchShortCutFocus(field, c.kind);
    XtCallCallbacks(field, XmNfocusCallback, nullptr);
    EXPECT_EQ(shownText(one), c.shown) << c.kind;
    XtDestroyWidget(field);  // destroyed while focused: restored
    // For kind 3 the text had gone and must come back through the destruction alone, as no
    // losing-focus callback is called here. For kind 1 it was there all along.
    EXPECT_EQ(shownText(one), "Ctrl+1") << c.kind;
  }
}

TEST_F(VwShortCutGui, ActivatingByName) {
  int pressed = 0, flips = 0;
  Widget item = button("item", &pressed);
  XtSetSensitive(item, False);
  VwDeclareShortCutFunction("play");
  VwAttachShortCut("play", item, false);
  // The only widget attached is insensitive, so nothing is pressed and the call reports false, as
  // it does for an unknown name.
  EXPECT_FALSE(VwActivateShortCut("play"));
  EXPECT_EQ(pressed, 0);
  EXPECT_FALSE(VwActivateShortCut("nothing"));

  Widget toggle = XmCreateToggleButton(window.form, const_cast<char*>("loop"), nullptr, 0);
  XtManageChild(toggle);
  XtAddCallback(toggle, XmNvalueChangedCallback, count, &flips);
  VwDeclareShortCutFunction("loop");
  VwAttachShortCut("loop", toggle, false);
  // The insensitive button shares the function with the toggle. Activation must pass over it and
  // still succeed through the toggle.
  VwAttachShortCut("loop", item, false);
  EXPECT_TRUE(VwActivateShortCut("loop"));
  // Activating a toggle both changes its state and calls its value-changed callback, once.
  EXPECT_TRUE(XmToggleButtonGetState(toggle));
  EXPECT_EQ(flips, 1);
  EXPECT_EQ(pressed, 0);
}

TEST_F(VwShortCutGui, DestroyingOneWidgetLeavesTheOtherAndPurgeKeepsDeclared) {
  Widget a = button("a", nullptr), b = button("b", nullptr);
  VwDeclareShortCut("save", XK_S, VwControlMask);
  VwAttachShortCut("save", a, true);
  // The two attachments differ in their last argument, so the checks can tell whether the flag
  // array was shortened together with the widget array. If only the widget were removed, index 0
  // would still hold true for "b".
  VwAttachShortCut("save", b, false);
  XtDestroyWidget(a);
  // This reference points into the table; it is not used after the calls below that add and purge
  // entries.
  const VwWidgetShortCut& e = VwShortCutEntries()[0];
  ASSERT_EQ(e.widgets.count(), 1);
  EXPECT_EQ(e.widgets[0], b);
  EXPECT_FALSE(e.installAccelerator[0]);
  VwDeclareShortCutFunction("declaredAlone");
  VwAddShortCutFunction("undeclared");
  // Being declared is enough to stay, even without key or widget. "undeclared" was only added and
  // has neither, so it goes.
  VwPurgeShortCuts();
  EXPECT_TRUE(VwHasShortCut("declaredAlone"));
  EXPECT_FALSE(VwHasShortCut("undeclared"));
  EXPECT_TRUE(VwHasShortCut("save"));
}

TEST_F(VwShortCutGui, AModifierKeyBindingRefreshesWithoutAborting) {
  Widget w = menuItem("shiftKey", nullptr);
  VwDeclareShortCut("modifierOnly", XK_Shift_L, 0);
  // Asks for an accelerator on a key that is itself a modifier; the call has to return and the
  // text has to appear all the same.
  VwAttachShortCut("modifierOnly", w, true);
  EXPECT_EQ(shownText(w), "Left Shift");
}
