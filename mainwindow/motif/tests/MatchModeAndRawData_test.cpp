// Glob finding in the main window on a test display: Generate Raw Data on
// sets without images and on the sample take (checked against its truth),
// and Match Mode with its threshold.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <Xm/ToggleB.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/sample/SampleImages.h"
#include "app/sample/SampleProject.h"
#include "mainwindow/images/GlobFinding.h"
#include "mainwindow/motif/MotifMainWindow.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtReferenceFrame.h"
#include "widgets/tests/GuiProbe.h"

namespace {

class GlobFinder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    shell = XtVaCreatePopupShell("pendravine", topLevelShellWidgetClass, pvtest::XtTestApp::get().shell,
                                 XtNwidth, 900, XtNheight, 700, nullptr);
    window.buildWidgets(shell);
    window.manage();
  }
  void TearDown() override {
    mw()->cameraSets.current = nullptr;
    for (CameraSet* s : mw()->cameraSets.sets) delete s;
    mw()->cameraSets.sets.clear();
    XtDestroyWidget(shell);
    pvtest::drain();
    VtGlobalExceptionHandler().clear();
  }
  MotifMainWindow::Impl* mw() { return window.motifImpl(); }

  // The sample take as the current set, with the sample's colours.
  CameraSet* sampleSet() {
    EXPECT_TRUE(writeSampleProject(dir.path().c_str(), SampleSettings())) << pvtest::newestMessage();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(mw()->importTake(dir.file(kSampleTakeFile).c_str(), false));
    testing::internal::GetCapturedStderr();
    CameraSet* s = mw()->cameraSets.sets.last();
    mw()->cameraSets.current = s;
    s->currentCamera = 0;
    for (ColorData& c : s->colorData) {
      c.markerColors.append(kSampleMarkerColor);
      c.backgroundColors.append(kSampleBackgroundColor);
    }
    return s;
  }

  // The message of the error box the action shows.
  std::string errorShownBy(const std::function<void()>& action) {
    std::string message;
    pvtest::AnswerScope answers;  // gone before the message is
    pvtest::answerBox(mw()->mainForm, "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    action();
    pvtest::pumpUntil([&]() { return !message.empty(); });
    return message;
  }

  Widget shell = nullptr;
  MotifMainWindow window;
  pvtest::TempDir dir;
};

TEST_F(GlobFinder, SetsWithoutImagesHaveNothingToProcess) {
  EXPECT_EQ(errorShownBy([&] { mw()->generateRawData(5); }), "No images to process.");
  CameraSet* blank = mw()->_addBlankCameraSet();
  mw()->cameraSets.current = blank;
  EXPECT_EQ(errorShownBy([&] { mw()->generateRawData(5); }), "No images to process.");
  CameraSet* raw = mw()->_createCameraSet(kCameraSetRawData, "raw");
  mw()->cameraSets.current = raw;
  EXPECT_EQ(errorShownBy([&] { mw()->generateRawData(5); }), "No images to process.");
  EXPECT_EQ(raw->rawData.data->frameCount, 0);
  EXPECT_FALSE(mw()->workDialog.dialog);
}

