// The controller's glob and glob-id operations on hand-built raw data:
// ids kept one per glob, ids moved, globs added and deleted, the selection
// and the glob-id field, reference coordinates, displacement and the walker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/sample/SampleProject.h"
#include "app/sample/SampleScene.h"
#include "app/tests/FakeMainWindow.h"
#include "capture/VhCalibration.h"
#include "capture/VhSearchData.h"
#include "animation/VagAnim.h"
#include "animation/VagGraphicModel.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaGraphicScaling.h"
#include "motion/VaMotion.h"
#include "problem/VhBodyDefData.h"
#include "problem/VhProbDefData.h"
#include "problem/VhSysVarLimits.h"
#include "solver/VpCamera.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "windows/Transaction.h"

namespace {

// Each override calls the base first, so that hook calls still land in the base's record, which
// tests read through calls and callCount. It then keeps the arguments, which a call count alone
// would not show.
class GlobsFake : public pvtest::FakeMainWindow {
 public:
  void setGlobIdText(const VtStr& t) override {
    FakeMainWindow::setGlobIdText(t);
    text = t.chars();
  }
  void setGlobIdEditable(bool e) override {
    FakeMainWindow::setGlobIdEditable(e);
    editable = e;
  }
  // Adds a default point for each id in positionIds behind whatever the base supplies. Listing an
  // id there is enough for the controller to see that marker as having a position; where it lies
  // does not matter to the tests that use it.
  void markerPositions(int frame, VtDArray<VtPoint>& points, VtDArray<int>& ids) override {
    FakeMainWindow::markerPositions(frame, points, ids);
    for (int id : positionIds) {
      points.append(VtPoint());
      ids.append(id);
    }
  }
  void setMarkerPosition(int marker, const VtPoint& point) override {
    FakeMainWindow::setMarkerPosition(marker, point);
    stored.push_back({marker, point});
  }
  // Starts as "?" so that a field never written can be told from one written with an empty text.
  std::string text = "?";
  bool editable = false;
  std::vector<int> positionIds;
  // Marker id and point of each setMarkerPosition call, in call order.
  std::vector<std::pair<int, VtPoint>> stored;
};

// A null record gives an empty vector, the same as a record without globs. Tests that care about
// the difference compare the record with nullptr themselves.
std::vector<int> idsOf(const VhGIDFrameCam* r) {
  std::vector<int> out;
  if (r)
    for (short id : r->ids) out.push_back(id);
  return out;
}

// The x values stand in for the globs' identity: the fixture gives the globs of a camera different
// whole numbers, so exact float comparison shows which ones are left and in what order.
std::vector<float> xsOf(const VhRDCamera* c) {
  std::vector<float> out;
  for (int i = 0; i < c->globs.count(); ++i) out.push_back(c->globs[i].x);
  return out;
}

class Globs : public testing::Test {
 protected:
  // The one set is current and master at once, so calls that fall back on the current set and
  // calls that start from the master reach the same data.
  void SetUp() override {
    set = new CameraSet(kCameraSetRawData, "raw");
    c.cameraSets.sets.append(set);
    c.cameraSets.current = set;
    c.cameraSets.master = set;
    // Frames 1 and 2 of two cameras; camera 1 of frame 1 holds three globs.
    VhRawData& raw = *set->rawData.data;
    // Frame and camera numbers count from 1 while the camera array counts from 0, so cameras[k]
    // holds camera number k + 1.
    for (int f = 1; f <= 2; ++f) {
      VhRDFrame frame;
      frame.number = f;
      frame.setCameraCount(2);
      for (int k = 0; k < 2; ++k) frame.cameras[k] = new VhRDCamera(k + 1);
      raw.addFrame(frame);
    }
    // Pixel count 5, x at 10, 20 and 30, y at 100. Glob index g therefore lies at x = 10 * (g +
    // 1).
    for (int g = 0; g < 3; ++g) camera(1, 1)->globs.append(VhRDGlob{5, float(10 * (g + 1)), 100.0f});
    // Lies 4 to the right of and 4 below frame 1's first glob in image coordinates.
    // DisplacementOverOneStep computes its expected values from this step.
    camera(2, 1)->globs.append(VhRDGlob{5, 14.0f, 104.0f});
    // Has to follow the frames, because the glob-id data takes its size from them. It makes room
    // but no records: record(1, 1) is still null afterwards.
    set->globIds.data->resizeToRawData(raw);
    set->currentFrame = 1;
    // An index from 0, unlike the frame number above: 0 means camera number 1.
    set->currentCamera = 0;
  }
  // Takes a frame number and a camera number, both from 1. The frame must exist, since the pointer
  // is followed unchecked.
  VhRDCamera* camera(int frame, int number) { return set->rawData.data->frame(frame)->cameras[number - 1]; }
  // Also takes the camera number from 1, whereas _setGlobId takes a camera index from 0. Null
  // means that no glob of this frame and camera has been given an id yet.
  VhGIDFrameCam* record(int frame, int number) { return set->globIds.data->record(frame, number); }
  GlobsFake c;
  CameraSet* set = nullptr;
};

TEST_F(Globs, SettingAnIdMovesItWithinTheFrameAndCamera) {
  EXPECT_EQ(record(1, 1), nullptr);
  // The arguments are glob index, id, set, camera index and frame number. Only glob 0 is named,
  // yet the record gets three entries to match the three globs.
  c._setGlobId(0, 7, set, 0, 1);  // the record is made with one 0 per glob
  EXPECT_EQ(idsOf(record(1, 1)), (std::vector<int>{7, 0, 0}));
  // Cleared so that the 1 found below can come only from the next call.
  record(1, 1)->modified = 0;
  // Id 7 sits on glob 0. Giving it to glob 2 must set glob 0 back to 0, turning {7, 0, 0} into {0,
  // 0, 7}; otherwise one marker would have two globs in one picture.
  c._setGlobId(2, 7, set, 0, 1);
  EXPECT_EQ(idsOf(record(1, 1)), (std::vector<int>{0, 0, 7}));
  EXPECT_EQ(record(1, 1)->modified, 1);
  // The third argument here is a camera number from 1, while _globPositionWithId below takes a
  // camera index from 0. Both calls look into camera 1 of frame 1.
  EXPECT_EQ(c._globIndexWithId(7, 1, 1, set), 2);
  EXPECT_EQ(c._globIndexWithId(8, 1, 1, set), -1);
  EXPECT_EQ(c._globIndexWithId(7, 9, 1, set), -1);  // beyond the frame index
  // Without a frame or camera argument the lookup uses the set's current ones, frame 1 and camera
  // index 0.
  EXPECT_EQ(c._globWithId(7), 2);
  const VtNullable<VtPoint2D> p = c._globPositionWithId(7, 1, 0, set);
  ASSERT_FALSE(p.isNull());
  EXPECT_FLOAT_EQ(p.value().x, 30.0f);
  // Camera index 1 is camera number 2, which has no record, so the result is null rather than a
  // point at zero.
  EXPECT_TRUE(c._globPositionWithId(7, 1, 1, set).isNull());
  // Outside the data: nothing changes.
  c._setGlobId(3, 5, set, 0, 1);
  // The refused calls differ in what is out of range: a glob index past the end, a negative glob
  // index, frame 9 and camera index 7.
  c._setGlobId(-1, 5, set, 0, 1);
  c._setGlobId(0, 5, set, 0, 9);
  c._setGlobId(0, 5, set, 7, 1);
  EXPECT_EQ(idsOf(record(1, 1)), (std::vector<int>{0, 0, 7}));
  // A negative camera index and frame 0 mean the current ones.
  c._setGlobId(1, 4, set, -1, 0);
  EXPECT_EQ(idsOf(record(1, 1)), (std::vector<int>{0, 4, 7}));
}

TEST_F(Globs, FirstIdOfASetWithoutGlobIdsMakesThemUnsaved) {
  delete set->globIds.data;
  set->globIds.data = new GlobIdData;
  // Takes the empty data as the saved state. Without this the unsaved state checked at the end
  // could have come from swapping the data object and not from setting the id.
  set->globIds.markSaved();
  EXPECT_TRUE(set->globIds.isUnchangedSinceSaved());
  // The new data has no room for any frame yet, so this call has to size it to the raw data before
  // it can make the record of three entries.
  c._setGlobId(1, 3, set, 0, 1);
  EXPECT_EQ(idsOf(record(1, 1)), (std::vector<int>{0, 3, 0}));
  EXPECT_FALSE(set->globIds.isUnchangedSinceSaved());
}

TEST_F(Globs, AddingAndDeletingKeepIdsWithTheirGlobs) {
  c._setGlobId(1, 11, set, 0, 1);
  c._setGlobId(2, 12, set, 0, 1);
  // The arguments are point, set, camera number and frame; the result is the index of the new
  // glob. Three globs were there, so the new one is 3 and the record grows by a 0 to stay in step.
  EXPECT_EQ(c._addGlob(VtPoint2D(40, 1), set, 1, 1), 3);
  EXPECT_EQ(idsOf(record(1, 1)), (std::vector<int>{0, 11, 12, 0}));
  EXPECT_EQ(c._addGlob(VtPoint2D(50, 1), set, 1, 1), 4);
  c._setGlobId(3, 13, set, 0, 1);
  // Before the call x is 10, 20, 30, 40, 50 with ids 0, 11, 12, 13, 0. Taking out indexes 0 and 2
  // leaves 20, 40, 50 with 11, 13, 0. The indexes refer to the list before deletion, and 9 and -1
  // are passed over.
  c._deleteGlobs(VtDArray<int>(VtArray<int>{0, 2, 9, -1}), 1, set, 1);
  EXPECT_EQ(xsOf(camera(1, 1)), (std::vector<float>{20, 40, 50}));
  EXPECT_EQ(idsOf(record(1, 1)), (std::vector<int>{11, 13, 0}));

  // A missing frame is made with every camera empty but the new glob's.
  EXPECT_EQ(c._addGlob(VtPoint2D(1, 2), set, 2, 5), 0);
  VhRDFrame* f5 = set->rawData.data->frame(5);
  ASSERT_NE(f5, nullptr);
  ASSERT_EQ(f5->cameraCount(), 2);
  EXPECT_EQ(f5->cameras[0]->globs.count(), 0);
  EXPECT_EQ(f5->cameras[1]->globs.count(), 1);
  // The glob-id data reaches up to frame number 5, although raw frames were added just for 1, 2
  // and 5.
  EXPECT_EQ(set->globIds.data->count(), 5);
  // Camera 4 of a two-camera frame adds the cameras.
  EXPECT_EQ(c._addGlob(VtPoint2D(1, 2), set, 4, 2), 0);
  EXPECT_EQ(set->rawData.data->cameraCount, 4);
  // The cameras were added through a glob in frame 2, but frame 1 gets them too: the frames of a
  // set share one camera count, and the glob-id slots follow it.
  EXPECT_EQ(set->rawData.data->frame(1)->cameraCount(), 4);
  EXPECT_EQ(set->globIds.data->cameraSlots(), 4);
  // Camera numbers start at 1, so 0 is refused with -1 instead of a glob index.
  EXPECT_EQ(c._addGlob(VtPoint2D(1, 2), set, 0, 2), -1);
}

TEST_F(Globs, GrowAndUnidentify) {
  c._setGlobId(0, 1, set, 0, 1);
  c._setGlobId(1, 2, set, 0, 1);
  // New entries are 0, that is unidentified, and the ids already there keep their places.
  c._growGlobIds(1, 1, 5, set);
  EXPECT_EQ(idsOf(record(1, 1)), (std::vector<int>{1, 2, 0, 0, 0}));
  // Despite the name a smaller count shortens the record: {1, 2, 0, 0, 0} becomes {1, 2, 0}, which
  // is why three entries are left further down.
  c._growGlobIds(1, 1, 3, set);
  c._growGlobIds(2, 2, 3, set);  // no record: nothing
  EXPECT_EQ(record(2, 2), nullptr);
  // Glob 1 loses id 2; index 7 lies past the record and is passed over.
  c._unidGlobs(VtDArray<int>(VtArray<int>{1, 7}));
  EXPECT_EQ(idsOf(record(1, 1)), (std::vector<int>{1, 0, 0}));
  // The controller's messages arrive on stderr. The full text is compared, so an additional
  // message would fail too. GetCapturedStderr ends the capture, which must happen before another
  // one starts.
  testing::internal::CaptureStderr();
  c._unidSelectedGlob();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No glob is selected.\n");
  c._selectGlob(0);
  c._unidSelectedGlob();
  EXPECT_EQ(idsOf(record(1, 1)), (std::vector<int>{0, 0, 0}));
}

TEST_F(Globs, SelectionAndTheGlobIdField) {
  c._setGlobId(0, 5, set, 0, 1);
  c._setGlobId(2, 6, set, 0, 1);
  // The selected globs come out in the order of the markers: 6 is on glob 2 and 5 on glob 0,
  // giving {2, 0}. Marker 9 has no glob in this picture and is left out.
  c.markerSelection = VtDArray<int>(VtArray<int>{6, 9, 5});
  // Drops the calls made while setting up, so that the count below covers the selection alone.
  c.clearCalls();
  c._selectGlobsOfSelectedMarkers();
  EXPECT_EQ(c.selectedGlobs.count(), 2);
  EXPECT_EQ(c.selectedGlobs[0], 2);
  EXPECT_EQ(c.selectedGlobs[1], 0);
  EXPECT_EQ(c.callCount("followSelectedGlob"), 1);
  EXPECT_EQ(c._selectedGlobIds().count(), 2);

  // A single selected glob decides the field even if a marker is selected as well, and only then
  // can the field be edited. Otherwise a single selected marker supplies the text, read-only.
  const struct {
    std::vector<int> globs;
    std::vector<int> markers;
    const char* text;
    bool editable;
  } cases[] = {
      {{2}, {}, "6", true},       // one glob: its id
      {{1}, {5}, "", true},       // one unidentified glob
      {{0, 2}, {5}, "5", false},  // several globs: the single marker
      {{}, {5, 6}, "", false},    // nothing single
  };
  for (const auto& k : cases) {
    VtDArray<int> globs, markers;
    for (int g : k.globs) globs.append(g);
    for (int m : k.markers) markers.append(m);
    // Both selections are assigned directly instead of through _selectGlob, so that the field can
    // change only through the _updateGlobIdField call below.
    c.selectedGlobs = globs;
    c.markerSelection = markers;
    c._updateGlobIdField();
    EXPECT_EQ(c.text, k.text) << k.text;
    EXPECT_EQ(c.editable, k.editable) << k.text;
  }
  // A negative index clears the selection.
  c._selectGlob(-1);
  EXPECT_EQ(c.selectedGlobs.count(), 0);
  testing::internal::CaptureStderr();
  // Kept to the end because the fixture's other lookups need a current set. Without one the lookup
  // reports and returns -1, the same value as for an id not found.
  c.cameraSets.current = nullptr;
  EXPECT_EQ(c._globWithId(5), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "_globWithId: no current camera set\n");
}

// A glob selection made in the view: the markers follow it, and a range
// job names, once and by place in the picture, the selected globs without
// an id that it cannot carry.
TEST_F(Globs, GlobSelectionSelectsItsMarkersAndNamesTheGlobsLeftBehind) {
  set->imageBufferWidth = 600;
  set->imageBufferHeight = 400;
  c._setGlobId(0, 5, set, 0, 1);  // globs 1 and 2 (x 20 and 30) stay unidentified
  // The messages name scaled places, not raw ones: x 20 reads as 24 and x 30 as 36. They follow
  // the order of the selection, so {2, 0, 1} names glob 2 first, skips the identified glob 0 and
  // ends with glob 1.
  const struct {
    std::vector<int> globs;
    std::vector<int> markers;
    std::string said;
  } cases[] = {
      {{0}, {5}, ""},
      {{0, 1}, {5}, "The selected glob at 24, 309 is not identified: the job does not carry it.\n"},
      {{2, 0, 1},
       {5},
       "The selected globs at 36, 309; 24, 309 are not identified: the job does not carry them.\n"},
      {{1, 2}, {}, ""},  // nothing carried: the job says so itself
      {{}, {}, ""},
  };
  for (const auto& k : cases) {
    VtDArray<int> globs;
    for (int g : k.globs) globs.append(g);
    // Marker 9 is on no glob here. It has to disappear in each case, which shows that the
    // selection is replaced rather than added to, even when no glob is selected.
    c.markerSelection = VtDArray<int>(VtArray<int>{9});
    c.selectedGlobs = globs;
    c.clearCalls();
    c._selectMarkersOfSelectedGlobs();
    const VtDArray<int> markers = c._selectedMarkers();
    EXPECT_EQ(std::vector<int>(markers.begin(), markers.end()), k.markers) << k.globs.size();
    EXPECT_EQ(c.callCount("updateMarkerWindow"), 1);
    EXPECT_EQ(c.callCount("refreshSetupWindow"), 1);
    EXPECT_EQ(c.text, k.markers.empty() ? "" : "5");  // the glob's id or the single marker's
    // The capture starts after the selection call, so the text compared comes from the report
    // alone.
    testing::internal::CaptureStderr();
    c._reportUncarriedGlobs();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), k.said);
  }
}

