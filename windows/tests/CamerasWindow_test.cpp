/*
 * Tests the camera window's logic with no display: a headless subclass answers the reads from
 * preset entries and logs the calls that would update widgets. Most tests give a master and a
 * second camera set some sync frames, run syncTiming or commitTiming, and compare the resulting
 * rate and start time with values worked out by hand. Frames count from 1, so frame f lies at
 * startTime + (f - 1) / frameRate, and a sync frame of 0 means not set. The order and number of
 * logged calls are checked as well, since the client should hear of one commit only once.
 */
#include "windows/CamerasWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Records the calls of the window's client.
struct RecordingClient : CamerasWindow::Client {
  void camerasChanged() override { log.push_back("camerasChanged"); }
  void cameraSetChanged(CameraSet*, int camera) override {
    log.push_back("cameraSetChanged " + std::to_string(camera));
  }
  std::vector<std::string> log;
};

// The window logic without widgets: hooks are recorded, reads answer from
// the entries below (no value: the entry does not parse).
struct HeadlessImpl : CamerasWindow::Impl {
  void refreshCameraSetList() override { log.push_back("refreshCameraSetList"); }
  void updateCameraSetFields() override { log.push_back("updateCameraSetFields"); }
  CamerasWindow::Client* client() override { return clientPtr; }
  bool readStartTime(float& value) override { return read(startEntry, value); }
  bool readFrameRate(float& value) override { return read(rateEntry, value); }
  // Without an entry the caller's array is left untouched, as with a text that does not parse.
  bool readPlacement(float placement[6]) override {
    if (!placementEntry) return false;
    for (int i = 0; i < 6; ++i) placement[i] = (*placementEntry)[size_t(i)];
    return true;
  }
  void selectCameraSet(CameraSet* set) override {
    log.push_back("selectCameraSet");
    selected = set;
  }
  // Returns a preset count, so a test can see that the window passes the result on.
  int fillCameraSetContents(CameraSet*) override {
    log.push_back("fillCameraSetContents");
    return modelCount;
  }

  // The value is written only when there is an entry. The caller's old value survives a failed
  // read.
  static bool read(const std::optional<float>& entry, float& value) {
    if (entry) value = *entry;
    return bool(entry);
  }

  CamerasWindow::Client* clientPtr = nullptr;
  std::optional<float> startEntry, rateEntry;
  std::optional<std::vector<float>> placementEntry;
  CameraSet* selected = nullptr;
  int modelCount = 0;
  std::vector<std::string> log;
};

// Puts the headless logic in place of the real one. widgetsBuilt starts false, so the window
// begins as if its widgets had not been created.
struct HeadlessWindow : CamerasWindow {
  bool hasNoWidget() override { return !widgetsBuilt; }
  Impl* impl() override { return &logic; }
  HeadlessImpl logic;
  bool widgetsBuilt = false;
};

// A master and one further camera set with the given sync frames.
class CamerasWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master = add("master", 30.0f, 0.0f);
    set = add("set", 60.0f, 5.0f);
    sets.master = master;
    window.logic.cameraSets = &sets;
    window.logic.cameraSet = set;
    window.logic.clientPtr = &client;
  }

  // owned keeps the camera sets alive while sets holds plain pointers to them. The pointers stay
  // valid when the vector grows, because each object has its own allocation.
  CameraSet* add(const char* name, float rate, float start) {
    owned.push_back(std::make_unique<CameraSet>(kCameraSetBlank, name));
    CameraSet* s = owned.back().get();
    s->frameRate = rate;
    s->startTime = start;
    sets.sets.append(s);
    return s;
  }

  // The two frame lists may be shorter than the number of names, which is how missing sync points
  // are tested.
  void syncPoints(std::vector<int> masterFrames, std::vector<int> setFrames, int names) {
    sets.syncPointNames.clear();
    for (int i = 0; i < names; ++i) sets.syncPointNames.append(VtStr("sync"));
    master->syncPointFrames.clear();
    for (int f : masterFrames) master->syncPointFrames.append(f);
    set->syncPointFrames.clear();
    for (int f : setFrames) set->syncPointFrames.append(f);
  }

  // syncTiming with the standard-error trace it wrote.
  std::string syncTiming(bool keepRate) {
    ::testing::internal::CaptureStderr();
    window.logic.syncTiming(keepRate);
    return ::testing::internal::GetCapturedStderr();
  }

  std::vector<std::unique_ptr<CameraSet>> owned;
  CameraSets sets;
  CameraSet* master = nullptr;
  CameraSet* set = nullptr;
  HeadlessWindow window;
  RecordingClient client;
};

