// The tab box: pages by name and key before and after create, switching by
// real clicks and space (XTEST), the veto, hiding and removal, and the tabs
// as drawn, read back with XGetImage.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwTabBox.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/Label.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "GuiKeys.h"
#include "GuiProbe.h"
#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"

namespace {

void* key(uintptr_t k) { return reinterpret_cast<void*>(k); }

struct Watch {
  int changes = 0;
  std::vector<std::string> asked;
  bool allow = true;
  static void changed(VwTabBox*, void* w) { ++static_cast<Watch*>(w)->changes; }
  static bool query(VwTabBox*, const char* name, void* w) {
    Watch* watch = static_cast<Watch*>(w);
    watch->asked.push_back(name);
    return watch->allow;
  }
  void attach(VwTabBox& box) {
    box.pageChangedCallback = changed;
    box.pageChangedData = this;
    box.changeQuery = query;
    box.changeQueryData = this;
  }
};

std::string current(const VwTabBox& box) {
  VtStr s = box.currentPageName();
  return s.isNull() ? "<none>" : s.chars();
}

std::string names(const VwTabBox& box) {
  VtArray<VtStr> all;
  box.pageNames(all);
  std::string text;
  for (int i = 0; i < all.count(); ++i) text += std::string(i ? "," : "") + all[i].chars();
  return text;
}

bool mapped(Widget w) {
  XWindowAttributes a;
  return w && XtIsRealized(w) && XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a) &&
         a.map_state != IsUnmapped;
}

// The names of the pages whose work area is mapped.
std::string mappedPages(const VwTabBox& box) {
  VtArray<VtStr> all;
  box.pageNames(all);
  std::string text;
  for (int i = 0; i < all.count(); ++i)
    if (mapped(box.workArea(all[i].chars()))) text += std::string(text.empty() ? "" : ",") + all[i].chars();
  return text;
}

const struct Modifier {
  const char* name;
  KeySym key;
} kModifiers[] = {{"none", NoSymbol}, {"Shift", XK_Shift_L}, {"Control", XK_Control_L}, {"Mod1", XK_Alt_L}};

// A button-1 click in the middle of the widget, with the modifier held.
void click(Widget w, KeySym modifier = NoSymbol) {
  Display* dpy = XtDisplay(w);
  Dimension width = 0, height = 0;
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
  Position x = 0, y = 0;
  XtTranslateCoords(w, Position(width / 2), Position(height / 2), &x, &y);
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  if (modifier != NoSymbol) pvtest::fakeKey(modifier, true);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  if (modifier != NoSymbol) pvtest::fakeKey(modifier, false);
  XFlush(dpy);
  pvtest::drain();
}

unsigned long pixelAt(Widget w, int x, int y) {
  XSync(XtDisplay(w), False);
  XImage* image = XGetImage(XtDisplay(w), XtWindow(w), x, y, 1, 1, AllPlanes, ZPixmap);
  unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return p;
}

// Whether any pixel of the rectangle has the colour.
bool anyPixel(Widget w, int x0, int y0, int width, int height, unsigned long colour) {
  XSync(XtDisplay(w), False);
  XImage* image =
      XGetImage(XtDisplay(w), XtWindow(w), x0, y0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  bool found = false;
  for (int y = 0; y < height && !found; ++y)
    for (int x = 0; x < width && !found; ++x) found = XGetPixel(image, x, y) == colour;
  XDestroyImage(image);
  return found;
}

XColor queryColor(Widget w, unsigned long pixel) {
  Colormap colormap = 0;
  XtVaGetValues(w, XmNcolormap, &colormap, nullptr);
  XColor c;
  c.pixel = pixel;
  XQueryColor(XtDisplay(w), colormap, &c);
  return c;
}

}  // namespace

// ---------------------------------------------------------------- records only

