/*
 * Thin wrappers that translate between C++ bool and the toolkit's Boolean for mapping and toggle
 * state, and build a widget from a stored name and argument list.
 */
#include "windows/motif/WidgetHelpers.h"

#include <Xm/ToggleB.h>

#include "widgets/VwTextField.h"

void VwSetMappedWhenManaged(Widget w, bool on) { VwSetValue(w, XmNmappedWhenManaged, on ? True : False); }

void VwSetToggle(Widget toggle, bool on) { XmToggleButtonSetState(toggle, on ? True : False, False); }

bool VwToggleIsSet(Widget toggle) { return XmToggleButtonGetState(toggle); }

Widget VwCreateFromSpec(const VwWidgetSpec& spec, VwCreateFunc create, Widget parent) {
  return VwCreateWidget(create, parent, spec.name, spec.args);
}
