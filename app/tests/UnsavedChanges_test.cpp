// Unsaved changes on a controller without a window: every change to what a
// save writes counts, what a save does not write does not, opening and
// saving make the project clean, and the question before the project goes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/sample/SampleProject.h"
#include "app/tests/FakeMainWindow.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// The dialogs' places come from the window, which the fake lets a case set.
class PlacedWindows : public pvtest::FakeMainWindow {
 public:
  void saveWindowStates(PendravineProject& project) override {
    project.camerasOptions.x = camerasX;
    project.threeDViewOptions.floor.drawGrid = floorGrid;
  }
  int camerasX = 10;
  bool floorGrid = true;
};

class UnsavedChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    SampleSettings s;
    s.cameras = 2;
    s.frames = 8;
    s.width = 160;
    s.height = 120;
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), s)) << pvtest::newestMessage();
    fake.importTakeResult = true;
    ASSERT_TRUE(fake.openProject(dir.file(kSampleProjectFile).c_str())) << pvtest::newestMessage();
    set = fake.cameraSets.current;
    ASSERT_NE(set, nullptr);
    // Raw data with one glob per camera on frame 1, identified, as a save
    // left it.
    VhRDFrame frame;
    frame.number = 1;
    for (int c = 1; c <= 2; ++c) {
      VhRDCamera* camera = new VhRDCamera(c);
      camera->globs.append(VhRDGlob{5, 100.0f, 120.0f});
      frame.cameras.append(camera);
    }
    set->rawData.data->addFrame(frame);
    set->rawData.data->cameraCount = 2;
    set->globIds.data->resizeToRawData(*set->rawData.data);
    fake._setGlobId(0, 3, set, 0, 1);
    fake.markProjectSaved();
    ASSERT_FALSE(fake.hasUnsavedChanges());
  }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  pvtest::TempDir dir;
  PlacedWindows fake;
  CameraSet* set = nullptr;
};

