#pragma once
// Descriptions of menu entries, each built on the stack and turned into its
// widget in one call: push buttons with their commands and accelerator,
// toggles with their commands and initial state, and cascades.
#include <Xm/CascadeBG.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleBG.h>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "widgets/VwAccelerator.h"
#include "widgets/VwArgList.h"
#include "widgets/VwCallbackHandler.h"

template <class T>
class ButtonSpec {
 public:
  typedef void (T::*Command)();

  ButtonSpec(const char* label, const char* name, VwCallbackHandler<T>* handler)
      : name(name), handler(handler) {
    resources.add(XmNlabelString, XtArgVal(resources.addXmString(label)));
  }

  // Run on "activateCallback" in the order added.
  ButtonSpec& command(Command c) {
    commands.append(c);
    return *this;
  }
  // Commands that read the callback's widget and call data from the handler.
  ButtonSpec& callback(Command c) {
    callbacks.append(c);
    return *this;
  }
  // The key text shown beside the label.
  ButtonSpec& keyText(const char* text) {
    resources.add(XmNacceleratorText, XtArgVal(resources.addXmString(text)));
    return *this;
  }
  ButtonSpec& key(const char* translation) {
    accelerator = translation;
    return *this;
  }

  // An unmanaged push-button gadget under the parent.
  Widget create(Widget parent) {
    Widget w = XmCreatePushButtonGadget(parent, const_cast<char*>(name), resources.args(),
                                        Cardinal(resources.count()));
    for (Command c : commands) handler->addCallback(w, XmNactivateCallback, c);
    for (Command c : callbacks) handler->addCallback(w, XmNactivateCallback, c);
    if (!accelerator.isNull()) VwSetAccelerator(w, accelerator.chars());
    return w;
  }

  VwArgList resources;
  const char* name;
  VwCallbackHandler<T>* handler;
  VtDArray<Command> commands;
  VtDArray<Command> callbacks;
  VtStr accelerator;
};

template <class T>
class ToggleSpec {
 public:
  typedef void (T::*Command)();

  ToggleSpec(const char* label, const char* name, VwCallbackHandler<T>* handler, bool state)
      : name(name), handler(handler), state(state) {
    resources.add(XmNlabelString, XtArgVal(resources.addXmString(label)));
  }
  ToggleSpec& command(Command c) {
    commands.append(c);
    return *this;
  }
  // A toggle gadget, unmanaged, its state set without notification.
  Widget create(Widget parent) {
    Widget w = XmCreateToggleButtonGadget(parent, const_cast<char*>(name), resources.args(),
                                          Cardinal(resources.count()));
    for (Command c : commands) handler->addCallback(w, XmNvalueChangedCallback, c);
    XmToggleButtonGadgetSetState(w, state, False);
    return w;
  }

  VwArgList resources;
  const char* name;
  VwCallbackHandler<T>* handler;
  VtDArray<Command> commands;
  bool state;
};

// A managed cascade gadget in the menu bar for the pane.
inline Widget createCascade(Widget menuBar, const char* label, const char* name, Widget pane) {
  VwArgList args;
  args.add(XmNlabelString, XtArgVal(args.addXmString(label))).add(XmNsubMenuId, XtArgVal(pane));
  Widget w =
      XmCreateCascadeButtonGadget(menuBar, const_cast<char*>(name), args.args(), Cardinal(args.count()));
  XtManageChild(w);
  return w;
}
