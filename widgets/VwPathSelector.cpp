/*
 * Implements a push button above a read-only scrolled text, and two selectors that let the user
 * pick a path through a file-selection dialog. Both selectors build their dialog on the first
 * browse and reuse it afterwards. Accepting runs the existence check, then the caller's check
 * hook, then stores the path, updates the widgets and reports the change; a refusal returns early
 * and leaves the dialog up. Widget and dialog callbacks carry the object's address as client data,
 * so a selector must outlive its widgets.
 */
#include "widgets/VwPathSelector.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include "toolkit/VtPath.h"
#include "widgets/VwMessageBox.h"
#include "widgets/VwResource.h"
#include "widgets/VwTextField.h"

namespace {

// A chosen path that cannot be seen: gone, or behind a folder that shuts
// the user out, which is a matter of access and not a missing file.
void showNotThere(Widget over, const VtStr& chosen) {
  if (VtFileIsMissing(chosen.chars()))
    VwShowError(over, (VtStr("File '") + chosen + "' does not exist.").chars());
  else
    VwShowError(over, "Insufficient access to read file.  Check permissions.");
}

}  // namespace

// ---- Button with text ---------------------------------------------------------

VwBtnText::~VwBtnText() { *static_cast<volatile int*>(&marker) = 0; }

void VwBtnText::activated(Widget, XtPointer client, XtPointer) {
  auto* b = static_cast<VwBtnText*>(client);
  if (b->activateHook) b->activateHook(b, b->clientData);
}

// Works on a copy of args, so the caller's list stays as it was. The method is virtual, and create
// passes the address of the button field as out, so an override has to store its widget there for
// the later attachments.
Widget VwBtnText::createButton(Widget parent, const char* name, const VwArgList& args, Widget* out) {
  VwArgList a(args);
  if (!label.isNull()) a.add(XmNlabelString, XtArgVal(a.addXmString(label.chars())));
  if (VwCompactLayout)
    a.add(XmNmarginWidth, 5).add(XmNmarginHeight, 0);
  else
    a.add(XmNmarginWidth, 10);
  a.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
  *out = VwCreateManagedWidgetArgs(XmCreatePushButton, parent, name, a);
  return *out;
}

Widget VwBtnText::create(Widget parent, const char* name, const VwArgList& args) {
  form = VwCreateWidgetArgs(XmCreateForm, parent, name, args);
  VwArgList b;
  b.attachForm("LT");
  createButton(form, "pushBtnOrForm", b, &button);
  // An override of createButton may supply a widget with no activate callback list, such as a
  // form. XtHasCallbacks answers XtCallbackNoList for it, and the press handler is then not added.
  if (XtHasCallbacks(button, XmNactivateCallback) != XtCallbackNoList)
    XtAddCallback(button, XmNactivateCallback, activated, this);
  VwArgList t;
  if (!value.isNull()) t.add(XmNvalue, XtArgVal(value.chars()));
  t.add(XmNcursorPositionVisible, False).attachFormOffset("L", 15).attachForm("R");
  t.attachWidgetOffset("T", button, VwCompactLayout ? 3 : 5);
  t.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
  // XmCreateScrolledText returns the text widget, whose parent is the scrolled window. That window
  // is the form's child, so attachments and scroll bar queries below go through XtParent(text).
  text = XmCreateScrolledText(form, const_cast<char*>("text"), t.args(), Cardinal(t.count()));
  XtManageChild(text);
  VwSetTextEditable(text, false);
  // The shadow colours are worked out from the background the text has after VwSetTextEditable, so
  // this has to follow that call. The horizontal scroll bar, if there is one, gets the same set.
  Pixel bg = 0, fg = 0, top = 0, bottom = 0, select = 0;
  Colormap cm = 0;
  XtVaGetValues(text, XmNbackground, &bg, XmNcolormap, &cm, nullptr);
  XmGetColors(XtScreen(text), cm, bg, &fg, &top, &bottom, &select);
  XtVaSetValues(text, XmNbackground, bg, XmNtopShadowColor, top, XmNbottomShadowColor, bottom, nullptr);
  Widget hbar = nullptr;
  XtVaGetValues(XtParent(text), XmNhorizontalScrollBar, &hbar, nullptr);
  if (hbar)
    XtVaSetValues(hbar, XmNbackground, bg, XmNtopShadowColor, top, XmNbottomShadowColor, bottom, nullptr);
  // The child area takes the space right of the button and above the text, for callers to fill
  // with their own widgets. It needs both neighbours to exist before it can attach to them.
  VwArgList c;
  c.attachWidget("L", button)
      .attachForm("RT")
      .attachWidgetOffset("B", XtParent(text), VwCompactLayout ? 3 : 5);
  childArea = VwCreateManagedWidgetArgs(XmCreateForm, form, "childArea", c);
  return form;
}

