/*
 * Tests one camera set: its defaults by kind, the mapping between frames and times, the frame
 * range it reports, its markers, its lens and per-camera transforms, and what it frees when
 * destroyed. Movies and animations are plain ints behind cast pointers, handed to a set with
 * callbacks that count and free them, so ownership can be checked without the real objects. Frames
 * count from 1, and an empty range is given as 1 to 0.
 */
#include "setup/CameraSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "capture/tests/CalibrationFixtures.h"
#include "setup/tests/SetupFixtures.h"

namespace {

// Stand-ins for the media and drawing layers' objects, which this library
// knows only by name: a movie is an int holding its frame count.
VgSeekableVideo* newMovie(int frames) { return reinterpret_cast<VgSeekableVideo*>(new int(frames)); }
int movieFrames(const VgSeekableVideo* v) { return *reinterpret_cast<const int*>(v); }
void deleteMovie(VgSeekableVideo* v) { delete reinterpret_cast<int*>(v); }
VagAnim* newAnim() { return reinterpret_cast<VagAnim*>(new int(0)); }

using setuptest::rawData;

class CameraSetTest : public setuptest::Test {};

TEST_F(CameraSetTest, Defaults) {
  // Kind 1 alone starts with doubled vertical scale and gamma, and kind 5 alone with no current
  // camera.
  for (CameraSetKind kind : {1, 2, 3, 4, 5}) {
    CameraSet set(kind, "set");
    EXPECT_EQ(set.yScale, kind == 1 ? 2.0f : 1.0f) << kind;
    EXPECT_EQ(set.gamma, kind == 1 ? 2.0f : 1.0f) << kind;
    EXPECT_EQ(set.frameRate, 30.0f);
    EXPECT_EQ(set.startTime, 0.0f);
    EXPECT_EQ(set.currentCamera, kind == 5 ? -1 : 0);
    EXPECT_TRUE(set.rawData.isUnchangedSinceSaved());
    EXPECT_TRUE(set.globIds.isUnchangedSinceSaved());
    EXPECT_TRUE(set.calibration.isUnchangedSinceSaved());
    EXPECT_EQ(set.imageEnd, -1);
    EXPECT_EQ(set.fieldDominance, 1);
  }
  CameraSet blank(kCameraSetBlank, "blank");
  EXPECT_EQ(blank.frameRange(), std::make_pair(1, 1));
  EXPECT_EQ(blank.cameraCount(), 0);
  // An unknown kind has an empty range and no cameras, while a blank set still spans the single
  // frame 1.
  CameraSet other(9, "odd");
  EXPECT_EQ(other.frameRange(), std::make_pair(1, 0));
  EXPECT_EQ(other.cameraCount(), 0);
}

TEST_F(CameraSetTest, FrameAtTime) {
  CameraSet set(kCameraSetMovie, "m");
  set.frameRate = 100.0f;
  struct Case {
    float time;
    int up, down;
  } cases[] = {{0.03f, 4, 4}, {0.03005f, 4, 4}, {0.0299f, 4, 4}, {0.0301f, 5, 4}, {0.033f, 5, 4}};
  // At 100 frames a second, 0.03 s is frame 1 + 3 = 4. A time a hair off a frame snaps to it:
  // 4.005 stays 4 when rounding up and 3.99 becomes 4 when rounding down, but 4.01 goes up to 5.
  for (const Case& c : cases) {
    EXPECT_EQ(set.frameAtTime(1, c.time), c.up) << c.time;
    EXPECT_EQ(set.frameAtTime(0, c.time), c.down) << c.time;
    EXPECT_EQ(set.frameAtTime(-1, c.time), c.down) << c.time;
  }
  set.startTime = 2.5f;
  EXPECT_EQ(set.frameToTime(1), 2.5f);
  for (int f : {1, 7, 250, 10000}) EXPECT_NEAR(set.timeToFrame(set.frameToTime(f)), float(f), 1e-3f) << f;
}

TEST_F(CameraSetTest, ConvertFrame) {
  CameraSet a(kCameraSetMovie, "a"), b(kCameraSetMovie, "b");
  a.startTime = b.startTime = 0.5f;
  a.frameRate = b.frameRate = 24.0f;
  for (int f : {1, 13, 999}) {
    EXPECT_EQ(convertFrame(f, 1, a, b), f);
    EXPECT_EQ(convertFrame(f, 0, a, b), f);
  }
  a.frameRate = 30.0f;
  b.frameRate = 25.0f;
  // Frame 10 of a is 9 / 30 = 0.3 s in, which is frame 1 + 0.3 * 25 = 8.5 of b. Here 1 picks the
  // lower neighbour and 0 the upper, the opposite of frameAtTime above.
  EXPECT_EQ(convertFrame(10, 1, a, b), 8);
  EXPECT_EQ(convertFrame(10, 0, a, b), 9);
}

TEST_F(CameraSetTest, FrameRanges) {
  CameraSet movie(kCameraSetMovie, "movie");
  movie.movie = newMovie(100);
  int deleted = 0;
  movie.freeMovie = [&deleted](VgSeekableVideo* v) {
    ++deleted;
    deleteMovie(v);
  };
  movie.movieFrameCount = movieFrames;
  movie.deinterlace = true;
  movie.imageFrameOffset = 10;
  // Deinterlacing counts the 100 movie frames twice, and the offset moves the range on: 10 + 1 to
  // 10 + 200. Raw data can then widen it at either end.
  EXPECT_EQ(movie.frameRange(), std::make_pair(11, 210));
  *movie.rawData.data = rawData(5, 300, 1, 1);
  EXPECT_EQ(movie.frameRange(), std::make_pair(5, 300));
  *movie.rawData.data = rawData(20, 30, 1, 1);
  EXPECT_EQ(movie.frameRange(), std::make_pair(11, 210)) << "raw data never narrows the range";

  CameraSet sequence(kCameraSetImageSequence, "images");
  int first, last;
  sequence.sourceFrameRange(first, last);
  EXPECT_EQ(std::make_pair(first, last), std::make_pair(1, 0));
  EXPECT_EQ(sequence.frameRange(), std::make_pair(1, 0));
  *sequence.rawData.data = rawData(3, 8, 2, 1);
  EXPECT_EQ(sequence.frameRange(), std::make_pair(3, 8));
  sequence.imageFrames = VtDArray<int>{4, 5, 9};
  // The union of raw frames 3 to 8 and images 4, 5 and 9.
  EXPECT_EQ(sequence.frameRange(), std::make_pair(3, 9));

  CameraSet take(kCameraSetTake, "take");
  take.take.firstFrame = 10;
  take.take.lastFrame = 20;
  EXPECT_EQ(take.frameRange(), std::make_pair(10, 20));

  CameraSet raw(kCameraSetRawData, "raw");
  EXPECT_EQ(raw.frameRange(), std::make_pair(1, 0));
  *raw.rawData.data = rawData(2, 6, 3, 1);
  EXPECT_EQ(raw.frameRange(), std::make_pair(2, 6));
  EXPECT_EQ(raw.cameraCount(), 3);
  {
    CameraSet gone(kCameraSetMovie, "gone");
    gone.movie = newMovie(1);
    gone.freeMovie = movie.freeMovie;
  }
  // Leaving the block destroyed gone, which passed its movie to freeMovie once; the first set
  // still holds its own.
  EXPECT_EQ(deleted, 1);
}

TEST_F(CameraSetTest, TakeCameras) {
  CameraSet set(kCameraSetTake, "take");
  HostChannels& g = set.take.groupOf("host1");
  // Just cam1 becomes a camera; ca shows that a shared beginning is not enough. The trace names
  // the skipped channels as well.
  for (const char* n : {"cam1", "audio", "ca"}) g.channels.append(HostChannels::ChannelInfo{n, "/p"});
  testing::internal::CaptureStderr();
  set.collectTakeCameras();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "channel_name=cam1\nchannel_name=audio\nchannel_name=ca\n");
  ASSERT_EQ(set.cameraCount(), 1);
  EXPECT_EQ(set.channelNames[0], "cam1");
  EXPECT_EQ(set.colorData.count(), 1);
}

