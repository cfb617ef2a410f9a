// Camera sets installed from project descriptions, headless, and the choice
// of the master camera set.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/tests/FakeMainWindow.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Raw data text of frames first..last, each with `cameras` cameras holding
// `globs` globs.
std::string rawText(int first, int last, int cameras, int globs) {
  // The globs of one frame are filled as a single run across its cameras: 2 cameras with 2 globs
  // each give 4 entries, whose last two values run 10 to 13 and 20 to 23, so no two globs in a
  // frame are alike. The same values come back in the next frame; just the frame number differs.
  VhRawData raw;
  for (int f = first; f <= last; ++f) {
    VhRDFrame frame;
    frame.number = f;
    std::vector<int> counts(size_t(cameras), globs);
    VhRDGlob* g = frame.makeCameras(cameras, counts.data());
    for (int i = 0; i < cameras * globs; ++i) g[i] = VhRDGlob{4, float(10 + i), float(20 + i)};
    raw.addFrame(frame);
  }
  std::ostringstream out;
  raw.writeText(out);
  return out.str();
}

// The exception handler is global to the process, so it is cleared on both sides of each test: a
// report left by one test would otherwise be counted by the next one's chain checks. The fake
// window and the temporary directory are made anew for each test, so hook counts start at zero but
// then add up over every install a test makes.
class InstallCameraSets : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
  // The raw data travels inline in the description, as frames 3 to 6 with two globs for each
  // camera, so the path names no file that has to exist. Tests that want a read to fail set a path
  // alone.
  PendravineProject::CameraSet rawDescription(const char* path, int cameras = 2) {
    PendravineProject::CameraSet d;
    d.rawData.path = path;
    d.rawData.contents = rawText(3, 6, cameras, 2).c_str();
    return d;
  }
  // Each call replaces stderrText, so it holds the output of the latest install only. Google Test
  // allows one stderr capture at a time, so this must not be called between a test's own
  // CaptureStderr and GetCapturedStderr.
  CameraSet* install(const PendravineProject::CameraSet& d) {
    testing::internal::CaptureStderr();
    CameraSet* s = c._installCameraSet(d);
    stderrText = testing::internal::GetCapturedStderr();
    return s;
  }

  pvtest::FakeMainWindow c;
  pvtest::TempDir dir;
  std::string stderrText;
};

TEST_F(InstallCameraSets, TheSourceKindDecidesTheSet) {
  PendravineProject::CameraSet takeAndMovie;
  takeAndMovie.take = "shot.tak";
  takeAndMovie.movie = "shot.mov";
  // The fake answers the import hook with this value, so it has to be set before the install. With
  // both a take and a movie described, the take decides and the movie is not opened.
  c.importTakeResult = true;
  CameraSet* take = install(takeAndMovie);
  ASSERT_NE(take, nullptr);
  EXPECT_EQ(take->kind, kCameraSetTake);
  EXPECT_EQ(c.callCount("importTake"), 1);
  EXPECT_EQ(c.callCount("openMovie"), 0);

  // Contents without a path make a blank set, although the raw data is there; the raw data kind
  // below has a path as well.
  PendravineProject::CameraSet inlineOnly;
  inlineOnly.rawData.contents = rawText(1, 2, 1, 1).c_str();
  CameraSet* blank = install(inlineOnly);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->kind, kCameraSetBlank);
  EXPECT_STREQ(blank->name.chars(), "blank");

  PendravineProject::CameraSet raw = rawDescription("/d/shot.raw");
  raw.imageDir = dir.path().c_str();
  CameraSet* rawSet = install(raw);
  ASSERT_NE(rawSet, nullptr) << pvtest::newestMessage();
  EXPECT_EQ(rawSet->kind, kCameraSetRawData);
  EXPECT_STREQ(rawSet->name.chars(), "shot.raw");
  EXPECT_STREQ(rawSet->imagePattern.chars(), "#.jpeg");
  // The set opens on the first frame of its raw data, 3 of 3 to 6, not on frame 1.
  EXPECT_EQ(rawSet->currentFrame, 3);
  EXPECT_EQ(rawSet->cameraCount(), 2);
  EXPECT_FALSE(rawSet->rawData.isUnchangedSinceSaved());  // inline: counts as changed
  // These counts run over the whole test: the take, the blank set and this one make three.
  EXPECT_EQ(c.callCount("addAnimationToScenes"), 3);
  EXPECT_EQ(c.callCount("addCameraSetToCamerasWindow"), 3);
  EXPECT_EQ(c.callCount("addSecondaryAnimations"), 3);

  PendravineProject::CameraSet movie;
  movie.movie = "/m/shot.mov";
  CameraSet* movieSet = install(movie);
  ASSERT_NE(movieSet, nullptr);
  EXPECT_EQ(movieSet->kind, kCameraSetMovie);
  EXPECT_STREQ(movieSet->moviePath.chars(), "/m/shot.mov");
  // Still one after four installs, which also confirms that the first description's movie was left
  // alone.
  EXPECT_EQ(c.callCount("openMovie"), 1);
}

