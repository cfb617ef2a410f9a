// The background-image dialog's widgets over its logic.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwLoadBkgImageDialog.h"

#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <string>

#include "GuiProbe.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtEnv.h"

// Opening the dialog finds its folder inside the data folder, which
// computes the default data folder and exports it: it is forgotten at the
// end, so that the next test of the process finds none set, as a fresh
// process does. Meanwhile it lies under a base folder of the test's own.
class VwLoadBkgImageDialogGui : public testing::Test {
 protected:
  void TearDown() override { VtRestoreStartupDataDir(); }
  pvtest::TempDir base;
  pvtest::ScopedEnv baseVariable{"ZENTU_DIR", base.path().c_str()};
};

TEST_F(VwLoadBkgImageDialogGui, ChoosesAndCountsANumberedSequence) {
  ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
  pvtest::TestWindow window(300, 120);
  XtIntervalId dog = pvtest::watchdog(window.form);
  pvtest::TempDir dir;
  for (int i = 1; i <= 9; ++i) dir.write("take_" + std::to_string(i) + ".rgb", "x");
  dir.write("take_12.rgb", "x");
  VwLoadBkgImageDialog d;
  d.create(window.form, "loadBkgImageDialog");
  d.show();
  std::string message;
  pvtest::answerBox(d.dialogWidget(), "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
  EXPECT_FALSE(d.okAllowed());
  EXPECT_EQ(message, "Select a background image file.");

  d.setFilePath((dir.path() + "/take_1.rgb").c_str());
  d.fileChosen();
  XmToggleButtonSetState(d.singleToggle, False, True);  // switched off: stays on
  EXPECT_TRUE(XmToggleButtonGetState(d.singleToggle));
  XmToggleButtonSetState(d.numberedToggle, True, True);
  EXPECT_FALSE(XmToggleButtonGetState(d.singleToggle));
  EXPECT_STREQ(d.fileTemplate().chars(), "take_1.rgb");
  XmTextFieldSetString(d.templateText, const_cast<char*>("take_#.rgb"));
  XtCallCallbacks(d.templateText, XmNactivateCallback, nullptr);
  EXPECT_EQ(pvtest::xmStringResource(d.totalLabel, XmNlabelString), "10");
  XmTextFieldSetString(d.startText, const_cast<char*>("2"));
  XmTextFieldSetString(d.endText, const_cast<char*>("9"));
  XmTextFieldSetString(d.stepText, const_cast<char*>("3"));
  XtCallCallbacks(d.stepText, XmNactivateCallback, nullptr);
  EXPECT_EQ(pvtest::xmStringResource(d.totalLabel, XmNlabelString), "3");
  EXPECT_TRUE(d.okAllowed());
  EXPECT_FALSE(d.isSingleImage());
  XmTextFieldSetString(d.stepText, const_cast<char*>("0"));
  message.clear();
  pvtest::answerBox(XtParent(d.stepText), "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
  EXPECT_FALSE(d.okAllowed());
  EXPECT_NE(message.find("Step"), std::string::npos);
  d.hide();
  XtRemoveTimeOut(dog);
}
