// Tracking over globs that glob finding already made: a tracked marker's glob
// takes the place of the unidentified glob of its blob, so that each frame
// holds one glob per blob, all identified.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/sample/SampleProject.h"
#include "road/HeadlessController.h"
#include "road/RoadSteps.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

class TrackedGlobs : public testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    SampleSettings s;
    s.cameras = 2;
    s.frames = 8;
    s.width = 320;
    s.height = 240;
    ASSERT_TRUE(writeSampleProject(dir.path().c_str(), s));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(c.openProject(dir.file(kSampleProjectFile).c_str()));
    c._markTimesFromFrames(1, 8);
    set = c.cameraSets.current;
    ASSERT_TRUE(set);
    ASSERT_FALSE(road::generateRawData(c, {1, 8}, c.processingOperation, nullptr).stopped);
    ASSERT_EQ(road::idFromMotion(c, 1, nullptr).frames, 2);
  }
  void TearDown() override { testing::internal::GetCapturedStderr(); }

  // Globs of the frame and camera (from 1), and how many carry an id.
  std::pair<int, int> globsAndIds(int frame, int camera) {
    const VhRDCamera* globs = c._rawDataCameraAt(frame, camera, set);
    const VhGIDFrameCam* record = c._globIdRecord(frame, camera, set);
    int ids = 0;
    for (int g = 0; record && g < record->ids.count(); ++g) ids += record->ids[g] != 0;
    return {globs ? globs->globs.count() : 0, ids};
  }

  pvtest::TempDir dir;
  HeadlessController c;
  CameraSet* set = nullptr;
};

TEST_F(TrackedGlobs, TrackingAfterGlobFindingLeavesOneIdentifiedGlobPerBlob) {
  const road::Result tracked = road::trackForward(c, {1, 8}, nullptr);
  EXPECT_FALSE(tracked.stopped);
  for (int camera = 1; camera <= 2; ++camera)
    for (int f = 1; f <= 8; ++f) {
      SCOPED_TRACE(testing::Message() << "camera " << camera << " frame " << f);
      const std::pair<int, int> n = globsAndIds(f, camera);
      EXPECT_EQ(n.first, 12);
      EXPECT_EQ(n.second, 12);
    }
}

// Only an unidentified glob whose blob holds the tracked position gives way.
TEST_F(TrackedGlobs, AGlobGivesWayOnlyWhenUnidentifiedAndUnderTheTrackedPosition) {
  const int frame = 2, camera = 0;
  const VhRDCamera* globs = c._rawDataCameraAt(frame, camera + 1, set);
  ASSERT_TRUE(globs && globs->globs.count() > 1);
  const VhRDGlob first = globs->globs[0];
  const MainWindow::Impl::ImageView image{nullptr, 320, 240};
  const VtPoint2D at(first.x, first.y);
  EXPECT_EQ(c._unidentifiedGlobAt(at, set, camera, frame, image), 0);
  // Far from every blob: none.
  EXPECT_EQ(c._unidentifiedGlobAt(VtPoint2D(-100, -100), set, camera, frame, image), -1);
  // Identified, it stays where it is.
  c._setGlobId(0, 5, set, camera, frame);
  EXPECT_NE(c._unidentifiedGlobAt(at, set, camera, frame, image), 0);

  const int before = globs->globs.count();
  c._setGlobId(0, 0, set, camera, frame);
  const int glob = c._addTrackedGlob(at, 7, set, camera, frame, image);
  globs = c._rawDataCameraAt(frame, camera + 1, set);
  EXPECT_EQ(globs->globs.count(), before);
  ASSERT_GE(glob, 0);
  EXPECT_EQ(c._globIdRecord(frame, camera + 1, set)->ids[glob], 7);
}

}  // namespace

// Sixteen cameras at 240 x 180: blobs reach the pictures' edges, where a
// match reads the pixels beyond the picture. A marker whose template reaches
// the edge stops there, named with the edge, however small its match error;
// every camera goes on to the last frame with the others.
TEST(TrackedGlobsAtTheEdge, EveryCameraReachesTheLastFrameAndTheMarkerAtTheEdgeStopsAlone) {
  VtGlobalExceptionHandler().clear();
  pvtest::TempDir dir;
  SampleSettings s;
  s.cameras = 16;
  s.width = 240;
  s.height = 180;
  ASSERT_TRUE(writeSampleProject(dir.path().c_str(), s));
  testing::internal::CaptureStderr();
  HeadlessController c;
  ASSERT_TRUE(c.openProject(dir.file(kSampleProjectFile).c_str()));
  c._markTimesFromFrames(1, s.frames);
  ASSERT_FALSE(road::generateRawData(c, {1, s.frames}, c.processingOperation, nullptr).stopped);
  ASSERT_EQ(road::idFromMotion(c, 1, nullptr).frames, 16);
  const road::Result tracked = road::trackForward(c, {1, s.frames}, nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(tracked.shortfalls.empty()) << tracked.shortfalls.front();
  // Which marker meets the edge first depends on the centroids; each that
  // does stops alone and is named.
  EXPECT_TRUE(std::regex_search(
      tracked.warning, std::regex("Marker [0-9]+ stopped on frame [0-9]+ of camera [0-9]+: its template "
                                  "reached the picture's edge\\.\n")))
      << tracked.warning;
}
