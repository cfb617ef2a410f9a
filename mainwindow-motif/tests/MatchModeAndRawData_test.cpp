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
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/sample/SampleImages.h"
#include "app/sample/SampleProject.h"
#include "mainwindow/images/GlobFinding.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtReferenceFrame.h"
#include "widgets/tests/GuiProbe.h"

namespace {

class GlobFinder : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    buildMainWindow(pvtest::sizedShell(900, 700));
  }
  void TearDown() override {
    destroyShell();
    VtGlobalExceptionHandler().clear();
  }

  // The sample take as the current set, with the sample's colours.
  CameraSet* sampleSet() {
    EXPECT_TRUE(writeSampleProject(dir.path().c_str(), SampleSettings())) << pvtest::newestMessage();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(mw->importTake(dir.file(kSampleTakeFile).c_str(), false));
    testing::internal::GetCapturedStderr();
    CameraSet* s = mw->cameraSets.sets.last();
    mw->cameraSets.current = s;
    s->currentCamera = 0;
    for (ColorData& c : s->colorData) {
      c.markerColors.append(kSampleMarkerColor);
      c.backgroundColors.append(kSampleBackgroundColor);
    }
    return s;
  }

  // The message of the error box the action shows.

  pvtest::TempDir dir;
};

TEST_F(GlobFinder, SetsWithoutImagesHaveNothingToProcess) {
  EXPECT_EQ(errorShownBy([&] { mw->generateRawData(5); }), "No images to process.");
  CameraSet* blank = mw->_addBlankCameraSet();
  mw->cameraSets.current = blank;
  EXPECT_EQ(errorShownBy([&] { mw->generateRawData(5); }), "No images to process.");
  CameraSet* raw = mw->_createCameraSet(kCameraSetRawData, "raw");
  mw->cameraSets.current = raw;
  EXPECT_EQ(errorShownBy([&] { mw->generateRawData(5); }), "No images to process.");
  EXPECT_EQ(raw->rawData.data->frameCount, 0);
  EXPECT_FALSE(mw->workDialog.dialog);
}

// Generate Raw Data over the whole take finds exactly the blobs that lie
// wholly inside each picture, where the truth puts them.
TEST_F(GlobFinder, GenerateRawDataOnTheSampleTakeFindsTheTruth) {
  pvtest::ScopedEnv trace("PENDRAVINE_TRACE", "1");  // the glob counts of the developer trace
  CameraSet* s = sampleSet();
  mw->_markTimesFromFrames(1, 60);
  testing::internal::CaptureStderr();
  mw->generateRawData(5);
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
  EXPECT_FALSE(mw->workDialog.isShown());
  EXPECT_EQ(XtNameToWidget(mw->mainForm, "*workDialog"), mw->workDialog.dialog);
  // Its work dialog, titled with the command, said how far it had come.
  char* title = nullptr;
  XtVaGetValues(XtParent(mw->workDialog.dialog), XmNtitle, &title, nullptr);
  EXPECT_STREQ(title, "Generate Raw Data");
  EXPECT_EQ(pvtest::xmStringResource(mw->workDialog.dialog, XmNmessageString),
            "Finding globs...\nFrame 60 of 60");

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
  mw->_markTimesFromFrames(5, 5);
  testing::internal::CaptureStderr();
  mw->generateRawData(5);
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
  mw->_markTimesFromFrames(1, frames);
  testing::internal::CaptureStderr();
  mw->generateRawData(5);
  testing::internal::GetCapturedStderr();
  const VhRawData& raw = *s->rawData.data;
  std::vector<GlobRun> runs(16384);
  for (int f = 1; f <= frames; ++f)
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE("frame " + std::to_string(f) + " camera " + std::to_string(c + 1));
      s->currentCamera = c;
      {
        Transaction t;
        mw->_setCurrentFrameId(t, f);
      }
      ASSERT_TRUE(s->image);
      const int w = s->imageBufferWidth, h = s->imageBufferHeight;
      IntensityLUT lut;
      lut.build(s->colorData[c].markerColors, s->colorData[c].backgroundColors);
      std::vector<uint8_t> match(size_t(w) * size_t(h));
      computeMatchBuffer(s->image, w, h, lut, mw->imageKind == 1, match.data());
      const int count = findMatchRuns(match.data(), w, h, mw->matchThreshold, runs.data(), 16384);
      // The sample's weighted centroid reads the buffer with its border
      // cleared, as the runs leave it.
      for (int r = 0; r < h; ++r)
        match[size_t(r) * size_t(w)] = match[size_t(r) * size_t(w) + size_t(w - 1)] = 0;
      std::fill(match.begin(), match.begin() + w, 0);
      std::fill(match.end() - w, match.end(), 0);
      FoundGlob found[kMaxFoundGlobs];
      const int n = labelGlobRuns(runs.data(), count, w, h, GlobCentroid(mw->globCentroid),
                                  GlobWeights{match.data(), mw->matchThreshold}, found);
      ASSERT_TRUE(raw.frame(f));
      const VhRDCamera& camera = *raw.frame(f)->cameras[c];
      ASSERT_EQ(camera.globs.count(), n);
      EXPECT_EQ(n > 0, c != 2);
      for (int g = 0; g < n; ++g) {
        EXPECT_EQ(camera.globs[g].x, found[g].exactX) << g;
        EXPECT_EQ(camera.globs[g].y, found[g].exactY) << g;
        EXPECT_EQ(camera.globs[g].pixels, found[g].pixels) << g;
      }
    }
}