TEST_F(Globs, ReferenceCoordinatesRoundTrip) {
  set->imageBufferWidth = 640;
  set->imageBufferHeight = 480;
  // The origin is half a pixel in from the left and bottom of the image, and y turns over: image y
  // 479.5 at the bottom is reference 0, and -0.5 at the top is 440. In x, (640.5 - 0.5) * 512 /
  // 640 gives 512.
  const VtPoint2D origin = c._imageToReference(VtPoint2D(0.5f, 479.5f), set, 0);
  EXPECT_NEAR(origin.x, 0.0f, 1e-4);
  EXPECT_NEAR(origin.y, 0.0f, 1e-4);
  const VtPoint2D corner = c._imageToReference(VtPoint2D(640.5f, -0.5f), set, 0);
  EXPECT_NEAR(corner.x, 512.0f, 1e-3);
  EXPECT_NEAR(corner.y, 440.0f, 1e-3);
  // With the lens on: a valid camera of K 1e-7.
  VhCalibration& cal = *set->calibration.data;
  cal.setCameraCount(2);
  const float coefficients[VhCalibration::kCoefficientCount] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  cal.setCameraCoefficients(0, coefficients);
  cal.setK(0, 1e-7f);
  // The order matters: the loop ends with the lens on, and the first conversion after it relies on
  // that before linearize is switched off for the comparison.
  for (bool lens : {false, true}) {
    set->linearize = lens;
    // The stored K counts only while linearize is on; with it off the camera reports 0 although
    // the calibration still holds 1e-7.
    EXPECT_FLOAT_EQ(set->cameraK(0), lens ? 1e-7f : 0.0f);
    for (VtPoint2D p : {VtPoint2D(10, 20), VtPoint2D(320, 240), VtPoint2D(600, 470)}) {
      const VtPoint2D r = c._imageToReference(p, set, 0);
      const VtPoint2D back = c._referenceToImage(r, set, 0);
      EXPECT_NEAR(back.x, p.x, 1e-3) << lens;
      EXPECT_NEAR(back.y, p.y, 1e-3) << lens;
    }
  }
  // The lens moves a corner point, not the centre.
  const VtPoint2D near = c._imageToReference(VtPoint2D(10, 20), set, 0);
  set->linearize = false;
  const VtPoint2D plain = c._imageToReference(VtPoint2D(10, 20), set, 0);
  EXPECT_GT(std::abs(near.x - plain.x), 0.01f);
}

