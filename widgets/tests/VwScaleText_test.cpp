// The scale with a text field: fixed-point conversions without a display,
// then the widgets with typed values, drags and widened ranges.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwScaleText.h"

#include <Xm/MessageB.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>

#include <cfloat>
#include <string>

#include "GuiProbe.h"
#include "testsupport/XtTestApp.h"

TEST(VwScaleTextRaw, ConversionsAndReservedValues) {
  // Raw values are scaled by ten to the number of decimals and rounded to the nearest: 1.234 is
  // 123.4 and gives 123, 1.235 is 123.5 and gives 124.
  EXPECT_EQ(VwScaleText::toRaw(1.234f, 2), 123);
  EXPECT_EQ(VwScaleText::toRaw(1.235f, 2), 124);
  // 536870911, or 2^29 - 1, and its negative stand for "no limit". They are not scaled by the
  // decimals and turn back into FLT_MAX and -FLT_MAX.
  EXPECT_EQ(VwScaleText::toRaw(-FLT_MAX, 2), -536870911);
  EXPECT_EQ(VwScaleText::toRaw(FLT_MAX, -1), 536870911);
  EXPECT_EQ(VwScaleText::fromRaw(536870911, 2), FLT_MAX);
  EXPECT_EQ(VwScaleText::fromRaw(-536870911, 1), -FLT_MAX);
  // Beyond int: the reserved value of the sign, never an undefined cast.
  EXPECT_EQ(VwScaleText::toRaw(1e30f, 2), 536870911);
  EXPECT_EQ(VwScaleText::toRaw(-1e30f, 0), -536870911);
  // 3e9 is above the largest 32-bit int, 2147483647, even without any scaling.
  EXPECT_EQ(VwScaleText::toRaw(3e9f, -1), 536870911);
  // Negative decimals do not divide the value: 42 stays 42.
  EXPECT_EQ(VwScaleText::toRaw(42.0f, -1), 42);
}

class VwScaleTextGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    dog = pvtest::watchdog(window.form);
  }
  void TearDown() override { XtRemoveTimeOut(dog); }
  std::string shown() {
    char* t = XmTextFieldGetString(s.text);
    std::string r = t;
    XtFree(t);
    return r;
  }
  // Only for resources of type int, since XtVaGetValues writes through the pointer in the
  // resource's own size.
  int scaleResource(const char* name) {
    int v = 0;
    XtVaGetValues(s.scale, name, &v, nullptr);
    return v;
  }
  pvtest::TestWindow window{300, 100};
  VwScaleText s;
  XtIntervalId dog = 0;
};

TEST_F(VwScaleTextGui, DecimalValuesTypedAndSet) {
  s.decimals = 2;
  s.create(window.form, "sizeScale");
  s.manage();
  s.setValue(1.234f);
  EXPECT_EQ(s.rawValue(), 123);
  EXPECT_EQ(shown(), "1.23");
  // setRange() takes raw units, so with two decimals 0 to 1000 means 0.00 to 10.00, and 123 is
  // 1.23.
  s.setRange(0, 1000, 123);
  XmTextFieldSetString(s.text, const_cast<char*>("1.235"));
  // commit() reads the typed text, rounds it to a raw value and writes that back: 1.235 becomes
  // 124 and is shown as "1.24".
  s.commit(false);
  EXPECT_EQ(s.rawValue(), 124);
  EXPECT_EQ(shown(), "1.24");
  // The open float range has to reach the scale as the two reserved raw values, so that reading it
  // back gives no limit again.
  s.setFloatRange(-FLT_MAX, FLT_MAX, 0);
  int lo = 0, hi = 0, v = 0;
  s.getRange(&lo, &hi, &v);
  EXPECT_EQ(lo, -536870911);
  EXPECT_EQ(hi, 536870911);
  EXPECT_EQ(VwScaleText::fromRaw(lo, 2), -FLT_MAX);
}

TEST_F(VwScaleTextGui, WidenedRangeAndRefusedIntegers) {
  s.create(window.form, "qualityScaleText");
  s.manage();
  s.widenRange = true;
  // Widening stretches only the scale widget, to 150; the maximum that was asked for stays 100.
  s.setRange(0, 100, 150);
  EXPECT_EQ(scaleResource(XmNmaximum), 150);
  EXPECT_EQ(s.maximum, 100);
  s.widenRange = false;
  s.setRange(0, 100, 150);
  EXPECT_EQ(scaleResource(XmNmaximum), 100);
  EXPECT_EQ(s.value(), 150.0f);  // kept; the scale shows its nearest bound
  // A valid value is set again so that the refusal below has something to return to.
  s.setRange(0, 100, 40);
  static int activations;
  activations = 0;
  s.activateHook = [](VwScaleText*, void*) { ++activations; };
  // 101 is one above the maximum. The refusal restores both the text and the raw value to 40, yet
  // the activate hook still runs once.
  XmTextFieldSetString(s.text, const_cast<char*>("101"));
  std::string message;
  pvtest::answerBox(XtParent(s.text), "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
  s.commit(false);
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(shown(), "40");
  EXPECT_EQ(s.rawValue(), 40);
  EXPECT_EQ(activations, 1);
}

TEST_F(VwScaleTextGui, DragsAndScaleMultiple) {
  static int drags, changes;
  drags = changes = 0;
  s.dragHook = [](VwScaleText*, void*, void*) { ++drags; };
  s.changeHook = [](VwScaleText*, void*) { ++changes; };
  s.create(window.form, "dragScale");
  s.manage();
  EXPECT_EQ(scaleResource(XmNscaleMultiple), 10);
  // The callbacks are called directly with a hand-filled structure, since the handlers take reason
  // and value from it and no real pointer drag takes place.
  XmScaleCallbackStruct cbs = {};
  cbs.reason = XmCR_DRAG;
  for (int v : {5, 6, 7}) {
    cbs.value = v;
    XtCallCallbacks(s.scale, XmNdragCallback, &cbs);
  }
  cbs.reason = XmCR_VALUE_CHANGED;
  XtCallCallbacks(s.scale, XmNvalueChangedCallback, &cbs);  // same value: no change
  // Three drags in a row without the event loop give one drag hook call, while the change hook
  // runs for each of 5, 6 and 7. The final 7 is no new value and adds nothing.
  EXPECT_EQ(drags, 1);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(shown(), "7");
  VwScaleText small;
  small.maximum = 9;
  small.create(window.form, "smallScale");
  int multiple = 0;
  XtVaGetValues(small.scale, XmNscaleMultiple, &multiple, nullptr);
  // A tenth of 9 truncates to 0 in integers, and a multiple of 0 would not move the scale, so 1 is
  // the least it may be.
  EXPECT_EQ(multiple, 1);
}
