/*
 * Tests several camera sets working as one: the combined view numbers the cameras of the sets in
 * order, spreads a loaded calibration over them, and merges their calibrations for one frame of
 * the master set. The fixture's add() builds a set and keeps it alive, and makeMaster() must run
 * before setCurrentFrame() can build the merged calibration. Master frames are turned into a set's
 * own frames through start time and frame rate, and many expected values below follow from that
 * step.
 */
#include "setup/CameraSets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "setup/tests/SetupFixtures.h"
#include "testsupport/TempDir.h"
#include "toolkit/math/VtPose.h"

namespace {

using setuptest::rawData;

const float kDown[11] = {44.3405f, 0, 0, 0, 0, 47.1792f, 0, 0, 0, 0, -0.1f};
const float kOblique[11] = {31.2f, -8.5f,  12.25f, 3.5f,    4.75f,  40.1f,
                            -6.2f, -2.25f, 0.021f, -0.013f, -0.085f};

// A calibration of n cameras, camera c from the oblique coefficients with
// L1 scaled by 1 + c / 10, and `frames` calibration frames whose L4 steps.
VhCalibration calibration(int n, int frames) {
  VhCalibration cal;
  cal.setCameraCount(n);
  for (int c = 0; c < n; ++c) {
    float l[11];
    for (int k = 0; k < 11; ++k) l[k] = kOblique[k];
    l[0] *= 1.0f + 0.1f * float(c);
    for (int f = 1; f <= frames; ++f) {
      // storeFrame takes the current coefficients, so they are set first. L4 is 3.75 for frame 1
      // and 4 for frame 2.
      l[3] = 3.5f + 0.25f * float(f);
      cal.setCameraCoefficients(c, l);
      cal.storeFrame(c, f);
    }
    // With zero frames the loop is skipped, and this still gives the camera valid coefficients
    // that do not change with the frame.
    cal.setCameraCoefficients(c, l);
  }
  return cal;
}

class CameraSetsTest : public setuptest::Test {
 protected:
  // A raw-data set of n cameras (a blank set for 0).
  CameraSet* add(int cameras, int calibrationFrames = 0) {
    CameraSet* s = new CameraSet(cameras ? kCameraSetRawData : kCameraSetBlank, "set");
    if (cameras) *s->rawData.data = rawData(1, 2, cameras, 1);
    if (calibrationFrames >= 0 && cameras) *s->calibration.data = calibration(cameras, calibrationFrames);
    // Runs after the calibration is in place because the transform lists take their lengths from
    // its frame counts.
    s->rebuildCameraTransforms();
    owned.emplace_back(s);
    sets.sets.append(s);
    return s;
  }
  void makeMaster(CameraSet* s) {
    // The master is held in two places that must agree, and the merged calibration is dropped
    // because it was built for the previous one.
    sets.master = sets.combined.master = s;
    sets.combined.merged.clear();
  }
  std::string split(int n, int* s, int* c) {
    testing::internal::CaptureStderr();
    sets.combined.splitCameraNumber(n, *s, *c);
    return testing::internal::GetCapturedStderr();
  }

