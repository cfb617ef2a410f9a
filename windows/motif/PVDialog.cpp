#include "windows/motif/PVDialog.h"

#include <Xm/Xm.h>

#include "widgets/VwWidget.h"

bool PVDialogBase::isOpen() const { return !state_.isOpen.isNull() && state_.isOpen.value(); }

void PVDialogBase::addGeometry(VwArgList& args) const {
  if (!state_.hasValue()) return;
  if (!state_.width.isNull()) args.add(XmNwidth, XtArgVal(state_.width.value()));
  if (!state_.height.isNull()) args.add(XmNheight, XtArgVal(state_.height.value()));
  if (!state_.x.isNull()) args.add(XmNx, XtArgVal(state_.x.value()));
  if (!state_.y.isNull()) args.add(XmNy, XtArgVal(state_.y.value()));
}

void PVDialogBase::create(VwDialogBase& dialog, Widget parent, const char* name, const VwArgList& args) {
  VwArgList all(args);
  all.add(XmNdefaultPosition, False);
  addGeometry(all);
  dialog.createWithArgs(parent, name, all);
}

void PVDialogBase::show(VwDialogBase& dialog) {
  if (!state_.hasValue() && dialog.dialogWidget())
    VwSetValue(dialog.dialogWidget(), XmNdefaultPosition, True);
  dialog.VwDialogBase::show();
}

void PVDialogBase::restore(const WindowState& newState) {
  state_ = newState;
  if (hasNoWidget()) return;
  VwArgList args;
  addGeometry(args);
  Widget w = dialogWidget();
  args.setValues(XtIsRealized(w) ? XtParent(w) : w);
}

WindowState PVDialogBase::capture() const {
  WindowState out = state_;
  if (hasNoWidget()) return out;
  Widget w = dialogWidget();
  if (!XtIsRealized(w)) return out;
  out.isOpen = bool(XtIsManaged(w));
  Dimension width = 0, height = 0;
  VwGetSize(w, &width, &height);
  out.width = int(width);
  out.height = int(height);
  Position x = 0, y = 0;
  XtVaGetValues(XtParent(w), XmNx, &x, XmNy, &y, nullptr);
  out.x = int(x);
  out.y = int(y);
  return out;
}
