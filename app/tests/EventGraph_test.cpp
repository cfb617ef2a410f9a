// The controller's event graph and its camera-set selection, headless: the
// transaction's trace gives the events handled, in order.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/FakeMainWindow.h"
#include "animation/VagAnim.h"
#include "media/VgVideoObject.h"

namespace {

using Names = std::vector<std::string>;

// The events a transaction handles while `run` posts into it.
template <class F>
Names handled(F run) {
  // Capture has to start before the transaction exists, because the trace goes to stderr. The
  // inner block then ends the transaction before the text is read, so events handled as it closes
  // are included.
  testing::internal::CaptureStderr();
  {
    Transaction t;
    t.setTrace(true);
    run(t);
  }
  std::istringstream lines(testing::internal::GetCapturedStderr());
  Names names;
  // A line counts only when it begins with this prefix, which drops other output on stderr.
  // "Handling event Redraw2DView" loses its first 15 characters and gives "Redraw2DView".
  const std::string prefix = "Handling event ";
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) == 0) names.push_back(line.substr(prefix.size()));
  return names;
}

// A controller with one take set of 100 frames (current, master) and a
// motion frame for every scene frame.
class Controller : public ::testing::Test {
 protected:
  // The set has 30 frames a second, starts at 0 s and has frames 1 to 100 and two cameras. The
  // motion answer must be true here, or PredictedPositionsChanged would be missing from the full
  // chain.
  void SetUp() override {
    set = take("a", 30.0f, 0.0f, 1, 100, 2);
    c.cameraSets.current = set;
    c._setMasterCameraSet(set);
    c.setAnalyzeManagerFromMotionResult = true;
  }
  // Makes a take set without reading a file: the frame range is written straight into the take.
  // The channel names are all the same, as the tests use only how many there are.
  CameraSet* take(const char* name, float rate, float start, int first, int last, int cameras) {
    CameraSet* s = c._createCameraSet(kCameraSetTake, name);
    s->frameRate = rate;
    s->startTime = start;
    s->take.firstFrame = first;
    s->take.lastFrame = last;
    for (int i = 0; i < cameras; ++i) s->channelNames.append(VtStr("cam"));
    s->currentCamera = 0;
    return s;
  }
  pvtest::FakeMainWindow c;
  CameraSet* set = nullptr;
};

// The 14 events that follow a change of the current frame, in handling order. The two redraws and
// the frame-scale event come from the wiring in FakeMainWindow, so a change there changes this
// list too.
const Names kFrameChain = {"CurrentFrameIdChanged",
                           "UpdateSelectedGlob",
                           "SelectedGlobChanged",
                           "UpdateSceneCurrentFrame",
                           "SceneCurrentFrameChanged",
                           "UpdatePredictedPositionsEvent",
                           "PredictedPositionsChanged",
                           "UpdateBackgroundImage",
                           "BackgroundImageChanged",
                           "UpdateTemplateTransform",
                           "TemplateTransformChanged",
                           "Redraw2DView",
                           "Redraw3DView",
                           "UpdateFrameScaleValueEvent"};

// Returns the list without the dropped names and keeps the order of the rest. A dropped name that
// is not in the list has no effect.
Names without(Names names, const Names& dropped) {
  Names out;
  for (const std::string& n : names)
    if (std::find(dropped.begin(), dropped.end(), n) == dropped.end()) out.push_back(n);
  return out;
}

TEST_F(Controller, CurrentFrameChangeRunsTheWholeChainInOrder) {
  EXPECT_EQ(handled([&](Transaction& t) { c.postCurrentFrameIdChanged(t); }), kFrameChain);
  // Posted twice, handled once.
  EXPECT_EQ(handled([&](Transaction& t) {
              c.postCurrentFrameIdChanged(t);
              c.postCurrentFrameIdChanged(t);
            }),
            kFrameChain);
  // With no motion for the frame the prediction step still runs, but it does not announce new
  // positions and no analysis frame counts as loaded.
  c.setAnalyzeManagerFromMotionResult = false;
  EXPECT_EQ(handled([&](Transaction& t) { c.postCurrentFrameIdChanged(t); }),
            without(kFrameChain, {"PredictedPositionsChanged"}));
  EXPECT_FALSE(c.analysisFrameLoaded);
  // Without a master set the scene frame is updated but not announced, so the prediction events
  // that follow from it vanish. The redraws stay, because other events in the chain lead to them
  // as well.
  c._setMasterCameraSet(nullptr);
  EXPECT_EQ(handled([&](Transaction& t) { c.postCurrentFrameIdChanged(t); }),
            without(kFrameChain, {"SceneCurrentFrameChanged", "UpdatePredictedPositionsEvent",
                                  "PredictedPositionsChanged"}));
}

