// The colormap a GL widget's window gets: a screen dump reads each class of
// windows that share a visual and a colormap through one of them, so a GL
// window opened over another one of the same visual showed black in the dump
// while the two shared a colormap. Each window of a visual other than its
// parent's has a colormap of its own, freed with it; one of its parent's
// visual takes its parent's.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <GL/gl.h>
#include <X11/Shell.h>
#include <Xm/Form.h>

#include <memory>
#include <string>
#include <vector>

// clang-format off
#include "graphics/GLwMotif.h"
// clang-format on
#include "graphics/VgwGLWidget.h"
#include "testsupport/Desktops.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/ScreenDump.h"
#include "widgets/VwArgList.h"

namespace {

// A top-level window holding one GL widget that clears to its colour.
class GLWindow {
 public:
  GLWindow(const char* name, int x, int y, int background, const VwArgList& args = VwArgList(),
           int width = 240, int height = 180) {
    pvtest::XtTestApp& t = pvtest::XtTestApp::get();
    shell = XtVaCreatePopupShell(name, topLevelShellWidgetClass, t.shell, XtNx, x, XtNy, y, XtNwidth, width,
                                 XtNheight, height, nullptr);
    form = XmCreateForm(shell, const_cast<char*>("form"), nullptr, 0);
    XtVaSetValues(form, XmNwidth, width, XmNheight, height, nullptr);
    gl.normal.backgroundColor = background;
    gl.create(form, "view", VwArgList(args).attachForm("LRTB"), nullptr);
    gl.manage();
    XtManageChild(form);
  }
  ~GLWindow() {
    if (shell) XtDestroyWidget(shell);
    pvtest::drain();
  }
  GLWindow(const GLWindow&) = delete;
  GLWindow& operator=(const GLWindow&) = delete;

  // Shown, and drawn since its expose came in.
  bool showAndDraw() {
    XtPopup(shell, XtGrabNone);
    if (!pvtest::pumpUntil([this] { return gl.normal.glInitialised && pvtest::isViewable(gl.widget()); }))
      return false;
    pvtest::drain();
    return pvtest::pumpUntil([this] { return gl.normal.redrawState == 0; });
  }

  Widget shell;
  Widget form;
  VgwGLWidget gl;
};

// The colormap the server gives the widget's window.
Colormap windowColormap(Widget w) {
  XWindowAttributes a;
  return XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a) ? a.colormap : 0;
}

// Whether the server still knows the colormap.
bool colormapExists(Display* dpy, Colormap map) {
  static bool bad;
  bad = false;
  XSync(dpy, False);
  XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent* e) {
    bad = bad || e->error_code == BadColor;
    return 0;
  });
  XColor c = {};
  XQueryColor(dpy, map, &c);
  XSync(dpy, False);
  XSetErrorHandler(old);
  return !bad;
}

class GLWidgetColormap : public pvtest::OnDesktop {};

TEST_P(GLWidgetColormap, WindowOpenedOverAnotherShowsInAScreenDump) {
  // The upper one inside the lower one's bounds, as a dialog over a main
  // window's view lies.
  GLWindow below("below", 100, 100, 0x000080ff, VwArgList(), 500, 400);
  ASSERT_TRUE(below.showAndDraw());
  GLWindow above("above", 200, 180, 0x00ff0000);
  ASSERT_TRUE(above.showAndDraw());
  Display* dpy = XtDisplay(above.shell);
  XSync(dpy, False);
  const pvtest::ScreenImage dump = pvtest::dumpScreen(dpy);
  ASSERT_TRUE(dump.ok()) << dump.error;
  for (GLWindow* w : {&above, &below}) {
    const pvtest::ScreenImage own = pvtest::imageOfWindow(dpy, XtWindow(w->gl.widget()));
    ASSERT_TRUE(own.ok());
    const pvtest::ScreenRect r = pvtest::screenRectOf(dpy, XtWindow(w->gl.widget()));
    // The lower window's own pixels are blank where the upper one covers
    // it: those of its colour are compared.
    EXPECT_GE(dump.sameShare(own, r.x, r.y, true), 0.9) << XtName(w->shell);
  }
  pvtest::saveScreenImage(dump, shotName("gl-over-another-dump"));
}

TEST_P(GLWidgetColormap, EachWindowOfAnotherVisualHasItsOwnColormapFreedWithIt) {
  auto first = std::make_unique<GLWindow>("first", 100, 100, 0x000080ff);
  GLWindow second("second", 400, 100, 0x00ff0000);
  Display* dpy = XtDisplay(second.shell);
  XVisualInfo* info = first->gl.normal.visualInfo();
  ASSERT_TRUE(info);
  if (info->visual == DefaultVisualOfScreen(XtScreen(second.shell)))
    GTEST_SKIP() << "the GL widgets have the screen's visual here";
  ASSERT_TRUE(first->showAndDraw());
  ASSERT_TRUE(second.showAndDraw());
  const Colormap map = windowColormap(first->gl.widget()), other = windowColormap(second.gl.widget());
  EXPECT_NE(map, other);
  EXPECT_NE(map, DefaultColormapOfScreen(XtScreen(second.shell)));
  EXPECT_TRUE(colormapExists(dpy, map));
  first.reset();
  EXPECT_FALSE(colormapExists(dpy, map)) << "the colormap outlived its window";
  EXPECT_TRUE(colormapExists(dpy, other));
}