TEST_F(CameraSetTest, Markers) {
  CameraSet set(kCameraSetRawData, "raw");
  for (int id : {3, 5, 3, 8}) set.markers.append(Marker{id, VtPoint(float(id), 0, 0), 1.0f});
  set.markers[2].weight = 2.0f;
  ASSERT_NE(set.findMarker(3), nullptr);
  EXPECT_EQ(set.findMarker(3)->weight, 1.0f);
  EXPECT_EQ(set.findMarker(4), nullptr);
  // Ids may repeat. A search and a removal both take the first match, so the second marker 3, told
  // apart by its weight of 2, is still there afterwards; removing the absent id 4 does nothing.
  set.removeMarker(3);
  set.removeMarker(4);
  ASSERT_EQ(set.markers.count(), 3);
  EXPECT_EQ(set.markers[0].id, 5);
  EXPECT_EQ(set.findMarker(3)->weight, 2.0f);
  const CameraSet& read = set;
  EXPECT_EQ(read.findMarker(8)->id, 8);
}

VhCalibration calibrationWithFrames(int cameras, int frames) {
  VhCalibrationData d;
  d.setCameraCount(cameras);
  for (int c = 0; c < cameras; ++c) {
    d.setCameraCoefficients(c, VtArray<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    d.extraParameters(c).k = 0.5f * float(c + 1);
  }
  VhCalibration cal(d);
  // storeFrame records the camera's current coefficients, so the frames of a camera are alike;
  // they are stored upwards from 1.
  for (int c = 0; c < cameras; ++c)
    for (int f = 1; f <= frames; ++f) cal.storeFrame(c, f);
  return cal;
}

// A point's glob position goes through the whole lens, but for the K that
// linearised images have taken out already.
TEST_F(CameraSetTest, ReferencePointsGoThroughTheLens) {
  CameraSet set(kCameraSetRawData, "raw");
  *set.rawData.data = rawData(1, 2, 2, 1);
  VhCalibrationData d = calibtest::dataOf({calibtest::lookingDown(), calibtest::lookingDown()});
  VtLensDistortion lens(0.0f);
  lens.k1 = -0.2f, lens.k2 = 0.05f, lens.p1 = 0.002f, lens.p2 = -0.001f;
  lens.cx = 250.0f, lens.cy = 230.0f, lens.fx = lens.fy = 300.0f;
  // Camera 0 bends points by the other lens terms and camera 1 by K alone, so linearised images
  // change the expected position for camera 1 only.
  d.extraParameters(0).setLens(lens);
  d.extraParameters(1).k = 2e-6f;
  *set.calibration.data = VhCalibration(d);
  const VhCalibration& cal = *set.calibration.data;
  const VtPoint p(1.5f, -1.2f, 3.0f);
  for (bool linearize : {false, true}) {
    set.linearize = linearize;
    for (int c = 0; c < 2; ++c) {
      SCOPED_TRACE(testing::Message() << "camera " << c << (linearize ? ", linearised" : ""));
      float x, y, lx, ly, ix, iy;
      set.referencePoint(cal, c, c, p, x, y);
      cal.projectPoint(p, c, lx, ly);
      cal.projectIdeal(p, c, ix, iy);
      ASSERT_GT(std::hypot(lx - ix, ly - iy), 1.0f) << "the lens must move the point for the test to tell";
      const bool kTakenOut = linearize && c == 1;
      EXPECT_EQ(x, kTakenOut ? ix : lx);
      EXPECT_EQ(y, kTakenOut ? iy : ly);
    }
  }
}

TEST_F(CameraSetTest, LensAndCameraTransforms) {
  CameraSet set(kCameraSetRawData, "raw");
  *set.rawData.data = rawData(1, 2, 4, 1);
  *set.calibration.data = calibrationWithFrames(2, 3);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(set.cameraK(c), 0.0f) << "linearize is off";
  set.linearize = true;
  EXPECT_EQ(set.cameraK(0), 0.5f);
  EXPECT_EQ(set.cameraK(1), 1.0f);
  EXPECT_EQ(set.lensK(1), 1.0f);
  // Cameras 2 and 3 are not in the calibration.
  EXPECT_EQ(set.cameraK(3), 0.0f);
  EXPECT_EQ(set.lensK(2), 0.0f);
  EXPECT_EQ(set.lensK(-1), 0.0f);

  // One list per raw-data camera, sized by that camera's calibration frames: 3 for cameras 0 and
  // 1, none for 2 and 3, which the calibration lacks.
  set.rebuildCameraTransforms();
  ASSERT_EQ(set.cameraTransforms.count(), 4);
  EXPECT_EQ(set.cameraTransforms[0].count(), 3);
  EXPECT_EQ(set.cameraTransforms[1].count(), 3);
  EXPECT_EQ(set.cameraTransforms[2].count(), 0);
  EXPECT_EQ(set.cameraTransforms[3].count(), 0);
  EXPECT_EQ(set.cameraTransforms[1][2].m[0][0], 1.0f);
  set.cameraTransforms[1][2].m[3][0] = 42.0f;
  set.rebuildCameraTransforms();
  EXPECT_EQ(set.cameraTransforms[1][2].m[3][0], 42.0f) << "a second call keeps the values";

  CameraSet empty(kCameraSetMovie, "m");
  empty.linearize = true;
  // A movie set without a calibration counts as one camera, with a K of 0 and an empty transform
  // list.
  EXPECT_EQ(empty.cameraK(0), 0.0f);
  empty.rebuildCameraTransforms();
  ASSERT_EQ(empty.cameraTransforms.count(), 1);
  EXPECT_EQ(empty.cameraTransforms[0].count(), 0);
}

TEST_F(CameraSetTest, AnimSetsDeleteTheirChildrenAndFreeTheirDrawables) {
  int freed = 0;
  auto freeAnim = [&freed](VagAnim* a) {
    ++freed;
    delete reinterpret_cast<int*>(a);
  };
  {
    CameraSet set(kCameraSetBlank, "blank");
    set.anims.freeAnim = freeAnim;
    set.anims.anims[0] = newAnim();
    set.anims.anims[1] = newAnim();
    AnimSet* child = new AnimSet;
    // The callback belongs to each AnimSet, so the child needs its own. The 3 expected calls are
    // two from the set and one from the child; the grandchild has nothing to free.
    child->freeAnim = freeAnim;
    child->anims[0] = newAnim();
    child->children.append(new AnimSet);
    set.anims.children.append(child);
    set.setImage(new uint32_t[4], 2, 2, true);
    // The second image replaces the first, and the test deletes neither buffer itself.
    set.setImage(new uint32_t[9], 3, 3, true);
    EXPECT_EQ(set.imageBufferWidth, 3);
  }
  EXPECT_EQ(freed, 3);
}

}  // namespace