// Two events of the play controls come before the 14 of the frame chain, which makes sixteen. The
// fake's handler takes the frame number from the current set, so the 7 written here must come
// through unchanged.
TEST_F(Controller, PlayControlsFrameChangeHandlesSixteenEventsWithOneRedrawEach) {
  Names expected = {"PlayControlsFrameChanged", "UpdateCurrentFrameIdFromPlayControls"};
  expected.insert(expected.end(), kFrameChain.begin(), kFrameChain.end());
  set->currentFrame = 7;
  EXPECT_EQ(handled([&](Transaction& t) { t.post(c.playControlsFrameChanged); }), expected);
  EXPECT_EQ(set->currentFrame, 7);
  EXPECT_EQ(c.callCount("setSceneFrame"), 1);
}

// In the fake, redraw2DView depends on updateSelectedGlob, yet the first list has no redraw. A
// dependency alone fixes the order; an event is handled only if it is posted. In the second case
// the redraw is posted first and still handled last.
TEST_F(Controller, SelectionEventsAndTheRedrawOnlyWhenPosted) {
  const Names four = {"UpdateSelectedGlob", "SelectedGlobChanged", "MaybeUpdateTrackingTemplates",
                      "TrackingTemplatesChanged"};
  EXPECT_EQ(handled([&](Transaction& t) {
              c.postMaybeUpdateTrackingTemplates(t);
              c.postUpdateSelectedGlob(t);
            }),
            four);
  Names five = four;
  five.push_back("Redraw2DView");
  EXPECT_EQ(handled([&](Transaction& t) {
              c.postRedraw2DView(t);
              c.postUpdateSelectedGlob(t);
              c.postMaybeUpdateTrackingTemplates(t);
            }),
            five);
}

// The order of posting must not matter: the solver is set up again before anything is predicted,
// and the prediction runs once. Both redraws follow without being posted here.
TEST_F(Controller, ReconfigureAndPredictInEitherOrderSkipTheMeasuredPositions) {
  const Names expected = {"ReconfigureAnalyzeManager", "UpdatePredictedPositionsEvent",
                          "PredictedPositionsChanged", "Redraw2DView", "Redraw3DView"};
  EXPECT_EQ(handled([&](Transaction& t) {
              c.postReconfigureAnalyzeManager(t);
              c.postUpdatePredictedPositions(t);
            }),
            expected);
  EXPECT_EQ(handled([&](Transaction& t) {
              c.postUpdatePredictedPositions(t);
              c.postReconfigureAnalyzeManager(t);
            }),
            expected);
}

TEST_F(Controller, SelectedGlobFollowsTheSelectedMarkersAndShowsItsId) {
  GlobIdData& ids = *set->globIds.data;
  // A record for frame 5 and camera number 1 with room for three globs. Glob 0 is marker 4 and
  // glob 2 is marker 9; the current frame must be 5 for the record to be found.
  VhGIDFrameCam* record = ids.newFrameCam(5, 1, 3);
  record->ids[0] = 4;
  record->ids[2] = 9;
  set->currentFrame = 5;
  // Only the marker is selected here. Handling the event has to turn marker 9 into glob index 2.
  c._selectMarker(9);
  handled([&](Transaction& t) { c.postUpdateSelectedGlob(t); });
  EXPECT_EQ(c.selectedGlobs.count(), 1);
  EXPECT_EQ(c.selectedGlobs[0], 2);
  EXPECT_EQ(c._selectedGlob(), 2);
  EXPECT_EQ(c._globIdOf(2), 9);
  EXPECT_EQ(c.callCount("setGlobIdEditable"), 1);
  // Without a current set nothing stays selected, and the change is posted.
  c.cameraSets.current = nullptr;
  EXPECT_EQ(handled([&](Transaction& t) { c.postUpdateSelectedGlob(t); }),
            (Names{"UpdateSelectedGlob", "SelectedGlobChanged"}));
  EXPECT_EQ(c.selectedGlobs.count(), 0);
}

