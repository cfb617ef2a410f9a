/*
 * Builds the dialog's widgets and gives the dialog's logic access to them by value. The file
 * selector sits on top and reports a chosen path to fileChosen(); the toggles and text fields
 * report through members registered with addCallback(). The forms below the selector are built at
 * once and later shown or hidden by mapping alone. Accessors test their widget pointer first, so
 * before createContents() has run the widget setters do nothing, and the getters return false or a
 * default VtStr.
 */
#include "widgets/VwLoadBkgImageDialog.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <climits>

#include "toolkit/VtEnv.h"
#include "widgets/VwMessageBox.h"
#include "widgets/VwResource.h"
#include "widgets/VwTextField.h"

VwLoadBkgImageDialog::VwLoadBkgImageDialog() {
  // Has to get its final value before createContents(), which reads it to choose between a plain
  // separator and the two toggles.
  numberedOnly = false;
  VwDialogBase::setTitle("Load Background Image");
  setButtons(2);
  setResizable(true);
  setGrowResizePolicy();
}

// Gives the widget that showError() uses as parent of the message box. Values other than these
// three give null, and so do the two text fields before they exist.
Widget VwLoadBkgImageDialog::fieldWidget(int field) const {
  switch (field) {
    case DialogField:
      return dialogWidget();
    case TemplateField:
      return templateText;
    case StartField:
      return startText;
    default:
      return nullptr;
  }
}

void VwLoadBkgImageDialog::showError(int field, const char* text) { VwShowError(fieldWidget(field), text); }

// Changes the mapping and not the management: an unmapped form stays managed and keeps its space,
// so the layout does not jump when it appears.
void VwLoadBkgImageDialog::showLowerForm(bool on) {
  if (lowerForm) XtVaSetValues(lowerForm, XmNmappedWhenManaged, Boolean(on), nullptr);
}
void VwLoadBkgImageDialog::showNumberedForm(bool on) {
  if (numberedForm) XtVaSetValues(numberedForm, XmNmappedWhenManaged, Boolean(on), nullptr);
}
// Also false in a numberedOnly dialog, which has no toggles; isNumberedSet() is false there too.
bool VwLoadBkgImageDialog::isSingleSet() { return singleToggle && XmToggleButtonGetState(singleToggle); }
void VwLoadBkgImageDialog::setSingle(bool on, bool notify) {
  if (!singleToggle) return;
  // Only switching on with notify goes through VwClickToggle(). The other cases pass False as
  // Motif's notify argument, so singleChanged() does not run, not even for setSingle(false, true).
  if (on && notify)
    VwClickToggle(singleToggle);
  else
    XmToggleButtonSetState(singleToggle, on, False);
}
bool VwLoadBkgImageDialog::isNumberedSet() {
  return numberedToggle && XmToggleButtonGetState(numberedToggle);
}
// Silent: numberedChanged() does not run, so the caller has to see to the numbered form itself.
void VwLoadBkgImageDialog::setNumbered(bool on) {
  if (numberedToggle) XmToggleButtonSetState(numberedToggle, on, False);
}

VtStr VwLoadBkgImageDialog::directory() {
  VtStr t;
  if (dirText) VwGetTextString(t, dirText);
  return t;
}
void VwLoadBkgImageDialog::setDirectory(const VtStr& text) {
  if (dirText) VwSetTextString(dirText, text.isNull() ? "" : text.chars());
}
VtStr VwLoadBkgImageDialog::fileTemplate() {
  VtStr t;
  if (templateText) VwGetTextFieldString(t, templateText);
  return t;
}
void VwLoadBkgImageDialog::setFileTemplate(const VtStr& text) {
  if (templateText) VwSetTextFieldString(templateText, text.isNull() ? "" : text.chars());
}
// The path is kept as given, null included, and filePath() returns it from there. The visible text
// is touched only once the selector has its form, and shows null as empty.
void VwLoadBkgImageDialog::setFilePath(const VtStr& text) {
  fileSelector.path = text;
  if (fileSelector.btnText && fileSelector.btnText->form)
    fileSelector.btnText->setText(text.isNull() ? "" : text);
}
void VwLoadBkgImageDialog::setBrowseDirectory(const VtStr& text) { fileSelector.startPath = text; }