TEST_F(UnsavedChangesTest, EveryChangeASaveWritesCounts) {
  struct Case {
    const char* what;
    std::function<void(PlacedWindows&, CameraSet&)> change;
  };
  const Case cases[] = {
      {"a glob moved",
       [](PlacedWindows&, CameraSet& s) { s.rawData.data->frame(1)->cameras[0]->globs[0].x += 1; }},
      {"a frame of globs added",
       [](PlacedWindows&, CameraSet& s) {
         VhRDFrame f;
         f.number = 2;
         s.rawData.data->addFrame(f);
       }},
      {"a glob identified", [](PlacedWindows& w, CameraSet& s) { w._setGlobId(0, 4, &s, 1, 1); }},
      {"a glob unidentified", [](PlacedWindows& w, CameraSet& s) { w._setGlobId(0, 0, &s, 0, 1); }},
      {"the marks", [](PlacedWindows& w, CameraSet&) { w._markTimesFromFrames(2, 5); }},
      {"a camera set's frame rate", [](PlacedWindows&, CameraSet& s) { s.frameRate = 25.0f; }},
      {"a camera set's start time", [](PlacedWindows&, CameraSet& s) { s.startTime = 0.5f; }},
      {"a camera set's placement", [](PlacedWindows&, CameraSet& s) { s.placement[3] = 0.25f; }},
      {"a camera set's sync frames", [](PlacedWindows&, CameraSet& s) { s.syncPointFrames.append(3); }},
      {"a camera set removed", [](PlacedWindows& w, CameraSet& s) { w._removeCameraSet(&s); }},
      {"a camera set added",
       [](PlacedWindows& w, CameraSet&) { w._createCameraSet(kCameraSetRawData, VtStr("more")); }},
      {"the motion",
       [](PlacedWindows& w, CameraSet&) { w.motion.data->setNumSysVars(w.motion.data->numSysVars() + 1); }},
      {"the motion saved to another file",
       [](PlacedWindows& w, CameraSet&) { w.motion.path = VtStr("/elsewhere.vmo"); }},
      {"the glob size", [](PlacedWindows& w, CameraSet&) { w.globSize = 6; }},
      {"the marker size", [](PlacedWindows& w, CameraSet&) { w.markerSize = 0.5f; }},
      {"the template size", [](PlacedWindows& w, CameraSet&) { w.templateSize = 11; }},
      {"the tracking error", [](PlacedWindows& w, CameraSet&) { w.trackingMaxError = 0.02f; }},
      {"the key frames", [](PlacedWindows& w, CameraSet&) { w.keyFrames.append(4); }},
      {"a 3-D view option", [](PlacedWindows& w, CameraSet&) { w.floorGrid = false; }},
      {"the marker paths' fill",
       [](PlacedWindows& w, CameraSet&) { w.markerPathOptions.fill = defaultMarkerFill(); }},
      {"the marker paths' filter", [](PlacedWindows& w, CameraSet&) { w.markerPathOptions.filterHz = 6; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(fake.cameraSets.current, nullptr);
    CameraSet& s = *fake.cameraSets.current;
    // Each case starts from a clean state of its own.
    fake.markProjectSaved();
    c.change(fake, s);
    EXPECT_TRUE(fake.hasUnsavedChanges());
    fake.refreshUnsavedMark();
    EXPECT_EQ(fake.title, "sample.pvp *");
    if (!fake.cameraSets.current) {
      // The removed set comes back for the cases after it.
      fake._createCameraSet(kCameraSetRawData, VtStr("again"));
      fake._setCurrentCameraSet(fake.cameraSets.sets[0]);
    }
  }
}

TEST_F(UnsavedChangesTest, WhatASaveDoesNotWriteDoesNotCount) {
  set->currentFrame = 5;
  set->currentCamera = 1;
  fake.selectedGlobs.append(0);
  fake.camerasX = 300;  // a dialog moved
  // The project's calibration path is read, never written.
  fake.calibrationPath = VtStr("/other.cal");
  EXPECT_FALSE(fake.hasUnsavedChanges());
  fake.refreshUnsavedMark();
  EXPECT_EQ(fake.title, "sample.pvp");
}

TEST_F(UnsavedChangesTest, AChangeUndoneIsNoChange) {
  const int old = fake.globSize;
  fake.globSize = 9;
  fake.refreshUnsavedMark();
  EXPECT_EQ(fake.title, "sample.pvp *");
  fake.globSize = old;
  fake.refreshUnsavedMark();
  EXPECT_EQ(fake.title, "sample.pvp");
}

TEST_F(UnsavedChangesTest, OpeningAndNewMakeTheProjectClean) {
  fake.globSize = 9;
  fake.refreshUnsavedMark();
  fake.saveChangesAnswer = MainWindow::Impl::kDropChanges;
  ASSERT_TRUE(fake.openProject(dir.file(kSampleProjectFile).c_str()));
  EXPECT_FALSE(fake.hasUnsavedChanges());
  EXPECT_EQ(fake.title, "sample.pvp");

  fake.globSize = 9;
  fake.newProject();
  EXPECT_EQ(fake.title, "Pendravine");
  EXPECT_FALSE(fake.hasUnsavedChanges());
}

// Two windows on one project: the one whose file another saved since it
// read it refuses to write over that save (the batch's way; the window
// asks first), keeps its own changes unsaved, and writes over it only when
// told to. A save elsewhere, and a save after its own, are not held up.
TEST_F(UnsavedChangesTest, AProjectSavedByAnotherWindowIsNotOverwrittenUnasked) {
  const std::string path = dir.file(kSampleProjectFile);
  PlacedWindows other;
  other.importTakeResult = true;
  ASSERT_TRUE(other.openProject(path.c_str())) << pvtest::newestMessage();
  EXPECT_FALSE(fake.projectChangedElsewhere(path.c_str()));

  other.globSize = 7;
  ASSERT_TRUE(other.saveProject(path.c_str())) << pvtest::newestMessage();
  const std::string theirs = pvtest::TempDir::read(path);
  fake.globSize = 9;
  EXPECT_TRUE(fake.projectChangedElsewhere(path.c_str()));
  EXPECT_FALSE(fake.saveProject(path.c_str()));
  EXPECT_EQ(pvtest::newestMessage(), "sample.pvp was changed by another program since it was opened.");
  EXPECT_EQ(pvtest::TempDir::read(path), theirs);
  EXPECT_TRUE(fake.hasUnsavedChanges());
  EXPECT_EQ(fake.globSize, 9);

  // Elsewhere it saves; then, over the other's file, once it is told to.
  ASSERT_TRUE(fake.saveProject(dir.file("elsewhere.pvp").c_str())) << pvtest::newestMessage();
  EXPECT_EQ(pvtest::TempDir::read(path), theirs);
  fake.overwriteChangedProject = true;
  EXPECT_TRUE(fake.saveProject(path.c_str())) << pvtest::newestMessage();
  fake.overwriteChangedProject = false;
  EXPECT_NE(pvtest::TempDir::read(path), theirs);
  // Its own save is no change of another's.
  fake.globSize = 5;
  EXPECT_FALSE(fake.projectChangedElsewhere(path.c_str()));
  EXPECT_TRUE(fake.saveProject(path.c_str())) << pvtest::newestMessage();
  // And the other window now finds the file changed under it.
  EXPECT_TRUE(other.projectChangedElsewhere(path.c_str()));
}

TEST_F(UnsavedChangesTest, TheQuestionBeforeTheProjectGoes) {
  // Without changes nothing is asked.
  EXPECT_TRUE(fake.mayDropProject("exiting"));
  EXPECT_EQ(fake.callCount("askSaveChanges"), 0);

  fake._markTimesFromFrames(2, 3);
  struct Case {
    MainWindow::Impl::SaveChangesAnswer answer;
    bool saved;
    bool goesOn;
    int saves;
  };
  const Case cases[] = {
      {MainWindow::Impl::kKeepChanges, true, false, 0},
      {MainWindow::Impl::kDropChanges, true, true, 0},
      {MainWindow::Impl::kSaveChanges, true, true, 1},
      // A save that fails keeps the project.
      {MainWindow::Impl::kSaveChanges, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.answer));
    fake.clearCalls();
    fake.saveChangesAnswer = c.answer;
    fake.saveProjectToItsPathResult = c.saved;
    EXPECT_EQ(fake.mayDropProject("exiting"), c.goesOn);
    EXPECT_EQ(fake.saveChangesQuestion, "Save changes to sample.pvp before exiting?");
    EXPECT_EQ(fake.callCount("saveProjectToItsPath"), c.saves);
  }
  fake.projectPath = VtStr();
  fake.mayDropProject("closing it");
  EXPECT_EQ(fake.saveChangesQuestion, "Save changes to Untitled before closing it?");
}

TEST_F(UnsavedChangesTest, NewAsksAboutUnsavedChangesInsteadOfClearing) {
  fake._markTimesFromFrames(2, 3);
  fake.clearCalls();
  fake.saveChangesAnswer = MainWindow::Impl::kKeepChanges;
  fake.newProject();
  EXPECT_EQ(fake.callCount("askSaveChanges"), 1);
  EXPECT_EQ(fake.callCount("confirmClearProject"), 0);
  EXPECT_EQ(fake.cameraSets.sets.count(), 1);

  fake.saveChangesAnswer = MainWindow::Impl::kDropChanges;
  fake.newProject();
  EXPECT_EQ(fake.cameraSets.sets.count(), 0);
  EXPECT_EQ(fake.callCount("confirmClearProject"), 0);
}

// The frames of a range that hold an identified glob in some camera, counted
// once each, the range's own ends among them.
TEST_F(UnsavedChangesTest, IdentifiedFramesOfARange) {
  // Eight frames of one glob per camera; identified: frame 1 in camera 1 (the
  // fixture's), frame 3 in camera 2, frame 8 (the last) in both.
  for (int f = 2; f <= 8; ++f) {
    VhRDFrame frame;
    frame.number = f;
    for (int c = 1; c <= 2; ++c) {
      VhRDCamera* camera = new VhRDCamera(c);
      camera->globs.append(VhRDGlob{5, 100.0f, 120.0f});
      frame.cameras.append(camera);
    }
    set->rawData.data->addFrame(frame);
  }
  set->globIds.data->resizeToRawData(*set->rawData.data);
  fake._setGlobId(0, 3, set, 0, 1);
  fake._setGlobId(0, 3, set, 1, 3);
  fake._setGlobId(0, 3, set, 0, 8);
  fake._setGlobId(0, 4, set, 1, 8);
  const struct {
    int first, last, frames;
  } cases[] = {
      {1, 8, 3}, {8, 8, 1}, {3, 3, 1}, {1, 3, 2}, {2, 7, 1}, {4, 7, 0}, {2, 2, 0},
      // A range beyond the ids, or before frame 1, counts what there is.
      {-5, 1, 1}, {4, 100, 1}, {9, 20, 0}, {-5, 100, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MainWindow::Impl::identifiedFrameCount(*set, c.first, c.last), c.frames) << c.first << "-" << c.last;
  // An id taken away leaves its frame unidentified.
  fake._setGlobId(0, 0, set, 0, 1);
  EXPECT_EQ(MainWindow::Impl::identifiedFrameCount(*set, 1, 2), 0);
}

}  // namespace
