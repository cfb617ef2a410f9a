// The Globs menu's tracking and auto-id commands on the sample project in
// a main window of a test display: each job run through the idle turns
// until it ends, and checked against the sample's truth.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/IntrinsicP.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "app/sample/SampleScene.h"
#include "graphics/VgwGLWidget.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "mainwindow-motif/tests/OnFrameChange.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtReferenceFrame.h"
#include "widgets/tests/GuiProbe.h"

namespace {

SampleSettings sampleSettings() {
  SampleSettings s = pvtest::smallSample(12);
  return s;
}

// The sample opened in a shown main window at frame 1 of camera 1, whose
// globs there carry their markers' ids; every marker that camera 1 sees
// has its template set from frame 1 ("Set Template").
class TrackingCommands : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  TrackingCommands() : scene(sampleSettings()) {}

  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), sampleSettings()));
    pvtest::XtTestApp& app = pvtest::XtTestApp::get();
    ASSERT_TRUE(app.ok()) << "no test display";
    showMainWindow();
    ASSERT_TRUE(window->openProject(VtStr(dir.file(kSampleProjectFile).c_str())));
    pvtest::drain();
    set = mw->cameraSets.current;
    ASSERT_TRUE(set);
    if (!set->rawData.data) set->rawData.data = new VhRawData();
    for (int c = 0; c < 2; ++c)
      for (int m = 1; m <= scene.markerCount(); ++m)
        if (inside(1, c, m)) mw->_setGlobId(mw->_addGlob(truth(1, c, m), set, c + 1, 1), m, set, c, 1);
    select(allMarkers());
    mw->resetTemplates();
    // No question is expected unless a test answers it.
    expectQuestion();
    mw->warningShown = [this](const char* text) { warnings.push_back(text); };
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    log += testing::internal::GetCapturedStderr();
    stopTracking();
    closeMainWindow();
  }

  VtPoint world(int frame, int m) const { return scene.markerPositions(scene.pose(frame))[size_t(m - 1)]; }
  VtPoint2D truth(int frame, int c, int m) const {
    VtPoint2D r;
    scene.project(world(frame, m), c, r.x, r.y);
    return r;
  }
  bool inside(int frame, int c, int m) const {
    float px, py;
    scene.projectToPixel(world(frame, m), c, px, py);
    return scene.insidePicture(px, py);
  }
  std::vector<int> allMarkers() const {
    std::vector<int> out;
    for (int m = 1; m <= scene.markerCount(); ++m)
      if (inside(1, 0, m)) out.push_back(m);
    return out;
  }
  // The markers become the selection, and their globs the selected globs.
  void select(const std::vector<int>& markers) {
    VtDArray<int> list;
    for (int m : markers) list.append(m);
    mw->_setSelectedMarkers(list);
    Transaction t;
    mw->postUpdateSelectedGlob(t);
  }
  // Runs the idle turns until no job is left; the log so far.
  const std::string& runJob() {
    pvtest::pumpUntil([this] { return mw->trackStep == 0 && mw->autoIdStep == 0 && !mw->idleWorkInstalled; },
                      pvtest::waitMs());
    pvtest::drain();
    log += testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    return log;
  }
  // The pixel distance of marker m's glob on the frame of camera 1 from its
  // truth; a large value without one.
  float error(int frame, int m) {
    const VtNullable<VtPoint2D> p = mw->_globPositionWithId(m, frame, 0, set);
    if (p.isNull()) return 1e9f;
    float px, py, tx, ty;
    VtReferenceToImage(p.value().x, p.value().y, 160, 120, 0.0f, px, py);
    scene.projectToPixel(world(frame, m), 0, tx, ty);
    return std::hypot(px - tx, py - ty);
  }
  void goTo(int frame) {
    Transaction t;
    mw->_setCurrentFrameId(t, frame);
  }
  // As typed into the mark fields, which a to-mark command applies first.
  void setMarks(int first, int last) {
    XmTextFieldSetString(mw->firstMarkText, const_cast<char*>(std::to_string(first).c_str()));
    XmTextFieldSetString(mw->lastMarkText, const_cast<char*>(std::to_string(last).c_str()));
    mw->_markTimesFromFrames(first, last);
  }

  SampleScene scene;
  pvtest::TempDir dir;
  CameraSet* set = nullptr;
  std::string log;
  std::vector<std::string> warnings;
};