// Frame 31 at 30 a second is 1.0 s. The other set starts at 0.5 s with 25 a second, so 1 + 0.5 *
// 25 = 13.5, which becomes frame 14. The mouse mode goes from 6 back to 1.
TEST_F(Controller, SwitchingSetsKeepsTheTimeAndResetsTheMode) {
  CameraSet* other = take("b", 25.0f, 0.5f, 1, 40, 1);
  set->currentFrame = 31;  // 1.0 s
  c.mouseMode = 6;
  c.clearCalls();
  c._selectCameraSetAndCamera(other, 0);
  EXPECT_EQ(other->currentFrame, 14);
  EXPECT_EQ(c.cameraSets.current, other);
  EXPECT_EQ(c.mouseMode, 1);
  for (const char* hook :
       {"attachRotateHandle", "attachTranslateHandle", "updateMouseModeMenu", "showMarks",
        "updateFrameScaleMarks", "setFrameScaleRange", "redraw2DViewNow", "redraw3DViewNow"})
    EXPECT_EQ(c.callCount(hook), 1) << hook;
  // What its own transaction handled: the scene frame and the selected glob.
  EXPECT_EQ(c.callCount("setSceneFrame"), 1);
  EXPECT_EQ(c.callCount("setGlobIdEditable"), 1);
  // Clamped at both ends of the new set's range.
  set->currentFrame = 100;
  // Switching back also carries the time over: frame 14 of the other set is 0.5 + 13 / 25 = 1.02
  // s, about frame 32 here. That replaces the 100 just written, so it is written again below.
  c._selectCameraSetAndCamera(set, 0);
  set->currentFrame = 100;  // 3.3 s: beyond b's 40 frames
  // 99 / 30 = 3.3 s would be frame 1 + 2.8 * 25 = 71 of the other set, so it stops at the last
  // frame, 40.
  c._selectCameraSetAndCamera(other, 0);
  EXPECT_EQ(other->currentFrame, 40);
  // Frame 1 now lies at -10 s, far before the other set's start at 0.5 s, so the result stops at
  // its first frame.
  set->startTime = -10.0f;
  set->currentFrame = 1;
  // Written directly instead of through a switch, since a switch would replace the current frame
  // set just above.
  c.cameraSets.current = set;
  c._selectCameraSetAndCamera(other, 0);
  EXPECT_EQ(other->currentFrame, 1);
}

// At one frame a second from 0 s, time t is frame position t + 1, which is why the calls pass f -
// 1. At 5.5 mode 2 gives 5 and the others 6. Within 0.0005 of frame 5 each mode gives 5: mode 2
// does not drop 4.9995 to 4, nor does mode 1 lift 5.0005 to 6.
TEST_F(Controller, FrameAtTimeModes) {
  set->frameRate = 1.0f;
  set->startTime = 0.0f;
  struct Case {
    float f;
    int mode1, mode2, mode3;
  };
  for (const Case& k : {Case{4.9995f, 5, 5, 5}, Case{5.0005f, 5, 5, 5}, Case{5.5f, 6, 5, 6}}) {
    EXPECT_EQ(c._frameAtTime(set, 1, k.f - 1), k.mode1) << k.f;
    EXPECT_EQ(c._frameAtTime(set, 2, k.f - 1), k.mode2) << k.f;
    EXPECT_EQ(c._frameAtTime(set, 3, k.f - 1), k.mode3) << k.f;
    // A mode number outside 1 to 3 behaves like mode 3.
    EXPECT_EQ(c._frameAtTime(set, 7, k.f - 1), k.mode3) << k.f;
  }
  // Converting a float beyond the range of int is undefined in C++, so such times must end at the
  // int limits and NaN at frame 1. The clamped form then cuts to the set's own range, here 100.
  EXPECT_EQ(c._frameAtTime(set, 3, 1e20f), INT_MAX);
  EXPECT_EQ(c._frameAtTime(set, 3, -1e20f), INT_MIN);
  EXPECT_EQ(c._frameAtTime(set, 3, NAN), 1);
  EXPECT_EQ(c._clampedFrameAtTime(set, 3, 1e20f), 100);
}

