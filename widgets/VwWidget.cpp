/*
 * Wraps Xt and Motif calls for creating widgets, moving resource values, setting cursors, pumping
 * events and turning wheel clicks into scroll steps. The creation helpers funnel into the
 * Arg-array form of VwCreateWidgetArgs, and the managed forms add XtManageChild after it. The
 * waiting helpers dispatch events while they run, so application callbacks can run, and even
 * destroy widgets, before they return. State that outlives a call is the cursor list, shared by
 * all windows, and the heap records handed to Xt as client data by the unmap watch and the wheel
 * scroll.
 */
#include "widgets/VwWidget.h"

#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <X11/cursorfont.h>
#include <Xm/CascadeBG.h>
#include <Xm/Protocols.h>
#include <Xm/RowColumn.h>
#include <sys/times.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "toolkit/VtExceptionHandler.h"
#include "widgets/VwArgArray.h"

Widget VwCreateWidgetArgs(VwCreateFunc create, Widget parent, const char* name, Arg* args, int count) {
  return create(parent, const_cast<char*>(name), args, Cardinal(count));
}

Widget VwCreateManagedWidgetArgs(VwCreateFunc create, Widget parent, const char* name, Arg* args, int count) {
  Widget w = VwCreateWidgetArgs(create, parent, name, args, count);
  XtManageChild(w);
  return w;
}

Widget VwCreateWidgetArgs(VwCreateFunc create, Widget parent, const char* name, const VwArgList& args) {
  return VwCreateWidgetArgs(create, parent, name, args.args(), args.count());
}

Widget VwCreateManagedWidgetArgs(VwCreateFunc create, Widget parent, const char* name,
                                 const VwArgList& args) {
  return VwCreateManagedWidgetArgs(create, parent, name, args.args(), args.count());
}

// Reads the pairs through the caller's va_list, which is spent afterwards; the caller still has to
// call va_end. The array is local, so the pairs have to last only until the creation function
// returns.
Widget VwVaCreateWidgetList(VwCreateFunc create, Widget parent, const char* name, va_list list) {
  VwArgArray args(list);
  return VwCreateWidgetArgs(create, parent, name, args.args(), args.count());
}

Widget VwVaCreateWidget(VwCreateFunc create, Widget parent, const char* name, ...) {
  va_list list;
  va_start(list, name);
  Widget w = VwVaCreateWidgetList(create, parent, name, list);
  va_end(list);
  return w;
}

// A variadic function cannot pass its "..." on to another one, so this repeats the va_list steps
// of VwVaCreateWidget instead of calling it.
Widget VwVaCreateManagedWidget(VwCreateFunc create, Widget parent, const char* name, ...) {
  va_list list;
  va_start(list, name);
  Widget w = VwVaCreateWidgetList(create, parent, name, list);
  va_end(list);
  XtManageChild(w);
  return w;
}

Widget VwCreateManagedChild(Widget parent, const char* name, VwCreateFunc create) {
  return VwCreateManagedWidgetArgs(create, parent, name, nullptr, 0);
}

Widget VwCreateButton(Widget parent, const char* name, const char* label, XtCallbackProc proc,
                      XtPointer client, char mnemonic, VwCreateFunc create, const char* callbackName) {
  VwArgList args;
  XmString s = VwCreateXmString(label);
  args.add(XmNlabelString, XtArgVal(s)).add(XmNshadowThickness, VwShadowThickness);
  if (mnemonic) args.add(XmNmnemonic, XtArgVal(mnemonic));
  Widget w = VwCreateManagedWidgetArgs(create, parent, name, args);
  if (proc) XtAddCallback(w, callbackName, proc, client);
  XtSetSensitive(w, True);
  // The label keeps its own copy of the compound string, so this one is freed, but not before the
  // creation call has read it.
  VwFreeXmString(s);
  return w;
}

Widget VwCreateCascade(Widget menuBar, const char* name, const char* label, char mnemonic) {
  VtStr pulldownName = VtStr(name) + "_pulldown";
  VtStr cascadeName = VtStr(name) + "_cascade";
  VwArgList pulldownArgs;
  pulldownArgs.add(XmNshadowThickness, VwShadowThickness);
  // The pulldown comes first because the cascade button needs its widget for XmNsubMenuId. It
  // stays unmanaged: Motif posts it when the cascade is activated.
  Widget pulldown = VwCreateWidgetArgs(XmCreatePulldownMenu, menuBar, pulldownName.chars(), pulldownArgs);
  VwArgList args;
  XmString s = VwCreateXmString(label);
  args.add(XmNlabelString, XtArgVal(s)).add(XmNsubMenuId, XtArgVal(pulldown));
  args.add(XmNshadowThickness, VwShadowThickness);
  if (mnemonic) args.add(XmNmnemonic, XtArgVal(mnemonic));
  VwCreateManagedWidgetArgs(XmCreateCascadeButtonGadget, menuBar, cascadeName.chars(), args);
  VwFreeXmString(s);
  return pulldown;
}

