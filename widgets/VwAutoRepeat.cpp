#include "widgets/VwAutoRepeat.h"

#include <Xm/PushB.h>
#include <Xm/ToggleB.h>

#include <cstdio>
#include <cstring>

#include "widgets/VwPlayPixmaps.h"
#include "widgets/VwTimedEvent.h"

VwAutoRepeat::~VwAutoRepeat() {
  cancelTimer();
  if (widget) {
    XtRemoveCallback(widget, XmNarmCallback, armed, this);
    XtRemoveCallback(widget, XmNdisarmCallback, disarmed, this);
    XtRemoveCallback(widget, XmNactivateCallback, activated, this);
    XtRemoveCallback(widget, XmNdestroyCallback, destroyed, this);
    XtRemoveEventHandler(widget, FocusChangeMask, False, focusChanged, this);
  }
}

void VwAutoRepeat::cancelTimer() {
  if (timer) VtRemoveTimedEvent(timer);
  timer = nullptr;
}

void VwAutoRepeat::attach(VwAutoRepeat* r, Widget button, int repeatInterval) {
  r->widget = button;
  r->repeatInterval = repeatInterval;
  XtAddCallback(button, XmNarmCallback, armed, r);
  XtAddCallback(button, XmNdisarmCallback, disarmed, r);
  XtAddCallback(button, XmNactivateCallback, activated, r);
  XtAddCallback(button, XmNdestroyCallback, destroyed, r);
  XtAddEventHandler(button, FocusChangeMask, False, focusChanged, r);
}

void VwAutoRepeat::armed(Widget w, XtPointer client, XtPointer) {
  auto* r = static_cast<VwAutoRepeat*>(client);
  r->stopped = false;
  r->repeating = false;
  r->count = 1;
  r->cancelTimer();
  r->timer = VwAddTimedEvent(XtWidgetToApplicationContext(w), 350, fired, r);
}

void VwAutoRepeat::disarmed(Widget, XtPointer client, XtPointer) {
  static_cast<VwAutoRepeat*>(client)->stopped = true;
}

void VwAutoRepeat::activated(Widget, XtPointer client, XtPointer call) {
  auto* cbs = static_cast<XmAnyCallbackStruct*>(call);
  if (cbs && cbs->event) static_cast<VwAutoRepeat*>(client)->stopped = true;
}

void VwAutoRepeat::focusChanged(Widget, XtPointer client, XEvent*, Boolean*) {
  static_cast<VwAutoRepeat*>(client)->stopped = true;
}

void VwAutoRepeat::destroyed(Widget, XtPointer client, XtPointer) {
  auto* r = static_cast<VwAutoRepeat*>(client);
  r->cancelTimer();
  r->stopped = true;
  r->widget = nullptr;
}

void VwAutoRepeat::fired(VtTimedEvent* e, void* client) {
  auto* r = static_cast<VwAutoRepeat*>(client);
  if (e != r->timer) return;
  r->timer = nullptr;  // fired: the allocator deletes it
  if (!r->widget) return;
  if (!XtIsSensitive(r->widget)) {
    r->stopped = true;
    return;
  }
  if (r->stopped) return;
  r->repeating = false;
  XmPushButtonCallbackStruct cbs;
  memset(&cbs, 0, sizeof cbs);
  cbs.reason = XmCR_ACTIVATE;
  cbs.event = nullptr;
  cbs.click_count = 1;
  Widget w = r->widget;
  XtCallCallbacks(w, XmNactivateCallback, &cbs);
  ++r->count;
  r->repeating = true;
  if (!r->stopped && r->widget) {
    VwSyncAndProcess(w);
    if (!r->stopped && r->widget && !r->timer)
      r->timer = VwAddTimedEvent(XtWidgetToApplicationContext(w), unsigned(r->repeatInterval), fired, r);
  }
}

Pixmap VwCreatePixmapFromXpm(Display* display, Drawable drawable, const char* const* data,
                             const char* imageName, XpmAttributes* attributes, Pixmap* shapeMask) {
  Pixmap pixmap = 0;
  int result =
      XpmCreatePixmapFromData(display, drawable, const_cast<char**>(data), &pixmap, shapeMask, attributes);
  if (result == XpmColorError) {
    fprintf(stderr, "Warning:  Cannot allocate color for pixmap '%s'.\n", imageName);
    fflush(stderr);
  } else if (result < 0) {
    fprintf(stderr, "Error:  Cannot convert '%s' to a pixmap.\n", imageName);
    const char* why = result == -4   ? "        Unable to allocate color.\n"
                      : result == -3 ? "        Out of memory.\n"
                      : result == -2 ? "        Data does not contain a pixmap.\n"
                      : result == -1 ? "        Could not open file.\n"
                                     : "";
    fputs(why, stderr);
    fflush(stderr);
    return 0;
  }
  return pixmap;
}

VwLabelPixmaps::VwLabelPixmaps(const char* const* labelData, const char* labelName, const char* const* insens,
                               const char* insensName)
    : labelImage(labelData),
      insensitiveImage(insens),
      labelImageName(labelName),
      insensitiveImageName(insensName) {}

VwLabelPixmaps::VwLabelPixmaps(const char* const* labelData, const char* labelName, const char* const* insens,
                               const char* insensName, const char* const* sel, const char* selName,
                               const char* const* selInsens, const char* selInsensName)
    : VwLabelPixmaps(labelData, labelName, insens, insensName) {
  selectImage = sel;
  selectImageName = selName;
  selectInsensitiveImage = selInsens;
  selectInsensitiveImageName = selInsensName;
}