TEST_F(TrackingCommands, TrackForwardStopsAtAnExistingIdAndReplaceForwardReplacesIt) {
  select({1});
  mw->trackForward();
  runJob();
  EXPECT_EQ(set->currentFrame, 2);
  EXPECT_LT(error(2, 1), 0.5f);
  ASSERT_EQ(mw->selectedGlobs.count(), 1);
  EXPECT_EQ(mw->_globIdOf(mw->selectedGlobs[0]), 1);

  goTo(1);
  select({1});
  // A refusal at the command's first step is shown where the operator
  // looks, besides the trace.
  std::string shown;
  pvtest::answerBox(mw->mainForm, "errorMessageBox", XmDIALOG_OK_BUTTON, &shown);
  mw->trackForward();
  EXPECT_NE(runJob().find("Next frame already has a glob with that id.\n"), std::string::npos);
  EXPECT_EQ(shown, "Next frame already has a glob with that id.");
  EXPECT_EQ(set->currentFrame, 1);

  const int globs = set->rawData.data->frame(2)->cameras[0]->globs.count();
  mw->trackReplaceForward();
  runJob();
  EXPECT_EQ(set->currentFrame, 2);
  EXPECT_EQ(set->rawData.data->frame(2)->cameras[0]->globs.count(), globs);
  EXPECT_LT(error(2, 1), 0.5f);
}

TEST_F(TrackingCommands, TrackForwardToMarkFollowsTheMarkersAndStopsAfterAFailure) {
  setMarks(1, 6);
  mw->trackForwardToMark();
  runJob();
  EXPECT_EQ(set->currentFrame, 6);
  for (int f = 2; f <= 6; ++f)
    for (int m : allMarkers())
      if (inside(f, 0, m)) {
        EXPECT_LT(error(f, m), 0.5f) << "frame " << f << " marker " << m;
      }
  EXPECT_NE(log.find("Out of range.\n"), std::string::npos);
  EXPECT_EQ(warnings, std::vector<std::string>{}) << "reaching the mark is no stop";

  // Markers 2 and 3 can no longer match: they stop on the frame they failed
  // on, the others go on to the mark, and the window says so once, naming
  // both with their frame.
  goTo(6);
  select(allMarkers());
  setMarks(1, 12);
  for (int k : {1, 2}) {
    ImageTracker& failing = set->imageTrackers[allMarkers()[size_t(k)]];
    failing.usesDefaultSettings = false;
    failing.maxError = k == 1 ? 0.0f : 1e-9f;
  }
  mw->trackForwardToMark();
  runJob();
  EXPECT_EQ(set->currentFrame, 12);
  EXPECT_LT(error(7, allMarkers()[0]), 0.5f);
  EXPECT_GE(mw->_globIndexWithId(allMarkers()[0], 12, 1, set), 0);
  EXPECT_EQ(mw->_globIndexWithId(allMarkers()[1], 8, 1, set), -1);
  ASSERT_EQ(warnings.size(), 1u);
  const std::string& w = warnings[0];
  const std::string second = std::to_string(allMarkers()[1]), third = std::to_string(allMarkers()[2]);
  EXPECT_EQ(w.rfind("Marker " + second + " stopped on frame 7 of camera 1: matched with error ", 0), 0u) << w;
  EXPECT_NE(w.find(", not below its maximum error 0.\nMarker " + third +
                   " stopped on frame 7 of camera 1: matched "
                   "with error "),
            std::string::npos)
      << w;
  EXPECT_NE(w.find(", not below its maximum error 1e-09.\nMax Error and Search Extension"), std::string::npos)
      << w;
  EXPECT_NE(w.find("Window > Tracking..."), std::string::npos) << w;
  EXPECT_NE(log.find("Error is too high: "), std::string::npos) << "the trace stays";
}

