// "Color Cube" under Xvfb: its buttons and viewer, the cube drawn with and
// without colour data, the clear buttons, and the marker callback's line.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include "windows/motif/CubeDialog.h"

#include <memory>
#include <string>

#include "graphics/VgRect.h"
#include "setup/ColorData.h"
#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"
#include "windows/motif/ColorCubeDrawable.h"
#include "windows/motif/VagwSceneManip.h"
#include "windows/motif/tests/DialogProbe.h"

namespace {

class CubeDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok());
    window = std::make_unique<pvtest::TestWindow>(100, 100, "cubeOwner");
    dialog.PVDialogBase::create(dialog, window->form, "cubeDlg", VwArgList());
    dialog.show();
    ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(dialog.shell()); }));
    // A viewable window is not enough, since the pixel tests read back what GL has drawn. Each
    // wait is asserted, so a test does not start on a viewer that is not ready.
    ASSERT_TRUE(pvtest::pumpUntil([&] { return dialog.viewer().glWidget.normal.glInitialised; }));
    pvtest::drain();
  }
  // Pixels that are neither the black background nor grey.
  int colouredPixels(uint32_t rgb = 0, bool exact = false) {
    // Forces a fresh frame, so that a change to the colour lists shows in the pixels read next.
    dialog.viewer().glWidget.normal.redrawNow();
    VgLRect image;
    EXPECT_TRUE(dialog.viewer().glWidget.normal.readPixels(image));
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        // The shift drops the lowest byte and leaves 0xRRGGBB, so pure blue compares as 0x0000FF.
        // Without exact, any pixel that is not black counts, grey ones included.
        const uint32_t p = image.pixel(x, y) >> 8;
        if (exact ? p == rgb : p != 0) ++n;
      }
    return n;
  }
  // Red sits in the top byte and the lowest is fixed at 255: packed(128, 128, 0) gives 0x808000FF.
  // The casts come before the shifts because 128 << 24 does not fit a signed 32-bit int.
  static unsigned long packed(int r, int g, int b) {
    return (unsigned long)(r) << 24 | (unsigned long)(g) << 16 | (unsigned long)(b) << 8 | 255;
  }

  // Declared before the dialog so that it is destroyed after it, as the dialog is created on this
  // window's form.
  std::unique_ptr<pvtest::TestWindow> window;
  CubeDialog dialog;
};

TEST_F(CubeDialogTest, ButtonsAndAViewerWithoutFloor) {
  Widget marker = pvtest::child(dialog.dialogWidget(), "clearMarkerBtn");
  Widget background = pvtest::child(dialog.dialogWidget(), "clearBackgroundBtn");
  ASSERT_NE(marker, nullptr);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(pvtest::xmStringResource(marker, XmNlabelString), "Clear Marker Colors");
  EXPECT_EQ(pvtest::xmStringResource(background, XmNlabelString), "Clear Background Colors");
  // XtVaGetValues writes through these pointers in the resource's own size, so each variable must
  // have exactly the resource's type: unsigned char for an attachment, int for a position,
  // Position and Dimension for geometry.
  unsigned char attachment = 0;
  int position = 0;
  XtVaGetValues(marker, XmNrightAttachment, &attachment, XmNrightPosition, &position, nullptr);
  EXPECT_EQ(attachment, XmATTACH_POSITION);
  EXPECT_EQ(position, 50);
  XtVaGetValues(background, XmNleftAttachment, &attachment, XmNleftPosition, &position, nullptr);
  EXPECT_EQ(attachment, XmATTACH_POSITION);
  EXPECT_EQ(position, 50);
  EXPECT_NE(pvtest::child(dialog.dialogWidget(), "sceneManip"), nullptr);
  EXPECT_TRUE(dialog.viewer().floor.hidden);
  EXPECT_TRUE(dialog.viewer().axes.hidden);
  VtPoint focus;
  dialog.viewer().focusPoint(focus);
  // The cube's coordinates run from 0 to 10, so 5 is its middle.
  EXPECT_EQ(focus.x, 5);
  EXPECT_EQ(focus.z, 5);
  // The viewer sits above the buttons.
  Position viewerBottom = 0, buttonTop = 0;
  Dimension viewerHeight = 0;
  XtVaGetValues(dialog.viewer().form, XmNy, &viewerBottom, XmNheight, &viewerHeight, nullptr);
  XtVaGetValues(marker, XmNy, &buttonTop, nullptr);
  EXPECT_LE(viewerBottom + Position(viewerHeight), buttonTop);
}

TEST_F(CubeDialogTest, ColoursAreDrawnAndClearedListByList) {
  EXPECT_GT(colouredPixels(), 0);  // the edges
  const uint32_t blue = 0x0000FF, red = 0xFF0000;
  // Only the blue corner of the edges is pure blue; a box covers more.
  EXPECT_LT(colouredPixels(blue, true), 5);
  // Without colour data the buttons do nothing.
  dialog.clearMarkerColors();
  ColorData data;
  // A listed colour decides where its box stands, not how it looks. Marker boxes are drawn blue
  // and background boxes red, so the black entry below appears as a red box at the black corner.
  data.markerColors.append(packed(255, 255, 255));
  data.markerColors.append(packed(128, 128, 0));
  data.backgroundColors.append(packed(0, 0, 0));
  dialog.setColorData(&data);
  EXPECT_GT(colouredPixels(blue, true), 5);
  EXPECT_GT(colouredPixels(red, true), 5);
  EXPECT_TRUE(pvtest::saveScreenshot(XtDisplay(dialog.shell()), XtWindow(dialog.shell()), "CubeDialog"));
  // Running the activate callbacks tests the button's wiring as well as the clearing. The dialog
  // empties the caller's own list, which is why data can be checked directly.
  XtCallCallbacks(pvtest::child(dialog.dialogWidget(), "clearMarkerBtn"), XmNactivateCallback, nullptr);
  EXPECT_TRUE(data.markerColors.isEmpty());
  EXPECT_EQ(data.backgroundColors.count(), 1);
  EXPECT_LT(colouredPixels(blue, true), 5);
  EXPECT_GT(colouredPixels(red, true), 5);
  XtCallCallbacks(pvtest::child(dialog.dialogWidget(), "clearBackgroundBtn"), XmNactivateCallback, nullptr);
  EXPECT_TRUE(data.backgroundColors.isEmpty());
  // data is a local and ends before the fixture's dialog does, so the dialog must give up its
  // pointer first.
  dialog.setColorData(nullptr);
}

TEST_F(CubeDialogTest, APlacedMarkerIsOnlyReported) {
  VagwSceneManip& v = dialog.viewer();
  ASSERT_NE(v.markerPlaced, nullptr);
  testing::internal::CaptureStderr();
  // Called directly with the data registered beside it, as the viewer would do. Only the start of
  // the line is compared, so the way the point is printed stays free.
  v.markerPlaced(&v, v.markerPlacedData, VtPoint(1, 2, 3), true);
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Marker created at ", 0), 0u);
}

}  // namespace
