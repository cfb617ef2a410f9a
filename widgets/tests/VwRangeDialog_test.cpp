// The range and integer prompts: their refusals and messages, OK with a
// good value, the selected text on show and the field width.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwRangeDialog.h"

#include <Xm/MessageB.h>
#include <Xm/TextF.h>

#include <string>

#include "GuiProbe.h"
#include "testsupport/XtTestApp.h"

class VwRangeDialogGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    dog = pvtest::watchdog(window.form);
  }
  void TearDown() override { XtRemoveTimeOut(dog); }
  // The error box's text for a refused check, lines joined.
  template <class Check>
  std::string refusal(Widget dialog, Check check) {
    std::string message;
    // The answer is arranged before the check runs, since the message is read as soon as check()
    // returns.
    pvtest::answerBox(dialog, "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    // An EXPECT and not an ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_FALSE(check());
    for (char& c : message)
      if (c == '\n') c = ' ';
    return message;
  }
  pvtest::TestWindow window{300, 100};
  XtIntervalId dog = 0;
};

TEST_F(VwRangeDialogGui, RangeMessagesWithoutAFullStop) {
  VwRangeDialog<int> d;
  d.create(window.form, "rangeDialog");
  d.show();
  auto check = [&]() { return d.okAllowed(); };
  // No limits are set yet, so only the order can refuse this: 10 is above 5. With checkOrder off
  // the same pair passes.
  d.setRange(10, 5);
  EXPECT_EQ(refusal(d.dialogWidget(), check), "The first field cannot be greater than the last field.");
  d.checkOrder = false;
  EXPECT_TRUE(d.okAllowed());
  d.checkOrder = true;
  d.minimum = 1;
  d.setRange(0, 4);
  EXPECT_EQ(refusal(d.dialogWidget(), check), "The minimum valid value for First is 1");
  // With the order check on, 1 to 0 would be refused for its order, and the limit of the last
  // field would not be reached.
  d.checkOrder = false;
  d.setRange(1, 0);
  EXPECT_EQ(refusal(d.dialogWidget(), check), "The minimum valid value for Last is 1");
  d.maximum = 50;
  // 51 is one above the maximum, while the first field stays valid, so the message must name the
  // last one.
  d.setRange(1, 51);
  EXPECT_EQ(refusal(d.dialogWidget(), check), "The greatest valid value for Last is 50");
  int maxLength = 0;
  XtVaGetValues(d.firstText, XmNmaxLength, &maxLength, nullptr);
  EXPECT_EQ(maxLength, 5);
}

TEST_F(VwRangeDialogGui, IntegerDialog) {
  VwIntDialog d;
  d.setMaximum(99);
  d.create(window.form, "findIdDlg");
  d.setValue(42);
  d.show();
  // show() leaves the whole value selected, so typing replaces it. The result is null without a
  // selection, and otherwise belongs to the caller.
  char* selected = XmTextFieldGetSelection(d.valueText);
  ASSERT_NE(selected, nullptr);
  EXPECT_STREQ(selected, "42");
  XtFree(selected);
  d.setValue(100);
  // The integer prompt ends its messages with a full stop, unlike the range prompt above.
  EXPECT_EQ(refusal(d.dialogWidget(), [&]() { return d.okAllowed(); }),
            "The greatest valid value for Value is 99.");
  // The limit itself is allowed: 99 passes where 100 was refused.
  d.setValue(99);
  // runModal() blocks until the dialog is answered, so the activation is scheduled first.
  // Activating the text field counts as OK, which returns 1.
  pvtest::after(10, [&]() { XtCallCallbacks(d.valueText, XmNactivateCallback, nullptr); });
  EXPECT_EQ(d.runModal(), 1);
  EXPECT_EQ(d.value(), 99);
  // Limits can also change after create(); the next check uses the new minimum.
  d.setMinimum(10);
  d.setValue(3);
  EXPECT_EQ(refusal(d.dialogWidget(), [&]() { return d.okAllowed(); }),
            "The minimum valid value for Value is 10.");
}