// A job over frames shows the work dialog of the loops over images: the
// command as its title, the camera and "frame f of n" as its message and a
// bar, its Stop ending the job; it goes when the job ends.
TEST_F(TrackingCommands, RangeJobsShowTheirProgressAndStop) {
  struct Case {
    const char* title;
    void (MotifMainWindow::Impl::*command)();
  } cases[] = {{"Track Forward to Mark", &MotifMainWindow::Impl::trackForwardToMark},
               {"Auto Id Forward Range", &MotifMainWindow::Impl::autoIdForwardRange}};
  for (const Case& k : cases) {
    // Unidentified globs at the truth for auto id to carry the ids to.
    for (int f = 2; f <= 12; ++f)
      for (int m : allMarkers())
        if (inside(f, 0, m) && mw->_globIndexWithId(m, f, 1, set) < 0)
          mw->_addGlob(truth(f, 0, m), set, 1, f);
    goTo(1);
    select(allMarkers());
    setMarks(1, 12);
    std::invoke(k.command, mw);
    ASSERT_TRUE(mw->workDialog.isShown()) << k.title;
    char* title = nullptr;
    XtVaGetValues(XtParent(mw->workDialog.dialog), XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, k.title);
    // A few idle turns, then Stop, pressed as the job reaches frame 4: idle
    // turns run back to back until an event comes, so the test acts from
    // inside the job.
    bool pressed = false;
    {
      pvtest::OnFrameChange stopAtFour(mw->currentFrameIdChanged, [&] {
        if (pressed || set->currentFrame < 4 || !mw->workDialog.isShown()) return;
        pressed = true;
        EXPECT_GT(mw->workDialog.percent, 0.0f);
        pvtest::pressBoxButton(mw->workDialog.dialog, XmDIALOG_CANCEL_BUTTON);
      });
      runJob();
    }
    ASSERT_TRUE(pressed) << k.title;
    EXPECT_LT(set->currentFrame, 12) << k.title;
    EXPECT_FALSE(mw->workDialog.isShown()) << k.title;
    // It went down with the last frame it told on its label.
    const std::string shown = pvtest::xmStringResource(mw->workDialog.dialog, XmNmessageString);
    EXPECT_EQ(shown, std::string(mw->workDialog.message.chars())) << k.title;
    EXPECT_TRUE(shown == "Camera 1, frame " + std::to_string(set->currentFrame) + " of 12" ||
                shown == "Camera 1, frame " + std::to_string(set->currentFrame - 1) + " of 12")
        << k.title << ": " << shown;
    EXPECT_NE(log.find(std::string(k.title) + " stopped."), std::string::npos) << k.title;

    // Run to the end, the dialog goes with the job.
    goTo(set->currentFrame);
    select(allMarkers());
    std::invoke(k.command, mw);
    runJob();
    EXPECT_EQ(set->currentFrame, 12) << k.title;
    EXPECT_FALSE(mw->workDialog.isShown()) << k.title;
    // The next case tracks over what auto id left.
    for (int f = 2; f <= 12; ++f)
      for (int m : allMarkers()) {
        const int g = mw->_globIndexWithId(m, f, 1, set);
        if (g >= 0) mw->_setGlobId(g, 0, set, 0, f);
      }
  }
}

// A range job draws the 2-D view at most 30 times a second, not once per
// frame, and its last frame when it ends.
TEST_F(TrackingCommands, RangeJobsDrawAtTheScreensPaceAndTheirLastFrame) {
  struct Case {
    const char* title;
    void (MotifMainWindow::Impl::*command)();
  } cases[] = {{"Track Forward to Mark", &MotifMainWindow::Impl::trackForwardToMark},
               {"Auto Id Forward Range", &MotifMainWindow::Impl::autoIdForwardRange}};
  for (const Case& k : cases) {
    for (int f = 2; f <= 12; ++f)
      for (int m : allMarkers()) {
        const int g = mw->_globIndexWithId(m, f, 1, set);
        if (g >= 0) mw->_setGlobId(g, 0, set, 0, f);
        if (g < 0 && inside(f, 0, m)) mw->_addGlob(truth(f, 0, m), set, 1, f);
      }
    goTo(1);
    select(allMarkers());
    setMarks(1, 12);
    pvtest::drain();
    mw->questionAnswer = [](const char*) { return 0; };  // Replace
    const int before = mw->views2DDrawn;
    const auto start = std::chrono::steady_clock::now();
    std::invoke(k.command, mw);
    pvtest::pumpUntil([this] { return mw->trackStep == 0 && mw->autoIdStep == 0 && !mw->idleWorkInstalled; },
                      pvtest::waitMs());
    const auto took = std::chrono::steady_clock::now() - start;
    runJob();
    EXPECT_EQ(set->currentFrame, 12) << k.title;
    // One draw a screen refresh at most, the first and the last besides.
    const int refreshes = int(took / std::chrono::microseconds(33333));
    EXPECT_LE(mw->views2DDrawn - before, refreshes + 2) << k.title;
    EXPECT_EQ(mw->frameOfLast2DDraw, 12) << k.title;
  }
}

