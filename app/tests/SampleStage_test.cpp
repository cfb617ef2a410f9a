// The generator's real stage: cameras all around, markers hidden by the
// figure's own blocks, blobs that merge, ghosts and noise, and a truth
// file that says which camera sees what.
#include "app/sample/SampleStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "app/tests/SampleStageTruth.h"
#include "setup/ChannelFile.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

SampleSettings stageSettings() {
  SampleSettings s;
  s.stage = true;
  s.cameras = 8;
  s.frames = 30;
  s.width = 320;
  s.height = 240;
  return s;
}

const double kPi = 3.14159265358979323846;

TEST(SampleStage, CamerasStandEvenlyAllAroundAtTwoHeights) {
  for (int n : {6, 9, 16}) {
    SampleSettings s = stageSettings();
    s.cameras = n;
    const SampleScene scene(s);
    for (int c = 0; c < n; ++c) {
      const VtPoint p = scene.cameraPosition(c), q = scene.cameraPosition((c + 1) % n);
      const double step = std::remainder(std::atan2(-q.z, q.x) - std::atan2(-p.z, p.x), 2 * kPi);
      EXPECT_NEAR(step, 2 * kPi / n, 1e-5) << n << " " << c;
      if (n % 2 == 0) {
        EXPECT_NE(p.y, q.y) << n << " " << c;
      }
    }
  }
}

// Blocks hide a marker exactly when they stand between it and the eye.
TEST(SampleStage, TheFiguresBlocksHideWhatLiesBehindThem) {
  const SampleScene scene(stageSettings());
  const std::vector<SampleBodyPlace> rest = scene.bodyPlaces(std::vector<float>(7, 0.0f));
  // The pelvis block spans x -6..6, y 27..34, z -3..3 at rest.
  struct Case {
    VtPoint eye, point;
    bool hidden;
  } cases[] = {
      {VtPoint(0, 30, 100), VtPoint(0, 30, -5), true},    // straight through the pelvis
      {VtPoint(0, 30, 100), VtPoint(0, 30, 5), false},    // in front of it
      {VtPoint(100, 30, -5), VtPoint(0, 30, -5), false},  // beside it
      {VtPoint(100, 45, 0), VtPoint(-10, 45, 0), true},   // through the chest
  };
  for (const Case& c : cases) EXPECT_EQ(sampleBlocksHide(scene, rest, c.eye, c.point), c.hidden) << c.point.z;
}

class StageTake : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    VtGlobalExceptionHandler().clear();
    dir = new pvtest::TempDir;
    ASSERT_TRUE(writeSampleProject(dir->path().c_str(), stageSettings())) << pvtest::newestMessage();
    truth = new pvtest::StageTruth;
    ASSERT_TRUE(truth->read(dir->file(kSampleTruthFile)));
  }
  static void TearDownTestSuite() {
    delete truth;
    delete dir;
  }
  // Camera c's (from 0) picture of frame f (from 1): red at a pixel place.
  static std::string picture(int c, int f) {
    ChannelFile file;
    file.path = dir->file(("cam" + std::to_string(c + 1) + ".chn").c_str()).c_str();
    VtByteBuffer frame;
    EXPECT_TRUE(file.open());
    EXPECT_TRUE(file.readFrame(0, f - 1, frame));
    return std::string(frame.start, frame.size());
  }
  static int red(const std::string& bytes, float px, float py) {
    const int w = truth->width, h = truth->height;
    const int i = int(std::floor(px)), r = h - 1 - int(std::floor(py));
    if (i < 0 || i >= w || r < 0 || r >= h) return -1;
    return (unsigned char)bytes[(size_t(r) * size_t(w) + size_t(i)) * 3];
  }
  static pvtest::TempDir* dir;
  static pvtest::StageTruth* truth;
};
pvtest::TempDir* StageTake::dir = nullptr;
pvtest::StageTruth* StageTake::truth = nullptr;