// VwCreateCascade returns the pulldown, so the cascade is looked up again by name; the suffix here
// must stay the same as there. If the lookup finds nothing, the menu bar is left as it was.
Widget VwCreateHelpCascade(Widget menuBar, const char* name, const char* label, char mnemonic) {
  Widget pulldown = VwCreateCascade(menuBar, name, label, mnemonic);
  VtStr cascadeName = VtStr(name) + "_cascade";
  Widget cascade = XtNameToWidget(menuBar, cascadeName.chars());
  if (cascade) XtVaSetValues(menuBar, XmNmenuHelpWidget, cascade, nullptr);
  return pulldown;
}

// Xt writes as many bytes as the resource has, so where must point to a variable of the resource's
// own type, such as a Dimension for XmNwidth.
void VwGetValue(Widget w, const char* name, void* where) {
  Arg a;
  XtSetArg(a, const_cast<char*>(name), where);
  XtGetValues(w, &a, 1);
}

void VwGetSize(Widget w, Dimension* width, Dimension* height) {
  Arg a[2];
  // Counts the filled slots, so a lone height goes into a[0] and one value is fetched; with both
  // outputs null no call is made.
  int n = 0;
  // XtSetArg evaluates its first argument twice.
  if (width) {
    XtSetArg(a[n], XmNwidth, width);
    ++n;
  }
  if (height) {
    XtSetArg(a[n], XmNheight, height);
    ++n;
  }
  if (n) XtGetValues(w, a, Cardinal(n));
}

void VwSetValue(Widget w, const char* name, XtArgVal value) {
  Arg a;
  XtSetArg(a, const_cast<char*>(name), value);
  XtSetValues(w, &a, 1);
}

void VwSetValues(Widget w, ...) {
  va_list list;
  va_start(list, w);
  VwArgArray args(list);
  va_end(list);
  if (args.count()) XtSetValues(w, args.args(), Cardinal(args.count()));
}

namespace {
void setXmStringResource(Widget w, const char* name, const char* text) {
  XmString s = VwCreateXmString(text);
  VwSetValue(w, name, XtArgVal(s));
  VwFreeXmString(s);
}
}  // namespace

void VwSetLabelString(Widget w, const char* text) { setXmStringResource(w, XmNlabelString, text); }
void VwSetDialogTitle(Widget w, const char* text) { setXmStringResource(w, XmNdialogTitle, text); }

void VwSetLabelInt(Widget w, int n) {
  // The longest int, -2147483648, takes 11 characters and the terminator, so it fits.
  char text[16];
  snprintf(text, sizeof text, "%d", n);
  VwSetLabelString(w, text);
}

// The value is handed over as a double, so the format must take exactly one floating-point
// argument.
void VwSetLabelFormat(Widget w, const char* format, float value) {
  char text[21];
  VtStr full;
  full.format(format, double(value));
  snprintf(text, sizeof text, "%s", full.chars());
  VwSetLabelString(w, text);
}

void VwDestroyWidget(Widget w) { XtDestroyWidget(w); }

void VwAddWMProtocolCallback(Widget shell, Atom protocol, XtCallbackProc proc, XtPointer client) {
  Atom property = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_PROTOCOLS"), False);
  XmAddProtocolCallback(shell, property, protocol, proc, client);
}

// This adds a callback and nothing more: the shell's XmNdeleteResponse still decides what Motif
// itself does on a close.
void VwAddWMDeleteCallback(Widget shell, XtCallbackProc proc, XtPointer client) {
  Atom deleteAtom = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
  VwAddWMProtocolCallback(shell, deleteAtom, proc, client);
}

namespace {
struct OutsideUnmapWatch {
  VwOutsideUnmapCallback callback;
  void* data;
  // The first request of the latest popup: an unmap reported with an older
  // sequence number happened before it.
  unsigned long poppedUpAt = 0;
};

// Runs before the shell is mapped, so the requests of this popup are numbered from here on. If it
// records 150, an unmap with serial 120 belongs to an earlier popup and is dropped by
// watchStructure.
void watchPoppedUp(Widget shell, XtPointer client, XtPointer) {
  static_cast<OutsideUnmapWatch*>(client)->poppedUpAt = NextRequest(XtDisplay(shell));
}

void watchStructure(Widget shell, XtPointer client, XEvent* event, Boolean*) {
  if (event->type != UnmapNotify || event->xunmap.window != XtWindow(shell)) return;
  auto* watch = static_cast<OutsideUnmapWatch*>(client);
  // When the program pops the shell down itself, Xt has cleared popped_up by the time the event is
  // dispatched, so an unmap with the flag still set came from elsewhere.
  if (!reinterpret_cast<ShellWidget>(shell)->shell.popped_up) return;
  if (event->xunmap.serial < watch->poppedUpAt) return;
  watch->callback(shell, watch->data);
}

// The handler goes before the record is deleted, since it holds the same pointer.
void watchEnded(Widget shell, XtPointer client, XtPointer) {
  XtRemoveEventHandler(shell, StructureNotifyMask, False, watchStructure, client);
  delete static_cast<OutsideUnmapWatch*>(client);
}
}  // namespace

