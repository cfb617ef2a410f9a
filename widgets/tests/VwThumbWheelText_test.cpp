// The thumb wheel with text on a test display: the widgets it builds, a
// real drag with and without Shift, typed values, and a screenshot of the
// floor offsets' three rows.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwThumbWheelText.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/TextF.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiProbe.h"
#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"

namespace {

// Builds thumb wheels with a text field beside them and checks that wheel, text and stored value
// agree. Each test fills in settings, places the widgets with the fixture's build and, where it
// needs real input or a picture, shows the window afterwards. Drags are sent through XTEST as real
// pointer and key events, while typed values are entered by calling the field's callbacks. With
// two decimals, fixedValue counts hundredths, so 1010 appears as "10.10".
VuThumbWheelTextSettings offsetSettings(const char* label) {
  VuThumbWheelTextSettings s;
  if (label) s.label = label;
  s.decimals = 2;
  s.columns = 10;
  return s;
}

// Motif returns an allocated copy that the caller must release with XtFree, so the text is copied
// into the string first.
std::string fieldText(Widget field) {
  char* t = XmTextFieldGetString(field);
  std::string r = t;
  XtFree(t);
  return r;
}

}  // namespace

// The window stays hidden until a test shows it, which lets build finish the layout beforehand.
class VwThumbWheelTextGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    dog = pvtest::watchdog(window.form);
  }
  void TearDown() override { XtRemoveTimeOut(dog); }
  // Stretches the row across the form with a margin of 5 and hangs it below another widget, or
  // from the top of the form when above is null.
  void build(VwThumbWheelText& t, const char* name, Widget above = nullptr) {
    VwArgList a;
    a.attachFormOffset("LR", 5);
    if (above)
      a.attachWidgetOffset("T", above, 5);
    else
      a.attachFormOffset("T", 5);
    t.create(window.form, name, a);
    t.manage();
  }
  pvtest::UnshownWindow window{320, 130};
  Display* dpy = pvtest::XtTestApp::get().display;
  XtIntervalId dog = 0;
};

TEST_F(VwThumbWheelTextGui, WidgetsWithAndWithoutALabel) {
  struct Case {
    const char* label;
  } cases[] = {{nullptr}, {"X Offset:"}};
  for (const Case& c : cases) {
    VwThumbWheelText t(offsetSettings(c.label));
    EXPECT_FALSE(t.isCreated());
    build(t, "rightOffsetTWT");
    ASSERT_TRUE(t.isCreated());
    Widget label = XtNameToWidget(t.form, "label");
    EXPECT_EQ(label != nullptr, c.label != nullptr);
    EXPECT_EQ(label, t.labelWidget);
    if (label) {
      EXPECT_EQ(pvtest::xmStringResource(label, XmNlabelString), c.label);
    }
    EXPECT_EQ(XtNameToWidget(t.form, "text"), t.textField);
    EXPECT_EQ(XtNameToWidget(t.form, "thumbWheel"), t.thumbWheel.form);
    // This wheel is built without a home button, and with no range set it has no limits.
    EXPECT_EQ(t.thumbWheel.homeButton, nullptr);
    EXPECT_FALSE(t.thumbWheel.isLimited());
    EXPECT_EQ(fieldText(t.textField), "0.00");
    short columns = 0;
    XtVaGetValues(t.textField, XmNcolumns, &columns, nullptr);
    EXPECT_EQ(columns, 10);
    // Destroying the form directly must also reset the object, so that isCreated() turns false and
    // no old widget is taken for a live one.
    XtDestroyWidget(t.form);
    EXPECT_FALSE(t.isCreated());
  }
}

TEST_F(VwThumbWheelTextGui, DraggingStepsTheValueWithShiftFactor) {
  VwThumbWheelText t(offsetSettings("X Offset:"));
  // One pixel is worth 10 hundredths, or 0.10. With Shift it is worth 10 * 100 = 1000 hundredths,
  // or 10.00.
  t.scale = 10;
  t.shiftFactor = 100;
  // Static because the callbacks are plain function pointers and their lambdas can capture
  // nothing. It is cleared since it outlives a single run of the test.
  static std::vector<std::string> events;
  events.clear();
  t.pressCallback = [](VuThumbWheelText*, void*) { events.push_back("press"); };
  t.valueChangedCallback = [](VuThumbWheelText* s, void*) {
    events.push_back(std::to_string(s->fixedValue()));
  };
  t.releaseCallback = [](VuThumbWheelText*, void*) { events.push_back("release"); };
  build(t, "rightOffsetTWT");
  ASSERT_TRUE(window.show());
  Widget area = t.thumbWheel.drawingArea;
  Position x = 0, y = 0;
  // XTEST moves the pointer in root coordinates, so the point (60, 8) of the drawing area is
  // translated first.
  XtTranslateCoords(area, 60, 8, &x, &y);
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  // Waits until the press has been handled before moving, so that the motion counts as a drag.
  ASSERT_TRUE(pvtest::pumpUntil([&]() { return t.thumbWheel.pressed; }));
  XTestFakeMotionEvent(dpy, -1, x + 1, y, CurrentTime);
  ASSERT_TRUE(pvtest::pumpUntil([&]() { return t.fixedValue() == 10; }));
  EXPECT_EQ(fieldText(t.textField), "0.10");
  // The wheel puts the pointer back after a motion. Once that has settled, moving to x + 1 again
  // is a new step of one pixel.
  pvtest::drain();
  // Shift goes down before the motion so that the motion event carries it. The value then goes
  // from 10 to 10 + 1000 = 1010.
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, XK_Shift_L), True, CurrentTime);
  XTestFakeMotionEvent(dpy, -1, x + 1, y, CurrentTime);
  ASSERT_TRUE(pvtest::pumpUntil([&]() { return t.fixedValue() == 1010; }));
  EXPECT_EQ(fieldText(t.textField), "10.10");
  // The key must be let go here, or it would stay down on the test display for whatever runs next.
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, XK_Shift_L), False, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  ASSERT_TRUE(pvtest::pumpUntil([&]() { return !t.thumbWheel.dragging; }));
  EXPECT_EQ(events, (std::vector<std::string>{"press", "10", "1010", "release"}));
}