void VwLabelPixmaps::makePixmaps(Widget w, bool withArm) {
  if (label) return;
  Display* dpy = XtDisplay(w);
  Drawable root = RootWindowOfScreen(XtScreen(w));
  Colormap colormap = 0;
  Pixel foreground = 0, background = 0, top = 0, bottom = 0, fg = 0, select = 0;
  XtVaGetValues(w, XmNcolormap, &colormap, XmNforeground, &foreground, XmNbackground, &background, nullptr);
  XmGetColors(DefaultScreenOfDisplay(dpy), colormap, background, &fg, &top, &bottom, &select);
  XpmColorSymbol symbols[4] = {{nullptr, const_cast<char*>("none"), background},
                               {nullptr, const_cast<char*>("foreground"), foreground},
                               {nullptr, const_cast<char*>("topShadowColor"), top},
                               {nullptr, const_cast<char*>("bottomShadowColor"), bottom}};
  XpmAttributes a;
  memset(&a, 0, sizeof a);
  a.valuemask = XpmColorSymbols | XpmCloseness;
  a.colorsymbols = symbols;
  a.numsymbols = 4;
  a.closeness = 40000;
  label = VwCreatePixmapFromXpm(dpy, root, labelImage, labelImageName.chars(), &a, nullptr);
  if (insensitiveImage && !insensitive)
    insensitive =
        VwCreatePixmapFromXpm(dpy, root, insensitiveImage, insensitiveImageName.chars(), &a, nullptr);
  if (selectImage && !this->select)
    this->select = VwCreatePixmapFromXpm(dpy, root, selectImage, selectImageName.chars(), &a, nullptr);
  if (selectInsensitiveImage && !selectInsensitive)
    selectInsensitive = VwCreatePixmapFromXpm(dpy, root, selectInsensitiveImage,
                                              selectInsensitiveImageName.chars(), &a, nullptr);
  if (withArm && !arm) {
    Pixel armColor = background;
    XtVaGetValues(w, XmNarmColor, &armColor, nullptr);
    symbols[0].pixel = armColor;
    arm = VwCreatePixmapFromXpm(dpy, root, labelImage, labelImageName.chars(), &a, nullptr);
  }
}

void VwLabelPixmaps::makePixmapsFor(Widget w) { makePixmaps(w, XmIsPushButton(w)); }

void VwLabelPixmaps::apply(Widget w) {
  const bool push = XmIsPushButton(w);
  if (!label) makePixmaps(w, push);
  VwArgList args;
  args.add(XmNlabelType, XmPIXMAP).add(XmNlabelPixmap, XtArgVal(label));
  if (push) args.add(XmNarmPixmap, XtArgVal(arm));
  args.add(XmNlabelInsensitivePixmap, XtArgVal(insensitive));
  if (this->select)
    args.add(XmNselectPixmap, XtArgVal(this->select))
        .add(XmNselectInsensitivePixmap, XtArgVal(selectInsensitive));
  args.setValues(w);
}

VwLabelPixmaps* VwPixmapSet(const char* name) {
  static VwLabelPixmaps beginning(vwFirstFieldXpm, "firstfield.xpm", vwFirstFieldIXpm, "firstfieldi.xpm");
  static VwLabelPixmaps previous(vwPrevFieldXpm, "prevfield.xpm", vwPrevFieldIXpm, "prevfieldi.xpm");
  static VwLabelPixmaps reverse(vwReverseXpm, "reverse.xpm", vwReverseIXpm, "reversei.xpm", vwRevStopXpm,
                                "revstop.xpm", vwRevStopIXpm, "revstopi.xpm");
  static VwLabelPixmaps play(vwPlayXpm, "play.xpm", vwPlayIXpm, "playi.xpm", vwStopXpm, "stop.xpm",
                             vwStopIXpm, "stopi.xpm");
  static VwLabelPixmaps next(vwNextFieldXpm, "nextfield.xpm", vwNextFieldIXpm, "nextfieldi.xpm");
  static VwLabelPixmaps end(vwLastFieldXpm, "lastfield.xpm", vwLastFieldIXpm, "lastfieldi.xpm");
  struct Named {
    const char* name;
    VwLabelPixmaps* set;
  } sets[] = {{"beginning", &beginning}, {"previous", &previous}, {"reverse", &reverse},
              {"play", &play},           {"next", &next},         {"end", &end}};
  for (const Named& n : sets)
    if (name && strcmp(n.name, name) == 0) return n.set;
  return nullptr;
}

Widget VwCreateWithPixmapName(VwCreateFunc create, Widget parent, const char* name, const Arg* args,
                              int count) {
  VwArgList rest;
  const char* pixmapName = nullptr;
  for (int i = 0; i < count; ++i) {
    if (strcmp(args[i].name, "pixmapName") == 0)
      pixmapName = reinterpret_cast<const char*>(args[i].value);
    else
      rest.add(args[i].name, args[i].value);
  }
  Widget w = VwCreateWidgetArgs(create, parent, name, rest);
  if (VwLabelPixmaps* set = VwPixmapSet(pixmapName)) {
    set->apply(w);
  } else {
    fprintf(stderr, "Invalid pixmapName '%s' in widget '%s'\n", pixmapName ? pixmapName : "", name);
    fflush(stderr);
  }
  return w;
}

Widget VwCreatePixmapButton(Widget parent, const char* name, const Arg* args, int count) {
  return VwCreateWithPixmapName(XmCreatePushButton, parent, name, args, count);
}

Widget VwCreatePixmapToggle(Widget parent, const char* name, const Arg* args, int count) {
  return VwCreateWithPixmapName(XmCreateToggleButton, parent, name, args, count);
}
