/*
 * Builds labelled text fields and moves values between them and the program. LabelText commits its
 * one field through apply, on Enter and, if so set, on loss of focus. XYZTextFields treats three
 * number fields as a point and reports Enter to its listener, and TransRotTextFields stacks two of
 * those for a translation and a rotation. In each, create comes first, since reading and showing
 * work on the widgets it makes.
 */
#include "windows/motif/LabelText.h"

#include <Xm/Form.h>
#include <Xm/LabelG.h>
#include <Xm/TextF.h>

#include <cfloat>

#include "widgets/VwTextField.h"
#include "widgets/VwWidget.h"

void LabelText::create(Widget parent, const char* widgetName, int columns, const VwArgList& extra) {
  form = VwCreateWidget(XmCreateForm, parent, widgetName, extra);
  VwArgList labelArgs;
  labelArgs.add(XmNlabelString, XtArgVal(labelArgs.addXmString(labelText()))).attachForm("TB");
  label = VwCreateManagedWidget(XmCreateLabelGadget, form, "label", labelArgs);
  VwArgList fieldArgs;
  // The label has to exist first, as the field's left edge is attached to it.
  fieldArgs.attachWidgetOffset("L", label, 0).add(XmNcolumns, columns);
  textField = VwCreateWidget(XmCreateTextField, form, "textField", fieldArgs);
  addCallback(textField, XmNactivateCallback, &LabelText::activated);
  addCallback(textField, XmNlosingFocusCallback, &LabelText::focusLost);
  XtManageChild(textField);
  XtManageChild(form);
}

void LabelText::activated() {
  // Marks the commit as running, so that a focusLost call made during apply does not apply a
  // second time.
  inActivate = true;
  apply();
  inActivate = false;
}

// Enter may move the focus while its commit runs; that loss commits nothing.
void LabelText::focusLost() {
  if (applyOnFocusLoss && !inActivate) apply();
}

void XYZTextFields::create(Widget parent, const char* widgetName, const VwArgList& extra) {
  form = VwCreateWidget(XmCreateForm, parent, widgetName, extra);
  VwArgList formArgs;
  // With a label the fields are attached only on the right and the label fills the space to their
  // left; without one they span the form.
  formArgs.attachForm(label.isNull() ? "RL" : "R");
  Widget fieldForm = VwCreateWidget(XmCreateForm, form, "textFieldForm", formArgs);
  Widget* fields[] = {&xText, &yText, &zText};
  const char* names[] = {"xText", "yText", "zText"};
  Widget previous = nullptr;
  for (int i = 0; i < 3; ++i) {
    VwArgList args;
    args.add(XmNcolumns, 9);
    // Each field after the first is attached to the one before, which puts the three in a row.
    if (previous) args.attachWidget("L", previous);
    *fields[i] = VwCreateManagedWidget(XmCreateTextField, fieldForm, names[i], args);
    addCallback(*fields[i], XmNactivateCallback, &XYZTextFields::activated);
    previous = *fields[i];
  }
  XtManageChild(fieldForm);
  if (!label.isNull()) {
    VwArgList labelArgs;
    labelArgs.add(XmNlabelString, XtArgVal(labelArgs.addXmString(label.chars())))
        .attachForm("TBL")
        .attachWidget("R", fieldForm);
    VwCreateManagedWidget(XmCreateLabelGadget, form, "label", labelArgs);
  }
  XtManageChild(form);
}

void XYZTextFields::activated() {
  if (listener) listener->valuesEntered(*this);
}

// out is written only once all three fields have been read, so a failure leaves it untouched. The
// name passed for each field carries its axis, such as "X Translation".
bool XYZTextFields::read(VtPoint& out, const VtStr& name) {
  const Widget fields[] = {xText, yText, zText};
  const char* prefixes[] = {"X ", "Y ", "Z "};
  float v[3];
  for (int i = 0; i < 3; ++i) {
    const VtStr fieldName = VtStr(prefixes[i]) + name;
    if (!VwGetTextFieldFloat(fields[i], fieldName.chars(), &v[i], -FLT_MAX, FLT_MAX)) return false;
  }
  out = VtPoint(v[0], v[1], v[2]);
  return true;
}

bool XYZTextFields::hasText() const {
  for (Widget w : {xText, yText, zText}) {
    VtStr text;
    if (!VwGetTextFieldString(text, w).isEmpty()) return true;
  }
  return false;
}

bool XYZTextFields::readInto(VtNullable<VtPoint>& value, const VtStr& name) {
  // Three empty fields count as success and leave value as it was; TransRotTextFields::readInto
  // sets it to null instead.
  if (!hasText()) return true;
  VtPoint p;
  if (!read(p, name)) return false;
  value = p;
  return true;
}

void XYZTextFields::show(const VtNullable<VtPoint>& value) {
  if (value.isNull()) {
    clear();
    return;
  }
  const VtPoint& p = value.value();
  // Three decimals are shown, so 1.23456 appears as 1.235, and reading the field back gives the
  // rounded number.
  VwSetTextFieldFloat(xText, "%.3f", p.x);
  VwSetTextFieldFloat(yText, "%.3f", p.y);
  VwSetTextFieldFloat(zText, "%.3f", p.z);
}

void XYZTextFields::clear() {
  for (Widget w : {xText, yText, zText}) VwSetTextFieldString(w, "");
}

Widget TransRotTextFields::create(Widget parent, const char* widgetName, const VwArgList& extra) {
  form = VwCreateWidget(XmCreateForm, parent, widgetName, extra);
  // Set before create, which looks at the label to choose its layout.
  translation.label = "Translation";
  VwArgList transArgs;
  transArgs.attachForm("LR");
  translation.create(form, "transTextFields", transArgs);
  rotation.label = "Rotation";
  VwArgList rotArgs;
  rotArgs.attachWidget("T", translation.form).attachForm("LR");
  rotation.create(form, "rotTextFields", rotArgs);
  XtManageChild(form);
  return form;
}

bool TransRotTextFields::read(float out[6]) {
  VtPoint t, r;
  // Rotation is not read if translation fails, and out changes only when both succeed.
  if (!translation.read(t, "Translation") || !rotation.read(r, "Rotation")) return false;
  const float values[6] = {t.x, t.y, t.z, r.x, r.y, r.z};
  for (int i = 0; i < 6; ++i) out[i] = values[i];
  return true;
}

bool TransRotTextFields::readInto(VtNullable<TransRot>& value) {
  if (!translation.hasText() && !rotation.hasText()) {
    value.setNull();
    return true;
  }
  // Text in a single field is enough to send all six through read; on failure value keeps what it
  // had.
  float v[6];
  if (!read(v)) return false;
  // Slots 0 to 2 hold the translation and 3 to 5 the rotation, in the order read fills them.
  value = TransRot{VtPoint(v[0], v[1], v[2]), VtPoint(v[3], v[4], v[5])};
  return true;
}

void TransRotTextFields::show(const VtNullable<TransRot>& value) {
  if (value.isNull()) {
    translation.clear();
    rotation.clear();
    return;
  }
  translation.show(value.value().translation);
  rotation.show(value.value().rotation);
}
