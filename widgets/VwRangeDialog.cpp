/*
 * Builds and checks two kinds of number dialog: one with a first and a last field, and one with a
 * single value. The labels, info text and child area setting are read while createContents runs,
 * so they must be set before that. When the user confirms, okAllowed or applyAllowed reads the
 * fields again, compares them with the optional limits and shows an error for the first rule
 * broken. The value functions only read and do not look at these limits.
 */
#include "widgets/VwRangeDialog.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>

#include <cfloat>

#include "widgets/VwButtonRow.h"
#include "widgets/VwMessageBox.h"
#include "widgets/VwResource.h"
#include "widgets/VwTextField.h"

namespace {
int gap() { return VwCompactLayout ? 8 : 15; }
}  // namespace

VwRangeDialogBase::VwRangeDialogBase() {
  VwDialogBase::setTitle(" ");
  setButtons(2);
}

// Makes one labelled field and returns its form unmanaged, so that the caller can attach it first.
// The text field is created before the label because the label's right side attaches to it.
Widget VwRangeDialogBase::row(Widget parent, const char* formName, const char* textName,
                              const char* labelName, const VtStr& label, Widget* text) {
  VwArgList f;
  Widget form = VwCreateWidgetArgs(XmCreateForm, parent, formName, f);
  VwArgList t;
  t.add(XmNcolumns, 5).add(XmNmaxLength, 5).add(XmNshadowThickness, VwShadowThickness);
  t.add(XmNhighlightThickness, VwHighlightThickness).attachForm("RTB");
  *text = VwCreateManagedWidgetArgs(XmCreateTextField, form, textName, t);
  VwSetTextFieldEditable(*text, true);
  XtAddCallback(*text, XmNactivateCallback, VwDialogBase::okCallback, static_cast<VwDialogBase*>(this));
  VwArgList l;
  l.add(XmNlabelString, XtArgVal(l.addXmString((label + ":").chars()))).attachForm("LTB");
  l.attachWidgetOffset("R", *text, 5);
  VwCreateManagedWidgetArgs(XmCreateLabel, form, labelName, l);
  return form;
}

// Works from the bottom up for the frame, since the top form attaches to the separator, and from
// the top down inside it.
void VwRangeDialogBase::createContents(Widget area) {
  VwArgList s;
  s.attachForm("LRB");
  Widget separator = VwCreateManagedWidgetArgs(XmCreateSeparator, area, "separator", s);
  VwArgList tf;
  tf.attachForm("LRT").attachWidgetOffset("B", separator, gap());
  Widget top = VwCreateWidgetArgs(XmCreateForm, area, "topForm", tf);
  // The lowest widget placed so far, to which the next one attaches. With info text but no child
  // area, the label goes to the top of the form and the fields go below the label.
  Widget above = nullptr;
  if (hasChildArea) {
    VwArgList c;
    c.attachForm("LRT");
    above = childAreaForm = VwCreateManagedWidgetArgs(XmCreateForm, top, "childAreaForm", c);
  }
  if (!infoText.isNull()) {
    VwArgList i;
    i.add(XmNlabelString, XtArgVal(i.addXmString(infoText.chars()))).attachForm("LR");
    if (above)
      i.attachWidgetOffset("T", above, gap());
    else
      i.attachForm("T");
    above = infoLabel = VwCreateManagedWidgetArgs(XmCreateLabel, top, "infoLabel", i);
  }
  VwArgList sb;
  sb.attachForm("LRB");
  if (above)
    sb.attachWidgetOffset("T", above, gap());
  else
    sb.attachFormOffset("T", gap());
  textBox.create(top, "textSpringBox", sb);
  Widget textForm = VwCreateWidgetArgs(XmCreateForm, textBox.form, "textForm", VwArgList());
  Widget first = row(textForm, "firstForm", "firstText", "firstLabel", firstLabel, &firstText);
  XtVaSetValues(first, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment,
                XmATTACH_FORM, nullptr);
  XtManageChild(first);
  Widget last = row(textForm, "lastForm", "lastText", "lastLabel", lastLabel, &lastText);
  // The second row hangs below the first, so the first must exist by now. Its bottom attachment
  // lets the two rows set the height of the form.
  XtVaSetValues(last, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, first, XmNtopOffset,
                VwCompactLayout ? 5 : 10, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                XmNbottomAttachment, XmATTACH_FORM, nullptr);
  XtManageChild(last);
  XtManageChild(textForm);
  textBox.manage();
  XtManageChild(top);
}

