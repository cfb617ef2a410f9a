// Pictures read ahead of the tracking step on threads of their own: each is
// the picture the step would have read, a read that failed leaves the load
// to read it again itself, and tracking with them gives what one worker
// gives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "app/sample/SampleProject.h"
#include "road/FramePrefetch.h"
#include "road/HeadlessController.h"
#include "road/RoadSteps.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

SampleSettings smallTake() {
  SampleSettings s;
  s.cameras = 3;
  s.frames = 10;
  s.width = 320;
  s.height = 240;
  return s;
}

bool samePicture(const FrameSourceImage& a, const FrameSourceImage& b) {
  return a.width == b.width && a.height == b.height && a.kind == b.kind && a.pixels && b.pixels &&
         memcmp(a.pixels, b.pixels, size_t(a.width) * size_t(a.height) * 4) == 0;
}

TEST(FramePrefetch, GivesEachFrameAsItsSourceDoesOnceAndKeepsNoFailedRead) {
  VtGlobalExceptionHandler().clear();
  pvtest::TempDir dir;
  ASSERT_TRUE(writeSampleProject(dir.path().c_str(), smallTake()));
  testing::internal::CaptureStderr();
  HeadlessController c;
  ASSERT_TRUE(c.openProject(dir.file(kSampleProjectFile).c_str()));
  testing::internal::GetCapturedStderr();
  const CameraSet* set = c.cameraSets.current;
  ASSERT_TRUE(set);
  FramePrefetch ahead(3);
  for (int f = 1; f <= 6; ++f) ahead.add(c._frameLoadJob(f, set, 1));
  // A read not yet begun is left to the load; here every read has ended.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(pvtest::waitMs());
  while (ahead.reading() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int f = 1; f <= 6; ++f) {
    SCOPED_TRACE(f);
    const FrameLoadJob job = c._frameLoadJob(f, set, 1);
    FrameSourceImage read, direct;
    ASSERT_TRUE(ahead.take(FramePrefetch::keyOf(job), read));
    ASSERT_TRUE(readFrameSource(job, direct));
    EXPECT_TRUE(samePicture(read, direct));
    delete[] read.pixels;
    delete[] direct.pixels;
    // Taken once: a second load reads the frame itself.
    EXPECT_FALSE(ahead.take(FramePrefetch::keyOf(job), read));
  }
  // A frame never queued, and one whose read failed, are the load's own.
  FrameSourceImage none;
  EXPECT_FALSE(ahead.take(FramePrefetch::keyOf(c._frameLoadJob(9, set, 1)), none));
  const FrameLoadJob missing = FrameLoadJob::imageFile(dir.file("missing.png").c_str());
  ahead.add(missing);
  while (ahead.reading() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(ahead.take(FramePrefetch::keyOf(missing), none));
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages()) << "a read ahead reports on its own thread's chain";
  // What is left over goes.
  for (int f = 7; f <= 10; ++f) ahead.add(c._frameLoadJob(f, set, 2));
  ahead.clear();
  EXPECT_EQ(ahead.pending(), 0u);
}

// The pictures each camera's track reads ahead on the other workers give
// the globs one worker finds, frame by frame and camera by camera.
TEST(ReadAhead, TrackingWithManyWorkersGivesWhatOneGives) {
  pvtest::TempDir one, many;
  std::string saved[2];
  int k = 0;
  for (pvtest::TempDir* dir : {&one, &many}) {
    VtGlobalExceptionHandler().clear();
    ASSERT_TRUE(writeSampleProject(dir->path().c_str(), smallTake()));
    testing::internal::CaptureStderr();
    HeadlessController c;
    ASSERT_TRUE(c.openProject(dir->file(kSampleProjectFile).c_str()));
    c._markTimesFromFrames(1, 10);
    c.trackingWorkers = k == 0 ? 1 : 4;
    ASSERT_FALSE(road::generateRawData(c, {1, 10}, c.processingOperation, nullptr).stopped);
    ASSERT_EQ(road::idFromMotion(c, 1, nullptr).frames, 3);
    const road::Result tracked = road::trackForward(c, {1, 10}, nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(tracked.frames, 3 * 9);
    // Every camera-frame's globs and ids, as the project saves them.
    std::string text;
    for (int camera = 1; camera <= 3; ++camera)
      for (int f = 1; f <= 10; ++f) {
        const VhRDCamera* globs = c._rawDataCameraAt(f, camera, c.cameraSets.current);
        const VhGIDFrameCam* ids = c._globIdRecord(f, camera, c.cameraSets.current);
        char line[128];
        for (int g = 0; globs && g < globs->globs.count(); ++g) {
          snprintf(line, sizeof line, "%d %d %.9g %.9g %d\n", f, camera, double(globs->globs[g].x),
                   double(globs->globs[g].y), ids && g < ids->ids.count() ? ids->ids[g] : 0);
          text += line;
        }
      }
    saved[k++] = text;
  }
  EXPECT_FALSE(saved[0].empty());
  EXPECT_EQ(saved[0], saved[1]);
}

}  // namespace