TEST(VwTabBoxRecords, PagesBeforeCreateChangeOnlyTheRecords) {
  VwTabBox box;
  Watch watch;
  watch.attach(box);
  EXPECT_FALSE(box.isManaged());
  EXPECT_TRUE(box.currentPageName().isNull());
  EXPECT_EQ(box.currentPageKey(), nullptr);
  box.addPage("Sync", key(1));
  box.addPage("Transform", key(2));
  box.addPage("Image", key(3));
  EXPECT_EQ(current(box), "<none>");  // the first tab made selects
  EXPECT_EQ(box.workArea("Sync"), nullptr);
  EXPECT_TRUE(box.hasPage(key(2)));
  box.selectPage("Transform", true);
  EXPECT_EQ(current(box), "Transform");
  EXPECT_EQ(box.currentPageKey(), key(2));
  box.setPageHidden("Image", true);
  EXPECT_TRUE(box.isPageHidden(key(3)));
  box.setPageLabel(key(3), "Picture");
  box.removePage("Transform");
  EXPECT_EQ(current(box), "Picture");  // the one that followed
  EXPECT_EQ(watch.changes, 2);
  EXPECT_EQ(names(box), "Sync,Picture");
  VtArray<void*> keys;
  box.pageKeys(keys);
  ASSERT_EQ(keys.count(), 2);
  EXPECT_EQ(keys[0], key(1));
  EXPECT_EQ(keys[1], key(3));
  EXPECT_TRUE(watch.asked.empty());
}

// ---------------------------------------------------------------- on a display

class VwTabBoxGui : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display"; }
  // The cameras dialog's three pages, each with a label in its work area.
  void build(VwTabBox& box, bool withPages = true) {
    watch.attach(box);
    if (withPages) {
      box.addPage("Sync", key(1));
      box.addPage("Transform", key(2));
      box.addPage("Image", key(3));
    }
    VwArgList args;
    args.attachForm("LRTB");
    box.create(window.form, "tabBox", args);
    if (withPages)
      for (const char* name : {"Sync", "Transform", "Image"}) {
        XtManageChild(XmCreateLabel(box.workArea(name), const_cast<char*>("content"), nullptr, 0));
      }
    box.manage();
    pvtest::pumpUntil([&]() { return pvtest::isViewable(box.form); });
    pvtest::drain();
  }
  pvtest::TestWindow window{360, 160};
  Watch watch;
};

// Building selects the page the owner chose before, while it is visible,
// else the first visible page; a hidden page gets no tab.
TEST_F(VwTabBoxGui, BuildingKeepsTheChoiceMadeBefore) {
  const struct {
    const char* chosen;
    const char* hidden;
    const char* current;
  } cases[] = {{nullptr, nullptr, "Sync"},
               {"Image", nullptr, "Image"},
               {nullptr, "Sync", "Transform"},
               {"Image", "Image", "Sync"}};
  for (const auto& c : cases) {
    VwTabBox box;
    box.addPage("Sync", key(1));
    box.addPage("Transform", key(2));
    box.addPage("Image", key(3));
    if (c.chosen) box.selectPage(c.chosen, false);
    if (c.hidden) box.setPageHidden(c.hidden, true);
    VwArgList args;
    args.attachForm("LRTB");
    box.create(window.form, "tabBox", args);
    box.manage();
    pvtest::drain();
    EXPECT_EQ(current(box), c.current);
    EXPECT_EQ(mappedPages(box), c.current);
    if (c.hidden) {
      EXPECT_FALSE(XtIsManaged(XtParent(XtParent(box.tabLabel(c.hidden)))));
    }
    // The selected tab alone has the active background.
    for (const char* name : {"Sync", "Transform", "Image"}) {
      Pixel bg = 0;
      XtVaGetValues(box.tabLabel(name), XmNbackground, &bg, nullptr);
      EXPECT_EQ(
          bg, std::string(name) == c.current ? VwTabBox::activeBackground() : VwTabBox::inactiveBackground())
          << name;
    }
    XtDestroyWidget(box.form);
  }
}

