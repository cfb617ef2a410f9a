/*
 * Builds the floor settings window and carries its values to and from a VagFloor. Each size lives
 * in a scale, which the readers and applyTo() query; the text field beside it is a second way in,
 * and a valid number there overwrites the scale whenever onChange() runs. The changed callback
 * passes no values, so its receiver fetches them through applyTo() or the readers. setFrom() moves
 * the scales but leaves the text alone, and show() copies scales to text, so the dialog is to be
 * filled before it is shown.
 */
#include "windows/motif/VagwFloorDialog.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "scene/VagFloor.h"
#include "widgets/VwResource.h"
#include "widgets/VwTextField.h"

namespace {

VuThumbWheelTextSettings offsetSettings(const char* label) {
  VuThumbWheelTextSettings s;
  s.label = label;
  s.columns = 10;
  s.decimals = 2;
  return s;
}

// The insertion position moves to the end, so further typing appends to the number.
void showInt(Widget text, int value) {
  VwSetTextFieldString(text, std::to_string(value).c_str());
  XmTextFieldSetInsertionPosition(text, XmTextFieldGetLastPosition(text));
}

int scaleValue(Widget scale) {
  int v = 0;
  XmScaleGetValue(scale, &v);
  return v;
}

// The whole trimmed text as a base-10 integer within 1..maximum.
bool parseSize(Widget text, int maximum, int* out) {
  // The result is written only on success, so a caller's variable keeps its value when the text is
  // refused.
  VtStr t;
  VwGetTextFieldString(t, text);
  std::string s = t.isNull() ? "" : t.chars();
  const size_t a = s.find_first_not_of(" \t\n");
  // Empty or blank text has to leave here, because substr() throws when given npos as its start.
  if (a == std::string::npos) return false;
  s = s.substr(a, s.find_last_not_of(" \t\n") - a + 1);
  char* end = nullptr;
  // strtol() sets errno on overflow but does not clear it on success, so an earlier error would
  // otherwise reject a good number.
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  // The number must reach the end of the text, so "12ft" and "3.5" are refused instead of being
  // cut to 12 and 3. With a maximum of 250, 250 passes and 251 fails.
  if (errno || *end || v < 1 || v > maximum) return false;
  *out = int(v);
  return true;
}

// Truncated; NaN and values below 1 give 1, values above the maximum give it.
int scaleInRange(float v, int maximum) {
  // The negated test also catches NaN, for which v >= 1 is false; converting NaN to int would be
  // undefined.
  if (!(v >= 1)) return 1;
  // Compared as floats before the conversion, since a value too large for int could not be
  // converted first and clamped afterwards.
  if (v > float(maximum)) return maximum;
  return int(v);
}

}  // namespace

VagwFloorDialog::VagwFloorDialog()
    : rightOffsetControl(offsetSettings("X Offset:")),
      upOffsetControl(offsetSettings("Y Offset:")),
      forwardOffsetControl(offsetSettings("Z Offset:")) {
  setTitle("Floor Preferences");
  setButtons(3);
  setModal(false);
  setGrowResizePolicy();
}

VagwFloorDialog::~VagwFloorDialog() = default;

// Refused text is replaced by the scale's number, so field and scale agree whichever way this
// returns.
bool VagwFloorDialog::validate(Widget text, Widget scale, int maximum) {
  int v = 0;
  if (!parseSize(text, maximum, &v)) {
    showInt(text, scaleValue(scale));
    return false;
  }
  // XmScaleSetValue() runs no callbacks, so this does not come back through scaleMoved().
  XmScaleSetValue(scale, v);
  return true;
}

// Both fields are read whatever the change was, so a number typed without Enter is taken along
// with the next toggle or colour change. The results can be ignored: a refused field already shows
// its scale's value again.
void VagwFloorDialog::onChange() {
  validate(surfaceText, surfaceScale, 1000);
  validate(gridText, gridScale, 250);
  if (changedCallback) changedCallback(this, changedData);
}

// Serves both fields, so the activated widget selects the scale and the limit. Refused text is
// reset without a report, since no setting has changed.
void VagwFloorDialog::textActivated() {
  Widget text = callbackWidget();
  if (validate(text, text == surfaceText ? surfaceScale : gridScale, text == surfaceText ? 1000 : 250))
    onChange();
}

void VagwFloorDialog::scaleMoved() {
  Widget scale = callbackWidget();
  const auto* cbs = static_cast<XmScaleCallbackStruct*>(callData());
  const int value = cbs ? cbs->value : scaleValue(scale);
  // The text must be written before onChange(), which reads it back into the scale. Dragging from
  // 20 to 35 with "20" still in the field would pull the slider back to 20.
  showInt(scale == surfaceScale ? surfaceText : gridText, value);
  if (cbs) XmScaleSetValue(scale, value);
  onChange();
}