TEST_F(Globs, DisplacementOverOneStep) {
  // The play range is 1 to 3 but the set has only frames 1 and 2. Frame 3 can therefore be played
  // without the set having it, which the step back below needs.
  c.playRangeStartResult = 1;
  c.playRangeEndResult = 3;
  c.cameraSetFrameRangeResult = MainWindow::Impl::FrameRange(1, 2);
  c._setGlobId(0, 3, set, 0, 1);  // 10, 100 in frame 1
  c._setGlobId(0, 3, set, 0, 2);  // 14, 104 in frame 2
  GlobDisplacement d;
  // The arguments are frame, step, id, set and camera index. The previous frame is 2 - 1 = 1,
  // where id 3 is at 10, 100. The move to 14, 104 is repeated for the prediction: 14 + 4 = 18 and
  // 104 + 4 = 108, with length sqrt(16 + 16).
  ASSERT_TRUE(c._globDisplacement(2, 1, 3, set, 0, d));
  EXPECT_TRUE(d.hasPrevious);
  EXPECT_FLOAT_EQ(d.previousX, 10);
  EXPECT_FLOAT_EQ(d.predictedX, 18);
  EXPECT_FLOAT_EQ(d.predictedY, 108);
  EXPECT_FLOAT_EQ(d.stepLength, std::sqrt(32.0f));
  // Going back from frame 2 the previous frame is 3, outside the set.
  ASSERT_TRUE(c._globDisplacement(2, -1, 3, set, 0, d));
  // The call still succeeds, as the glob itself exists. With nothing to step from, the prediction
  // is the glob's own place and the length 0. The same d is passed again, so the values of the
  // first call must be overwritten.
  EXPECT_FALSE(d.hasPrevious);
  EXPECT_FLOAT_EQ(d.predictedX, 14);
  EXPECT_EQ(d.stepLength, 0.0f);
  // At the ends of the play range, outside it, and without the id.
  EXPECT_FALSE(c._globDisplacement(3, 1, 3, set, 0, d));
  EXPECT_FALSE(c._globDisplacement(1, -1, 3, set, 0, d));
  EXPECT_FALSE(c._globDisplacement(9, 1, 3, set, 0, d));
  EXPECT_FALSE(c._globDisplacement(2, 1, 4, set, 0, d));
  // Widens the play range so that frame 7 passes the range check and the call gets as far as the
  // raw data, which has no such frame.
  c.playRangeEndResult = 9;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(c._globDisplacement(7, 1, 3, set, 0, d));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No raw data\n");
}