TEST_F(VwTabBoxGui, TabWidthIsTextWidthPlus16PlusTwiceTheThickness) {
  VwTabBox box;
  build(box);
  auto expected = [&](const char* name) {
    Widget label = box.tabLabel(name);
    XmFontList fonts = nullptr;
    XtVaGetValues(label, XmNfontList, &fonts, nullptr);
    XmString s = XmStringCreateLocalized(const_cast<char*>(name));
    const int w = XmStringWidth(fonts, s) + 16 + 2 * VwShadowThickness;
    XmStringFree(s);
    return w;
  };
  auto tabWidth = [&](const char* name) {
    Dimension w = 0;
    XtVaGetValues(XtParent(XtParent(box.tabLabel(name))), XmNwidth, &w, nullptr);
    return int(w);
  };
  for (const char* name : {"Sync", "Transform", "Image"}) EXPECT_EQ(tabWidth(name), expected(name)) << name;

  // Renaming changes the tab's text, its width and the name it is found by.
  box.setPageLabel(key(2), "Transformation");
  pvtest::drain();
  EXPECT_FALSE(box.hasPage("Transform"));
  ASSERT_TRUE(box.hasPage("Transformation"));
  EXPECT_EQ(box.workArea("Transformation"), box.workArea(key(2)));
  EXPECT_EQ(pvtest::xmStringResource(box.tabLabel(key(2)), XmNlabelString), "Transformation");
  EXPECT_EQ(tabWidth("Transformation"), expected("Transformation"));
  EXPECT_EQ(names(box), "Sync,Transformation,Image");
  EXPECT_EQ(watch.changes, 0);
}

TEST_F(VwTabBoxGui, ExactlyOneWorkAreaIsMapped) {
  VwTabBox box;
  build(box);
  EXPECT_EQ(current(box), "Sync");
  EXPECT_EQ(mappedPages(box), "Sync");
  EXPECT_EQ(watch.changes, 0);  // building selects without notification
  const struct {
    const char* page;
    bool notify;
    int changes;
  } steps[] = {{"Image", true, 1}, {"Transform", false, 1}, {"Transform", true, 1}, {"Sync", true, 2}};
  for (const auto& s : steps) {
    box.selectPage(s.page, s.notify);
    pvtest::drain();
    EXPECT_EQ(current(box), s.page);
    EXPECT_EQ(mappedPages(box), s.page);
    EXPECT_EQ(watch.changes, s.changes) << s.page;
  }
  // The others stay managed, only unmapped.
  for (const char* name : {"Sync", "Transform", "Image"}) EXPECT_TRUE(XtIsManaged(box.workArea(name)));
  box.selectPage(key(3), true);
  EXPECT_EQ(box.currentPageKey(), key(3));
  EXPECT_TRUE(watch.asked.empty());  // the program's own switches ask nobody
}

// An owner that answers a switch by switching on (to a page it prefers)
// leaves that page the only one mapped.
TEST_F(VwTabBoxGui, SwitchingAgainFromTheCallbackLeavesOnePageMapped) {
  VwTabBox box;
  build(box);
  box.pageChangedCallback = [](VwTabBox* b, void* w) {
    ++static_cast<Watch*>(w)->changes;
    if (b->currentPageName() == "Image") b->selectPage("Transform", true);
  };
  click(box.tabLabel("Image"));
  EXPECT_EQ(current(box), "Transform");
  EXPECT_EQ(mappedPages(box), "Transform");
  EXPECT_EQ(watch.changes, 2);
}