// With named the field's label goes along with the read, otherwise null. The full int range is
// passed because the dialog's own limits are checked in okAllowed.
bool VwRangeDialogBase::firstValue(int* out, bool named) {
  return VwGetTextFieldInt(firstText, named ? firstLabel.chars() : nullptr, out, INT_MIN, INT_MAX);
}
bool VwRangeDialogBase::lastValue(int* out, bool named) {
  return VwGetTextFieldInt(lastText, named ? lastLabel.chars() : nullptr, out, INT_MIN, INT_MAX);
}
bool VwRangeDialogBase::firstValue(float* out, bool named) {
  // The lower bound is -FLT_MAX because FLT_MIN is the smallest positive normal float, not the
  // most negative one.
  return VwGetTextFieldFloat(firstText, named ? firstLabel.chars() : nullptr, out, -FLT_MAX, FLT_MAX);
}
bool VwRangeDialogBase::lastValue(float* out, bool named) {
  return VwGetTextFieldFloat(lastText, named ? lastLabel.chars() : nullptr, out, -FLT_MAX, FLT_MAX);
}
void VwRangeDialogBase::setFirst(int v) { VwSetTextFieldInt(firstText, v); }
void VwRangeDialogBase::setLast(int v) { VwSetTextFieldInt(lastText, v); }
void VwRangeDialogBase::setFirst(float v) { VwSetTextFieldFloat(firstText, nullptr, v); }
void VwRangeDialogBase::setLast(float v) { VwSetTextFieldFloat(lastText, nullptr, v); }
void VwRangeDialogBase::setRange(int first, int last) {
  setFirst(first);
  setLast(last);
}
void VwRangeDialogBase::setRange(float first, float last) {
  setFirst(first);
  setLast(last);
}

// Stops at the first field that cannot be read. Then the order, the minimum and the maximum are
// tested in turn, each limit only if it is set, and the limits themselves are allowed. With a
// minimum of 1, the values 0 and 5 give a message naming the first field. A message that is still
// null means the input is accepted.
template <>
bool VwRangeDialog<int>::okAllowed() {
  int first = 0, last = 0;
  if (!firstValue(&first, true) || !lastValue(&last, true)) return false;
  VtStr message;
  if (checkOrder && first > last) {
    message = "The first field cannot be greater than the last field.";
  } else if (!minimum.isNull() && (first < minimum.value() || last < minimum.value())) {
    message.format("The minimum valid value for %s is %d",
                   first < minimum.value() ? firstLabel.chars() : lastLabel.chars(), minimum.value());
  } else if (!maximum.isNull() && (first > maximum.value() || last > maximum.value())) {
    message.format("The greatest valid value for %s is %d",
                   first > maximum.value() ? firstLabel.chars() : lastLabel.chars(), maximum.value());
  }
  if (message.isNull()) return true;
  VwShowError(dialogWidget(), message.chars());
  return false;
}

VwIntDialog::VwIntDialog() {
  VwDialogBase::setTitle(" ");
  setButtons(2);
}

void VwIntDialog::setValue(int v) { VwSetTextFieldInt(valueText, v); }
void VwIntDialog::clear() { VwSetTextFieldString(valueText, ""); }

