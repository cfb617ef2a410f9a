// The processing operations of the main window on a test display: every
// operation before the glob finder on the sample take, the Process menu's
// filters on the match buffer, and the Process button with the Processing
// Operation menu.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <Xm/ToggleB.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/sample/SampleImages.h"
#include "app/sample/SampleProject.h"
#include "mainwindow/images/GlobFinding.h"
#include "mainwindow/images/ImageFilters.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtReferenceFrame.h"

namespace {

int draws = 0;
void countDraw(VgwGLWidget*, void*) { ++draws; }

class ImageProcessing : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    buildMainWindow(pvtest::sizedShell(900, 700));
    ASSERT_TRUE(writeSampleProject(dir.path().c_str(), SampleSettings())) << pvtest::newestMessage();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(mw->importTake(dir.file(kSampleTakeFile).c_str(), false));
    testing::internal::GetCapturedStderr();
    set = mw->cameraSets.sets.last();
    mw->cameraSets.current = set;
    set->currentCamera = 0;
    for (ColorData& c : set->colorData) {
      c.markerColors.append(kSampleMarkerColor);
      c.backgroundColors.append(kSampleBackgroundColor);
    }
    load(1);
  }
  void TearDown() override {
    destroyShell();
    VtGlobalExceptionHandler().clear();
  }
  void load(int frame) {
    Transaction t;
    mw->_setCurrentFrameId(t, frame);
  }
  void show() {
    XtPopup(shell, XtGrabNone);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(shell); }));
    pvtest::drain();
    mw->glView.normal.setDrawCallback(countDraw, nullptr);
    draws = 0;
  }
  // The globs of camera 1 on frame 1 after the current match buffer's runs.
  std::vector<FoundGlob> globs() {
    FoundGlob found[kMaxFoundGlobs];
    testing::internal::CaptureStderr();
    const int n = mw->globRuns ? labelGlobRuns(mw->globRuns, mw->globRunCount, set->imageBufferWidth,
                                                 set->imageBufferHeight, found)
                                 : 0;
    testing::internal::GetCapturedStderr();
    return std::vector<FoundGlob>(found, found + n);
  }

  pvtest::TempDir dir;
  CameraSet* set = nullptr;
};

// Every blob wholly inside the first frame of camera 1 is still found after
// each of the match-buffer operations at the default threshold.
TEST_F(ImageProcessing, EachOperationKeepsEveryBlob) {
  const SampleSettings settings;
  const SampleScene scene(settings);
  const std::vector<VtPoint> world = scene.markerPositions(scene.pose(1));
  const float reach = SampleScene::kBlobRadius + SampleScene::kBlobEdge / 2.0f;
  for (int operation = 1; operation <= 5; ++operation) {
    SCOPED_TRACE(operation);
    load(1);
    mw->processImage(operation, nullptr);
    ASSERT_TRUE(mw->matchBuffer);
    const std::vector<FoundGlob> found = globs();
    int inside = 0;
    for (const VtPoint& p : world) {
      float px, py;
      scene.projectToPixel(p, 0, px, py);
      if (px < reach || py < reach || px > settings.width - reach || py > settings.height - reach) continue;
      ++inside;
      float nearest = 1e9f;
      for (const FoundGlob& g : found) {
        float gx, gy;
        VtReferenceToImage(g.x / 128.0f, g.y / 128.0f, settings.width, settings.height, 0.0f, gx, gy);
        nearest = std::min(nearest, std::hypot(gx - px, gy - py));
      }
      EXPECT_LT(nearest, 1.0f) << px << ", " << py;
    }
    EXPECT_GT(inside, 0);
    EXPECT_GE(int(found.size()), inside);
    // The border of the match buffer is cleared and the image shows it as grey.
    EXPECT_EQ(mw->matchBuffer[0], 0);
    EXPECT_EQ(set->image[100], uint32_t(mw->matchBuffer[100]) * 0x01010100u + 0xFFu);
  }
}