// The run visits every camera; afterwards the view is back on the camera the
// operator was looking at, with that camera's picture, not the last one's.
TEST_F(GlobFinder, GenerateRawDataLeavesTheOperatorsCameraShown) {
  CameraSet* s = sampleSet();
  s->currentCamera = 1;
  mw->_markTimesFromFrames(1, 2);
  testing::internal::CaptureStderr();
  mw->generateRawData(5);
  testing::internal::GetCapturedStderr();
  pvtest::drain();
  EXPECT_EQ(s->currentCamera, 1);
  ASSERT_TRUE(s->image);
  const size_t n = size_t(s->imageBufferWidth) * size_t(s->imageBufferHeight);
  const std::vector<uint32_t> shown(s->image, s->image + n);
  mw->_loadCurrentCameraImage(s->currentFrame, false);
  pvtest::drain();
  ASSERT_TRUE(s->image);
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), s->image)) << "the view shows another camera's picture";
}

// Counts the 2-D view's drawings and keeps the picture the last one showed.
struct DrawProbe : VgDrawable {
  explicit DrawProbe(MotifMainWindow::Impl* mw) : mw(mw) { mw->glView.normal.addOverlayDrawable(this); }
  ~DrawProbe() override { mw->glView.normal.removeOverlayDrawable(this); }
  void draw(bool) override {
    ++draws;
    const CameraSet* s = mw->cameraSets.current;
    if (s && s->image)
      shown.assign(s->image, s->image + size_t(s->imageBufferWidth) * size_t(s->imageBufferHeight));
  }
  MotifMainWindow::Impl* mw;
  int draws = 0;
  std::vector<uint32_t> shown;
};

bool sameBytes(const VhRDCamera& a, const VhRDCamera& b) {
  return a.number == b.number && a.globs.count() == b.globs.count() &&
         memcmp(a.globs.items(), b.globs.items(), sizeof(VhRDGlob) * size_t(a.globs.count())) == 0;
}