TEST_F(Controller, FrameRangesOfTimesAndFrameChoices) {
  // A start later than the end gives no range at all, while the widest possible times are cut to
  // the set's frames 1 to 100.
  EXPECT_TRUE(c._frameRangeOfTimes(2.0, 1.0, set).isNull());
  VtNullable<MainWindow::Impl::FrameRange> all = c._frameRangeOfTimes(-DBL_MAX, DBL_MAX, set);
  ASSERT_FALSE(all.isNull());
  EXPECT_EQ(all.value(), MainWindow::Impl::FrameRange(1, 100));
  // No marks: the extremes cover the whole range; reversed marks give none.
  EXPECT_EQ(c._framesOf(set, 3).count(), 100);
  c._setMarkTimes(2.0, 1.0);
  EXPECT_EQ(c._framesOf(set, 3).count(), 0);
  // Both ends count, so marks on frames 10 and 12 give 10, 11 and 12. The way from frames to times
  // and back must not lose an end through rounding.
  c._markTimesFromFrames(10, 12);
  EXPECT_EQ(c._framesOf(set, 3).count(), 3);
  // Choice 4 takes the whole range whatever the marks are. Choice 2 below takes the key frames and
  // choice 1 the current frame alone.
  EXPECT_EQ(c._framesOf(set, 4).count(), 100);
  c.keyFrames.append(4);
  c.keyFrames.append(8);
  EXPECT_EQ(c._framesOf(set, 2).count(), 2);
  set->currentFrame = 33;
  VtDArray<int> current = c._framesOf(set, 1);
  ASSERT_EQ(current.count(), 1);
  EXPECT_EQ(current[0], 33);
}

// Numbers start at 1 and run on through the sets in the order they were made: 1 and 2 for the
// fixture's set, 3 for the next, 4 to 6 for the last. Number 5 is therefore index 1 of the last
// set.
TEST_F(Controller, CameraNumbersAcrossSets) {
  CameraSet* one = take("b", 30, 0, 1, 10, 1);
  CameraSet* three = take("c", 30, 0, 1, 10, 3);
  EXPECT_EQ(c._globalCameraNumber(set, 0), 1);
  EXPECT_EQ(c._globalCameraNumber(set, 1), 2);
  EXPECT_EQ(c._globalCameraNumber(one, 0), 3);
  EXPECT_EQ(c._globalCameraNumber(three, 2), 6);
  EXPECT_EQ(c._totalCameraCount(), 6);
  int index = -1;
  EXPECT_EQ(c._cameraOfNumber(5, index), three);
  EXPECT_EQ(index, 1);
  // A number past the last camera gives null and also puts the index back to 0, so no stale index
  // remains.
  EXPECT_EQ(c._cameraOfNumber(7, index), nullptr);
  EXPECT_EQ(index, 0);
  // A set the controller does not hold is numbered as if it came after all the others: 6 cameras,
  // then 7.
  CameraSet outside(kCameraSetTake, "x");
  EXPECT_EQ(c._globalCameraNumber(&outside, 0), 7);
}

TEST_F(Controller, TrackerSettingsFollowTheDefaultsUntilATrackerHasItsOwn) {
  const MainWindow::Impl::TrackerSettings d = c._imageTrackerSettings(3, set);
  EXPECT_FLOAT_EQ(d.maxError, 0.01f);
  EXPECT_EQ(d.normalization, 1);
  EXPECT_EQ(d.adaptivePercent, 0);
  EXPECT_EQ(d.searchExtension, 10);
  // Marker 3 is glob 0 of the current frame.
  set->currentFrame = 2;
  set->globIds.data->newFrameCam(2, 1, 1)->ids[0] = 3;
  c.selectedGlobs.append(0);
  c.setTemplateWhenSelected(false);
  ImageTracker* t = c._imageTracker(3);
  ASSERT_NE(t, nullptr);
  // Written straight into the tracker. From here marker 3 answers with 0.5 and 4 in place of the
  // defaults 0.01 and 10.
  t->maxError = 0.5f;
  t->searchExtension = 4;
  EXPECT_FLOAT_EQ(c._imageTrackerSettings(3, set).maxError, 0.5f);
  EXPECT_EQ(c._searchExtension(3, set), 4);
  EXPECT_FALSE(c._setsTemplateWhenSelected(3, set));
  // Settings go to the trackers of the selected markers.
  c._selectMarker(3);
  // The setter writes to the selected marker's tracker and to the controller's own value, so both
  // are checked.
  c.setAdaptivePercent(25);
  EXPECT_EQ(t->adaptivePercent, 25);
  EXPECT_EQ(c.trackingAdaptivePercent, 25);
  // The radius is the last argument, while the error limit comes from the tracker of marker 3.
  const MainWindow::Impl::SearchRegion r = c._makeTrackTarget(10, 20, 3, set, 7);
  EXPECT_FLOAT_EQ(r.radius, 7);
  EXPECT_FLOAT_EQ(r.one, 1);
  EXPECT_FLOAT_EQ(r.maxError, 0.5f);
}

