#include "widgets/VwShellPlacement.h"

#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <X11/StringDefs.h>

bool VwShellRootPosition(Widget shell, int& x, int& y) {
  if (!shell || !XtIsRealized(shell)) return false;
  Display* dpy = XtDisplay(shell);
  // The border as the server has it: a reparenting manager takes the
  // window's border away when it frames it, and Xt's copy follows only once
  // its ConfigureNotify has been read.
  Window root = 0, child = 0;
  int gx = 0, gy = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(dpy, XtWindow(shell), &root, &gx, &gy, &width, &height, &border, &depth)) return false;
  return XTranslateCoordinates(dpy, XtWindow(shell), RootWindowOfScreen(XtScreen(shell)), -int(border),
                               -int(border), &x, &y, &child);
}

VwShellPlacement::~VwShellPlacement() { detach(); }

void VwShellPlacement::attach(Widget shell) {
  if (shell_ == shell) return;
  detach();
  shell_ = shell;
  hasStood_ = false;
  offsetX_ = offsetY_ = 0;
  XtAddEventHandler(shell_, StructureNotifyMask, False, structureChanged, this);
  XtAddCallback(shell_, XtNdestroyCallback, destroyed, this);
}

void VwShellPlacement::detach() {
  if (!shell_) return;
  XtRemoveEventHandler(shell_, StructureNotifyMask, False, structureChanged, this);
  XtRemoveCallback(shell_, XtNdestroyCallback, destroyed, this);
  shell_ = nullptr;
  pending_ = false;
}

bool VwShellPlacement::viewable() const {
  XWindowAttributes a;
  return shell_ && XtIsRealized(shell_) && XGetWindowAttributes(XtDisplay(shell_), XtWindow(shell_), &a) &&
         a.map_state == IsViewable;
}

void VwShellPlacement::requested(Widget shell, int x, int y) {
  if (!shell || !XtIsRealized(shell)) return;
  attach(shell);
  requestX_ = x;
  requestY_ = y;
  pending_ = true;
  if (viewable()) settle();
}

void VwShellPlacement::showing(Widget shell) {
  if (shell != shell_ || pending_ || !hasStood_) return;
  XtVaSetValues(shell, XtNx, Position(stoodX_), XtNy, Position(stoodY_), nullptr);
  // Xt skips the move when its copy of the position already says so, which
  // it may while the manager's unframing of the window is still unread:
  // the window would be mapped wherever the manager left it.
  XMoveWindow(XtDisplay(shell), XtWindow(shell), stoodX_, stoodY_);
}

void VwShellPlacement::shown(Widget shell) {
  if (!shell) return;
  // The request is the one this placement made where it made one: Xt's copy
  // of the position may still hold where the manager left the window when
  // it took its frame away.
  if (shell == shell_ && pending_) {
    requested(shell, requestX_, requestY_);
  } else if (shell == shell_ && hasStood_) {
    requested(shell, stoodX_, stoodY_);
  } else {
    requested(shell, shell->core.x, shell->core.y);
  }
}

void VwShellPlacement::settle() {
  int x = 0, y = 0;
  if (!VwShellRootPosition(shell_, x, y)) return;
  offsetX_ = x - requestX_;
  offsetY_ = y - requestY_;
  pending_ = false;
  hasStood_ = true;
  stoodX_ = requestX_;
  stoodY_ = requestY_;
}

bool VwShellPlacement::position(Widget shell, int& x, int& y) const {
  if (shell_ == shell && pending_) {
    x = requestX_;
    y = requestY_;
    return true;
  }
  if (shell_ == shell && hasStood_ && !viewable()) {
    x = stoodX_;
    y = stoodY_;
    return XtIsRealized(shell);
  }
  if (!VwShellRootPosition(shell, x, y)) return false;
  if (shell_ == shell) {
    x -= offsetX_;
    y -= offsetY_;
  }
  return true;
}

void VwShellPlacement::structureChanged(Widget, XtPointer self, XEvent* event, Boolean*) {
  auto* p = static_cast<VwShellPlacement*>(self);
  switch (event->type) {
    case MapNotify:
      // The manager has put the window in its frame by the time it is mapped.
      if (p->pending_) p->settle();
      break;
    case ConfigureNotify: {
      // Moved while shown (by the operator through the manager's frame):
      // noted while the window is still where it was moved to.
      int x = 0, y = 0;
      if (!p->pending_ && p->hasStood_ && p->viewable() && VwShellRootPosition(p->shell_, x, y)) {
        p->stoodX_ = x - p->offsetX_;
        p->stoodY_ = y - p->offsetY_;
      }
      break;
    }
    default:
      break;
  }
}

void VwShellPlacement::destroyed(Widget, XtPointer self, XtPointer) {
  auto* p = static_cast<VwShellPlacement*>(self);
  p->shell_ = nullptr;
  p->pending_ = false;
  p->hasStood_ = false;
}
