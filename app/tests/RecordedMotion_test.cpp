// A recorded motion driving the whole human: a BVH the test writes of a
// walk with a side turn and an arm swing, in a common naming scheme and in
// centimetres, matched to the figure by its joints' names.
#include "app/sample/RecordedMotion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/sample/FullBody.h"
#include "app/sample/SampleScene.h"
#include "app/tests/RecordedWalk.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using namespace pvtest;

class RecordedMotion : public testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }

  pvtest::TempDir dir;
};

// Every variable comes back, the root's path scaled from centimetres by
// the legs' lengths, at the file's rate; the figure's markers follow.
TEST_F(RecordedMotion, ABvhOfAWalkWithATurnDrivesTheFigure) {
  const std::vector<std::vector<float>> walk = walkWithATurn(180, 60.0);
  const std::string path = dir.write("walk.bvh", bvhOf(walk, 60.0, figureOrder()));
  RecordedPoses recorded;
  ASSERT_TRUE(readRecordedMotion(path.c_str(), 0, &recorded)) << pvtest::newestMessage();
  EXPECT_FLOAT_EQ(recorded.frameRate, 60.0f);
  ASSERT_EQ(recorded.poses.size(), walk.size());
  const FullBodyFigure figure = fullBodyFigure();
  for (size_t f = 0; f < walk.size(); ++f)
    for (size_t v = 0; v < walk[f].size(); ++v)
      ASSERT_NEAR(recorded.poses[f][v], walk[f][v], v < 3 ? 1e-3 : 1e-4)
          << figure.sysVarNames[v] << " frame " << f;

  SampleSettings s;
  s.figure = SampleFigure::Full;
  s.recorded = &recorded;
  const SampleScene scene(s);
  EXPECT_FLOAT_EQ(s.frameRate(), 60.0f);
  const std::vector<VtPoint> got = scene.markerPositions(scene.pose(120)),
                             want = scene.markerPositions(walk[119]);
  for (size_t m = 0; m < got.size(); ++m) {
    EXPECT_NEAR(got[m].x, want[m].x, 1e-3) << scene.markerName(int(m));
    EXPECT_NEAR(got[m].z, want[m].z, 1e-3) << scene.markerName(int(m));
  }
  // A take longer than the recording loops it.
  EXPECT_EQ(scene.pose(181), scene.pose(1));
}

// A file whose rest pose has the arms out in a T drives the figure's
// hanging arms to the same places: each limb's rest bone is turned onto the
// figure's before its turns are taken.
TEST_F(RecordedMotion, ArmsOutAtRestAreTurnedOntoTheFiguresRest) {
  const std::vector<std::vector<float>> walk = walkWithATurn(30, 60.0);
  const std::string path = dir.write("t.bvh", bvhOf(walk, 60.0, figureOrder(), kCommonNames, true));
  ASSERT_NE(pvtest::TempDir::read(path).find("OFFSET 32.512 0 0"), std::string::npos);
  RecordedPoses recorded;
  ASSERT_TRUE(readRecordedMotion(path.c_str(), 0, &recorded)) << pvtest::newestMessage();
  SampleSettings s;
  s.figure = SampleFigure::Full;
  const SampleScene scene(s);
  for (size_t f = 0; f < walk.size(); f += 7) {
    const std::vector<VtPoint> got = scene.markerPositions(recorded.poses[f]),
                               want = scene.markerPositions(walk[f]);
    for (size_t m = 0; m < got.size(); ++m) {
      EXPECT_NEAR(got[m].x, want[m].x, 1e-3) << scene.markerName(int(m)) << " frame " << f;
      EXPECT_NEAR(got[m].y, want[m].y, 1e-3) << scene.markerName(int(m)) << " frame " << f;
      EXPECT_NEAR(got[m].z, want[m].z, 1e-3) << scene.markerName(int(m)) << " frame " << f;
    }
  }
}

// The joints are matched by name: the same file with its joints in another
// order (legs first, the right side before the left) gives the same take.
TEST_F(RecordedMotion, JointsInAnotherOrderGiveTheSameTake) {
  const std::vector<std::vector<float>> walk = walkWithATurn(60, 60.0);
  std::vector<int> shuffled = figureOrder();
  std::reverse(shuffled.begin() + 1, shuffled.end());
  const std::string a = dir.write("a.bvh", bvhOf(walk, 60.0, figureOrder()));
  const std::string b = dir.write("b.bvh", bvhOf(walk, 60.0, shuffled));
  ASSERT_NE(pvtest::TempDir::read(a), pvtest::TempDir::read(b));
  RecordedPoses first, second;
  ASSERT_TRUE(readRecordedMotion(a.c_str(), 0, &first)) << pvtest::newestMessage();
  ASSERT_TRUE(readRecordedMotion(b.c_str(), 0, &second)) << pvtest::newestMessage();
  EXPECT_EQ(first.poses, second.poses);
}