// Records each frame and camera it is given; stops at one of them.
class Recorder : public FrameCamOperation {
 public:
  // The record is null for a camera whose globs have no ids yet, so an operation must check it. An
  // "r" behind the camera number shows that one was passed.
  bool apply(VhRDCamera& camera, VhGIDFrameCam* record) override {
    seen.push_back(std::to_string(camera.number) + (record ? "r" : ""));
    // The visit is noted before the check, so the one that stops the walk is also in seen. With
    // stopAt at 0 the walk is never stopped.
    return !(stopAt > 0 && int(seen.size()) == stopAt);
  }
  std::vector<std::string> seen;
  int stopAt = 0;
};

TEST_F(Globs, WalkerOverScopes) {
  c._setGlobId(0, 3, set, 0, 2);  // a record for frame 2, camera 1
  Recorder all;
  FrameCamScope scope;
  scope.frames = FrameCamScope::AllFrames;
  scope.cameras = FrameCamScope::AllCameras;
  EXPECT_TRUE(c._forEachFrameCam(scope, all));
  // Frames are the outer loop and cameras the inner one: cameras 1 and 2 of frame 1, then of frame
  // 2, where camera 1 has the record made above.
  EXPECT_EQ(all.seen, (std::vector<std::string>{"1", "2", "1r", "2"}));

  // Marked frames without marks: nowhere.
  Recorder none;
  // Just the frames part of the scope changes; the cameras part carries over from the walk before.
  scope.frames = FrameCamScope::MarkedFrames;
  EXPECT_TRUE(c._forEachFrameCam(scope, none));
  EXPECT_TRUE(none.seen.empty());

  // A key frame the raw data lacks is reported and passed over.
  c.keyFrames = VtDArray<int>(VtArray<int>{7, 2});
  scope.frames = FrameCamScope::KeyFrames;
  scope.cameras = FrameCamScope::CurrentCamera;
  Recorder keys;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(c._forEachFrameCam(scope, keys));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Raw data does not contain frame 7\n");
  // The current camera index 0 picks camera 1, so key frame 2 gives one visit, with its record.
  // The missing frame 7 neither ends the walk nor makes it return false.
  EXPECT_EQ(keys.seen, (std::vector<std::string>{"1r"}));

  // A false stops the walk and names where.
  Recorder stop;
  // Two cameras per frame make the third visit frame 2, camera 1. The position handed back is a
  // frame number and a camera number, both from 1.
  stop.stopAt = 3;
  scope.frames = FrameCamScope::AllFrames;
  scope.cameras = FrameCamScope::CurrentCameraSet;
  int frame = 0, cam = 0;
  EXPECT_FALSE(c._forEachFrameCam(scope, stop, &frame, &cam));
  EXPECT_EQ(frame, 2);
  EXPECT_EQ(cam, 1);
  // A scope value that selects no cameras gives an empty list instead of falling back on the
  // current set.
  EXPECT_EQ(c._cameraSetsInScope(FrameCamScope{1, 9}).count(), 0);
}

TEST_F(Globs, LocalMarkerPositionsFollowTheSetPlacement) {
  Marker m;
  m.id = 201;
  m.local = VtPoint(1, 2, 3);
  set->markers.append(m);
  // The first number shifts the set by 10 along x and the rest leave it unturned, so world x is
  // local x + 10 while y and z stay the same.
  const float pose[6] = {10, 0, 0, 0, 0, 0};
  setCameraSetPlacement(c.cameraSets, *set, pose);
  VtDArray<VtPoint> points;
  VtDArray<int> ids;
  c._markerPositionsFor(VtNullable<int>(), points, ids);  // no model animation, no solver markers
  ASSERT_EQ(ids.count(), 1);
  EXPECT_EQ(ids[0], 201);
  // Without a frame the placement is not applied and the point stays in the set's own coordinates.
  // With frame 1 below, the same marker comes out at 1 + 10 = 11.
  EXPECT_FLOAT_EQ(points[0].x, 1.0f);
  // Emptied here so that the counts after the second call cannot include points of the first.
  points.clear();
  ids.clear();
  c._markerPositionsFor(VtNullable<int>(1), points, ids);
  ASSERT_EQ(points.count(), 1);
  EXPECT_FLOAT_EQ(points[0].x, 11.0f);
  EXPECT_FLOAT_EQ(points[0].z, 3.0f);
}

TEST_F(Globs, LocalPositionsFromWorldPoints) {
  Marker m;
  m.id = 201;
  set->markers.append(m);
  const float pose[6] = {10, 0, 0, 0, 0, 0};
  setCameraSetPlacement(c.cameraSets, *set, pose);
  // The inverse of the placement: world 11 less the shift of 10 is local 1.
  const VtNullable<VtPoint> local = c._markerLocalPosition(201, VtPoint(11, 2, 3));
  ASSERT_FALSE(local.isNull());
  EXPECT_FLOAT_EQ(local.value().x, 1.0f);
  EXPECT_FLOAT_EQ(local.value().y, 2.0f);
  // Neither the solver nor a camera set has marker 300, so there are no coordinates to express the
  // point in.
  EXPECT_TRUE(c._markerLocalPosition(300, VtPoint(1, 2, 3)).isNull());
  EXPECT_EQ(c._motionFrame(), nullptr);

  testing::internal::CaptureStderr();
  // Marker 201 is already among the set's markers, yet it counts as not created because it is
  // missing from the marker positions. Adding it to positionIds gets the next call past this
  // check.
  c._generateLocal(201);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Marker 201 has not been created.\n");
  c.positionIds = {201};
  testing::internal::CaptureStderr();
  c._generateLocal(201);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Marker 201 has no corresponding point.\n");
  // With a position and a corresponding point both present the call goes through, and it stores
  // the local point: world 12 less 10 is 2.
  c.markerPositionResult = VtPoint(12, 2, 3);
  c._generateLocal(201);
  ASSERT_EQ(c.stored.size(), 1u);
  EXPECT_EQ(c.stored[0].first, 201);
  EXPECT_FLOAT_EQ(c.stored[0].second.x, 2.0f);
}

// A pair of animations sharing a motion, mapping and scalings, as the scenes
// hold a camera set's animation.
void fillPair(AnimSet& pair) {
  pair.freeAnim = [](VagAnim* a) { delete a; };
  auto* motion = new VaMotion;
  auto* mapping = new VaGraphicMapping;
  auto* scalings = new VaGraphicScaling;
  // Both animations point to the same motion, mapping and scalings. Code that clears the pair must
  // free these once and not once for each animation.
  for (VagAnim*& a : pair.anims) {
    a = new VagAnim;
    a->setMotion(motion);
    a->setMapping(mapping);
    a->setBodyScalings(scalings);
  }
}

TEST_F(Globs, CameraSetAnimationClearedAndReplaced) {
  AnimSet& pair = set->anims;
  fillPair(pair);
  auto* child = new AnimSet;
  fillPair(*child);
  // The child is now reachable in two ways, through the animations' own child lists and through
  // pair.children. Clearing has to undo both without freeing anything twice.
  for (int i = 0; i < 2; ++i) pair.anims[i]->addChild(child->anims[i]);
  pair.children.append(child);
  c.clearCalls();
  c._clearCameraSetAnimation(pair);  // ASan: every part freed once
  // The pair's own animations outlive the clearing, emptied of their parts, and can be read here;
  // only the child pair goes.
  for (VagAnim* a : pair.anims) {
    EXPECT_EQ(a->motion(), nullptr);
    EXPECT_EQ(a->mapping(), nullptr);
    EXPECT_EQ(a->bodyScalings(), nullptr);
    EXPECT_TRUE(a->children.empty());
  }
  EXPECT_EQ(pair.children.count(), 0);
  EXPECT_EQ(c.callCount("deleteGraphicModel"), 0);  // no model

  c.clearCalls();
  c._setCameraSetAnimation(set, "/models/chair.mdl");
  // The whole list is compared, so the order counts and an extra hook call fails: the scene is set
  // up first, then the camera window is refreshed, and the redraws are posted last.
  EXPECT_EQ(c.calls, (std::vector<std::string>{"addSecondaryAnimations", "initSceneGraphics", "camerasWindow",
                                               "postRedraw2DView", "postRedraw3DView"}));
  c.clearCalls();
  c._selectCameraSetInCamerasWindow(set);
  EXPECT_EQ(c.calls, std::vector<std::string>{"camerasWindow"});
}

