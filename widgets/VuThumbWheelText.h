#pragma once
// The value model of a thumb wheel with a text field, without Motif:
// integers or fixed-point numbers, typed or turned with steps scaled by a
// factor (larger while Shift or Control is held), optionally limited.
#include <climits>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "widgets/VuThumbWheel.h"

struct VuThumbWheelTextSettings {
  VtStr label;
  VtNullable<int> columns;
  VtNullable<int> width;
  VtNullable<int> decimals;
  bool updateOnFocusLoss = false;
};

class VuThumbWheelText {
 public:
  typedef void (*Callback)(VuThumbWheelText* t, void* clientData);
  static constexpr long long kMarker = 16773411;

  explicit VuThumbWheelText(const VuThumbWheelTextSettings& s);
  virtual ~VuThumbWheelText();
  virtual bool isCreated() const = 0;
  virtual VuThumbWheel& wheel() = 0;
  virtual void setText(const VtStr& text) = 0;
  virtual bool readInt(int* out) = 0;
  virtual bool readFloat(float* out) = 0;

  int decimalsOrZero() const { return decimals.isNull() ? 0 : decimals.value(); }
  // Fixed point: -FLT_MAX and +FLT_MAX give INT_MIN and INT_MAX; beyond int
  // (and NaN) the limit of its sign, never an undefined cast.
  int toFixed(float f) const;
  float fromFixed(int i) const;
  float value() const { return fromFixed(value_); }
  int fixedValue() const { return value_; }
  void setValue(float v);
  void setFixedValue(int v);
  void setRange(float min, float max, float v);
  void setFixedRange(int min, int max, int v);
  void refresh();
  void showValue(int i);
  bool roundToDisplay(float x, float* out) const;
  // The reactions to typing and to the wheel.
  void textEntered();
  void wheelDragged(int wheelValue, bool shift, bool control, bool alt);
  void wheelPressed();
  void wheelReleased();

  VtStr label;
  VtNullable<int> columns;
  VtNullable<int> width;
  bool updateOnFocusLoss;
  long long marker = kMarker;
  int minimum = INT_MIN;
  int maximum = INT_MAX;
  int dragBase = 0;
  bool unclamped = false;
  float scale = 1.0f;
  float shiftFactor = 1.0f;
  float controlFactor = 1.0f;
  VtNullable<int> decimals;
  bool wholeSteps = false;
  Callback enteredCallback = nullptr, pressCallback = nullptr, releaseCallback = nullptr,
           valueChangedCallback = nullptr;
  void* enteredData = nullptr;
  void* pressData = nullptr;
  void* releaseData = nullptr;
  void* valueChangedData = nullptr;

 private:
  int value_ = 0;
};