void VwWatchOutsideUnmap(Widget shell, VwOutsideUnmapCallback callback, void* data) {
  if (!shell || !XtIsShell(shell) || !callback) return;
  auto* watch = new OutsideUnmapWatch{callback, data};
  // A shell that is already up has had its popup callback, so the current request number stands in
  // for it.
  if (reinterpret_cast<ShellWidget>(shell)->shell.popped_up)
    watch->poppedUpAt = NextRequest(XtDisplay(shell));
  XtAddCallback(shell, XtNpopupCallback, watchPoppedUp, watch);
  XtAddEventHandler(shell, StructureNotifyMask, False, watchStructure, watch);
  XtAddCallback(shell, XtNdestroyCallback, watchEnded, watch);
}

namespace {
// A cursor id is valid on its own display only, so the display is part of the key. Entries stay in
// the list for later calls.
struct CursorEntry {
  Display* display;
  unsigned int shape;
  Cursor cursor;
  CursorEntry* next;
};
CursorEntry* cursorCache = nullptr;
}  // namespace

// The widget must be realized, as the cursor is set on its window. The flush sends the change out
// even if the program goes on working without reading events.
void VwSetCursor(Widget w, unsigned int shape) {
  Display* dpy = XtDisplay(w);
  CursorEntry* e = cursorCache;
  while (e && !(e->display == dpy && e->shape == shape)) e = e->next;
  if (!e) {
    e = new CursorEntry{dpy, shape, XCreateFontCursor(dpy, shape), cursorCache};
    cursorCache = e;
  }
  XDefineCursor(dpy, XtWindow(w), e->cursor);
  XFlush(dpy);
}

void VwResetCursor(Widget w) {
  XUndefineCursor(XtDisplay(w), XtWindow(w));
  XFlush(XtDisplay(w));
}

void VwHideCursor(Widget w) {
  Display* dpy = XtDisplay(w);
  static const char bits[8] = {0};
  Pixmap p = XCreateBitmapFromData(dpy, XtWindow(w), bits, 8, 8);
  XColor black;
  memset(&black, 0, sizeof black);
  // The empty bitmap serves as shape and as mask; a mask without set bits draws no pixel, so the
  // colour does not matter.
  Cursor c = XCreatePixmapCursor(dpy, p, p, &black, &black, 0, 0);
  XDefineCursor(dpy, XtWindow(w), c);
  // The server keeps a freed cursor alive while a window still uses it, so both resources can be
  // released at once.
  XFreeCursor(dpy, c);
  XFreePixmap(dpy, p);
}

bool VwAncestorsManaged(Widget w) {
  for (Widget p = XtParent(w); p; p = XtParent(p)) {
    // Popup shells are popped up rather than managed, so testing them would give false for widgets
    // in a visible dialog.
    if (XtIsShell(p)) continue;
    if (!XtIsManaged(p)) return false;
  }
  return true;
}

namespace {
void markDestroyed(Widget, XtPointer gone, XtPointer) { *static_cast<bool*>(gone) = true; }
}  // namespace

bool VwWaitFor(Widget w, volatile int* flag) {
  // A flag that is already set ends the call before the widget is touched.
  if (*flag != 0) return true;
  XtAppContext app = XtWidgetToApplicationContext(w);
  // The widget may be destroyed by what the wait dispatches (its dialog
  // closed for good): after that it is never looked at again.
  bool gone = false;
  XtAddCallback(w, XtNdestroyCallback, markDestroyed, &gone);
  bool ended = true;
  while (*flag == 0) {
    if (VtHasEventPump()) {
      VtRunEventPump(1);
    } else {
      // One event, timer or input of any kind: XtAppNextEvent would run
      // timers and alternate input inside and return only for an X event, so
      // a flag set by a timer would wait for the next key or mouse move.
      XtAppProcessEvent(app, XtIMAll);
    }
    // Xt has dropped the callback list along with the widget, so this path leaves without
    // XtRemoveCallback and the flag alone gives the result.
    if (gone) return *flag != 0;
    if (*flag == 0 && !VwAncestorsManaged(w)) {
      ended = false;
      break;
    }
  }
  // The callback holds the address of a local variable and must be gone before this function
  // returns.
  XtRemoveCallback(w, XtNdestroyCallback, markDestroyed, &gone);
  return ended;
}