// Against a search that takes each step as a frame switch of the operator's
// does, every redraw drawn and every match image shown: the same raw data
// to the byte, with at most one drawing per camera-frame besides the last,
// which shows the operator's camera again.
TEST_F(GlobFinder, GenerateRawDataWritesTheBytesOfAStepByStepSearch) {
  CameraSet* s = sampleSet();
  XtPopup(shell, XtGrabNone);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return mw->glView.normal.glInitialised; }));
  DrawProbe probe(mw);
  const int frames = 6, cameras = s->cameraCount();
  VhRawData reference;
  testing::internal::CaptureStderr();
  for (int f = 1; f <= frames; ++f) {
    VhRDFrame frame;
    frame.number = f;
    for (int c = 0; c < cameras; ++c) {
      s->currentCamera = c;
      {
        Transaction t;
        mw->_setCurrentFrameId(t, f);
      }
      IntensityLUT lut;
      lut.build(s->colorData[c].markerColors, s->colorData[c].backgroundColors);
      mw->processImage(5, &lut);
      mw->redraw2DViewNow();
      FoundGlob found[kMaxFoundGlobs];
      const int n = mw->labelGlobs(found);
      VhRDCamera* camera = new VhRDCamera(c + 1);
      for (int g = 0; g < n; ++g)
        camera->globs.append(VhRDGlob{found[g].pixels, found[g].exactX, found[g].exactY});
      frame.cameras.append(camera);
    }
    reference.addFrame(frame);
  }
  const int stepByStepDraws = probe.draws;
  s->currentCamera = 1;
  {
    Transaction t;
    mw->_setCurrentFrameId(t, 1);
  }
  pvtest::drain();
  probe.draws = 0;
  mw->_markTimesFromFrames(1, frames);
  mw->generateRawData(5);
  testing::internal::GetCapturedStderr();
  const int draws = probe.draws;

  const VhRawData& raw = *s->rawData.data;
  ASSERT_EQ(raw.frameCount, frames);
  for (int f = 1; f <= frames; ++f) {
    ASSERT_TRUE(raw.frame(f));
    ASSERT_EQ(raw.frame(f)->cameraCount(), cameras);
    for (int c = 0; c < cameras; ++c) {
      EXPECT_GT(reference.frame(f)->cameras[c]->globs.count(), 0);
      EXPECT_TRUE(sameBytes(*raw.frame(f)->cameras[c], *reference.frame(f)->cameras[c]))
          << "frame " << f << " camera " << c + 1;
    }
  }
  EXPECT_GE(stepByStepDraws, 2 * frames * cameras);
  EXPECT_GE(draws, 1);
  EXPECT_LE(draws, frames * cameras + 1);
  EXPECT_EQ(s->currentCamera, 1);
  ASSERT_TRUE(s->image);
  const std::vector<uint32_t> operators(
      s->image, s->image + size_t(s->imageBufferWidth) * size_t(s->imageBufferHeight));
  EXPECT_TRUE(probe.shown == operators) << "the last drawing is not the operator's picture";
}

TEST_F(GlobFinder, ACameraWithoutColourDataFindsByTheNeutralTable) {
  CameraSet* s = sampleSet();
  s->colorData.setCount(1);  // cameras 2 to 4 lost theirs
  testing::internal::CaptureStderr();
  EXPECT_EQ(mw->findGlobs(5, nullptr, 1, 1), 1);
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
    mw->_setCurrentFrameId(t, 1);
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

  XmToggleButtonSetState(mw->matchToggle, True, True);
  ASSERT_TRUE(mw->matchBuffer);
  const uint32_t centre = s->image[size_t(by) * size_t(width) + size_t(bx)];
  EXPECT_EQ(centre >> 24, centre >> 16 & 0xFF);  // grey
  EXPECT_GT(centre >> 24, 200u);
  EXPECT_LT(s->image[0] >> 24, 20u);
  const int runsAt127 = mw->globRunCount;
  ASSERT_GT(runsAt127, 0);
  int pixelsAt127 = 0;
  for (int k = 0; k < runsAt127; ++k) pixelsAt127 += mw->globRuns[k].length;
  pvtest::drain();
  pvtest::saveScreenshot(pvtest::XtTestApp::get().display, XtWindow(shell), "match_mode");

  mw->setMatchThreshold(200);
  int pixelsAt200 = 0;
  for (int k = 0; k < mw->globRunCount; ++k) pixelsAt200 += mw->globRuns[k].length;
  EXPECT_GT(pixelsAt200, 0);
  EXPECT_LT(pixelsAt200, pixelsAt127);
  EXPECT_TRUE(XmToggleButtonGetState(mw->matchToggle));

  // Off: the frame's own picture again, without runs.
  XmToggleButtonSetState(mw->matchToggle, False, True);
  EXPECT_EQ(mw->globRunCount, 0);
  EXPECT_FALSE(mw->matchBuffer);
  const uint32_t again = s->image[size_t(by) * size_t(width) + size_t(bx)];
  EXPECT_NE(again >> 24, again >> 16 & 0xFF);
}

