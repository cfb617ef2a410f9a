/*
 * Asks for a directory, a file name pattern and an optional start number, and vets them in
 * okAllowed. setPattern and setExtension store the extension along with the pattern text, and
 * okAllowed later tests the text against it. The getters read the widgets at the time of the call,
 * so typed text is not cached. The start field takes input once the renumber toggle is on.
 */
#include "windows/motif/VagwFlipBookSaveImgsDialog.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <climits>

#include "toolkit/VtEnv.h"
#include "toolkit/VtPath.h"
#include "widgets/VwArgList.h"
#include "widgets/VwButtonRow.h"
#include "widgets/VwMessageBox.h"
#include "widgets/VwResource.h"
#include "widgets/VwTextField.h"
#include "widgets/VwWidget.h"
#include "windows/motif/VaguFlipBookFrameStore.h"

namespace {

typedef VagwFlipBookSaveImgsDialog Dlg;

// Makes Return in the pattern or start field count as pressing OK.
void pressOkOf(Widget, XtPointer dialog, XtPointer) { static_cast<Dlg*>(dialog)->okPressed(); }

Widget label(Widget parent, const char* name, const char* text, VwArgList& a) {
  VwXmStr s(text);
  a.add(XmNlabelString, XtArgVal(s.xmString()));
  return VwCreateManagedWidget(XmCreateLabel, parent, name, a);
}

}  // namespace

VagwFlipBookSaveImgsDialog::VagwFlipBookSaveImgsDialog() {
  setTitle("Save Flip Book Images As");
  setModal(1);
  setButtons(VwOkCancelButtons);
  setResizable(true);
}

bool VagwFlipBookSaveImgsDialog::checkPattern(VtStr& message, const VtStr& pattern, const VtStr& ext) {
  return VaguFlipBookFrameStore::checkFilePattern(message, pattern, ext);
}

void VagwFlipBookSaveImgsDialog::createContents(Widget childArea) {
  dirSelector.setLabel("Directory:");
  dirSelector.setShowToggle(false);
  // A missing directory is acceptable here because okAllowed creates it.
  dirSelector.mustExist = false;
  dirSelector.path = VtFlipbookDir();
  VwArgList d;
  d.attachForm("LRT");
  dirSelector.create(childArea, "dirSelector", d);
  dirSelector.dialog.setTitle("Select Flip Book Directory");
  // The directory may be typed as well as chosen.
  VwSetTextFieldEditable(dirSelector.textField, true);
  dirSelector.manage();

  VwArgList pf;
  pf.attachForm("LR").attachWidgetOffset("T", dirSelector.form, 5);
  Widget patternForm = VwCreateManagedWidget(XmCreateForm, childArea, "filePatternForm", pf);
  VwArgList pl;
  pl.attachForm("LTB");
  Widget patternLabel = label(patternForm, "filePatternLabel", "File Pattern:", pl);
  VwArgList pt;
  pt.add(XmNeditable, True).attachWidgetOffset("L", patternLabel, 5).attachForm("RTB");
  patternField = VwCreateManagedWidget(XmCreateTextField, patternForm, "filePatternTextField", pt);
  XtAddCallback(patternField, XmNactivateCallback, pressOkOf, this);

  VwArgList rf;
  rf.attachForm("LRB").attachWidgetOffset("T", patternForm, 5);
  Widget frame = VwCreateManagedWidget(XmCreateFrame, childArea, "renumberFrame", rf);
  VwXmStr toggleText("Renumber Images");
  VwArgList t;
  t.add(XmNlabelString, XtArgVal(toggleText.xmString()))
      .add(XmNchildType, XmFRAME_TITLE_CHILD)
      .add(XmNset, False);
  renumberToggle = VwCreateManagedWidget(XmCreateToggleButton, frame, "renumberToggle", t);
  VwArgList f;
  f.add(XmNchildType, XmFRAME_WORKAREA_CHILD);
  renumberForm = VwCreateManagedWidget(XmCreateForm, frame, "renumberForm", f);
  VwArgList sl;
  sl.attachForm("LTB");
  Widget startLabel = label(renumberForm, "startFrameLabel", "Start Image:", sl);
  VwArgList st;
  st.add(XmNeditable, True).attachWidgetOffset("L", startLabel, 5).attachForm("RTB");
  startField = VwCreateManagedWidget(XmCreateTextField, renumberForm, "startFrameTextField", st);
  XtAddCallback(startField, XmNactivateCallback, pressOkOf, this);
  // Matches the toggle, which is created unset; the callback below then keeps the form's
  // sensitivity equal to the toggle's state.
  XtSetSensitive(renumberForm, False);
  XtAddCallback(
      renumberToggle, XmNvalueChangedCallback,
      [](Widget w, XtPointer d, XtPointer) {
        XtSetSensitive(static_cast<Dlg*>(d)->renumberForm, XmToggleButtonGetState(w));
      },
      this);
}