namespace {
// Without a widget this is false and *out is left alone, so test the result before using the
// number. The name goes along only if named is true. For example, getStep(&n, 1, true) asks for a
// value from 1 to INT_MAX under the name "Step".
bool readInt(Widget w, const char* name, int* out, int min, bool named) {
  return w && VwGetTextFieldInt(w, named ? name : nullptr, out, min, INT_MAX);
}
}  // namespace

bool VwLoadBkgImageDialog::getStart(int* out, int min, bool named) {
  return readInt(startText, "Start", out, min, named);
}
bool VwLoadBkgImageDialog::getEnd(int* out, int min, bool named) {
  return readInt(endText, "End", out, min, named);
}
bool VwLoadBkgImageDialog::getStep(int* out, int min, bool named) {
  return readInt(stepText, "Step", out, min, named);
}
void VwLoadBkgImageDialog::setStart(int v) {
  if (startText) VwSetTextFieldInt(startText, v);
}
void VwLoadBkgImageDialog::setEnd(int v) {
  if (endText) VwSetTextFieldInt(endText, v);
}
void VwLoadBkgImageDialog::setStep(int v) {
  if (stepText) VwSetTextFieldInt(stepText, v);
}
void VwLoadBkgImageDialog::setTotal(int n) {
  if (totalLabel) VwSetLabelInt(totalLabel, n);
}
void VwLoadBkgImageDialog::clearTotal() {
  // A single space, the same text that createContents() leaves in the label.
  if (totalLabel) VwSetLabelString(totalLabel, " ");
}

namespace {
// Adds the text to the caller's argument list, so each list passed in should serve one label only.
Widget labelled(Widget parent, const char* name, const char* text, VwArgList& a) {
  a.add(XmNlabelString, XtArgVal(a.addXmString(text)));
  return VwCreateManagedWidgetArgs(XmCreateLabel, parent, name, a);
}
// Makes a field for up to six typed characters, so 999999 is the largest number a user can enter.
// leftOf has to be a child of the same form, since XmForm attaches only to siblings.
Widget numberField(Widget parent, const char* name, Widget leftOf) {
  VwArgList a;
  a.add(XmNcolumns, 6).add(XmNmaxLength, 6).attachWidgetOffset("L", leftOf, 5).attachForm("TB");
  a.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
  Widget w = VwCreateManagedWidgetArgs(XmCreateTextField, parent, name, a);
  VwSetTextFieldEditable(w, true);
  return w;
}
}  // namespace

