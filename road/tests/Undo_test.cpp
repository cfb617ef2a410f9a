// Undo and Redo over the commands that change what a save writes: each
// command, undone, leaves the project saving the bytes it saved before;
// redone, the bytes it saved after. On the sample take and on the
// occluded one, whole and with a Stop part-way.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/UndoRecorder.h"
#include "app/sample/SampleProject.h"
#include "mainwindow/GlobIdOperations.h"
#include "road/HeadlessController.h"
#include "road/RoadSteps.h"
#include "road/tests/OccludedTake.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

std::string savedBytes(MainWindow::Impl& c) {
  PendravineProject project;
  c._fillProject(project);
  std::ostringstream out;
  EXPECT_TRUE(project.write(out));
  return out.str();
}

// Asks the step to stop once it reaches frame 3.
bool stopAtThree(const road::Tick& t) { return t.frame < 3; }

struct Command {
  typedef std::function<void(HeadlessController&)> Step;
  Command(const char* name, Step run, Step prepare = nullptr)
      : name(name), run(std::move(run)), prepare(std::move(prepare)) {}
  const char* name;
  Step run;
  // What the take needs first for the command to change something.
  std::function<void(HeadlessController&)> prepare;
};

const road::FrameRange kRange(1, 8);

// Ids of the first frame identified, as the operator leaves a take before
// carrying them on.
void identifyFirstFrame(HeadlessController& c) { road::idFromMotion(c, 1, nullptr); }

std::vector<Command> commands() {
  using C = HeadlessController;
  return {
      {"Generate Raw Data",
       [](C& c) { road::generateRawData(c, kRange, c.processingOperation, nullptr, true); }},
      {"Generate Raw Data stopped",
       [](C& c) { road::generateRawData(c, kRange, c.processingOperation, stopAtThree, true); }},
      {"Generate Raw Data adding",
       [](C& c) {
         road::generateRawData(c, {2, 4}, c.processingOperation, nullptr);
       }},
      {"Id From Motion", [](C& c) { road::idFromMotion(c, 1, nullptr); },
       [](C& c) {
         for (int camera = 1; camera <= c.cameraSets.current->cameraCount(); ++camera)
           for (int g = 0; g < 4; ++g) c._unidGlob(g, 1, camera);
       }},
      {"Auto Id Forward Range", [](C& c) { road::autoIdForward(c, kRange, nullptr); }},
      {"Auto Id stopped", [](C& c) { road::autoIdForward(c, kRange, stopAtThree); }},
      {"Track Forward to Mark", [](C& c) { road::trackForward(c, kRange, nullptr); }},
      {"Track stopped", [](C& c) { road::trackForward(c, kRange, stopAtThree); }},
      {"Analyze Range", [](C& c) { road::analyzeRange(c, kRange, nullptr); },
       [](C& c) { road::autoIdForward(c, kRange, nullptr); }},
      {"Analyze stopped", [](C& c) { road::analyzeRange(c, kRange, stopAtThree); },
       [](C& c) { road::autoIdForward(c, kRange, nullptr); }},
      {"Reid",
       [](C& c) {
         FrameCamScope scope;
         scope.frames = FrameCamScope::AllFrames;
         scope.cameras = FrameCamScope::CurrentCameraSet;
         SwapIdsOperation swap(1, 2);
         c._forEachFrameCam(scope, swap);
       }},
      {"Delete Unidentified Globs",
       [](C& c) {
         FrameCamScope scope;
         scope.frames = FrameCamScope::AllFrames;
         scope.cameras = FrameCamScope::CurrentCameraSet;
         DeleteUnidedOperation op;
         c._forEachFrameCam(scope, op);
       }},
      {"Delete Selected",
       [](C& c) {
         VtDArray<int> globs;
         globs.append(0);
         c._deleteGlobs(globs, 1, c.cameraSets.current, 1);
       }},
      {"Set Glob Id", [](C& c) { c._setGlobId(0, 3, c.cameraSets.current, 0, 2); }},
      {"Unid Glob", [](C& c) { c._unidGlob(0, 1, 1); }},
      {"Fill Gaps and Filter",
       [](C& c) {
         c.markerPathOptions.fill = defaultMarkerFill();
         c.markerPathOptions.filterHz = kDefaultMarkerFilterHz;
       }},
      {"Open Calibration",
       [](C& c) {
         const VtStr path = VtJoinPath(VtDirName(c.projectPath), VtStr(kSampleCalibrationFile));
         EXPECT_TRUE(c._openCalibration(c.cameraSets.current, path));
       },
       [](C& c) {
         // Another calibration in place, changed since it was read.
         c.cameraSets.current->calibration.path = VtStr("other.cal");
         c.cameraSets.current->calibration.dropSnapshot();
       }},
      {"Camera Set Edits",
       [](C& c) {
         c._setGamma(1.7f);
         c._setFrameOffset(2);
         c.cameraSets.current->placement[0] = 12;
       }},
      {"Marker Weight", [](C& c) { c.markerDialogClient.setMarkerWeight(1, 0.25f); }},
      {"Options",
       [](C& c) {
         c.globSize = 7;
         c.markerSize = 0.5f;
         c.setMaxError(0.2f);
       }},
  };
}

