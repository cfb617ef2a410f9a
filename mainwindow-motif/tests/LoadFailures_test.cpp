// Long image jobs on an incomplete take, on a test display: Generate Raw
// Data and the batch commands tell each camera's missing frames once, after
// the run, and go on with the frames that load; Stop, pressed through the
// work dialog's own callback, ends them after the current frame; a project
// opened with channel files gone says so in one warning.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <X11/extensions/XTest.h>
#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/sample/SampleImages.h"
#include "app/sample/SampleProject.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/DiscSequence.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "mainwindow-motif/tests/OnFrameChange.h"
#include "media/VgImageFile.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "widgets/tests/GuiProbe.h"

namespace {

// Every message box the main window opens, with how far the job had got
// when it appeared (a job that shows nothing before it ends has got to its
// end), closed as soon as it shows. The exception dialog is read with its
// details, so that every message of the chain is in the text.
class BoxRecorder {
 public:
  struct Box {
    std::string text;
    int progress;
  };
  BoxRecorder(Widget parent, std::function<int()> progress)
      : parent_(parent), progress_(std::move(progress)) {
    arm();
  }
  ~BoxRecorder() { XtRemoveTimeOut(timer_); }
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  std::vector<Box> boxes;

 private:
  void arm() {
    timer_ = pvtest::after(2, [this] {
      poll();
      arm();
    });
  }
  void poll() {
    Widget d = XtNameToWidget(parent_, "*exceptionDialog");
    if (d && XtIsManaged(d) && pvtest::isViewable(XtParent(d))) {
      Widget details = XtNameToWidget(d, "*detailsToggle");
      if (details && XtIsManaged(details)) XmToggleButtonSetState(details, True, True);
      char* text = XmTextGetString(XtNameToWidget(d, "*text"));
      boxes.push_back(Box{text, progress_()});
      XtFree(text);
      XtCallCallbacks(XtNameToWidget(d, "*CloseBtn"), XmNactivateCallback, nullptr);
      return;
    }
    Widget e = XtNameToWidget(parent_, "*errorMessageBox");
    if (e && XtIsManaged(e) && pvtest::isViewable(XtParent(e))) {
      boxes.push_back(Box{pvtest::xmStringResource(e, XmNmessageString), progress_()});
      pvtest::pressBoxButton(e, XmDIALOG_OK_BUTTON);
    }
  }
  Widget parent_;
  std::function<int()> progress_;
  XtIntervalId timer_ = 0;
};

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class LoadFailures : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    showMainWindow(pvtest::sizedShell(700, 600));
  }
  void TearDown() override {
    destroyShell();
    VtGlobalExceptionHandler().clear();
  }

  static SampleSettings settings() {
    SampleSettings s;
    s.cameras = 4;
    s.frames = 12;
    s.width = 160;
    s.height = 120;
    return s;
  }
  // The sample take written into the folder, without the channel files of
  // the cameras given (from 1), as the current set with the sample's colours.
  CameraSet* sampleTake(const pvtest::TempDir& where, const std::vector<int>& removed) {
    EXPECT_TRUE(writeSampleProject(where.path().c_str(), settings())) << pvtest::newestMessage();
    for (int c : removed) EXPECT_EQ(remove(channelFile(where, c).c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(mw->importTake(where.file(kSampleTakeFile).c_str(), false));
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
  static std::string channelFile(const pvtest::TempDir& where, int camera) {
    return where.file("cam" + std::to_string(camera) + ".chn");
  }
  void generateRawData(CameraSet* s) {
    mw->cameraSets.current = s;
    mw->_markTimesFromFrames(1, settings().frames);
    testing::internal::CaptureStderr();
    mw->generateRawData(5);
    testing::internal::GetCapturedStderr();
  }

  // Frames f1.rgb .. f6.rgb of 64 x 48, a marker-coloured disc on the
  // sample's background, as the current image set to be linearized.
  CameraSet* sequence() {
    CameraSet* s = pvtest::importDiscSequence(mw, dir, 6, 10.0f);
    s->linearize = true;
    return s;
  }

  pvtest::TempDir dir;
};

// Two cameras' channel files gone: one box once the run has ended, telling
// each of them once with its count; the other cameras' raw data are those
// of the complete take.
TEST_F(LoadFailures, GenerateRawDataTellsEachMissingCameraOnce) {
  pvtest::TempDir full;
  CameraSet* complete = sampleTake(full, {});
  CameraSet* partial = sampleTake(dir, {2, 4});
  const int frames = settings().frames;
  BoxRecorder boxes(mw->mainForm, [&] { return partial->rawData.data->frameCount; });
  generateRawData(complete);
  ASSERT_EQ(complete->rawData.data->frameCount, frames);
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
  generateRawData(partial);

  ASSERT_EQ(boxes.boxes.size(), 1u);
  const BoxRecorder::Box& box = boxes.boxes[0];
  EXPECT_EQ(box.progress, frames) << "shown during the run";
  for (int c : {2, 4}) {
    EXPECT_EQ(count(box.text, "Could not open channel file '" + channelFile(dir, c) + "'."), 1) << box.text;
    EXPECT_EQ(count(box.text, std::to_string(frames) + " frames of camera cam" + std::to_string(c) +
                                  " could not be loaded."),
              1)
        << box.text;
  }
  // The counts come first, in one message: what the box shows before its details.
  const std::string counted = std::to_string(frames) + " frames of camera cam2 could not be loaded.\n" +
                              std::to_string(frames) + " frames of camera cam4 could not be loaded.\n";
  EXPECT_EQ(box.text.compare(0, counted.size(), counted), 0) << box.text;
  EXPECT_EQ(box.text.find("cam1"), std::string::npos) << box.text;
  EXPECT_EQ(box.text.find("cam3"), std::string::npos) << box.text;
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());

  const VhRawData& got = *partial->rawData.data;
  const VhRawData& want = *complete->rawData.data;
  ASSERT_EQ(got.frameCount, frames);
  int globs = 0;
  for (int f = 1; f <= frames; ++f) {
    const VhRDFrame* g = got.frame(f);
    const VhRDFrame* w = want.frame(f);
    ASSERT_TRUE(g && w) << f;
    ASSERT_EQ(g->cameraCount(), 4);
    for (int c : {0, 2}) {
      const VhRDCamera& a = *g->cameras[c];
      const VhRDCamera& b = *w->cameras[c];
      ASSERT_EQ(a.globs.count(), b.globs.count()) << "frame " << f << " camera " << c + 1;
      for (int k = 0; k < a.globs.count(); ++k) {
        EXPECT_EQ(a.globs[k].x, b.globs[k].x);
        EXPECT_EQ(a.globs[k].y, b.globs[k].y);
        EXPECT_EQ(a.globs[k].pixels, b.globs[k].pixels);
      }
      globs += a.globs.count();
    }
    for (int c : {1, 3}) EXPECT_EQ(g->cameras[c]->globs.count(), 0) << "frame " << f << " camera " << c + 1;
  }
  EXPECT_GT(globs, 0);
}

// Stop, pressed while frame 3 is worked on, ends the run after that frame;
// the box tells what the run met up to there.
TEST_F(LoadFailures, StopEndsGenerateRawDataAfterTheFrame) {
  CameraSet* s = sampleTake(dir, {2, 4});
  BoxRecorder boxes(mw->mainForm, [&] { return s->rawData.data->frameCount; });
  bool pressed = false;
  pvtest::OnFrameChange stopAtThree(mw->currentFrameIdChanged, [&] {
    if (pressed || s->currentFrame != 3 || s->currentCamera != 3 || !mw->workDialog.isShown()) return;
    pressed = true;
    pvtest::pressBoxButton(mw->workDialog.dialog, XmDIALOG_CANCEL_BUTTON);
  });
  generateRawData(s);
  ASSERT_TRUE(pressed);
  const VhRawData& raw = *s->rawData.data;
  EXPECT_GE(raw.frameCount, 3);
  EXPECT_LE(raw.frameCount, 4);
  for (int f = 5; f <= settings().frames; ++f) EXPECT_FALSE(raw.frame(f)) << f;
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].progress, raw.frameCount);
  EXPECT_EQ(count(boxes.boxes[0].text, std::to_string(raw.frameCount) + " frames of camera cam2"), 1)
      << boxes.boxes[0].text;
}

