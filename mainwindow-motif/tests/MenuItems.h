#pragma once
// Finding a window's objects and choosing its menu items or buttons as a
// click does, for the tests that open windows through the program's own
// menus. Header-only.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/IntrinsicP.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>

#include <string>

namespace pvtest {

// Every object under w, popup children (menu panes, dialogs) included.
template <typename F>
void forEachObject(Widget w, const F& f) {
  f(w);
  if (XtIsComposite(w)) {
    CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
    for (Cardinal i = 0; i < c->composite.num_children; ++i) forEachObject(c->composite.children[i], f);
  }
  if (XtIsWidget(w))
    for (Cardinal i = 0; i < w->core.num_popups; ++i) forEachObject(w->core.popup_list[i], f);
}

inline std::string labelOf(Widget w) {
  if (!XtIsSubclass(w, xmLabelWidgetClass) && !XtIsSubclass(w, xmLabelGadgetClass)) return std::string();
  XmString s = nullptr;
  XtVaGetValues(w, XmNlabelString, &s, nullptr);
  if (!s) return std::string();
  char* text = static_cast<char*>(
      XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
  XmStringFree(s);
  std::string out = text ? text : "";
  XtFree(text);
  return out;
}

// The push button (or gadget) under w with this label; null without one.
inline Widget pushButtonLabelled(Widget w, const std::string& label) {
  Widget item = nullptr;
  forEachObject(w, [&](Widget o) {
    if (!item && (XtIsSubclass(o, xmPushButtonWidgetClass) || XtIsSubclass(o, xmPushButtonGadgetClass)) &&
        labelOf(o) == label)
      item = o;
  });
  return item;
}

// The push button gadget among a pulldown's own entries with this label,
// as the operator sees it; null without one.
inline Widget menuEntry(Widget pulldown, const std::string& label) {
  CompositeWidget c = reinterpret_cast<CompositeWidget>(pulldown);
  for (Cardinal i = 0; i < c->composite.num_children; ++i)
    if (XmIsPushButtonGadget(c->composite.children[i]) && labelOf(c->composite.children[i]) == label)
      return c->composite.children[i];
  return nullptr;
}

// Activates the button as a click on it does.
inline void activate(Widget button) {
  XEvent e = {};
  e.xbutton.type = ButtonRelease;
  e.xbutton.display = XtDisplayOfObject(button);
  e.xbutton.button = Button1;
  XmPushButtonCallbackStruct call = {};
  call.reason = XmCR_ACTIVATE;
  call.event = &e;
  call.click_count = 1;
  XtCallCallbacks(button, XmNactivateCallback, &call);
}

// Chooses the menu item (or presses the button) under w with this label;
// false when there is none.
inline bool chooseMenuItem(Widget w, const std::string& label) {
  Widget item = pushButtonLabelled(w, label);
  if (!item) return false;
  activate(item);
  return true;
}

}  // namespace pvtest
