/*
 * Keeps a Motif scale and a text field showing one number. The shared state is value_, an integer
 * that stands for value times 10^decimals when decimals is set, with toRaw and fromRaw converting
 * at the edges. Moving the scale goes through dragged and changed to value_, the text and then
 * changeHook; typing goes through commit to value_, the scale and the same hook. The program's
 * setters update both widgets, but of these only setRawValue can call the hook. Layout options
 * such as horizontal, title and columns must be set before create, which reads them once.
 */
#include "widgets/VwScaleText.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>

#include "widgets/VwResource.h"
#include "widgets/VwTextField.h"

float VwScaleText::reservedMinFloat() { return -FLT_MAX; }
float VwScaleText::reservedMaxFloat() { return FLT_MAX; }

int VwScaleText::toRaw(float x, int d) {
  if (x == -FLT_MAX) return reservedMinRaw();
  if (x == FLT_MAX) return reservedMaxRaw();
  // NaN fails the range test below and would come out as the reserved maximum, so it is caught
  // first.
  if (std::isnan(x)) return 0;
  // Rounds to the nearest step, halves upward: 1.234 with d = 2 gives floor(123.9) = 123, and -1.5
  // with d = 0 gives -1. A negative d skips scaling and rounding, and the cast drops the fraction.
  const float scaled = d >= 0 ? std::floor(std::pow(10.0f, float(d)) * x + 0.5f) : x;
  // Beyond int the cast is undefined: the reserved value of its sign.
  if (!(scaled > float(INT_MIN) && scaled < float(INT_MAX)))
    return scaled < 0 ? reservedMinRaw() : reservedMaxRaw();
  return int(scaled);
}

float VwScaleText::fromRaw(int raw, int d) {
  if (d < 0) return float(raw);
  // The reserved values are mapped before the division, so they come back as exactly the floats
  // toRaw accepts for them.
  if (raw == reservedMinRaw()) return -FLT_MAX;
  if (raw == reservedMaxRaw()) return FLT_MAX;
  return float(raw) / std::pow(10.0f, float(d));
}

// The order of creation follows the attachments: the scale is fastened to the text and the label,
// so both must exist before it. The form is returned for manage() to show.
Widget VwScaleText::create(Widget parent, const char* name, const VwArgList& args) {
  form = VwCreateWidgetArgs(XmCreateForm, parent, name, args);
  Pixel bg = 0;
  XtVaGetValues(form, XmNbackground, &bg, nullptr);
  VwArgList t;
  if (!columns.isNull()) t.add(XmNcolumns, columns.value());
  if (!textMarginHeight.isNull()) t.add(XmNmarginHeight, textMarginHeight.value());
  if (horizontal)
    t.attachForm("RT");
  else
    t.attachForm("BLR");
  t.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
  text = VwCreateManagedWidgetArgs(XmCreateTextField, form, "text", t);
  VwSetTextFieldEditable(text, true);
  XtAddCallback(text, XmNactivateCallback, activated, this);
  if (updateOnFocusLoss) XtAddCallback(text, XmNlosingFocusCallback, focusLost, this);
  // Without a label text no label widget is made; label then stays unset, and the scale fastens to
  // the form's edge instead.
  if (!labelText.isNull()) {
    VwArgList l;
    l.add(XmNlabelString, XtArgVal(l.addXmString(labelText.chars())));
    l.attachForm(horizontal ? "LTB" : "LRT");
    label = VwCreateManagedWidgetArgs(XmCreateLabel, form, "label", l);
  }
  VwArgList s;
  if (!title.isNull()) s.add(XmNtitleString, XtArgVal(s.addXmString(title.chars())));
  if (horizontal) {
    if (!scaleWidth.isNull()) s.add(XmNwidth, scaleWidth.value());
    s.add(XmNorientation, XmHORIZONTAL);
  } else {
    if (!scaleHeight.isNull()) s.add(XmNheight, scaleHeight.value());
    s.add(XmNorientation, XmVERTICAL);
  }
  s.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
  // With widenRange the scale stretches to take in the value: 120 in a range of 0 to 100 gives 0
  // to 120. Without it the bounds stay and the scale shows 100.
  const int lo = widenRange && value_ < minimum ? value_ : minimum;
  const int hi = widenRange && value_ > maximum ? value_ : maximum;
  // The larger step is 10 only when the range spans at least 10; a range of 0 to 9 uses 1.
  s.add(XmNminimum, lo).add(XmNmaximum, hi).add(XmNscaleMultiple, maximum - minimum > 9 ? 10 : 1);
  s.add(XmNvalue, std::min(std::max(value_, lo), hi)).add(XmNbackground, XtArgVal(bg));
  if (horizontal) {
    if (label)
      s.attachWidgetOffset("L", label, 5);
    else
      s.attachForm("L");
    s.attachWidgetOffset("R", text, 5).attachForm("T");
    if (!title.isNull())
      s.attachForm("B");
    else
      s.attachFormOffset("T", textMarginHeight.isNull() ? 7 : textMarginHeight.value() + 2);
  } else {
    if (label)
      s.attachWidgetOffset("T", label, 5);
    else
      s.attachForm("T");
    s.attachForm("R").attachWidgetOffset("B", text, 5);
  }
  scale = VwCreateManagedWidgetArgs(XmCreateScale, form, "scale", s);
  XtAddCallback(scale, XmNdragCallback, dragged, this);
  XtAddCallback(scale, XmNvalueChangedCallback, changed, this);
  return form;
}

