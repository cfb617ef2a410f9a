#pragma once
// Small widget helpers the dialogs' builders share.
#include <X11/Intrinsic.h>

#include "widgets/VwArgList.h"
#include "widgets/VwWidget.h"

// A widget's name and creation arguments, kept until it is built.
struct VwWidgetSpec {
  const char* name = nullptr;
  VwArgList args;
};

void VwSetMappedWhenManaged(Widget w, bool on);
// Changes the state without calling the value-changed callbacks.
void VwSetToggle(Widget toggle, bool on);
bool VwToggleIsSet(Widget toggle);
Widget VwCreateFromSpec(const VwWidgetSpec& spec, VwCreateFunc create, Widget parent);