// Run camera after camera, a to-mark command asks once whether to keep
// the globs ahead: the answer holds for the other cameras, not for a
// camera run again.
TEST_F(TrackingCommands, KeepExistingGlobsIsAskedOncePerCommand) {
  const int m = allMarkers()[0];
  for (int c = 0; c < 2; ++c) {
    const VtPoint2D wrong(truth(3, c, m).x + 30, truth(3, c, m).y);
    mw->_setGlobId(mw->_addGlob(wrong, set, c + 1, 3), m, set, c, 3);
  }
  setMarks(1, 4);
  std::vector<std::string> asked;
  mw->questionAnswer = [&](const char* text) {
    asked.push_back(text);
    return 0;  // Replace
  };
  for (int c : {0, 1, 0}) {
    goTo(1);
    mw->_setCurrentCamera(c);
    pvtest::drain();
    select({m});
    mw->trackForwardToMark();
    runJob();
    EXPECT_EQ(set->currentFrame, 4) << "camera " << c + 1;
  }
  EXPECT_EQ(asked, std::vector<std::string>(2, "Keep existing globs?"));
  EXPECT_NE(log.find("Keep existing globs? Replace, as answered for this command on another camera."),
            std::string::npos);
}

TEST_F(TrackingCommands, KeepExistingGlobsDecidesWhetherAToMarkJobReplaces) {
  const int m = allMarkers()[0];
  // A wrong glob of the marker ahead, on frame 3.
  const VtPoint2D wrong(truth(3, 0, m).x + 30, truth(3, 0, m).y);
  mw->_setGlobId(mw->_addGlob(wrong, set, 1, 3), m, set, 0, 3);
  setMarks(1, 4);
  select({m});
  std::vector<std::string> asked;
  int answer = 2;
  mw->questionAnswer = [&](const char* text) {
    asked.push_back(text);
    return answer;
  };
  mw->trackForwardToMark();  // Cancel
  EXPECT_EQ(mw->trackStep, 0);
  EXPECT_EQ(asked, std::vector<std::string>{"Keep existing globs?"});

  // The real box shows the question as one line, not a word per line.
  mw->questionAnswer = nullptr;
  std::string shown;
  pvtest::answerBox(mw->mainForm, "questionMessageBox", XmDIALOG_HELP_BUTTON, &shown);
  mw->trackForwardToMark();
  EXPECT_EQ(shown, "Keep existing globs?");
  EXPECT_EQ(mw->trackStep, 0);
  mw->questionAnswer = [&](const char* text) {
    asked.push_back(text);
    return answer;
  };

  answer = 1;  // Keep: the job stops before the frame with the glob
  mw->trackForwardToMark();
  runJob();
  EXPECT_EQ(set->currentFrame, 2);
  EXPECT_NE(log.find("Next frame already has a glob with that id.\n"), std::string::npos);

  goTo(1);
  select({m});
  answer = 0;  // Replace
  mw->trackForwardToMark();
  runJob();
  EXPECT_EQ(set->currentFrame, 4);
  EXPECT_LT(error(3, m), 0.5f);
}

TEST_F(TrackingCommands, AutoIdTakesTheNearestGlobWithinTenAndTheStepLength) {
  // Frame 2 of camera 1 holds unidentified globs at the truth.
  std::vector<int> markers = allMarkers();
  for (int m : markers)
    if (inside(2, 0, m)) mw->_addGlob(truth(2, 0, m), set, 1, 2);
  select({markers[0], markers[1]});
  mw->autoIdForward();
  runJob();
  EXPECT_EQ(set->currentFrame, 2);
  for (int k : {0, 1}) EXPECT_LT(error(2, markers[size_t(k)]), 1e-3f);
  EXPECT_EQ(mw->selectedGlobs.count(), 2);

  // Without a previous frame the reach is 10 reference units: a glob at
  // exactly 10 is taken, one farther is not. The second id stops there,
  // named with its frame, and the first goes on alone.
  const VtPoint2D a(100, 100), b(300, 200);
  VhRDFrame frame;
  frame.number = 12;
  frame.setCameraCount(2);
  frame.cameras[0] = new VhRDCamera(1);
  frame.cameras[1] = new VhRDCamera(2);
  frame.cameras[0]->globs.append(VhRDGlob{1, 106, 108});
  frame.cameras[0]->globs.append(VhRDGlob{1, 308, 206.01f});
  set->rawData.data->addFrame(frame);
  mw->_setGlobId(mw->_addGlob(a, set, 1, 11), markers[0], set, 0, 11);
  mw->_setGlobId(mw->_addGlob(b, set, 1, 11), markers[1], set, 0, 11);
  goTo(11);
  select({markers[0], markers[1]});
  warnings.clear();
  mw->autoIdForward();
  runJob();
  EXPECT_EQ(set->currentFrame, 12);
  EXPECT_EQ(mw->_globIndexWithId(markers[0], 12, 1, set), 0);
  EXPECT_EQ(mw->_globIndexWithId(markers[1], 12, 1, set), -1);
  EXPECT_EQ(std::vector<int>(mw->selectedGlobs.begin(), mw->selectedGlobs.end()), std::vector<int>{0});
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Marker " + std::to_string(markers[1]) +
                             " stopped on frame 12 of camera 1: No glob close enough.\n");
}