TEST_F(CamerasWindowTest, OneSharedSyncPointMovesTheStartTimeOnly) {
  for (bool keepRate : {false, true}) {
    syncPoints({31}, {61}, 1);
    // The first pass moves the start time, so both values are put back before the second.
    set->startTime = 5.0f;
    set->frameRate = 60.0f;
    window.logic.log.clear();
    // The master reaches frame 31 at 30 / 30 = 1 second. The set's frame 61 lies 60 / 60 = 1
    // second after its start, so the start becomes 0. One point says nothing about the rate, so
    // keepRate makes no difference.
    EXPECT_EQ("Frame 61, time 1\n", syncTiming(keepRate));
    EXPECT_FLOAT_EQ(0.0f, set->startTime) << keepRate;
    EXPECT_EQ(60.0f, set->frameRate) << keepRate;
    EXPECT_EQ(std::vector<std::string>{"updateCameraSetFields"}, window.logic.log);
  }
}

TEST_F(CamerasWindowTest, TwoSharedSyncPointsFitRateAndStart) {
  syncPoints({31, 91}, {61, 181}, 2);  // master times 1 and 3
  // A wrong rate to start from. The fit gives (181 - 61) / (3 - 1) = 60 frames a second, and the
  // start is 1 - 60 / 60 = 0.
  set->frameRate = 25.0f;
  EXPECT_EQ("Frame 61, time 1\nFrame 181, time 3\nt=1 test_t=1\nt=3 test_t=3\n", syncTiming(false));
  EXPECT_FLOAT_EQ(60.0f, set->frameRate);
  EXPECT_NEAR(0.0f, set->startTime, 1e-6);

  // With the rate kept, the start time is the least-squares line at the
  // set's own slope: mean time 2 at mean frame 121, so 2 - 120 / 50.
  set->frameRate = 50.0f;
  set->startTime = 9.0f;
  syncTiming(true);
  EXPECT_EQ(50.0f, set->frameRate);
  EXPECT_NEAR(-0.4f, set->startTime, 1e-6);
}

TEST_F(CamerasWindowTest, SyncPointsSetInOneCameraSetOnlyAreIgnored) {
  // Index 0 and 2 unset in the set, 1 and 3 unset in the master, 3 and 4
  // past the end of the set's list.
  syncPoints({31, 0, 61, 0, 91}, {0, 61, 0}, 5);
  EXPECT_EQ("", syncTiming(false));
  EXPECT_EQ(5.0f, set->startTime);
  EXPECT_EQ(60.0f, set->frameRate);
  // The fields are updated even though no point was shared and nothing changed.
  EXPECT_EQ(std::vector<std::string>{"updateCameraSetFields"}, window.logic.log);

  syncPoints({31, 0, 91}, {0, 61, 121}, 3);  // index 2 alone is shared
  EXPECT_EQ("Frame 121, time 3\n", syncTiming(false));
  // The master's frame 91 is at 3 seconds and the set's frame 121 lies 120 / 60 = 2 seconds after
  // its start, so the start is 1.
  EXPECT_FLOAT_EQ(1.0f, set->startTime);
  EXPECT_EQ(60.0f, set->frameRate);
}

