// Dialog window state: restored geometry, default placement and capture of
// the live values, on a dialog of a private display without window manager.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "windows/motif/PVDialog.h"

#include <Xm/Label.h>

#include "testsupport/XtTestApp.h"
#include "widgets/VwTextField.h"
#include "widgets/VwWidget.h"

namespace {

// A minimal concrete dialog. The constructor only sets the title and buttons; the label appears
// when createContents is handed the content area, so a TestDialog can exist and hold a window
// state without a display.
class TestDialog : public PVDialog<TestDialog> {
 public:
  TestDialog() {
    setTitle("Test Dialog");
    setButtons(3);
  }
  void createContents(Widget area) override {
    VwArgList args;
    args.add(XmNlabelString, XtArgVal(args.addXmString("Window state"))).attachForm("LRTB");
    VwCreateManagedWidget(XmCreateLabel, area, "stateLabel", args);
  }
};

// Fills the four geometry fields and leaves isOpen as a new WindowState has it, which is null.
// Tests that restore this state rely on that to tell a stored open flag from a captured one.
WindowState stateOf(int x, int y, int width, int height) {
  WindowState s;
  s.x = x;
  s.y = y;
  s.width = width;
  s.height = height;
  return s;
}

// XmNdefaultPosition is the Motif resource that, when True, makes a bulletin board place itself
// relative to its parent as it is managed, overriding x and y set beforehand.
Boolean defaultPosition(Widget w) {
  Boolean b = False;
  XtVaGetValues(w, XmNdefaultPosition, &b, nullptr);
  return b;
}

class PVDialogGui : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display"; }
  void TearDown() override {
    // The dialog widget's parent is its shell, so destroying the shell takes the whole tree along.
    // The check covers a run in which build() was never reached, because gtest calls TearDown even
    // after a fatal failure in SetUp.
    if (dialog.dialogWidget()) XtDestroyWidget(XtParent(dialog.dialogWidget()));
    pvtest::drain();
  }
  void build() { dialog.create(dialog, pvtest::XtTestApp::get().shell, "testDialog", VwArgList()); }
  bool showAndWait() {
    dialog.show();
    Widget shell = XtParent(dialog.dialogWidget());
    // Mapping is asynchronous: the shell becomes viewable only once the X server has handled the
    // request. The drain afterwards handles what is still queued before a test reads geometry.
    bool ok = pvtest::pumpUntil([shell]() { return pvtest::isViewable(shell); });
    pvtest::drain();
    return ok;
  }
  void expectGeometry(const WindowState& s, int x, int y, int width, int height) {
    // A fatal assertion here leaves only this helper, not the calling test. It keeps value() from
    // being read on a null field.
    ASSERT_FALSE(s.x.isNull() || s.y.isNull() || s.width.isNull() || s.height.isNull());
    EXPECT_EQ(s.x.value(), x);
    EXPECT_EQ(s.y.value(), y);
    EXPECT_EQ(s.width.value(), width);
    EXPECT_EQ(s.height.value(), height);
  }
  TestDialog dialog;
};

TEST_F(PVDialogGui, RestoredStateComesBackFromTheShownDialog) {
  dialog.restore(stateOf(100, 120, 300, 200));
  EXPECT_TRUE(dialog.hasNoWidget());  // nothing built, nothing on screen
  build();
  ASSERT_FALSE(dialog.hasNoWidget());
  Dimension w = 0, h = 0;
  VwGetSize(dialog.dialogWidget(), &w, &h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 200);
  // Must already be False before the dialog is managed, or Motif's own placement would replace the
  // restored 100, 120.
  EXPECT_FALSE(defaultPosition(dialog.dialogWidget()));
  ASSERT_TRUE(showAndWait());
  EXPECT_FALSE(defaultPosition(dialog.dialogWidget()));
  const WindowState s = dialog.capture();
  ASSERT_FALSE(s.isOpen.isNull());
  EXPECT_TRUE(s.isOpen.value());
  expectGeometry(s, 100, 120, 300, 200);
  // Capture reads the widgets; the stored state stays as restored.
  EXPECT_TRUE(dialog.windowState().isOpen.isNull());
}

