// The GLX widget's virtual callbacks and eye, and the colour swatch's click
// that opens "Color".
#include <gtest/gtest.h>

#include <memory>

#include "graphics/VgwGLXWidget.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwArgList.h"

#include <Xm/PushB.h>

namespace {

// Counts the virtual calls that reach this object, which tells a copy's calls from those of its
// original.
class Viewer : public VgwGLXWidget {
 public:
  Viewer() = default;
  // VgGLConfig is a virtual base, so the most derived class has to copy it. Left out of this list,
  // it would be default-constructed and the copy would lose settings such as viewingAngle. The
  // counters are not copied and start at 0.
  Viewer(const Viewer& other) : VgGLConfig(other), VgwGLXWidget(other) {}
  void draw() override { ++draws; }
  void resized() override {}
  void initGL() override { ++inits; }
  void input(XEvent*) override {}
  void pointerEntered(XEvent*) override { ++entered; }
  void pointerLeft(XEvent*) override { ++left; }
  int draws = 0, inits = 0, entered = 0, left = 0;
};

class VgwGLXWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok());
    window = std::make_unique<pvtest::TestWindow>(400, 400, "viewerWindow");
  }
  // Goes through Xt's dispatcher, which finds the widget by display and window, so the handlers
  // installed on the widget are tested too.
  void crossing(VgwGLWidget& gl, int type) {
    XEvent e = {};
    e.type = type;
    e.xcrossing.display = XtDisplay(gl.widget());
    e.xcrossing.window = XtWindow(gl.widget());
    XtDispatchEvent(&e);
  }
  std::unique_ptr<pvtest::TestWindow> window;
};

TEST_F(VgwGLXWidgetTest, DerivedAndCopiedWidgetsReceiveCrossings) {
  Viewer original;
  original.viewingAngle = 30;
  // Copied before any widget exists; the copy then creates its own, and its callbacks must lead to
  // the copy and not to the object it was made from.
  Viewer copy(original);
  EXPECT_EQ(copy.viewingAngle, 30);
  VwArgList args;
  args.attachForm("LRTB");
  copy.createInForm(window->form, "viewer", args, nullptr);
  copy.manage();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return copy.glWidget.normal.glInitialised; }));
  EXPECT_EQ(copy.inits, 1);
  crossing(copy.glWidget, EnterNotify);
  crossing(copy.glWidget, LeaveNotify);
  EXPECT_EQ(copy.entered, 1);
  EXPECT_EQ(copy.left, 1);
  // A callback still bound to the source of the copy would show up here.
  EXPECT_EQ(original.entered, 0);
}

TEST_F(VgwGLXWidgetTest, EyeTranslationOfTheDefaults) {
  Viewer v;
  VwArgList args;
  args.attachForm("LRTB");
  v.createInForm(window->form, "viewer", args, nullptr);
  v.manage();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return v.glWidget.normal.glInitialised; }));
  VtCoordSystem eye;
  v.eyeTranslation(eye);
  // Row 3 of the matrix holds the translation: none sideways, and the scene moved back along
  // negative z. The 1 in the first element shows that the x axis is neither turned nor scaled.
  EXPECT_NEAR(eye.m[3][0], 0, 1e-3);
  EXPECT_NEAR(eye.m[3][1], 0, 1e-3);
  EXPECT_NEAR(eye.m[3][2], -173.82f, 0.01);
  EXPECT_NEAR(eye.m[0][0], 1, 1e-5);
}

class SwatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok());
    window = std::make_unique<pvtest::TestWindow>(200, 60, "swatchWindow");
  }
  // One builder for button and crossing events. XEvent is a union in which state lies at a
  // different offset in the two structures, so it is written through both.
  XEvent event(int type, unsigned state = 0) {
    XEvent e = {};
    e.type = type;
    e.xbutton.button = Button1;
    e.xbutton.state = state;
    e.xcrossing.state = state;
    return e;
  }
  std::unique_ptr<pvtest::TestWindow> window;
};