TEST_F(CamerasWindowTest, TheMasterIsNeverFittedButItsRateCanBeCommitted) {
  syncPoints({31, 91}, {61, 181}, 2);
  window.logic.cameraSet = master;
  EXPECT_TRUE(window.logic.isMasterSelected());
  EXPECT_EQ("", syncTiming(false));
  // For the master syncTiming returns before doing anything, so not even the fields are updated.
  EXPECT_TRUE(window.logic.log.empty());
  EXPECT_EQ(30.0f, master->frameRate);

  // There is no start entry, so committing changes the rate and leaves the start time at 0.
  window.logic.rateEntry = 25.0f;
  ::testing::internal::CaptureStderr();
  window.logic.commitTiming(true);
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
  EXPECT_EQ(25.0f, master->frameRate);
  EXPECT_EQ(0.0f, master->startTime);
  EXPECT_EQ((std::vector<std::string>{"updateCameraSetFields"}), window.logic.log);
  EXPECT_EQ((std::vector<std::string>{"camerasChanged"}), client.log);
}

TEST_F(CamerasWindowTest, CommittingTheRateRefitsTheStartTimeAndTellsTheClientOnce) {
  syncPoints({31, 91}, {61, 181}, 2);
  window.logic.startEntry = 7.0f;
  window.logic.rateEntry = 50.0f;
  ::testing::internal::CaptureStderr();
  window.logic.commitTiming(true);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(50.0f, set->frameRate);
  // The entered 7 is overwritten: the refit runs after both entries are stored and gives 2 - 120 /
  // 50 = -0.4.
  EXPECT_NEAR(-0.4f, set->startTime, 1e-6);  // refitted at the new rate
  // The refit and the commit each update the fields, but the client is told once.
  EXPECT_EQ((std::vector<std::string>{"updateCameraSetFields", "updateCameraSetFields"}), window.logic.log);
  EXPECT_EQ((std::vector<std::string>{"camerasChanged"}), client.log);

  window.logic.log.clear();
  client.log.clear();
  ::testing::internal::CaptureStderr();
  window.logic.commitTiming(false);
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
  EXPECT_EQ(7.0f, set->startTime);  // as entered, no refit
  EXPECT_EQ((std::vector<std::string>{"updateCameraSetFields"}), window.logic.log);
  EXPECT_EQ((std::vector<std::string>{"camerasChanged"}), client.log);
}

TEST_F(CamerasWindowTest, EntriesThatDoNotParseLeaveTheirValuesAlone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    std::optional<float> start, rate;
    float expectedStart, expectedRate;
  } cases[] = {
      {std::nullopt, 24.0f, 5.0f, 24.0f},                             // unparsable start, rate still applied
      {2.0f, std::nullopt, 2.0f, 60.0f},  {2.0f, 0.0f, 2.0f, 60.0f},  // a rate frameToTime cannot divide by
      {2.0f, -30.0f, 2.0f, 60.0f},        {2.0f, nan, 2.0f, 60.0f},  {inf, inf, 5.0f, 60.0f},
  };
  // Each entry is judged on its own, so a refused start does not stop a good rate, nor the
  // reverse. The placement is applied in every case.
  for (const Case& c : cases) {
    set->startTime = 5.0f;
    set->frameRate = 60.0f;
    window.logic.startEntry = c.start;
    window.logic.rateEntry = c.rate;
    window.logic.placementEntry = std::vector<float>{1, 2, 3, 10, 20, 30};
    window.logic.applyTimingAndPlacement();
    EXPECT_EQ(c.expectedStart, set->startTime);
    EXPECT_EQ(c.expectedRate, set->frameRate);
    EXPECT_EQ(30.0f, set->placement[5]);
  }

  // With no placement to read, the six numbers stored before must stay.
  window.logic.placementEntry.reset();
  window.logic.applyTimingAndPlacement();
  const float expected[6] = {1, 2, 3, 10, 20, 30};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(expected[i], set->placement[i]);
}