int VwProcessPending(XtAppContext app) {
  if (VtHasEventPump()) {
    while (VtRunEventPump(0)) {
    }
    return 0;
  }
  while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
  return 0;
}

void VwSyncAndProcess(Widget w) {
  XSync(XtDisplay(w), False);
  VwProcessPending(XtWidgetToApplicationContext(w));
}

// Handlers and redraws can cause new requests and events, so the passes repeat until one finds
// nothing to dispatch. XSync at the start of each pass brings in the events caused by requests
// already sent.
void VwFlushDisplay(XtAppContext app, Widget w) {
  for (;;) {
    XSync(XtDisplay(w), False);
    bool dispatched = false;
    while (XtAppPending(app)) {
      XtAppProcessEvent(app, XtIMAll);
      dispatched = true;
    }
    XmUpdateDisplay(w);
    if (!dispatched) break;
  }
}

void VwFlush(Widget w) { VwFlushDisplay(XtWidgetToApplicationContext(w), w); }

void VwManageAndWait(Widget w) {
  XtManageChild(w);
  XtAppContext app = XtWidgetToApplicationContext(w);
  Display* dpy = XtDisplay(w);
  struct tms t;
  const clock_t start = times(&t);
  // A quarter of a second in clock ticks: at 100 ticks a second this is 25, and the loop gives up
  // at 26.
  const long quarter = sysconf(_SC_CLK_TCK) / 4;
  for (;;) {
    if (long(times(&t) - start) > quarter) break;
    XSync(dpy, False);
    if (!XtAppPending(app)) {
      usleep(1000);
      continue;
    }
    XEvent event;
    XtAppNextEvent(app, &event);
    // Decided before dispatching, because a handler may change or destroy the widget.
    bool exposed = event.type == Expose && XtIsRealized(w) && event.xexpose.window == XtWindow(w);
    XtDispatchEvent(&event);
    if (exposed) break;
  }
  VwFlushDisplay(app, w);
}

namespace {
constexpr unsigned long kWheelMarker = 160048033;

void wheelScrollBarDestroyed(Widget, XtPointer client, XtPointer) {
  static_cast<VwWheelScroll*>(client)->scrollBar = nullptr;
}

// Example with range 0 to 100 and slider 20, so a step of 5: button 5 at value 78 gives 83, which
// is cut to 80 because the slider must end at the maximum; button 4 at 3 gives -2, cut to 0. A
// slider below 4 makes the step 0, and the step function is not called.
void wheelRelease(Widget, XtPointer client, XEvent* event, Boolean*) {
  auto* wheel = static_cast<VwWheelScroll*>(client);
  if (wheel->marker != kWheelMarker || !wheel->scrollBar || !XtIsManaged(wheel->scrollBar)) return;
  if (event->type != ButtonRelease) return;
  int minimum = 0, maximum = 0, value = 0, slider = 0;
  XtVaGetValues(wheel->scrollBar, XmNminimum, &minimum, XmNmaximum, &maximum, XmNvalue, &value, XmNsliderSize,
                &slider, nullptr);
  int next = value;
  if (event->xbutton.button == 4) {
    next = value - slider / 4;
    if (next < minimum) next = minimum;
  } else if (event->xbutton.button == 5) {
    next = value + slider / 4;
    if (next + slider > maximum) next = maximum - slider;
  } else {
    return;
  }
  if (next != value && wheel->step) wheel->step(next, wheel->client);
}
}  // namespace

// The record belongs to the caller, who ends it with VwRemoveWheelScroll. The scroll bar's destroy
// callback clears its pointer, which makes wheelRelease ignore later clicks.
VwWheelScroll* VwAddWheelScroll(Widget eventWidget, Widget scrollBar, VwWheelStepFunc step, void* client) {
  auto* wheel = new VwWheelScroll{kWheelMarker, eventWidget, scrollBar, step, client};
  XtAddEventHandler(eventWidget, ButtonReleaseMask, False, wheelRelease, wheel);
  XtAddCallback(scrollBar, XmNdestroyCallback, wheelScrollBarDestroyed, wheel);
  return wheel;
}

void VwRemoveWheelScroll(VwWheelScroll* wheel) {
  if (!wheel) return;
  if (wheel->scrollBar) {
    XtRemoveEventHandler(wheel->eventWidget, ButtonReleaseMask, False, wheelRelease, wheel);
    XtRemoveCallback(wheel->scrollBar, XmNdestroyCallback, wheelScrollBarDestroyed, wheel);
  }
  wheel->marker = 0;
  delete wheel;
}