void VwScaleText::manage() {
  // Both widgets are brought up to date before the form appears, so it never shows with an older
  // value.
  updateScale();
  writeText();
  if (form) XtManageChild(form);
}

void VwScaleText::unmanage() {
  if (form) XtUnmanageChild(form);
}

void VwScaleText::setSensitive(bool on) {
  // The text becomes read-only and not insensitive, while the scale is really disabled.
  if (text) VwSetTextFieldEditable(text, on);
  if (scale) XtSetSensitive(scale, on);
}

int VwScaleText::scaleValue() const {
  int v = 0;
  if (scale) XmScaleGetValue(scale, &v);
  return v;
}

void VwScaleText::updateScale() {
  if (!scale) return;
  const int lo = widenRange && value_ < minimum ? value_ : minimum;
  const int hi = widenRange && value_ > maximum ? value_ : maximum;
  // XmScale cannot hold a value outside its range: it gets the nearest
  // bound while value keeps what was set.
  XtVaSetValues(scale, XmNminimum, lo, XmNmaximum, hi, XmNvalue, std::min(std::max(value_, lo), hi), nullptr);
}

void VwScaleText::writeText() {
  if (!text) return;
  char buffer[64];
  if (decimals.isNull())
    snprintf(buffer, sizeof buffer, "%d", value_);
  else
    snprintf(buffer, sizeof buffer, "%.*f", decimals.value(), double(fromRaw(value_, decimals.value())));
  XmTextFieldSetString(text, buffer);
  // Puts the cursor at the end, so further typing appends to the number.
  XmTextFieldSetInsertionPosition(text, XmTextFieldGetLastPosition(text));
}

void VwScaleText::setValue(float v) {
  const int raw = toRaw(v, decimalsOr());
  // Compares in raw steps, so a change below the resolution does nothing: with one decimal, 2.01
  // and 2.04 are both 20.
  if (raw == value_) return;
  value_ = raw;
  updateScale();
  writeText();
}

void VwScaleText::setRawValue(int raw, bool notify) {
  if (raw != value_) {
    value_ = raw;
    updateScale();
    writeText();
  }
  if (notify) {
    // The flags are cleared first so that the hook sees neither a drag nor a loss of focus. It
    // runs even when the value did not change.
    dragging = fromFocusLoss = false;
    if (changeHook) changeHook(this, userData);
  }
}

void VwScaleText::setRange(int min, int max, int v) {
  minimum = min;
  maximum = max;
  // The value is kept as given, even outside the new bounds; only what the scale shows is limited.
  value_ = v;
  updateScale();
  writeText();
}

void VwScaleText::setFloatRange(float min, float max, float v) {
  const int d = decimalsOr();
  setRange(toRaw(min, d), toRaw(max, d), toRaw(v, d));
}

