// The occluded sample through the road: Auto Id and Track stop only the
// hidden markers and reach the last frame in every camera, Auto Id gives
// them back, Analyze solves every frame, and the batch tells a take left
// partly unlabelled apart from a clean one.
#include <gtest/gtest.h>

#include "app/sample/SampleProject.h"
#include "road/HeadlessController.h"
#include "road/RoadSteps.h"
#include "road/TakeStanding.h"
#include "road/tests/BatchRun.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

SampleSettings occluded() {
  SampleSettings s;
  s.occlusion = true;
  return s;
}

TEST(FrameRuns, JoinsNeighboursAndCutsALongList) {
  struct Case {
    std::vector<int> frames;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{7}, "7"},
      {{1, 2, 3, 7, 9, 10}, "1-3, 7, 9-10"},
      {{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27},
       "1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23 and 2 runs more"},
  };
  for (const Case& c : cases) EXPECT_EQ(road::frameRuns(c.frames), c.text);
}

TEST(OccludedRoad, AutoIdAndTrackReachTheLastFrameAndAnalyzeSolvesEveryFrame) {
  VtGlobalExceptionHandler().clear();
  pvtest::TempDir dir;
  const SampleSettings s = occluded();
  ASSERT_TRUE(writeSampleProject(dir.path().c_str(), s)) << pvtest::newestMessage();
  testing::internal::CaptureStderr();
  HeadlessController c;
  ASSERT_TRUE(c.openProject(dir.file(kSampleProjectFile).c_str()));
  const road::FrameRange all(1, s.frames);
  c._markTimesFromFrames(1, s.frames);
  ASSERT_GT(road::generateRawData(c, all, c.processingOperation, nullptr).globs, 0);
  ASSERT_GT(road::idFromMotion(c, 1, nullptr).ids, 0);
  const road::Result autoId = road::autoIdForward(c, all, nullptr);
  const road::Result track = road::trackForward(c, all, nullptr);
  const road::Result analyze = road::analyzeRange(c, all, nullptr);
  testing::internal::GetCapturedStderr();
  for (const road::Result* r : {&autoId, &track}) {
    EXPECT_TRUE(r->shortfalls.empty()) << r->shortfalls.front();
    // The left foot goes first, on frame 20 of camera 2.
    EXPECT_NE(r->warning.find("Marker 9 stopped on frame 20 of camera 2: "), std::string::npos) << r->warning;
  }
  EXPECT_EQ(analyze.solved, s.frames) << analyze.warning;
  // Auto Id gives the stopped markers back from the cameras that still
  // place them: no marker is left without a label on any frame.
  const road::TakeStanding standing = road::takeStanding(c, all, analyze.frameErrors);
  EXPECT_EQ(standing.solved, s.frames);
  EXPECT_TRUE(standing.unsolvedFrames.empty());
  EXPECT_TRUE(standing.unlabelledMarkers.empty()) << standing.unlabelledMarkers.front();
}

// The same take through the batch twice: Track alone, after Id From
// Motion, leaves the hidden marker unlabelled from where it stopped and is
// done in part; Label Range brings it back and is done; the last line
// counts each apart.
TEST(OccludedRoad, TheBatchCountsATakeDoneInPartApart) {
  VtGlobalExceptionHandler().clear();
  pvtest::TempDir dir;
  const std::string a = dir.file("a"), b = dir.file("b");
  ASSERT_TRUE(writeSampleProject(a.c_str(), occluded()));
  ASSERT_TRUE(writeSampleProject(b.c_str(), occluded()));
  std::string output;
  ASSERT_EQ(pvtest::runBatch({"--steps", "generate,id-from-motion,track,analyze,save", "--summary",
                              dir.file("s.json"), a + "/sample.pvp"},
                             dir, output),
            0)
      << output;
  EXPECT_NE(output.find("sample: done in part"), std::string::npos) << output;
  EXPECT_NE(output.find("NOTE: 60 of 60 frames solved, "), std::string::npos) << output;
  EXPECT_NE(output.find("WARNING: no label: marker 9 on frames "), std::string::npos) << output;
  EXPECT_NE(output.find("1 takes: 0 done, 1 done in part, 0 failed"), std::string::npos) << output;
  EXPECT_NE(pvtest::TempDir::read(dir.file("s.json")).find("\"partial\":true"), std::string::npos);

  ASSERT_EQ(
      pvtest::runBatch({"--steps", "generate,id-from-motion,label,save", b + "/sample.pvp"}, dir, output), 0)
      << output;
  EXPECT_NE(output.find("1 takes: 1 done, 0 failed"), std::string::npos) << output;
  EXPECT_EQ(output.find("no label"), std::string::npos) << output;
}

}  // namespace
