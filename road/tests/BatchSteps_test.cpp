// What the batch's steps do to a take, run as a user runs the program:
// a take run again, the files a take names, a take's folder moved, and
// what the exports report.
#include <gtest/gtest.h>
#include <stdio.h>

#include <set>
#include <string>
#include <vector>

#include "motion/VaAnimData.h"
#include "road/HeadlessController.h"
#include "road/tests/BatchRun.h"
#include "setup/PendravineProject.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using pvtest::TempDir;

// The smallest sample take, in folder/take1.
std::string smallTake(const std::string& folder) { return pvtest::writeSampleTake(folder, 0); }

// The glob counts of every camera-frame of the project's current set.
std::set<int> globCounts(const std::string& project) {
  // A set keeps one entry per distinct count, so a result of {12} means every camera-frame found
  // holds 12 globs, and a single odd one adds a second value that breaks the comparison.
  std::set<int> counts;
  HeadlessController c;
  // The handler is shared by the whole process, so it is emptied before the open and nothing from
  // an earlier call carries over into this one.
  VtGlobalExceptionHandler().clear();
  // A project that does not open, or has no current camera set or raw data, gives the empty set.
  // That equals none of the expected sets, so the caller's comparison fails without a separate
  // error path.
  if (!c.openProject(project.c_str()) || !c.cameraSets.current || !c.cameraSets.current->rawData.data)
    return counts;
  // Entries of frames can be null and are skipped, so a missing frame adds no count and does not
  // show up in the result.
  for (const VhRDFrame* f : c.cameraSets.current->rawData.data->frames)
    if (f)
      for (const VhRDCamera* cam : f->cameras) counts.insert(cam->globs.count());
  return counts;
}

// Works on one project file throughout: each run opens what the run before it saved, so globs that
// were added instead of replaced would pile up in it.
TEST(BatchRerun, GenerateReplacesTheRangesGlobsUnlessAskedToKeepThem) {
  TempDir dir;
  const std::string take = smallTake(dir.path());
  ASSERT_FALSE(take.empty());
  std::string output;
  for (int run = 0; run < 3; ++run)
    ASSERT_EQ(pvtest::runBatch({"--steps", "generate,save", take}, dir, output), 0) << output;
  // Three runs that added their globs would leave 36 in each camera-frame; 12 shows that each run
  // replaced the last one's.
  EXPECT_EQ(globCounts(take), std::set<int>{12});
  ASSERT_EQ(pvtest::runBatch({"--keep-raw-data", "--steps", "generate,save", take}, dir, output), 0)
      << output;
  // The one run that keeps raw data adds its 12 globs to the 12 already saved, which makes 24.
  EXPECT_EQ(globCounts(take), std::set<int>{24});
}

// Added to, the second run's auto-id meets globs identified by the first:
// each marker that meets one stops there, named with its camera and frame,
// and the others go on.
TEST(BatchRerun, AutoIdOverIdentifiedGlobsSaysWhereAndWhyItStopped) {
  TempDir dir;
  const std::string take = smallTake(dir.path());
  ASSERT_FALSE(take.empty());
  std::string output;
  const std::string steps = "generate,id-from-motion,auto-id,save";
  ASSERT_EQ(pvtest::runBatch({"--steps", steps, take}, dir, output), 0) << output;
  // The exit status is still 0: a marker that stops is a warning and does not fail the take.
  // runBatch replaces output on each call, so the searches below see this second run's text only.
  EXPECT_EQ(pvtest::runBatch({"--keep-raw-data", "--steps", steps, take}, dir, output), 0) << output;
  EXPECT_NE(output.find("auto-id: WARNING: Marker "), std::string::npos) << output;
  EXPECT_NE(output.find(" stopped on frame 2 of camera 1: Glob is already ided."), std::string::npos)
      << output;
}