void VagwFlipBookSaveImgsDialog::setPattern(const VtStr& base, const VtStr& ext) {
  // The extension is kept even when there is no field yet, but the base is not, so the pattern has
  // to be set after createContents to be seen.
  extension = ext;
  if (patternField) VwSetTextFieldString(patternField, (base + "." + ext).chars());
}

void VagwFlipBookSaveImgsDialog::setExtension(const VtStr& ext) {
  const std::string p = pattern().chars();
  const size_t dot = p.rfind('.');
  // In "shot.#.rgb" the last dot is at index 6, so the base is "shot.#" and a new extension "png"
  // gives "shot.#.png". A name without a dot is taken whole: "shot" becomes "shot.png".
  const std::string base = dot != std::string::npos && dot + 1 < p.size() ? p.substr(0, dot) : p;
  setPattern(VtStr(base.c_str()), ext);
}

VtStr VagwFlipBookSaveImgsDialog::directory() const {
  VtStr text;
  if (dirSelector.textField) VwGetTextFieldString(text, dirSelector.textField);
  // Turns a null string into an empty one, so okAllowed can use chars() on the result.
  return text.isNull() ? VtStr("") : text;
}

VtStr VagwFlipBookSaveImgsDialog::pattern() const {
  VtStr text;
  if (patternField) VwGetTextFieldString(text, patternField);
  // Trailing white space is dropped, so a field holding just blanks counts as empty in okAllowed.
  // Leading white space before a name stays.
  std::string s = text.isNull() ? "" : text.chars();
  while (!s.empty() && isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return VtStr(s.c_str());
}

bool VagwFlipBookSaveImgsDialog::renumber() const {
  return renumberToggle && XmToggleButtonGetState(renumberToggle);
}

bool VagwFlipBookSaveImgsDialog::startImage(int* value) const {
  return startField && VwGetTextFieldInt(startField, "Start Frame", value, 0, INT_MAX);
}

// The directory comes last because creating it is the one step with a lasting effect: a rejected
// pattern or start number leaves nothing new on disk.
bool VagwFlipBookSaveImgsDialog::okAllowed() {
  Widget parent = dialogWidget();
  const VtStr p = pattern();
  if (p.isEmpty()) {
    VwShowError(parent, "Enter a file pattern.");
    return false;
  }
  VtStr message;
  if (!checkPattern(message, p, extension)) {
    VwShowError(parent, message.chars());
    return false;
  }
  int start = 0;
  // The number is read to test it and then dropped; startImage gives it again when asked. With the
  // toggle off, the field's content does not matter.
  if (renumber() && !startImage(&start)) return false;
  const VtStr dir = directory();
  // An existing directory passes at once; otherwise creation is tried, and the error appears if
  // that fails.
  if (!VtIsDirectory(dir.chars()) && !VtMakeDirectories(dir)) {
    VwShowError(parent, (std::string("Unable to create directory \"") + dir.chars() + "\".").c_str());
    return false;
  }
  return true;
}
