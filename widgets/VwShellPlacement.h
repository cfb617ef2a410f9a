#pragma once
// Where a top-level shell stands, in the terms of the request that placed
// it. A reparenting window manager puts its frame where the window asked to
// be and the window inside the frame, so the position read back from the
// window is off from the one asked for by the frame's edges; taken as the
// next request it moves the window by those edges on every round. The
// offset is measured each time the window is placed after a request, and
// the position handed out is the window's less that offset: asking for it
// puts the window back where it stands. A closed window keeps the position
// it last stood at, wherever the manager leaves it when it takes its frame
// away. Without a window manager the offset is nothing.
#include <X11/Intrinsic.h>

class VwShellPlacement {
 public:
  VwShellPlacement() = default;
  ~VwShellPlacement();
  VwShellPlacement(const VwShellPlacement&) = delete;
  VwShellPlacement& operator=(const VwShellPlacement&) = delete;

  // The realized shell has just been asked to stand at (x, y): a shown
  // shell is placed already (Xt waits for the manager's answer), a hidden
  // one is placed when it is next mapped.
  void requested(Widget shell, int x, int y);
  // The hidden shell is about to be popped up: it is asked to stand where
  // it stood when it was closed, not where the manager left its window.
  void showing(Widget shell);
  // The hidden shell has just been popped up: the position Xt gave it is
  // the request.
  void shown(Widget shell);
  // The position to ask for to keep the shell where it stands; the pending
  // request while it has not been placed yet. False without a realized
  // shell.
  bool position(Widget shell, int& x, int& y) const;

 private:
  void attach(Widget shell);
  void detach();
  void settle();
  bool viewable() const;
  static void structureChanged(Widget, XtPointer self, XEvent* event, Boolean*);
  static void destroyed(Widget, XtPointer self, XtPointer);

  Widget shell_ = nullptr;
  bool pending_ = false;
  int requestX_ = 0, requestY_ = 0;
  int offsetX_ = 0, offsetY_ = 0;
  // Where it stood, in request terms, while it was last shown.
  bool hasStood_ = false;
  int stoodX_ = 0, stoodY_ = 0;
};

// The outer top-left corner of the shell's window on the root window, as
// the server has it now (Xt's own x and y may still wait for an event).
bool VwShellRootPosition(Widget shell, int& x, int& y);
