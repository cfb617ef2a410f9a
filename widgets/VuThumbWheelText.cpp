/*
 * Holds a number as a fixed-point integer and keeps the wheel and the text field in agreement with
 * it. Typed text arrives in textEntered, turning in wheelDragged, and the program's own changes in
 * setFixedValue, to which the other setters lead. Without decimals the integer is the number
 * itself; with them it is the number times that power of ten. dragBase is the wheel value from
 * which the next drag step is measured.
 */
#include "widgets/VuThumbWheelText.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
// floor(x) within int: beyond it the limit of its sign, NaN 0.
int clampedFloor(double x) {
  if (std::isnan(x)) return 0;
  const double f = std::floor(x);
  if (f <= double(INT_MIN)) return INT_MIN;
  if (f >= double(INT_MAX)) return INT_MAX;
  return int(f);
}
}  // namespace

VuThumbWheelText::VuThumbWheelText(const VuThumbWheelTextSettings& s)
    : label(s.label),
      columns(s.columns),
      width(s.width),
      updateOnFocusLoss(s.updateOnFocusLoss),
      decimals(s.decimals) {}

// The volatile write keeps the compiler from dropping a store into an object whose life is ending.
VuThumbWheelText::~VuThumbWheelText() { *static_cast<volatile long long*>(&marker) = 0; }

int VuThumbWheelText::toFixed(float f) const {
  // The two extremes mean no limit and survive the trip through fromFixed unchanged. Other numbers
  // are scaled and rounded: with 2 decimals, 1.5 becomes 150.
  if (f == -FLT_MAX) return INT_MIN;
  if (f == FLT_MAX) return INT_MAX;
  const float scaled = std::pow(10.0f, float(decimalsOrZero())) * f;
  return clampedFloor(double(scaled) + 0.5);
}

float VuThumbWheelText::fromFixed(int i) const {
  if (i == INT_MIN) return -FLT_MAX;
  if (i == INT_MAX) return FLT_MAX;
  const int d = decimalsOrZero();
  return d ? float(i) / std::pow(10.0f, float(d)) : float(i);
}

// The value is stored as given, even outside minimum and maximum, and no callback runs. Before the
// widgets exist it is only remembered; refresh can show it later.
void VuThumbWheelText::setFixedValue(int v) {
  value_ = dragBase = v;
  if (isCreated()) {
    wheel().position = wheel().valueToPosition(value_);
    showValue(value_);
  }
}

void VuThumbWheelText::setValue(float v) { setFixedValue(toFixed(v)); }

void VuThumbWheelText::setFixedRange(int min, int max, int v) {
  minimum = min;
  maximum = max;
  setFixedValue(v);
}

void VuThumbWheelText::setRange(float min, float max, float v) {
  setFixedRange(toFixed(min), toFixed(max), toFixed(v));
}

void VuThumbWheelText::refresh() {
  wheel().position = wheel().valueToPosition(value_);
  showValue(value_);
}

void VuThumbWheelText::showValue(int i) {
  char text[64];
  if (decimals.isNull()) {
    snprintf(text, sizeof text, "%d", i);
  } else {
    const float x = fromFixed(i);
    if (wholeSteps)
      snprintf(text, sizeof text, "%d", clampedFloor(double(x) + 0.5));
    else
      snprintf(text, sizeof text, "%.*f", decimalsOrZero(), double(x));
  }
  setText(text);
}

bool VuThumbWheelText::roundToDisplay(float x, float* out) const {
  char text[128];
  snprintf(text, sizeof text, "%.*f", decimalsOrZero(), double(x));
  *out = float(strtod(text, nullptr));
  return true;
}

void VuThumbWheelText::textEntered() {
  if (decimals.isNull()) {
    int n = 0;
    if (!readInt(&n)) {
      showValue(value_);
    } else {
      if (!unclamped) {
        if (n < minimum) n = minimum;
        if (n > maximum) n = maximum;
      }
      wheel().position = wheel().valueToPosition(n);
      value_ = dragBase = n;
      showValue(value_);
      if (valueChangedCallback) valueChangedCallback(this, valueChangedData);
    }
  } else {
    float x = 0;
    if (!readFloat(&x)) {
      showValue(value_);
    } else {
      if (!unclamped) {
        // Compared as floats, because an open limit comes out of fromFixed as the largest float of
        // its sign.
        if (x < fromFixed(minimum)) x = fromFixed(minimum);
        if (x > fromFixed(maximum)) x = fromFixed(maximum);
      }
      const int f = toFixed(x);
      wheel().position = wheel().valueToPosition(f);
      value_ = dragBase = f;
      showValue(value_);
      if (valueChangedCallback) valueChangedCallback(this, valueChangedData);
    }
  }
  // Runs after unreadable input too, when the old value was put back and no change was reported.
  if (enteredCallback) enteredCallback(this, enteredData);
}

void VuThumbWheelText::wheelDragged(int w, bool shift, bool control, bool alt) {
  const float product = float((long long)w - dragBase) * scale;
  const int n = clampedFloor(double(product) + 0.5);
  double step = 1.0;
  // One step is then a whole unit: 100 in fixed point with 2 decimals.
  if (!decimals.isNull() && wholeSteps) step = std::floor(std::pow(10.0, decimalsOrZero()) + 0.5);
  // A factor applies when its key is held alone; with both keys, or with Alt, the step stays as it
  // is.
  if (shift && !control && !alt)
    step *= shiftFactor;
  else if (control && !shift && !alt)
    step *= controlFactor;
  // In 64 bits, then within int.
  long long result = (long long)value_ + clampedFloor(step * n + 0.5);
  // The base advances by the wheel travel used up, so slow turning is not lost. With scale 0.25
  // and base 0, wheel value 1 gives n = 0 and leaves the base; wheel value 2 gives n = 1 and moves
  // it to 4.
  if (scale != 0) dragBase = clampedFloor(double(dragBase) + std::floor(double(float(n) / scale)));
  const int saved = value_;
  // A value already outside the limits is not pulled in, but it cannot go further out. With
  // minimum 0 and value -5, a result of -8 becomes -5, while -3 stands.
  if (saved < minimum) {
    if (result < saved) result = saved;
  } else if (result < minimum) {
    result = minimum;
  }
  if (saved > maximum) {
    if (result > saved) return;
  } else if (result > maximum) {
    result = maximum;
  }
  if (result > INT_MAX) result = INT_MAX;
  if (result < INT_MIN) result = INT_MIN;
  if (int(result) == saved) return;
  value_ = int(result);
  showValue(value_);
  if (valueChangedCallback) valueChangedCallback(this, valueChangedData);
}

void VuThumbWheelText::wheelPressed() {
  if (pressCallback) pressCallback(this, pressData);
}

void VuThumbWheelText::wheelReleased() {
  // Snaps to a whole number, 2.4 to 2, and through setValue also resets the drag base and the
  // wheel position before the release is reported.
  if (!decimals.isNull() && wholeSteps) setValue(std::floor(value() + 0.5f));
  if (releaseCallback) releaseCallback(this, releaseData);
}