// After a stray click Auto Id has nothing to carry, or nowhere to put it:
// the refusal that ends the command at once shows in the box as well.
TEST_F(TrackingCommands, AutoIdRefusalsAtTheFirstStepShowInTheBox) {
  const std::vector<int> markers = allMarkers();
  ASSERT_TRUE(inside(2, 0, markers[0]));
  int taken = -1;
  for (int m : markers)
    if (inside(2, 0, m)) {
      const int g = mw->_addGlob(truth(2, 0, m), set, 1, 2);
      if (m == markers[0]) taken = g;
    }
  // Marker 1's glob on frame 2 already carries another id.
  mw->_setGlobId(taken, markers[1], set, 0, 2);
  select({markers[0]});
  EXPECT_EQ(errorShownBy([&] {
                           mw->autoIdForwardRange();
                           runJob();
                         }),
            "Glob is already ided.");
  EXPECT_NE(log.find("Glob is already ided.\n"), std::string::npos);
  EXPECT_EQ(set->currentFrame, 2);

  // A glob without an id, alone selected, as one stray click leaves it.
  goTo(1);
  const int stray = mw->_addGlob(VtPoint2D(20, 20), set, 1, 1);
  mw->_setSelectedGlobs(VtDArray<int>{stray});
  EXPECT_EQ(errorShownBy([&] { mw->autoIdForwardRange(); }), "No selected globs are ided.");
  EXPECT_EQ(set->currentFrame, 1);
  EXPECT_EQ(mw->autoIdStep, 0);
}

// A marker without a tracker sets its template when selected, so clicking
// its glob makes Track Forward work at once; a marker that keeps its own
// template is not given a new one.
TEST_F(TrackingCommands, SelectingAMarkerMakesOnlyItsAutomaticTemplate) {
  const int m = allMarkers()[0], kept = allMarkers()[1];
  set->imageTrackers.erase(m);
  set->imageTrackers[kept].hasTemplate = false;
  mw->selectGlobNear(truth(1, 0, m), false);
  EXPECT_TRUE(mw->_hasTemplate(m, set));
  mw->trackForward();
  runJob();
  EXPECT_EQ(set->currentFrame, 2);
  EXPECT_LT(error(2, m), 0.5f);
  EXPECT_EQ(log.find("has no tracking template"), std::string::npos) << log;

  // A selection made elsewhere (a window, Find Id) goes through the events.
  goTo(1);
  set->imageTrackers.erase(m);
  VtDArray<int> both;
  both.append(m);
  both.append(kept);
  mw->_setSelectedMarkers(both);
  {
    Transaction t;
    mw->_markerSelectionChanged(t);
  }
  EXPECT_TRUE(mw->_hasTemplate(m, set));
  EXPECT_FALSE(mw->_hasTemplate(kept, set));
}

