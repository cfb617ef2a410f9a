// The batch image commands on a test display with a three-frame image
// sequence in a temporary folder.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app/sample/SampleImages.h"
#include "animation/VagAnim.h"
#include "animation/VagGraphicModel.h"
#include "mainwindow/images/BatchImages.h"
#include "mainwindow/images/GlobFinding.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "mainwindow-motif/tests/DiscSequence.h"
#include "media/VgImageFile.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "widgets/tests/GuiProbe.h"

namespace {

// Each test gets a fresh main window, reached through mw and shell, and its own temporary folder.
// The tests call the window's commands directly and judge them by the files written, the text on
// stderr and the messages shown.
class BatchCommands : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on without a display.
  // The error handler is shared by the whole process and is emptied so that messages from an
  // earlier test aren't taken for this one's.
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    buildMainWindow(pvtest::sizedShell(700, 600));
  }
  void TearDown() override {
    // The shell goes first, so that messages raised while it is being destroyed are cleared as
    // well.
    destroyShell();
    VtGlobalExceptionHandler().clear();
  }

  // Frames f1.rgb .. f3.rgb of 64 x 48, a marker-coloured disc on the
  // sample's background, as the current image set.
  CameraSet* sequence() { return pvtest::importDiscSequence(mw, dir, 3, 20.0f); }

  // As a member it outlives the test body and TearDown, so the image files are still there while
  // the window is taken down.
  pvtest::TempDir dir;
};

TEST_F(BatchCommands, BatchProcessWritesTheProcessedFrames) {
  CameraSet* s = sequence();
  ASSERT_EQ(s->frameRange(), std::make_pair(1, 3));
  testing::internal::CaptureStderr();
  mw->batchProcess();
  const std::string log = testing::internal::GetCapturedStderr();
  for (int f = 1; f <= 3; ++f) {
    const std::string path = dir.file("processed_f" + std::to_string(f) + ".jpg");
    // The newline is part of the search, so the path must end the log line and not merely begin a
    // longer name.
    EXPECT_NE(log.find("Wrote " + path + "\n"), std::string::npos) << log;
    int w = 0, h = 0;
    // Returns an array that the caller frees with delete[], or null on failure, and sets the width
    // and height through its reference arguments.
    uint32_t* pixels = VgReadImage(path.c_str(), w, h);
    ASSERT_TRUE(pixels) << path;
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    // The disc's runs in yellow (within the JPEG's loss).
    const uint32_t p = pixels[size_t(24) * 64 + size_t(20 + 5 * f)];
    // Red sits in the top byte, then green, then blue. Yellow means the first two high and the
    // third low. The sampled column follows the disc: 25, 30 and 35 on row 24 for frames 1 to 3.
    EXPECT_GT(p >> 24, 200u);
    EXPECT_GT(p >> 16 & 0xFF, 200u);
    EXPECT_LT(p >> 8 & 0xFF, 80u);
    delete[] pixels;
  }
  EXPECT_FALSE(mw->workDialog.isShown());
}

TEST_F(BatchCommands, StopEndsBatchProcessAfterTheFrame) {
  sequence();
  // Stop is pressed while the first frame is being written.
  std::function<void()> watch = [&] {
    // The dialog pointer is tested before its message because the command may not have created the
    // dialog yet. Until the message begins with "Creating", the watch keeps rescheduling itself.
    if (mw->workDialog.dialog && std::string(mw->workDialog.message.chars()).find("Creating") == 0) {
      // Its expose events first, so that the picture shows the dialog drawn.
      pvtest::drain();
      pvtest::saveScreenshot(pvtest::XtTestApp::get().display, XtWindow(XtParent(mw->workDialog.dialog)),
                             "batch_process_dialog");
      pvtest::pressBoxButton(mw->workDialog.dialog, XmDIALOG_CANCEL_BUTTON);
    } else {
      pvtest::after(1, watch);
    }
  };
  // Has to be queued before the command starts: batchProcess doesn't return until it is done, so
  // the button can be pressed only from a callback that runs inside it.
  pvtest::after(1, watch);
  testing::internal::CaptureStderr();
  mw->batchProcess();
  testing::internal::GetCapturedStderr();
  // Stopping takes effect between frames: the one in progress is finished and its file kept, and
  // the later two are never begun.
  EXPECT_TRUE(VtFileExists(dir.file("processed_f1.jpg").c_str()));
  EXPECT_FALSE(VtFileExists(dir.file("processed_f2.jpg").c_str()));
  EXPECT_FALSE(VtFileExists(dir.file("processed_f3.jpg").c_str()));
}