// Taking a set out, or only the models it shows, frees what its animations
// showed: each model through the hook, the motions, mappings and scalings
// once (ASan).
TEST_F(Globs, RemovingASetOrItsModelsFreesTheirAnimations) {
  for (bool wholeSet : {true, false}) {
    SCOPED_TRACE(wholeSet ? "set removed" : "models removed");
    CameraSet* shown = c._createCameraSet(kCameraSetBlank, "shown");
    for (VagAnim*& a : shown->anims.anims) a = new VagAnim;
    auto* child = new AnimSet;
    fillPair(*child);
    // One model shared by both child animations. The hook must be called once for it, not once per
    // animation, which the count at the end of the loop checks.
    auto* model = new VagGraphicModel;
    for (VagAnim* a : child->anims) a->setModel(model);
    for (int i = 0; i < 2; ++i) shown->anims.anims[i]->addChild(child->anims[i]);
    shown->anims.children.append(child);
    c.clearCalls();
    if (wholeSet) {
      c._removeCameraSet(shown);
      // From here the pointer is just a key to search the list for; nothing is read through it any
      // more.
      EXPECT_EQ(c.cameraSets.indexOf(shown), -1);
    } else {
      c._clearCameraSetAnimations(shown);
      // On this path the set itself stays, so its emptied list of children can still be inspected.
      EXPECT_EQ(shown->anims.children.count(), 0);
    }
    EXPECT_EQ(c.callCount("deleteGraphicModel"), 1);
  }
}

