// "Rendering" on the private display, and screenshots of it and of
// "Choose a Color" for review.
#include <gtest/gtest.h>

#include <Xm/ToggleB.h>

#include <memory>

#include "graphics/VgwColorChooserDialog2.h"
#include "graphics/VgwRenderDialog.h"
#include "graphics/tests/WindowShot.h"
#include "testsupport/XtTestApp.h"

namespace {

// The settings live in the dialog object itself, so they can be read and changed before create has
// made any widget.
TEST(VgwRenderDialogModel, DefaultsBeforeAnyWidget) {
  VgwRenderDialog d;
  EXPECT_EQ(d.style(), 0);
  EXPECT_TRUE(d.flexiblePolygons());
  EXPECT_TRUE(d.backfaceRemoval());
  EXPECT_FALSE(d.wireFraming() || d.flexibleNormals() || d.xRay() || d.shadows() || d.overrideColorOn());
  EXPECT_EQ(d.overrideColor(), 0xFFFFFF);
  d.setStyle(1);  // only stored
  EXPECT_EQ(d.style(), 1);
}

class VgwRenderDialogGui : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok());
    d = std::make_unique<VgwRenderDialog>();
    // The callback gets the address of the counter as its void* argument, so the lambda needs no
    // capture.
    d->clientData = &changes;
    d->changeCallback = [](VgwRenderDialog*, void* c) { ++*static_cast<int*>(c); };
    d->create(pvtest::XtTestApp::get().shell, "renderDlg");
    d->show();
    // Showing a window takes a round through the X server; the tests wait until it can really be
    // seen.
    ASSERT_TRUE(pvtest::pumpUntil([this] { return pvtest::isViewable(d->shell()); }));
  }
  void TearDown() override {
    d.reset();
    // Pumped after the dialog is gone, so that events left over from it do not reach the next
    // test.
    pvtest::drain();
  }
  int changes = 0;
  std::unique_ptr<VgwRenderDialog> d;
};

TEST_F(VgwRenderDialogGui, OptionsColumnStyleTogglesAndOverride) {
  ASSERT_NE(d->wireToggle, nullptr);
  ASSERT_NE(d->flexiblePolygonsToggle, nullptr);
  ASSERT_NE(d->backfaceToggle, nullptr);
  // These three toggles are not made in the default set-up and their pointers stay null, so code
  // that uses them has to check first.
  EXPECT_EQ(d->flexibleNormalsToggle, nullptr);
  EXPECT_EQ(d->xRayToggle, nullptr);
  EXPECT_EQ(d->shadowsToggle, nullptr);
  // Choosing a style from the program moves the radio buttons, with one of the three on, but does
  // not call the change callback.
  d->setStyle(1);
  EXPECT_TRUE(XmToggleButtonGetState(d->flatToggle));
  EXPECT_FALSE(XmToggleButtonGetState(d->smoothToggle));
  EXPECT_FALSE(XmToggleButtonGetState(d->boxToggle));
  EXPECT_EQ(changes, 0);
  // The last True makes Motif run the toggle's callbacks, as a click does. Without it the button
  // would change and the dialog would not hear of it.
  XmToggleButtonSetState(d->wireToggle, True, True);  // as the user would
  EXPECT_TRUE(d->wireFraming());
  EXPECT_EQ(changes, 1);
  // The colour swatch can be used just while the override toggle is on, and follows it in both
  // directions.
  EXPECT_FALSE(XtIsSensitive(d->overrideSwatch.formWidget));
  XmToggleButtonSetState(d->overrideToggle, True, True);
  EXPECT_TRUE(XtIsSensitive(d->overrideSwatch.formWidget));
  XmToggleButtonSetState(d->overrideToggle, False, True);
  EXPECT_FALSE(XtIsSensitive(d->overrideSwatch.formWidget));
  // A copy is changed and handed back whole, so the other settings stay as they are while the
  // toggle takes on the new value.
  VgRenderSettings s = d->settings;
  s.backfaceRemoval = false;
  d->setSettings(s);
  EXPECT_FALSE(XmToggleButtonGetState(d->backfaceToggle));
}

TEST_F(VgwRenderDialogGui, ClosingAlsoClosesTheOverrideColourDialog) {
  d->setOverrideColorOn(true);
  d->overrideSwatch.openDialog();
  ASSERT_TRUE(d->overrideSwatch.isDialogShown());
  // The colour dialog belongs to the swatch and is a window of its own, so closing the main dialog
  // has to close it as well.
  d->closePressed();
  EXPECT_FALSE(d->overrideSwatch.isDialogShown());
  EXPECT_FALSE(d->isShown());
}

TEST_F(VgwRenderDialogGui, ScreenshotsForReview) {
  pvtest::drain();
  EXPECT_TRUE(pvtest::saveWindowShot(d->shell(), "rendering.png"));
  VgwColorChooserDialog2 chooser;
  chooser.create(pvtest::XtTestApp::get().shell, "colorChooser");
  chooser.setColor(0x3080E0);
  chooser.show();
  // chooser.dialog is the widget inside the shell; its parent owns the top-level window that is
  // shown and photographed.
  Widget shell = XtParent(chooser.dialog);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(shell) && chooser.hexagon.normal.glInitialised; }));
  // All elements of a braced list must have one type, hence the casts to the common base; the two
  // swatches need none. Those whose GL side is not ready yet are skipped.
  for (VgwGLWidget* w : {static_cast<VgwGLWidget*>(&chooser.hexagon), static_cast<VgwGLWidget*>(&chooser.hueRamp),
                         static_cast<VgwGLWidget*>(&chooser.saturationRamp),
                         static_cast<VgwGLWidget*>(&chooser.valueRamp), &chooser.currentSwatch, &chooser.storedSwatch})
    if (w->normal.glInitialised) w->normal.redrawNow();
  pvtest::drain();
  EXPECT_TRUE(pvtest::saveWindowShot(shell, "choose_a_color.png"));
}

}  // namespace
