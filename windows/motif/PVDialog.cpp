/*
 * Keeps a dialog's stored open flag, size and position in step with its widgets. The state goes
 * into the widgets at creation and on restore, and comes back out in capture. Showing a hidden
 * dialog and moving a realized one are both reported to the placement tracker, which capture and
 * restore then ask for the shell's position.
 */
#include "windows/motif/PVDialog.h"

#include <Xm/Xm.h>

#include "widgets/VwWidget.h"

bool PVDialogBase::isOpen() const { return !state_.isOpen.isNull() && state_.isOpen.value(); }

namespace {

// Takes the state as a parameter so that restore can pass a copy with the position removed.
void appendGeometry(const WindowState& state, VwArgList& args) {
  if (!state.hasValue()) return;
  if (!state.width.isNull()) args.add(XmNwidth, XtArgVal(state.width.value()));
  if (!state.height.isNull()) args.add(XmNheight, XtArgVal(state.height.value()));
  if (!state.x.isNull()) args.add(XmNx, XtArgVal(state.x.value()));
  if (!state.y.isNull()) args.add(XmNy, XtArgVal(state.y.value()));
}

}  // namespace

void PVDialogBase::addGeometry(VwArgList& args) const { appendGeometry(state_, args); }

void PVDialogBase::create(VwDialogBase& dialog, Widget parent, const char* name, const VwArgList& args) {
  VwArgList all(args);
  all.add(XmNdefaultPosition, False);
  addGeometry(all);
  dialog.createWithArgs(parent, name, all);
}

void PVDialogBase::show(VwDialogBase& dialog) {
  // With nothing stored, this undoes the False that create set.
  if (!state_.hasValue() && dialog.dialogWidget())
    VwSetValue(dialog.dialogWidget(), XmNdefaultPosition, True);
  // Read before the show below, so a dialog already on screen leaves the tracker alone.
  const bool hidden = !dialog.isShown();
  if (hidden && dialog.dialogWidget()) placement_.showing(XtParent(dialog.dialogWidget()));
  // The qualified call is needed: PVDialog's override of show leads back here, and a virtual call
  // would recurse without end.
  dialog.VwDialogBase::show();
  if (hidden && dialog.dialogWidget()) placement_.shown(XtParent(dialog.dialogWidget()));
}

void PVDialogBase::restore(const WindowState& newState) {
  state_ = newState;
  if (hasNoWidget()) return;
  Widget w = dialogWidget();
  VwArgList args;
  if (!XtIsRealized(w)) {
    addGeometry(args);
    args.setValues(w);
    return;
  }
  Widget shell = XtParent(w);
  WindowState asked = state_;
  int x = 0, y = 0;
  const bool known = placement_.position(shell, x, y);
  const bool moves = !asked.x.isNull() || !asked.y.isNull();
  // A null coordinate counts as unchanged: with the shell at 100,50, a request for x=100 alone
  // stays.
  const bool stays =
      known && (asked.x.isNull() || asked.x.value() == x) && (asked.y.isNull() || asked.y.value() == y);
  if (stays) {
    // Asked again where it stands, a window manager would move it by the
    // edge of its frame.
    asked.x.setNull();
    asked.y.setNull();
  }
  appendGeometry(asked, args);
  args.setValues(shell);
  // A half-given move is completed from the position read above: at 100,50, asking only x=300
  // records 300,50.
  if (moves && !stays)
    placement_.requested(shell, asked.x.isNull() ? x : asked.x.value(),
                         asked.y.isNull() ? y : asked.y.value());
}

WindowState PVDialogBase::capture() const {
  WindowState out = state_;
  if (hasNoWidget()) return out;
  Widget w = dialogWidget();
  // Unrealized widgets have no live geometry yet, so the stored values stand.
  if (!XtIsRealized(w)) return out;
  out.isOpen = bool(XtIsManaged(w));
  Dimension width = 0, height = 0;
  VwGetSize(w, &width, &height);
  out.width = int(width);
  out.height = int(height);
  // Where the shell stands in the terms of a request, so that restoring it
  // puts the shell back there and not a frame's width further on.
  int x = 0, y = 0;
  if (placement_.position(XtParent(w), x, y)) {
    out.x = x;
    out.y = y;
  }
  return out;
}
