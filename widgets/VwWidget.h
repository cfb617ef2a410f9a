#pragma once
// Widget creation, resource access, window-manager protocol, cursors,
// event-loop waits and mouse-wheel scrolling: the helpers every window of
// the program is built with.
#include <Xm/Xm.h>

#include <cstdarg>

#include "widgets/VwArgList.h"

// A Motif creation function of the XmCreateForm kind.
typedef Widget (*VwCreateFunc)(Widget parent, String name, ArgList args, Cardinal count);

Widget VwCreateWidgetArgs(VwCreateFunc create, Widget parent, const char* name, Arg* args, int count);
Widget VwCreateManagedWidgetArgs(VwCreateFunc create, Widget parent, const char* name, Arg* args, int count);
// The same with the pairs of an argument list.
Widget VwCreateWidgetArgs(VwCreateFunc create, Widget parent, const char* name, const VwArgList& args);
Widget VwCreateManagedWidgetArgs(VwCreateFunc create, Widget parent, const char* name, const VwArgList& args);
// Name/value pairs up to a null name.
Widget VwVaCreateWidget(VwCreateFunc create, Widget parent, const char* name, ...);
Widget VwVaCreateManagedWidget(VwCreateFunc create, Widget parent, const char* name, ...);
Widget VwVaCreateWidgetList(VwCreateFunc create, Widget parent, const char* name, va_list list);
Widget VwCreateManagedChild(Widget parent, const char* name, VwCreateFunc create);

// A managed button with the label, the kit's shadow, the procedure under the
// callback name; mnemonic 0 sets none.
Widget VwCreateButton(Widget parent, const char* name, const char* label, XtCallbackProc proc,
                      XtPointer client, char mnemonic, VwCreateFunc create, const char* callbackName);
// A pulldown "<name>_pulldown" under a cascade "<name>_cascade"; returns the
// pulldown.
Widget VwCreateCascade(Widget menuBar, const char* name, const char* label, char mnemonic);
Widget VwCreateHelpCascade(Widget menuBar, const char* name, const char* label, char mnemonic);

void VwGetValue(Widget w, const char* name, void* where);
// Either output may be null.
void VwGetSize(Widget w, Dimension* width, Dimension* height);
void VwSetValue(Widget w, const char* name, XtArgVal value);
void VwSetValues(Widget w, ...);
void VwSetLabelString(Widget w, const char* text);
void VwSetDialogTitle(Widget w, const char* text);
void VwSetLabelInt(Widget w, int n);
// The formatted value, cut to 20 characters.
void VwSetLabelFormat(Widget w, const char* format, float value);
void VwDestroyWidget(Widget w);

void VwAddWMProtocolCallback(Widget shell, Atom protocol, XtCallbackProc proc, XtPointer client);
void VwAddWMDeleteCallback(Widget shell, XtCallbackProc proc, XtPointer client);
// Calls back when the popped-up shell's window is unmapped by someone else
// than the program (a window manager withdrawing or iconifying it, another
// client): the shell still counts as popped up, and a modal dialog in it
// would keep the rest of the program from input with nothing on screen. An
// unmap the program itself asked for before its latest popup is not
// reported. The watch ends with the shell.
typedef void (*VwOutsideUnmapCallback)(Widget shell, void* data);
void VwWatchOutsideUnmap(Widget shell, VwOutsideUnmapCallback callback, void* data);

// A font cursor of the shape, made once per display and shape.
void VwSetCursor(Widget w, unsigned int shape);
void VwResetCursor(Widget w);
void VwHideCursor(Widget w);

// Every non-shell ancestor is managed (the widget itself is not tested).
bool VwAncestorsManaged(Widget w);
// Dispatches events until the flag is non-zero (true) or an ancestor of the
// widget is unmanaged (false).
bool VwWaitFor(Widget w, volatile int* flag);
int VwProcessPending(XtAppContext app);
void VwSyncAndProcess(Widget w);
void VwFlushDisplay(XtAppContext app, Widget w);
void VwFlush(Widget w);
// Manages the widget and waits for its first Expose, at most a quarter of a
// second.
void VwManageAndWait(Widget w);

// Mouse-wheel buttons 4 and 5 released on the event widget step the scroll
// bar by a quarter of its slider; the step function gets the new value and
// sets it itself.
typedef void (*VwWheelStepFunc)(int value, void* client);
struct VwWheelScroll {
  unsigned long marker;  // 160048033 while live
  Widget eventWidget;
  Widget scrollBar;  // cleared when the scroll bar is destroyed
  VwWheelStepFunc step;
  void* client;
};
VwWheelScroll* VwAddWheelScroll(Widget eventWidget, Widget scrollBar, VwWheelStepFunc step, void* client);
void VwRemoveWheelScroll(VwWheelScroll* wheel);
