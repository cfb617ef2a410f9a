#pragma once
// The application's dialog template: a toolkit dialog that remembers whether
// it was open and where it stood, so that the set-up project can store the
// state and the next run can put the dialog back.
#include <X11/Intrinsic.h>

#include "setup/PendravineProject.h"
#include "widgets/VwArgList.h"
#include "widgets/VwDialog.h"
#include "widgets/VwShellPlacement.h"

class PVDialogBase {
 public:
  PVDialogBase() = default;
  virtual ~PVDialogBase() = default;
  PVDialogBase(const PVDialogBase&) = delete;
  PVDialogBase& operator=(const PVDialogBase&) = delete;

  // True while the dialog's widgets have not been created.
  virtual bool hasNoWidget() const = 0;
  // The form dialog the toolkit dialog created.
  virtual Widget dialogWidget() const = 0;

  // The stored open flag; false when null. Never reads the widgets.
  bool isOpen() const;
  // Appends "width", "height", "x" and "y", each only when it holds a value.
  void addGeometry(VwArgList& args) const;
  // Builds the widgets not default-positioned, with the stored geometry.
  void create(VwDialogBase& dialog, Widget parent, const char* name, const VwArgList& args);
  // A dialog without any stored value is placed by Motif's default rule.
  void show(VwDialogBase& dialog);
  // Replaces the stored state field by field and applies it to existing
  // widgets at once; neither shows nor hides.
  void restore(const WindowState& newState);
  // The stored state with the live values of realized widgets in place.
  WindowState capture() const;

  // The stored state ("state" is the toolkit dialog's modal state).
  const WindowState& windowState() const { return state_; }

 private:
  WindowState state_;
  // Positions read back in the terms they were asked for, whatever frame a
  // window manager puts around the shell.
  VwShellPlacement placement_;
};

template <class T>
class PVDialog : public VwDialog<T>, public PVDialogBase {
 public:
  // Both bases name create and show: keep every overload callable.
  using PVDialogBase::create;
  using PVDialogBase::show;
  using VwDialogBase::create;

  void show() override { PVDialogBase::show(*this); }
  bool hasNoWidget() const override { return VwDialogBase::dialogWidget() == nullptr; }
  Widget dialogWidget() const override { return VwDialogBase::dialogWidget(); }
};