// Each camera sees each marker or has it hidden, and its picture agrees:
// a blob on every projection and ghost, background on a hidden marker far
// from every blob; some markers hide, most show.
TEST_F(StageTake, TheTruthSaysWhatEachCameraSeesAndThePicturesShowIt) {
  const SampleScene scene(stageSettings());
  int hidden = 0, seen = 0, ghosts = 0;
  for (int f = 1; f <= truth->frames; f += 7)
    for (int c = 0; c < truth->cameras; ++c) {
      const std::string bytes = picture(c, f);
      const auto& blobs = truth->blobs[size_t(f - 1)][size_t(c)];
      std::vector<char> listed(size_t(truth->markers), 0);
      for (const auto& b : blobs) {
        EXPECT_GT(red(bytes, b.px, b.py), 200)
            << "frame " << f << " camera " << c + 1 << " marker " << b.marker;
        if (b.marker == 0) {
          ++ghosts;
          continue;
        }
        EXPECT_FALSE(listed[size_t(b.marker - 1)]);
        listed[size_t(b.marker - 1)] = 1;
        ++seen;
      }
      const std::vector<VtPoint> world = scene.markerPositions(scene.pose(f));
      for (int m = 0; m < truth->markers; ++m) {
        if (listed[size_t(m)]) continue;
        ++hidden;
        float px, py;
        scene.projectToPixel(world[size_t(m)], c, px, py);
        bool alone = true;
        for (const auto& b : blobs) alone &= std::hypot(b.px - px, b.py - py) > 6;
        if (alone) {
          EXPECT_LT(red(bytes, px, py), 80) << "frame " << f << " camera " << c + 1 << " marker " << m + 1;
        }
      }
    }
  EXPECT_GT(hidden, 0);
  EXPECT_LT(hidden * 4, seen);
  EXPECT_GT(ghosts, 0);
}

// Two ghosts of a camera stay put; the third is the floor's reflection of
// the left foot, below it in the picture and moving with it.
TEST_F(StageTake, StillGhostsStayAndTheMovingOneIsTheFootsReflection) {
  const SampleScene scene(stageSettings());
  const std::vector<SampleBodyPlace> places = scene.bodyPlaces(scene.pose(1));
  const std::vector<VtPoint> w1 = scene.markerPositions(scene.pose(1)),
                             w9 = scene.markerPositions(scene.pose(9));
  for (int c = 0; c < truth->cameras; ++c) {
    const SampleStageView a = sampleStageView(scene, places, w1, 1, c),
                          b = sampleStageView(scene, places, w9, 9, c);
    ASSERT_EQ(a.ghosts.size(), 3u) << c;
    ASSERT_EQ(b.ghosts.size(), 3u) << c;
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(a.ghosts[size_t(k)].px, b.ghosts[size_t(k)].px);
      EXPECT_EQ(a.ghosts[size_t(k)].py, b.ghosts[size_t(k)].py);
    }
    float px, py;
    scene.projectToPixel(w1[8], c, px, py);
    EXPECT_LT(a.ghosts[2].py, py - 3) << c;
    EXPECT_NEAR(a.ghosts[2].px, px, 10.0) << c;
    EXPECT_NE(a.ghosts[2].px, b.ghosts[2].px);
  }
}

TEST_F(StageTake, PicturesCarryTheirNoise) {
  const std::string bytes = picture(0, 1);
  double sum = 0, squares = 0;
  int n = 0;
  for (size_t k = 1; k < bytes.size(); k += 3) {
    if ((unsigned char)bytes[k - 1] > 0x30 + 16) continue;  // a blob's pixel
    const double v = (unsigned char)bytes[k];
    sum += v;
    squares += v * v;
    ++n;
  }
  const double mean = sum / n, sd = std::sqrt(squares / n - mean * mean);
  EXPECT_NEAR(mean, 0x30, 0.5);
  EXPECT_NEAR(sd, 2.0, 0.3);
}

TEST(SampleStage, RefusesWhatItCannotMake) {
  struct Case {
    void (*change)(SampleSettings&);
    const char* message;
  } cases[] = {
      {[](SampleSettings& s) { s.cameras = 5; }, "A stage has 6 to 16 cameras, not 5."},
      {[](SampleSettings& s) { s.ghosts = -1; }, "A stage has 0 to 16 ghosts per camera, not -1."},
      {[](SampleSettings& s) { s.noise = -1; }, "The stage's noise must be 0 to 64 grey levels, not -1."},
      {[](SampleSettings& s) { s.calibrationTake = true; }, "A calibration take has no stage"},
  };
  for (const Case& c : cases) {
    pvtest::TempDir dir;
    SampleSettings s = stageSettings();
    c.change(s);
    EXPECT_FALSE(writeSampleProject(dir.file("out").c_str(), s));
    EXPECT_NE(pvtest::newestMessage().find(c.message), std::string::npos) << pvtest::newestMessage();
  }
}

}  // namespace