// The operator's own press: button 1 pressed and released over Stop on the
// screen while frame 3 is worked on. The loop sees it by dispatching the
// events between frames.
TEST_F(LoadFailures, AStopPressOnTheScreenIsSeenBetweenFrames) {
  CameraSet* s = sampleTake(dir, {2, 4});
  BoxRecorder boxes(mw->mainForm, [&] { return s->rawData.data->frameCount; });
  bool pressed = false;
  pvtest::OnFrameChange stopAtThree(mw->currentFrameIdChanged, [&] {
    if (pressed || s->currentFrame != 3 || s->currentCamera != 3 || !mw->workDialog.isShown()) return;
    pressed = true;
    Widget stop = XmMessageBoxGetChild(mw->workDialog.dialog, XmDIALOG_CANCEL_BUTTON);
    Dimension w = 0, h = 0;
    XtVaGetValues(stop, XmNwidth, &w, XmNheight, &h, nullptr);
    Position x = 0, y = 0;
    XtTranslateCoords(stop, Position(w / 2), Position(h / 2), &x, &y);
    Display* display = XtDisplayOfObject(stop);  // the button is a gadget
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    // The events are queued for us once the server has answered.
    XSync(display, False);
  });
  // The pointer goes back where it was: keys go to the window under it.
  Display* display = XtDisplay(shell);
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
  generateRawData(s);
  XTestFakeMotionEvent(display, -1, rootX, rootY, 0);
  XSync(display, False);
  ASSERT_TRUE(pressed);
  EXPECT_TRUE(mw->stopRequested);
  const VhRawData& raw = *s->rawData.data;
  EXPECT_GE(raw.frameCount, 3);
  EXPECT_LE(raw.frameCount, 4);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].progress, raw.frameCount);
}

