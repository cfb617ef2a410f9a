#pragma once
// A slider coupled with a text field: dragging updates the text, a typed
// number moves the slider. Integer values, or fixed-point values with a
// count of decimals stored as scaled integers.
#include <X11/Intrinsic.h>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "widgets/VwArgList.h"

class VwScaleText {
 public:
  typedef void (*DragHook)(VwScaleText* s, void* userData, void* callData);
  typedef void (*Hook)(VwScaleText* s, void* userData);

  static int reservedMinRaw() { return -536870911; }
  static int reservedMaxRaw() { return 536870911; }
  static float reservedMinFloat();
  static float reservedMaxFloat();
  // Float to raw for decimals d (none: -1): floor(10^d x + 0.5), range-checked
  // before the cast; beyond the raw range (and at the float limits) the
  // reserved value of its sign; NaN gives 0.
  static int toRaw(float x, int decimals);
  static float fromRaw(int raw, int decimals);

  VwScaleText() = default;
  Widget create(Widget parent, const char* name, const VwArgList& args = VwArgList());
  void manage();
  void unmanage();
  void setSensitive(bool on);
  int scaleValue() const;
  float value() const { return fromRaw(value_, decimalsOr()); }
  int rawValue() const { return value_; }
  void setValue(float v);
  void setRawValue(int raw, bool notify);
  void setRange(int min, int max, int v);
  void setFloatRange(float min, float max, float v);
  void getRange(int* min, int* max, int* v) const;
  void getFloatRange(float* min, float* max, float* v) const;
  float roundToResolution(float x) const;
  // Text commit, as Return in the field does.
  void commit(bool fromFocus);

  Widget form = nullptr, label = nullptr, scale = nullptr, text = nullptr;
  VtStr labelText;
  VtStr title;
  bool updateOnFocusLoss = false;
  bool widenRange = false;
  int minimum = 0, maximum = 100;
  bool horizontal = true;
  VtNullable<int> scaleWidth, scaleHeight, decimals, columns, textMarginHeight;
  bool dragging = false;
  bool fromFocusLoss = false;
  DragHook dragHook = nullptr;
  Hook activateHook = nullptr;
  Hook changeHook = nullptr;
  void* userData = nullptr;

 private:
  int decimalsOr() const { return decimals.isNull() ? -1 : decimals.value(); }
  void updateScale();
  void writeText();
  static void dragged(Widget, XtPointer, XtPointer);
  static void changed(Widget, XtPointer, XtPointer);
  static void activated(Widget, XtPointer, XtPointer);
  static void focusLost(Widget, XtPointer, XtPointer);
  int value_ = 0;
};