struct Take {
  const char* name;
  SampleSettings settings;
};

class Undo : public testing::TestWithParam<Take> {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    ASSERT_TRUE(writeSampleProject(dir.path().c_str(), GetParam().settings));
    testing::internal::CaptureStderr();
  }
  void TearDown() override { testing::internal::GetCapturedStderr(); }

  // A fresh controller on the take: globs found, the first frame identified
  // and analysed, recording from there.
  std::unique_ptr<HeadlessController> open() {
    auto c = std::make_unique<HeadlessController>();
    EXPECT_TRUE(c->openProject(dir.file(kSampleProjectFile).c_str()));
    c->_markTimesFromFrames(kRange.first, kRange.second);
    road::generateRawData(*c, kRange, c->processingOperation, nullptr);
    identifyFirstFrame(*c);
    road::analyzeRange(*c, {1, 1}, nullptr);
    c->enableUndo();
    return c;
  }

  pvtest::TempDir dir;
};

TEST_P(Undo, EachCommandUndoneAndRedoneSavesTheSameBytes) {
  for (const Command& command : commands()) {
    SCOPED_TRACE(command.name);
    std::unique_ptr<HeadlessController> c = open();
    if (command.prepare) {
      c->startUndoStep("Prepare");
      command.prepare(*c);
      c->recordUndoStep();
    }
    const std::string before = savedBytes(*c);
    c->startUndoStep(command.name);
    command.run(*c);
    c->recordUndoStep();
    const std::string after = savedBytes(*c);
    if (after == before) {
      ADD_FAILURE() << "the command changed nothing";
      continue;
    }
    ASSERT_EQ(c->undoRecorder->history.undoName(), command.name);
    ASSERT_TRUE(c->undoStep());
    EXPECT_TRUE(savedBytes(*c) == before);
    EXPECT_EQ(c->undoRecorder->history.redoName(), command.name);
    ASSERT_TRUE(c->redoStep());
    EXPECT_TRUE(savedBytes(*c) == after);
    // And back once more: a redone step undoes as the first time.
    ASSERT_TRUE(c->undoStep());
    EXPECT_TRUE(savedBytes(*c) == before);
  }
}

