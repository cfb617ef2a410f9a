// The calibration take: what the cameras see of the L-frame and the wand,
// the blind camera, and its truth file.
#include "app/sample/SampleCalibrationTake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "app/sample/SampleImages.h"
#include "app/sample/SampleProject.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Fields not set here keep their SampleSettings defaults, so a test that needs more, such as a
// blind camera, sets it on the returned value.
SampleSettings takeSettings(int cameras, int width, int height, int frames) {
  SampleSettings s;
  s.cameras = cameras;
  s.width = width;
  s.height = height;
  s.frames = frames;
  s.calibrationTake = true;
  return s;
}

double distance(const VtPoint& a, const VtPoint& b) {
  return std::sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.y - b.y) * (a.y - b.y) +
                   double(a.z - b.z) * (a.z - b.z));
}

// Every stage size the generator is used at: the L-frame is seen whole by
// two cameras at least, the wand keeps its length, its blobs stay apart,
// every camera sees it on most frames all over its picture, and it turns
// every way.
TEST(SampleCalibrationTake, EveryStageSeesTheRigAsACalibrationNeeds) {
  const struct {
    int cameras, width, height;
  } stages[] = {{4, 320, 240}, {8, 640, 480}, {16, 1920, 1080}, {16, 160, 120}};
  for (const auto& stage : stages) {
    SCOPED_TRACE(testing::Message() << stage.cameras << " cameras " << stage.width << "x" << stage.height);
    const SampleSettings s = takeSettings(stage.cameras, stage.width, stage.height,
                                          SampleCalibrationRig::kDefaultFrames);
    const SampleScene scene(s);
    std::vector<std::vector<VtPoint>> frames;
    // Frames are numbered from 1, so frame f lies at frames[f - 1] from here on.
    for (int f = 1; f <= s.frames; ++f) frames.push_back(sampleCalibrationMarkers(scene, f));
    EXPECT_GE(scene.layoutOf(frames).closest, SampleScene::kMinBlobDistance);

    int camerasSeeingLFrame = 0;
    for (int c = 0; c < s.cameras; ++c) {
      bool whole = true;
      // The first frame shows the L-frame, and a camera counts only if all of its markers pass.
      // The inFront test is needed because a point behind a camera can still project to a pixel
      // within the picture.
      for (const VtPoint& p : frames[0]) {
        float px, py;
        scene.projectToPixel(p, c, px, py);
        whole &= scene.inFront(p, c) && scene.insidePicture(px, py);
      }
      camerasSeeingLFrame += whole;
    }
    EXPECT_GE(camerasSeeingLFrame, 2);

    // Each range starts at the opposite end of what a unit vector's component can be, so the first
    // wand frame replaces both ends.
    double low[3] = {1, 1, 1}, high[3] = {-1, -1, -1};
    for (int f = SampleCalibrationRig::kLFrameFrames + 1; f <= s.frames; ++f) {
      const std::vector<VtPoint>& wand = frames[size_t(f - 1)];
      ASSERT_EQ(wand.size(), 2u);
      EXPECT_NEAR(distance(wand[0], wand[1]) * SampleCalibrationRig::kMillimetresPerInch, 500.0, 1e-3);
      // The direction runs from the first marker to the second, so the range's signs mean
      // something only while the two keep their order from frame to frame.
      const double d[3] = {wand[1].x - wand[0].x, wand[1].y - wand[0].y, wand[1].z - wand[0].z};
      for (int k = 0; k < 3; ++k) {
        low[k] = std::min(low[k], d[k] / distance(wand[0], wand[1]));
        high[k] = std::max(high[k], d[k] / distance(wand[0], wand[1]));
      }
    }
    for (int k = 0; k < 3; ++k) {
      // Divided by the wand's length, a component is the cosine of its angle to the axis. Beyond
      // 0.8 both ways, the wand has pointed within about 37 degrees of the axis and of its
      // opposite.
      EXPECT_LT(low[k], -0.8) << "axis " << k;
      EXPECT_GT(high[k], 0.8) << "axis " << k;
    }
    for (int c = 0; c < s.cameras; ++c) {
      int both = 0;
      // The box starts inside out, so a camera that never sees a marker ends with a hugely
      // negative width and fails the span checks below.
      float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
      for (int f = SampleCalibrationRig::kLFrameFrames + 1; f <= s.frames; ++f) {
        int inside = 0;
        for (const VtPoint& p : frames[size_t(f - 1)]) {
          float px, py;
          scene.projectToPixel(p, c, px, py);
          // A single visible marker still widens the box, but the frame counts towards both only
          // if the two are inside.
          if (!scene.inFront(p, c) || !scene.insidePicture(px, py)) continue;
          ++inside;
          left = std::min(left, px), right = std::max(right, px);
          bottom = std::min(bottom, py), top = std::max(top, py);
        }
        both += inside == 2;
      }
      EXPECT_GT(both, (s.frames - SampleCalibrationRig::kLFrameFrames) / 2) << "camera " << c + 1;
      EXPECT_GT(right - left, 0.5f * s.width) << "camera " << c + 1;
      EXPECT_GT(top - bottom, 0.5f * s.height) << "camera " << c + 1;
    }
  }
}

