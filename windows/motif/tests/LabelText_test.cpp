// Labelled text fields and the point and transform groups: commits on Enter
// and focus loss, error boxes naming the field, and the values shown.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "windows/motif/LabelText.h"

#include <Xm/TextF.h>

#include <string>

#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwTextField.h"
#include "widgets/tests/GuiKeys.h"
#include "widgets/tests/GuiProbe.h"

namespace {

// Counts its commits; a commit may move the focus elsewhere, as owners that
// refresh other fields do.
class CountingField : public LabelText {
 public:
  void apply() override {
    ++commits;
    if (moveFocusTo) XmProcessTraversal(moveFocusTo, XmTRAVERSE_CURRENT);
  }
  const char* name() const override { return "Count"; }
  const char* labelText() const override { return "Count"; }
  int commits = 0;
  Widget moveFocusTo = nullptr;
};

// An owner's field in inches shown in millimetres.
class LengthField : public LabelText {
 public:
  LengthField() { factor = 25.4f; }
  void show() { VwSetTextFieldFloat(textField, "%.2f", stored * factor); }
  void apply() override {
    float n = 0;
    if (VwGetTextFieldFloat(textField, name(), &n, 0.0f, 1e6f)) stored = n / factor;
    show();
  }
  const char* name() const override { return "Focal Length"; }
  const char* labelText() const override { return "Focal Length (mm)"; }
  float stored = 1.0f;
};

std::string textOf(Widget field) {
  VtStr s;
  return VwGetTextFieldString(s, field).chars();
}

class LabelTextGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    // Built before it is shown, as the dialogs are: a form managed under a
    // shown parent does not size itself around its children.
    window = std::make_unique<pvtest::UnshownWindow>(420, 260);
    dog = pvtest::watchdog(window->form);
  }
  void TearDown() override {
    XtRemoveTimeOut(dog);
    window.reset();
  }
  // Gives the field the keyboard focus, waiting until it has it.
  void focusOn(Widget field) {
    pvtest::focus(window->shell);
    pvtest::drain();
    XmProcessTraversal(field, XmTRAVERSE_CURRENT);
    pvtest::pumpUntil([&]() { return XmGetFocusWidget(window->shell) == field; });
    pvtest::drain();
  }
  // The message of the error box a failed read shows, lines joined.
  template <class Read>
  std::string errorOf(Read read) {
    std::string message;
    pvtest::AnswerScope answers;  // gone before the message is
    pvtest::answerBox(window->form, "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    EXPECT_FALSE(read());
    for (char& c : message)
      if (c == '\n') c = ' ';
    return message;
  }
  std::unique_ptr<pvtest::UnshownWindow> window;
  XtIntervalId dog = 0;
};

TEST_F(LabelTextGui, EnterCommitsOnceAndFocusLossByTheFlag) {
  CountingField a, b;
  VwArgList bArgs;
  a.create(window->form, "aForm", 8);
  bArgs.attachWidget("T", a.form);
  b.create(window->form, "bForm", 8, bArgs);
  EXPECT_STREQ(XtName(a.label), "label");
  EXPECT_STREQ(XtName(a.textField), "textField");
  EXPECT_EQ(XtParent(a.textField), a.form);
  ASSERT_TRUE(window->show());

  // Enter whose commit moves the focus away.
  a.moveFocusTo = b.textField;
  focusOn(a.textField);
  pvtest::tapKey(XK_Return);
  pvtest::pumpUntil([&]() { return XmGetFocusWidget(window->shell) == b.textField; });
  pvtest::drain();
  EXPECT_EQ(a.commits, 1);
  EXPECT_EQ(b.commits, 0);

  // Leaving b with the flag off commits nothing; with it on, once.
  b.applyOnFocusLoss = false;
  XmProcessTraversal(a.textField, XmTRAVERSE_CURRENT);
  pvtest::pumpUntil([&]() { return XmGetFocusWidget(window->shell) == a.textField; });
  pvtest::drain();
  EXPECT_EQ(b.commits, 0);
  b.applyOnFocusLoss = true;
  a.moveFocusTo = nullptr;
  XmProcessTraversal(b.textField, XmTRAVERSE_CURRENT);
  pvtest::pumpUntil([&]() { return XmGetFocusWidget(window->shell) == b.textField; });
  XmProcessTraversal(a.textField, XmTRAVERSE_CURRENT);
  pvtest::pumpUntil([&]() { return XmGetFocusWidget(window->shell) == a.textField; });
  pvtest::drain();
  EXPECT_EQ(b.commits, 1);
  EXPECT_EQ(a.commits, 2);  // a lost the focus to b once in between
}

TEST_F(LabelTextGui, FactorScalesShownAndStoredValues) {
  LengthField f;
  f.create(window->form, "focalLengthForm", 8);
  ASSERT_TRUE(window->show());
  f.show();
  EXPECT_EQ(textOf(f.textField), "25.40");
  VwSetTextFieldString(f.textField, "25.4");
  f.apply();
  EXPECT_FLOAT_EQ(f.stored, 1.0f);
  VwSetTextFieldString(f.textField, "50.8");
  f.apply();
  EXPECT_FLOAT_EQ(f.stored, 2.0f);
  EXPECT_EQ(textOf(f.textField), "50.80");
}