// Track/Analyze needs the motion on the current frame: the sample's motion
// has frame 1 alone.
TEST_F(TrackingCommands, TrackAnalyzeWithoutMotionShowsOneBox) {
  goTo(2);
  pvtest::drain();
  std::string message;
  pvtest::answerBox(mw->mainForm, "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
  mw->trackAnalyzeForward();
  pvtest::pumpUntil([&] { return !message.empty(); });
  EXPECT_EQ(message, "No motion on the current frame.");
  EXPECT_EQ(mw->trackStep, 0);
  EXPECT_FALSE(mw->idleWorkInstalled);
}

// ---- Glob-id commands ----

TEST_F(TrackingCommands, ReidAsksWhereBothIdsMeetAndSwapsOverTheScope) {
  auto put = [&](int frame, int id, float x) {
    mw->_setGlobId(mw->_addGlob(VtPoint2D(x, 50), set, 1, frame), id, set, 0, frame);
  };
  put(3, 205, 10);
  put(5, 209, 20);
  put(12, 205, 30);
  put(12, 209, 40);
  FrameCamScope scope;
  scope.frames = FrameCamScope::AllFrames;
  scope.cameras = FrameCamScope::CurrentCamera;
  std::vector<std::string> asked;
  int answer = 0;  // Cancel
  mw->questionAnswer = [&](const char* text) {
    asked.push_back(text);
    return answer;
  };
  EXPECT_FALSE(mw->_reid(205, 209, scope));
  EXPECT_EQ(asked, std::vector<std::string>{"Frame 12 camera 1 has both ids 205 and 209."});
  EXPECT_EQ(mw->_globIndexWithId(205, 3, 1, set), 0);
  answer = 1;  // Swap Ids
  EXPECT_TRUE(mw->_reid(205, 209, scope));
  EXPECT_EQ(mw->_globIndexWithId(209, 3, 1, set), 0);
  EXPECT_EQ(mw->_globIndexWithId(205, 5, 1, set), 0);
  const int first = mw->_globIndexWithId(209, 12, 1, set), second = mw->_globIndexWithId(205, 12, 1, set);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_LT(first, second);

  for (auto ids : {std::make_pair(0, 9), std::make_pair(5, 40000)})
    EXPECT_EQ(errorShownBy([&] { EXPECT_FALSE(mw->_reid(ids.first, ids.second, scope)); }),
              "Invalid marker id.");
}

TEST_F(TrackingCommands, CommandsWithoutASetOrMarkersSayWhatIsMissing) {
  select({});
  EXPECT_EQ(errorShownBy([&] { mw->findForward(); }), "No markers are selected.");
  CameraSet* current = mw->cameraSets.current;
  mw->cameraSets.current = nullptr;
  for (void (MotifMainWindow::Impl::*command)() :
       {&MotifMainWindow::Impl::reidGlobs, &MotifMainWindow::Impl::idFromMotion,
        &MotifMainWindow::Impl::unidRange, &MotifMainWindow::Impl::deleteUnided})
    // Through std::invoke: in (impl->*command)() on a data member, GCC's vptr
    // check (ASan builds) calls on a pointer it never loaded.
    EXPECT_EQ(errorShownBy([&] { std::invoke(command, mw); }), "There is no current camera set.");
  mw->unidGlob();
  mw->deleteSelectedGlobs();
  mw->cameraSets.current = current;
}

TEST_F(TrackingCommands, FindStaysOnAQualifyingFrameAndFindGapEndsAtTheRange) {
  const int m = allMarkers()[0];
  select({m});
  mw->findForward();
  EXPECT_EQ(set->currentFrame, 1);
  mw->findGapForward();
  EXPECT_EQ(set->currentFrame, 2);
  mw->_setGlobId(mw->_addGlob(truth(12, 0, m), set, 1, 12), m, set, 0, 12);
  mw->findReverse();
  EXPECT_EQ(set->currentFrame, 1);
  goTo(12);
  mw->findGapForward();
  EXPECT_EQ(set->currentFrame, 12);
  goTo(6);
  mw->findForward();
  EXPECT_EQ(set->currentFrame, 12);
}

TEST_F(TrackingCommands, IdFromMotionUnidRangeAndDeleteUnided) {
  // The project's motion is the true pose of frame 1.
  VtDArray<int> globs;
  for (int g = 0; g < set->rawData.data->frame(1)->cameras[0]->globs.count(); ++g) globs.append(g);
  mw->_unidGlobs(globs, 1, 1);
  mw->idFromMotion();
  for (int m : allMarkers()) EXPECT_LT(error(1, m), 1e-3f) << m;

  const std::vector<int> markers = allMarkers();
  VtDArray<int> two;
  two.append(markers[0]);
  two.append(markers[1]);
  FrameCamScope scope;
  scope.frames = FrameCamScope::CurrentFrame;
  scope.cameras = FrameCamScope::CurrentCameraSet;
  mw->_unidRange(two, scope);
  for (int c : {1, 2}) {
    EXPECT_EQ(mw->_globIndexWithId(markers[0], 1, c, set), -1);
    EXPECT_EQ(mw->_globIndexWithId(markers[1], 1, c, set), -1);
  }
  EXPECT_GE(mw->_globIndexWithId(markers[2], 1, 1, set), 0);

  const int before = set->rawData.data->frame(1)->cameras[0]->globs.count();
  mw->_deleteUnided(scope);
  EXPECT_EQ(set->rawData.data->frame(1)->cameras[0]->globs.count(), before - 2);
  // A frame without a glob-id record loses every glob.
  mw->_addGlob(VtPoint2D(100, 100), set, 1, 5);
  mw->_addGlob(VtPoint2D(200, 100), set, 1, 5);
  goTo(5);
  mw->_deleteUnided(scope);
  EXPECT_EQ(set->rawData.data->frame(5)->cameras[0]->globs.count(), 0);
}

}  // namespace

