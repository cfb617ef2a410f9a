// Options > Weighted Glob Centroids: the menu shows the open project's mode
// each time it drops down, and a change is the project's, saved with it.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>

#include <string>

#include "app/sample/SampleProject.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "setup/PendravineProject.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace {

class GlobCentroidOption : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), pvtest::smallSample(3)));
    buildMainWindow(pvtest::sizedShell(700, 600));
    ASSERT_TRUE(openInMainWindow(project(), &log)) << log;
    toggle = XtNameToWidget(mw->mainForm, "*globCentroidToggle");
    ASSERT_NE(toggle, nullptr);
  }
  void TearDown() override {
    closeMainWindow();
    VtGlobalExceptionHandler().clear();
  }
  std::string project() const { return dir.file(kSampleProjectFile); }
  // The Options menu dropping down, as a click on its title does.
  bool shown() {
    XtCallCallbacks(XtParent(toggle), XmNmapCallback, nullptr);
    return XmToggleButtonGetState(toggle);
  }

  pvtest::TempDir dir;
  std::string log;
  Widget toggle = nullptr;
};

TEST_F(GlobCentroidOption, ShowsTheProjectsModeAndSavesAChange) {
  // The generator's sample names the weighted centroid.
  EXPECT_TRUE(shown());
  EXPECT_EQ(mw->globCentroid, 1);
  EXPECT_FALSE(mw->hasUnsavedChanges());

  XmToggleButtonSetState(toggle, False, True);
  EXPECT_EQ(mw->globCentroid, 0);
  EXPECT_TRUE(mw->hasUnsavedChanges());
  ASSERT_TRUE(mw->saveProject(VtStr(project().c_str()))) << pvtest::newestMessage();
  EXPECT_EQ(pvtest::TempDir::read(project()).find("GLOB_CENTROID"), std::string::npos);

  // Reopened, the menu shows the binary mode the save left, even after the
  // toggle was set by hand in between.
  XmToggleButtonSetState(toggle, True, False);
  ASSERT_TRUE(openInMainWindow(project(), &log)) << log;
  EXPECT_FALSE(shown());
  XmToggleButtonSetState(toggle, True, True);
  EXPECT_EQ(mw->globCentroid, 1);
  ASSERT_TRUE(mw->saveProject(VtStr(project().c_str())));
  EXPECT_NE(pvtest::TempDir::read(project()).find("GLOB_CENTROID: weighted"), std::string::npos);
}

}  // namespace
