// Creation helpers, labels, member callbacks, wheel scrolling and the modal
// wait on a private display.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwWidget.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/ScrollBar.h>

#include <cstring>
#include <vector>

#include "testsupport/XtTestApp.h"
#include "widgets/VwCallbackHandler.h"
#include "widgets/VwTextField.h"

namespace {

// XtVaGetValues on XmNlabelString returns a copy that the caller owns, so the compound string is
// freed once its text has been taken out.
std::string labelOf(Widget w) {
  XmString s = nullptr;
  XtVaGetValues(w, XmNlabelString, &s, nullptr);
  std::string text = VwXmStringText(s);
  XmStringFree(s);
  return text;
}

// Sends a button release of the button to the widget, in this process.
void releaseButton(Widget w, unsigned int button) {
  // Built by hand and passed straight to Xt's dispatcher, so the handlers have run when this
  // returns. Xt finds the widget by display and window, so the widget must be realized already.
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xbutton.type = ButtonRelease;
  e.xbutton.display = XtDisplay(w);
  e.xbutton.window = XtWindow(w);
  e.xbutton.button = button;
  XtDispatchEvent(&e);
}

// The client pointer given along with record must be the Steps object itself, as record casts it
// back without a check.
struct Steps {
  std::vector<int> values;
  static void record(int value, void* client) { static_cast<Steps*>(client)->values.push_back(value); }
};

// pressed() copies what the base's accessors return during the call. Each call adds one entry to
// all three vectors, so the same index in them describes the same call.
class Clicks : public VwCallbackHandler<Clicks> {
 public:
  Clicks() : VwCallbackHandler<Clicks>(this) {}
  void pressed() {
    widgets.push_back(callbackWidget());
    clients.push_back(clientData());
    calls.push_back(callData());
  }
  std::vector<Widget> widgets;
  std::vector<XtPointer> clients;
  std::vector<XtPointer> calls;
};

}  // namespace

class VwWidgetGui : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on without a
  // display.
  void SetUp() override { ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display"; }
};

TEST_F(VwWidgetGui, CreationHelpersAndLabels) {
  pvtest::TestWindow window;
  // Variable arguments are not converted to the type the reader expects, so each value is widened
  // to XtArgVal and the list ends in a null of pointer type.
  Widget label = VwVaCreateManagedWidget(XmCreateLabel, window.form, "label", XmNwidth, XtArgVal(120),
                                         static_cast<char*>(nullptr));
  EXPECT_TRUE(XtIsManaged(label));
  EXPECT_STREQ(XtName(label), "label");
  Dimension width = 0;
  VwGetSize(label, &width, nullptr);
  EXPECT_EQ(width, 120);

  VwSetLabelInt(label, -42);
  EXPECT_EQ(labelOf(label), "-42");
  VwSetLabelFormat(label, "%.10f", 12345.5f);
  EXPECT_EQ(labelOf(label), "12345.5000000000");
  // In full this would be 6 + 17 = 23 characters; the label keeps the first 20, which leaves 12 of
  // the 15 decimals.
  VwSetLabelFormat(label, "value %.15f", 1.0f);
  EXPECT_EQ(labelOf(label), "value 1.000000000000");  // 20 characters
  VwSetValues(label, XmNwidth, XtArgVal(90), XmNheight, XtArgVal(30), static_cast<char*>(nullptr));
  Dimension height = 0;
  VwGetSize(label, &width, &height);
  EXPECT_EQ(width, 90);
  EXPECT_EQ(height, 30);

  Widget plain = VwVaCreateWidget(XmCreateLabel, window.form, "plain", static_cast<char*>(nullptr));
  EXPECT_FALSE(XtIsManaged(plain));
  Widget child = VwCreateManagedChild(window.form, "child", XmCreateLabel);
  EXPECT_TRUE(XtIsManaged(child));
}

TEST_F(VwWidgetGui, ListThenPairsOverrideTheList) {
  pvtest::TestWindow window;
  // The list asks for 50 by 25 and the pairs for a width of 70. The height is named in the list
  // alone and must survive at 25.
  VwArgList args(XmNwidth, XtArgVal(50), XmNheight, XtArgVal(25), static_cast<char*>(nullptr));
  Widget over = VwVaCreateManagedWidgetWithArgs(XmCreateLabel, window.form, "over", &args, XmNwidth,
                                                XtArgVal(70), static_cast<char*>(nullptr));
  Dimension width = 0, height = 0;
  VwGetSize(over, &width, &height);
  EXPECT_TRUE(XtIsManaged(over));
  EXPECT_EQ(width, 70);
  EXPECT_EQ(height, 25);

  Widget bare = VwVaCreateWidgetWithArgs(XmCreateLabel, window.form, "bare", nullptr, XmNwidth, XtArgVal(40),
                                         static_cast<char*>(nullptr));
  VwGetSize(bare, &width, nullptr);
  EXPECT_FALSE(XtIsManaged(bare));
  EXPECT_EQ(width, 40);
}