// Digitize at the pointer: the pointer need only be near the blob, the
// marker's template puts the new glob on it.
TEST_F(TrackingCommands, DigitizeAtThePointerTracksTheMarkerToItsBlob) {
  const int m = allMarkers()[0];
  goTo(2);
  select({m});
  const int globs = mw->_rawDataCameraAt(2, 1, set) ? mw->_rawDataCameraAt(2, 1, set)->globs.count() : 0;
  // A view pixel some image pixels off the blob, searched so that the test
  // does not restate the view's mapping.
  const VtPoint2D aim(truth(2, 0, m).x + 9, truth(2, 0, m).y - 7);
  int vw = 0, vh = 0, a = 0, b = 0;
  mw->_viewSize(vw, vh);
  float best = 1e30f;
  for (int y = 0; y < vh; ++y)
    for (int x = 0; x < vw; ++x) {
      const VtPoint2D r = mw->_viewPixelToReference(x, y);
      const float d = std::hypot(r.x - aim.x, r.y - aim.y);
      if (d < best) {
        best = d;
        a = x;
        b = y;
      }
    }
  const VtPoint2D pointer = mw->_viewPixelToReference(a, b);
  float px, py, tx, ty;
  VtReferenceToImage(pointer.x, pointer.y, 160, 120, 0.0f, px, py);
  scene.projectToPixel(world(2, m), 0, tx, ty);
  ASSERT_GT(std::hypot(px - tx, py - ty), 2.0f);

  mw->digitizeAt(a, b);
  pvtest::drain();
  EXPECT_LT(error(2, m), 0.5f);
  EXPECT_EQ(mw->_rawDataCameraAt(2, 1, set)->globs.count(), globs + 1);
}

// "Set Template" with the tracking window open shows the new template at
// once, without waiting for the window to be uncovered.
TEST_F(TrackingCommands, SetTemplateShowsTheTemplateInTheOpenTrackingWindow) {
  mw->_showTrackingWindow(true);
  TrackingDialog& dialog = mw->trackingDialog;
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(dialog.shell()); }));
  VgwGLWidget& view = dialog.localData()->templateView.gl;
  ASSERT_TRUE(pvtest::pumpUntil([&] { return view.normal.glInitialised; }));
  pvtest::drain();
  auto litPixels = [&] {
    Display* dpy = XtDisplay(view.widget());
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, XtWindow(view.widget()), &a)) return -1;
    XImage* image = XGetImage(dpy, XtWindow(view.widget()), 0, 0, unsigned(a.width), unsigned(a.height),
                              AllPlanes, ZPixmap);
    if (!image) return -1;
    int lit = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) lit += (XGetPixel(image, x, y) & 0xFFFFFFu) != 0;
    XDestroyImage(image);
    return lit;
  };
  // Several markers selected: once drawn, the window shows no template.
  ASSERT_TRUE(pvtest::pumpUntil([&] { return litPixels() == 0; }));

  select({allMarkers()[0]});
  mw->resetTemplates();
  pvtest::pumpUntil([&] { return view.normal.redrawState == 0; });
  pvtest::drain();
  EXPECT_GT(litPixels(), 0) << "the template view was left as it was";
  pvtest::saveScreenshot(XtDisplay(dialog.shell()), XtWindow(dialog.shell()), "tracking_window_set_template");
}