// The second run starts from the project the first one saved, not from a fresh take, so this also
// shows that saved results do not leak into a new pass over the same steps.
TEST(BatchRerun, TheDefaultRoadRunTwiceGivesTheSameProjectAndExports) {
  TempDir dir;
  const std::string take = smallTake(dir.path());
  ASSERT_FALSE(take.empty());
  const std::string steps =
      "generate,id-from-motion,auto-id,track,analyze,save,export-c3d,export-trc,export-bvh,export-htr";
  const std::vector<std::string> exports = {"sample.c3d", "sample.trc", "sample.bvh", "sample.htr"};
  std::vector<std::string> first;
  for (int run = 0; run < 2; ++run) {
    // Each run exports to a folder of its own, out0 and out1, so a file the second run failed to
    // write can't be mistaken for the first run's.
    const std::string out = dir.file("out" + std::to_string(run));
    std::string output;
    ASSERT_EQ(pvtest::runBatch({"--steps", steps, "--out", out, take}, dir, output), 0) << output;
    // The project goes first and the exports follow in order, so files[i] is exports[i - 1] for i
    // from 1 up; the failure message below relies on that.
    std::vector<std::string> files = {TempDir::read(take)};
    for (const std::string& e : exports) files.push_back(TempDir::read(out + "/" + e));
    // Two empty reads would compare equal, so empty files are ruled out before the comparison.
    for (const std::string& f : files) ASSERT_FALSE(f.empty());
    if (run == 0)
      first = files;
    else
      for (size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(files[i] == first[i]) << (i == 0 ? std::string("the project") : exports[i - 1]);
  }
}

// Takes away one named file at a time and runs the default steps, since no --steps is given.
TEST(BatchOpening, ATakeLackingAFileItNamesFailsAndIsNotSaved) {
  TempDir dir;
  const std::string take = smallTake(dir.path());
  ASSERT_FALSE(take.empty());
  const std::string folder = take.substr(0, take.rfind('/'));
  const std::string before = TempDir::read(take);
  for (const char* name : {kSampleProblemFile, kSampleBodyFile, kSampleModelFile, kSampleMotionFile,
                           kSampleSearchFile, kSampleCalibrationFile}) {
    const std::string file = folder + "/" + name;
    ASSERT_EQ(rename(file.c_str(), (file + ".away").c_str()), 0);
    std::string output;
    EXPECT_EQ(pvtest::runBatch({take}, dir, output), 1) << name;
    EXPECT_NE(output.find("The file \"" + file + "\" ("), std::string::npos) << output;
    EXPECT_NE(output.find("does not exist."), std::string::npos) << output;
    // No line from generate means the take failed before its first step ran.
    EXPECT_EQ(output.find("sample: generate:"), std::string::npos) << output;
    EXPECT_TRUE(TempDir::read(take) == before) << name;
    // The file is put back so that the next pass lacks only its own file, and the message it looks
    // for can't come from this one.
    ASSERT_EQ(rename((file + ".away").c_str(), file.c_str()), 0);
  }
}

// The animations a take's project names, its own and its camera set's, are
// saved as it named them: the batch shows none of them.
TEST(BatchSave, TheAnimationsAProjectNamesAreKept) {
  TempDir dir;
  const std::string take = smallTake(dir.path());
  ASSERT_FALSE(take.empty());
  const std::string folder = take.substr(0, take.rfind('/'));
  std::string output;
  ASSERT_EQ(pvtest::runBatch({"--steps", "save", take}, dir, output), 0) << output;  // as the batch writes it
  PendravineProject project;
  ASSERT_TRUE(project.readFile(take.c_str()));
  // The loop below indexes cameraSets[0], so the set has to be there.
  ASSERT_EQ(project.cameraSets.size(), 1u);
  for (const char* name : {"shown", "gone"}) {
    VaAnimData a;
    // One animation names the take's own model and the other a model file that does not exist;
    // both have to survive the save. Comparing with a std::string compares the text, not the
    // pointers.
    a.setModel((folder + "/" + (name == std::string("gone") ? "gone.vgm" : kSampleModelFile)).c_str());
    a.setName(name);
    project.animations.append(a);
    project.cameraSets[0].animations.append(a);
  }
  ASSERT_TRUE(project.writeFile(take.c_str()));
  // Read after the test's own write, so the animations are part of what the batch has to reproduce
  // byte for byte.
  const std::string before = TempDir::read(take);
  ASSERT_EQ(pvtest::runBatch({"--steps", "save", take}, dir, output), 0) << output;
  EXPECT_EQ(TempDir::read(take), before);
}

// A processed take's folder copied elsewhere, the original removed, runs
// the road and exports from where it now is.
TEST(BatchMovedFolder, AProcessedTakeRunsAndExportsFromItsNewPlace) {
  TempDir dir;
  const std::string take = smallTake(dir.path());
  ASSERT_FALSE(take.empty());
  std::string output;
  ASSERT_EQ(pvtest::runBatch({take}, dir, output), 0) << output;
  const std::string folder = take.substr(0, take.rfind('/'));
  const std::string moved = dir.file("elsewhere");
  // After the rename nothing is left at the old path, so a file still looked up there would not be
  // found. The variable take names the old place from here on.
  ASSERT_EQ(rename(folder.c_str(), moved.c_str()), 0);
  const std::string project = moved + "/" + kSampleProjectFile;
  ASSERT_EQ(pvtest::runBatch({"--steps",
                              "generate,id-from-motion,auto-id,track,analyze,save,export-c3d,export-bvh,"
                              "export-calibration",
                              "--out", dir.file("out"), project},
                             dir, output),
            0)
      << output;
  for (const char* e : {"sample.c3d", "sample.bvh", "sample.cal"})
    EXPECT_FALSE(TempDir::read(dir.file("out") + "/" + e).empty()) << e;
  // The new path does not contain the old folder's path, so any match would be a leftover
  // reference to the old place.
  for (const char* f : {kSampleProjectFile, kSampleTakeFile})
    EXPECT_EQ(TempDir::read(moved + "/" + f).find(folder), std::string::npos) << f;
}

// Each export reports the frames it wrote, in the output and the summary.
TEST(BatchExports, EachExportReportsTheFramesItWrote) {
  TempDir dir;
  const std::string take = smallTake(dir.path());  // 12 frames
  ASSERT_FALSE(take.empty());
  std::string output;
  ASSERT_EQ(
      pvtest::runBatch({"--steps",
                        "generate,id-from-motion,auto-id,track,analyze,export-markers,export-c3d,export-bvh,"
                        "export-asf,export-htr",
                        "--out", dir.file("out"), "--summary", dir.file("s.json"), take},
                       dir, output),
      0)
      << output;
  for (const char* step : {"export-markers", "export-c3d", "export-bvh", "export-asf", "export-htr"})
    EXPECT_NE(output.find(std::string("sample: ") + step + ": done, 12 frames"), std::string::npos)
        << step << "\n"
        << output;
  const std::string summary = TempDir::read(dir.file("s.json"));
  // The comma after 12 is part of the match, so a longer number such as 120 would not pass.
  EXPECT_NE(summary.find("\"step\":\"export-bvh\",\"ok\":true,\"frames\":12,"), std::string::npos) << summary;
}

// A take's range beyond its channel files ends at their last frame, said
// once; a range that starts beyond them is refused.
TEST(BatchTakeRange, ARangeTheChannelFilesDoNotHoldIsClampedOrRefused) {
  TempDir dir;
  const std::string take = smallTake(dir.path());  // 12 frames
  ASSERT_FALSE(take.empty());
  const std::string takeFile = take.substr(0, take.rfind('/') + 1) + kSampleTakeFile;
  std::string text = TempDir::read(takeFile);
  const size_t at = text.find("FRAME_RANGE: 1 12\n");
  ASSERT_NE(at, std::string::npos) << text;
  std::string output;
  // 18 is the length of "FRAME_RANGE: 1 12" with its newline. The text before it does not change,
  // so at stays valid for the second replacement, which removes the 26 characters written here.
  text.replace(at, 18, "FRAME_RANGE: 1 2000000000\n");
  // dir.write is given a path relative to the temporary folder, so the folder's own path and the
  // slash after it are cut off.
  dir.write(takeFile.substr(dir.path().size() + 1), text);
  EXPECT_EQ(pvtest::runBatch({"--steps", "generate,save", take}, dir, output), 0) << output;
  EXPECT_NE(
      output.find("says frames 1-2000000000, but its channel files hold 12 frames: it ends at frame 12."),
      std::string::npos)
      << output;
  EXPECT_NE(output.find("sample: generate: done, 12 frames"), std::string::npos) << output;
  text.replace(at, 26, "FRAME_RANGE: 13 20\n");
  // The whole file is written again from the text in memory, so whatever the first run did to it
  // has no effect here.
  dir.write(takeFile.substr(dir.path().size() + 1), text);
  EXPECT_EQ(pvtest::runBatch({"--steps", "generate,save", take}, dir, output), 1) << output;
  EXPECT_NE(output.find("says frames 13-20, but its channel files hold 12 frames."), std::string::npos)
      << output;
}

// auto-id needs only the globs: it runs with the take's pictures gone.
TEST(BatchAutoId, RunsOnTheGlobsWithThePicturesGone) {
  TempDir dir;
  const std::string take = smallTake(dir.path());  // 12 frames, 2 cameras
  ASSERT_FALSE(take.empty());
  std::string output;
  ASSERT_EQ(pvtest::runBatch({"--steps", "generate,id-from-motion,save", take}, dir, output), 0) << output;
  const std::string folder = take.substr(0, take.rfind('/') + 1);
  // The globs auto-id needs were saved into the project by the run above, so the channel files can
  // go now but not earlier.
  for (const char* cam : {"cam1.chn", "cam2.chn"}) ASSERT_EQ(remove((folder + cam).c_str()), 0);
  ASSERT_EQ(pvtest::runBatch({"--steps", "auto-id,save", take}, dir, output), 0) << output;
  // The count covers both cameras: 22 is 2 times 11 frames, one fewer per camera than the take's
  // 12.
  EXPECT_NE(output.find("sample: auto-id: done, 22 frames"), std::string::npos) << output;
  EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

// Generate makes globs but no identifying step follows, so analyze has nothing to solve from.
// Expecting exactly 1 also tells a failed take from a program killed by a signal, which waitBatch
// reports as 128 or more.
TEST(BatchAnalyze, AnalysisWithNothingIdentifiedFailsTheTake) {
  TempDir dir;
  const std::string take = smallTake(dir.path());
  ASSERT_FALSE(take.empty());
  std::string output;
  EXPECT_EQ(
      pvtest::runBatch({"--steps", "generate,analyze,export-bvh", "--out", dir.path(), take}, dir, output),
      1);
  EXPECT_NE(output.find("No frame of the range was solved: no frame has an identified glob"),
            std::string::npos)
      << output;
  // The export was asked for after the failed analyze, and it must leave no motion data behind.
  EXPECT_TRUE(TempDir::read(dir.file("sample.bvh")).empty());
}

}  // namespace
