#pragma once
// Real key presses for GUI tests: XTEST types into the focused window.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <initializer_list>

#include "testsupport/XtTestApp.h"

namespace pvtest {

inline void fakeKey(KeySym k, bool press) {
  Display* dpy = XtTestApp::get().display;
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), press, CurrentTime);
}

inline void tapKey(KeySym k, std::initializer_list<KeySym> modifiers = {}) {
  for (KeySym m : modifiers) fakeKey(m, true);
  fakeKey(k, true);
  fakeKey(k, false);
  for (KeySym m : modifiers) fakeKey(m, false);
  XFlush(XtTestApp::get().display);
}

inline void focus(Widget shell) {
  XSetInputFocus(XtDisplay(shell), XtWindow(shell), RevertToParent, CurrentTime);
  XSync(XtDisplay(shell), False);
}

// Whether the X input focus lies in the shell's window or one inside it.
inline bool hasInputFocus(Widget shell) {
  Display* dpy = XtDisplay(shell);
  Window focused = 0;
  int revert = 0;
  XGetInputFocus(dpy, &focused, &revert);
  const Window root = DefaultRootWindow(dpy);
  for (Window w = focused; w != 0 && w != root && w != PointerRoot;) {
    if (w == XtWindow(shell)) return true;
    Window r = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &r, &parent, &children, &n)) return false;
    if (children) XFree(children);
    w = parent;
  }
  return false;
}

// Puts the pointer back where it was when the scope ends. Keys typed later
// reach the window under the pointer when it lies inside the focus window,
// so a test that moves the pointer leaves it where it found it.
class PointerKept {
 public:
  PointerKept() {
    Display* dpy = XtTestApp::get().display;
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned int mask = 0;
    kept_ = XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &x_, &y_, &wx, &wy, &mask);
  }
  ~PointerKept() {
    if (!kept_) return;
    Display* dpy = XtTestApp::get().display;
    XTestFakeMotionEvent(dpy, -1, x_, y_, CurrentTime);
    XSync(dpy, False);
  }
  PointerKept(const PointerKept&) = delete;
  PointerKept& operator=(const PointerKept&) = delete;

 private:
  bool kept_ = false;
  int x_ = 0, y_ = 0;
};

// The window manager's close, as a client message to the shell.
inline void sendDeleteWindow(Widget shell) {
  Display* dpy = XtDisplay(shell);
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = XtWindow(shell);
  e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, XtWindow(shell), False, NoEventMask, &e);
  XSync(dpy, False);
}

}  // namespace pvtest
