// Text-field values: reading with error boxes, writing without disturbing,
// and the small helpers beside them.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwTextField.h"

#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <cfloat>
#include <climits>
#include <functional>
#include <string>

#include "GuiProbe.h"
#include "testsupport/XtTestApp.h"

// Exercises number parsing, option-menu lookup and the readers and writers of Motif text fields on
// live widgets. The fixture gives each GUI test a fresh field in a test window, with a watchdog
// time-out running until teardown. Refused reads mostly go through errorOf, which arranges the
// answer to the error box before it calls the reader and then hands back the message. Text set
// directly through Motif stands for typing, while text set through the Vw functions is the
// program's own value, and several tests depend on that difference.
TEST(VwParseIntList, KeepsEveryWholeNumber) {
  VtDArray<int> out;
  VwParseIntList("60 x  15", out);
  ASSERT_EQ(out.count(), 2);
  EXPECT_EQ(out[0], 60);
  EXPECT_EQ(out[1], 15);
  // The same array is used again: its count drops from 2 to 0, so a parse replaces the old
  // contents and does not append to them.
  VwParseIntList("", out);
  EXPECT_EQ(out.count(), 0);
}

TEST(VwOptionButtonIndex, NumberAfterThePrefix) {
  EXPECT_EQ(VwOptionButtonIndex("button_12"), 12);
  // -1 means that no number follows the prefix, whether there are letters there or nothing at all.
  EXPECT_EQ(VwOptionButtonIndex("button_x"), -1);
  EXPECT_EQ(VwOptionButtonIndex("button_"), -1);
  EXPECT_EQ(VwOptionButtonIndex("b"), -1);  // shorter than the prefix
}

// The window is a member and so is built before SetUp runs, which lets SetUp hang the field on its
// form.
class VwTextFieldGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    field = XmCreateTextField(window.form, const_cast<char*>("field"), nullptr, 0);
    XtManageChild(field);
    // The id is kept so that TearDown can cancel the time-out when the test ends in good time.
    dog = pvtest::watchdog(window.form);
  }
  void TearDown() override { XtRemoveTimeOut(dog); }
  // The error box's message for a failed read (its lines joined again), ""
  // when no box came.
  template <class Read>
  std::string errorOf(const char* text, Read read) {
    XmTextFieldSetString(field, const_cast<char*>(text));
    std::string message;
    // This has to come before read(): the box appears during the read, and the message is returned
    // straight after it with no further event handling here.
    pvtest::answerBox(window.form, "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    EXPECT_FALSE(read()) << text;
    // Line breaks become spaces, so the expected texts don't depend on where the message was
    // wrapped.
    for (char& c : message)
      if (c == '\n') c = ' ';
    return message;
  }
  pvtest::TestWindow window;
  Widget field = nullptr;
  XtIntervalId dog = 0;
};