int VwIntDialog::value() {
  // The result of the read is ignored, so INT_MIN comes back if the read leaves v alone. Code that
  // must tell a bad entry apart should rely on applyAllowed.
  int v = INT_MIN;
  VwGetTextFieldInt(valueText, nullptr, &v, INT_MIN, INT_MAX);
  return v;
}

// The field is selected after the base class has shown the dialog, so typing replaces the old
// value. An empty field or one not yet created is skipped.
void VwIntDialog::show() {
  VwDialogBase::show();
  if (valueText && XmTextFieldGetLastPosition(valueText) > 0) VwSelectTextFieldAll(valueText);
}

// The same checks for the single value. With a maximum of 10, the value 10 passes and 11 is
// refused.
bool VwIntDialog::applyAllowed() {
  int v = 0;
  if (!VwGetTextFieldInt(valueText, valueLabel.chars(), &v, INT_MIN, INT_MAX)) return false;
  VtStr message;
  if (!minimum.isNull() && v < minimum.value())
    message.format("The minimum valid value for %s is %d.", valueLabel.chars(), minimum.value());
  else if (!maximum.isNull() && v > maximum.value())
    message.format("The greatest valid value for %s is %d.", valueLabel.chars(), maximum.value());
  if (message.isNull()) return true;
  VwShowError(dialogWidget(), message.chars());
  return false;
}

// Return follows the button set: with an Apply button it applies, otherwise it acts as OK. Other
// button sets ignore the key.
void VwIntDialog::returnPressed() {
  switch (buttons()) {
    case VwOkButton:
    case VwOkCancelButtons:
      okPressed();
      break;
    case VwOkApplyCancelButtons:
      applyPressed();
      break;
    default:
      break;
  }
}

// The layout follows the range dialog, but the info label is always made, and here the label comes
// first and the text field attaches to it.
void VwIntDialog::createContents(Widget area) {
  VwArgList s;
  s.attachForm("LR").attachFormOffset("B", gap());
  Widget separator = VwCreateManagedWidgetArgs(XmCreateSeparator, area, "separator", s);
  VwArgList tf;
  tf.attachForm("LRT").attachWidgetOffset("B", separator, gap());
  Widget top = VwCreateWidgetArgs(XmCreateForm, area, "topForm", tf);
  VwArgList i;
  i.add(XmNlabelString, XtArgVal(i.addXmString(infoText.chars()))).attachForm("LRT");
  infoLabel = VwCreateManagedWidgetArgs(XmCreateLabel, top, "infoLabel", i);
  VwArgList sb;
  sb.attachForm("LRB").attachWidgetOffset("T", infoLabel, gap());
  textBox.create(top, "textSpringBox", sb);
  Widget textForm = VwCreateWidgetArgs(XmCreateForm, textBox.form, "textForm", VwArgList());
  VwArgList vf;
  vf.attachForm("LRT");
  Widget valueForm = VwCreateWidgetArgs(XmCreateForm, textForm, "valueForm", vf);
  VwArgList l;
  l.add(XmNlabelString, XtArgVal(l.addXmString((valueLabel + ":").chars()))).attachForm("LTB");
  Widget label = VwCreateManagedWidgetArgs(XmCreateLabel, valueForm, "valueLabel", l);
  VwArgList t;
  // columns is both the visible width and the most characters that can be typed, so it must leave
  // room for a minus sign.
  t.add(XmNcolumns, columns).add(XmNmaxLength, columns).add(XmNshadowThickness, VwShadowThickness);
  t.add(XmNhighlightThickness, VwHighlightThickness).attachWidgetOffset("L", label, 5).attachForm("TB");
  valueText = VwCreateManagedWidgetArgs(XmCreateTextField, valueForm, "valueText", t);
  VwSetTextFieldEditable(valueText, true);
  addCallback(valueText, XmNactivateCallback, &VwIntDialog::returnPressed);
  XtManageChild(valueForm);
  XtManageChild(textForm);
  textBox.manage();
  XtManageChild(top);
}