// With a null "above" the frame starts at the parent's top, and with a null title it gets no
// label.
Widget VagwFloorDialog::frame(Widget parent, const char* name, const char* titleName, const char* title,
                              Widget above, int offset) {
  VwArgList args;
  args.attachForm("LR");
  if (above)
    args.attachWidgetOffset("T", above, offset);
  else
    args.attachForm("T");
  Widget f = VwCreateManagedWidgetArgs(XmCreateFrame, parent, name, args);
  if (title) {
    VwArgList l;
    l.add(XmNlabelString, XtArgVal(l.addXmString(title))).add(XmNchildType, XmFRAME_TITLE_CHILD);
    VwCreateManagedWidgetArgs(XmCreateLabel, f, titleName, l);
  }
  return f;
}

// The prefix names the widgets: "grid" gives gridScaleForm, gridText and gridScale. The maximum
// has to match the limit that onChange() and textActivated() use for the same field, or accepted
// text could lie outside the scale's range.
Widget VagwFloorDialog::sizeRow(Widget parent, const char* prefix, const char* title, int maximum,
                                int multiple, Widget above, Widget* text, Widget* scale) {
  const std::string p = prefix;
  VwArgList formArgs;
  formArgs.attachForm("LRB").attachWidgetOffset("T", above, VwCompactLayout ? 5 : 10);
  Widget form = VwCreateManagedWidgetArgs(XmCreateForm, parent, (p + "ScaleForm").c_str(), formArgs);
  VwArgList t;
  t.add(XmNcolumns, 7).attachForm("R");
  *text = VwCreateManagedWidgetArgs(XmCreateTextField, form, (p + "Text").c_str(), t);
  VwSetTextFieldEditable(*text, true);
  addCallback(*text, XmNactivateCallback, &VagwFloorDialog::textActivated);
  VwArgList s;
  s.add(XmNtitleString, XtArgVal(s.addXmString(title))).add(XmNorientation, XmHORIZONTAL);
  s.add(XmNminimum, 1).add(XmNmaximum, maximum).add(XmNscaleMultiple, multiple).add(XmNvalue, 1);
  // The scale ends at the text field's left side, which is why the field is created first.
  s.attachForm("L").attachWidgetOffset("R", *text, 5);
  *scale = VwCreateManagedWidgetArgs(XmCreateScale, form, (p + "Scale").c_str(), s);
  addCallback(*scale, XmNvalueChangedCallback, &VagwFloorDialog::scaleMoved);
  // The drag callback reports while the slider is still moving; the value-changed callback covers
  // the finished move.
  addCallback(*scale, XmNdragCallback, &VagwFloorDialog::scaleMoved);
  return form;
}

void VagwFloorDialog::offsetControl(VwThumbWheelText& control, Widget parent, const char* name,
                                    Widget above) {
  control.scale = 10;
  control.shiftFactor = 100;
  control.controlFactor = 1;
  // The starting zero is set before the callback is installed, so it cannot reach onChange().
  control.setValue(0);
  control.valueChangedData = this;
  control.valueChangedCallback = [](VuThumbWheelText*, void* d) {
    static_cast<VagwFloorDialog*>(d)->onChange();
  };
  VwArgList args;
  args.attachForm("L");
  if (above)
    args.attachWidget("T", above);
  else
    args.attachForm("T");
  control.create(parent, name, args);
  control.manage();
}

void VagwFloorDialog::createContents(Widget area) {
  // The table holds the addresses of the member widgets, so one loop can build both groups and
  // store each result in its own field.
  struct Part {
    const char *prefix, *titleName, *title, *toggleName, *scaleTitle, *chooserTitle;
    int maximum, multiple;
    Widget *toggle, *scaleForm, *text, *scale;
    VgwColorSwatch* colour;
  } parts[] = {
      {"surface", "surfaceLabel", "Surface", "displaySurfaceToggle", "Size (Feet)", "Surface Color", 1000, 10,
       &surfaceToggle, &surfaceScaleForm, &surfaceText, &surfaceScale, &surfaceColourButton},
      {"grid", "gridLabel", "Grid", "displayGridToggle", "Spacing (Inches)", "Grid Color", 250, 12,
       &gridToggle, &gridScaleForm, &gridText, &gridScale, &gridColourButton}};
  Widget above = nullptr;
  for (const Part& part : parts) {
    const std::string p = part.prefix;
    Widget f =
        frame(area, (p + "Frame").c_str(), part.titleName, part.title, above, VwCompactLayout ? 5 : 10);
    Widget inner = VwCreateManagedWidgetArgs(XmCreateForm, f, (p + "Form").c_str(), VwArgList());
    VwArgList topArgs;
    topArgs.attachForm("LRT");
    Widget top = VwCreateManagedWidgetArgs(XmCreateForm, inner, (p + "TopForm").c_str(), topArgs);
    VwArgList t;
    t.add(XmNlabelString, XtArgVal(t.addXmString("Display"))).add(XmNset, True).attachForm("LT");
    *part.toggle = VwCreateManagedWidgetArgs(XmCreateToggleButton, top, part.toggleName, t);
    addCallback(*part.toggle, XmNvalueChangedCallback, &VagwFloorDialog::toggled);
    part.colour->setButtonLabel("Color...");
    part.colour->showsColor = false;
    part.colour->setDialogTitle(part.chooserTitle);
    part.colour->callbackData = this;
    part.colour->colorChangedCallback = [](VgwColorSwatch*, void* d) {
      static_cast<VagwFloorDialog*>(d)->onChange();
    };
    VwArgList c;
    c.attachForm("RT");
    part.colour->create(top, (p + "ColorBtn").c_str(), c);
    part.colour->manage();
    *part.scaleForm =
        sizeRow(inner, part.prefix, part.scaleTitle, part.maximum, part.multiple, top, part.text, part.scale);
    // Each frame hangs below the previous one: grid under surface, then the offsets under grid.
    above = f;
  }
  Widget offsets = frame(area, "gridForm", nullptr, nullptr, above, VwCompactLayout ? 10 : 15);
  VwArgList innerArgs;
  innerArgs.add(XmNmarginWidth, 5).add(XmNmarginHeight, 5);
  Widget inner = VwCreateManagedWidgetArgs(XmCreateForm, offsets, "offsetInnerForm", innerArgs);
  VwArgList sb;
  sb.attachForm("LRTB");
  offsetBox.create(inner, "offsetSB", sb);
  Widget column = VwCreateManagedWidgetArgs(XmCreateForm, offsetBox.form, "offsetSBForm", VwArgList());
  offsetControl(rightOffsetControl, column, "rightOffsetTWT", nullptr);
  offsetControl(upOffsetControl, column, "upOffsetTWT", rightOffsetControl.form);
  offsetControl(forwardOffsetControl, column, "forwardOffsetTWT", upOffsetControl.form);
  offsetBox.manage();
}