// The batch commands over an image set two of whose files went after it was
// read: the other frames are written, the two are told once after the run;
// and Stop at frame 3 ends each after that frame.
TEST_F(LoadFailures, BatchCommandsGoOnPastMissingFramesAndStop) {
  struct Command {
    const char* name;
    void (MotifMainWindow::Impl::*run)();
    std::string (*output)(const pvtest::TempDir&, int);
  };
  const Command commands[] = {
      {"Batch Process", &MotifMainWindow::Impl::batchProcess,
       [](const pvtest::TempDir& d, int f) { return d.file("processed_f" + std::to_string(f) + ".jpg"); }},
      {"Batch Linearize", &MotifMainWindow::Impl::batchLinearize,
       [](const pvtest::TempDir& d, int f) { return d.file("linear_f" + std::to_string(f) + ".rgb"); }},
  };
  CameraSet* s = sequence();
  ASSERT_EQ(s->frameRange(), std::make_pair(1, 6));
  ASSERT_EQ(remove(dir.file("f3.rgb").c_str()), 0);
  ASSERT_EQ(remove(dir.file("f5.rgb").c_str()), 0);
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);  // Batch Linearize writes here
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    int written = 0;
    auto progress = [&] {
      written = 0;
      for (int f = 1; f <= 6; ++f) written += VtFileExists(c.output(dir, f).c_str());
      return written;
    };
    {
      BoxRecorder boxes(mw->mainForm, progress);
      testing::internal::CaptureStderr();
      (mw->*c.run)();
      testing::internal::GetCapturedStderr();
      for (int f = 1; f <= 6; ++f) EXPECT_EQ(VtFileExists(c.output(dir, f).c_str()), f != 3 && f != 5) << f;
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].progress, 4) << "shown during the run";
      const std::string& text = boxes.boxes[0].text;
      EXPECT_NE(text.find(dir.file("f3.rgb")), std::string::npos) << text;
      EXPECT_EQ(text.find(dir.file("f5.rgb")), std::string::npos) << text;
      EXPECT_EQ(count(text, "2 frames of camera 1 could not be loaded."), 1) << text;
    }
    for (int f = 1; f <= 6; ++f) remove(c.output(dir, f).c_str());

    bool pressed = false;
    pvtest::OnFrameChange stopAtThree(mw->currentFrameIdChanged, [&] {
      if (pressed || s->currentFrame != 3 || !mw->workDialog.isShown()) return;
      pressed = true;
      pvtest::pressBoxButton(mw->workDialog.dialog, XmDIALOG_CANCEL_BUTTON);
    });
    BoxRecorder boxes(mw->mainForm, progress);
    testing::internal::CaptureStderr();
    (mw->*c.run)();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(pressed);
    for (int f = 5; f <= 6; ++f) EXPECT_FALSE(VtFileExists(c.output(dir, f).c_str())) << f;
    EXPECT_TRUE(VtFileExists(c.output(dir, 2).c_str()));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(count(boxes.boxes[0].text, "1 frame of camera 1 could not be loaded."), 0)
        << boxes.boxes[0].text;
    EXPECT_NE(boxes.boxes[0].text.find(dir.file("f3.rgb")), std::string::npos) << boxes.boxes[0].text;
    for (int f = 1; f <= 6; ++f) remove(c.output(dir, f).c_str());
  }
  ASSERT_EQ(chdir(old), 0);
}

// A project whose take lost two channel files (the first camera's among
// them, whose first frame the open shows) opens, with one warning that
// names them; one whose first channel file is spoilt opens with the
// loader's message as that warning.
TEST_F(LoadFailures, OpeningAProjectWithBadChannelFilesWarnsOnce) {
  struct Case {
    const char* what;
    std::vector<int> removed;
    int spoilt;  // 0 for none
  };
  const Case cases[] = {{"missing", {1, 4}, 0}, {"spoilt", {}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pvtest::TempDir where;
    ASSERT_TRUE(writeSampleProject(where.path().c_str(), settings())) << pvtest::newestMessage();
    for (int camera : c.removed) ASSERT_EQ(remove(channelFile(where, camera).c_str()), 0);
    if (c.spoilt) where.write("cam" + std::to_string(c.spoilt) + ".chn", "not a channel file\n");
    BoxRecorder boxes(mw->mainForm, [] { return 0; });
    testing::internal::CaptureStderr();
    const bool opened = window->openProject(VtStr(where.file(kSampleProjectFile).c_str()));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opened);
    pvtest::drain();
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.boxes[0].text;
    const std::string expected = c.spoilt
                                     ? "Could not open channel file '" + channelFile(where, c.spoilt) + "'."
                                     : "These files of the project are missing:\n  " + channelFile(where, 1) +
                                           "\n  " + channelFile(where, 4);
    EXPECT_NE(boxes.boxes[0].text.find(expected), std::string::npos) << boxes.boxes[0].text;
  }
}

}  // namespace