TEST_F(VwTabBoxGui, AddingToAnEmptyBuiltBoxSelectsAndNotifies) {
  VwTabBox box;
  build(box, false);
  EXPECT_EQ(current(box), "<none>");
  EXPECT_NE(box.childArea(), nullptr);
  box.addPage("Sync", key(1));
  pvtest::drain();
  Widget area = box.workArea("Sync");
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(XtParent(area), XtNameToWidget(box.form, "workAreaParent"));
  EXPECT_EQ(current(box), "Sync");
  EXPECT_TRUE(mapped(area));
  EXPECT_EQ(watch.changes, 1);
  box.addPage("Image", key(3));
  pvtest::drain();
  EXPECT_EQ(current(box), "Sync");
  EXPECT_EQ(mappedPages(box), "Sync");
  EXPECT_EQ(watch.changes, 1);
  // The child area follows the last tab.
  Position childX = 0, tabX = 0;
  Dimension tabW = 0;
  XtVaGetValues(box.childArea(), XmNx, &childX, nullptr);
  XtVaGetValues(XtParent(XtParent(box.tabLabel("Image"))), XmNx, &tabX, XmNwidth, &tabW, nullptr);
  EXPECT_EQ(childX, tabX + tabW);
}

TEST_F(VwTabBoxGui, PlainButtonOneReleaseSwitchesModifiedDoesNot) {
  VwTabBox box;
  build(box);
  for (const Modifier& m : kModifiers) {
    box.selectPage("Sync", false);
    watch.changes = 0;
    watch.asked.clear();
    click(box.tabLabel("Image"), m.key);
    const bool plain = m.key == NoSymbol;
    EXPECT_EQ(current(box), plain ? "Image" : "Sync") << m.name;
    EXPECT_EQ(mappedPages(box), plain ? "Image" : "Sync") << m.name;
    EXPECT_EQ(watch.changes, plain ? 1 : 0) << m.name;
    EXPECT_EQ(watch.asked, plain ? std::vector<std::string>{"Image"} : std::vector<std::string>{}) << m.name;
  }
  // A click moves the keyboard focus to the tab.
  click(box.tabLabel("Image"));
  EXPECT_EQ(XmGetFocusWidget(box.form), box.tabLabel("Image"));
  // Button 3 does nothing.
  box.selectPage("Sync", false);
  Display* dpy = XtDisplay(box.form);
  XTestFakeButtonEvent(dpy, 3, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 3, False, CurrentTime);
  pvtest::drain();
  EXPECT_EQ(current(box), "Sync");
}

TEST_F(VwTabBoxGui, SpaceOnATabSwitches) {
  VwTabBox box;
  build(box);
  pvtest::focus(window.shell);
  XmProcessTraversal(box.tabLabel("Transform"), XmTRAVERSE_CURRENT);
  pvtest::drain();
  ASSERT_EQ(XmGetFocusWidget(box.form), box.tabLabel("Transform"));
  pvtest::tapKey(XK_a);
  pvtest::drain();
  EXPECT_EQ(current(box), "Sync");
  pvtest::tapKey(XK_space);
  pvtest::pumpUntil([&]() { return watch.changes == 1; });
  EXPECT_EQ(current(box), "Transform");
  EXPECT_EQ(mappedPages(box), "Transform");
  // With the focus on a tab, the program's switch takes the focus along;
  // with it elsewhere, it stays there.
  box.selectPage("Image", true);
  pvtest::drain();
  EXPECT_EQ(XmGetFocusWidget(box.form), box.tabLabel("Image"));
}

