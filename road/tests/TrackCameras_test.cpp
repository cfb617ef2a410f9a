// Track Forward with the cameras side by side on the workers against one
// worker, which tracks them one after another: the same globs and ids, the
// same lines on standard error, the same saved project.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "app/sample/SampleProject.h"
#include "road/HeadlessController.h"
#include "road/RoadSteps.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

struct Tracked {
  std::string before;  // the globs before tracking
  std::string globs, log, project, result;
};

// Every camera-frame's globs and ids, as the project saves them.
std::string globsOf(HeadlessController& c, int cameras, int frames) {
  std::string text;
  for (int camera = 1; camera <= cameras; ++camera)
    for (int f = 1; f <= frames; ++f) {
      const VhRDCamera* globs = c._rawDataCameraAt(f, camera, c.cameraSets.current);
      const VhGIDFrameCam* ids = c._globIdRecord(f, camera, c.cameraSets.current);
      char line[128];
      for (int g = 0; globs && g < globs->globs.count(); ++g) {
        snprintf(line, sizeof line, "%d %d %.9g %.9g %d\n", f, camera, double(globs->globs[g].x),
                 double(globs->globs[g].y), ids && g < ids->ids.count() ? ids->ids[g] : 0);
        text += line;
      }
    }
  return text;
}

// Before tracking, once the globs are found and identified.
typedef std::function<void(const pvtest::TempDir&)> BeforeTracking;

Tracked track(const SampleSettings& s, int workers, const road::Progress& progress = nullptr,
              const BeforeTracking& before = nullptr) {
  Tracked out;
  pvtest::TempDir dir;
  VtGlobalExceptionHandler().clear();
  if (!writeSampleProject(dir.path().c_str(), s)) return out;
  HeadlessController c;
  if (!c.openProject(dir.file(kSampleProjectFile).c_str())) return out;
  c._markTimesFromFrames(1, s.frames);
  c.trackingWorkers = workers;
  road::generateRawData(c, {1, s.frames}, c.processingOperation, nullptr);
  road::idFromMotion(c, 1, nullptr);
  road::autoIdForward(c, {1, s.frames}, nullptr);
  out.before = globsOf(c, s.cameras, s.frames);
  if (before) before(dir);
  testing::internal::CaptureStderr();
  const road::Result r = road::trackForward(c, {1, s.frames}, progress);
  out.log = testing::internal::GetCapturedStderr();
  std::ostringstream reported;
  VtGlobalExceptionHandler().printAndClearSince(nullptr, reported);
  out.log += reported.str();
  out.result = std::to_string(r.frames) + " " + std::to_string(r.ids) + " " + std::to_string(r.stopped) +
               "\n" + r.warning;
  for (const std::string& line : r.shortfalls) out.result += line + "\n";
  out.globs = globsOf(c, s.cameras, s.frames);
  if (road::saveProject(c, VtStr(dir.file("tracked.pvp").c_str())))
    out.project = pvtest::TempDir::read(dir.file("tracked.pvp"));
  return out;
}

// The lines of globsOf by camera and frame.
std::map<std::pair<int, int>, std::string> byCameraFrame(const std::string& globs) {
  std::map<std::pair<int, int>, std::string> out;
  std::istringstream in(globs);
  std::string line;
  while (std::getline(in, line)) {
    int f = 0, camera = 0;
    if (sscanf(line.c_str(), "%d %d", &f, &camera) == 2) out[{camera, f}] += line + "\n";
  }
  return out;
}

// A take whose markers auto id carries to every frame, some of which the
// tracking loses on the way and takes up again where their ids are.
SampleSettings longTake() {
  SampleSettings s;
  s.cameras = 4;
  s.frames = 360;
  s.width = 160;
  s.height = 120;
  return s;
}

TEST(TrackCameras, SideBySideGivesWhatOneWorkerGives) {
  const SampleSettings s = longTake();
  const Tracked one = track(s, 1), many = track(s, 4);
  ASSERT_FALSE(one.globs.empty());
  EXPECT_EQ(one.result, many.result);
  EXPECT_EQ(one.log, many.log);
  EXPECT_TRUE(one.globs == many.globs);
  if (one.globs != many.globs) {
    size_t k = 0;
    while (k < one.globs.size() && one.globs[k] == many.globs[k]) ++k;
    const size_t line = one.globs.rfind('\n', k);
    ADD_FAILURE() << one.globs.substr(line + 1, 200) << "\n----\n" << many.globs.substr(line + 1, 200);
  }
  EXPECT_TRUE(one.project == many.project);
}

// A camera whose pictures stop loading part of the way ends there with
// the messages of one worker, the cameras beside it tracking on.
TEST(TrackCameras, PicturesThatDoNotLoadEndTheirCameraAsOnOneWorker) {
  const SampleSettings s = longTake();
  const BeforeTracking cut = [](const pvtest::TempDir& dir) {
    const std::string channel = dir.file("cam2.chn");
    FILE* f = fopen(channel.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fseek(f, 0, SEEK_END);
    const long size = ftell(f);
    fclose(f);
    ASSERT_EQ(truncate(channel.c_str(), size / 2), 0);
  };
  const Tracked one = track(s, 1, nullptr, cut), many = track(s, 4, nullptr, cut);
  ASSERT_FALSE(one.globs.empty());
  EXPECT_NE(one.result.find("camera 2: ended after frame"), std::string::npos) << one.result;
  EXPECT_EQ(one.result, many.result);
  // That camera tracks on the main thread, its next pictures read ahead,
  // whose reader tells the frames beyond the file's end as it tries them:
  // those lines are left out (one that no load tells, or a repeat).
  std::string told, last;
  std::istringstream in(many.log);
  for (std::string line; std::getline(in, line);)
    if (line.find("lies beyond the end of the file") == std::string::npos ||
        (one.log.find(line) != std::string::npos && line != last)) {
      told += line + "\n";
      last = line;
    }
  EXPECT_EQ(one.log, told);
  EXPECT_TRUE(one.globs == many.globs);
  EXPECT_TRUE(one.project == many.project);
}

// A stop leaves each camera's frames whole: tracked as they would be up to
// where the camera got, untouched after it.
TEST(TrackCameras, AStopLeavesWholeFrames) {
  const SampleSettings s = longTake();
  const Tracked whole = track(s, 1);
  const Tracked stopped = track(s, 4, [](const road::Tick& t) { return t.done < 200; });
  ASSERT_FALSE(whole.globs.empty());
  EXPECT_NE(stopped.result.find(" 1\n"), std::string::npos) << stopped.result;
  const auto tracked = byCameraFrame(whole.globs), before = byCameraFrame(stopped.before),
             after = byCameraFrame(stopped.globs);
  int reachedInAll = 0;
  for (int camera = 1; camera <= s.cameras; ++camera) {
    SCOPED_TRACE(camera);
    int f = 2;
    while (f <= s.frames && after.at({camera, f}) == tracked.at({camera, f})) ++f;
    reachedInAll += f - 2;
    for (; f <= s.frames; ++f) EXPECT_EQ(after.at({camera, f}), before.at({camera, f})) << "frame " << f;
  }
  EXPECT_GE(reachedInAll, 200);
  EXPECT_LT(reachedInAll, s.cameras * (s.frames - 1));
}

}  // namespace