void VwBtnText::manage() {
  if (form) XtManageChild(form);
}
void VwBtnText::unmanage() {
  if (form) XtUnmanageChild(form);
}

// Shows value, or defaultText when value is null or empty. Does nothing before create, which reads
// value itself.
void VwBtnText::update() {
  if (!form) return;
  if (!value.isNull() && !value.isEmpty()) {
    VwSetTextString(text, value.chars());
  } else {
    VwSetTextString(text, defaultText.chars());
    // Puts the insertion point at the start, so a long default text shows its beginning.
    XmTextSetInsertionPosition(text, 0);
  }
}

void VwBtnText::setText(const VtStr& t) {
  value = t;
  update();
}

void VwBtnText::setDefaultText(const VtStr& t) {
  defaultText = t;
  update();
}

void VwBtnText::setLabel(const VtStr& t) {
  label = t;
  // Before create the label is only stored, and createButton picks it up.
  if (form && button) VwSetLabelString(button, t.chars());
}

// ---- Path selector on a button with text ---------------------------------------

VwDirSpecSelector::VwDirSpecSelector() : btnText(new VwBtnText) {}
VwDirSpecSelector::VwDirSpecSelector(const VtStr& context) : btnText(new VwBtnText), dialog(context) {}
VwDirSpecSelector::~VwDirSpecSelector() { delete btnText; }

// Takes ownership of control and deletes the previous one. Call it before create, which hooks up
// whichever control is held at that time.
void VwDirSpecSelector::setBtnText(VwBtnText* control) {
  delete btnText;
  btnText = control;
}

// Claims the control's activateHook and clientData, so a press of its button runs browse.
Widget VwDirSpecSelector::create(Widget parent, const char* name, const VwArgList& args) {
  btnText->activateHook = [](VwBtnText*, void* c) { static_cast<VwDirSpecSelector*>(c)->browse(); };
  btnText->clientData = this;
  return btnText->create(parent, name, args);
}

void VwDirSpecSelector::manage() { btnText->manage(); }
void VwDirSpecSelector::unmanage() { btnText->unmanage(); }

void VwDirSpecSelector::browse() {
  // Runs before the dialog is built, so on the first browse the hook can still set dialogTitle,
  // and on each browse it can change path or startPath.
  if (beforeBrowseHook) beforeBrowseHook(this, clientData);
  if (dialog.isUncreated()) {
    // The title is read only while the dialog is being built; a later change to dialogTitle
    // doesn't reach it.
    if (!dialogTitle.isNull()) dialog.setTitle(dialogTitle);
    dialog.okHook = [](VwFSDialog*, void* c) { static_cast<VwDirSpecSelector*>(c)->accept(); };
    dialog.closeHook = [](VwFSDialog* d, void* c) {
      d->hide();
      static_cast<VwDirSpecSelector*>(c)->dialogClosed();
    };
    dialog.clientData = this;
    dialog.create(widget(), "fileDialog");
    if (afterBuildHook) afterBuildHook(this, clientData);
  }
  // A path equal to ignorePath counts as no path. With path and ignorePath both "/a" and startPath
  // "/b", the dialog opens at "/b"; with no startPath it is only refreshed.
  if (!path.isNull() && !(path == ignorePath))
    dialog.selectPath(path);
  else if (!startPath.isNull())
    dialog.selectPath(startPath);
  else
    dialog.refresh();
  dialog.show();
}