TEST_F(Controller, SearchExtensionRedrawsOnlyWhenARadiusIsShown) {
  c.clearCalls();
  c.setSearchExtension(12);
  EXPECT_EQ(c.callCount("postRedraw2DView"), 0);
  EXPECT_EQ(c.trackingSearchExtension, 12);
  // One toggle that is on is enough. The new value is stored in both cases; only the redraw
  // depends on the toggles.
  c.showSearchRadius[4] = true;
  c.setSearchExtension(13);
  EXPECT_EQ(c.callCount("postRedraw2DView"), 1);
}

// Counts its own destruction.
class CountedMovie : public VgSeekableVideo {
 public:
  // The counter belongs to the test and must outlive the movie, because the destructor writes to
  // it.
  explicit CountedMovie(int* deletions) : deletions(deletions) {}
  ~CountedMovie() override { ++*deletions; }
  uint32_t* image() override { return nullptr; }
  int width() override { return 0; }
  int height() override { return 0; }
  int reserved1() override { return 0; }
  int reserved2() override { return 0; }
  int frameCount() override { return 12; }
  void frameRange(int& first, int& last) override {
    first = 1;
    last = 12;
  }
  void fileNames(VtDArray<VtStr>&) override {}
  bool setFrame(int) override { return true; }
  int* deletions;
};

// Counts its own destruction too.
class CountedAnim : public VagAnim {
 public:
  explicit CountedAnim(int* deletions) : deletions(deletions) {}
  ~CountedAnim() override { ++*deletions; }
  int* deletions;
};

TEST_F(Controller, RemovingSetsFreesTheirMovieAndDrawablesOnceAndClearsWhatPointedAtThem) {
  int deletions = 0, animDeletions = 0;
  CameraSet* movie = c._createCameraSet(kCameraSetMovie, "m.mov");
  // Allocated with new because the camera set owns its movie and drawables and deletes them when
  // it is removed. The counters below show one deletion for each object.
  movie->movie = new CountedMovie(&deletions);
  movie->anims.anims[0] = new CountedAnim(&animDeletions);
  movie->anims.anims[1] = new CountedAnim(&animDeletions);
  // Placing the set places both drawables.
  setCameraSetTranslationRotation(c.cameraSets, *movie, VtPoint(1, 2, 3), VtPoint(0, 0, 0));
  // The translation sits in the fourth row of the matrix, so [3][1] is the y value, 2.
  EXPECT_FLOAT_EQ(movie->anims.anims[1]->transform[3][1], 2);
  EXPECT_EQ(movie->frameRange(), MainWindow::Impl::FrameRange(1, 12));
  c.cameraSets.current = movie;
  c._setMasterCameraSet(movie);
  c.selectedGlobs.append(1);
  c.calibrationPath = "cal.dlt";
  c._removeCameraSet(movie);
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(animDeletions, 2);
  EXPECT_EQ(c.cameraSets.current, nullptr);
  EXPECT_EQ(c.cameraSets.master, nullptr);
  EXPECT_EQ(c.selectedGlobs.count(), 0);
  // The fixture's own set remains.
  EXPECT_EQ(c.cameraSets.sets.count(), 1);
  EXPECT_TRUE(c.calibrationPath.isNull());
  EXPECT_EQ(c.callCount("removeAnimationFromScenes"), 1);
  // A set that is not among them changes nothing.
  CameraSet stray(kCameraSetBlank, "stray");
  c.clearCalls();
  // This set lives on the stack, so removal must look it up by address first and neither free it
  // nor call a hook.
  c._removeCameraSet(&stray);
  EXPECT_EQ(c.cameraSets.sets.count(), 1);
  EXPECT_TRUE(c.calls.empty());
}

// The fake's view has pixels 0 to 639 and 0 to 479. The first and last pixel map exactly to -1 and
// 1, and y is turned over so that the top row is 1.
TEST_F(Controller, ViewNormalizedCoordinates) {
  float nx = 0, ny = 0;
  c._toViewNormalized(0, 0, nx, ny);
  EXPECT_FLOAT_EQ(nx, -1);
  EXPECT_FLOAT_EQ(ny, 1);
  c._toViewNormalized(639, 479, nx, ny);
  EXPECT_FLOAT_EQ(nx, 1);
  EXPECT_FLOAT_EQ(ny, -1);
}

}  // namespace