TEST_F(VwThumbWheelTextGui, TypedValuesAndUnreadableText) {
  VuThumbWheelTextSettings s = offsetSettings(nullptr);
  s.updateOnFocusLoss = true;
  VwThumbWheelText t(s);
  // The third argument is the starting value, which the field shows as "1.50" once built.
  t.setRange(-10.0f, 10.0f, 1.5f);
  static int entered;
  entered = 0;
  t.enteredCallback = [](VuThumbWheelText*, void*) { ++entered; };
  build(t, "upOffsetTWT");
  ASSERT_TRUE(window.show());
  EXPECT_EQ(fieldText(t.textField), "1.50");
  // The rows run in order on one widget, so a refused text shows what the row before it left:
  // after "50" is clamped to 10.00, the later rows all keep 10.00.
  struct Case {
    const char* typed;
    bool focusLoss;
    const char* shown;
    int value;
  } cases[] = {
      {"2.345", false, "2.35", 235},  // halves round up
      {"50", true, "10.00", 1000},    // clamped, and leaving the field enters it
      {"abc", false, "10.00", 1000},  // unreadable: the value is shown again
      {"", true, "10.00", 1000},     {"1e30", false, "10.00", 1000},
  };
  for (const Case& c : cases) {
    XmTextFieldSetString(t.textField, const_cast<char*>(c.typed));
    // Runs the field's callbacks directly, standing in for the Return key or a loss of focus.
    XtCallCallbacks(t.textField, c.focusLoss ? XmNlosingFocusCallback : XmNactivateCallback, nullptr);
    EXPECT_EQ(fieldText(t.textField), c.shown) << c.typed;
    EXPECT_EQ(t.fixedValue(), c.value) << c.typed;
    // The wheel must follow the value as well, not only the text.
    EXPECT_EQ(t.thumbWheel.position, t.thumbWheel.valueToPosition(c.value)) << c.typed;
  }
  // One call for each of the five rows: unreadable text also reports an entry.
  EXPECT_EQ(entered, 5);
  // No error box: the field answers for itself.
  pvtest::drain();
  EXPECT_EQ(XtNameToWidget(window.shell, "*errorBox"), nullptr);
  t.unclamped = true;
  XmTextFieldSetString(t.textField, const_cast<char*>("-1e30"));
  XtCallCallbacks(t.textField, XmNactivateCallback, nullptr);
  EXPECT_EQ(t.fixedValue(), INT_MIN);  // beyond int: the limit of its sign
}

TEST_F(VwThumbWheelTextGui, ScreenshotOfTheFloorOffsets) {
  const char* names[3] = {"rightOffsetTWT", "upOffsetTWT", "forwardOffsetTWT"};
  const char* labels[3] = {"X Offset:", "Y Offset:", "Z Offset:"};
  // Held by pointer, so the objects stay at their addresses when the vector grows.
  std::vector<std::unique_ptr<VwThumbWheelText>> rows;
  Widget above = nullptr;
  for (int i = 0; i < 3; ++i) {
    rows.emplace_back(new VwThumbWheelText(offsetSettings(labels[i])));
    rows.back()->scale = 10;
    rows.back()->shiftFactor = 100;
    // The three rows start at -5.00, 7.50 and 20.00, set before their widgets exist.
    rows.back()->setValue(float(i) * 12.5f - 5.0f);
    build(*rows.back(), names[i], above);
    above = rows.back()->form;
  }
  rows[1]->thumbWheel.showFrame(2);
  ASSERT_TRUE(window.show());
  EXPECT_EQ(fieldText(rows[2]->textField), "20.00");
  Dimension wheelWidth = 0;
  XtVaGetValues(rows[0]->thumbWheel.form, XmNwidth, &wheelWidth, nullptr);
  // The picture is 120 pixels wide, and the frame adds 2 on each side.
  EXPECT_EQ(wheelWidth, 124);  // the whole picture in its frame
  EXPECT_TRUE(pvtest::saveScreenshot(dpy, XtWindow(window.shell), "thumb_wheel_text"));
}