// Blanks at both ends are trimmed first, so a choice of only blanks clears the path. The check
// hook runs while path still holds the old value, and its refusal changes nothing.
void VwDirSpecSelector::accept() {
  VtStr chosen = dialog.selectedPath();
  chosen.trimLeft();
  chosen.trimRight();
  if (chosen.isEmpty()) {
    if (pathCheckHook && !pathCheckHook(this, clientData, "")) return;
    path = VtStr();
    // An empty text makes the control show its default text.
    btnText->setText("");
  } else {
    if (mustExist && !VtFileExists(chosen.chars())) {
      showNotThere(dialog.dialogWidget(), chosen);
      return;
    }
    if (pathCheckHook && !pathCheckHook(this, clientData, chosen.chars())) return;
    path = chosen;
    btnText->setText(chosen);
  }
  // Called on each accepted choice, even when it equals the old path, and before the dialog is
  // hidden.
  if (pathChangedHook) pathChangedHook(this, clientData);
  dialog.hide();
}

// ---- Optional path ---------------------------------------------------------------

Widget VwOptionalPathSelector::create(Widget parent, const VtStr& name, const VwArgList& args) {
  form = VwCreateWidgetArgs(XmCreateForm, parent, name.chars(), args);
  VwArgList s;
  s.attachForm("LTB");
  // With the toggle hidden but its space kept, the box is managed yet not mapped: it takes part in
  // the layout without being drawn.
  if (!showToggle && keepToggleSpace) s.add(XmNmappedWhenManaged, False);
  toggleSB.create(form, "toggleSB", s);
  VwArgList t;
  t.add(XmNlabelString, XtArgVal(t.addXmString(""))).add(XmNvisibleWhenOff, True).add(XmNindicatorSize, 15);
  t.add(XmNmarginWidth, 0)
      .add(XmNmarginHeight, 0)
      .add(XmNspacing, 0)
      .add(XmNhighlightThickness, VwHighlightThickness);
  // The toggle starts on exactly when a path was set before create.
  t.add(XmNset, Boolean(!path.isNull() && !path.isEmpty()));
  toggle = VwCreateManagedWidgetArgs(XmCreateToggleButton, toggleSB.form, "toggle", t);
  addCallback(toggle, XmNvalueChangedCallback, &VwOptionalPathSelector::toggled);
  // The label's left edge depends on this: beside the toggle's box when that has room, else at the
  // form's edge. relayout keeps the same two arrangements.
  const bool toggleRoom = showToggle || keepToggleSpace;
  if (toggleRoom) toggleSB.manage();
  VwArgList l;
  l.add(XmNlabelString, XtArgVal(l.addXmString(labelText.isNull() ? "" : labelText.chars())));
  l.add(XmNalignment, XmALIGNMENT_BEGINNING).attachForm("TB");
  if (toggleRoom)
    l.attachWidgetOffset("L", toggleSB.form, 2);
  else
    l.attachForm("L");
  label = VwCreateManagedWidgetArgs(XmCreateLabel, form, "label", l);
  VwArgList b;
  b.add(XmNlabelString, XtArgVal(b.addXmString("..."))).add(XmNhighlightThickness, VwHighlightThickness);
  b.add(XmNshadowThickness, VwShadowThickness).attachForm("RTB");
  button = VwCreateManagedWidgetArgs(XmCreatePushButton, form, "button", b);
  addCallback(button, XmNactivateCallback, &VwOptionalPathSelector::buttonPressed);
  VwArgList f;
  f.add(XmNhighlightThickness, VwHighlightThickness).add(XmNshadowThickness, VwShadowThickness);
  f.attachWidgetOffset("L", label, 2).attachWidgetOffset("R", button, 2).attachForm("TB");
  textField = VwCreateManagedWidgetArgs(XmCreateTextField, form, "textField", f);
  VwSetTextFieldEditable(textField, false);
  if (!path.isNull() && !path.isEmpty()) VwSetTextFieldString(textField, path.chars());
  return form;
}

void VwOptionalPathSelector::manage() {
  if (form) XtManageChild(form);
}
void VwOptionalPathSelector::unmanage() {
  if (form) XtUnmanageChild(form);
}

// Keeps the toggle and text field in step with the path: on for a non-empty path, off for a null
// or empty one. The toggle is set without notifying, so toggled doesn't run and pathChangedHook
// isn't called. Before create only the path is stored.
void VwOptionalPathSelector::setPath(const VtStr& p) {
  if (p == path) return;
  path = p;
  if (!form) return;
  XmToggleButtonSetState(toggle, !p.isNull() && !p.isEmpty(), False);
  VwSetTextFieldString(textField, p.isNull() ? "" : p.chars());
}

