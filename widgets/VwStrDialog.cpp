/*
 * Fills two kinds of dialog with Motif widgets and carries text between those widgets and the
 * dialog's owner. createContents() builds the widgets; until it has run the widget pointers are
 * null, so calls that need a text widget do nothing and reads give a default string. In the string
 * dialog Enter stands in for a button, chosen by the button row in use, and the OK step runs the
 * owner's function. The scrolled dialog passes activation on to its owner and turns wheel steps
 * into text scrolling.
 */
#include "widgets/VwStrDialog.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include "widgets/VwButtonRow.h"
#include "widgets/VwResource.h"
#include "widgets/VwTextField.h"

VwStrDialog::VwStrDialog() {
  setButtons(VwOkCancelButtons);
  setResizable(false);
  setModal(1);
}

VwStrDialog::~VwStrDialog() {
  columns.setNull();
  maxLength.setNull();
}

VtStr VwStrDialog::value() const {
  VtStr out;
  if (valueText) VwGetTextFieldString(out, valueText);
  return out;
}

// The text is read before the base show(). A field that does not exist at that moment leaves it
// empty, and nothing is selected. With "abc" in the field the selection runs from 0 to 3.
void VwStrDialog::show() {
  VtStr text;
  if (valueText) VwGetTextFieldString(text, valueText);
  VwDialogBase::show();
  if (valueText && !text.isEmpty()) XmTextFieldSetSelection(valueText, 0, text.length(), 0);
}

// Kept in valueLabel as well, so a label set before the widgets exist is picked up by
// createContents().
void VwStrDialog::setValueLabel(const char* text) {
  valueLabel = text;
  if (valueLabelWidget) VwSetLabelString(valueLabelWidget, text);
}

// Acts on the widget alone: unlike the label, a value is not kept for a later build.
void VwStrDialog::setValue(const char* text) {
  if (valueText) VwSetTextFieldString(valueText, text);
}

// Without a function the answer is false.
bool VwStrDialog::okAction() { return okFunction ? okFunction(this, okClientData, nullptr) : false; }

void VwStrDialog::createContents(Widget area) {
  if (!informationText.isNull()) {
    VwArgList args;
    args.add(XmNlabelString, XtArgVal(args.addXmString(informationText.chars()))).attachForm("LRT");
    infoLabel = VwCreateManagedWidgetArgs(XmCreateLabel, area, "infoLabel", args);
    informationText = VtStr();  // used once
  }
  VwArgList formArgs;
  formArgs.attachForm("LR");
  if (infoLabel)
    formArgs.attachWidgetOffset("T", infoLabel, VwCompactLayout ? 8 : 15);
  else
    formArgs.attachForm("T");
  // Created unmanaged and managed at the end, so that the form is laid out with both children
  // present.
  Widget form = VwCreateWidgetArgs(XmCreateForm, area, "textForm", formArgs);
  VwArgList labelArgs;
  labelArgs.add(XmNlabelString, XtArgVal(labelArgs.addXmString(valueLabel.chars()))).attachForm("LTB");
  valueLabelWidget = VwCreateManagedWidgetArgs(XmCreateLabel, form, "valueLabel", labelArgs);
  VwArgList textArgs;
  // A null columns or maxLength is left out of the arguments, so Motif's own default applies.
  if (!columns.isNull()) textArgs.add(XmNcolumns, columns.value());
  if (!maxLength.isNull()) textArgs.add(XmNmaxLength, maxLength.value());
  textArgs.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
  // The field is tied to the label on the left and to the form on the right, so it takes whatever
  // width the label leaves.
  textArgs.attachWidgetOffset("L", valueLabelWidget, 10).attachForm("RTB");
  valueText = VwCreateManagedWidgetArgs(XmCreateTextField, form, "valueText", textArgs);
  VwSetTextFieldEditable(valueText, true);
  addCallback(valueText, XmNactivateCallback, &VwStrDialog::returnPressed);
  XtManageChild(form);
}

// Enter does what the row's main button does: OK where there is no Apply, Apply where there is
// one. Other rows ignore it.
void VwStrDialog::returnPressed() {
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

VwScrolledTextDialog::VwScrolledTextDialog() { setResizable(true); }

VwScrolledTextDialog::~VwScrolledTextDialog() {
  // The wheel registration holds this object as its client pointer and must not outlive it.
  if (wheel) VwRemoveWheelScroll(wheel);
}

void VwScrolledTextDialog::setText(const VtStr& text) {
  if (textWidget) XmTextSetString(textWidget, const_cast<char*>(text.chars()));
}

void VwScrolledTextDialog::append(const VtStr& text) {
  if (!textWidget) return;
  XmTextPosition end = XmTextGetLastPosition(textWidget);
  XmTextInsert(textWidget, end, const_cast<char*>(text.chars()));
  // The end is asked for again because the insertion has moved it; the cursor then stands after
  // the new text.
  XmTextSetInsertionPosition(textWidget, XmTextGetLastPosition(textWidget));
}

VtStr VwScrolledTextDialog::text() const {
  if (!textWidget) return VtStr();
  char* s = XmTextGetString(textWidget);
  VtStr out(s);
  // XmTextGetString allocates its result, and the caller has to release it with XtFree.
  XtFree(s);
  return out;
}

void VwScrolledTextDialog::setInsertionPosition(int position) {
  if (textWidget) XmTextSetInsertionPosition(textWidget, position);
}

void VwScrolledTextDialog::createContents(Widget area) {
  // Built before the text, whose bottom edge is attached to it.
  if (childAreaWanted) {
    VwArgList args;
    args.attachForm("LRB");
    childAreaWidget = VwCreateManagedWidgetArgs(XmCreateForm, area, "childArea", args);
  }
  VwArgList args;
  args.add(XmNeditMode, editMode).add(XmNcolumns, columns).add(XmNrows, rows);
  args.add(XmNeditable, Boolean(editable)).add(XmNcursorPositionVisible, Boolean(cursorPositionVisible));
  args.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
  if (childAreaWidget)
    args.attachForm("LRT").attachWidgetOffset("B", childAreaWidget, 5);
  else
    args.attachForm("LRTB");
  // The attachments belong on the scrolled window, the text's parent.
  textWidget = XmCreateScrolledText(area, const_cast<char*>("text"), args.args(), Cardinal(args.count()));
  XtManageChild(textWidget);
  VwSetTextEditable(textWidget, editable);
  addCallback(textWidget, XmNactivateCallback, &VwScrolledTextDialog::activated);
  Widget bar = nullptr;
  XtVaGetValues(XtParent(textWidget), XmNverticalScrollBar, &bar, nullptr);
  // Without a vertical scroll bar no wheel handling is installed, which is why wheelStep() can
  // count on finding the bar.
  if (bar) wheel = VwAddWheelScroll(textWidget, bar, wheelStep, this);
}

void VwScrolledTextDialog::activated() {
  if (activateFunction) activateFunction(this, activateClientData);
}

// The value is the wanted position of the scroll bar, while XmTextScroll takes a distance in
// lines. With the bar at 10, a value of 13 scrolls by 3 and a value of 7 by -3.
void VwScrolledTextDialog::wheelStep(int value, void* client) {
  auto* self = static_cast<VwScrolledTextDialog*>(client);
  Widget bar = nullptr;
  XtVaGetValues(XtParent(self->textWidget), XmNverticalScrollBar, &bar, nullptr);
  int current = 0;
  XtVaGetValues(bar, XmNvalue, &current, nullptr);
  XmTextScroll(self->textWidget, value - current);
}
