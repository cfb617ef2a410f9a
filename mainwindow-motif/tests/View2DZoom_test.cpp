// Zooming and fitting the 2-D view from the View menu, and the fitted first
// picture of a camera set larger than the view.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <cmath>
#include <string>

#include "mainwindow/View2DMapping.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/ShownSample.h"
#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"
#include "widgets/tests/GuiKeys.h"
#include "widgets/tests/GuiProbe.h"

namespace {

std::string textOf(Widget field) {
  char* text = XmTextFieldGetString(field);
  std::string out = text ? text : "";
  XtFree(text);
  return out;
}

class View2DZoom : public ::testing::Test, protected pvtest::ShownSample {
 protected:
  void open(int width, int height) {
    settings.width = width;
    settings.height = height;
    ASSERT_NO_FATAL_FAILURE(openSample(700, 560));
    ASSERT_TRUE(pvtest::pumpUntil([this] { return !set->viewUnplaced; })) << "never drawn";
    mw->_viewSize(vw, vh);
  }
  void TearDown() override { closeSample(); }

  View2DPlacement placement() {
    View2DPlacement p;
    mw->imagePlacement(p.left, p.right, p.bottom, p.top);
    return p;
  }
  // The View menu's entry, checked for its label and key text, chosen by
  // its key (Control and the key) as the operator types it.
  void choose(const char* name, const char* label, const char* keyText, KeySym key) {
    Widget button = XtNameToWidget(shell, (std::string("*") + name).c_str());
    ASSERT_TRUE(button) << name;
    EXPECT_EQ(pvtest::xmStringResource(button, XmNlabelString), label);
    EXPECT_EQ(pvtest::xmStringResource(button, XmNacceleratorText), keyText);
    const float before = set->zoom;
    const int panX = set->panX, panY = set->panY;
    pvtest::focus(shell);
    pvtest::tapKey(key, {XK_Control_L});
    pvtest::pumpUntil([&] { return set->zoom != before || set->panX != panX || set->panY != panY; });
    pvtest::drain();
  }
  void zoomIn() { choose("zoomInButton", "Zoom In", "Ctrl-=", XK_equal); }
  void zoomOut() { choose("zoomOutButton", "Zoom Out", "Ctrl--", XK_minus); }
  void fit() { choose("fitPictureButton", "Fit Picture", "Ctrl-0", XK_0); }

  int vw = 0, vh = 0;
};

// The whole picture in the view, centred, filling it one way.
void expectFitted(const View2DPlacement& p, int vw, int vh) {
  EXPECT_GE(p.left, 0);
  EXPECT_GE(p.bottom, 0);
  EXPECT_LT(p.right, vw);
  EXPECT_LT(p.top, vh);
  EXPECT_TRUE(p.right - p.left >= vw - 2 || p.top - p.bottom >= vh - 2)
      << p.left << " " << p.right << " " << p.bottom << " " << p.top;
  EXPECT_LE(std::abs((p.left + p.right) - (vw - 1)), 2);
  EXPECT_LE(std::abs((p.bottom + p.top) - (vh - 1)), 2);
}

TEST_F(View2DZoom, AnHdPictureOpensFittedAndTheMenuZoomsAndFitsIt) {
  ASSERT_NO_FATAL_FAILURE(open(1920, 1080));
  const std::string idText = textOf(mw->globIdField);
  const float fitted = view2DFitScale(1.0f, 1920, 1080, vw, vh);
  EXPECT_FLOAT_EQ(set->zoom, fitted);
  expectFitted(placement(), vw, vh);

  zoomIn();
  EXPECT_FLOAT_EQ(set->zoom, view2DZoomedScale(fitted, MotifMainWindow::Impl::kMenuZoomSteps));
  EXPECT_GT(set->zoom, 1.4f * fitted);
  zoomOut();
  zoomOut();
  EXPECT_NEAR(set->zoom, fitted / std::pow(1.02f, 20.0f), 1e-5f);
  // Panned away and zoomed: Fit Picture shows it whole again.
  mw->pan2DView(80, -50);
  zoomIn();
  fit();
  EXPECT_FLOAT_EQ(set->zoom, fitted);
  EXPECT_EQ(mw->viewCentreX, 0.5f);
  EXPECT_EQ(mw->viewCentreY, 0.5f);
  expectFitted(placement(), vw, vh);
  // Control-0 is no typed digit: the glob id field is left as it was.
  EXPECT_EQ(textOf(mw->globIdField), idText);
  EXPECT_TRUE(pvtest::saveScreenshot(XtDisplay(shell), XtWindow(shell), "View2DZoomFittedHd"));
}

// A picture that fits already keeps its zoom; Fit Picture then enlarges it
// to the view.
TEST_F(View2DZoom, ASmallPictureOpensAtItsZoom) {
  ASSERT_NO_FATAL_FAILURE(open(320, 240));
  EXPECT_EQ(set->zoom, 1.0f);
  fit();
  EXPECT_GT(set->zoom, 1.4f);
  expectFitted(placement(), vw, vh);
}

}  // namespace