// With no toggle shown the path can't be switched off, so the answer is true. With one shown but
// not yet created, it is false.
bool VwOptionalPathSelector::isEnabled() const {
  if (!showToggle) return true;
  return toggle && XmToggleButtonGetState(toggle);
}

void VwOptionalPathSelector::setLabel(const VtStr& t) {
  if (t == labelText) return;
  labelText = t;
  if (form) VwSetLabelString(label, t.chars());
}

void VwOptionalPathSelector::setShowToggle(bool on) {
  if (on == showToggle) return;
  showToggle = on;
  if (form) relayout();
}

void VwOptionalPathSelector::setKeepToggleSpace(bool on) {
  if (on == keepToggleSpace) return;
  keepToggleSpace = on;
  if (form) relayout();
}

// Needs create to have run. With notify true a change of state runs toggled, so switching off also
// clears the path.
void VwOptionalPathSelector::setToggle(bool set, bool notify) { XmToggleButtonSetState(toggle, set, notify); }

void VwOptionalPathSelector::relayout() {
  if (!showToggle && !keepToggleSpace) {
    XtVaSetValues(toggleSB.form, XmNmappedWhenManaged, True, nullptr);
    // The label lets go of the toggle's box before the box is unmanaged, so it is never attached
    // to an unmanaged neighbour. The other branch manages the box before attaching to it.
    XtVaSetValues(label, XmNleftAttachment, XmATTACH_FORM, XmNleftWidget, nullptr, XmNleftOffset, 0, nullptr);
    toggleSB.unmanage();
  } else {
    XtVaSetValues(toggleSB.form, XmNmappedWhenManaged, Boolean(showToggle), nullptr);
    toggleSB.manage();
    XtVaSetValues(label, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, toggleSB.form, XmNleftOffset, 2,
                  nullptr);
  }
}

// Switching off drops the path; switching on leaves it alone. The hook is called in both cases.
void VwOptionalPathSelector::toggled() {
  if (!XmToggleButtonGetState(toggle)) setPath(VtStr());
  if (pathChangedHook) pathChangedHook(this, clientData);
}

void VwOptionalPathSelector::buttonPressed() { browse(); }

void VwOptionalPathSelector::browse() {
  if (beforeBrowseHook) beforeBrowseHook(this, clientData);
  // The override replaces the dialog altogether, and the toggle is left untouched.
  if (browseOverride) {
    browseOverride(this, clientData);
    return;
  }
  if (dialog.isUncreated()) {
    dialog.okHook = [](VwFSDialog*, void* c) { static_cast<VwOptionalPathSelector*>(c)->accept(); };
    dialog.closeHook = [](VwFSDialog*, void* c) { static_cast<VwOptionalPathSelector*>(c)->cancel(); };
    dialog.clientData = this;
    dialog.create(form, "fileDialog");
  }
  dialog.setOpenDirectoryPaths(mustExist);
  // Opens at the current path, else the default path, else the directory the dialog already has.
  // The tests are for null, so an empty but non-null path still wins over defaultPath.
  dialog.selectPath(!path.isNull() ? path : !defaultPath.isNull() ? defaultPath : dialog.directory());
  // The toggle is shown on while the dialog is up. The earlier state is kept so cancel can put it
  // back, and no notification is sent because no path has changed yet.
  toggleWasSet = XmToggleButtonGetState(toggle);
  if (!toggleWasSet) XmToggleButtonSetState(toggle, True, False);
  dialog.show();
}

void VwOptionalPathSelector::accept() {
  VtStr chosen = dialog.selectedPath();
  if (mustExist && !VtFileExists(chosen.chars())) {
    showNotThere(dialog.dialogWidget(), chosen);
    return;
  }
  if (pathCheckHook && !pathCheckHook(this, clientData, chosen)) return;
  // An empty choice becomes the null string, the form that means no path here.
  if (chosen.isEmpty()) chosen = VtStr();
  // Choosing the current path again calls no change hook, unlike VwDirSpecSelector::accept.
  if (!(chosen == path)) {
    setPath(chosen);
    if (pathChangedHook) pathChangedHook(this, clientData);
  }
  XmToggleButtonSetState(toggle, True, False);
  dialog.hide();
}

void VwOptionalPathSelector::cancel() {
  // Only a toggle that browse switched on is switched off again; the path was never touched.
  if (!toggleWasSet) XmToggleButtonSetState(toggle, False, False);
  dialog.hide();
}
