// Tools > Flip Book... on a main window of a test display: nothing opens
// without marks; with marks the flip book opens on the marked range and
// renders its frames through the main window's scene handler.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <Xm/Xm.h>

#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"

namespace {

class MainWindowFlipBook : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    showMainWindow();
    // Frames 1 to 20 whose image files are missing: each loads the blank
    // placeholder.
    set = mw->_createCameraSet(kCameraSetImageSequence, "frames");
    set->imageDir = "/nonexistent";
    for (int f = 1; f <= 20; ++f) {
      set->imageFiles.append(VtStr("frame.rgb"));
      set->imageFrames.append(f);
    }
    set->currentCamera = 0;
    set->currentFrame = 5;
    mw->cameraSets.current = set;
    mw->setFrameScaleRange({1, 20}, {1, 20}, 5);
    mw->setFrameScaleSensitive(true);
    pvtest::drain();
  }
  void TearDown() override {
    mw->flipBookDialog.hide();
    destroyShell();
  }

  CameraSet* set = nullptr;
};

TEST_F(MainWindowFlipBook, WithoutMarksNothingOpens) {
  mw->flipBook();
  EXPECT_TRUE(mw->flipBookDialog.isCreated());
  EXPECT_FALSE(mw->flipBookDialog.isShown());
}

TEST_F(MainWindowFlipBook, OpensOnTheMarkedRangeAndRendersItsFrames) {
  mw->frameScale.scale._markPicked(0, 3);
  mw->frameScale.scale._markPicked(1, 7);
  mw->flipBook();
  VagwFlipBookDialog& book = mw->flipBookDialog;
  ASSERT_TRUE(book.isShown());
  EXPECT_STREQ(XtName(book.dialogWidget()), "flipBookDlg");
  EXPECT_EQ(book.requestedFirst, 3);
  EXPECT_EQ(book.renderFirst, 3);
  EXPECT_EQ(book.renderLast, 7);
  pvtest::pumpUntil([&] { return book.view.normal.glInitialised; });
  book.startRender();
  EXPECT_TRUE(book.shownErrors.empty());
  ASSERT_EQ(book.pages.count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(book.pages[i]->frame, 3 + i);
  // The main window's frame is its own again once the 2-D view draws.
  EXPECT_FALSE(mw->frameImageShown);
  pvtest::drain();
  pvtest::saveScreenshot(XtDisplay(book.shell()), XtWindow(book.shell()), "main_window_flip_book");
}

}  // namespace