TEST_F(VwTextFieldGui, IntegersAndFloatsWithTheirMessages) {
  // -7 marks both variables as untouched. The checks after the refusals show that a failed read
  // stores nothing.
  int i = -7;
  float f = -7;
  auto readInt = [&](int min, int max) {
    // min and max are copied because the lambda runs after readInt has returned; i stays a
    // reference so that a stray store would be seen.
    return [=, &i]() { return VwGetTextFieldInt(field, "X", &i, min, max); };
  };
  auto readFloat = [&]() { return VwGetTextFieldFloat(field, "X", &f, -FLT_MAX, FLT_MAX); };
  EXPECT_EQ(errorOf("   ", readInt(INT_MIN, INT_MAX)), "No value entered for X.");
  EXPECT_EQ(errorOf("12a", readInt(INT_MIN, INT_MAX)), "Invalid input for X.");
  // A limit left at INT_MIN counts as no limit, so the message names only the upper one. With both
  // limits given, as in the next check, it states the range.
  EXPECT_EQ(errorOf("100", readInt(INT_MIN, 99)), "The value of X must be less than or equal to 99.");
  EXPECT_EQ(errorOf("1", readInt(5, 9)), "The valid range for X is 5 - 9.");
  EXPECT_EQ(errorOf(" ", readFloat), "No value entered for X.");
  // The C library's number parsing accepts "nan" and "inf", but the reader calls them invalid
  // input and not out of range.
  EXPECT_EQ(errorOf("nan", readFloat), "Invalid input for X.");
  EXPECT_EQ(errorOf("inf", readFloat), "Invalid input for X.");
  EXPECT_EQ(i, -7);
  EXPECT_EQ(f, -7);
  // Trailing blanks don't spoil a number: "42  " reads as 42.
  XmTextFieldSetString(field, const_cast<char*>("42  "));
  EXPECT_TRUE(VwGetTextFieldInt(field, "X", &i, INT_MIN, INT_MAX));
  EXPECT_EQ(i, 42);
  XmTextFieldSetString(field, const_cast<char*>("2.5"));
  EXPECT_TRUE(VwGetTextFieldFloat(field, "X", &f, 0, 3));
  // 2.5 has an exact binary form, so comparing for equality is sound here.
  EXPECT_EQ(f, 2.5f);
  // Without a name nothing is shown.
  XmTextFieldSetString(field, const_cast<char*>("x"));
  EXPECT_FALSE(VwGetTextFieldInt(field, nullptr, &i, INT_MIN, INT_MAX));
}

TEST_F(VwTextFieldGui, HexadecimalIntegers) {
  int v = -1;
  XmTextFieldSetString(field, const_cast<char*>("ff"));
  EXPECT_TRUE(VwGetTextFieldHexInt(field, "Mask", &v, INT_MIN, INT_MAX));
  // The digits need no 0x prefix: ff is 15 * 16 + 15 = 255.
  EXPECT_EQ(v, 255);
  auto read = [&](int min, int max) {
    return [=, &v]() { return VwGetTextFieldHexInt(field, "Mask", &v, min, max); };
  };
  // The limits in the message are written in hexadecimal too: 0xab is 171, which 255 exceeds, and
  // the text says "ab".
  EXPECT_EQ(errorOf("ff", read(INT_MIN, 0xab)), "The value of Mask must be less than or equal to ab.");
  EXPECT_EQ(errorOf("1", read(0x1f, INT_MAX)), "The value of Mask must be greater than or equal to 1f.");
  EXPECT_EQ(errorOf("ff", read(0, 0xfe)), "The valid range for Mask is 0 - fe.");
  EXPECT_EQ(errorOf("1ffffffff", read(0, 0xff)), "The valid range for Mask is 0 - ff.");  // no wrap
  EXPECT_EQ(errorOf("  ", read(0, 1)), "No value entered for Mask.");
  EXPECT_EQ(errorOf("fg", read(0, 1)), "Invalid input for Mask.");
  EXPECT_EQ(v, 255);
}