  // Declared before sets, and so destroyed after it: sets keeps bare pointers to these objects.
  std::vector<std::unique_ptr<CameraSet>> owned;
  CameraSets sets;
};

TEST_F(CameraSetsTest, CameraNumbers) {
  add(4);
  add(0);
  add(2);
  // Numbers 0 to 3 fall in the first set and 4 to 5 in the third; the blank set takes none, so 4
  // splits into set 2, camera 0.
  EXPECT_EQ(sets.combined.cameraCount(), 6);
  struct Case {
    int n, set, camera;
    const char* err;
  } cases[] = {{0, 0, 0, ""},
               {3, 0, 3, ""},
               {4, 2, 0, ""},
               {5, 2, 1, ""},
               {6, -1, -1, "Could not split camera number 6\n"},
               {-1, -1, -1, "Could not split camera number -1\n"}};
  for (const Case& c : cases) {
    int s = 9, i = 9;
    EXPECT_EQ(split(c.n, &s, &i), c.err) << c.n;
    EXPECT_EQ(s, c.set) << c.n;
    EXPECT_EQ(i, c.camera) << c.n;
  }
  int first = 99, last = 99;
  cameraNumberRange(first, last, sets.sets, 2);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(last, 5);
  // An empty set gives last one below first, at the place where its numbers would start. A set
  // index past the end leaves both outputs alone.
  cameraNumberRange(first, last, sets.sets, 1);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(last, 3);
  cameraNumberRange(first, last, sets.sets, 3);
  EXPECT_EQ(first, 4) << "unchanged";
  EXPECT_EQ(sets.indexOf(sets.sets[2]), 2);
  EXPECT_EQ(sets.indexOf(nullptr), -1);
  EXPECT_EQ(sets.calibration(0), sets.sets[0]->calibration.data);
  EXPECT_EQ(sets.calibrationOf(7), nullptr);
}

TEST_F(CameraSetsTest, UnplacedNumbersChangeNothing) {
  CameraSet* a = add(2, 2);
  makeMaster(a);
  sets.combined.setCurrentFrame(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(sets.combined.cameraTransforms(7), nullptr);
  EXPECT_EQ(sets.combined.calibrationFrameCount(-3), 0);
  EXPECT_FALSE(sets.combined.isCameraValid(2));
  VtCoordSystem t;
  // A stale value, to show that an unplaced number resets the output to identity.
  t.m[3][0] = 5;
  sets.combined.cameraTransformAt(t, 9, 1);
  EXPECT_EQ(t, VtCoordSystem::identity);
  EXPECT_EQ(sets.combined.placementOf(9), VtCoordSystem::identity);
  EXPECT_FALSE(sets.combined.storeCameraInSet(5, 1));
  VhCalibration target;
  target.setCameraCount(1);
  sets.combined.buildCamera(target, 3, 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(a->calibration.data->frameCount(0), 2);
}

TEST_F(CameraSetsTest, DistributeCalibration) {
  add(4);
  add(0);
  add(2);
  VhCalibrationData five;
  five.setCameraCount(5);
  for (int c = 0; c < 5; ++c) {
    VtArray<float> l(11, 0.0f);
    for (int k = 0; k < 11; ++k) l[k] = kDown[k];
    // L4 carries the camera's place in the file, so the checks can tell where a camera went: file
    // camera 4 ends up as camera 0 of the third set.
    l[3] = float(c);
    five.setCameraCoefficients(c, l);
  }
  pvtest::TempDir dir;
  const std::string path = dir.file("five.cal");
  ASSERT_TRUE(five.writeFile(path.c_str()));
  for (CameraSet* s : sets.sets) s->calibration.markSaved();
  ASSERT_TRUE(sets.combined.loadCalibrationFile(path.c_str()));
  EXPECT_EQ(sets.combined.currentFrame, 1);
  EXPECT_EQ(sets.sets[0]->calibration.data->cameraCount(), 4);
  EXPECT_EQ(sets.sets[0]->calibration.data->coefficient(3, 3), 3.0f);
  EXPECT_EQ(sets.sets[2]->calibration.data->coefficient(0, 3), 4.0f);
  EXPECT_TRUE(sets.combined.isCameraValid(4));
  EXPECT_FALSE(sets.combined.isCameraValid(5)) << "the sixth camera is empty";
  EXPECT_FALSE(sets.sets[0]->calibration.isUnchangedSinceSaved());

  // More cameras than the sets can take is refused outright, with nothing changed; fewer, as with
  // five above, leaves the last place empty.
  VhCalibrationData seven;
  seven.setCameraCount(7);
  const VhCalibration before = *sets.sets[2]->calibration.data;
  EXPECT_FALSE(sets.combined.distributeCalibration(seven));
  EXPECT_EQ(pvtest::newestMessage(),
            "The calibration file has 7 cameras, but the total number of cameras is 6\n");
  EXPECT_TRUE(*sets.sets[2]->calibration.data == before);

  EXPECT_FALSE(sets.combined.loadCalibrationFile(dir.file("none.cal").c_str()));
  EXPECT_TRUE(*sets.sets[2]->calibration.data == before);
}

// Transform i translates by (i + 1) along x.
void setTransforms(CameraSet* s, int camera, int n) {
  s->cameraTransforms[camera].setCount(n);
  for (int i = 0; i < n; ++i) {
    s->cameraTransforms[camera][i] = VtCoordSystem::identity;
    s->cameraTransforms[camera][i].m[3][0] = float(i + 1);
  }
}

TEST_F(CameraSetsTest, CameraTransformAt) {
  CameraSet* master = add(1, 3);
  CameraSet* other = add(1, 3);
  makeMaster(master);
  setTransforms(master, 0, 3);
  setTransforms(other, 0, 3);
  VtCoordSystem t;
  struct Case {
    int frame;
    float x;
  } cases[] = {{2, 2.0f}, {5, 3.0f}, {0, 1.0f}, {1, 1.0f}, {3, 3.0f}};
  // Frames before the first or after the last take the nearest end: 0 gives 1 and 5 gives 3.
  for (const Case& c : cases) {
    sets.combined.cameraTransformAt(t, 0, c.frame);
    EXPECT_FLOAT_EQ(t.m[3][0], c.x) << c.frame;
  }
  // This set starts half a frame late, so master frame 2 is its frame 1.5, and the transforms for
  // 1 and 2 are blended.
  other->startTime = 0.5f / 30.0f;
  sets.combined.cameraTransformAt(t, 1, 2);
  EXPECT_NEAR(t.m[3][0], 1.5f, 1e-5) << "halfway between T[0] and T[1]";

  // More calibration frames than transforms: the list bounds the look-up.
  setTransforms(other, 0, 1);
  sets.combined.cameraTransformAt(t, 1, 3);
  EXPECT_EQ(t.m[3][0], 1.0f);
  other->cameraTransforms[0].clear();
  sets.combined.cameraTransformAt(t, 1, 3);
  EXPECT_EQ(t, VtCoordSystem::identity);
}

TEST_F(CameraSetsTest, LastCalibrationMasterFrameAndSequence) {
  CameraSet* master = add(1, -1);
  CameraSet* fast = add(1, 10);
  master->frameRate = 30.0f;
  fast->frameRate = 60.0f;
  makeMaster(master);
  // The answer is drawn from merged, so it is 0 until a frame has been set, and the sequence stays
  // empty.
  EXPECT_EQ(sets.combined.lastCalibrationMasterFrame(), 0) << "merged never built";
  VhCalibration sequence;
  sets.combined.buildCalibrationSequence(sequence);
  EXPECT_EQ(sequence.frameCount(1), 0);

  sets.combined.setCurrentFrame(1);
  EXPECT_EQ(sets.combined.merged.cameraCount(), 2);
  // Frame 10 at 60 a second is 9 / 60 = 0.15 s in, which is master frame 1 + 0.15 * 30 = 5.5,
  // rounded up to 6.
  EXPECT_EQ(sets.combined.lastCalibrationMasterFrame(), 6);
  sets.combined.buildCalibrationSequence(sequence);
  EXPECT_EQ(sequence.frameCount(1), 6);
  EXPECT_EQ(sequence.frameCount(0), 0);
  EXPECT_FALSE(sequence.isCameraValid(0)) << "the master set has no calibration";

  pvtest::TempDir dir;
  EXPECT_TRUE(sets.combined.writeCalibrationFile(dir.file("seq.cal").c_str()));
  VhCalibration back;
  ASSERT_TRUE(back.readFile(dir.file("seq.cal").c_str()));
  EXPECT_EQ(back.frameCount(1), 6);
}

TEST_F(CameraSetsTest, MergedFollowsTheMasterAndTheFrame) {
  EXPECT_TRUE(sets.combined.allCamerasValid()) << "no cameras";
  CameraSet* a = add(2, 2);
  // Building needs a master and a frame from 1 up; without either, merged stays empty.
  sets.combined.setCurrentFrame(1);
  EXPECT_TRUE(sets.combined.merged.isEmpty()) << "no master";
  makeMaster(a);
  sets.combined.setCurrentFrame(0);
  EXPECT_TRUE(sets.combined.merged.isEmpty()) << "frame 0";
  sets.combined.setCurrentFrame(2);
  EXPECT_EQ(sets.combined.merged.cameraCount(), 2);
  EXPECT_TRUE(sets.combined.allCamerasValid());
  // A set with more cameras than its calibration: the extra one is invalid.
  CameraSet* b = add(3, 1);
  *b->calibration.data = calibration(2, 1);
  // The new set is picked up here and takes numbers 2 to 4; its calibration has two cameras, so 4
  // is the invalid one.
  sets.combined.setCurrentFrame(1);
  EXPECT_EQ(sets.combined.merged.cameraCount(), 5);
  EXPECT_TRUE(sets.combined.merged.isCameraValid(3));
  EXPECT_FALSE(sets.combined.merged.isCameraValid(4));
  EXPECT_FALSE(sets.combined.allCamerasValid());
}

// Built again frame after frame, only the cameras with calibration frames
// change, and each frame's build is the one made afresh: sets with and
// without frames, at another rate, a camera the calibration lacks.
TEST_F(CameraSetsTest, RebuildingForTheNextFrameGivesTheFreshBuild) {
  // Numbers 0 and 1 have no calibration frames, 2 and 3 run at double rate, and 6 is the camera
  // that the calibration lacks.
  CameraSet* master = add(2, 0);
  CameraSet* moving = add(2, 4);
  CameraSet* lacking = add(3, 4);
  *lacking->calibration.data = calibration(2, 4);
  moving->frameRate = 60.0f;
  makeMaster(master);
  VhCalibration running;
  sets.combined.buildForFrame(running, 1);
  // The order steps back as well as forward and goes past the last stored frame, so a value left
  // over from an earlier build would show.
  for (int f : {2, 3, 5, 4, 9, 1}) {
    sets.combined.rebuildForFrame(running, f);
    VhCalibration fresh;
    sets.combined.buildForFrame(fresh, f);
    EXPECT_EQ(running, fresh) << f;
    for (int n = 0; n < fresh.cameraCount(); ++n) {
      EXPECT_EQ(running.position(n).x, fresh.position(n).x) << f << " " << n;
      EXPECT_EQ(running.axisW(n).z, fresh.axisW(n).z) << f << " " << n;
    }
  }
  VhCalibration one, two;
  sets.combined.buildForFrame(one, 1);
  sets.combined.buildForFrame(two, 2);
  EXPECT_NE(one, two) << "the moving cameras follow the frame";
}

TEST_F(CameraSetsTest, MergedCamerasSeeWhatTheSetsSee) {
  CameraSet* master = add(1, -1);
  CameraSet* s = add(2, 3);
  makeMaster(master);
  // Starting a quarter frame late puts master frame f at f - 0.25 here: 0.75, 1.75, 2.75 and 4.75
  // for the frames tried, which covers a time before the first stored frame, two blends and one
  // past the last.
  s->startTime = 0.25f / 30.0f;
  for (int c = 0; c < 2; ++c) {
    s->cameraTransforms[c].setCount(3);
    for (int i = 0; i < 3; ++i) {
      const float pose[6] = {0.1f * i, -0.2f * i, 0.05f * c, 2.0f * i, -3.0f * c, 5.0f * i};
      poseToMatrix(s->cameraTransforms[c][i], pose);
    }
  }
  int seen = 0;
  sets.setDrawablesTransform = [&seen](CameraSet&, const VtCoordSystem&) { ++seen; };
  const float placement[6] = {1.5f, -2.0f, 0.5f, 10.0f, 20.0f, -30.0f};
  setCameraSetPlacement(sets, *s, placement);
  EXPECT_EQ(seen, 1);
  VtCoordSystem again;
  cameraSetPlacementTransform(again, *s);
  EXPECT_EQ(again, s->placementTransform);
  EXPECT_EQ(s->placement[5], -30.0f);

  for (int f : {1, 2, 3, 5}) {
    sets.combined.setCurrentFrame(f);
    // What the set's own camera shows at this master frame.
    for (int c = 0; c < 2; ++c) {
      const int n = 1 + c;
      VhCalibration setCamera;
      setCamera.setCameraCount(1);
      const float x = s->timeToFrame(master->frameToTime(f));
      const int g = int(std::floor(x));
      const VtDArray<float>& a = *s->calibration.data->frameCoefficients(c, g);
      const VtDArray<float>& b = *s->calibration.data->frameCoefficients(c, g + 1);
      float l[11];
      // The set's own view is blended by hand. For master frame 2, x is 1.75 and g is 1, so L4 is
      // 3.75 + 0.25 * 0.75 = 3.9375.
      for (int k = 0; k < 11; ++k) l[k] = a[k] + (b[k] - a[k]) * (x - float(g));
      setCamera.setCameraCoefficients(0, l);
      VtCoordSystem t;
      sets.combined.cameraTransformAt(t, n, f);
      for (const VtPoint& p : {VtPoint(0, 0, 0), VtPoint(3, -2, 1), VtPoint(-4, 5, 2)}) {
        float sx, sy, mx, my;
        setCamera.projectIdeal(p, 0, sx, sy);
        VtPoint moved, common;
        VtTransformPoint(moved, p, t);
        // The point goes through the camera's transform first and the set's placement second. The
        // merged camera has to undo both in order to see it at the same pixel.
        VtTransformPoint(common, moved, s->placementTransform);
        sets.combined.merged.projectIdeal(common, n, mx, my);
        EXPECT_NEAR(mx, sx, 1e-3) << "frame " << f << " camera " << c;
        EXPECT_NEAR(my, sy, 1e-3) << "frame " << f << " camera " << c;
      }
    }
  }

  // Without a callback the pose, transform and merged camera still change.
  sets.setDrawablesTransform = nullptr;
  const float moved[6] = {0, 0, 0, 0, 0, 0};
  setCameraSetPlacement(sets, *s, moved);
  EXPECT_EQ(s->placementTransform, VtCoordSystem::identity);
}

TEST_F(CameraSetsTest, StoreCameraInSetGivesTheNewFrameATransform) {
  CameraSet* s = add(2, 2);
  makeMaster(s);
  sets.combined.setCurrentFrame(1);
  ASSERT_EQ(s->cameraTransforms[1].count(), 2);
  s->cameraTransforms[1][0].m[3][1] = 4.0f;
  EXPECT_TRUE(sets.combined.storeCameraInSet(1, 3));
  EXPECT_EQ(s->calibration.data->frameCount(1), 3);
  ASSERT_EQ(s->cameraTransforms[1].count(), 3);
  EXPECT_EQ(s->cameraTransforms[1][2], VtCoordSystem::identity);
  EXPECT_EQ(s->cameraTransforms[1][0].m[3][1], 4.0f);
  // Three frames are stored by now, so 4 would be next and 5 would leave a gap.
  EXPECT_FALSE(sets.combined.storeCameraInSet(1, 5)) << "only the next frame can be appended";
}

}  // namespace
