#pragma once
// Text-field values: reading text, decimal and hexadecimal integers and
// floats within limits, and writing them without disturbing a field that
// already shows them; and small helpers of the same place in the kit.
// A read with a name refuses bad input in one way for every numeric field:
// an error box on the field's parent says why, and the field shows again the
// text last written by the program or accepted by such a read. A read
// without a name only answers, leaving the field as typed.
#include <X11/Intrinsic.h>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "toolkit/VtTextValidator.h"
#include "widgets/VwArgList.h"
#include "widgets/VwWidget.h"

// Reports through an error box on the parent widget.
class MotifValidator : public VtTextValidator {
 public:
  MotifValidator(const char* name, Widget parent) : VtTextValidator(name), parent(parent) {}
  void report(VtStr message) override;
  Widget parent;
};

VtStr& VwGetTextFieldString(VtStr& out, Widget field);
bool VwGetTextFieldInt(Widget field, const char* name, int* out, int min, int max);
bool VwGetTextFieldFloat(Widget field, const char* name, float* out, float min, float max);
bool VwGetTextFieldHexInt(Widget field, const char* name, int* out, int min, int max);
void VwSetTextFieldString(Widget field, const char* text);
void VwSetTextFieldInt(Widget field, int value);
void VwSetTextFieldFloat(Widget field, const char* format, float value);
VtStr& VwGetTextFieldSelection(VtStr& out, Widget field);
void VwClearTextFieldSelection(Widget field);
void VwSelectTextFieldAll(Widget field);

VtStr& VwGetTextString(VtStr& out, Widget text);
bool VwGetTextInt(Widget text, const char* name, int* out, int min, int max);
bool VwGetTextFloat(Widget text, const char* name, float* out, float min, float max);
void VwSetTextString(Widget text, const char* value);
void VwSetTextInt(Widget text, int value);
void VwSetTextFloat(Widget text, const char* format, float value);
VtStr& VwGetTextSelection(VtStr& out, Widget text);
void VwClearTextSelection(Widget text);

// Leaving the field calls its activate callbacks with the pointer.
void VwActivateOnLosingFocus(Widget field, XtPointer callData);

Widget VwCreateWidget(VwCreateFunc create, Widget parent, const char* name, const VwArgList& args);
Widget VwCreateManagedWidget(VwCreateFunc create, Widget parent, const char* name, const VwArgList& args);
Widget VwCreateWidgetNoArgs(VwCreateFunc create, Widget parent, const char* name);
Widget VwCreateManagedWidgetNoArgs(VwCreateFunc create, Widget parent, const char* name);
// The list (may be null), then name/value pairs up to a null name that
// override it. The list comes by pointer: va_start after a reference is
// undefined behaviour.
Widget VwVaCreateWidgetWithArgs(VwCreateFunc create, Widget parent, const char* name, const VwArgList* args,
                                ...);
Widget VwVaCreateManagedWidgetWithArgs(VwCreateFunc create, Widget parent, const char* name,
                                       const VwArgList* args, ...);

// "<row>Form" holding "<row>Label" and "<row>TextField"; outputs and lists
// may be null.
Widget VwCreateTextRow(Widget parent, const VtStr& rowName, const VwArgList& formArgs, const VtStr& label,
                       int columns, Widget* textField, Widget* labelWidget, const VwArgList* textArgs,
                       const VwArgList* labelArgs);
// The same with a push button "<row>Btn" in place of the label.
Widget VwCreateButtonTextRow(Widget parent, const VtStr& rowName, const VwArgList& formArgs,
                             const VtStr& label, int columns, Widget* textField, Widget* button,
                             const VwArgList* textArgs, const VwArgList* buttonArgs);

// The integers of a resource of space-separated numbers; aborts when the
// resource is absent (test VwHasResource first).
void VwGetIntListResource(Widget w, const char* resource, VtDArray<int>& out);
// The integers of such a text.
void VwParseIntList(const char* text, VtDArray<int>& out);
void VwSetOptionMenuIndex(Widget optionMenu, int n);
int VwGetOptionMenuIndex(Widget optionMenu);
// The number after "button_" in a button name; -1 when there is none.
int VwOptionButtonIndex(const char* name);
void VwAddPageKeys(Widget scrolledWindow);
void VwClickToggle(Widget toggle);
VtStr& VwWidgetPath(VtStr& out, Widget w, Widget stop);
void VwSetMappedAndSensitive(Widget w, bool on);