TEST_P(Undo, TenCommandsBackToTheStartAndOnToTheEnd) {
  std::unique_ptr<HeadlessController> c = open();
  // The stopped track leaves the later frames to Delete Unidentified Globs
  // only when it stops where one worker does: cameras tracking side by
  // side stop wherever each has got to.
  c->trackingWorkers = 1;
  const std::vector<Command> all = commands();
  // Auto Id gives back from the other cameras what one camera lost, so
  // every glob of the range is labelled: a second run of Generate Raw Data
  // adds unlabelled ones for Delete Unidentified Globs.
  const char* const sequence[] = {"Set Glob Id",
                                  "Auto Id Forward Range",
                                  "Options",
                                  "Track stopped",
                                  "Analyze Range",
                                  "Generate Raw Data adding",
                                  "Delete Unidentified Globs",
                                  "Camera Set Edits",
                                  "Reid",
                                  "Fill Gaps and Filter"};
  std::vector<std::string> states = {savedBytes(*c)};
  for (const char* name : sequence) {
    for (const Command& command : all)
      if (std::string(command.name) == name) {
        c->startUndoStep(name);
        command.run(*c);
        c->recordUndoStep();
      }
    states.push_back(savedBytes(*c));
  }
  ASSERT_EQ(c->undoRecorder->history.count(), 10u);
  for (size_t i = states.size() - 1; i-- > 0;) {
    ASSERT_TRUE(c->undoStep());
    EXPECT_TRUE(savedBytes(*c) == states[i]) << "undone to " << i;
  }
  EXPECT_FALSE(c->undoStep());
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(c->redoStep());
    EXPECT_TRUE(savedBytes(*c) == states[i]) << "redone to " << i;
  }
  EXPECT_FALSE(c->redoStep());
  // The history list's jumps reach the same states as the single steps.
  for (size_t to : {3u, 0u, 7u, 10u, 5u}) {
    c->moveUndoHistoryTo(to);
    EXPECT_TRUE(savedBytes(*c) == states[to]) << "moved to " << to;
  }
  // A new command after undoing drops the steps undone.
  c->moveUndoHistoryTo(4);
  c->startUndoStep("Options");
  c->globSize = 9;
  c->recordUndoStep();
  EXPECT_EQ(c->undoRecorder->history.count(), 5u);
  EXPECT_FALSE(c->undoRecorder->history.canRedo());
}

TEST_P(Undo, TheUnsavedMarkFollowsTheHistory) {
  std::unique_ptr<HeadlessController> c = open();
  c->markProjectSaved();
  EXPECT_FALSE(c->hasUnsavedChanges());
  c->startUndoStep("Auto Id Forward Range");
  road::autoIdForward(*c, kRange, nullptr);
  c->startUndoStep("Options");
  c->globSize = 6;
  c->recordUndoStep();
  EXPECT_TRUE(c->hasUnsavedChanges());
  ASSERT_TRUE(c->undoStep());
  ASSERT_TRUE(c->undoStep());
  EXPECT_TRUE(c->undoRecorder->history.atSaved());
  EXPECT_FALSE(c->hasUnsavedChanges());
  ASSERT_TRUE(c->redoStep());
  EXPECT_FALSE(c->undoRecorder->history.atSaved());
  EXPECT_TRUE(c->hasUnsavedChanges());
}

TEST_P(Undo, AStepKeepsOnlyTheFramesItChanged) {
  std::unique_ptr<HeadlessController> c = open();
  const UndoHistory& h = c->undoRecorder->history;
  c->startUndoStep("Set Glob Id");
  c->_setGlobId(0, 3, c->cameraSets.current, 0, 2);
  c->recordUndoStep();
  const size_t one = h.bytes();
  c->startUndoStep("Auto Id Forward Range");
  road::autoIdForward(*c, kRange, nullptr);
  c->recordUndoStep();
  const size_t range = h.bytes() - one;
  // One frame's ids against eight frames' ids: neither holds the take.
  EXPECT_LT(one, 4096u);
  EXPECT_GT(range, one);
  EXPECT_LT(range, 8 * 4096u * size_t(GetParam().settings.cameras));
}

