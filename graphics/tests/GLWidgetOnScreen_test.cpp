// What a GL widget puts on the screen, read back from its window as the
// operator sees it, with and without a reparenting window manager: the first
// picture when its window is shown, a redraw asked for in an ordinary
// callback, a window opened over another one at the same place, a view
// uncovered again.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <GL/gl.h>
#include <X11/Shell.h>
#include <Xm/Form.h>

#include <memory>
#include <string>

#include "graphics/VgwGLWidget.h"
#include "graphics/tests/WindowShot.h"
#include "testsupport/Desktops.h"
#include "testsupport/Screenshot.h"
#include "widgets/VwArgList.h"

namespace {

// Packed 0x00BBGGRR, as the drawing areas keep colours.
const int kBlue = 0x00ff0000, kOrange = 0x000080ff;
// The mark drawn in the middle of every picture: content, not the clear.
const float kMark[3] = {1.0f, 1.0f, 0.0f};

// The screen's colour at a pixel of the widget's window, as 0xRRGGBB.
unsigned long screenPixel(Widget w, int x, int y) {
  XImage* image = XGetImage(XtDisplay(w), XtWindow(w), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return ~0ul;
  const unsigned long p = XGetPixel(image, 0, 0) & 0xffffff;
  XDestroyImage(image);
  return p;
}

unsigned long rgbOf(int packed) {
  return (unsigned long)(packed & 0xff) << 16 | (unsigned long)(packed & 0xff00) | ((packed >> 16) & 0xff);
}

// A top-level window of its own holding one GL widget that clears to its
// background colour and draws a yellow square in its middle.
class GLWindow {
 public:
  GLWindow(const char* name, int x, int y, int width, int height, int background) {
    pvtest::XtTestApp& t = pvtest::XtTestApp::get();
    shell = XtVaCreatePopupShell(name, topLevelShellWidgetClass, t.shell, XtNx, x, XtNy, y, XtNwidth, width,
                                 XtNheight, height, nullptr);
    form = XmCreateForm(shell, const_cast<char*>("form"), nullptr, 0);
    XtVaSetValues(form, XmNwidth, width, XmNheight, height, nullptr);
    gl.normal.backgroundColor = background;
    gl.normal.setDrawCallback(
        [](VgwGLWidget*, void* data) {
          GLWindow* self = static_cast<GLWindow*>(data);
          ++self->draws;
          const int w = self->gl.normal.width, h = self->gl.normal.height;
          glColor3fv(kMark);
          glRectf(w * 0.4f, h * 0.4f, w * 0.6f, h * 0.6f);
        },
        this);
    gl.create(form, "view", VwArgList().attachForm("LRTB"), nullptr);
    gl.manage();
    XtManageChild(form);
  }
  ~GLWindow() {
    XtDestroyWidget(shell);
    pvtest::drain();
  }
  GLWindow(const GLWindow&) = delete;
  GLWindow& operator=(const GLWindow&) = delete;

  void show() { XtPopup(shell, XtGrabNone); }
  Widget view() const { return gl.widget(); }
  int width() const {
    Dimension w = 0;
    XtVaGetValues(view(), XmNwidth, &w, nullptr);
    return w;
  }
  int height() const {
    Dimension h = 0;
    XtVaGetValues(view(), XmNheight, &h, nullptr);
    return h;
  }
  // The screen shows the background near a corner and the mark in the
  // middle.
  bool showsPicture(int background) const {
    if (!pvtest::isViewable(view())) return false;
    const int w = width(), h = height();
    return screenPixel(view(), 2, 2) == rgbOf(background) &&
           screenPixel(view(), w - 3, h - 3) == rgbOf(background) &&
           screenPixel(view(), w / 2, h / 2) == 0xffff00ul;
  }

  Widget shell;
  Widget form;
  VgwGLWidget gl;
  int draws = 0;
};

class GLWidgetOnScreen : public pvtest::OnDesktop {};

TEST_P(GLWidgetOnScreen, FirstShowDrawsThePictureUnasked) {
  GLWindow w("firstShow", 100, 100, 300, 200, kBlue);
  w.show();
  EXPECT_TRUE(pvtest::pumpUntil([&] { return w.showsPicture(kBlue); }));
  pvtest::saveWindowShot(w.shell, shotName("gl-first-show") + ".png");
}

TEST_P(GLWidgetOnScreen, RequestedRedrawShowsTheNewContent) {
  // Asked before the window is mapped, and again once it shows.
  GLWindow w("requested", 120, 80, 300, 200, kBlue);
  w.show();
  w.gl.normal.backgroundColor = kOrange;
  w.gl.normal.requestRedraw();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return w.showsPicture(kOrange); }));
  pvtest::after(0, [&] {
    w.gl.normal.backgroundColor = kBlue;
    w.gl.normal.requestRedraw();
  });
  EXPECT_TRUE(pvtest::pumpUntil([&] { return w.showsPicture(kBlue); }));
  pvtest::saveWindowShot(w.shell, shotName("gl-requested") + ".png");
}

TEST_P(GLWidgetOnScreen, WindowOpenedOverAnotherAtTheSamePlaceDrawsAndRedraws) {
  GLWindow below("below", 200, 150, 320, 240, kOrange);
  below.show();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return below.showsPicture(kOrange); }));
  GLWindow above("above", 200, 150, 320, 240, kBlue);
  above.show();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return above.showsPicture(kBlue); }));
  pvtest::after(0, [&] {
    above.gl.normal.backgroundColor = kOrange;
    above.gl.normal.requestRedraw();
  });
  EXPECT_TRUE(pvtest::pumpUntil([&] { return above.showsPicture(kOrange); }));
  pvtest::saveScreenshot(XtDisplay(above.shell), DefaultRootWindow(XtDisplay(above.shell)),
                         shotName("gl-over-another"));
}

TEST_P(GLWidgetOnScreen, UncoveredViewDrawsAgain) {
  GLWindow w("covered", 300, 200, 300, 200, kBlue);
  w.show();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return w.showsPicture(kBlue); }));
  {
    pvtest::TestWindow cover(400, 300, "cover");
    XRaiseWindow(XtDisplay(cover.shell), XtWindow(cover.shell));
    pvtest::drain();
  }
  EXPECT_TRUE(pvtest::pumpUntil([&] { return w.showsPicture(kBlue); }));
}

PV_INSTANTIATE_ON_DESKTOPS(GLWidgetOnScreen);

}  // namespace