TEST_F(Globs, LocalMarkerCreatedAtAPickedPoint) {
  const float pose[6] = {10, 0, 0, 0, 0, 0};
  setCameraSetPlacement(c.cameraSets, *set, pose);
  testing::internal::CaptureStderr();
  c._createMarkerAtPoint(VtPoint(11, 2, 3), false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No body selected.\n");
  // An animation pair that belongs to no camera set: a body is selected, but no set can be found
  // to take the marker.
  AnimSet stray;
  c.selectedBodyAnimSet = &stray;
  testing::internal::CaptureStderr();
  c._createMarkerAtPoint(VtPoint(11, 2, 3), false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No camera set has selected body.\n");

  // The set is found by its animation pair, so selecting this one makes the set the owner of the
  // new marker.
  c.selectedBodyAnimSet = &set->anims;
  c._createMarkerAtPoint(VtPoint(11, 2, 3), false);
  ASSERT_EQ(set->markers.count(), 1);
  // Local marker ids start at 201 when the sets hold none. The picked world point 11 is stored as
  // local 11 - 10 = 1.
  EXPECT_EQ(set->markers[0].id, 201);
  EXPECT_FLOAT_EQ(set->markers[0].local.x, 1.0f);
  EXPECT_FLOAT_EQ(set->markers[0].local.z, 3.0f);
  // The new marker becomes the whole selection.
  ASSERT_EQ(c.markerSelection.count(), 1);
  EXPECT_EQ(c.markerSelection[0], 201);
  c._createMarkerAtPoint(VtPoint(12, 0, 0), false);
  EXPECT_EQ(set->markers[1].id, 202);

  // On the selected marker: the old record goes, the new one takes its id.
  c.markerSelection = VtDArray<int>(VtArray<int>{201});
  c.positionIds = {201};
  testing::internal::CaptureStderr();
  c._createMarkerAtPoint(VtPoint(15, 0, 0), true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Deleted old marker 201\n");
  ASSERT_EQ(set->markers.count(), 2);
  EXPECT_EQ(set->markers[0].id, 201);  // sorted by id again
  // 15 - 10 = 5, where the deleted marker had 1: this is the new record under the old id.
  EXPECT_FLOAT_EQ(set->markers[0].local.x, 5.0f);
  // The body stays selected, so the call gets past that check and fails only for want of a marker
  // to replace.
  c.markerSelection.clear();
  testing::internal::CaptureStderr();
  c._createMarkerAtPoint(VtPoint(15, 0, 0), true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No marker selected.\n");
}

TEST_F(Globs, SetupDocumentsOpenedUpdateTheSolverAndViews) {
  c.clearCalls();
  c._limitsOpened();
  // The transaction handled the solver's events (the predicted positions
  // ask for the motion's frame) and the posts.
  EXPECT_EQ(c.callCount("setAnalyzeManagerFromMotion"), 1);
  EXPECT_EQ(c.callCount("postRedraw2DView"), 1);
  EXPECT_EQ(c.callCount("postRedraw3DView"), 1);
  EXPECT_EQ(c.callCount("postSetupWindowUpdate"), 1);
  c.clearCalls();
  {
    // The block ends the transaction before the list is compared, so whatever is sent at its end
    // is included too.
    Transaction t;
    c._redrawViews(t);
  }
  EXPECT_EQ(c.calls, (std::vector<std::string>{"postRedraw2DView", "postRedraw3DView"}));
}

// ---- The combined frame ----

// A raw-data set of n cameras with the given frames; camera 1 of each frame
// holds globs at x = 10, 20, ... with the ids given for it (0 unidentified).
CameraSet* rawSet(const char* name, int n, float rate, const std::vector<std::vector<int>>& idsPerFrame) {
  auto* set = new CameraSet(kCameraSetRawData, name);
  set->frameRate = rate;
  VhRawData& raw = *set->rawData.data;
  for (size_t f = 0; f < idsPerFrame.size(); ++f) {
    VhRDFrame frame;
    frame.number = int(f) + 1;
    frame.setCameraCount(n);
    for (int k = 0; k < n; ++k) frame.cameras[k] = new VhRDCamera(k + 1);
    // The x values also move by one per frame and the pixel count grows by 3: the first globs of
    // frames 1 and 2 are at 10 and 11 with 3 and 6 pixels. Interpolated values can thus be told
    // from copied ones.
    for (size_t g = 0; g < idsPerFrame[f].size(); ++g)
      frame.cameras[0]->globs.append(VhRDGlob{int(3 * (f + 1)), float(10 * (g + 1)) + float(f), 100.0f});
    raw.addFrame(frame);
  }
  raw.cameraCount = n;  // also without frames
  set->globIds.data->resizeToRawData(raw);
  for (size_t f = 0; f < idsPerFrame.size(); ++f) {
    // Camera 1 gets a record in each frame, even one of length 0. The other cameras get none, so
    // their ids are null in a combined frame.
    VhGIDFrameCam* r = set->globIds.data->newFrameCam(int(f) + 1, 1, int(idsPerFrame[f].size()));
    for (size_t g = 0; g < idsPerFrame[f].size(); ++g) r->ids[int(g)] = short(idsPerFrame[f][g]);
  }
  return set;
}

class CombinedFrame : public testing::Test {
 protected:
  // The fixture owns the id lists that the controller fills in. Entries may be null, which delete
  // accepts.
  void TearDown() override {
    for (GIDCamera* g : ids) delete g;
  }
  void add(CameraSet* s) { c.cameraSets.sets.append(s); }
  // Passes the same frame and ids each time, so that a second build shows whether old cameras are
  // replaced or piled up.
  void build(int masterFrame) { c._buildCombinedFrame(frame, ids, c.cameraSets.sets, masterFrame, 1); }
  GlobsFake c;
  VhRDFrame frame;
  VtDArray<GIDCamera*> ids;
};

TEST_F(CombinedFrame, CamerasOfEverySetNumberedOn) {
  add(rawSet("a", 2, 30, {{1, 2}}));
  add(rawSet("b", 1, 30, {{3}}));
  add(rawSet("c", 3, 30, {}));  // no frame at all
  c.cameraSets.master = c.cameraSets.sets[0];
  build(1);
  // 2 + 1 + 3 cameras: a set without frames still takes up its numbers, so a camera's combined
  // number does not depend on which frames exist.
  ASSERT_EQ(frame.cameraCount(), 6);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(frame.cameras[k]->number, k + 1);
  EXPECT_EQ(frame.number, 1);
  EXPECT_EQ(frame.cameras[0]->globs.count(), 2);
  // Index 2 is the only camera of set b, placed after the two of set a.
  EXPECT_EQ(frame.cameras[2]->globs.count(), 1);
  ASSERT_NE(ids[2], nullptr);
  EXPECT_EQ((*ids[2])[0], 3);
  EXPECT_EQ(ids[1], nullptr);  // camera 2 of set a has no record
  for (int k = 3; k < 6; ++k) EXPECT_TRUE(frame.cameras[k]->globs.count() == 0 && ids[k] == nullptr);
  // Rebuilt, not added to; a master frame the master lacks gives empty cameras.
  build(4);
  EXPECT_EQ(frame.cameraCount(), 6);
  EXPECT_EQ(frame.cameras[0]->globs.count(), 0);
  EXPECT_EQ(ids[0], nullptr);
}

TEST_F(CombinedFrame, BetweenTwoFramesOnlyGlobsIdentifiedInBoth) {
  add(rawSet("master", 1, 30, {{}, {}}));
  // At 15 fps the master's frame 2 lies halfway between frames 1 and 2.
  add(rawSet("slow", 1, 15, {{4, 5, 0}, {5, 6}}));
  c.cameraSets.master = c.cameraSets.sets[0];
  // Frame 2 at 30 fps is 1/30 s after frame 1, half a frame at 15 fps. The slow set is therefore
  // read at position 1.5, between its frames 1 and 2.
  build(2);
  ASSERT_EQ(frame.cameraCount(), 2);
  const VhRDCamera& slow = *frame.cameras[1];
  // Id 4 is only in frame 1 and id 6 only in frame 2, and the 0 is unidentified. None of them has
  // a partner to interpolate with, which leaves id 5.
  ASSERT_EQ(slow.globs.count(), 1);
  ASSERT_NE(ids[1], nullptr);
  ASSERT_EQ(ids[1]->count(), 1);
  EXPECT_EQ((*ids[1])[0], 5);
  // Id 5: glob 2 (x 20) of frame 1 and glob 1 (x 11) of frame 2, pixels 3 and 6.
  EXPECT_FLOAT_EQ(slow.globs[0].x, 15.5f);
  // The mean of 3 and 6 is 4.5, rounded up to 5; for x it is (20 + 11) / 2 = 15.5.
  EXPECT_EQ(slow.globs[0].pixels, 5);
  // A frame without ids in the pair gives no globs.
  delete c.cameraSets.sets[1]->globIds.data;
  c.cameraSets.sets[1]->globIds.data = new GlobIdData;
  build(2);
  EXPECT_EQ(frame.cameras[1]->globs.count(), 0);
  EXPECT_EQ(ids[1], nullptr);
}

TEST_F(CombinedFrame, PlacementOffsetMovesBySetImageShare) {
  add(rawSet("master", 1, 30, {{7}}));
  CameraSet* m = c.cameraSets.sets[0];
  c.cameraSets.master = m;
  m->imageWidth = 640;
  m->imageHeight = 480;
  // The offset counts in halves of the image width: 0.1 * 320 = 32 pixels, and 32 * 512 / 640 =
  // 25.6.
  m->placementOffset[0] = 0.1f;
  build(1);
  // 32 pixels of 640 are 25.6 reference units.
  EXPECT_NEAR(frame.cameras[0]->globs[0].x, 10.0f + 25.6f, 1e-3);
  EXPECT_NEAR(frame.cameras[0]->globs[0].y, 100.0f, 1e-3);
  // The set's own data stays.
  EXPECT_FLOAT_EQ(m->rawData.data->frame(1)->cameras[0]->globs[0].x, 10.0f);
}

// ---- Measured globs on the sample's truth ----

class MeasuredGlobs : public testing::Test {
 protected:
  // Called again wherever the sizes are needed, so the project on disk, the scene and the
  // hand-built frame have the same cameras and markers.
  static SampleSettings settings() {
    SampleSettings s;
    s.cameras = 2;
    s.frames = 8;
    s.width = 160;
    s.height = 120;
    return s;
  }
  void SetUp() override {
    // Empties the shared handler first, so that newestMessage in a failure below does not show a
    // message left by an earlier test.
    VtGlobalExceptionHandler().clear();
    const std::string folder = dir.file("sample");
    ASSERT_TRUE(writeSampleProject(folder.c_str(), settings())) << pvtest::newestMessage();
    ASSERT_TRUE(pd.readFile((folder + "/" + kSampleProblemFile).c_str())) << pvtest::newestMessage();
    // The body file is read against the problem definition, so that one has to be loaded first.
    // The same order holds for the two set-up documents below.
    ASSERT_TRUE(bd.readFile((folder + "/" + kSampleBodyFile).c_str(), pd)) << pvtest::newestMessage();
    pd.validate();
    ASSERT_TRUE(c.analyzeManager.configure(pd, bd, limits, search, VtGlobalExceptionHandler()))
        << pvtest::newestMessage();
    // The same documents in the controller's set-up, which a reconfiguration reads.
    FileSource pdSource, bdSource;
    pdSource.path = VtStr((folder + "/" + kSampleProblemFile).c_str());
    bdSource.path = VtStr((folder + "/" + kSampleBodyFile).c_str());
    ASSERT_TRUE(c.problemSetup.probDef.load(pdSource)) << pvtest::newestMessage();
    ASSERT_TRUE(c.problemSetup.bodyDef.load(bdSource, *c.problemSetup.probDef.data))
        << pvtest::newestMessage();
    // Frame 1 of one raw-data set: each camera's globs at the truth's
    // projections, identified by the truth.
    SampleScene scene(settings());
    world = scene.markerPositions(scene.pose(1));
    set = new CameraSet(kCameraSetRawData, "sample");
    c.cameraSets.sets.append(set);
    c.cameraSets.master = c.cameraSets.current = set;
    VhRDFrame frame;
    frame.number = 1;
    frame.setCameraCount(settings().cameras);
    for (int k = 0; k < settings().cameras; ++k) {
      frame.cameras[k] = new VhRDCamera(k + 1);
      for (const VtPoint& p : world) {
        float x = 0, y = 0;
        scene.project(p, k, x, y);
        // The globs are added in marker order in each camera, so glob index m belongs to marker m
        // + 1 everywhere. The ids written below depend on it.
        frame.cameras[k]->globs.append(VhRDGlob{9, x, y});
      }
    }
    set->rawData.data->addFrame(frame);
    set->globIds.data->resizeToRawData(*set->rawData.data);
    for (int k = 1; k <= settings().cameras; ++k) {
      VhGIDFrameCam* r = set->globIds.data->newFrameCam(1, k, int(world.size()));
      // Ids start at 1 because 0 means unidentified.
      for (int m = 0; m < int(world.size()); ++m) r->ids[m] = short(m + 1);
    }
    VhCalibrationData data;
    scene.calibration().toCalibrationData(data);
    makeSolverCameras(cameras, data);
    calibration = scene.calibration();
    // _setMeasuredGlobs is given only cameras; it takes the globs and ids from this combined
    // frame, which must be built beforehand.
    c._buildCombinedFrame(c.combinedFrame, c.combinedGlobIds, c.cameraSets.sets, 1, 1);
  }
  // The solver cameras belong to the fixture. Lists that tests build from the same pointers must
  // not delete them.
  void TearDown() override { cameras.deleteAll(); }
  std::vector<double> rayWeights(int id) {
    std::vector<double> out;
    for (const auto& ray : c.analyzeManager.marker(id)->rays) out.push_back(ray.weight);
    // Sorted so that the comparison does not depend on the order in which the rays were added.
    std::sort(out.begin(), out.end());
    return out;
  }

  pvtest::TempDir dir;
  VhProbDefData pd;
  VhBodyDefData bd;
  VhLimitData limits;
  VhSearchData search;
  GlobsFake c;
  CameraSet* set = nullptr;
  std::vector<VtPoint> world;
  VtDArray<VpCamera*> cameras;
  VhCalibration calibration;
};

TEST_F(MeasuredGlobs, OneRayPerIdentifiedGlobOfACalibratedCamera) {
  ASSERT_EQ(cameras.count(), 2);
  // One weight per camera, in camera order. 2.0 and 0.5 are exact in binary, so they can be
  // compared without a tolerance even after widening to double.
  set->rayWeights = VtDArray<float>(VtArray<float>{2.0f, 0.5f});
  // Set beforehand to show that feeding new globs marks the loaded analysis frame as out of date.
  c.analysisFrameLoaded = true;
  c._setMeasuredGlobs(cameras);
  EXPECT_FALSE(c.analysisFrameLoaded);
  for (int m = 0; m < int(world.size()); ++m) {
    EXPECT_EQ(c.analyzeManager.rayCount(m + 1), 2) << m + 1;
    EXPECT_EQ(rayWeights(m + 1), (std::vector<double>{0.5, 2.0})) << m + 1;
    const VpPosVector* p = c.analyzeManager.measuredPosition(m + 1);
    ASSERT_NE(p, nullptr);
    // The position is worked out from the two rays alone, so closeness to the true point shows
    // that projection, calibration and ids fit together.
    EXPECT_NEAR(p->x, world[size_t(m)].x, 0.05) << m + 1;
    EXPECT_NEAR(p->y, world[size_t(m)].y, 0.05) << m + 1;
    EXPECT_NEAR(p->z, world[size_t(m)].z, 0.05) << m + 1;
  }
  // An uncalibrated first camera gives no ray; the others keep their own
  // weights, not shifted by one.
  VtDArray<VpCamera*> partial;
  // The null keeps the camera's place in the list, so camera 2 stays at index 1 and keeps its
  // weight 0.5. Taking the weight by ray count would give it 2.0.
  partial.append(nullptr);
  partial.append(cameras[1]);
  c._setMeasuredGlobs(partial);
  for (int m = 0; m < int(world.size()); ++m) {
    EXPECT_EQ(c.analyzeManager.rayCount(m + 1), 1) << m + 1;
    EXPECT_EQ(rayWeights(m + 1), (std::vector<double>{0.5})) << m + 1;
  }
}

TEST_F(MeasuredGlobs, MeasuredPositionsOfTheSceneFrame) {
  *set->calibration.data = calibration;
  c._setMasterCameraSet(set);
  c.cameraSets.combined.setCurrentFrame(1);
  ASSERT_EQ(c.cameraSets.combined.merged.cameraCount(), 2);
  c.sceneFrameResult = 1;
  c._updateMeasuredPositions();
  ASSERT_EQ(c.combinedFrame.cameraCount(), 2);
  for (int m = 1; m <= int(world.size()); ++m) EXPECT_EQ(c.analyzeManager.rayCount(m), 2) << m;
  // Another frame fed alone, with one camera kept: the combined frame stays.
  c._feedAnalysisFrame(1, 1);
  for (int m = 1; m <= int(world.size()); ++m) EXPECT_EQ(c.analyzeManager.rayCount(m), 1) << m;
  // Feeding a single frame changed the solver's rays but not the globs gathered for the scene.
  EXPECT_EQ(c.combinedFrame.cameras[0]->globs.count(), int(world.size()));
  // Before the first frame nothing is gathered.
  c.sceneFrameResult = 0;
  c._updateMeasuredPositions();
  EXPECT_EQ(c.combinedFrame.cameraCount(), 0);
  EXPECT_EQ(c.combinedGlobIds.count(), 0);
}

TEST_F(MeasuredGlobs, SolverAndLocalMarkers) {
  // Solver markers have the ids 1 to real; the local markers made below start at 201.
  const int real = c.analyzeManager.realMarkerCount();
  ASSERT_EQ(real, int(world.size()));
  auto local = [](int id, float weight) {
    Marker m;
    m.id = id;
    m.weight = weight;
    return m;
  };
  set->markers.append(local(201, 1.0f));
  set->markers.append(local(205, 0.5f));
  auto* other = new CameraSet(kCameraSetBlank, "frame");
  c.cameraSets.sets.append(other);
  other->markers.append(local(202, 1.0f));

  EXPECT_TRUE(c._isSolverMarker(real));
  EXPECT_FALSE(c._isSolverMarker(real + 1));
  EXPECT_EQ(c._cameraSetOfLocalMarker(202), other);
  // 203 lies between used local ids but belongs to no set, so the result is null.
  EXPECT_EQ(c._cameraSetOfLocalMarker(203), nullptr);
  ASSERT_NE(c._localMarker(205), nullptr);
  EXPECT_EQ(c._localMarker(205)->weight, 0.5f);
  EXPECT_EQ(std::string(c._markerBodyName(1).chars()), pd.realMarkers[0]->bodyName.chars());
  EXPECT_EQ(std::string(c._markerOwnerName(1).chars()), pd.realMarkers[0]->bodyName.chars());
  // A local marker has no body. Its owner is the camera set, whose name _markerOwnerName returns
  // instead.
  EXPECT_TRUE(c._markerBodyName(201).isEmpty());
  EXPECT_EQ(std::string(c._markerOwnerName(202).chars()), "frame");
  EXPECT_TRUE(c._markerOwnerName(999).isEmpty());
  const VtDArray<int> ids = c._allLocalMarkerIds();
  ASSERT_EQ(ids.count(), 3);
  // The ids of both sets come in one ascending list: 201 and 205 from the first with 202 from the
  // other between them.
  EXPECT_EQ(ids[0], 201);
  EXPECT_EQ(ids[1], 202);
  EXPECT_EQ(ids[2], 205);
  // The lowest free id over all sets, not the highest plus one: 201 and 202 are taken, so 203
  // comes before 205.
  EXPECT_EQ(c._nextLocalMarkerId(), 203);
  set->markers.clear();
  EXPECT_EQ(c._nextLocalMarkerId(), 201);  // {202}
  other->markers.clear();
  EXPECT_EQ(c._nextLocalMarkerId(), 201);
  set->markers.append(local(205, 0.5f));
  EXPECT_EQ(c._markerWeight(205).value(), 0.5f);
  EXPECT_TRUE(c._markerWeight(206).isNull());
  // A solver marker's weight comes from the problem set-up, a local marker's from its own record;
  // an unknown id gives null.
  EXPECT_EQ(c._markerWeight(1).value(), c.problemSetup.realMarkerWeight(1));
}

// With the model animation playing a motion, the solver markers come from
// the analysis manager, and only on frames the motion has.
TEST_F(MeasuredGlobs, MarkerPositionsOfAPlayingMotion) {
  Marker local;
  local.id = 201;
  local.local = VtPoint(1, 2, 3);
  set->markers.append(local);
  VaMotion motion;
  // The motion needs as many system variables per frame as the analysis manager has, as its frames
  // are used to pose the solver's body.
  motion.setNumSysVars(c.analyzeManager.sysVarCount());
  motion.insertFrame(VaFrame(1, c.analyzeManager.sysVarCount()));
  c.modelAnims.anims[0]->setMotion(&motion);
  const int real = c.analyzeManager.realMarkerCount();
  VtDArray<VtPoint> points;
  VtDArray<int> ids;
  c._markerPositionsFor(VtNullable<int>(1), points, ids);
  ASSERT_EQ(ids.count(), real + 1);
  EXPECT_EQ(ids[0], 1);
  // The solver markers come first in id order, and the local markers follow.
  EXPECT_EQ(ids[real], 201);
  points.clear();
  ids.clear();
  c._markerPositionsFor(VtNullable<int>(2), points, ids);  // a frame the motion lacks
  ASSERT_EQ(ids.count(), 1);
  EXPECT_EQ(ids[0], 201);
  // The motion lives on the stack, so it is detached before it goes out of scope.
  c.modelAnims.anims[0]->setMotion(nullptr);
}

// A solver marker's local position comes through its bone posed by the
// motion frame shown: a rigid change, so distances between points stay.
TEST_F(MeasuredGlobs, SolverMarkerLocalPositionThroughThePosedBone) {
  EXPECT_TRUE(c._markerLocalPosition(1, VtPoint(0, 0, 0)).isNull());  // no motion frame
  VaMotion motion;
  motion.setNumSysVars(c.analyzeManager.sysVarCount());
  motion.insertFrame(VaFrame(1, c.analyzeManager.sysVarCount()));
  c.modelAnims.anims[0]->setMotion(&motion);
  // Having a motion is not enough: the frame to show has to be chosen before a bone can be posed.
  c.modelAnims.anims[0]->setFrame(1);
  const VtNullable<VtPoint> a = c._markerLocalPosition(1, world[0]);
  // One unit further along z than the point before. The local coordinates depend on the pose, but
  // the distance between the two must still be 1.
  const VtNullable<VtPoint> b = c._markerLocalPosition(1, world[0] + VtPoint(0, 0, 1));
  ASSERT_FALSE(a.isNull());
  ASSERT_FALSE(b.isNull());
  const VtPoint d = b.value() - a.value();
  EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0f, 1e-4f);
  c.modelAnims.anims[0]->setMotion(nullptr);
}

TEST_F(MeasuredGlobs, RaysRawPathAndDeletions) {
  *set->calibration.data = calibration;
  c._setMasterCameraSet(set);
  c.cameraSets.combined.setCurrentFrame(1);
  SampleScene scene(settings());
  float x = 0, y = 0;
  scene.project(world[0], 1, x, y);
  // The projection above used camera index 1, which is camera number 2 here. The ray through that
  // pixel passes through the marker, so the nearest point on it is the marker itself.
  const VtNullable<VtPoint> foot = c._nearestPointOnRay(world[0], VtPoint2D(x, y), 2, 1);
  ASSERT_FALSE(foot.isNull());
  EXPECT_NEAR(foot.value().x, world[0].x, 1e-2);
  EXPECT_NEAR(foot.value().y, world[0].y, 1e-2);
  EXPECT_NEAR(foot.value().z, world[0].z, 1e-2);
  // The set has two cameras numbered from 1, so both 3 and 0 give no ray.
  EXPECT_TRUE(c._cameraRay(VtPoint2D(x, y), 3, 1).isNull());
  EXPECT_TRUE(c._cameraRay(VtPoint2D(x, y), 0, 1).isNull());

  // The raw path's entry of the scene frame follows the selected marker.
  c.sceneFrameResult = 1;
  c._updateMeasuredPositions();
  c.rawPathValid = true;
  c.rawPathFirstFrame = 1;
  c.rawPathLastFrame = 2;
  // One entry per frame from rawPathFirstFrame to rawPathLastFrame, so frame f is at index f - 1
  // here. A null entry means that no position is known.
  c.rawPath.setCount(2, VtNullable<VtPoint>());
  c.markerSelection = VtDArray<int>(VtArray<int>{1});
  c.hasMarkerResult = true;
  // Makes posing the solver from the motion fail. The reload must then return false, leave the
  // frame marked as not loaded and not fill in the path entry.
  c.setAnalyzeManagerFromMotionResult = false;
  EXPECT_FALSE(c._reloadAnalysisFrame());
  EXPECT_FALSE(c.analysisFrameLoaded);
  EXPECT_TRUE(c.rawPath[0].isNull());
  c.setAnalyzeManagerFromMotionResult = true;
  EXPECT_TRUE(c._reloadAnalysisFrame());
  EXPECT_TRUE(c.analysisFrameLoaded);
  ASSERT_FALSE(c.rawPath[0].isNull());
  EXPECT_NEAR(c.rawPath[0].value().x, world[0].x, 0.05);
  c._refreshRawPathEntry(5);  // outside the path: nothing, no read past it

  // Deletions: a local marker leaves its set and its glob ids; an unknown
  // local id is passed over.
  Marker local;
  local.id = 201;
  set->markers.append(local);
  c.clearCalls();
  // One solver marker, one local marker and one id nobody has. The deleteMarker hook is called
  // once for the three, and the local marker is gone from its set.
  c._deleteMarkers(VtDArray<int>(VtArray<int>{1, 201, 300}));
  EXPECT_EQ(set->findMarker(201), nullptr);
  EXPECT_EQ(c.callCount("deleteMarker"), 1);
}

TEST_F(MeasuredGlobs, MarkerCreatedAndChosen) {
  c.clearCalls();
  {
    Transaction t;
    c._markerCreated(t, 3);
    // Checked while the transaction is still open: the redraws have been posted by then.
    EXPECT_EQ(c.callCount("postRedraw2DView"), 1);
    EXPECT_EQ(c.callCount("postRedraw3DView"), 1);
  }
  ASSERT_EQ(c.markerSelection.count(), 1);
  EXPECT_EQ(c.markerSelection[0], 3);
  EXPECT_EQ(c.text, "3");  // no glob selected, one marker: the field shows it
  EXPECT_EQ(c.callCount("setGlobIdText"), 1);

  Marker local;
  local.id = 201;
  set->markers.append(local);
  c.clearCalls();
  c._markerChosenInMarkerWindow(201);
  // Choosing a local marker selects the root of its set and calls no other hook, while a solver
  // marker below leads to the set-up window and leaves the root alone.
  EXPECT_EQ(c.calls, std::vector<std::string>{"selectCameraSetRoot"});
  c.clearCalls();
  c._markerChosenInMarkerWindow(1);
  EXPECT_EQ(c.callCount("showSetupSelection"), 1);
  EXPECT_EQ(c.callCount("postSetupWindowUpdate"), 1);
  EXPECT_EQ(c.callCount("selectCameraSetRoot"), 0);
}

}  // namespace
