// Bringing the views in line with the model, headless: the scene frame, the
// frame scale, the marks, the dialogs' open flags and the tracker settings.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "app/tests/FakeMainWindow.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using Calls = std::vector<std::string>;

// Drives the window's view updates through a fake main window that records the name of each hook
// called and the last values passed to it. Tests put a camera set in place with take(), change the
// times, flags or selection that matter, call one update method, and then read the recorded calls
// or the window's own fields. Calls pile up in one list, so a test that compares the list after
// some setup clears it first. The fixture is built anew for each test, so no state passes between
// tests.
class Views : public ::testing::Test {
 protected:
  CameraSet* take(int first, int last, float rate = 30.0f, float start = 0.0f) {
    CameraSet* s = c._createCameraSet(kCameraSetTake, "take");
    s->take.firstFrame = first;
    s->take.lastFrame = last;
    s->frameRate = rate;
    s->startTime = start;
    s->channelNames.append(VtStr("cam1"));
    c.cameraSets.current = s;
    return s;
  }
  pvtest::FakeMainWindow c;
};

TEST_F(Views, FrameScaleFollowsTheCurrentSet) {
  using R = MainWindow::Impl::FrameRange;
  // cameraIndex and haveSet choose the input; the other fields are what the update must hand to
  // the frame scale.
  struct Case {
    int first, last, cameraIndex;
    bool haveSet;
    R range, view;
    int frame;
    bool sensitive;
  };
  // Frame 7 is asked for each time. A one-frame set 9..9 widens to 9..10 so the scale has a
  // length, moves the frame to 9 and greys the scale out. Without a camera or a current set the
  // range falls back to 0..1, and 7 passes through unclamped.
  const Case cases[] = {
      {1, 300, 0, true, R(1, 300), R(1, 300), 7, true},
      {9, 9, 0, true, R(9, 10), R(9, 10), 9, false},
      {1, 300, -1, true, R(0, 1), R(0, 1), 7, false},
      {1, 300, 0, false, R(0, 1), R(0, 1), 7, false},
  };
  for (const Case& k : cases) {
    c._removeAllCameraSets();
    CameraSet* s = take(k.first, k.last);
    s->currentCamera = k.cameraIndex;
    if (!k.haveSet) c.cameraSets.current = nullptr;
    // Cleared after the setup, so that the exact comparison below sees only what the update itself
    // calls.
    c.clearCalls();
    c._updateFrameScale(7);
    EXPECT_EQ(c.calls, (Calls{"setFrameScaleRange", "setFrameScaleSensitive"}));
    EXPECT_EQ(c.lastRange, k.range) << k.first << ".." << k.last;
    EXPECT_EQ(c.lastViewRange, k.view) << k.first << ".." << k.last;
    EXPECT_EQ(c.lastFrame, k.frame);
    EXPECT_EQ(c.lastSensitive, k.sensitive);
  }
}

TEST_F(Views, ViewRangeFromTheViewTimes) {
  CameraSet* s = take(1, 300);
  // An unbounded view is cut to the set's own frames instead of being converted to huge frame
  // numbers.
  c.viewStartTime = -DBL_MAX;
  c.viewEndTime = DBL_MAX;
  ASSERT_FALSE(c._viewFrameRange().isNull());
  EXPECT_EQ(c._viewFrameRange().value(), MainWindow::Impl::FrameRange(1, 300));
  // Frame 1 lies at the start time, so 9.2 frame lengths later is frame 10.2; the start goes down
  // to 10 and the end at 19.7 goes up to 20.
  c.viewStartTime = s->frameToTime(1) + 9.2 / 30;  // frame 10.2
  c.viewEndTime = s->frameToTime(1) + 18.7 / 30;   // frame 19.7
  EXPECT_EQ(c._viewFrameRange().value(), MainWindow::Impl::FrameRange(10, 20));
  c.viewStartTime = 5.0;
  c.viewEndTime = 1.0;
  EXPECT_TRUE(c._viewFrameRange().isNull());
  // NaN makes ordered comparisons false, so it is tried apart from the reversed view above; it too
  // must give null, not a range.
  c.viewStartTime = NAN;
  EXPECT_TRUE(c._viewFrameRange().isNull());
}

TEST_F(Views, MarksOnTheWholeRange) {
  take(5, 50, 25.0f, 1.0f);
  // Frame f lies at start + (f - 1) / rate: 1 + 4/25 = 1.16 for frame 5 and 1 + 49/25 = 2.96 for
  // frame 50.
  c._setMarksToFrameRange();
  EXPECT_NEAR(c.firstMarkTime, 1.16, 1e-6);
  EXPECT_NEAR(c.lastMarkTime, 2.96, 1e-6);
  c.cameraSets.current = nullptr;
  // A value no earlier step produced, so that it shows the marks stay untouched when there is no
  // current set.
  c.firstMarkTime = 0.25;
  c._setMarksToFrameRange();
  EXPECT_DOUBLE_EQ(c.firstMarkTime, 0.25);
}

