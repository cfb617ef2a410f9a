// The road's steps on a window-less controller: a progress that asks to
// stop ends each step after the frame in hand, and the frames done stay
// whole.
#include "road/RoadSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/sample/SampleProject.h"
#include "road/HeadlessController.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

class RoadSteps : public testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    SampleSettings s;
    s.cameras = 2;
    s.frames = 10;
    s.width = 160;
    s.height = 120;
    ASSERT_TRUE(writeSampleProject(dir.path().c_str(), s));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(c.openProject(dir.file(kSampleProjectFile).c_str()));
    c._markTimesFromFrames(1, 10);
    set = c.cameraSets.current;
    ASSERT_TRUE(set);
  }
  void TearDown() override { testing::internal::GetCapturedStderr(); }

  pvtest::TempDir dir;
  HeadlessController c;
  CameraSet* set = nullptr;
};

TEST_F(RoadSteps, GenerateStoppedOnACameraEndsAfterThatWholeFrame) {
  std::vector<road::Tick> ticks;
  const road::Result r = road::generateRawData(c, {1, 10}, c.processingOperation, [&](const road::Tick& t) {
    ticks.push_back(t);
    return !(t.frame == 3 && t.camera == 0);
  });
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.frames, 3);
  ASSERT_TRUE(set->rawData.data);
  for (int f = 1; f <= 3; ++f) {
    const VhRDFrame* frame = set->rawData.data->frame(f);
    ASSERT_TRUE(frame) << f;
    EXPECT_EQ(frame->cameras.count(), 2) << f;
  }
  EXPECT_EQ(set->rawData.data->frame(4), nullptr);
  // Both cameras of each frame, then the frame: done counts whole frames.
  ASSERT_EQ(ticks.size(), 9u);
  EXPECT_EQ(ticks[2].camera, -1);
  EXPECT_EQ(ticks[2].done, 1);
  EXPECT_EQ(ticks[2].total, 10);
  EXPECT_EQ(ticks[8].done, 3);
  EXPECT_TRUE(c.takeMessages().empty());
}

TEST_F(RoadSteps, TheRangeStepsStopAfterTheFrameInHand) {
  ASSERT_FALSE(road::generateRawData(c, {1, 10}, c.processingOperation, nullptr).stopped);
  const road::Result ids = road::idFromMotion(c, 1, nullptr);
  EXPECT_EQ(ids.frames, 2);
  EXPECT_GT(ids.ids, 0);
  // Auto id goes frame by frame, every camera in turn: stopped at camera
  // 1's frame 4, camera 2 has frame 3 and not 4.
  const road::Result autoId =
      road::autoIdForward(c, {1, 10}, [](const road::Tick& t) { return !(t.camera == 0 && t.frame == 4); });
  EXPECT_TRUE(autoId.stopped);
  EXPECT_EQ(autoId.frames, 5);
  const auto identified = [&](int frame, int camera) {
    int n = 0;
    if (const VhGIDFrameCam* r = c._globIdRecord(frame, camera, set))
      for (int g = 0; g < r->ids.count(); ++g) n += r->ids[g] != 0;
    return n;
  };
  EXPECT_GT(identified(4, 1), 0);
  EXPECT_EQ(identified(5, 1), 0);
  EXPECT_GT(identified(3, 2), 0);
  EXPECT_EQ(identified(4, 2), 0);
  // Analysis stopped after frame 2 solved frames 1 and 2 only.
  const road::Result analysed =
      road::analyzeRange(c, {1, 10}, [](const road::Tick& t) { return t.frame < 2; });
  EXPECT_TRUE(analysed.stopped);
  EXPECT_EQ(analysed.solved, 2);
  EXPECT_TRUE(c.motion.data->frame(2));
  EXPECT_FALSE(c.motion.data->frame(3));
}