// The order of creation follows the attachments: a widget has to exist before another can be
// attached to it. The two form pointers and the field pointers set here are what the accessors
// above test.
void VwLoadBkgImageDialog::createContents(Widget area) {
  fileSelector.btnText->label = "File";
  fileSelector.dialogTitle = "Load Image";
  fileSelector.dialog.setDirectory(VtFlipbookDir(), false);
  fileSelector.dialog.setFileName("*");
  fileSelector.mustExist = 1;
  // A lambda without captures converts to the plain function pointer the hook needs; the dialog
  // comes back in through clientData, which is set before the selector is created.
  fileSelector.pathChangedHook = [](VwDirSpecSelector*, void* c) {
    static_cast<VwLoadBkgImageDialog*>(c)->fileChosen();
  };
  fileSelector.clientData = this;
  VwArgList fs;
  fs.attachForm("LRT");
  fileSelector.create(area, "fileSelector", fs);
  fileSelector.manage();

  VwArgList lf;
  // Will be managed but not mapped, so it stays out of sight until showLowerForm(true).
  lf.add(XmNmappedWhenManaged, False).attachForm("LR").attachWidgetOffset("T", fileSelector.widget(), 5);
  lowerForm = VwCreateWidgetArgs(XmCreateForm, area, "lowerForm", lf);
  Widget above;
  if (numberedOnly) {
    VwArgList s;
    s.attachForm("LRT");
    above = VwCreateManagedWidgetArgs(XmCreateSeparator, lowerForm, "separator", s);
  } else {
    VwArgList r;
    // With radio behaviour off, Motif does not switch one toggle when the other changes; that is
    // up to the handlers behind singleChanged() and numberedChanged(). XmONE_OF_MANY gives the
    // toggles only the radio look.
    r.add(XmNradioAlwaysOne, False)
        .add(XmNradioBehavior, False)
        .add(XmNorientation, XmVERTICAL)
        .attachForm("LT");
    above = VwCreateWidgetArgs(XmCreateRadioBox, lowerForm, "radioBox", r);
    VwArgList st;
    st.add(XmNlabelString, XtArgVal(st.addXmString("Single Image"))).add(XmNindicatorType, XmONE_OF_MANY);
    st.add(XmNset, True);
    singleToggle = VwCreateManagedWidgetArgs(XmCreateToggleButton, above, "singleToggle", st);
    addCallback(singleToggle, XmNvalueChangedCallback, &VwLoadBkgImageDialog::singleChanged);
    VwArgList nt;
    nt.add(XmNlabelString, XtArgVal(nt.addXmString("Numbered Images"))).add(XmNindicatorType, XmONE_OF_MANY);
    nt.add(XmNset, False);
    numberedToggle = VwCreateManagedWidgetArgs(XmCreateToggleButton, above, "numberedToggle", nt);
    addCallback(numberedToggle, XmNvalueChangedCallback, &VwLoadBkgImageDialog::numberedChanged);
    XtManageChild(above);
  }
  VwArgList nf;
  // Fits the toggles' first state: Single Image is on, so the numbered form starts unmapped. In a
  // numberedOnly dialog it is mapped and appears together with lowerForm.
  if (!numberedOnly) nf.add(XmNmappedWhenManaged, False);
  nf.attachForm("LR").attachWidget("T", above);
  numberedForm = VwCreateWidgetArgs(XmCreateForm, lowerForm, "numberedForm", nf);
  VwArgList dl;
  dl.attachFormOffset("LT", 5);
  Widget dirLabel = labelled(numberedForm, "dirLabel", "Directory", dl);
  VwArgList dt;
  dt.add(XmNeditable, False).add(XmNcursorPositionVisible, False).attachFormOffset("L", 15).attachForm("R");
  dt.attachWidgetOffset("T", dirLabel, 3).add(XmNshadowThickness, VwShadowThickness);
  dt.add(XmNhighlightThickness, VwHighlightThickness);
  // Returns the text widget and not the scrolled window around it. The cast is there because Motif
  // declares the name as non-const.
  dirText = XmCreateScrolledText(numberedForm, const_cast<char*>("dirText"), dt.args(), Cardinal(dt.count()));
  XtManageChild(dirText);
  VwSetScrolledTextEditable(dirText, false);
  VwArgList il;
  // Within numberedForm the sibling is the scrolled window, the text's parent, so the label has to
  // be attached to that.
  il.attachForm("LR").attachWidgetOffset("T", XtParent(dirText), 10);
  Widget info = labelled(
      numberedForm, "infoLabel",
      "Use # in the file template field\nto indicate where the frame number\nappears in the file name.", il);
  VwArgList ftf;
  ftf.attachForm("LR").attachWidgetOffset("T", info, 5);
  Widget ftForm = VwCreateWidgetArgs(XmCreateForm, numberedForm, "ftForm", ftf);
  VwArgList ftl;
  ftl.attachForm("LTB");
  Widget ftLabel = labelled(ftForm, "ftLabel", "File Template:", ftl);
  VwArgList tt;
  tt.attachWidgetOffset("L", ftLabel, 5).attachForm("RTB").add(XmNshadowThickness, VwShadowThickness);
  tt.add(XmNhighlightThickness, VwHighlightThickness);
  templateText = VwCreateManagedWidgetArgs(XmCreateTextField, ftForm, "templateText", tt);
  VwSetTextFieldEditable(templateText, true);
  // Activate comes with Return and not with each keystroke, so typed text that was not confirmed
  // is seen only when something reads the field.
  addCallback(templateText, XmNactivateCallback, &VwLoadBkgImageDialog::templateReturn);
  XtManageChild(ftForm);

  VwArgList frf;
  frf.attachForm("LR").attachWidgetOffset("T", ftForm, 10);
  Widget frames = VwCreateWidgetArgs(XmCreateForm, numberedForm, "framesForm", frf);
  VwArgList sf;
  sf.attachForm("LT");
  Widget startForm = VwCreateWidgetArgs(XmCreateForm, frames, "startForm", sf);
  VwArgList sl;
  sl.attachForm("LTB");
  startText = numberField(startForm, "startText", labelled(startForm, "startLabel", "Start:", sl));
  XtManageChild(startForm);
  VwArgList stf;
  // The right edge of Step is put at the right edge of Start. As both fields are six columns wide,
  // they line up although their labels differ in width.
  stf.attachWidget("T", startForm).attachOppositeWidget("R", startForm);
  Widget stepForm = VwCreateWidgetArgs(XmCreateForm, frames, "stepForm", stf);
  VwArgList stl;
  stl.attachForm("LTB");
  stepText = numberField(stepForm, "stepText", labelled(stepForm, "stepLabel", "Step:", stl));
  XtManageChild(stepForm);
  VwArgList th;
  // Position 50 is the middle of the form, as XmForm divides its width into 100 by default.
  th.attachPosition("L", 50).attachOppositeWidget("T", stepForm).attachOppositeWidget("B", stepForm);
  Widget totalHeading = labelled(frames, "totalLabelHeading", "Total:", th);
  VwArgList tl;
  // With XmNrecomputeSize off, the label keeps the width it gets from "WWWWW", so a changing total
  // does not resize it. The sample text is blanked right after creation.
  tl.add(XmNrecomputeSize, False)
      .add(XmNalignment, XmALIGNMENT_BEGINNING)
      .attachWidgetOffset("L", totalHeading, 5);
  tl.attachOppositeWidget("T", totalHeading).attachOppositeWidget("B", totalHeading);
  totalLabel = labelled(frames, "totalLabel", "WWWWW", tl);
  VwSetLabelString(totalLabel, " ");
  VwArgList eh;
  // End stands above Total but is built after it, because its heading takes its right edge from
  // totalHeading. Both values then begin 5 to the right of the same edge.
  eh.attachOppositeWidget("R", totalHeading)
      .attachOppositeWidget("T", startForm)
      .attachOppositeWidget("B", startForm);
  Widget endHeading = labelled(frames, "endLabelHeading", "End:", eh);
  VwArgList et;
  et.add(XmNcolumns, 6).add(XmNmaxLength, 6).attachWidgetOffset("L", endHeading, 5);
  et.attachOppositeWidget("T", endHeading).attachOppositeWidget("B", endHeading);
  et.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
  endText = VwCreateManagedWidgetArgs(XmCreateTextField, frames, "endText", et);
  VwSetTextFieldEditable(endText, true);
  for (Widget w : {startText, endText, stepText})
    addCallback(w, XmNactivateCallback, &VwLoadBkgImageDialog::rangeReturn);
  // The forms are managed from the inside out, after their children, so each one is laid out with
  // its contents complete.
  XtManageChild(frames);
  XtManageChild(numberedForm);
  XtManageChild(lowerForm);
}