TEST_F(BatchCommands, BatchLinearizeWritesIntoTheWorkingDirectory) {
  CameraSet* s = sequence();
  // With the option off the command refuses with a message. The same call succeeds below once
  // linearize is set.
  EXPECT_EQ(errorShownBy([&] { mw->batchLinearize(); }), "The linearize option must be on first.");
  s->linearize = true;
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  // The output names carry no folder, so the process moves into the temporary one. The working
  // directory is process-wide and must be restored before other tests run.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  testing::internal::CaptureStderr();
  mw->batchLinearize();
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(chdir(old), 0);
  for (int f = 1; f <= 3; ++f) {
    int w = 0, h = 0;
    uint32_t* pixels = VgReadImage(dir.file("linear_f" + std::to_string(f) + ".rgb").c_str(), w, h);
    ASSERT_TRUE(pixels) << f;
    EXPECT_EQ(w, 64);
    // An exact match is possible here, unlike with the JPEG output: the corner pixel keeps the
    // background colour unchanged.
    EXPECT_EQ(pixels[0], kSampleBackgroundColor);
    delete[] pixels;
  }
}

// Batch Composite draws each frame into the view and writes what the view
// shows, one file per frame in the working directory.
TEST_F(BatchCommands, BatchCompositeWritesEachDrawnFrame) {
  sequence();
  XtPopup(shell, XtGrabNone);
  // The frames are taken from the drawn view, so the window must be on the screen and its GL
  // context set up before the command runs.
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(shell); }));
  ASSERT_TRUE(pvtest::pumpUntil([&] { return mw->glView.normal.glInitialised; }));
  // An animation is loaded once the model animation has a model.
  VagGraphicModel model;
  mw->modelAnims.anims[0]->setModel(&model);
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string question;
  // The reply is arranged in advance because the command asks its question while it is running.
  // The text of the question is kept for the check below.
  pvtest::answerBox(mw->mainForm, "questionMessageBox", XmDIALOG_OK_BUTTON, &question);
  testing::internal::CaptureStderr();
  mw->batchComposite();
  const std::string trace = testing::internal::GetCapturedStderr();
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(question, "There is no way to cancel.  Continue?");
  for (int f = 1; f <= 3; ++f) {
    EXPECT_NE(trace.find("Writing image comp." + std::to_string(f) + ".rgb\n"), std::string::npos) << trace;
    int w = 0, h = 0;
    uint32_t* pixels = VgReadImage(dir.file("comp." + std::to_string(f) + ".rgb").c_str(), w, h);
    ASSERT_TRUE(pixels) << f;
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    // The picture itself, not the corner of the view: the frame's disc.
    if (w == 64 && h == 48) {
      // For frame 2 this is column 30 of row 24, index 24 * 64 + 30 = 1566. The size test above
      // guards these indices, since a failed EXPECT doesn't stop the test.
      EXPECT_EQ(pixels[24 * 64 + 20 + 5 * f], kSampleMarkerColor) << f;
      EXPECT_EQ(pixels[24 * 64 + 60], kSampleBackgroundColor) << f;
    }
    delete[] pixels;
  }
  // The model is a local variable that ends with this test, before TearDown destroys the window,
  // so the animation must let go of it first.
  mw->modelAnims.anims[0]->setModel(nullptr);
}

// Save Colors and Open Colors through their file dialog: the lists come
// back in order.
TEST_F(BatchCommands, ColourFilesThroughTheDialog) {
  CameraSet* s = sequence();
  XtPopup(shell, XtGrabNone);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(shell); }));
  s->colorData[0].markerColors.append(0xff0000ffu);
  // The lists as they are saved, held for comparison after the camera's own lists have been
  // altered.
  const VtDArray<unsigned long> markers = s->colorData[0].markerColors;
  const VtDArray<unsigned long> background = s->colorData[0].backgroundColors;
  const std::string path = dir.file("colours.pvf");
  // Arms one reply: when the dialog appears, it enters the path and presses OK. It must be called
  // again before each command that opens the dialog.
  auto answer = [&] {
    pvtest::whenShown(mw->mainForm, "colorsFileSelectionDialog", [&](Widget) {
      XmTextFieldSetString(mw->colorsFileDialog.selectionText, const_cast<char*>(path.c_str()));
      mw->colorsFileDialog.pressButton(VwDialogOk);
    });
  };
  answer();
  mw->saveColors();
  ASSERT_EQ(access(path.c_str(), R_OK), 0);
  // The two lists are spoiled in opposite ways, one emptied and one lengthened. Loading must
  // therefore replace their contents, as appending would leave the background list too long.
  s->colorData[0].markerColors.clear();
  s->colorData[0].backgroundColors.append(0x123456ffu);
  answer();
  mw->openColors();
  ASSERT_EQ(s->colorData[0].markerColors.count(), markers.count());
  for (int i = 0; i < markers.count(); ++i) EXPECT_EQ(s->colorData[0].markerColors[i], markers[i]);
  ASSERT_EQ(s->colorData[0].backgroundColors.count(), background.count());
  for (int i = 0; i < background.count(); ++i) EXPECT_EQ(s->colorData[0].backgroundColors[i], background[i]);
}