// The blind camera's pictures are empty; the others still see the wand.
TEST(SampleCalibrationTake, BlindCameraSeesNothing) {
  SampleSettings s = takeSettings(8, 160, 120, 200);
  // This setting counts cameras from 1 while sampleCameraFrame counts from 0, so camera 3 is index
  // 2 below.
  s.blindCamera = 3;
  const SampleScene scene(s);
  const std::string empty = sampleCameraFrame(scene, {}, 2);
  int seenByOthers = 0;
  for (int f = 1; f <= s.frames; f += 7) {
    const std::vector<VtPoint> markers = sampleCalibrationMarkers(scene, f);
    // Compared inside EXPECT_TRUE, so that a failure does not print two whole pictures.
    EXPECT_TRUE(sampleCameraFrame(scene, markers, 2) == empty) << "frame " << f;
    seenByOthers += sampleCameraFrame(scene, markers, 1) != empty;
  }
  // Steps of 7 give 29 frames, 1 to 197. Only five of them (1 to 29) fall in the L-frame's 30
  // frames, so more than 10 hits cannot come without the wand.
  EXPECT_GT(seenByOthers, 10);
}

// The truth file holds the true coefficients, the rig and every frame's
// markers; the project has no calibration.
TEST(SampleCalibrationTake, TruthHoldsTheCamerasAndTheRig) {
  pvtest::TempDir dir;
  const std::string folder = dir.file("take");
  const SampleSettings s = takeSettings(2, 160, 120, 40);
  ASSERT_TRUE(writeSampleProject(folder.c_str(), s)) << pvtest::newestMessage();
  const SampleScene scene(s);
  std::ifstream in(folder + "/truth.txt");
  std::string line, word;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "Pendravine calibration take truth");
  int calibrations = 0, lframeMarkers = 0, frame = 0, markers = 0;
  double wandMm = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    words >> word;
    if (word == "calibration") {
      int c;
      words >> c;
      for (int k = 0; k < 11; ++k) {
        float v;
        words >> v;
        // The file numbers cameras from 1. The comparison is exact, so the text must carry enough
        // digits for each float to read back unchanged.
        EXPECT_EQ(v, scene.calibration().coefficient(c - 1, k)) << "camera " << c << " L" << k + 1;
      }
      ++calibrations;
    } else if (word == "wand") {
      int first, last, count;
      double inches;
      words >> first >> last >> count >> inches >> wandMm;
      EXPECT_EQ(first, 31);
      EXPECT_EQ(last, 40);
      EXPECT_EQ(count, 2);
      EXPECT_NEAR(inches * 25.4, 500.0, 1e-5);
    } else if (word == "lframe-marker") {
      int m;
      VtPoint p;
      words >> m >> p.x >> p.y >> p.z;
      EXPECT_LT(distance(p, sampleLFrameMarker(m - 1)), 1e-6);
      ++lframeMarkers;
    } else if (word == "frame") {
      words >> frame;
    } else if (word == "marker") {
      int m;
      VtPoint p;
      words >> m >> p.x >> p.y >> p.z;
      // A marker line carries no frame number of its own: it belongs to the last frame line read
      // before it.
      EXPECT_LT(distance(p, sampleCalibrationMarkers(scene, frame)[size_t(m - 1)]), 1e-4);
      ++markers;
    }
  }
  // The checks in the loop run only for lines that are present, so these totals are what catches
  // missing ones.
  EXPECT_EQ(calibrations, 2);
  EXPECT_EQ(lframeMarkers, 4);
  EXPECT_EQ(wandMm, 500.0);
  EXPECT_EQ(frame, 40);
  // 30 L-frame frames of four markers and 10 wand frames of two make 140.
  EXPECT_EQ(markers, 30 * 4 + 10 * 2);
}

}  // namespace
