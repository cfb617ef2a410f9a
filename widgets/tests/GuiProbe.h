#pragma once
// Finding and answering the kit's boxes and dialogs from Xt timers while a
// modal wait runs.
#include <X11/XKBlib.h>
#include <Xm/Form.h>
#include <Xm/MessageB.h>

#include <functional>
#include <string>

#include "testsupport/XtTestApp.h"
#include "widgets/VwArgList.h"

namespace pvtest {

// Once a widget of that name under the parent is viewable (its shell
// mapped), runs the action on it; re-arms meanwhile. An answer still armed
// when its AnswerScope or its test ends never runs (XtTestApp.h).
inline void whenShown(Widget parent, const std::string& name, std::function<void(Widget)> action, int tries,
                      const ArmedAnswer& armed) {
  after(5, [parent, name, action, tries, armed]() {
    if (!armed.armed()) return;
    Widget w = XtNameToWidget(parent, ("*" + name).c_str());
    if (w && isViewable(XtParent(w))) {
      // One more pass, so that its first VisibilityNotify has been handled.
      after(20, [w, action, armed]() {
        if (!armed.armed()) return;
        answerDone(armed);
        action(w);
      });
    } else if (tries > 0) {
      whenShown(parent, name, action, tries - 1, armed);
    } else {
      answerDone(armed);
      ADD_FAILURE() << name << " never appeared";
    }
  });
}
// Five milliseconds a try, for as long as any wait.
inline void whenShown(Widget parent, const std::string& name, std::function<void(Widget)> action,
                      int tries = waitMs() / 5) {
  whenShown(parent, name, std::move(action), tries, armAnswer());
}

inline std::string xmStringResource(Widget w, const char* resource) {
  XmString s = nullptr;
  XtVaGetValues(w, resource, &s, nullptr);
  std::string text = s ? VwXmStringText(s) : "";
  if (s) XmStringFree(s);
  return text;
}

// Presses a button of a message box: XmDIALOG_OK_BUTTON, _CANCEL_, _HELP_.
inline void pressBoxButton(Widget box, unsigned char which) {
  XtCallCallbacks(XmMessageBoxGetChild(box, which), XmNactivateCallback, nullptr);
}

// Answers the next box of that name under the parent with the button and
// records its message.
inline void answerBox(Widget parent, const std::string& name, unsigned char which,
                      std::string* message = nullptr) {
  whenShown(parent, name, [which, message](Widget box) {
    if (message) *message = xmStringResource(box, XmNmessageString);
    pressBoxButton(box, which);
  });
}

// A top-level window whose widgets are built before it is first shown, as
// the program's dialogs are (a form managed under a realized parent does not
// size itself around its children).
class UnshownWindow {
 public:
  UnshownWindow(int width, int height) {
    shell = XtVaCreatePopupShell("unshownWindow", topLevelShellWidgetClass, XtTestApp::get().shell, XtNwidth,
                                 width, XtNheight, height, nullptr);
    form = XmCreateForm(shell, const_cast<char*>("form"), nullptr, 0);
    XtVaSetValues(form, XmNwidth, width, XmNheight, height, nullptr);
    XtManageChild(form);
  }
  ~UnshownWindow() {
    XtDestroyWidget(shell);
    drain();
  }
  UnshownWindow(const UnshownWindow&) = delete;
  UnshownWindow& operator=(const UnshownWindow&) = delete;
  bool show() {
    XtPopup(shell, XtGrabNone);
    const bool shown = pumpUntil([this]() { return isViewable(shell); });
    drain();
    return shown;
  }
  Widget shell;
  Widget form;
};

// Rings of the bell, seen through XKB on a connection of its own.
class BellWatch {
 public:
  BellWatch() {
    int major = XkbMajorVersion, minor = XkbMinorVersion, error = 0, reason = 0;
    d_ = XkbOpenDisplay(const_cast<char*>(DisplayString(XtTestApp::get().display)), &base_, &error, &major,
                        &minor, &reason);
    if (d_) XkbSelectEvents(d_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    if (d_) XSync(d_, False);
  }
  ~BellWatch() {
    if (d_) XCloseDisplay(d_);
  }
  BellWatch(const BellWatch&) = delete;
  BellWatch& operator=(const BellWatch&) = delete;
  // Bells since the last call, after a round trip of the test's connection.
  int rings() {
    XSync(XtTestApp::get().display, False);
    XSync(d_, False);
    int n = 0;
    while (XPending(d_)) {
      XEvent e;
      XNextEvent(d_, &e);
      if (e.type == base_ && reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbBellNotify) ++n;
    }
    return n;
  }
  bool ok() const { return d_ != nullptr; }

 private:
  Display* d_ = nullptr;
  int base_ = 0;
};

}  // namespace pvtest
