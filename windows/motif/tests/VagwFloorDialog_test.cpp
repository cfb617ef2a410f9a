// "Floor Preferences" on a private display: typed sizes, scale drags and
// offsets written into the floor at once, refused texts restored, and the
// floor's values shown in feet and inches.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "windows/motif/VagwFloorDialog.h"

#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <string>

#include "scene/VagFloor.h"
#include "windows/motif/tests/DialogProbe.h"

// The dialog, its floor and a change counter are shared by the tests. The changed callback counts
// and then applies the dialog to the fixture's floor, so a test can check both what arrived and
// how many notifications brought it.
class VagwFloorDialogGui : public testing::Test {
 protected:
  // The callback and its data are set before createWithArgs, so they are in place for the first
  // notification. The watchdog timer is kept in dog and removed again in TearDown, so it cannot
  // fire into a later test.
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    dog = pvtest::watchdog(window.form);
    d.changedData = this;
    d.changedCallback = [](VagwFloorDialog* dialog, void* data) {
      auto* self = static_cast<VagwFloorDialogGui*>(data);
      ++self->changes;
      dialog->applyTo(self->floor);
    };
    VwArgList args;
    args.add(XmNresizePolicy, 0).add(XmNwidth, 400);
    d.createWithArgs(window.form, "floorDlg", args);
  }
  void TearDown() override { XtRemoveTimeOut(dog); }
  // Values are loaded before the dialog appears. Waiting until the shell is viewable and then
  // draining leaves no pending events to mix with the steps of the test.
  void showFrom(const VagFloor& f) {
    d.setFrom(f);
    d.show();
    pvtest::pumpUntil([&]() { return pvtest::isViewable(d.shell()); });
    pvtest::drain();
  }
  // Typing and Return.
  void type(Widget text, const char* value) {
    // The text is set first because the activate callback is run directly and carries no call
    // data, so the handler has to read the field itself.
    XmTextFieldSetString(text, const_cast<char*>(value));
    XtCallCallbacks(text, XmNactivateCallback, nullptr);
  }
  int scale(Widget s) {
    int v = 0;
    XmScaleGetValue(s, &v);
    return v;
  }
  // Members are destroyed in reverse order, so the dialog goes before the window that holds its
  // parent form.
  pvtest::TestWindow window{400, 300};
  XtIntervalId dog = 0;
  VagwFloorDialog d;
  VagFloor floor;
  int changes = 0;
};

TEST_F(VagwFloorDialogGui, BuildsTheNamedRowsAndShowsTheFloor) {
  Widget w = d.dialogWidget();
  EXPECT_STREQ(d.title(), "Floor Preferences");
  for (const char* name :
       {"surfaceFrame",    "surfaceLabel",      "surfaceForm",  "surfaceTopForm", "displaySurfaceToggle",
        "surfaceColorBtn", "surfaceScaleForm",  "surfaceText",  "surfaceScale",   "gridFrame",
        "gridLabel",       "displayGridToggle", "gridColorBtn", "gridText",       "gridScale",
        "offsetInnerForm", "offsetSB",          "offsetSBForm", "rightOffsetTWT", "upOffsetTWT",
        "forwardOffsetTWT"})
    EXPECT_NE(pvtest::child(w, name), nullptr) << name;
  EXPECT_EQ(pvtest::xmStringResource(pvtest::child(w, "surfaceLabel"), XmNlabelString), "Surface");
  EXPECT_EQ(pvtest::xmStringResource(d.surfaceScale, XmNtitleString), "Size (Feet)");
  EXPECT_EQ(pvtest::xmStringResource(d.gridScale, XmNtitleString), "Spacing (Inches)");
  EXPECT_EQ(pvtest::xmStringResource(d.surfaceColourButton.labelWidget, XmNlabelString), "Color...");

  // 75 feet shows 75, 7.5 feet shows 7; a spacing of 6.5 shows 6.
  floor.minRight = -450;
  floor.maxRight = 450;
  // The width is 450 + 450 = 900 inches, and 900 / 12 gives the 75 feet expected below.
  floor.gridSpacing = 6.5f;
  floor.rightOffset = 12.3456f;
  floor.drawGrid = false;
  showFrom(floor);
  EXPECT_EQ(pvtest::text(d.surfaceText), "75");
  EXPECT_EQ(pvtest::text(d.gridText), "6");
  // Offsets keep two decimals, rounded: 12.3456 shows as 12.35.
  EXPECT_EQ(pvtest::text(d.rightOffsetControl.textField), "12.35");
  EXPECT_FALSE(XmToggleButtonGetState(d.gridToggle));
  EXPECT_EQ(changes, 0);  // showing calls nothing
  pvtest::saveShot(d, "FloorPreferences");
  // What is applied is what the fields show, not what setFrom was given. The spacing of 6.5 comes
  // back as 6 and the offset of 12.3456 as 12.35, so a round trip through the dialog can change
  // the floor.
  d.applyTo(floor);
  EXPECT_EQ(floor.gridSpacing, 6.0f);
  EXPECT_FLOAT_EQ(floor.rightOffset, 12.35f);
  VagFloor small;
  // 45 + 45 = 90 inches is 7.5 feet, which is cut to 7 and not rounded to 8.
  small.minRight = -45;
  small.maxRight = 45;
  showFrom(small);
  EXPECT_EQ(pvtest::text(d.surfaceText), "7");
}