// An Auto Id step whose id meets a glob that already holds another id stops
// that marker alone: the others get their globs, the held glob keeps its id.
// A step none of whose ids goes on sets nothing: the frame is left as it was.
TEST_F(RoadSteps, AnAutoIdStepThatStopsLeavesItsFrameAsItWas) {
  ASSERT_FALSE(road::generateRawData(c, {1, 10}, c.processingOperation, nullptr).stopped);
  ASSERT_GT(road::idFromMotion(c, 1, nullptr).ids, 0);
  // The ids of frame 1 selected, as Auto Id starts from them.
  const VhGIDFrameCam* first = c._globIdRecord(1, set->currentCamera + 1, set);
  ASSERT_TRUE(first);
  VtDArray<int> selected;
  for (int g = 0; g < first->ids.count(); ++g)
    if (first->ids[g] != 0) selected.append(g);
  ASSERT_GE(selected.count(), 2);
  {
    Transaction t;
    c._setCurrentFrameId(t, 1);
  }
  c.selectedGlobs = selected;
  ASSERT_TRUE(c._autoIdStep(1, true)) << c.lastStepStop;
  // The glob the last id went to on frame 2 holds another id instead; the
  // others are cleared, and the step is made again from frame 1.
  const int lastId = first->ids[selected[selected.count() - 1]];
  const VhGIDFrameCam* second = c._globIdRecord(2, set->currentCamera + 1, set);
  ASSERT_TRUE(second);
  int blocked = -1;
  for (int g = 0; g < second->ids.count(); ++g)
    if (second->ids[g] == lastId) blocked = g;
  ASSERT_GE(blocked, 0);
  for (int g = 0; g < second->ids.count(); ++g) c._setGlobId(g, 0, set, set->currentCamera, 2);
  c._setGlobId(blocked, 999, set, set->currentCamera, 2);
  {
    Transaction t;
    c._setCurrentFrameId(t, 1);
  }
  c.selectedGlobs = selected;
  c.markerStops.clear();
  EXPECT_TRUE(c._autoIdStep(1, true)) << c.lastStepStop;
  ASSERT_EQ(c.markerStops.size(), 1u);
  EXPECT_EQ(c.markerStops[0].id, lastId);
  EXPECT_EQ(c.markerStops[0].frame, 2);
  EXPECT_EQ(c.markerStops[0].why, "Glob is already ided.");
  second = c._globIdRecord(2, set->currentCamera + 1, set);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->ids[blocked], 999);
  int set2 = 0;
  for (int g = 0; g < second->ids.count(); ++g)
    if (g != blocked && second->ids[g] != 0) ++set2;
  EXPECT_EQ(set2, selected.count() - 1);

  // Every glob of frame 2 held: no id goes on, and nothing is set.
  for (int g = 0; g < second->ids.count(); ++g) c._setGlobId(g, 900 + g, set, set->currentCamera, 2);
  {
    Transaction t;
    c._setCurrentFrameId(t, 1);
  }
  c.selectedGlobs = selected;
  EXPECT_FALSE(c._autoIdStep(1, true));
  EXPECT_EQ(c.lastStepStop, "Glob is already ided.");
  second = c._globIdRecord(2, set->currentCamera + 1, set);
  ASSERT_TRUE(second);
  for (int g = 0; g < second->ids.count(); ++g) EXPECT_EQ(second->ids[g], 900 + g) << g;
}

