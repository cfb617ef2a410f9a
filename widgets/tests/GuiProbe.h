#pragma once
// Finding and answering the kit's boxes and dialogs from Xt timers while a
// modal wait runs.
#include <Xm/MessageB.h>

#include <functional>
#include <string>

#include "testsupport/XtTestApp.h"
#include "widgets/VwArgList.h"

namespace pvtest {

// Once a widget of that name under the parent is viewable (its shell
// mapped), runs the action on it; re-arms meanwhile.
inline void whenShown(Widget parent, const std::string& name, std::function<void(Widget)> action,
                      int tries = 500) {
  after(5, [parent, name, action, tries]() {
    Widget w = XtNameToWidget(parent, ("*" + name).c_str());
    if (w && isViewable(XtParent(w))) {
      // One more pass, so that its first VisibilityNotify has been handled.
      after(20, [w, action]() { action(w); });
    } else if (tries > 0) {
      whenShown(parent, name, action, tries - 1);
    } else {
      ADD_FAILURE() << name << " never appeared";
    }
  });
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

}  // namespace pvtest