TEST_P(GLWidgetColormap, WindowOfItsParentsVisualTakesItsParentsColormap) {
  Display* dpy = pvtest::XtTestApp::get().display;
  XVisualInfo want = {};
  want.visualid = XVisualIDFromVisual(DefaultVisual(dpy, DefaultScreen(dpy)));
  int n = 0;
  XVisualInfo* info = XGetVisualInfo(dpy, VisualIDMask, &want, &n);
  ASSERT_TRUE(info && n == 1);
  int useGL = 0, rgba = 0, doubleBuffer = 0;
  glXGetConfig(dpy, info, GLX_USE_GL, &useGL);
  glXGetConfig(dpy, info, GLX_RGBA, &rgba);
  glXGetConfig(dpy, info, GLX_DOUBLEBUFFER, &doubleBuffer);
  if (!useGL || !rgba || !doubleBuffer) {
    XFree(info);
    GTEST_SKIP() << "the screen's visual has no double-buffered RGBA GL";
  }
  {
    GLWindow w("parents", 100, 100, 0x000080ff, VwArgList().add(GLwNvisualInfo, XtArgVal(info)));
    ASSERT_TRUE(w.showAndDraw());
    EXPECT_EQ(windowColormap(w.gl.widget()), windowColormap(w.form));
  }
  XFree(info);
}

// A double-buffered RGBA GL visual of the class, or null; XFree it.
XVisualInfo* glVisualOfClass(Display* dpy, int visualClass) {
  XVisualInfo want = {};
  want.c_class = visualClass;
  want.screen = DefaultScreen(dpy);
  int n = 0;
  XVisualInfo* all = XGetVisualInfo(dpy, VisualClassMask | VisualScreenMask, &want, &n);
  XVisualInfo* found = nullptr;
  for (int i = 0; i < n && !found; ++i) {
    int useGL = 0, rgba = 0, doubleBuffer = 0;
    glXGetConfig(dpy, &all[i], GLX_USE_GL, &useGL);
    glXGetConfig(dpy, &all[i], GLX_RGBA, &rgba);
    glXGetConfig(dpy, &all[i], GLX_DOUBLEBUFFER, &doubleBuffer);
    if (useGL && rgba && doubleBuffer) {
      found = XGetVisualInfo(dpy, VisualIDMask, &all[i], &n);
    }
  }
  if (all) XFree(all);
  return found;
}

// A private colormap, as a colour-index window takes one: a new colormap of
// the window's visual holding every cell but one (the size less one, taken
// at once), set as the window's, and the shell asks the window manager to
// install it for the drawing area (WM_COLORMAP_WINDOWS: the drawing area's
// window, then the shell's). A visual whose cells cannot be had (TrueColor
// is read-only) refuses it with the reason.
//
// No window of the program calls it: every view is RGBA, and Mesa offers no
// colour-index visual to need one. A writable visual (DirectColor, 256 cells
// a colour) shows what it does all the same.
TEST_P(GLWidgetColormap, PrivateColormapTakesAllCellsButOneAndTellsTheWindowManager) {
  Display* dpy = pvtest::XtTestApp::get().display;
  XVisualInfo* writable = glVisualOfClass(dpy, DirectColor);
  XVisualInfo* fixed = glVisualOfClass(dpy, TrueColor);
  if (!writable || !fixed) {
    if (writable) XFree(writable);
    if (fixed) XFree(fixed);
    GTEST_SKIP() << "no double-buffered RGBA GL visual of each class here";
  }
  {
    GLWindow w("private", 100, 100, 0x000080ff, VwArgList().add(GLwNvisualInfo, XtArgVal(writable)));
    ASSERT_TRUE(w.showAndDraw());
    const Colormap before = w.gl.normal.colormap();
    VtGlobalExceptionHandler().clear();
    ASSERT_TRUE(w.gl.normal.installPrivateColormap()) << pvtest::newestMessage();
    const Colormap map = w.gl.normal.colormap();
    EXPECT_NE(map, before);
    EXPECT_NE(map, DefaultColormap(dpy, DefaultScreen(dpy)));
    XSync(dpy, False);
    EXPECT_EQ(windowColormap(w.gl.widget()), map);
    // 255 of the 256 cells are taken: one more can be had, two cannot.
    unsigned long cells[2] = {0, 0};
    EXPECT_EQ(XAllocColorCells(dpy, map, False, nullptr, 0, cells, 2), 0);
    EXPECT_NE(XAllocColorCells(dpy, map, False, nullptr, 0, cells, 1), 0);
    Window* listed = nullptr;
    int count = 0;
    ASSERT_NE(XGetWMColormapWindows(dpy, XtWindow(w.shell), &listed, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(listed[0], XtWindow(w.gl.widget()));
    EXPECT_EQ(listed[1], XtWindow(w.shell));
    XFree(listed);
  }
  {
    GLWindow w("fixed", 100, 100, 0x000080ff, VwArgList().add(GLwNvisualInfo, XtArgVal(fixed)));
    ASSERT_TRUE(w.showAndDraw());
    VtGlobalExceptionHandler().clear();
    EXPECT_FALSE(w.gl.normal.installPrivateColormap());
    EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"XAllocColorCells failed"});
  }
  XFree(writable);
  XFree(fixed);
}

PV_INSTANTIATE_ON_DESKTOPS(GLWidgetColormap);

}  // namespace