TEST_F(SwatchTest, ClickOpensTheDialogOnlyWhenReleasedInside) {
  VgwColorSwatch swatch;
  swatch.create(window->form, "swatch", VwArgList().attachForm("LRT"));
  swatch.manage();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return swatch.glWidget.normal.glInitialised; }));
  Dimension h = 0;
  XtVaGetValues(swatch.formWidget, XmNheight, &h, nullptr);
  // The arguments give no height, so 20 is the swatch's own default.
  EXPECT_EQ(h, 20);
  XEvent press = event(ButtonPress), leave = event(LeaveNotify), release = event(ButtonRelease);
  // Button1Mask says that the button is still held as the pointer returns.
  XEvent enter = event(EnterNotify, Button1Mask);
  swatch.handleInput(&press);
  // Leaving disarms the click, so the release that follows must not open the dialog.
  swatch.handleInput(&leave);
  swatch.handleInput(&release);
  EXPECT_FALSE(swatch.isDialogShown());
  swatch.handleInput(&press);
  swatch.handleInput(&leave);
  // Coming back with the button held arms the click again, and the release now counts as inside.
  swatch.handleInput(&enter);
  swatch.handleInput(&release);
  EXPECT_TRUE(swatch.isDialogShown());
  swatch.hideDialog();
  EXPECT_FALSE(swatch.isDialogShown());
}

TEST_F(SwatchTest, LiveDialogChangesTheSwatchAtEveryStep) {
  VgwColorSwatch swatch;
  // With this setting the dialog has no managed OK button, and the swatch follows each step
  // instead of waiting for a confirmation.
  swatch.dialogButtons = 3;
  // Static for the captureless callback, and zeroed separately for repeated runs.
  static int changes;
  changes = 0;
  swatch.colorChangedCallback = [](VgwColorSwatch*, void*) { ++changes; };
  // Set with the callback already installed; the count of 1 after the first motion shows that
  // neither this nor opening the dialog is reported as a change.
  swatch.setColor(0xFFFFFF);
  swatch.create(window->form, "swatch", VwArgList().attachForm("LRT"));
  swatch.manage();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return swatch.glWidget.normal.glInitialised; }));
  swatch.openDialog();
  VgwColorChooserDialog2& d = swatch.colorDialog;
  // The ramp needs its context and its real width before pixel positions mean anything.
  ASSERT_TRUE(pvtest::pumpUntil([&] { return d.valueRamp.normal.glInitialised && d.valueRamp.normal.width > 40; }));
  EXPECT_FALSE(XtIsManaged(d.okButton));
  XEvent press = event(ButtonPress);
  press.xbutton.x = 60;
  XEvent motion = {};
  motion.type = MotionNotify;
  motion.xmotion.x = 30;
  XEvent release = event(ButtonRelease);
  d.valueRamp.handleInput(&press);
  d.valueRamp.handleInput(&motion);
  EXPECT_EQ(changes, 1);
  // Kept to show that the next motion, from 30 to 20, really changes the swatch's colour and does
  // not just call back.
  const int during = swatch.color();
  motion.xmotion.x = 20;
  d.valueRamp.handleInput(&motion);
  EXPECT_EQ(changes, 2);
  EXPECT_NE(swatch.color(), during);
  d.valueRamp.handleInput(&release);
  // The two motions and the final changed call of the release make three.
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(unsigned(swatch.color()), d.color());
  // The swatch shows its colour as the GL background, so the two must move together.
  EXPECT_EQ(swatch.glWidget.normal.backgroundColor, swatch.color());
}

TEST_F(SwatchTest, ButtonSwatchOpensOnlyFromItsButton) {
  VgwColorSwatch swatch;
  // Set before create, which makes the label widget a push button when there is a button label.
  swatch.setButtonLabel("Floor...");
  swatch.create(window->form, "swatch", VwArgList().attachForm("LRT"));
  swatch.manage();
  ASSERT_NE(swatch.labelWidget, nullptr);
  EXPECT_TRUE(XtIsSubclass(swatch.labelWidget, xmPushButtonWidgetClass));
  // Runs the button's activate callbacks directly, without a simulated click; they get null call
  // data.
  XtCallCallbacks(swatch.labelWidget, XmNactivateCallback, nullptr);
  EXPECT_TRUE(swatch.isDialogShown());
}

}  // namespace