void VagwFloorDialog::setFrom(const VagFloor& floor) {
  // Before creation the widget fields are null, so there is nothing to fill.
  if (!isCreated()) return;
  // False suppresses the value-changed callback, so loading a floor does not report the toggles as
  // user changes.
  XmToggleButtonSetState(surfaceToggle, floor.drawSurface, False);
  XmToggleButtonSetState(gridToggle, floor.drawGrid, False);
  rightOffsetControl.setValue(floor.rightOffset);
  upOffsetControl.setValue(floor.upOffset);
  forwardOffsetControl.setValue(floor.forwardOffset);
  // Kept inside the scales' ranges: Motif refuses others.
  XmScaleSetValue(surfaceScale, scaleInRange((floor.maxRight - floor.minRight) / 12, 1000));
  XmScaleSetValue(gridScale, scaleInRange(floor.gridSpacing, 250));
  surfaceColourButton.setColor(int(floor.surfaceColour));
  gridColourButton.setColor(int(floor.gridColour));
}

// Only the right-hand extent is read by setFrom(), but both axes are written here, which makes the
// floor a square centred on zero.
void VagwFloorDialog::applyTo(VagFloor& floor) {
  if (!isCreated()) return;
  floor.drawSurface = drawSurface();
  floor.drawGrid = drawGrid();
  floor.surfaceColour = surfaceColour();
  floor.gridColour = gridColour();
  floor.rightOffset = rightOffset();
  floor.upOffset = upOffset();
  floor.forwardOffset = forwardOffset();
  // Feet become inches and are halved for each side: 20 gives 120, so the floor runs from -120 to
  // 120. setFrom() turns that span of 240 back into 20.
  const float s = float(surfaceSize()) * 12.0f * 0.5f;
  floor.minRight = floor.minForward = -s;
  floor.maxRight = floor.maxForward = s;
  floor.gridSpacing = float(gridSpacing());
}

// These readers query the widgets directly and need a created dialog; applyTo() checks that before
// calling them.
bool VagwFloorDialog::drawSurface() { return XmToggleButtonGetState(surfaceToggle); }
bool VagwFloorDialog::drawGrid() { return XmToggleButtonGetState(gridToggle); }
int VagwFloorDialog::surfaceSize() { return scaleValue(surfaceScale); }
int VagwFloorDialog::gridSpacing() { return scaleValue(gridScale); }
uint32_t VagwFloorDialog::surfaceColour() { return uint32_t(surfaceColourButton.color()); }
uint32_t VagwFloorDialog::gridColour() { return uint32_t(gridColourButton.color()); }
float VagwFloorDialog::rightOffset() { return rightOffsetControl.value(); }
float VagwFloorDialog::upOffset() { return upOffsetControl.value(); }
float VagwFloorDialog::forwardOffset() { return forwardOffsetControl.value(); }

void VagwFloorDialog::show() {
  // This also drops unaccepted text left over from an earlier showing.
  if (isCreated()) {
    showInt(surfaceText, scaleValue(surfaceScale));
    showInt(gridText, scaleValue(gridScale));
  }
  VwDialogBase::show();
}

void VagwFloorDialog::hide() {
  VwDialogBase::hide();
  for (VgwColorSwatch* b : {&surfaceColourButton, &gridColourButton})
    if (b->isDialogShown()) b->hideDialog();
}
