/*
 * Asks for a new id and a range of frames and cameras, and keeps the answers for the dialog's
 * owner to read. The fixed id can be set before or after the widgets are built. The new id is
 * taken from its field only when the OK check runs, while the two scopes are read straight from
 * the menus.
 */
#include "windows/motif/ReidGlobsDlg.h"

#include <Xm/Form.h>
#include <Xm/LabelG.h>
#include <Xm/TextF.h>

#include <climits>
#include <cstdio>

#include "widgets/VwResource.h"
#include "widgets/VwTextField.h"
#include "windows/motif/FrameChoice.h"

struct ReidGlobsDlg::Private {
  // Zero stands for no id yet, and build then leaves the field blank.
  int fromId = 0;
  int newId = 0;
  Widget fromText = nullptr;
  Widget toText = nullptr;
  FrameCamChoice choice;
};

ReidGlobsDlg::ReidGlobsDlg() : p_(new Private) {
  setTitle("Reid Unidentified Globs");
  setModal(true);
  setButtons(2);
}

ReidGlobsDlg::~ReidGlobsDlg() { delete p_; }

namespace {

// A null leftOf starts the row at the form's left edge; otherwise the label follows that widget.
Widget label(Widget parent, const char* name, const char* text, Widget leftOf) {
  VwArgList args;
  args.add(XmNlabelString, XtArgVal(args.addXmString(text))).attachForm("TB");
  if (leftOf)
    args.attachWidget("L", leftOf);
  else
    args.attachForm("L");
  return VwCreateManagedWidgetArgs(XmCreateLabelGadget, parent, name, args);
}

Widget field(Widget parent, const char* name, Widget leftOf) {
  VwArgList args;
  args.add(XmNcolumns, 3).attachForm("TB").attachWidget("L", leftOf);
  return VwCreateManagedWidgetArgs(XmCreateTextField, parent, name, args);
}

}  // namespace

void ReidGlobsDlg::build(Widget parent) {
  VwArgList formArgs;
  formArgs.attachForm("LRT");
  Widget idForm = VwCreateWidgetArgs(XmCreateForm, parent, "idForm", formArgs);
  Widget change = label(idForm, "changeLabel", "Change ID", nullptr);
  p_->fromText = field(idForm, "fromText", change);
  VwSetTextFieldEditable(p_->fromText, false);
  // A fromId set before the widgets existed shows now.
  if (p_->fromId) VwSetTextFieldInt(p_->fromText, p_->fromId);
  Widget to = label(idForm, "toLabel", " to ", p_->fromText);
  p_->toText = field(idForm, "toText", to);
  // Managed only after its children exist, so the form lays them out once.
  XtManageChild(idForm);

  VwArgList choiceArgs;
  choiceArgs.attachWidget("T", idForm).attachForm("LR");
  Widget choiceForm = VwCreateWidgetArgs(XmCreateForm, parent, "frameCamOptForm", choiceArgs);
  p_->choice.createMenus(choiceForm);
  XtManageChild(choiceForm);
}

void ReidGlobsDlg::setFromId(int id) {
  p_->fromId = id;
  // Before build there is no field, and the stored number is enough because build shows it.
  if (p_->fromText) VwSetTextFieldInt(p_->fromText, id);
}

int ReidGlobsDlg::fromId() const { return p_->fromId; }
int ReidGlobsDlg::newId() const { return p_->newId; }
int ReidGlobsDlg::frameScope() const { return p_->choice.frames(); }
int ReidGlobsDlg::cameraScope() const { return p_->choice.cameras(); }

bool ReidGlobsDlg::_verifyOk() {
  fprintf(stderr, "In ReidGlobsDlg::_verifyOk:\n");
  // Without widgets there is nothing to read, so OK is refused.
  if (!p_->toText) return false;
  // Zero and negative ids are refused, which keeps zero free to mean no id.
  return VwGetTextFieldInt(p_->toText, "New Id", &p_->newId, 1, INT_MAX);
}