// Generate Raw Data over the whole take finds exactly the blobs that lie
// wholly inside each picture, where the truth puts them.
TEST_F(GlobFinder, GenerateRawDataOnTheSampleTakeFindsTheTruth) {
  CameraSet* s = sampleSet();
  mw()->_markTimesFromFrames(1, 60);
  testing::internal::CaptureStderr();
  mw()->generateRawData(5);
  const std::string report = testing::internal::GetCapturedStderr();

  // The time report, in its order, after each frame.
  size_t at = report.find("Found ");
  ASSERT_NE(at, std::string::npos);
  for (const char* name :
       {"pre get video frame", "get video frame", "set background image", "switching frames",
        "get background image", "create matchbuf", "processing", "redraw", "calc globs"}) {
    at = report.find(std::string(name) + " time: ", at);
    ASSERT_NE(at, std::string::npos) << name;
  }
  EXPECT_FALSE(mw()->workDialog.isShown());
  EXPECT_EQ(XtNameToWidget(mw()->mainForm, "*workDialog"), mw()->workDialog.dialog);

  const SampleSettings settings;
  const SampleScene scene(settings);
  const VhRawData& raw = *s->rawData.data;
  ASSERT_EQ(raw.frameCount, 60);
  const float reach = SampleScene::kBlobRadius + SampleScene::kBlobEdge / 2.0f;
  int matched = 0;
  for (int f = 1; f <= 60; ++f) {
    const std::vector<VtPoint> world = scene.markerPositions(scene.pose(f));
    const VhRDFrame* frame = raw.frame(f);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->cameraCount(), 4);
    for (int c = 0; c < 4; ++c) {
      const VhRDCamera* camera = frame->cameras[c];
      ASSERT_EQ(camera->number, c + 1);
      std::vector<bool> used(size_t(camera->globs.count()), false);
      for (const VtPoint& p : world) {
        float px, py;
        scene.projectToPixel(p, c, px, py);
        if (px < reach || py < reach || px > settings.width - reach || py > settings.height - reach) continue;
        int hits = 0;
        for (int g = 0; g < camera->globs.count(); ++g) {
          float gx, gy;
          VtReferenceToImage(camera->globs[g].x, camera->globs[g].y, settings.width, settings.height, 0.0f,
                             gx, gy);
          if (std::hypot(gx - px, gy - py) < 0.5f) {
            ++hits;
            used[size_t(g)] = true;
            EXPECT_GT(camera->globs[g].pixels, 1);
          }
        }
        EXPECT_EQ(hits, 1) << "frame " << f << " camera " << c + 1 << " at " << px << ", " << py;
        matched += hits;
      }
      for (size_t g = 0; g < used.size(); ++g)
        EXPECT_TRUE(used[g]) << "frame " << f << " camera " << c + 1 << " glob " << g << " at "
                             << camera->globs[int(g)].x << ", " << camera->globs[int(g)].y;
    }
  }
  EXPECT_GT(matched, 60 * 4 * 6);

  // The glob ids cover the raw data, and the raw data reads back as written.
  EXPECT_EQ(s->globIds.data->count(), 60);
  EXPECT_EQ(s->globIds.data->cameraSlots(), 4);
  // The text file keeps four decimals of each position and every count.
  ASSERT_TRUE(raw.writeFile(dir.file("found.rd").c_str())) << pvtest::newestMessage();
  VhRawData back;
  ASSERT_TRUE(back.readFile(dir.file("found.rd").c_str())) << pvtest::newestMessage();
  ASSERT_EQ(back.frameCount, 60);
  int misfits = 0;
  for (int f = 1; f <= 60; ++f)
    for (int c = 0; c < 4; ++c) {
      const VhRDCamera& a = *raw.frame(f)->cameras[c];
      const VhRDCamera& b = *back.frame(f)->cameras[c];
      ASSERT_EQ(a.globs.count(), b.globs.count());
      for (int g = 0; g < a.globs.count(); ++g)
        misfits += a.globs[g].pixels != b.globs[g].pixels || std::fabs(a.globs[g].x - b.globs[g].x) > 1e-4f ||
                   std::fabs(a.globs[g].y - b.globs[g].y) > 1e-4f;
    }
  EXPECT_EQ(misfits, 0);

  // A second run over a frame appends its globs after the first run's.
  const int before = raw.frame(5)->cameras[1]->globs.count();
  const int beside = raw.frame(6)->cameras[1]->globs.count();
  mw()->_markTimesFromFrames(5, 5);
  testing::internal::CaptureStderr();
  mw()->generateRawData(5);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(raw.frame(5)->cameras[1]->globs.count(), 2 * before);
  EXPECT_EQ(raw.frame(6)->cameras[1]->globs.count(), beside);
}

// The raw data holds, glob for glob, what the corners of each camera's own
// table give for the picture of that frame, without any expanded values.
// Cameras 1 and 2 share their colours; camera 3 has none (its neutral table
// finds nothing) and camera 4 another background colour besides.
TEST_F(GlobFinder, GenerateRawDataKeepsTheGlobsOfThePerPixelMatch) {
  CameraSet* s = sampleSet();
  s->colorData[2] = ColorData();
  s->colorData[3].backgroundColors.append(0x283828FFu);
  const int frames = 3;
  mw()->_markTimesFromFrames(1, frames);
  testing::internal::CaptureStderr();
  mw()->generateRawData(5);
  testing::internal::GetCapturedStderr();
  const VhRawData& raw = *s->rawData.data;
  std::vector<GlobRun> runs(16384);
  for (int f = 1; f <= frames; ++f)
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE("frame " + std::to_string(f) + " camera " + std::to_string(c + 1));
      s->currentCamera = c;
      {
        Transaction t;
        mw()->_setCurrentFrameId(t, f);
      }
      ASSERT_TRUE(s->image);
      const int w = s->imageBufferWidth, h = s->imageBufferHeight;
      IntensityLUT lut;
      lut.build(s->colorData[c].markerColors, s->colorData[c].backgroundColors);
      std::vector<uint8_t> match(size_t(w) * size_t(h));
      computeMatchBuffer(s->image, w, h, lut, mw()->imageKind == 1, match.data());
      const int count = findMatchRuns(match.data(), w, h, mw()->matchThreshold, runs.data(), 16384);
      FoundGlob found[kMaxFoundGlobs];
      const int n = labelGlobRuns(runs.data(), count, w, h, found);
      ASSERT_TRUE(raw.frame(f));
      const VhRDCamera& camera = *raw.frame(f)->cameras[c];
      ASSERT_EQ(camera.globs.count(), n);
      EXPECT_EQ(n > 0, c != 2);
      for (int g = 0; g < n; ++g) {
        EXPECT_EQ(camera.globs[g].x, float(found[g].x) / 128.0f) << g;
        EXPECT_EQ(camera.globs[g].y, float(found[g].y) / 128.0f) << g;
        EXPECT_EQ(camera.globs[g].pixels, found[g].pixels) << g;
      }
    }
}