TEST_F(LabelTextGui, PointGroupReadsAllThreeOrNothing) {
  XYZTextFields xyz;
  xyz.label = "Local";
  xyz.create(window->form, "localTextFields");
  ASSERT_TRUE(window->show());
  EXPECT_STREQ(XtName(XtParent(xyz.xText)), "textFieldForm");
  EXPECT_STREQ(XtName(xyz.yText), "yText");
  EXPECT_STREQ(XtName(xyz.zText), "zText");
  ASSERT_NE(XtNameToWidget(xyz.form, "label"), nullptr);

  VtNullable<VtPoint> value = VtPoint(1, 2, 3);
  // All empty: success without change.
  EXPECT_TRUE(xyz.readInto(value, "Local"));
  EXPECT_FLOAT_EQ(value.value().y, 2);
  // Only y: x fails by name and nothing is stored.
  VwSetTextFieldString(xyz.yText, "5");
  EXPECT_EQ(errorOf([&]() { return xyz.readInto(value, "Local"); }), "No value entered for X Local.");
  EXPECT_FLOAT_EQ(value.value().y, 2);
  VwSetTextFieldString(xyz.xText, "4");
  VwSetTextFieldString(xyz.zText, "zz");
  EXPECT_EQ(errorOf([&]() { return xyz.readInto(value, "Local"); }), "Invalid input for Z Local.");
  VwSetTextFieldString(xyz.zText, "-6.5");
  EXPECT_TRUE(xyz.readInto(value, "Local"));
  EXPECT_FLOAT_EQ(value.value().x, 4);
  EXPECT_FLOAT_EQ(value.value().z, -6.5f);

  xyz.show(VtPoint(1.0f, -2.25f, 1e-4f));
  EXPECT_EQ(textOf(xyz.xText), "1.000");
  EXPECT_EQ(textOf(xyz.yText), "-2.250");
  EXPECT_EQ(textOf(xyz.zText), "0.000");
  xyz.show(VtNullable<VtPoint>());
  EXPECT_FALSE(xyz.hasText());
}

TEST_F(LabelTextGui, PointGroupWithoutLabelAndItsListener) {
  struct Listener : XYZTextFields::Listener {
    void valuesEntered(XYZTextFields& f) override { last = &f; }
    XYZTextFields* last = nullptr;
  } listener;
  XYZTextFields xyz;
  xyz.create(window->form, "bareTextFields");
  ASSERT_TRUE(window->show());
  EXPECT_EQ(XtNameToWidget(xyz.form, "label"), nullptr);
  XtCallCallbacks(xyz.zText, XmNactivateCallback, nullptr);  // no listener yet
  xyz.listener = &listener;
  XtCallCallbacks(xyz.zText, XmNactivateCallback, nullptr);
  EXPECT_EQ(listener.last, &xyz);
}

TEST_F(LabelTextGui, TransformGroupNullWhenEmpty) {
  TransRotTextFields tr;
  Widget form = tr.create(window->form, "transformForm");
  EXPECT_EQ(form, tr.form);
  ASSERT_TRUE(window->show());
  EXPECT_STREQ(XtName(tr.translation.form), "transTextFields");
  EXPECT_STREQ(XtName(tr.rotation.form), "rotTextFields");
  EXPECT_EQ(pvtest::xmStringResource(XtNameToWidget(tr.translation.form, "label"), XmNlabelString),
            "Translation");
  EXPECT_EQ(pvtest::xmStringResource(XtNameToWidget(tr.rotation.form, "label"), XmNlabelString), "Rotation");

  VtNullable<TransRot> value = TransRot{VtPoint(1, 1, 1), VtPoint(2, 2, 2)};
  EXPECT_TRUE(tr.readInto(value));
  EXPECT_TRUE(value.isNull());

  tr.show(TransRot{VtPoint(1, 2, 3), VtPoint(10, 20, 30)});
  EXPECT_EQ(textOf(tr.rotation.zText), "30.000");
  EXPECT_TRUE(tr.readInto(value));
  ASSERT_FALSE(value.isNull());
  EXPECT_FLOAT_EQ(value.value().translation.y, 2);
  EXPECT_FLOAT_EQ(value.value().rotation.x, 10);

  tr.rotation.clear();
  EXPECT_EQ(errorOf([&]() { return tr.readInto(value); }), "No value entered for X Rotation.");
  EXPECT_FLOAT_EQ(value.value().rotation.x, 10);

  tr.show(VtNullable<TransRot>());
  EXPECT_FALSE(tr.translation.hasText() || tr.rotation.hasText());
}

TEST_F(LabelTextGui, Screenshot) {
  LengthField f;
  f.create(window->form, "focalLengthForm", 8, VwArgList().attachFormOffset("LT", 10));
  f.show();
  XYZTextFields xyz;
  xyz.label = "Local";
  VwArgList xyzArgs;
  xyzArgs.attachWidgetOffset("T", f.form, 10).attachFormOffset("LR", 10);
  xyz.create(window->form, "localTextFields", xyzArgs);
  xyz.show(VtPoint(1.5f, -2, 30));
  TransRotTextFields tr;
  VwArgList trArgs;
  trArgs.attachWidgetOffset("T", xyz.form, 10).attachFormOffset("LR", 10);
  tr.create(window->form, "transformForm", trArgs);
  tr.show(TransRot{VtPoint(0, 12.5f, -3), VtPoint(90, 0, 45)});
  ASSERT_TRUE(window->show());
  std::string path;
  EXPECT_TRUE(
      pvtest::saveScreenshot(XtDisplay(window->shell), XtWindow(window->shell), "windows_label_text", &path));
}

}  // namespace