TEST_F(PVDialogGui, NeverRestoredDialogIsPlacedByMotif) {
  build();
  // False after build and True after the first show: Motif's placement is switched on along the
  // way to the screen, not at creation.
  EXPECT_FALSE(defaultPosition(dialog.dialogWidget()));
  ASSERT_TRUE(showAndWait());
  EXPECT_TRUE(defaultPosition(dialog.dialogWidget()));
}

TEST_F(PVDialogGui, OpenFlagAloneCountsAsAValue) {
  WindowState s;
  // With only the open flag set there is no geometry to pass on, so addGeometry adds 0 arguments.
  // The state still counts as restored, and default placement stays off when the dialog is shown.
  s.isOpen = true;
  dialog.restore(s);
  VwArgList args;
  dialog.addGeometry(args);
  EXPECT_EQ(args.count(), 0);
  build();
  ASSERT_TRUE(showAndWait());
  EXPECT_FALSE(defaultPosition(dialog.dialogWidget()));
  EXPECT_TRUE(dialog.isOpen());
}

TEST_F(PVDialogGui, RestoreOnAShownDialogMovesItAtOnce) {
  dialog.restore(stateOf(10, 20, 250, 150));
  build();
  ASSERT_TRUE(showAndWait());
  dialog.restore(stateOf(60, 70, 320, 220));
  pvtest::drain();
  EXPECT_TRUE(dialog.isShown());
  Widget shell = XtParent(dialog.dialogWidget());
  // Asks the server rather than the widgets. Without a window manager the shell stays a direct
  // child of the root window, so x and y are screen coordinates; a reparenting manager would make
  // them relative to its frame.
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &a));
  EXPECT_EQ(a.x, 60);
  EXPECT_EQ(a.y, 70);
  EXPECT_EQ(a.width, 320);
  EXPECT_EQ(a.height, 220);
  expectGeometry(dialog.capture(), 60, 70, 320, 220);
}

TEST_F(PVDialogGui, ClosedDialogCapturesItsLastPlace) {
  dialog.restore(stateOf(30, 40, 260, 180));
  build();
  ASSERT_TRUE(showAndWait());
  // Hiding keeps the widgets, so capture still reads 30, 40, 260, 180 from them, now with an open
  // flag that is false rather than null.
  dialog.hide();
  pvtest::drain();
  const WindowState s = dialog.capture();
  ASSERT_FALSE(s.isOpen.isNull());
  EXPECT_FALSE(s.isOpen.value());
  expectGeometry(s, 30, 40, 260, 180);
}

TEST(PVDialogState, WithoutWidgetsCaptureIsTheRestoredState) {
  // No widgets are created here, so this test and the next use no fixture and need no display.
  TestDialog dialog;
  WindowState none = dialog.capture();
  EXPECT_FALSE(none.hasValue());
  EXPECT_FALSE(dialog.isOpen());  // a null open flag
  WindowState s;
  s.isOpen = false;
  s.width = 80;
  dialog.restore(s);
  WindowState back = dialog.capture();
  EXPECT_FALSE(back.isOpen.value());
  EXPECT_EQ(back.width.value(), 80);
  EXPECT_TRUE(back.x.isNull() && back.y.isNull() && back.height.isNull());
  // A null field in a later restore empties the stored one.
  dialog.restore(WindowState());
  EXPECT_FALSE(dialog.capture().hasValue());
  s.isOpen = true;
  dialog.restore(s);
  EXPECT_TRUE(dialog.isOpen());
}

TEST(PVDialogState, GeometryArgumentsInTheirOrder) {
  TestDialog dialog;
  // Four different numbers, so that two swapped arguments would show. The expected order is width,
  // height, x, y, hence 3, 4, 1, 2.
  dialog.restore(stateOf(1, 2, 3, 4));
  VwArgList args;
  dialog.addGeometry(args);
  ASSERT_EQ(args.count(), 4);
  const char* names[] = {XmNwidth, XmNheight, XmNx, XmNy};
  const int values[] = {3, 4, 1, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(args.args()[i].name, names[i]);
    EXPECT_EQ(int(args.args()[i].value), values[i]);
  }
}

}  // namespace
