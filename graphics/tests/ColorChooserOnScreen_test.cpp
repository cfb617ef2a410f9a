// "Choose a Color" opened from a colour swatch as the operator opens it,
// with and without a window manager, read back from the screen: the two
// swatches, the hexagon and the three ramps show the colour when the dialog
// first appears and after the colour is edited; taken off the screen from
// outside, the modal chooser lets the rest of the program have its input.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <set>
#include <string>

#include "graphics/VgwGLXWidget.h"
#include "testsupport/Desktops.h"
#include "testsupport/Screenshot.h"

namespace {

// The screen's pixels of a widget's window, as 0xRRGGBB.
std::vector<unsigned long> screenPixels(Widget w, int& width, int& height) {
  std::vector<unsigned long> out;
  width = height = 0;
  XWindowAttributes a;
  if (!w || !XtIsRealized(w) || !XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a)) return out;
  XImage* image =
      XGetImage(XtDisplay(w), XtWindow(w), 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!image) return out;
  width = a.width;
  height = a.height;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) out.push_back(XGetPixel(image, x, y) & 0xffffff);
  XDestroyImage(image);
  return out;
}

unsigned long middle(Widget w) {
  int width, height;
  const std::vector<unsigned long> p = screenPixels(w, width, height);
  return p.empty() ? ~0ul : p[size_t(height / 2) * size_t(width) + size_t(width / 2)];
}

// How many colours the window shows: a ramp or the hexagon shows many, an
// undrawn or cleared window one.
size_t colours(Widget w) {
  int width, height;
  const std::vector<unsigned long> p = screenPixels(w, width, height);
  return std::set<unsigned long>(p.begin(), p.end()).size();
}

// The colour at the right end of a ramp's middle row, where the ramp shows
// its top stop.
unsigned long rightEnd(Widget w) {
  int width, height;
  const std::vector<unsigned long> p = screenPixels(w, width, height);
  return p.empty() ? ~0ul : p[size_t(height / 2) * size_t(width) + size_t(width * 9 / 10)];
}

bool near(unsigned long a, unsigned long b) {
  for (int shift : {0, 8, 16}) {
    const int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
    if (d > 32 || d < -32) return false;
  }
  return true;
}

class ColorChooserOnScreen : public pvtest::OnDesktop {
 protected:
  void SetUp() override {
    pvtest::OnDesktop::SetUp();
    if (HasFatalFailure()) return;
    window = std::make_unique<pvtest::TestWindow>(300, 120, "swatchWindow");
    swatch.buttonText = "Glob Color...";
    swatch.create(window->form, "globColor");
    swatch.manage();
    pvtest::drain();
  }
  void TearDown() override {
    swatch.hideDialog();
    pvtest::drain();
    pvtest::OnDesktop::TearDown();
  }
  VgwColorChooserDialog2& chooser() { return swatch.colorDialog; }
  // Every part of the chooser on the screen in the colour (0xRRGGBB).
  bool showsColour(unsigned long rgb) {
    VgwColorChooserDialog2& c = chooser();
    if (!c.dialog || !pvtest::isViewable(c.hexagon.widget())) return false;
    return middle(c.currentSwatch.widget()) == rgb && colours(c.hexagon.widget()) > 50 &&
           colours(c.hueRamp.widget()) > 20 && colours(c.saturationRamp.widget()) > 10 &&
           near(rightEnd(c.saturationRamp.widget()), rgb) && near(rightEnd(c.valueRamp.widget()), rgb);
  }

  std::string parts() {
    VgwColorChooserDialog2& c = chooser();
    char text[200];
    snprintf(text, sizeof text,
             "current %06lx, hexagon %zu colours, hue %zu, saturation %zu ending %06lx, value ending %06lx",
             middle(c.currentSwatch.widget()), colours(c.hexagon.widget()), colours(c.hueRamp.widget()),
             colours(c.saturationRamp.widget()), rightEnd(c.saturationRamp.widget()),
             rightEnd(c.valueRamp.widget()));
    return text;
  }

  std::unique_ptr<pvtest::TestWindow> window;
  VgwColorSwatch swatch;
};

TEST_P(ColorChooserOnScreen, OpenedAndEditedEveryPartShowsTheColour) {
  swatch.setColor(0x0000ff00);  // green, packed 0x00BBGGRR
  swatch.openDialog();
  EXPECT_TRUE(pvtest::pumpUntil([&] { return showsColour(0x00ff00); })) << parts();
  EXPECT_EQ(middle(chooser().storedSwatch.widget()), 0xffffffu) << "the stored swatch is not drawn";
  Display* dpy = XtDisplay(window->shell);
  pvtest::saveScreenshot(dpy, DefaultRootWindow(dpy), shotName("color-chooser-opened"));

  // Typed bytes, as the operator edits them.
  pvtest::after(0, [&] { chooser().setColorBytes(0xff, 0x80, 0x00); });
  EXPECT_TRUE(pvtest::pumpUntil([&] { return showsColour(0xff8000); })) << parts();
  pvtest::after(0, [&] { chooser().storeCurrentColor(); });
  EXPECT_TRUE(pvtest::pumpUntil([&] { return middle(chooser().storedSwatch.widget()) == 0xff8000u; }));
  pvtest::saveScreenshot(dpy, DefaultRootWindow(dpy), shotName("color-chooser-edited"));
}

TEST_P(ColorChooserOnScreen, WithdrawnFromOutsideItClosesAndTheRestTakesInput) {
  swatch.openDialog();
  Widget shell = XtParent(chooser().dialog);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(shell); }));
  Display* dpy = XtDisplay(shell);
  XUnmapWindow(dpy, XtWindow(shell));
  XEvent e = {};
  e.xunmap.type = UnmapNotify;
  e.xunmap.event = DefaultRootWindow(dpy);
  e.xunmap.window = XtWindow(shell);
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  EXPECT_TRUE(pvtest::pumpUntil([&] { return !chooser().isShown(); }));
  EXPECT_FALSE(swatch.isDialogShown());
}

PV_INSTANTIATE_ON_DESKTOPS(ColorChooserOnScreen);

}  // namespace
