// The dialog framework on a private display: actions, modal waits ended by
// buttons, Escape and the window manager's close, and their refusals.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwDialog.h"

#include <Xm/Label.h>
#include <Xm/MessageB.h>

#include <string>
#include <vector>

#include "GuiKeys.h"
#include "testsupport/XtTestApp.h"

namespace {

// Records what the framework calls, in order, in log. The constructor installs none of the static
// hooks; a test assigns those it needs, because a close hook replaces the hiding that Close does
// without one.
class TestDialog : public VwDialog<TestDialog> {
 public:
  explicit TestDialog(int rowType, bool help = false) {
    setButtons(rowType);
    setHelpButton(help);
    setTitle("Test");
  }
  void createContents(Widget area) override {
    label = XmCreateLabel(area, const_cast<char*>("contents"), nullptr, 0);
    XtManageChild(label);
  }
  // Counting the calls lets a test tell an OK that was refused from one that never arrived.
  bool okAllowed() override {
    ++okChecks;
    return allowOk;
  }

  // Returning false stops an OK at this step, so the close hook is not run after it.
  static bool apply(TestDialog* d, void*) {
    d->log.push_back("apply");
    return d->applyResult;
  }
  static void close(TestDialog* d, void*) { d->log.push_back("close"); }
  static void help(TestDialog* d, void*) { d->log.push_back("help"); }

  Widget label = nullptr;
  bool allowOk = true;
  bool applyResult = true;
  int okChecks = 0;
  std::vector<std::string> log;
};

// Runs the activate callbacks directly, without an X event, so neither keyboard focus nor pointer
// grabs matter. The call data is null.
void press(Widget button) { XtCallCallbacks(button, XmNactivateCallback, nullptr); }

}  // namespace

class VwDialogGui : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display"; }
  // Mapping a window takes a round through the X server, so the shell is not yet viewable when
  // show returns.
  void showAndWait(TestDialog& d) {
    d.show();
    pvtest::pumpUntil([&]() { return pvtest::isViewable(d.shell()); });
  }
  pvtest::TestWindow window;
};

TEST_F(VwDialogGui, CreationBuildsTheNamedTree) {
  TestDialog d(4, true);
  EXPECT_EQ(d.marker(), VwDialogBase::kMarker);
  EXPECT_EQ(d.state(), VwDialogIdle);
  d.create(window.form, "testDialog");
  ASSERT_NE(d.dialogWidget(), nullptr);
  EXPECT_STREQ(XtName(d.dialogWidget()), "testDialog");
  // Creation leaves the dialog unmanaged, so nothing appears before show.
  EXPECT_FALSE(XtIsManaged(d.dialogWidget()));
  EXPECT_STREQ(XtName(XtParent(d.childArea())), "innerForm");
  EXPECT_STREQ(XtName(d.childArea()), "childArea");
  EXPECT_STREQ(XtName(d.buttonForm()), "btnForm");
  EXPECT_STREQ(XtName(d.okButton()), "OKBtn");
  EXPECT_STREQ(XtName(d.applyButton()), "ApplyBtn");
  EXPECT_STREQ(XtName(d.cancelButton()), "CancelBtn");
  EXPECT_STREQ(XtName(d.helpButton()), "Help...Btn");
  EXPECT_EQ(XtParent(d.label), d.childArea());
  // XmNdialogStyle is an unsigned char resource and XtVaGetValues writes exactly that size, so the
  // variable needs this type.
  unsigned char style = 0;
  XtVaGetValues(d.dialogWidget(), XmNdialogStyle, &style, nullptr);
  EXPECT_EQ(style, XmDIALOG_FULL_APPLICATION_MODAL);
  d.setTitle("Renamed");
  XmString title = nullptr;
  // Motif hands out a copy of the title string, which the caller frees, after the comparison has
  // read it.
  XtVaGetValues(d.dialogWidget(), XmNdialogTitle, &title, nullptr);
  EXPECT_STREQ(VwXmStringText(title), "Renamed");
  XmStringFree(title);
  EXPECT_STREQ(d.title(), "Renamed");
}

TEST_F(VwDialogGui, OkIsApplyThenCloseOnlyWhenApplySucceeds) {
  TestDialog d(4);
  d.applyHook = TestDialog::apply;
  d.closeHook = TestDialog::close;
  d.create(window.form, "okDialog");
  showAndWait(d);
  press(d.okButton());
  EXPECT_EQ(d.log, (std::vector<std::string>{"apply", "close"}));
  EXPECT_TRUE(d.accepted);
  // The close hook only logs, so the dialog is still up here and OK can be pressed again, this
  // time with an apply that fails.
  d.log.clear();
  d.applyResult = false;
  press(d.okButton());
  EXPECT_EQ(d.log, (std::vector<std::string>{"apply"}));
  // Without a close hook Close hides the dialog.
  d.closeHook = nullptr;
  d.applyResult = true;
  press(d.okButton());
  EXPECT_FALSE(d.isShown());
}

