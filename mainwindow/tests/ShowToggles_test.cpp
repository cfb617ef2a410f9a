// The Show toggles: which flag each one switches, and the handler reading
// all of them into the scene and the controller on a test display.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <Xm/ToggleB.h>

#include <string>

#include "drawing/VagAnim.h"
#include "mainwindow/MotifMainWindow.h"
#include "mainwindow/ShowFlags.h"
#include "testsupport/XtTestApp.h"
#include "widgets/tests/GuiProbe.h"

namespace {

// The flags as one string of 0 and 1, in the toggles' order.
std::string flagString(const ShowFlags& f) {
  std::string s;
  for (bool b : {f.skin, f.bones, f.hiddenBodies, f.markers, f.rawPoints, f.globs, f.globPath, f.cameras})
    s += b ? '1' : '0';
  for (bool b : f.searchRadius) s += b ? '1' : '0';
  return s;
}

TEST(ShowFlags, EachToggleSwitchesItsOwnFlag) {
  for (int i = 0; i < kShowToggleCount; ++i) {
    bool states[kShowToggleCount] = {};
    states[i] = true;
    std::string want(kShowToggleCount, '0');
    want[size_t(i)] = '1';
    EXPECT_EQ(flagString(showFlagsFromToggles(states)), want) << "toggle " << i;
  }
  bool all[kShowToggleCount];
  for (bool& b : all) b = true;
  EXPECT_EQ(flagString(showFlagsFromToggles(all)), std::string(kShowToggleCount, '1'));
}

class ShowToggles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    shell = XtVaCreatePopupShell("pendravine", topLevelShellWidgetClass, pvtest::XtTestApp::get().shell,
                                 XtNwidth, 700, XtNheight, 600, nullptr);
    window.buildWidgets(shell);
    window.manage();
    mw()->scene.addChild(&child);
  }
  void TearDown() override {
    mw()->scene.removeChild(&child);
    XtDestroyWidget(shell);
    pvtest::drain();
  }
  MotifMainWindow::Impl* mw() { return window.motifImpl(); }
  Widget toggle(const char* name) {
    return XtNameToWidget(mw()->mainForm, (std::string("*") + name).c_str());
  }

  Widget shell = nullptr;
  MotifMainWindow window;
  VagAnim child;
};

TEST_F(ShowToggles, AnyChangeReadsEveryToggle) {
  ASSERT_TRUE(toggle("bonesToggle") && toggle("globToggle"));
  // Set quietly: nothing happens until some toggle changes.
  XmToggleButtonSetState(toggle("bonesToggle"), True, False);
  XmToggleButtonSetState(toggle("hiddenToggle"), True, False);
  XmToggleButtonSetState(toggle("analyzeReverseSearchRadius"), True, False);
  EXPECT_FALSE(child.showBones);
  EXPECT_FALSE(mw()->showSearchRadius[3]);

  XmToggleButtonSetState(toggle("skinToggle"), False, True);
  EXPECT_FALSE(child.showSkin);
  EXPECT_TRUE(child.showBones);
  EXPECT_TRUE(mw()->scene.showHiddenBodies);
  EXPECT_TRUE(mw()->showSearchRadius[3]);
  EXPECT_FALSE(mw()->showSearchRadius[2]);
  EXPECT_TRUE(mw()->showGlobs);

  XmToggleButtonSetState(toggle("globToggle"), False, True);
  XmToggleButtonSetState(toggle("camerasToggle"), True, True);
  EXPECT_FALSE(mw()->showGlobs);
  EXPECT_TRUE(mw()->camerasShown);
  EXPECT_TRUE(mw()->showMarkers);
  EXPECT_TRUE(mw()->showRawPoints);
  EXPECT_FALSE(mw()->showGlobPath);
}

}  // namespace