TEST_F(VagwFloorDialogGui, TypedSizesAreCheckedBeforeTheyReachTheFloor) {
  showFrom(floor);
  // A trailing blank is accepted. 12 feet are 144 inches laid out evenly about the origin, hence
  // -72 and 72 below.
  type(d.surfaceText, "12 ");
  EXPECT_EQ(scale(d.surfaceScale), 12);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(floor.minRight, -72.0f);
  EXPECT_EQ(floor.maxForward, 72.0f);
  // Each refused text must put back the last good value, 12, leave the scale alone and notify
  // nobody. "12x" shows that a number followed by other characters is refused as a whole.
  for (const char* bad : {"0", "1001", "abc", "", "12x"}) {
    type(d.surfaceText, bad);
    EXPECT_EQ(pvtest::text(d.surfaceText), "12") << bad;
    EXPECT_EQ(scale(d.surfaceScale), 12) << bad;
    EXPECT_EQ(changes, 1) << bad;
  }
  // 251 is refused and 250 accepted, which pins the upper limit of the spacing. The second text
  // also shows that a leading blank is allowed.
  type(d.gridText, "251");
  EXPECT_EQ(changes, 1);
  type(d.gridText, " 250");
  EXPECT_EQ(floor.gridSpacing, 250.0f);
  EXPECT_EQ(changes, 2);
}

TEST_F(VagwFloorDialogGui, ScaleDragsAndOffsetsChangeTheFloorAtEveryStep) {
  showFrom(floor);
  XmScaleCallbackStruct cbs = {};
  cbs.reason = XmCR_DRAG;
  for (int v : {5, 6, 7}) {
    // Only the callback data changes and the scale widget itself is not moved, so the handler has
    // to take the size from cbs.value to pass for all three steps.
    cbs.value = v;
    XtCallCallbacks(d.surfaceScale, XmNdragCallback, &cbs);
    // Half of v feet in inches is v * 12 / 2, so 7 feet give 42.
    EXPECT_EQ(floor.maxRight, v * 6.0f);
    EXPECT_EQ(pvtest::text(d.surfaceText), std::to_string(v));
  }
  EXPECT_EQ(changes, 3);
  XmTextFieldSetString(d.upOffsetControl.textField, const_cast<char*>("-2.5"));
  XtCallCallbacks(d.upOffsetControl.textField, XmNactivateCallback, nullptr);
  EXPECT_EQ(floor.upOffset, -2.5f);
  EXPECT_EQ(changes, 4);
  // The last argument asks Motif to run the value-changed callback, so this counts as a user's
  // click.
  XmToggleButtonSetState(d.surfaceToggle, False, True);
  EXPECT_FALSE(floor.drawSurface);
  EXPECT_EQ(changes, 5);
}

TEST_F(VagwFloorDialogGui, ClosingAlsoClosesAnOpenColourChooser) {
  showFrom(floor);
  d.surfaceColourButton.openDialog();
  pvtest::drain();
  ASSERT_TRUE(d.surfaceColourButton.isDialogShown());
  // Whichever of the two buttons the dialog has is pressed. The colour chooser is a separate
  // dialog, so hiding this one would leave it on the screen unless closing handles it too.
  pvtest::press(d.cancelButton() ? d.cancelButton() : pvtest::child(d.dialogWidget(), "CloseBtn"));
  pvtest::drain();
  EXPECT_FALSE(d.isShown());
  EXPECT_FALSE(d.surfaceColourButton.isDialogShown());
}