TEST_F(VwDialogGui, ModalWaitResults) {
  TestDialog d(2, true);
  d.helpHook = TestDialog::help;
  d.create(window.form, "modalDialog");
  // runModal does not return until something ends the wait, so each press below is put on a timer
  // beforehand, and the watchdog covers the case that none of them works.
  XtIntervalId dog = pvtest::watchdog(window.form);

  pvtest::after(10, [&]() { press(d.cancelButton()); });
  EXPECT_EQ(d.runModal(), VwDialogClose);
  // The end of the wait does not hide the dialog. It does set the state back to idle, and the same
  // dialog is then run again several times.
  EXPECT_TRUE(d.isShown());
  EXPECT_FALSE(d.accepted);
  EXPECT_EQ(d.state(), VwDialogIdle);

  // A refused OK keeps the wait going.
  d.allowOk = false;
  // The refused OK comes at 10 and Cancel at 40. Had OK ended the wait, the result would not be
  // VwDialogClose; okChecks shows that the press did arrive.
  pvtest::after(10, [&]() { press(d.okButton()); });
  pvtest::after(40, [&]() { press(d.cancelButton()); });
  EXPECT_EQ(d.runModal(), VwDialogClose);
  EXPECT_GE(d.okChecks, 1);
  d.allowOk = true;

  // Help ends the wait too, with a result of its own, after its hook has run once.
  pvtest::after(10, [&]() { press(d.helpButton()); });
  EXPECT_EQ(d.runModal(), VwDialogHelp);
  EXPECT_EQ(d.log, (std::vector<std::string>{"help"}));

  pvtest::after(10, [&]() { press(d.okButton()); });
  EXPECT_EQ(d.runModal(), VwDialogOk);
  EXPECT_TRUE(d.accepted);

  // The Escape is a key tap rather than a direct callback, so the shell needs the keyboard focus
  // first.
  pvtest::focus(d.shell());
  pvtest::after(10, []() { pvtest::tapKey(XK_Escape); });
  EXPECT_EQ(d.runModal(), VwDialogClose);
  XtRemoveTimeOut(dog);
}

TEST_F(VwDialogGui, ASecondClickWhileTheResultIsPendingIsIgnored) {
  TestDialog d(2);
  d.create(window.form, "doubleDialog");
  XtIntervalId dog = pvtest::watchdog(window.form);
  testing::internal::CaptureStderr();
  // Both presses happen inside one timer callback, so the wait cannot return between them and the
  // second meets a result that is still pending. The captured text is compared whole; any other
  // output to stderr would fail the test.
  pvtest::after(10, [&]() {
    press(d.okButton());
    press(d.okButton());
  });
  EXPECT_EQ(d.runModal(), VwDialogOk);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ignoring second click\n");
  XtRemoveTimeOut(dog);
}

TEST_F(VwDialogGui, UnmanagedAncestorEndsTheWaitWithZero) {
  TestDialog d(2);
  d.create(window.form, "abandonedDialog");
  // No button is involved: the dialog's ancestor goes away, and the wait must notice it and return
  // the value that means no answer was given.
  pvtest::after(10, [&]() { XtUnmanageChild(window.form); });
  EXPECT_EQ(d.runModal(), VwDialogWaiting);
  EXPECT_FALSE(d.accepted);
}

TEST_F(VwDialogGui, WindowManagerCloseUnlessAModalChildIsUp) {
  TestDialog d(3);
  d.closeHook = TestDialog::close;
  d.create(window.form, "wmDialog");
  VwFrameGeometry g;
  // There is no geometry to report until the dialog has been shown.
  EXPECT_FALSE(d.geometry(&g));
  showAndWait(d);
  EXPECT_TRUE(d.geometry(&g));
  EXPECT_GT(g.width, 0);

  // The message box is created under the dialog's own widget, which makes it a child that can
  // block the dialog.
  Widget box = XmCreateMessageDialog(d.dialogWidget(), const_cast<char*>("question"), nullptr, 0);
  XtVaSetValues(box, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, nullptr);
  XtManageChild(box);
  pvtest::drain();
  EXPECT_TRUE(d.hasModalChild());
  pvtest::sendDeleteWindow(d.shell());
  pvtest::drain();
  EXPECT_TRUE(d.log.empty());

  // Making the box modeless while it is up separates the two queries: it no longer counts as a
  // modal child but is still an open one.
  XtVaSetValues(box, XmNdialogStyle, XmDIALOG_MODELESS, nullptr);
  EXPECT_FALSE(d.hasModalChild());
  EXPECT_TRUE(d.hasOpenChild());
  XtUnmanageChild(box);
  pvtest::drain();
  pvtest::sendDeleteWindow(d.shell());
  pvtest::pumpUntil([&]() { return !d.log.empty(); });
  EXPECT_EQ(d.log, (std::vector<std::string>{"close"}));
}

TEST_F(VwDialogGui, WindowManagerCloseEndsAModalWaitAsClose) {
  TestDialog d(2);
  d.create(window.form, "wmModalDialog");
  // The close message goes to the shell's window, so the dialog is brought up before the timer is
  // set.
  showAndWait(d);
  XtIntervalId dog = pvtest::watchdog(window.form);
  pvtest::after(10, [&]() { pvtest::sendDeleteWindow(d.shell()); });
  EXPECT_EQ(d.runModal(), VwDialogClose);
  XtRemoveTimeOut(dog);
}

TEST_F(VwDialogGui, DestroyedWithItsParentTheDialogForgetsItsWidgets) {
  // Allocated on the heap so that the dialog object can outlive its widgets and be deleted at a
  // chosen moment, after the parent has taken them down.
  auto* d = new TestDialog(1);
  Widget parent = XmCreateForm(window.form, const_cast<char*>("parent"), nullptr, 0);
  d->create(parent, "orphan");
  XtDestroyWidget(parent);
  pvtest::drain();
  EXPECT_EQ(d->dialogWidget(), nullptr);
  delete d;  // must not destroy the widget twice
}