void VwScaleText::getRange(int* min, int* max, int* v) const {
  *min = minimum;
  *max = maximum;
  *v = value_;
}

void VwScaleText::getFloatRange(float* min, float* max, float* v) const {
  const float f = std::pow(10.0f, float(decimals.isNull() ? 0 : decimals.value()));
  *min = float(minimum) / f;
  *max = float(maximum) / f;
  *v = float(value_) / f;
}

float VwScaleText::roundToResolution(float x) const {
  const int d = decimals.isNull() ? 0 : decimals.value();
  char buffer[64];
  // Goes through the same text form that writeText produces, so the result equals the number a
  // user would read in the field: 1.234 with two decimals gives 1.23.
  snprintf(buffer, sizeof buffer, "%.*f", d, double(fromRaw(toRaw(x, d), d)));
  return float(strtod(buffer, nullptr));
}

void VwScaleText::dragged(Widget, XtPointer client, XtPointer call) {
  auto* s = static_cast<VwScaleText*>(client);
  auto* cbs = static_cast<XmScaleCallbackStruct*>(call);
  // The first callback of a drag calls dragHook once, before value_ changes, so the hook can still
  // read the value from before the drag.
  if (!s->dragging) {
    s->dragging = true;
    if (s->dragHook) s->dragHook(s, s->userData, call);
  }
  s->value_ = cbs ? cbs->value : s->scaleValue();
  s->fromFocusLoss = false;
  s->writeText();
  if (s->changeHook) s->changeHook(s, s->userData);
}

void VwScaleText::changed(Widget, XtPointer client, XtPointer call) {
  auto* s = static_cast<VwScaleText*>(client);
  auto* cbs = static_cast<XmScaleCallbackStruct*>(call);
  s->dragging = s->fromFocusLoss = false;
  const int v = cbs ? cbs->value : s->scaleValue();
  // At the end of a drag value_ already holds this number, so changeHook is not called a second
  // time. A move without a drag, such as a click in the trough, does pass here.
  if (v != s->value_) {
    s->value_ = v;
    s->writeText();
    if (s->changeHook) s->changeHook(s, s->userData);
  }
  // Takes back a widened range once the value has returned: from 120 to 80 in a range of 0 to 100,
  // the upper bound becomes 100 again. This waits for the end of the drag, so the bounds do not
  // shift under the pointer.
  if (s->widenRange) s->updateScale();
}

void VwScaleText::activated(Widget, XtPointer client, XtPointer) {
  static_cast<VwScaleText*>(client)->commit(false);
}
void VwScaleText::focusLost(Widget, XtPointer client, XtPointer) {
  static_cast<VwScaleText*>(client)->commit(true);
}

void VwScaleText::commit(bool fromFocus) {
  dragging = false;
  // Set before any hook runs, so a hook can tell a loss of focus from Return.
  fromFocusLoss = fromFocus;
  bool ok;
  if (decimals.isNull()) {
    int v = 0;
    // A whole number is read against the bounds themselves, even with widenRange.
    ok = VwGetTextFieldInt(text, "", &v, minimum, maximum);
    if (ok) {
      value_ = v;
      updateScale();
      if (changeHook) changeHook(this, userData);
    }
  } else {
    float f = 0;
    // Accepts the full float range and limits the number afterwards, so 150 in a range of 0 to 100
    // becomes 100 instead of being refused. With widenRange it stays 150.
    ok = VwGetTextFieldFloat(text, "", &f, -FLT_MAX, FLT_MAX);
    if (ok) {
      const int d = decimals.value();
      if (!widenRange) f = std::min(std::max(f, fromRaw(minimum, d)), fromRaw(maximum, d));
      value_ = toRaw(f, d);
      updateScale();
      // Limiting and rounding may have changed the number, so the field is rewritten to show what
      // was stored.
      writeText();
      if (changeHook) changeHook(this, userData);
    }
  }
  if (!ok) {
    XBell(XtDisplay(text), 100);
    // A refused entry leaves value_ alone, and the text goes back to it.
    writeText();
  }
  // Runs after a refused entry too, and after a loss of focus as well as Return.
  if (activateHook) activateHook(this, userData);
}