TEST_F(Views, WindowOpenFlagsInTheirOrder) {
  c.camerasWindowWasOpenResult = true;
  c.keyFramesWindowWasOpenResult = true;
  c._applyWindowOpenFlags();
  EXPECT_EQ(c.calls,
            (Calls{"threeDWindowWasOpen", "setThreeDWindowVisible", "camerasWindowWasOpen",
                   "setCamerasWindowVisible", "markerWindowWasOpen", "setMarkerWindowVisible",
                   "variablesWindowWasOpen", "setVariablesWindowVisible", "setupWindowWasOpen",
                   "problemSetupWindow", "trackingWindowWasOpen", "trackingWindow", "keyFramesWindowWasOpen",
                   "setKeyFramesWindowVisible", "colorCubeWindowWasOpen", "setColorCubeWindowVisible"}));
  // A tracking window never made is made on first show, not on hide.
  c.clearCalls();
  c._showTrackingWindow(true);
  EXPECT_EQ(c.callCount("createTrackingWindow"), 1);
  c.clearCalls();
  c._showTrackingWindow(false);
  EXPECT_EQ(c.callCount("createTrackingWindow"), 0);
}

TEST_F(Views, TrackerSettingsOfTheSelectedMarkers) {
  CameraSet* s = take(1, 10);
  // With no marker selected the defaults are reported, and none of the values is null.
  MainWindow::Impl::SelectedTrackerSettings d = c._selectedTrackerSettings();
  EXPECT_FLOAT_EQ(d.maxError.value(), 0.01f);
  EXPECT_EQ(d.normalization.value(), 1);
  EXPECT_EQ(d.adaptivePercent.value(), 0);
  EXPECT_EQ(d.searchExtension.value(), 10);
  for (int id : {3, 4}) {
    ImageTracker& t = s->imageTrackers[id];
    t.usesDefaultSettings = false;
    // Differing errors have no common value and come back null, while the percents 10 and 15 are
    // averaged to 12.5 and rounded to 13. Settings on which both trackers agree are returned as
    // they are.
    t.maxError = id == 3 ? 0.01f : 0.02f;
    t.adaptivePercent = id == 3 ? 10 : 15;
    t.preprocessing = 2;
    t.searchExtension = 8;
  }
  VtDArray<int> markers;
  markers.append(3);
  markers.append(4);
  c._setSelectedMarkers(markers);
  const MainWindow::Impl::SelectedTrackerSettings m = c._selectedTrackerSettings();
  EXPECT_TRUE(m.maxError.isNull());
  EXPECT_EQ(m.adaptivePercent.value(), 13);
  EXPECT_EQ(m.normalization.value(), 2);
  EXPECT_EQ(m.searchExtension.value(), 8);
}

TEST_F(Views, SceneFrameFromTheMaster) {
  CameraSet* master = take(1, 100, 30.0f, 0.0f);
  c.clearCalls();
  // A current set alone is not enough: until a master is named the update returns false and calls
  // no hook.
  EXPECT_FALSE(c._updateSceneFrame());
  EXPECT_TRUE(c.calls.empty());
  CameraSet* other = take(1, 100, 25.0f, 0.5f);
  c._setMasterCameraSet(master);
  c.clearCalls();
  // 0.5 + 15/25 = 1.1 s, which on the master's 30 frames a second from 0 s is frame 1 + 33 = 34.
  other->currentFrame = 16;  // 1.1 s
  EXPECT_TRUE(c._updateSceneFrame());
  EXPECT_EQ(c.sceneFrameResult, 34);
  for (const char* hook : {"setThreeDSceneFrame", "refreshCamerasWindow", "setAnalyzeManagerFromMotion",
                           "refreshVariablesWindow"})
    EXPECT_EQ(c.callCount(hook), 1) << hook;
  // A set that starts before the master gives a scene frame below 1, which
  // the later steps take as a frame without data.
  other->startTime = -10.0f;
  // Frame 1 now lies at -10 s, that is 1 - 300 = -299 on the master.
  other->currentFrame = 1;
  EXPECT_TRUE(c._updateSceneFrame());
  EXPECT_LT(c.sceneFrameResult, 1);
  EXPECT_EQ(c.combinedFrame.cameraCount(), 0);
  EXPECT_FALSE(c.analysisFrameLoaded);
}

}  // namespace
