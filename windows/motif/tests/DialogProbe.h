#pragma once
// Reading and driving the option menus, text fields and buttons of the
// dialogs on a test display, and saving a dialog's screenshot.
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>

#include <string>
#include <vector>

#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwDialog.h"
#include "widgets/tests/GuiProbe.h"

namespace pvtest {

inline Widget child(Widget parent, const char* name) {
  return XtNameToWidget(parent, (std::string("*") + name).c_str());
}

// The selection as the user leaves it: the menu's history set to the named
// entry, as Motif does when an entry is chosen.
inline void choose(Widget dialog, const char* entryName) {
  Widget entry = child(dialog, entryName);
  ASSERT_NE(entry, nullptr) << entryName;
  Widget optionMenu = nullptr;
  for (const char* menu : {"frameOptionMenu", "cameraOptionMenu"}) {
    Widget form = child(dialog, menu);
    Widget m = form ? XtNameToWidget(form, "optionMenu") : nullptr;
    Widget pulldown = nullptr;
    if (m) XtVaGetValues(m, XmNsubMenuId, &pulldown, nullptr);
    if (pulldown && XtParent(entry) == pulldown) optionMenu = m;
  }
  ASSERT_NE(optionMenu, nullptr) << entryName;
  XtVaSetValues(optionMenu, XmNmenuHistory, entry, nullptr);
}

// The label of the entry a menu shows.
inline std::string shown(Widget dialog, const char* menu) {
  Widget m = XtNameToWidget(child(dialog, menu), "optionMenu");
  Widget history = nullptr;
  XtVaGetValues(m, XmNmenuHistory, &history, nullptr);
  return history ? xmStringResource(history, XmNlabelString) : "";
}

inline std::vector<std::string> entryNames(Widget dialog, const char* menu) {
  Widget m = XtNameToWidget(child(dialog, menu), "optionMenu");
  Widget pulldown = nullptr;
  XtVaGetValues(m, XmNsubMenuId, &pulldown, nullptr);
  WidgetList children = nullptr;
  Cardinal n = 0;
  XtVaGetValues(pulldown, XmNchildren, &children, XmNnumChildren, &n, nullptr);
  std::vector<std::string> names;
  for (Cardinal i = 0; i < n; ++i) names.push_back(XtName(children[i]));
  return names;
}

inline std::string text(Widget field) {
  char* s = XmTextFieldGetString(field);
  std::string t = s ? s : "";
  XtFree(s);
  return t;
}

inline void press(Widget button) { XtCallCallbacks(button, XmNactivateCallback, nullptr); }

// After the pending exposures are handled, so the picture is complete.
inline void saveShot(VwDialogBase& d, const char* name) {
  drain();
  XmUpdateDisplay(d.shell());
  drain();
  std::string path;
  EXPECT_TRUE(saveScreenshot(XtTestApp::get().display, XtWindow(d.shell()), name, &path)) << path;
}

}  // namespace pvtest
