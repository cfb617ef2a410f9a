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
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Column-form rotations: a row vector turned by the figure's codes in order
// is p Ra^T Rb^T ..., i.e. the column product Ra Rb ... of its turns.
struct M3 {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};
M3 mul(const M3& a, const M3& b) {
  M3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}
M3 about(int axis, double a) {
  M3 r;
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  r.m[i][i] = std::cos(a);
  r.m[i][j] = -std::sin(a);
  r.m[j][i] = std::sin(a);
  r.m[j][j] = std::cos(a);
  return r;
}
// BVH's "Zrotation Xrotation Yrotation": L = Rz Rx Ry, in degrees.
void zxy(const M3& l, double out[3]) {
  out[1] = std::asin(std::max(-1.0, std::min(1.0, l.m[2][1])));
  out[0] = std::atan2(-l.m[0][1], l.m[1][1]);
  out[2] = std::atan2(-l.m[2][0], l.m[2][2]);
  for (int k = 0; k < 3; ++k) out[k] *= 180.0 / M_PI;
}

M3 transposed(const M3& a) {
  M3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
  return r;
}
// 1 for a body of the left arm, -1 of the right, 0 for any other.
int armOf(const char* name) {
  const std::string n = name;
  const bool arm = n.find("Arm") != std::string::npos || n.find("Forearm") != std::string::npos ||
                   n.find("Hand") != std::string::npos;
  return !arm ? 0 : n.rfind("Left", 0) == 0 ? 1 : -1;
}

// The figure's own names in a scheme that BVH files commonly use.
const std::map<std::string, std::string> kCommonNames = {
    {"Pelvis", "Hips"},         {"Abdomen", "Spine"},          {"Thorax", "Spine1"},
    {"Head", "Head"},           {"LeftUpperArm", "LeftArm"},   {"LeftForearm", "LeftForeArm"},
    {"LeftHand", "LeftHand"},   {"RightUpperArm", "RightArm"}, {"RightForearm", "RightForeArm"},
    {"RightHand", "RightHand"}, {"LeftThigh", "LeftUpLeg"},    {"LeftShank", "LeftLeg"},
    {"LeftFoot", "LeftFoot"},   {"RightThigh", "RightUpLeg"},  {"RightShank", "RightLeg"},
    {"RightFoot", "RightFoot"}};

const double kCm = 2.54;

// A walk straight ahead that turns a quarter to the left in its second
// second, the arms swinging against the legs: the built-in walk's joints
// on a path of the test's own.
std::vector<std::vector<float>> walkWithATurn(int frames, double rate) {
  std::vector<std::vector<float>> out;
  double x = 0, z = -30;
  for (int f = 0; f < frames; ++f) {
    const double t = f / rate;
    std::vector<float> pose = fullBodyWalkPose(t);
    const double u = std::min(1.0, std::max(0.0, t - 1.0));
    const double heading = 0.5 * M_PI * (3 * u * u - 2 * u * u * u);
    pose[0] = float(x);
    pose[2] = float(z);
    pose[3] = float(heading + 0.08 * std::sin(2 * M_PI * t));
    out.push_back(pose);
    x += 45.0 / rate * std::sin(heading);
    z += 45.0 / rate * std::cos(heading);
  }
  return out;
}

// The BVH of the poses: the figure's bones in centimetres under the common
// names, every joint with "Zrotation Xrotation Yrotation", its children in
// the given order of the figure's bodies.
// With `tpose` the arms stand out sideways at rest, as most BVH files have
// them: their bones and turns are the figure's seen from that rest.
std::string bvhOf(const std::vector<std::vector<float>>& poses, double rate, const std::vector<int>& order,
                  const std::map<std::string, std::string>& names = kCommonNames, bool tpose = false) {
  const FullBodyFigure figure = fullBodyFigure();
  const std::vector<SampleBody>& bodies = figure.bodies;
  std::ostringstream out;
  std::vector<int> written;  // bodies in the order their channels come
  std::function<void(int, int)> joint = [&](int b, int depth) {
    const std::string pad(size_t(depth) * 2, ' ');
    const SampleBody& body = bodies[size_t(b)];
    out << pad << (body.parent < 0 ? "ROOT " : "JOINT ") << names.at(body.name) << "\n" << pad << "{\n";
    VtPoint o = body.parent < 0 ? VtPoint() : body.base;
    const int arm = armOf(body.name);
    if (tpose && arm != 0 && std::string(body.name).find("UpperArm") == std::string::npos)
      o = VtPoint(-arm * o.y, 0, 0);  // down the arm becomes out to its side
    out << pad << "  OFFSET " << o.x * kCm << " " << o.y * kCm << " " << o.z * kCm << "\n";
    out << pad << "  CHANNELS " << (body.parent < 0 ? "6 Xposition Yposition Zposition " : "3 ")
        << "Zrotation Xrotation Yrotation\n";
    written.push_back(b);
    bool leaf = true;
    for (int c : order)
      if (bodies[size_t(c)].parent == b) {
        joint(c, depth + 1);
        leaf = false;
      }
    if (leaf)
      out << pad << "  End Site\n"
          << pad << "  {\n"
          << pad << "    OFFSET " << body.tip.x * kCm << " " << body.tip.y * kCm << " " << body.tip.z * kCm
          << "\n"
          << pad << "  }\n";
    out << pad << "}\n";
  };
  out << "HIERARCHY\n";
  joint(0, 0);
  char line[64];
  snprintf(line, sizeof line, "%.10f", 1.0 / rate);
  out << "MOTION\nFrames: " << poses.size() << "\nFrame Time: " << line << "\n";
  for (const std::vector<float>& pose : poses) {
    for (int b : written) {
      const SampleBody& body = bodies[size_t(b)];
      M3 local;
      for (const SampleDof& d : body.dofs)
        if (d.code >= 4) local = mul(local, about(d.code - 4, pose[size_t(d.sysVar - 1)]));
      if (body.parent < 0)
        out << (body.base.x + pose[0]) * kCm << " " << (body.base.y + pose[1]) * kCm << " "
            << (body.base.z + pose[2]) * kCm << " ";
      // From the T: Qc turns the figure's hanging bone onto the file's.
      const int arm = tpose ? armOf(body.name) : 0;
      if (arm != 0) {
        const M3 q = about(2, arm * M_PI / 2), qt = transposed(q);
        const std::string n = body.name;
        if (n.find("UpperArm") != std::string::npos)
          local = mul(local, qt);
        else if (n.find("Forearm") != std::string::npos)
          local = mul(mul(q, local), qt);
        else
          local = mul(q, local);
      }
      double angles[3];
      zxy(local, angles);
      char text[128];
      snprintf(text, sizeof text, "%.9f %.9f %.9f ", angles[0], angles[1], angles[2]);
      out << text;
    }
    out << "\n";
  }
  return out.str();
}

std::vector<int> figureOrder() {
  std::vector<int> order;
  for (int b = 0; b < int(fullBodyFigure().bodies.size()); ++b) order.push_back(b);
  return order;
}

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