TEST_F(CamerasWindowTest, AnOpenOrWrongSlopeKeepsTheRate) {
  // All shared frames equal: the rate stays, the start time is fitted at it.
  syncPoints({31, 91}, {61, 61}, 2);
  syncTiming(false);
  EXPECT_EQ(60.0f, set->frameRate);
  // The mean time is 2, and frame 61 lies 60 / 60 = 1 second after the start. Equal frames give no
  // spread to divide by, hence also the check for a finite result.
  EXPECT_NEAR(2.0f - 1.0f, set->startTime, 1e-6);
  EXPECT_TRUE(std::isfinite(set->startTime));

  // Later frames at earlier times: no rate above 0 fits, nothing changes.
  syncPoints({31, 91}, {181, 61}, 2);
  // Frame 181 at 1 second and frame 61 at 3 seconds would give a rate of -60. The fit is dropped
  // as a whole, so the start time stays as well.
  set->startTime = 5.0f;
  syncTiming(false);
  EXPECT_EQ(60.0f, set->frameRate);
  EXPECT_EQ(5.0f, set->startTime);

  // A stored rate of 0 gives no slope to keep.
  syncPoints({31}, {61}, 1);
  set->frameRate = 0.0f;
  syncTiming(true);
  EXPECT_EQ(5.0f, set->startTime);
}

TEST_F(CamerasWindowTest, LateSyncFramesFitPrecisely) {
  // Frames near 18,000 of a 59.94 set against a 29.97 master: the master's
  // frames 9000 and 9050 are the set's 18000 and 18100, one set frame early.
  master->frameRate = 29.97f;
  // Rate and start are both set wrong, so the expected values can only come from the fit.
  set->frameRate = 30.0f;
  set->startTime = 7.0f;
  syncPoints({9000, 9050}, {18000, 18100}, 2);
  syncTiming(false);
  EXPECT_NEAR(1.0, set->frameRate / 59.94, 1e-4);
  // The master's frame 9000 is at 8999 / 29.97 = 17998 / 59.94 seconds, while the set's frame
  // 18000 lies 17999 / 59.94 after its start. The difference is one set frame.
  const double expectedStart = -1.0 / 59.94;
  // The stricter of the two checks: some 300 seconds in, a relative rate error of 1e-4 would move
  // the start by 0.03 seconds, while half a frame is about 0.008.
  EXPECT_NEAR(expectedStart, set->startTime, 0.5 / 59.94);
}

TEST_F(CamerasWindowTest, ControllerCallsForwardToTheHooks) {
  // The pointer is stored even without widgets; only the refresh is left out.
  window.setCameraSets(&sets);  // no widgets yet: no refresh
  EXPECT_TRUE(window.logic.log.empty());
  EXPECT_EQ(&sets, window.logic.cameraSets);
  window.widgetsBuilt = true;
  window.setCameraSets(&sets);
  EXPECT_EQ(std::vector<std::string>{"refreshCameraSetList"}, window.logic.log);

  window.selectCameraSet(master);
  EXPECT_EQ(master, window.logic.selected);
  window.logic.modelCount = 3;
  EXPECT_EQ(3, window.fillCameraSetContents(set));
  EXPECT_EQ((std::vector<std::string>{"refreshCameraSetList", "selectCameraSet", "fillCameraSetContents"}),
            window.logic.log);

  EXPECT_EQ(master, window.logic.masterCameraSet());
  EXPECT_FALSE(window.logic.isMasterSelected());
  syncPoints({31}, {61, 62}, 2);
  // The index starts at 0. An index past the end of that set's own list, or a negative one, gives
  // 0, the same as a sync point that is not set, so callers need no range check of their own.
  EXPECT_EQ(62, window.logic.syncFrame(set, 1));
  EXPECT_EQ(0, window.logic.syncFrame(set, 2));
  EXPECT_EQ(0, window.logic.syncFrame(master, 1));
  EXPECT_EQ(0, window.logic.syncFrame(set, -1));
}

}  // namespace