TEST_P(Undo, TheBoundFollowsTheProjectOption) {
  std::unique_ptr<HeadlessController> c = open();
  EXPECT_EQ(c->undoRecorder->history.limit(), size_t(256) << 20);
  c->startUndoStep("Undo History");
  c->undoHistoryMiB = 3;
  c->recordUndoStep();
  EXPECT_EQ(c->undoRecorder->history.limit(), size_t(3) << 20);
  EXPECT_NE(savedBytes(*c).find("UNDO_HISTORY_MIB: 3\n"), std::string::npos);
  ASSERT_TRUE(c->undoStep());
  EXPECT_EQ(c->undoHistoryMiB, 256);
  c->recordUndoStep();
  EXPECT_EQ(c->undoRecorder->history.limit(), size_t(256) << 20);
}

// On a moderately sized take (4 cameras, 60 frames), a step over a few
// frames keeps about those frames' globs, a step over many about theirs.
TEST(UndoMemory, AStepFollowsTheGlobsItChangedNotTheTake) {
  VtGlobalExceptionHandler().clear();
  pvtest::TempDir dir;
  ASSERT_TRUE(writeSampleProject(dir.path().c_str(), SampleSettings()));
  testing::internal::CaptureStderr();
  HeadlessController c;
  ASSERT_TRUE(c.openProject(dir.file(kSampleProjectFile).c_str()));
  const int frames = SampleSettings().frames;
  c._markTimesFromFrames(1, frames);
  road::generateRawData(c, {1, frames}, c.processingOperation, nullptr);
  road::idFromMotion(c, 1, nullptr);
  size_t take = 0;
  for (int f = 1; f <= frames; ++f) take += size_t(c.cameraSets.current->rawData.data->frame(f)->globCount());
  take *= sizeof(VhRDGlob);
  c.enableUndo();
  const UndoHistory& h = c.undoRecorder->history;
  auto step = [&](const char* name, const std::function<void()>& run) {
    const size_t before = h.bytes();
    c.startUndoStep(name);
    run();
    c.recordUndoStep();
    return h.bytes() - before;
  };
  // Generated again without replacing, a frame keeps its globs and gains
  // as many again.
  const size_t fiveFrames = step("Generate Raw Data", [&] {
    road::generateRawData(c, {10, 14}, c.processingOperation, nullptr);
  });
  // Track Forward to Mark goes to the mark.
  c._markTimesFromFrames(1, 6);
  const size_t shortTrack = step("Track Forward to Mark", [&] { road::trackForward(c, {1, 6}, nullptr); });
  c._markTimesFromFrames(1, 40);
  const size_t longTrack = step("Track Forward to Mark", [&] { road::trackForward(c, {1, 40}, nullptr); });
  const size_t allFrames = step("Generate Raw Data", [&] {
    road::generateRawData(c, {1, frames}, c.processingOperation, nullptr);
  });
  // Before and after of each frame changed, with their cameras' records.
  EXPECT_GT(fiveFrames, take / 8);
  EXPECT_LT(fiveFrames, take / 2);
  EXPECT_GT(allFrames, 6 * fiveFrames);
  EXPECT_LT(allFrames, 6 * take);
  // The templates the tracking adapted come on top of the frames' globs.
  EXPECT_GT(shortTrack, 0u);
  EXPECT_LT(shortTrack, longTrack);
  EXPECT_LT(longTrack, 2 * take);
  testing::internal::GetCapturedStderr();
}

// The controller without a window keeps no history.
TEST(UndoOff, TheBatchControllerRecordsNothing) {
  HeadlessController c;
  EXPECT_FALSE(c.undoRecorder);
  c.startUndoStep("Options");
  c.globSize = 5;
  c.recordUndoStep();
  EXPECT_FALSE(c.undoStep());
}

SampleSettings smallSample() {
  SampleSettings s;
  s.cameras = 2;
  s.frames = 10;
  s.width = 160;
  s.height = 120;
  return s;
}

SampleSettings smallOccluded() {
  SampleSettings s = pvtest::occludedSampleSettings();
  s.frames = 12;
  return s;
}

INSTANTIATE_TEST_SUITE_P(Takes, Undo,
                         testing::Values(Take{"Sample", smallSample()}, Take{"Occluded", smallOccluded()}),
                         [](const testing::TestParamInfo<Take>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
