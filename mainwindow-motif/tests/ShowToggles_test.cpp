// The Show toggles: the handler reading all of them into the scene and the
// controller on a test display.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <Xm/ToggleB.h>

#include <string>

#include "animation/VagAnim.h"
#include "mainwindow/ShowFlags.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "testsupport/XtTestApp.h"
#include "widgets/tests/GuiProbe.h"

namespace {

class ShowToggles : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    buildMainWindow(pvtest::sizedShell(700, 600));
    mw->scene.addChild(&child);
  }
  void TearDown() override {
    mw->scene.removeChild(&child);
    XtDestroyWidget(shell);
    pvtest::drain();
  }
  Widget toggle(const char* name) {
    return XtNameToWidget(mw->mainForm, (std::string("*") + name).c_str());
  }

  VagAnim child;
};

TEST_F(ShowToggles, AnyChangeReadsEveryToggle) {
  ASSERT_TRUE(toggle("bonesToggle") && toggle("globToggle"));
  // Set quietly: nothing happens until some toggle changes.
  XmToggleButtonSetState(toggle("bonesToggle"), True, False);
  XmToggleButtonSetState(toggle("hiddenToggle"), True, False);
  XmToggleButtonSetState(toggle("analyzeReverseSearchRadius"), True, False);
  EXPECT_FALSE(child.showBones);
  EXPECT_FALSE(mw->showSearchRadius[3]);

  XmToggleButtonSetState(toggle("skinToggle"), False, True);
  EXPECT_FALSE(child.showSkin);
  EXPECT_TRUE(child.showBones);
  EXPECT_TRUE(mw->scene.showHiddenBodies);
  EXPECT_TRUE(mw->showSearchRadius[3]);
  EXPECT_FALSE(mw->showSearchRadius[2]);
  EXPECT_TRUE(mw->showGlobs);

  XmToggleButtonSetState(toggle("globToggle"), False, True);
  XmToggleButtonSetState(toggle("camerasToggle"), True, True);
  EXPECT_FALSE(mw->showGlobs);
  EXPECT_TRUE(mw->camerasShown);
  EXPECT_TRUE(mw->showMarkers);
  EXPECT_TRUE(mw->showRawPoints);
  EXPECT_FALSE(mw->showGlobPath);
}

}  // namespace