TEST_F(VwTabBoxGui, RefusedChangeKeepsPageAndFocus) {
  VwTabBox box;
  build(box);
  pvtest::focus(window.shell);
  XmProcessTraversal(box.tabLabel("Sync"), XmTRAVERSE_CURRENT);
  pvtest::drain();
  ASSERT_EQ(XmGetFocusWidget(box.form), box.tabLabel("Sync"));
  watch.allow = false;
  click(box.tabLabel("Image"));
  ASSERT_EQ(watch.asked.size(), 1u);
  EXPECT_EQ(watch.asked[0], "Image");
  EXPECT_EQ(current(box), "Sync");
  EXPECT_EQ(mappedPages(box), "Sync");
  EXPECT_EQ(watch.changes, 0);
  EXPECT_EQ(XmGetFocusWidget(box.form), box.tabLabel("Sync"));

  XmProcessTraversal(box.tabLabel("Transform"), XmTRAVERSE_CURRENT);
  pvtest::drain();
  pvtest::tapKey(XK_space);
  pvtest::pumpUntil([&]() { return watch.asked.size() == 2; });
  EXPECT_EQ(watch.asked[1], "Transform");
  EXPECT_EQ(current(box), "Sync");
  EXPECT_EQ(XmGetFocusWidget(box.form), box.tabLabel("Transform"));
}

TEST_F(VwTabBoxGui, HidingAndRemovingTheCurrentPageSelectsTheFirstVisible) {
  VwTabBox box;
  build(box);
  box.addPage("Extra", key(4));
  box.selectPage("Image", false);
  watch.changes = 0;
  box.setPageHidden("Sync", true);
  pvtest::drain();
  EXPECT_FALSE(mapped(XtParent(XtParent(box.tabLabel("Sync")))));
  EXPECT_EQ(current(box), "Image");
  EXPECT_EQ(watch.changes, 0);

  // Removing the current page: the first visible page, with notification.
  box.removePage("Image");
  pvtest::drain();
  EXPECT_EQ(current(box), "Transform");
  EXPECT_EQ(mappedPages(box), "Transform");
  EXPECT_EQ(watch.changes, 1);
  EXPECT_FALSE(box.hasPage(key(3)));
  EXPECT_EQ(names(box), "Sync,Transform,Extra");

  // Hiding the current page does the same.
  box.setPageHidden(key(2), true);
  pvtest::drain();
  EXPECT_EQ(current(box), "Extra");
  EXPECT_EQ(mappedPages(box), "Extra");
  EXPECT_EQ(watch.changes, 2);

  // The only visible page hidden stays current, its work area unmapped;
  // shown again it is mapped again.
  box.setPageHidden("Extra", true);
  pvtest::drain();
  EXPECT_EQ(current(box), "Extra");
  EXPECT_EQ(mappedPages(box), "");
  box.setPageHidden("Extra", false);
  pvtest::drain();
  EXPECT_EQ(mappedPages(box), "Extra");
  EXPECT_EQ(watch.changes, 2);

  // Removing the current page with none other visible takes the one after
  // it, or else the one before.
  box.setPageHidden("Extra", true);
  box.removePage("Extra");
  EXPECT_EQ(current(box), "Transform");
  EXPECT_EQ(watch.changes, 3);
  box.removePage("Transform");
  box.removePage("Sync");
  EXPECT_EQ(current(box), "<none>");
  EXPECT_EQ(box.currentPageKey(), nullptr);
  pvtest::drain();

  // The box is as new: a page added now is selected.
  box.addPage("Sync", key(1));
  pvtest::drain();
  EXPECT_EQ(current(box), "Sync");
  EXPECT_EQ(mappedPages(box), "Sync");
}

TEST_F(VwTabBoxGui, SensitivityReachesTabAndWorkArea) {
  VwTabBox box;
  build(box);
  box.setPageSensitive("Image", false);
  EXPECT_FALSE(XtIsSensitive(box.tabLabel("Image")));
  EXPECT_FALSE(XtIsSensitive(box.workArea("Image")));
  click(box.tabLabel("Image"));
  EXPECT_EQ(current(box), "Sync");
  box.setPageSensitive(key(3), true);
  click(box.tabLabel("Image"));
  EXPECT_EQ(current(box), "Image");
}