TEST_F(InstallCameraSets, SettingsAreCopied) {
  PendravineProject::CameraSet d = rawDescription("a.raw", 3);
  d.startTime = 0.5f;
  d.frameRate = 25.0f;
  d.fieldDominance = 2;
  d.yScale = 1.5f;
  d.gamma = 1.8f;
  d.linearize = true;
  d.imageRotation = 3;
  d.imageFrameOffset = 4;
  d.placementOffset[0] = 0.1f;
  d.syncPointFrames.append(9);
  d.translation = VtPoint(1, 2, 3);
  d.markers.append(Marker{201, VtPoint(1, 1, 1), 1.0f});
  // Two entries for three cameras: one with a film back height, one left at its defaults, whose
  // height must still read as null after the install and not as zero.
  d.cameraParams.resize(2);
  d.cameraParams[0].filmBackHeight = 0.5f;
  d.cameraParams[1] = PendravineProject::CameraSet::CameraParams();
  d.imageTrackers[7].maxError = 0.25f;
  CameraSet* s = install(d);
  ASSERT_NE(s, nullptr) << pvtest::newestMessage();
  s->cameraParams.resize(3);  // a longer list shrinks on the next install
  // Frame 1 falls on the start time: 0.5 + (26 - 1) / 25 = 1.5.
  EXPECT_FLOAT_EQ(s->frameToTime(26), 1.5f);
  EXPECT_EQ(s->fieldDominance, 2);
  EXPECT_FLOAT_EQ(s->yScale, 1.5f);
  EXPECT_FLOAT_EQ(s->gamma, 1.8f);
  EXPECT_TRUE(s->linearize);
  EXPECT_EQ(s->imageRotation, 3);
  EXPECT_EQ(s->imageFrameOffset, 4);
  EXPECT_FLOAT_EQ(s->placementOffset[0], 0.1f);
  EXPECT_EQ(s->syncPointFrames.count(), 1);
  // The description's translation arrives as the set's placement.
  EXPECT_FLOAT_EQ(s->placement[0], 1);
  EXPECT_FLOAT_EQ(s->placement[2], 3);
  ASSERT_EQ(s->markers.count(), 1);
  EXPECT_EQ(s->markers[0].id, 201);
  EXPECT_FLOAT_EQ(s->imageTrackers[7].maxError, 0.25f);
  CameraSet* again = install(d);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->cameraParams.count(), 2);
  EXPECT_FLOAT_EQ(again->cameraParams[0].filmBackHeight.value(), 0.5f);
  EXPECT_TRUE(again->cameraParams[1].filmBackHeight.isNull());
}

// A later set marked as master does not displace the one already chosen. Removing all sets also
// clears the choice, and a set without the mark does not take it up, even as the only one.
TEST_F(InstallCameraSets, TheFirstMasterWins) {
  PendravineProject::CameraSet a = rawDescription("a.raw"), b = rawDescription("b.raw");
  a.isMaster = b.isMaster = true;
  CameraSet* first = install(a);
  install(b);
  EXPECT_EQ(c.cameraSets.master, first);
  c._removeAllCameraSets();
  install(rawDescription("c.raw"));
  EXPECT_EQ(c.cameraSets.master, nullptr);
}

// A missing glob id file (the open over the existence check) or a
// calibration with a bad header (the header over what it is not) leaves more
// than one error: all of them become warnings, or the older one would fail
// the project install, which judges by the errors each set added.
TEST_F(InstallCameraSets, UnreadableGlobIdsOrCalibrationLeaveTheSetWithWarnings) {
  PendravineProject::CameraSet ids = rawDescription("shot.raw");
  ids.globIds.path = dir.file("missing.gid").c_str();
  PendravineProject::CameraSet calibration = rawDescription("shot.raw");
  calibration.calibration.contents = "Vyr Calibration, not quite\n";
  for (const PendravineProject::CameraSet* d : {&ids, &calibration}) {
    SCOPED_TRACE(d == &ids ? "glob ids" : "calibration");
    CameraSet* s = install(*d);
    ASSERT_NE(s, nullptr) << stderrText;
    const std::vector<std::string> chain = pvtest::chain();
    ASSERT_GE(chain.size(), 2u) << stderrText;
    for (const std::string& e : chain) EXPECT_EQ(e[0], 'W') << e;
    if (d == &ids) {
      EXPECT_EQ(chain[0], "W Could not read glob ids for camera set shot.raw\n");
    } else {
      EXPECT_TRUE(s->calibration.data->isEmpty());
    }
    // The next pass checks every entry on the chain, so nothing from this pass may stay on it.
    c._removeAllCameraSets();
    VtGlobalExceptionHandler().clear();
  }
}

// Optional data that fails to parse costs the set only that data: the calibration object is still
// there, but empty, and the newest report is a warning, not an error.
TEST_F(InstallCameraSets, ABadCalibrationLeavesTheSetWithAnEmptyOne) {
  PendravineProject::CameraSet d = rawDescription("shot.raw");
  d.calibration.contents = "not a calibration\n";
  CameraSet* s = install(d);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->calibration.data->isEmpty());
  ASSERT_TRUE(VtGlobalExceptionHandler().hasMessages());
  EXPECT_TRUE(VtGlobalExceptionHandler().newestEntry()->isWarning());
}

