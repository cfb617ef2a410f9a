// Tools > Calibrate Cameras on a calibration take in a shown main window:
// the dialog's table after Calibrate, Apply making the result the set's
// calibration, and Cancel leaving it as it was.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <memory>
#include <string>

#include "app/sample/SampleProject.h"
#include "mainwindow/motif/MotifMainWindow.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace {

// Each test gets its own project directory, shell and window. stderr is captured from just before
// the project opens until TearDown, and gtest allows one capture at a time, so a test here must
// not start another.
class CalibrateCameras : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    SampleSettings s;
    s.calibrationTake = true;
    s.frames = 150;
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), s));
    shell = XtVaCreatePopupShell("pendravine", topLevelShellWidgetClass, pvtest::XtTestApp::get().shell,
                                 XtNwidth, 900, XtNheight, 700, nullptr);
    window = std::make_unique<MotifMainWindow>();
    window->buildWidgets(shell);
    window->manage();
    XtPopup(shell, XtGrabNone);
    // Popping up only asks the server to map the window, so wait until it can be seen before going
    // on.
    pvtest::pumpUntil([this] { return pvtest::isViewable(shell); });
    impl = window->motifImpl();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(window->openProject(VtStr(dir.file(kSampleProjectFile).c_str())));
    pvtest::drain();
  }
  void TearDown() override {
    testing::internal::GetCapturedStderr();
    // The window goes before the shell its widgets were built in; drain then handles what the
    // destruction queued.
    window.reset();
    XtDestroyWidget(shell);
    pvtest::drain();
  }
  // Empty when there is no table widget. XmTextGetString returns a copy that the caller frees with
  // XtFree.
  std::string table() {
    Widget t = XtNameToWidget(impl->mainForm, "*calibrateTable");
    if (!t) return "";
    char* s = XmTextGetString(t);
    std::string out = s;
    XtFree(s);
    return out;
  }
  // Takes the second child of the button row as Apply, so a change to the order of the buttons
  // breaks this check.
  bool applySensitive() {
    Widget buttons = XtNameToWidget(impl->mainForm, "*calibrateButtons");
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(buttons, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    return n >= 2 && XtIsSensitive(children[1]);
  }

  // The count is checked first, so a camera beyond the calibration's end counts as uncalibrated
  // instead of being looked up.
  static bool calibrated(const CameraSet* set, int c) {
    const VhCalibration& k = *set->calibration.data;
    return c < k.cameraCount() && k.isCameraValid(c);
  }

  pvtest::TempDir dir;
  Widget shell = nullptr;
  std::unique_ptr<MotifMainWindow> window;
  MotifMainWindow::Impl* impl = nullptr;
};

TEST_F(CalibrateCameras, CalibrateShowsTheTableAndApplyInstallsIt) {
  CameraSet* set = impl->cameraSets.current;
  ASSERT_TRUE(set);
  EXPECT_FALSE(calibrated(set, 0));
  impl->calibrateCamerasCommand();
  pvtest::drain();
  EXPECT_FALSE(applySensitive());
  impl->_runCalibration();
  pvtest::drain();
  const std::string text = table();
  // rfind with position 0 matches only at the start, so the table must begin with this heading.
  EXPECT_EQ(text.rfind("Camera  Wand frames  Image error (px)", 0), 0u) << text;
  EXPECT_NE(text.find("     4          120             0.1"), std::string::npos) << text;
  EXPECT_NE(text.find("Wand length 500.0"), std::string::npos) << text;
  EXPECT_TRUE(applySensitive());
  Widget form = XtNameToWidget(impl->mainForm, "*calibrateCamerasDialog");
  ASSERT_TRUE(form);
  // Draws pending exposures, then waits for the server, so the screenshot shows the finished
  // dialog.
  XmUpdateDisplay(form);
  XSync(XtDisplay(form), False);
  pvtest::saveScreenshot(XtDisplay(form), XtWindow(XtParent(form)), "calibrate-cameras-dialog");

  // Cancel, then Calibrate again and Apply.
  XtUnmanageChild(form);
  // The result has been computed but not applied, so closing the dialog must leave the set
  // uncalibrated.
  EXPECT_FALSE(calibrated(set, 0));
  impl->calibrateCamerasCommand();
  impl->_runCalibration();
  impl->_applyCalibration();
  pvtest::drain();
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(calibrated(set, c)) << c;
  EXPECT_FALSE(set->calibration.isUnchangedSinceSaved());
  EXPECT_FALSE(XtIsManaged(form));
}

}  // namespace