TEST_F(VwWidgetGui, ButtonsDeliverToMemberFunctionsWithTheirData) {
  pvtest::TestWindow window;
  Clicks clicks;
  Widget a =
      VwCreateButton(window.form, "a", "A", nullptr, nullptr, 'A', XmCreatePushButton, XmNactivateCallback);
  Widget b =
      VwCreateButton(window.form, "b", "B", nullptr, nullptr, 0, XmCreatePushButton, XmNactivateCallback);
  EXPECT_EQ(labelOf(a), "A");
  int shadow = 0;
  // XmNshadowThickness is a Dimension, 16 bits wide, while the variable is an int, hence the mask
  // in the check.
  XtVaGetValues(a, XmNshadowThickness, &shadow, nullptr);
  EXPECT_EQ(shadow & 0xffff, 2);
  int word = 7;
  clicks.addCallback(a, XmNactivateCallback, &Clicks::pressed, &word);
  // The same member is registered twice on b without client data, so one activation of b adds two
  // entries with null clients.
  Clicks::Member members[] = {&Clicks::pressed, &Clicks::pressed};
  clicks.addCallbacks(b, XmNactivateCallback, members, 2);
  int call = 0;
  XtCallCallbacks(a, XmNactivateCallback, &call);
  XtCallCallbacks(b, XmNactivateCallback, nullptr);
  EXPECT_EQ(clicks.widgets, (std::vector<Widget>{a, b, b}));
  EXPECT_EQ(clicks.clients, (std::vector<XtPointer>{&word, nullptr, nullptr}));
  EXPECT_EQ(clicks.calls[0], &call);
  EXPECT_EQ(clicks.callbackWidget(), nullptr);  // only while a callback runs
  // clicks is declared after window and so is destroyed before it; the buttons whose callbacks
  // lead to clicks go while it still exists.
  XtDestroyWidget(a);
  XtDestroyWidget(b);
}

TEST_F(VwWidgetGui, WheelStepsAQuarterSliderAndStopsAtTheEnds) {
  pvtest::TestWindow window;
  Widget area = VwVaCreateManagedWidget(XmCreateLabel, window.form, "area", static_cast<char*>(nullptr));
  Widget bar = VwVaCreateManagedWidget(XmCreateScrollBar, window.form, "bar", XmNminimum, XtArgVal(0),
                                       XmNmaximum, XtArgVal(100), XmNsliderSize, XtArgVal(20), XmNvalue,
                                       XtArgVal(50), XmNtopAttachment, XtArgVal(XmATTACH_WIDGET),
                                       XmNtopWidget, XtArgVal(area), static_cast<char*>(nullptr));
  pvtest::drain();
  Steps steps;
  VwWheelScroll* wheel = VwAddWheelScroll(area, bar, Steps::record, &steps);
  // A step is a quarter of the slider, 20 / 4 = 5; button 5 adds it and button 4 subtracts it. The
  // largest value is maximum less slider size, 100 - 20 = 80, so 78 stops at 80 instead of 83, and
  // 2 stops at 0. A bar already at its end, or button 1, reports nothing.
  struct Case {
    int value;
    unsigned int button;
    std::vector<int> expected;
  } cases[] = {
      {50, 5, {55}}, {50, 4, {45}}, {78, 5, {80}}, {80, 5, {}}, {2, 4, {0}}, {0, 4, {}}, {50, 1, {}},
  };
  for (const Case& c : cases) {
    steps.values.clear();
    XtVaSetValues(bar, XmNvalue, c.value, nullptr);
    releaseButton(area, c.button);
    EXPECT_EQ(steps.values, c.expected) << "value " << c.value << " button " << c.button;
  }
  // The last case left the bar at 50, where button 5 would report 55, so an empty list shows that
  // the handler is gone.
  VwRemoveWheelScroll(wheel);
  steps.values.clear();
  releaseButton(area, 5);
  EXPECT_TRUE(steps.values.empty());
}

TEST_F(VwWidgetGui, WaitForEndsOnItsFlagOrAnUnmanagedAncestor) {
  pvtest::TestWindow window;
  Widget outer = VwVaCreateManagedWidget(XmCreateForm, window.form, "outer", static_cast<char*>(nullptr));
  Widget inner = VwVaCreateManagedWidget(XmCreateForm, outer, "inner", static_cast<char*>(nullptr));
  Widget waited = VwVaCreateManagedWidget(XmCreateLabel, inner, "waited", static_cast<char*>(nullptr));
  pvtest::drain();

  volatile int flag = 0;
  EXPECT_TRUE(VwAncestorsManaged(waited));
  // Unmanaging the waited widget itself goes on; then the flag ends it.
  pvtest::after(10, [&]() { XtUnmanageChild(waited); });
  // Had the unmanaging at 10 ms ended the wait, the result would be false and the flag still 0.
  pvtest::after(60, [&]() { flag = 3; });
  XtIntervalId dog = pvtest::watchdog(window.form);
  EXPECT_TRUE(VwWaitFor(waited, &flag));
  EXPECT_EQ(flag, 3);

  flag = 0;
  // waited is still unmanaged from the first wait; it is the unmanaging of its grandparent that
  // ends this one, with the flag untouched.
  pvtest::after(10, [&]() { XtUnmanageChild(outer); });
  EXPECT_FALSE(VwWaitFor(waited, &flag));
  EXPECT_EQ(flag, 0);
  XtRemoveTimeOut(dog);

  // outer is still unmanaged here, so a true result also shows that a set flag wins over an
  // unmanaged ancestor.
  flag = 9;  // already set: returns at once
  EXPECT_TRUE(VwWaitFor(waited, &flag));

  // The waited widget destroyed during the wait ends it, and is not touched
  // afterwards.
  flag = 0;
  // With outer left unmanaged the next wait would end for that reason, not for the destruction.
  // Destroying inner takes waited, its child, with it.
  XtManageChild(outer);
  dog = pvtest::watchdog(window.form);
  pvtest::after(10, [&]() { XtDestroyWidget(inner); });
  EXPECT_FALSE(VwWaitFor(waited, &flag));
  XtRemoveTimeOut(dog);
}