// The run visits every camera; afterwards the view is back on the camera the
// operator was looking at, with that camera's picture, not the last one's.
TEST_F(GlobFinder, GenerateRawDataLeavesTheOperatorsCameraShown) {
  CameraSet* s = sampleSet();
  s->currentCamera = 1;
  mw()->_markTimesFromFrames(1, 2);
  testing::internal::CaptureStderr();
  mw()->generateRawData(5);
  testing::internal::GetCapturedStderr();
  pvtest::drain();
  EXPECT_EQ(s->currentCamera, 1);
  ASSERT_TRUE(s->image);
  const size_t n = size_t(s->imageBufferWidth) * size_t(s->imageBufferHeight);
  const std::vector<uint32_t> shown(s->image, s->image + n);
  mw()->_loadCurrentCameraImage(s->currentFrame, false);
  pvtest::drain();
  ASSERT_TRUE(s->image);
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), s->image)) << "the view shows another camera's picture";
}

TEST_F(GlobFinder, ACameraWithoutColourDataFindsByTheNeutralTable) {
  CameraSet* s = sampleSet();
  s->colorData.setCount(1);  // cameras 2 to 4 lost theirs
  testing::internal::CaptureStderr();
  EXPECT_EQ(mw()->findGlobs(5, nullptr, 1, 1), 1);
  testing::internal::GetCapturedStderr();
  const VhRDFrame* frame = s->rawData.data->frame(1);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->cameraCount(), 4);
  EXPECT_GT(frame->cameras[0]->globs.count(), 0);
}

TEST_F(GlobFinder, MatchModeShowsTheMatchImageAndItsRuns) {
  CameraSet* s = sampleSet();
  XtPopup(shell, XtGrabNone);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(shell); }));
  {
    Transaction t;
    mw()->_setCurrentFrameId(t, 1);
  }
  ASSERT_TRUE(s->image);
  const int width = s->imageBufferWidth, height = s->imageBufferHeight;

  // The brightest blob centre of camera 1 on frame 1.
  const SampleScene scene{SampleSettings()};
  const std::vector<VtPoint> world = scene.markerPositions(scene.pose(1));
  int bx = -1, by = -1;
  for (const VtPoint& p : world) {
    float px, py;
    scene.projectToPixel(p, 0, px, py);
    if (px > 8 && py > 8 && px < width - 8 && py < height - 8) {
      bx = int(px);
      by = int(py);
      break;
    }
  }
  ASSERT_GE(bx, 0);

  XmToggleButtonSetState(mw()->matchToggle, True, True);
  ASSERT_TRUE(mw()->matchBuffer);
  const uint32_t centre = s->image[size_t(by) * size_t(width) + size_t(bx)];
  EXPECT_EQ(centre >> 24, centre >> 16 & 0xFF);  // grey
  EXPECT_GT(centre >> 24, 200u);
  EXPECT_LT(s->image[0] >> 24, 20u);
  const int runsAt127 = mw()->globRunCount;
  ASSERT_GT(runsAt127, 0);
  int pixelsAt127 = 0;
  for (int k = 0; k < runsAt127; ++k) pixelsAt127 += mw()->globRuns[k].length;
  pvtest::drain();
  pvtest::saveScreenshot(pvtest::XtTestApp::get().display, XtWindow(shell), "match_mode");

  mw()->setMatchThreshold(200);
  int pixelsAt200 = 0;
  for (int k = 0; k < mw()->globRunCount; ++k) pixelsAt200 += mw()->globRuns[k].length;
  EXPECT_GT(pixelsAt200, 0);
  EXPECT_LT(pixelsAt200, pixelsAt127);
  EXPECT_TRUE(XmToggleButtonGetState(mw()->matchToggle));

  // Off: the frame's own picture again, without runs.
  XmToggleButtonSetState(mw()->matchToggle, False, True);
  EXPECT_EQ(mw()->globRunCount, 0);
  EXPECT_FALSE(mw()->matchBuffer);
  const uint32_t again = s->image[size_t(by) * size_t(width) + size_t(bx)];
  EXPECT_NE(again >> 24, again >> 16 & 0xFF);
}

}  // namespace
