// The cameras and problem set-up dialogs of the main window over the sample
// project: built at start-up and opened from the Window menu; picking a
// camera shows its image, the gamma setting brightens it at once, and the
// set-up dialog shows the sample's model.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/IntrinsicP.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/Xm.h>

#include <memory>
#include <string>

#include "app/sample/SampleProject.h"
#include "animation/VagAnim.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"
#include "windows/motif/CamerasDialogLocalData.h"

namespace {

class SampleDialogs : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    settings = pvtest::smallSample(12);
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), settings));
    showMainWindow();
  }
  void TearDown() override { closeMainWindow(); }
  void open() {
    ASSERT_TRUE(window->openProject(VtStr(dir.file(kSampleProjectFile).c_str())));
    pvtest::drain();
  }
  CamerasDialog_LocalData* data() { return mw->camerasDialog.localData(); }
  VwHListItem* entry(CameraSet* s) { return data()->tree.items[s]; }
  // Picks the tree entry as a click does.
  void select(VwHListItem* item) {
    data()->tree.list.selectItem(item, true);
    pvtest::drain();
  }
  // Mean of the red, green and blue bytes of the current image.
  double brightness() {
    const CameraSet* s = mw->cameraSets.current;
    const size_t n = size_t(s->imageBufferWidth) * size_t(s->imageBufferHeight);
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
      sum +=
          double(s->image[i] >> 24) + double((s->image[i] >> 16) & 0xff) + double((s->image[i] >> 8) & 0xff);
    return n ? sum / (3.0 * double(n)) : 0.0;
  }
  void screenshot(Widget top, const char* name) {
    mw->redraw2DViewNow();
    pvtest::drain();
    std::string written;
    EXPECT_TRUE(pvtest::saveScreenshot(XtDisplay(top), XtWindow(top), name, &written)) << written;
  }

  pvtest::TempDir dir;
  SampleSettings settings;
};

TEST_F(SampleDialogs, BuiltAtStartUpAndShownFromTheWindowMenu) {
  Widget dialog = XtNameToWidget(mw->mainForm, "*camerasDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(pvtest::isViewable(XtParent(dialog)));
  open();
  ASSERT_EQ(mw->cameraSets.sets.count(), 1);
  CameraSet* take = mw->cameraSets.sets[0];
  // The project's set is in the tree, named as the master.
  ASSERT_NE(entry(take), nullptr);
  EXPECT_NE(std::string(entry(take)->label().chars()).find(" (master)"), std::string::npos);
  mw->showCamerasWindow();
  pvtest::pumpUntil([&] { return pvtest::isViewable(XtParent(dialog)); });
}

TEST_F(SampleDialogs, PickingACameraShowsItsImageAndGammaBrightensIt) {
  open();
  mw->showCamerasWindow();
  Widget dialog = mw->camerasDialog.dialogWidget();
  pvtest::pumpUntil([&] { return pvtest::isViewable(XtParent(dialog)); });
  // Beside the main window, so that the shots of both show everything.
  XtVaSetValues(XtParent(dialog), XmNx, 660, XmNy, 0, nullptr);
  CameraSet* take = mw->cameraSets.sets[0];
  ASSERT_GE(entry(take)->childCount(), 2);
  select(entry(take)->childAt(1));
  EXPECT_EQ(mw->cameraSets.current, take);
  EXPECT_EQ(take->currentCamera, 1);
  ASSERT_NE(take->image, nullptr);
  screenshot(XtParent(dialog), "cameras-dialog-camera2");
  screenshot(shell, "main-window-camera2");

  select(entry(take));  // the set's pane holds the image settings
  const double before = brightness();
  data()->gamma.setRawValue(200, true);
  pvtest::drain();
  EXPECT_FLOAT_EQ(take->gamma, 2.0f);
  EXPECT_GT(brightness(), before + 1.0);
  screenshot(XtParent(dialog), "cameras-dialog-gamma");
  screenshot(shell, "main-window-gamma");
}

// The optimisers answer through the dialog's client; before a project
// there is nothing to optimise.
TEST_F(SampleDialogs, OptimisersAnswerThroughTheClient) {
  MotifCamerasDialog::MotifClient& client = mw->camerasDialogMotifClient;
  EXPECT_STREQ(client.optimizeSync(false).chars(), "There is no calibration.");
  EXPECT_STREQ(client.optimizeTransformForRange().chars(), "No identified globs in this camera set.");
  EXPECT_TRUE(client.optimizeTransformForFrame().isNull());
  EXPECT_STREQ(client.optimizeCameraMotion(1, 2, 1, 1, 1).chars(),
               "Only a camera from the master camera set can be optimized.");
}

TEST_F(SampleDialogs, ProblemSetupShowsTheSampleModel) {
  Widget dialog = XtNameToWidget(mw->mainForm, "*setupDialog");
  ASSERT_NE(dialog, nullptr);
  open();
  ASSERT_NE(mw->problemSetupWindow(), nullptr);
  EXPECT_NE(mw->setupDialog.impl()->graphicModel(), nullptr);
  EXPECT_EQ(mw->setupDialog.impl()->graphicModel(), mw->modelAnims.anims[0]->graphicModel());
  mw->showSetupWindow();
  pvtest::pumpUntil([&] { return pvtest::isViewable(XtParent(dialog)); });
  XtVaSetValues(XtParent(dialog), XmNx, 660, XmNy, 0, nullptr);
  pvtest::drain();
  mw->setupDialog.glWidget().normal.redrawNow();
  screenshot(XtParent(dialog), "problem-setup-dialog");
}

// The Body menu hides bodies of the main scene; without a selected body
// only "Unhide All" is offered.
TEST_F(SampleDialogs, BodyMenuHoldsTheHideOptions) {
  open();
  Widget pane = XtNameToWidget(mw->mainForm, "*bodyPulldown");
  ASSERT_NE(pane, nullptr);
  WidgetList children = nullptr;
  Cardinal count = 0;
  XtVaGetValues(pane, XmNchildren, &children, XmNnumChildren, &count, nullptr);
  int sensitive = 0, entries = 0;
  for (Cardinal i = 0; i < count; ++i) {
    if (!XmIsPushButton(children[i]) && !XmIsPushButtonGadget(children[i])) continue;
    ++entries;
    sensitive += XtIsSensitive(children[i]) ? 1 : 0;
  }
  EXPECT_EQ(entries, 7);
  EXPECT_EQ(sensitive, 1);
}

}  // namespace
