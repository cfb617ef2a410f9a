// The thumb wheel with text without a display: steps, factors, whole steps,
// clamping and fixed-point limits.
#include "widgets/VuThumbWheelText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>

namespace {

// The display hooks do nothing, so just the wheel's arithmetic takes part in these tests.
class Wheel : public VuThumbWheel {
 public:
  void setHomeVisible(bool) override {}
  void setPointerVisible(bool) override {}
  void warpPointer(int, int) override {}
  void showFrame(int) override {}
};

class Field : public VuThumbWheelText {
 public:
  // settings() is static because it runs before the base class exists. The wheel is set in the
  // body, since w is built after the base; its equal ends leave it without limits.
  explicit Field(int decimals) : VuThumbWheelText(settings(decimals)) { w.minimum = w.maximum = 1; }
  static VuThumbWheelTextSettings settings(int d) {
    VuThumbWheelTextSettings s;
    // A negative argument keeps the default decimals, with which a typed "50" is the fixed value
    // 50.
    if (d >= 0) s.decimals = d;
    return s;
  }
  bool isCreated() const override { return true; }
  VuThumbWheel& wheel() override { return w; }
  void setText(const VtStr& t) override { text = t.chars(); }
  bool readInt(int* out) override { return VtStr(typed.c_str()).toInt(out); }
  bool readFloat(float* out) override { return VtStr(typed.c_str()).toFloat(out); }
  Wheel w;
  // Output goes to text and input comes from typed, so a test can see the field rewritten after a
  // bad entry.
  std::string text, typed;
};

}  // namespace

TEST(VuThumbWheelText, StepsAndFactors) {
  Field f(2);
  // One wheel unit moves the fixed value by 10, or 0.10 at two decimals. wheelDragged() takes the
  // wheel's value, not a distance: going from 1 to 2 with Shift adds 1 x 10 x 100 = 1000, or
  // 10.00.
  f.scale = 10;
  f.shiftFactor = 100;
  f.setValue(0);
  f.wheelDragged(1, false, false, false);
  EXPECT_EQ(f.text, "0.10");
  f.wheelDragged(2, true, false, false);
  EXPECT_EQ(f.text, "10.10");
  f.wheelDragged(3, false, true, false);  // Control with factor 1: the plain step
  EXPECT_EQ(f.text, "10.20");
}

TEST(VuThumbWheelText, WholeStepsRoundAtRelease) {
  Field f(2);
  f.wholeSteps = true;
  f.setValue(0.4f);  // the wheel stands at 40, its base
  // One wheel unit adds a whole 1.00, so 40 becomes 140. The text already shows the rounded 1,
  // while the fixed value keeps its fraction until the release.
  f.wheelDragged(41, false, false, false);
  EXPECT_EQ(f.fixedValue(), 140);
  EXPECT_EQ(f.text, "1");
  f.wheelReleased();
  EXPECT_EQ(f.fixedValue(), 100);
}

TEST(VuThumbWheelText, TypedValuesClampUnlessUnclamped) {
  Field f(-1);
  f.setFixedRange(0, 10, 5);
  f.typed = "50";
  f.textEntered();
  EXPECT_EQ(f.fixedValue(), 10);
  EXPECT_EQ(f.text, "10");
  // The same typed text is entered again, so the flag alone makes the difference between 10 and
  // 50.
  f.unclamped = true;
  f.textEntered();
  EXPECT_EQ(f.fixedValue(), 50);
  f.typed = "x";
  f.textEntered();
  EXPECT_EQ(f.fixedValue(), 50);
  EXPECT_EQ(f.text, "50");
}

TEST(VuThumbWheelText, BelowTheMinimumDragsUpOnly) {
  Field f(-1);
  f.setFixedRange(10, 20, 10);
  f.setFixedValue(3);  // set by the program below the range
  // Dragging down neither lowers the value further nor lifts it to the minimum of 10.
  f.wheelDragged(-5, false, false, false);
  EXPECT_EQ(f.fixedValue(), 3);
  f.wheelDragged(2, false, false, false);
  EXPECT_GT(f.fixedValue(), 3);
}

TEST(VuThumbWheelText, FixedPointLimitsNeverOverflow) {
  Field f(2);
  // Converting a float outside int's range is undefined in C++, so the limits must be applied
  // before the conversion.
  EXPECT_EQ(f.toFixed(-FLT_MAX), INT_MIN);
  EXPECT_EQ(f.toFixed(FLT_MAX), INT_MAX);
  EXPECT_EQ(f.toFixed(1e30f), INT_MAX);
  EXPECT_EQ(f.toFixed(-1e30f), INT_MIN);
  // INT_MAX maps back to FLT_MAX rather than to 21474836.47, so an unlimited maximum survives the
  // round trip.
  EXPECT_EQ(f.fromFixed(INT_MAX), FLT_MAX);
  f.scale = 1e30f;
  f.setFixedValue(0);
  f.wheelDragged(1000000, false, false, false);  // the result stays within int
  EXPECT_EQ(f.fixedValue(), INT_MAX);
}