// Every page operation with a name or key that no page has leaves the box
// as it was, before and after create.
TEST_F(VwTabBoxGui, UnknownNamesAndKeysChangeNothing) {
  const struct {
    const char* what;
    std::function<void(VwTabBox&)> op;
  } ops[] = {
      {"removePage name", [](VwTabBox& b) { b.removePage("Nope"); }},
      {"removePage key", [](VwTabBox& b) { b.removePage(key(99)); }},
      {"removePage null", [](VwTabBox& b) { b.removePage(static_cast<const char*>(nullptr)); }},
      {"workArea", [](VwTabBox& b) { EXPECT_EQ(b.workArea("Nope"), nullptr); }},
      {"workArea key", [](VwTabBox& b) { EXPECT_EQ(b.workArea(key(99)), nullptr); }},
      {"tabLabel", [](VwTabBox& b) { EXPECT_EQ(b.tabLabel("Nope"), nullptr); }},
      {"tabLabel key", [](VwTabBox& b) { EXPECT_EQ(b.tabLabel(key(99)), nullptr); }},
      {"hasPage", [](VwTabBox& b) { EXPECT_FALSE(b.hasPage("Nope")); }},
      {"hasPage key", [](VwTabBox& b) { EXPECT_FALSE(b.hasPage(key(99))); }},
      {"setPageSensitive", [](VwTabBox& b) { b.setPageSensitive("Nope", false); }},
      {"setPageSensitive key", [](VwTabBox& b) { b.setPageSensitive(key(99), false); }},
      {"setPageHidden", [](VwTabBox& b) { b.setPageHidden("Nope", true); }},
      {"setPageHidden key", [](VwTabBox& b) { b.setPageHidden(key(99), true); }},
      {"isPageHidden", [](VwTabBox& b) { EXPECT_FALSE(b.isPageHidden("Nope")); }},
      {"isPageHidden key", [](VwTabBox& b) { EXPECT_FALSE(b.isPageHidden(key(99))); }},
      {"selectPage", [](VwTabBox& b) { b.selectPage("Nope", true); }},
      {"selectPage key", [](VwTabBox& b) { b.selectPage(key(99), true); }},
      {"setPageLabel", [](VwTabBox& b) { b.setPageLabel(key(99), "Other"); }},
  };
  for (bool built : {false, true}) {
    VwTabBox box;
    Watch w;
    w.attach(box);
    box.addPage("Sync", key(1));
    box.addPage("Image", key(3));
    if (built) {
      box.create(window.form, "tabBox");
      box.manage();
      pvtest::drain();
    }
    box.selectPage("Image", false);
    for (const auto& o : ops) {
      o.op(box);
      EXPECT_EQ(current(box), "Image") << o.what << (built ? " built" : "");
      EXPECT_EQ(names(box), "Sync,Image") << o.what;
      EXPECT_FALSE(box.isPageHidden("Sync")) << o.what;
    }
    EXPECT_EQ(w.changes, 0);
    if (built) {
      EXPECT_EQ(mappedPages(box), "Image");
    }
  }
}