// Raw data is not optional, unlike glob ids or a calibration: when its file cannot be read the
// install returns null, no set remains in the list, and the chain keeps an error.
TEST_F(InstallCameraSets, AnUnreadableRawDataLeavesNothing) {
  PendravineProject::CameraSet d;
  d.rawData.path = dir.file("missing.raw").c_str();
  EXPECT_EQ(install(d), nullptr);
  EXPECT_EQ(c.cameraSets.sets.count(), 0);
  EXPECT_EQ(c.callCount("reportPendingError"), 2);
  // A take set whose raw data cannot be read is taken out again.
  PendravineProject::CameraSet take;
  take.take = "shot.tak";
  take.rawData.path = dir.file("missing.raw").c_str();
  c.importTakeResult = true;
  EXPECT_EQ(install(take), nullptr);
  EXPECT_EQ(c.cameraSets.sets.count(), 0);
  // The count covers both failed installs, and just one animation was taken out of the scenes.
  EXPECT_EQ(c.callCount("removeAnimationFromScenes"), 1);
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
}

// A pattern that matches no file still yields a set with one camera and a warning, so the sets
// after it keep their camera numbers.
TEST_F(InstallCameraSets, AnImagePatternWithoutFilesKeepsItsPlace) {
  install(rawDescription("a.raw", 2));
  PendravineProject::CameraSet pattern;
  pattern.imagePattern = dir.file("none.#.rgb").c_str();
  CameraSet* middle = install(pattern);
  EXPECT_EQ(stderrText.find("Importing image set\n"), 0u);
  EXPECT_NE(stderrText.find("Done importing image set\n"), std::string::npos);
  ASSERT_NE(middle, nullptr);
  EXPECT_EQ(middle->kind, kCameraSetImageSequence);
  EXPECT_EQ(middle->cameraCount(), 1);
  EXPECT_EQ(pvtest::chain()[0], "W No frames found matching " + dir.file("none.#.rgb"));
  CameraSet* third = install(rawDescription("c.raw", 2));
  ASSERT_NE(third, nullptr);
  // Global numbers start at 1 and run through the sets in order: the first set has 1 and 2, the
  // set without images 3, so this one's camera 0 is 4.
  EXPECT_EQ(c._globalCameraNumber(third, 0), 4);
}

TEST_F(InstallCameraSets, MakingTheMaster) {
  pvtest::ScopedEnv trace("PENDRAVINE_TRACE", "1");  // the developer trace it checks
  CameraSet* a = install(rawDescription("a.raw"));
  CameraSet* b = install(rawDescription("b.raw"));
  c.cameraSets.current = a;
  c._setMasterCameraSet(a);
  // Drops the hooks recorded by the installs and by setting the master, so that the checks below
  // see only what _makeMasterCameraSet calls.
  c.clearCalls();
  testing::internal::CaptureStderr();
  c._makeMasterCameraSet();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "_makeMasterCameraSet: _currentCameraSetIsMaster(): 1\n");
  // Making the current master the master again changes nothing, so no hook may run.
  EXPECT_TRUE(c.calls.empty());
  c.cameraSets.current = b;
  testing::internal::CaptureStderr();
  c._makeMasterCameraSet();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "_makeMasterCameraSet: _currentCameraSetIsMaster(): 0\n");
  EXPECT_EQ(c.cameraSets.master, b);
  // The combined sets hold a master pointer of their own, which has to change along with the
  // list's.
  EXPECT_EQ(c.cameraSets.combined.master, b);
  ASSERT_GE(c.calls.size(), 4u);
  // The order matters here: the motion is remapped before the change is announced, and both views
  // redraw after that.
  EXPECT_EQ(c.calls[0], "remapMotionToMasterCameraSet");
  EXPECT_EQ(c.calls[1], "masterCameraSetChanged");
  EXPECT_EQ(c.calls[2], "postRedraw2DView");
  EXPECT_EQ(c.calls[3], "postRedraw3DView");
  EXPECT_EQ(c.callCount("setSceneFrame"), 1);  // the scene follows the new master
}

TEST_F(InstallCameraSets, GlobIdsAreIndexedOnlyWhenUnindexedAndThereIsRawData) {
  CameraSet* s = install(rawDescription("a.raw"));
  ASSERT_NE(s, nullptr);
  // Indexed by the install: a frame array for each frame up to the raw
  // data's last (frames 3 to 6 make six), a slot for each of its two cameras.
  EXPECT_EQ(s->globIds.data->count(), 6);
  EXPECT_EQ(s->globIds.data->cameraSlots(), 2);
  // Created directly and not through an install, this set has no raw data frames to index by, so
  // its glob ids stay empty.
  CameraSet* empty = c._createCameraSet(kCameraSetRawData, "empty");
  c._indexGlobIdsByRawData(empty);
  EXPECT_EQ(empty->globIds.data->count(), 0);
}

}  // namespace