TEST_F(ImageProcessing, ProcessMenuFiltersWorkOnTheMatchBuffer) {
  show();
  // Without a match buffer: nothing, no redraw.
  const uint32_t before = set->image[5000];
  mw->enhanceImage();
  mw->blurImage();
  EXPECT_FALSE(mw->matchBuffer);
  EXPECT_EQ(set->image[5000], before);
  EXPECT_EQ(draws, 0);

  mw->processImage(5, nullptr);
  const int w = set->imageBufferWidth, h = set->imageBufferHeight;
  // Enhance as its documentation words it: c = (the 8 neighbours + twice
  // the cell) / 10, the cell c² / 127 (255 from 256 up), borders kept.
  const std::vector<uint8_t> buffer(mw->matchBuffer, mw->matchBuffer + size_t(w) * size_t(h));
  std::vector<uint8_t> expected = buffer;
  for (int i = 1; i < h - 1; ++i)
    for (int j = 1; j < w - 1; ++j) {
      int sum = 2 * buffer[size_t(i * w + j)];
      for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj)
          if (di || dj) sum += buffer[size_t((i + di) * w + j + dj)];
      const int c = sum / 10;
      expected[size_t(i * w + j)] = uint8_t(std::min(255, c * c / 127));
    }
  draws = 0;
  mw->enhanceImage();
  EXPECT_EQ(memcmp(mw->matchBuffer, expected.data(), expected.size()), 0);
  EXPECT_EQ(set->image[5000], uint32_t(expected[5000]) * 0x01010100u + 0xFFu);
  EXPECT_GT(mw->globRunCount, 0);
  EXPECT_EQ(draws, 1);
}

TEST_F(ImageProcessing, EdgesAndCornersReplaceTheImage) {
  mw->processImage(5, nullptr);
  ASSERT_TRUE(mw->matchBuffer);
  mw->processImage(8, nullptr);
  EXPECT_FALSE(mw->matchBuffer);
  EXPECT_EQ(mw->globRunCount, 0);
  EXPECT_EQ(set->image[0], 0x000000FFu);  // flat background
  load(1);
  mw->processImage(6, nullptr);
  EXPECT_FALSE(mw->matchBuffer);
  EXPECT_EQ(set->image[0], 0x000000FFu);
  load(1);
  mw->processImage(7, nullptr);
  ASSERT_TRUE(mw->matchBuffer);
  EXPECT_EQ(mw->globRunCount, 0);
}

TEST_F(ImageProcessing, TheProcessButtonRunsTheChosenOperation) {
  show();
  Widget menu = XtNameToWidget(mw->mainForm, "*processModeMenu");
  ASSERT_TRUE(menu);
  WidgetList children = nullptr;
  Cardinal count = 0;
  XtVaGetValues(menu, XmNchildren, &children, XmNnumChildren, &count, nullptr);
  Widget enhance = nullptr;
  for (Cardinal k = 0; k < count; ++k) {
    XmString label = nullptr;
    XtVaGetValues(children[k], XmNlabelString, &label, nullptr);
    char* text = nullptr;
    if (label && XmStringGetLtoR(label, XmFONTLIST_DEFAULT_TAG, &text) && std::string(text) == "Enhance")
      enhance = children[k];
    XtFree(text);
    XmStringFree(label);
  }
  ASSERT_TRUE(enhance);
  XtCallCallbacks(enhance, XmNactivateCallback, nullptr);
  EXPECT_EQ(mw->processingOperation, 1);

  // What Enhance makes of the frame, computed directly.
  mw->processImage(1, nullptr);
  const int w = set->imageBufferWidth, h = set->imageBufferHeight;
  const std::vector<uint8_t> expected(mw->matchBuffer, mw->matchBuffer + size_t(w) * size_t(h));
  load(1);

  // Match Mode is set on without its callback (which would rebuild the
  // buffer without the operation).
  int toggled = 0;
  XtAddCallback(
      mw->matchToggle, XmNvalueChangedCallback,
      [](Widget, XtPointer c, XtPointer) { ++*static_cast<int*>(c); }, &toggled);
  Widget button = XtNameToWidget(mw->mainForm, "*processButton");
  ASSERT_TRUE(button);
  draws = 0;
  XtCallCallbacks(button, XmNactivateCallback, nullptr);
  ASSERT_TRUE(mw->matchBuffer);
  EXPECT_EQ(memcmp(mw->matchBuffer, expected.data(), expected.size()), 0);
  EXPECT_TRUE(XmToggleButtonGetState(mw->matchToggle));
  EXPECT_EQ(toggled, 0);
  EXPECT_EQ(draws, 1);
  const size_t mid = size_t(h / 2) * size_t(w) + size_t(w / 2);
  EXPECT_EQ(set->image[mid], uint32_t(expected[mid]) * 0x01010100u + 0xFFu);
  pvtest::drain();
  pvtest::saveScreenshot(pvtest::XtTestApp::get().display, XtWindow(shell), "process_enhance");
}

}  // namespace