TEST_F(VwTabBoxGui, TabsAreDrawnInTheShadowColoursAndTheDarkerFill) {
  VwTabBox box;
  build(box);
  Widget tabParent = XtNameToWidget(box.form, "tabParent");
  ASSERT_NE(tabParent, nullptr);
  Pixel background = 0, topShadow = 0, bottomShadow = 0;
  XtVaGetValues(tabParent, XmNbackground, &background, XmNtopShadowColor, &topShadow, XmNbottomShadowColor,
                &bottomShadow, nullptr);
  Widget selected = XtParent(XtParent(box.tabLabel("Sync")));
  Widget unselected = XtParent(XtParent(box.tabLabel("Transform")));
  Dimension w = 0, h = 0;
  XtVaGetValues(selected, XmNwidth, &w, XmNheight, &h, nullptr);

  // The selected tab: its top line and left arc in the top shadow, its
  // right arc in the bottom shadow, no fill.
  EXPECT_EQ(pixelAt(selected, w / 2, 1), topShadow);
  EXPECT_EQ(pixelAt(selected, w / 2, 0), topShadow);
  EXPECT_TRUE(anyPixel(selected, 2, 1, 2, 2, topShadow)) << "left arc";
  EXPECT_TRUE(anyPixel(selected, w - 4, 2, 2, 2, bottomShadow)) << "right arc";
  EXPECT_EQ(pixelAt(selected, 1, h - 1), topShadow);
  EXPECT_EQ(pixelAt(selected, w / 2, 2), background);

  // An unselected tab: a thin top line, filled with 0.85 of the active
  // background, as is its label.
  XtVaGetValues(unselected, XmNwidth, &w, nullptr);
  EXPECT_EQ(pixelAt(unselected, w / 2, 0), topShadow);
  const XColor active = queryColor(box.tabLabel("Sync"), VwTabBox::activeBackground());
  for (unsigned long p : {pixelAt(unselected, w / 2, 2), pixelAt(unselected, 2, h / 2),
                          pixelAt(box.tabLabel("Transform"), 1, 1)}) {
    const XColor c = queryColor(unselected, p);
    EXPECT_EQ(c.red >> 8, int((active.red >> 8) * 0.85));
    EXPECT_EQ(c.green >> 8, int((active.green >> 8) * 0.85));
    EXPECT_EQ(c.blue >> 8, int((active.blue >> 8) * 0.85));
  }
  EXPECT_NE(VwTabBox::inactiveBackground(), VwTabBox::activeBackground());

  // Switching repaints both.
  box.selectPage("Transform", false);
  pvtest::drain();
  EXPECT_EQ(pixelAt(unselected, w / 2, 2), background);
  XtVaGetValues(selected, XmNwidth, &w, nullptr);
  EXPECT_EQ(pixelAt(selected, w / 2, 2), VwTabBox::inactiveBackground());

  // The work area's frame: top shadow on the left, bottom shadow right.
  Widget frame = XtNameToWidget(box.form, "workAreaParent");
  XtVaGetValues(frame, XmNwidth, &w, XmNheight, &h, nullptr);
  EXPECT_EQ(pixelAt(frame, 0, h / 2), topShadow);
  EXPECT_EQ(pixelAt(frame, w - 1, h / 2), bottomShadow);
  EXPECT_EQ(pixelAt(frame, w / 2, h - 1), bottomShadow);
}

TEST_F(VwTabBoxGui, ScreenshotOfTheCamerasPages) {
  VwTabBox box;
  build(box);
  box.selectPage("Transform", false);
  pvtest::drain();
  std::string path;
  EXPECT_TRUE(pvtest::saveScreenshot(XtDisplay(box.form), XtWindow(window.shell), "tab_box", &path)) << path;
}

// The widgets outlive a deleted box (they belong to the parent); exposing
// them afterwards must not reach the box. And a box outlives its widgets.
TEST_F(VwTabBoxGui, BoxAndWidgetsMayGoInEitherOrder) {
  Widget form = nullptr;
  {
    VwTabBox box;
    build(box);
    form = box.form;
  }
  XClearArea(XtDisplay(form), XtWindow(form), 0, 0, 0, 0, True);
  for (const char* name : {"*labelForm0", "*labelForm1", "*tabParent", "*workAreaParent"}) {
    Widget w = XtNameToWidget(form, name);
    ASSERT_NE(w, nullptr) << name;
    XClearArea(XtDisplay(w), XtWindow(w), 0, 0, 0, 0, True);
  }
  click(XtNameToWidget(form, "*labelForm1.label1.label1"));
  XtDestroyWidget(form);
  pvtest::drain();

  VwTabBox box;
  build(box);
  XtDestroyWidget(box.form);
  pvtest::drain();
  EXPECT_EQ(box.form, nullptr);
  EXPECT_EQ(box.workArea("Sync"), nullptr);
  box.removePage("Sync");
  box.selectPage("Image", true);
  EXPECT_EQ(current(box), "Image");
}