// Every reader refuses the same way: the reason in the box, and the field
// shows the value in force again, whether the program wrote it or an earlier
// entry was accepted.
TEST_F(VwTextFieldGui, ARefusedEntryShowsTheOldValueAgain) {
  // The XmText widget has readers and a setter of its own, so the table below covers both widget
  // classes.
  Widget text = XmCreateText(window.form, const_cast<char*>("text"), nullptr, 0);
  XtManageChild(text);
  int i = 0;
  float f = 0;
  // One reader under test: show writes as the program does, read asks for the value by name, and
  // bad is a text that must be refused for the given reason.
  struct Case {
    const char* label;
    Widget* widget;
    std::function<void(const char*)> show;
    std::function<bool()> read;
    const char* bad;
    const char* reason;
  };
  // The loop also enters "5" and "7" in every row, so each row's limits must admit both.
  const Case cases[] = {
      {"int", &field, [&](const char* t) { VwSetTextFieldString(field, t); },
       [&] { return VwGetTextFieldInt(field, "X", &i, 0, 9); }, "12", "The valid range for X is 0 - 9."},
      {"float", &field, [&](const char* t) { VwSetTextFieldString(field, t); },
       [&] { return VwGetTextFieldFloat(field, "X", &f, -FLT_MAX, FLT_MAX); }, "1.5x", "Invalid input for X."},
      {"hex", &field, [&](const char* t) { VwSetTextFieldString(field, t); },
       [&] { return VwGetTextFieldHexInt(field, "X", &i, 0, 0xff); }, "", "No value entered for X."},
      {"text int", &text, [&](const char* t) { VwSetTextString(text, t); },
       [&] { return VwGetTextInt(text, "X", &i, 0, 9); }, "-1", "The valid range for X is 0 - 9."},
      {"text float", &text, [&](const char* t) { VwSetTextString(text, t); },
       [&] { return VwGetTextFloat(text, "X", &f, 0, 9); }, "nan", "Invalid input for X."},
  };
  // Each widget class has its own getter, so the class is checked before reading.
  auto shown = [](Widget w) {
    VtStr t;
    return std::string(XmIsTextField(w) ? VwGetTextFieldString(t, w).chars() : VwGetTextString(t, w).chars());
  };
  // Goes past the Vw setters on purpose. Through them the bad text would itself become the
  // program's value, and there would be no older one to return to.
  auto type = [](Widget w, const char* t) {
    if (XmIsTextField(w))
      XmTextFieldSetString(w, const_cast<char*>(t));
    else
      XmTextSetString(w, const_cast<char*>(t));
  };
  for (const Case& c : cases) {
    Widget w = *c.widget;
    // Puts "5" in force, the value the first refusal must bring back.
    c.show("5");
    std::string message;
    type(w, c.bad);
    pvtest::answerBox(window.form, "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    EXPECT_FALSE(c.read()) << c.label;
    for (char& ch : message)
      if (ch == '\n') ch = ' ';
    EXPECT_EQ(message, c.reason) << c.label;
    EXPECT_EQ(shown(w), "5") << c.label << ": the value the program showed";

    // An accepted entry becomes the value shown after the next refusal.
    type(w, "7");
    EXPECT_TRUE(c.read()) << c.label;
    type(w, c.bad);
    // The box still has to be answered, but its message was checked above and isn't collected
    // again.
    pvtest::answerBox(window.form, "errorMessageBox", XmDIALOG_OK_BUTTON);
    EXPECT_FALSE(c.read()) << c.label;
    EXPECT_EQ(shown(w), "7") << c.label << ": the value last accepted";
  }
}

// A read without a name is a quiet question asked while the operator may
// still be typing: no box, and the text stays as typed.
TEST_F(VwTextFieldGui, AQuietReadLeavesTheTypedText) {
  int i = 0;
  // Gives the field a value in force, so that a wrongly restored "3" could be told from the typed
  // "3x".
  VwSetTextFieldInt(field, 3);
  XmTextFieldSetString(field, const_cast<char*>("3x"));
  EXPECT_FALSE(VwGetTextFieldInt(field, nullptr, &i, INT_MIN, INT_MAX));
  VtStr t;
  EXPECT_STREQ(VwGetTextFieldString(t, field).chars(), "3x");
}

TEST_F(VwTextFieldGui, WritingTheShownTextKeepsInsertionAndSelection) {
  XmTextFieldSetString(field, const_cast<char*>("hello  "));
  // The end position is not included: 1 to 3 selects the "el" of "hello".
  XmTextFieldSetSelection(field, 1, 3, 0);
  XmTextFieldSetInsertionPosition(field, 2);
  // The field differs from this text only in trailing blanks, which counts as already shown.
  // Nothing is rewritten, so the selection and the insertion position 2 survive.
  VwSetTextFieldString(field, "hello");
  VtStr selection;
  EXPECT_STREQ(VwGetTextFieldSelection(selection, field).chars(), "el");
  EXPECT_EQ(XmTextFieldGetInsertionPosition(field), 2);
  VwSetTextFieldString(field, "other");
  // A different text is really written, and the insertion position moves to its end, 5 for
  // "other".
  EXPECT_EQ(XmTextFieldGetInsertionPosition(field), 5);
  VwClearTextFieldSelection(field);
  EXPECT_TRUE(VwGetTextFieldSelection(selection, field).isNull());
  // Plain printf formatting would give "-0.0"; the setter drops the sign of a negative zero.
  VwSetTextFieldFloat(field, "%.1f", -0.0f);
  VtStr text;
  EXPECT_STREQ(VwGetTextFieldString(text, field).chars(), "0.0");
  // A null format falls back to a default one, which shows zero as "0".
  VwSetTextFieldFloat(field, nullptr, -0.0f);
  EXPECT_STREQ(VwGetTextFieldString(text, field).chars(), "0");
  VwSetTextFieldInt(field, -12);
  EXPECT_STREQ(VwGetTextFieldString(text, field).chars(), "-12");
  VwSelectTextFieldAll(field);
  EXPECT_STREQ(VwGetTextFieldSelection(selection, field).chars(), "-12");
}

TEST_F(VwTextFieldGui, OptionMenusByButtonIndex) {
  // The pulldown comes first because the option menu takes it as its XmNsubMenuId when it is
  // created.
  Widget pulldown = XmCreatePulldownMenu(window.form, const_cast<char*>("pulldown"), nullptr, 0);
  for (const char* name : {"button_3", "button_12", "other"})
    XtManageChild(XmCreatePushButton(pulldown, const_cast<char*>(name), nullptr, 0));
  Arg a;
  XtSetArg(a, XmNsubMenuId, pulldown);
  Widget menu = XmCreateOptionMenu(window.form, const_cast<char*>("menu"), &a, 1);
  XtManageChild(menu);
  // The index is the number in the button's name, not its place in the menu: button_12 is the
  // second child but has index 12.
  VwSetOptionMenuIndex(menu, 12);
  EXPECT_EQ(VwGetOptionMenuIndex(menu), 12);
  XtVaSetValues(menu, XmNmenuHistory, XtNameToWidget(pulldown, "other"), nullptr);
  // The chosen button's name holds no number, so the menu reports -1.
  EXPECT_EQ(VwGetOptionMenuIndex(menu), -1);
  VwSetOptionMenuIndex(menu, 3);
  EXPECT_EQ(VwGetOptionMenuIndex(menu), 3);
}

TEST_F(VwTextFieldGui, TextRowsAndPaths) {
  Widget text = nullptr, label = nullptr;
  // The base name "gain" is extended for each widget, and the row is returned unmanaged, leaving
  // it to the caller to manage it.
  Widget row = VwCreateTextRow(window.form, "gain", VwArgList(), "Gain", 6, &text, &label, nullptr, nullptr);
  EXPECT_STREQ(XtName(row), "gainForm");
  EXPECT_STREQ(XtName(label), "gainLabel");
  EXPECT_STREQ(XtName(text), "gainTextField");
  EXPECT_FALSE(XtIsManaged(row));
  int offset = 0;
  Widget attachedTo = nullptr;
  XtVaGetValues(text, XmNleftOffset, &offset, XmNleftWidget, &attachedTo, nullptr);
  EXPECT_EQ(offset, 5);
  EXPECT_EQ(attachedTo, label);
  VtStr path;
  // The path starts below the given ancestor, so the shell's own name is left out.
  EXPECT_STREQ(VwWidgetPath(path, text, window.shell).chars(), "form.gainForm.gainTextField");
  VwSetMappedAndSensitive(row, false);
  EXPECT_FALSE(XtIsSensitive(row));
}