// The sample project (2 cameras, 4 frames) in a shown main window, for the
// views that a frame loop holds.
class FrameLoopViews : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    SampleSettings settings;
    settings.cameras = 2;
    settings.frames = 4;
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), settings));
    showMainWindow(pvtest::sizedShell(900, 700), false);
    ASSERT_TRUE(waitForGL());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(window->openProject(VtStr(dir.file(kSampleProjectFile).c_str())));
    testing::internal::GetCapturedStderr();
    pvtest::drain();
    set = mw->cameraSets.current;
    ASSERT_TRUE(set);
    step(1);
    pvtest::drain();
  }
  void TearDown() override {
    probe.reset();
    if (shell) XtDestroyWidget(shell);
    pvtest::drain();
    window.reset();
    VtGlobalExceptionHandler().clear();
  }
  void step(int frame) {
    Transaction t;
    mw->_setCurrentFrameId(t, frame);
  }
  pvtest::TempDir dir;
  CameraSet* set = nullptr;
  std::unique_ptr<DrawProbe> probe;
};

// Inside a loop a frame switch draws nothing and leaves the frame scale and
// the scene where they were; the loop's drawing brings both to the step
// drawn, a nested loop's end keeps holding, and the outermost end carries
// out what is left. Outside a loop each request is drawn at once.
TEST_F(FrameLoopViews, RequestsWaitForTheLoopsDrawingOrItsEnd) {
  probe = std::make_unique<DrawProbe>(mw);
  ASSERT_EQ(mw->frameScaleCurrentFrame(), 1);
  ASSERT_EQ(mw->sceneFrame(), 1);
  {
    Transaction t;
    mw->postRedraw2DView(t);
  }
  EXPECT_EQ(probe->draws, 1);
  {
    MotifMainWindow::Impl::FrameLoopViews loop(mw);
    step(3);
    EXPECT_EQ(probe->draws, 1);
    EXPECT_EQ(mw->frameScaleCurrentFrame(), 1);
    EXPECT_EQ(mw->sceneFrame(), 1);
    loop.draw2DView();
    EXPECT_EQ(probe->draws, 2);
    EXPECT_EQ(mw->frameScaleCurrentFrame(), 3);
    EXPECT_EQ(mw->sceneFrame(), 3);
    {
      MotifMainWindow::Impl::FrameLoopViews inner(mw);
      step(4);
    }
    EXPECT_EQ(probe->draws, 2);
    EXPECT_EQ(mw->frameScaleCurrentFrame(), 3);
    set->currentCamera = 1;
    step(2);
    EXPECT_EQ(probe->draws, 2);
  }
  EXPECT_EQ(probe->draws, 3);
  EXPECT_EQ(mw->frameScaleCurrentFrame(), 2);
  EXPECT_EQ(mw->sceneFrame(), 2);
  ASSERT_TRUE(set->image);
  const std::vector<uint32_t> now(
      set->image, set->image + size_t(set->imageBufferWidth) * size_t(set->imageBufferHeight));
  EXPECT_TRUE(probe->shown == now) << "the end did not draw the last step";
  // Nothing is left held: the next request is drawn at once.
  step(1);
  EXPECT_GE(probe->draws, 4);
  EXPECT_EQ(mw->frameScaleCurrentFrame(), 1);
}

}  // namespace