// A marker on frame 2 whose glob is hidden beside a neighbour no label
// follows, or whose blob met another's in one glob of both their pixels:
// Auto Id gives it neither glob, and the camera's other markers go on.
TEST_F(RoadSteps, AutoIdLeavesAGlobNoMarkerClearlyOwns) {
  struct Case {
    const char* what;
    bool merged;
    std::string why;
  } cases[] = {{"hidden beside a neighbour", false, "The nearest glob continues another glob."},
               {"blobs met", true, "The nearest glob is two markers' blobs."}};
  ASSERT_FALSE(road::generateRawData(c, {1, 10}, c.processingOperation, nullptr).stopped);
  ASSERT_GT(road::idFromMotion(c, 1, nullptr).ids, 0);
  const int cam = set->currentCamera;
  const VhRDCamera kept1 = *c._rawDataCameraAt(1, cam + 1, set), kept2 = *c._rawDataCameraAt(2, cam + 1, set);
  const VhGIDFrameCam* first = c._globIdRecord(1, cam + 1, set);
  ASSERT_TRUE(first);
  VtDArray<int> selected;
  for (int g = 0; g < first->ids.count(); ++g)
    if (first->ids[g] != 0) selected.append(g);
  ASSERT_GE(selected.count(), 2);
  const int a = selected[0], id = first->ids[a];
  // Its glob on frame 2: the one nearest where it was.
  int a2 = 0;
  const auto far = [&](int g) {
    return std::hypot(kept2.globs[g].x - kept1.globs[a].x, kept2.globs[g].y - kept1.globs[a].y);
  };
  for (int g = 1; g < kept2.globs.count(); ++g)
    if (far(g) < far(a2)) a2 = g;
  for (const Case& k : cases) {
    *c._rawDataCameraAt(1, cam + 1, set) = kept1;
    *c._rawDataCameraAt(2, cam + 1, set) = kept2;
    const VhRDGlob there = kept2.globs[a2];
    if (k.merged) {
      c._rawDataCameraAt(2, cam + 1, set)->globs[a2].pixels = 3 * there.pixels;
    } else {
      // The neighbour three units on along the marker's way on both
      // frames, its marker unlabelled.
      const float mx = there.x - kept1.globs[a].x, my = there.y - kept1.globs[a].y;
      const float moved = std::hypot(mx, my);
      const float ox = moved > 0 ? 3 * mx / moved : 3, oy = moved > 0 ? 3 * my / moved : 0;
      c._addGlob(VtPoint2D(kept1.globs[a].x + ox, kept1.globs[a].y + oy), set, cam + 1, 1);
      VtDArray<int> gone;
      gone.append(a2);
      c._deleteGlobs(gone, 2, set, cam + 1);
      c._addGlob(VtPoint2D(there.x + ox, there.y + oy), set, cam + 1, 2);
    }
    {
      Transaction t;
      c._setCurrentFrameId(t, 1);
    }
    c.selectedGlobs = selected;
    c.markerStops.clear();
    ASSERT_TRUE(c._autoIdStep(1, true)) << k.what << ": " << c.lastStepStop;
    ASSERT_EQ(c.markerStops.size(), 1u) << k.what;
    EXPECT_EQ(c.markerStops[0].id, id) << k.what;
    EXPECT_EQ(c.markerStops[0].why, k.why) << k.what;
    const VhGIDFrameCam* second = c._globIdRecord(2, cam + 1, set);
    ASSERT_TRUE(second);
    int carried = 0;
    for (int g = 0; g < second->ids.count(); ++g) carried += second->ids[g] != 0;
    EXPECT_EQ(carried, selected.count() - 1) << k.what;
    for (int g = 0; g < second->ids.count(); ++g) c._setGlobId(g, 0, set, cam, 2);
  }
}

TEST_F(RoadSteps, AFrameWithNoIdentifiedGlobIsNotSolved) {
  ASSERT_FALSE(road::generateRawData(c, {1, 10}, c.processingOperation, nullptr).stopped);
  // Frame 1 identified, the others not.
  ASSERT_GT(road::idFromMotion(c, 1, nullptr).ids, 0);
  const int motionFrames = c.motion.data->frameCount();
  const road::Result r = road::analyzeRange(c, {1, 10}, nullptr);
  EXPECT_EQ(r.frames, 10);
  EXPECT_EQ(r.solved, 1);
  EXPECT_EQ(r.unidentified, 9);
  // The unsolved frames are not made up in the motion.
  EXPECT_EQ(c.motion.data->frameCount(), motionFrames);
  EXPECT_LT(c.analyzeFrameAt(5), 0);
}

}  // namespace
