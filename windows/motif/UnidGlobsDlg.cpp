/*
 * Holds a list of marker ids and shows two menus for the frames and cameras to work on. The ids
 * and the menu object live in a private structure made with the dialog, so they outlast a single
 * opening. The caller sets the ids, and reads them and the menu choices back through the getters.
 */
#include "windows/motif/UnidGlobsDlg.h"

#include <Xm/Form.h>
#include <Xm/LabelG.h>
#include <Xm/TextF.h>

#include "widgets/VwTextField.h"
#include "windows/motif/FrameChoice.h"

struct UnidGlobsDlg::LocalData {
  VtDArray<int> markerIds;
  // Lives outside createContents so that frames() and cameras() can ask it at any time.
  FrameCamChoice choice;
};

UnidGlobsDlg::UnidGlobsDlg() : d_(new LocalData) {
  setTitle("Unidentify Globs");
  setModal(true);
  setButtons(2);
}

UnidGlobsDlg::~UnidGlobsDlg() { delete d_; }

void UnidGlobsDlg::setMarkerIds(const VtArray<int>& ids) { d_->markerIds = ids; }

VtDArray<int> UnidGlobsDlg::markerIds() const { return d_->markerIds; }

int UnidGlobsDlg::frames() const { return d_->choice.frames(); }

int UnidGlobsDlg::cameras() const { return d_->choice.cameras(); }

void UnidGlobsDlg::createContents(Widget childArea) {
  VwArgList args;
  args.attachForm("LRT");
  Widget form = VwCreateWidgetArgs(XmCreateForm, childArea, "frameCamOptForm", args);
  // The menus must exist before a frame choice is set on them, and the form is managed last, when
  // its children are in place.
  d_->choice.createMenus(form);
  // Only when the widgets are built: later openings keep the user's choice.
  d_->choice.setFrames(FrameChoiceMarkedFrames);
  XtManageChild(form);
}

Widget UnidGlobsDlg::createTextField(Widget parent, const char* name, const VwArgList& extra) {
  VwArgList args(extra);
  // Added after the copied resources, so this value wins over a column count among them.
  args.add(XmNcolumns, 3);
  return VwCreateManagedWidget(XmCreateTextField, parent, name, args);
}

Widget UnidGlobsDlg::createLabel(Widget parent, const char* name, const char* text, const VwArgList& extra) {
  // Must stay alive until the gadget is created, since the argument list holds only the string's
  // handle.
  VwXmStr label(text);
  VwArgList args;
  // The extra resources come last, so a label string among them replaces this text.
  args.add(XmNlabelString, XtArgVal(label.xmString())).append(extra);
  return VwCreateManagedWidget(XmCreateLabelGadget, parent, name, args);
}