TEST_F(BatchCommands, RefusalsAndAnEmptyRange) {
  EXPECT_EQ(errorShownBy([&] { mw->batchProcess(); }), "Can only process image directories.");
  EXPECT_EQ(errorShownBy([&] { mw->batchComposite(); }), "No animation loaded.");
  EXPECT_EQ(errorShownBy([&] { mw->exportJpegCommand(); }), "No images.");
  EXPECT_EQ(errorShownBy([&] { mw->openColors(); }), "No images have been opened.");
  EXPECT_EQ(errorShownBy([&] { mw->saveColors(); }), "There is no current camera set.");
  // Both colour commands refused before creating their file dialog.
  EXPECT_TRUE(mw->colorsFileDialog.isUncreated());
  CameraSet* s = sequence();
  // Makes the set empty but still current: no files, no frames, and an end of -1 below the start
  // of 0, so the range holds no frame.
  s->imageFiles.clear();
  s->imageFrames.clear();
  s->imageStart = 0;
  s->imageEnd = -1;
  testing::internal::CaptureStderr();
  mw->batchProcess();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find("Wrote"), std::string::npos);
  // Even with nothing to process the dialog is created, and it must be hidden again by the time
  // the command returns.
  ASSERT_TRUE(mw->workDialog.dialog);
  EXPECT_FALSE(mw->workDialog.isShown());
}

}  // namespace

namespace {

TEST_F(BatchCommands, PicksColourFilesAndExports) {
  CameraSet* s = sequence();
  {
    Transaction t;
    mw->_setCurrentFrameId(t, 1);
  }
  ASSERT_TRUE(s->image);
  // A pure red pixel picked as a marker colour.
  s->image[0] = 0xFF0000FFu;
  // The same red is also put among the background colours, so that the pick has something to move:
  // it must add the colour to the markers and take it out of the background, leaving one entry
  // there.
  s->colorData[0].backgroundColors.append(0xFF0000FFul);
  {
    Transaction t;
    mw->_setMouseMode(MainWindow::Impl::kPickMarkerColors, t);
  }
  testing::internal::CaptureStderr();
  mw->_pickColorAtPixel(0, 0);
  const std::string trace = testing::internal::GetCapturedStderr();
  // The trace must open with exactly these 21 characters, the newline included.
  EXPECT_EQ(trace.substr(0, 21), "000000 000000 000000\n") << trace;
  EXPECT_EQ(s->colorData[0].markerColors.last(), 0xFF0000FFul);
  EXPECT_EQ(s->colorData[0].backgroundColors.count(), 1);
  // Outside the image both lists stay.
  testing::internal::CaptureStderr();
  // Columns run from 0 to 63, so 64 is the first one beyond the right edge, while row 3 is inside
  // the image.
  mw->_pickColorAtPixel(64, 3);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(s->colorData[0].markerColors.count(), 2);

  // The colour file of camera 1 back into camera 2 only.
  const std::string path = dir.file("pendravine.pvf");
  ASSERT_TRUE(mw->writeColors(path.c_str())) << pvtest::newestMessage();
  // Adds a second camera and makes it current, as currentCamera counts from 0. Reading fills the
  // current camera's lists, and the first camera's must stay as they were.
  s->colorData.setCount(2);
  s->currentCamera = 1;
  ASSERT_TRUE(mw->readColors(path.c_str())) << pvtest::newestMessage();
  ASSERT_EQ(s->colorData[1].markerColors.count(), 2);
  EXPECT_EQ(s->colorData[1].markerColors[0], kSampleMarkerColor);
  EXPECT_EQ(s->colorData[1].markerColors[1], 0xFF0000FFul);
  ASSERT_EQ(s->colorData[1].backgroundColors.count(), 1);
  EXPECT_EQ(s->colorData[1].backgroundColors[0], kSampleBackgroundColor);
  EXPECT_EQ(s->colorData[0].markerColors.count(), 2);

  // A rejected file leaves the lists; a missing one says so.
  {
    std::ofstream bad(dir.file("bad.pvf"));
    bad << "NONSENSE {\n}\n";
  }
  // Cleared before each failing call, so that the newest message can come only from that call.
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(mw->readColors(dir.file("bad.pvf").c_str()));
  EXPECT_EQ(s->colorData[1].markerColors.count(), 2);
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(mw->readColors(dir.file("none.pvf").c_str()));
  EXPECT_EQ(pvtest::newestMessage(), "Couldn't open file " + dir.file("none.pvf"));
  // Takes the current set away just for the refusal. The pointer in s keeps it reachable, and it
  // is put back for the image export below.
  mw->cameraSets.current = nullptr;
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(mw->writeColors(path.c_str()));
  EXPECT_EQ(pvtest::newestMessage(), "There is no current camera set.");
  mw->cameraSets.current = s;

  // The background image as a file.
  VtGlobalExceptionHandler().clear();
  mw->writeBackgroundImage(dir.file("shot.rgb").c_str(), 0);
  int w = 0, h = 0;
  uint32_t* back = VgReadImage(dir.file("shot.rgb").c_str(), w, h);
  ASSERT_TRUE(back) << pvtest::newestMessage();
  EXPECT_EQ(w, 64);
  // The red pixel was set in memory and never saved to the frame's file, so finding it here shows
  // that the export writes the image held in memory.
  EXPECT_EQ(back[0], 0xFF0000FFu);
  delete[] back;
}

}  // namespace