// Other usual schemes match too: Biovision's joints named after the joint
// (LeftHip, LeftKnee, LeftShoulder, LeftElbow, Chest), and Acclaim's short
// ones with a one-letter side (lfemur, ltibia, lhumerus, lradius, thorax).
TEST_F(RecordedMotion, TheUsualNamingSchemesMatch) {
  const std::vector<std::vector<float>> walk = walkWithATurn(10, 60.0);
  const std::map<std::string, std::string> schemes[] = {
      {{"Pelvis", "Hips"},
       {"Abdomen", "Abdomen"},
       {"Thorax", "Chest"},
       {"Head", "Head"},
       {"LeftUpperArm", "LeftShoulder"},
       {"LeftForearm", "LeftElbow"},
       {"LeftHand", "LeftWrist"},
       {"RightUpperArm", "RightShoulder"},
       {"RightForearm", "RightElbow"},
       {"RightHand", "RightWrist"},
       {"LeftThigh", "LeftHip"},
       {"LeftShank", "LeftKnee"},
       {"LeftFoot", "LeftAnkle"},
       {"RightThigh", "RightHip"},
       {"RightShank", "RightKnee"},
       {"RightFoot", "RightAnkle"}},
      {{"Pelvis", "root"},
       {"Abdomen", "lowerback"},
       {"Thorax", "thorax"},
       {"Head", "head"},
       {"LeftUpperArm", "lhumerus"},
       {"LeftForearm", "lradius"},
       {"LeftHand", "lhand"},
       {"RightUpperArm", "rhumerus"},
       {"RightForearm", "rradius"},
       {"RightHand", "rhand"},
       {"LeftThigh", "lfemur"},
       {"LeftShank", "ltibia"},
       {"LeftFoot", "lfoot"},
       {"RightThigh", "rfemur"},
       {"RightShank", "rtibia"},
       {"RightFoot", "rfoot"}},
      {{"Pelvis", "pelvis"},
       {"Abdomen", "spine_01"},
       {"Thorax", "spine_02"},
       {"Head", "head"},
       {"LeftUpperArm", "upperarm_l"},
       {"LeftForearm", "lowerarm_l"},
       {"LeftHand", "hand_l"},
       {"RightUpperArm", "upperarm_r"},
       {"RightForearm", "lowerarm_r"},
       {"RightHand", "hand_r"},
       {"LeftThigh", "thigh_l"},
       {"LeftShank", "calf_l"},
       {"LeftFoot", "foot_l"},
       {"RightThigh", "thigh_r"},
       {"RightShank", "calf_r"},
       {"RightFoot", "foot_r"}},
  };
  for (const auto& names : schemes) {
    const std::string path = dir.write("scheme.bvh", bvhOf(walk, 60.0, figureOrder(), names));
    RecordedPoses recorded;
    ASSERT_TRUE(readRecordedMotion(path.c_str(), 0, &recorded))
        << names.at("LeftThigh") << ": " << pvtest::newestMessage();
    for (size_t v = 0; v < walk[5].size(); ++v)
      EXPECT_NEAR(recorded.poses[5][v], walk[5][v], v < 3 ? 1e-3 : 1e-4) << names.at("LeftThigh") << " " << v;
  }
}

// A file lacking a joint the figure needs is refused, naming each one and
// the names looked for; the reader's own failures say which file.
TEST_F(RecordedMotion, AFileWhoseJointsCannotBeMatchedIsRefused) {
  const std::vector<std::vector<float>> walk = walkWithATurn(4, 60.0);
  std::map<std::string, std::string> names = kCommonNames;
  names["LeftForearm"] = "LeftSleeve";
  names["RightShank"] = "RightStilt";
  const std::string path = dir.write("odd.bvh", bvhOf(walk, 60.0, figureOrder(), names));
  RecordedPoses recorded;
  EXPECT_FALSE(readRecordedMotion(path.c_str(), 0, &recorded));
  EXPECT_EQ(pvtest::newestMessage(),
            "The motion '" + path +
                "' has no joint for LeftForearm (forearm, lowerarm, radius or elbow); "
                "RightShank (shank, leg, lowerleg, shin, tibia, knee or calf).");
  const std::string broken = dir.write("broken.bvh", "HIERARCHY\nROOT Hips\n{\n");
  EXPECT_FALSE(readRecordedMotion(broken.c_str(), 0, &recorded));
  EXPECT_EQ(pvtest::newestMessage(), "Cannot read the motion '" + broken + "'.");
}

// --rate resamples: 60 frames a second at 30 keep every other frame, at 120
// put a frame midway between each two.
TEST_F(RecordedMotion, ARateResamplesTheMotion) {
  const std::vector<std::vector<float>> walk = walkWithATurn(61, 60.0);
  const std::string path = dir.write("walk.bvh", bvhOf(walk, 60.0, figureOrder()));
  RecordedPoses file, slow, fast;
  ASSERT_TRUE(readRecordedMotion(path.c_str(), 0, &file));
  ASSERT_TRUE(readRecordedMotion(path.c_str(), 30.0, &slow));
  ASSERT_TRUE(readRecordedMotion(path.c_str(), 120.0, &fast));
  EXPECT_FLOAT_EQ(slow.frameRate, 30.0f);
  ASSERT_EQ(slow.poses.size(), 31u);
  ASSERT_EQ(fast.poses.size(), 121u);
  for (size_t v = 0; v < walk[0].size(); ++v) {
    EXPECT_NEAR(slow.poses[10][v], file.poses[20][v], 1e-6) << v;
    EXPECT_NEAR(fast.poses[21][v], 0.5f * (file.poses[10][v] + file.poses[11][v]), 1e-5) << v;
  }
  // A frame a quarter hour, resampled to 1000 a second, would fill the memory.
  const std::string slowFile =
      dir.write("slow.bvh", bvhOf(walkWithATurn(4, 1.0 / 900), 1.0 / 900, figureOrder()));
  EXPECT_FALSE(readRecordedMotion(slowFile.c_str(), 1000.0, &fast));
  EXPECT_EQ(pvtest::newestMessage(),
            "The motion '" + slowFile + "' at 1000 frames a second would have more than 1000000 frames.");
}

}  // namespace
