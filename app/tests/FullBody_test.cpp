// The sample's whole human: the figure a person's size and shape, its
// marker set, its walk within a person's limits, and the take's files.
#include "app/sample/FullBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "app/sample/SampleScene.h"
#include "app/tests/SampleTruth.h"
#include "problem/VhProbDefData.h"
#include "problem/VhSysVarLimits.h"
#include "setup/PendravineProject.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

SampleSettings fullBody(int cameras = 8, int frames = 4, int width = 320, int height = 240) {
  SampleSettings s;
  s.figure = SampleFigure::Full;
  s.cameras = cameras;
  s.frames = frames;
  s.width = width;
  s.height = height;
  return s;
}

const char* const kConventionalSet[] = {
    "LFHD", "RFHD", "LBHD", "RBHD", "C7",   "T10",  "CLAV", "STRN", "RBAK", "LSHO", "LUPA", "LELB", "LFRM",
    "LWRA", "LWRB", "LFIN", "RSHO", "RUPA", "RELB", "RFRM", "RWRA", "RWRB", "RFIN", "LASI", "RASI", "LPSI",
    "RPSI", "LTHI", "LKNE", "LTIB", "LANK", "LHEE", "LTOE", "RTHI", "RKNE", "RTIB", "RANK", "RHEE", "RTOE"};

TEST(FullBodyFigure, HasTheSegmentsJointsAndMarkerSetOfAPerson) {
  const SampleScene scene(fullBody());
  std::vector<std::string> bodies;
  for (const SampleBody& b : scene.bodies()) bodies.push_back(b.name);
  EXPECT_EQ(bodies,
            (std::vector<std::string>{"Pelvis", "Abdomen", "Thorax", "Head", "LeftUpperArm", "LeftForearm",
                                      "LeftHand", "RightUpperArm", "RightForearm", "RightHand", "LeftThigh",
                                      "LeftShank", "LeftFoot", "RightThigh", "RightShank", "RightFoot"}));
  // Rotations per joint: balls at the hips, spine, neck and shoulders, the
  // elbow's hinge with its twist, the knee's hinge, two axes at the wrists
  // and ankles.
  struct Joint {
    const char* body;
    size_t rotations;
  } joints[] = {{"Abdomen", 3},  {"Thorax", 3},    {"Head", 3},      {"LeftUpperArm", 3}, {"LeftForearm", 2},
                {"LeftHand", 2}, {"LeftThigh", 3}, {"LeftShank", 1}, {"LeftFoot", 2},     {"RightThigh", 3}};
  for (const Joint& j : joints)
    for (const SampleBody& b : scene.bodies())
      if (std::string(b.name) == j.body) {
        EXPECT_EQ(b.dofs.size(), j.rotations) << j.body;
      }
  EXPECT_EQ(scene.sysVarNames().size(), 41u);
  ASSERT_EQ(scene.markerCount(), 39);
  for (int m = 0; m < 39; ++m) EXPECT_STREQ(scene.markerName(m), kConventionalSet[m]) << m + 1;
  // Each side's markers on that side's limbs (+x is the figure's left).
  const std::vector<VtPoint> rest = scene.markerPositions(std::vector<float>(41, 0.0f));
  for (int m = 0; m < 39; ++m) {
    const char side = scene.markerName(m)[0];
    if (side == 'L') {
      EXPECT_GT(rest[size_t(m)].x, 0.0f) << scene.markerName(m);
    } else if (side == 'R' && std::string(scene.markerName(m)) != "RBAK") {
      EXPECT_LT(rest[size_t(m)].x, 0.0f) << scene.markerName(m);
    }
  }
}

// An adult of 1.75 m: the head's top 69 inches up, the feet on the floor,
// legs of 36.5 inches and the arms reaching below the hips.
TEST(FullBodyFigure, IsTheSizeOfAnAdult) {
  const SampleScene scene(fullBody());
  const std::vector<float> rest(41, 0.0f);
  float top = -1e9f, bottom = 1e9f;
  for (const VtPoint& p : scene.tipPositions(rest)) top = std::max(top, p.y);
  for (const VtPoint& p : scene.markerPositions(rest)) bottom = std::min(bottom, p.y);
  EXPECT_NEAR(top, 69.0f, 0.5f);
  EXPECT_GT(bottom, 0.0f);
  EXPECT_LT(bottom, 1.5f);
  EXPECT_NEAR(fullBodyLegLength(), 36.5, 1e-6);
  const std::vector<VtPoint> markers = scene.markerPositions(rest);
  EXPECT_LT(markers[15].y, markers[23].y) << "the finger below the hip";
}

// Every marker lies on a face of one of its body's skin blocks, so that a
// block can hide it from a camera behind the figure.
TEST(FullBodyFigure, MarkersLieOnTheirBlocksFaces) {
  const SampleScene scene(fullBody());
  for (int m = 0; m < scene.markerCount(); ++m) {
    const VtPoint& p = scene.markerLocal(m);
    bool onFace = false;
    for (const SampleSkinBlock& b : scene.skinBlocks()) {
      if (b.body != scene.markerBody(m)) continue;
      const float v[3] = {p.x, p.y, p.z}, lo[3] = {b.low.x, b.low.y, b.low.z},
                  hi[3] = {b.high.x, b.high.y, b.high.z};
      bool inside = true, face = false;
      for (int a = 0; a < 3; ++a) {
        inside &= v[a] >= lo[a] - 1e-5f && v[a] <= hi[a] + 1e-5f;
        face |= std::fabs(v[a] - lo[a]) < 1e-5f || std::fabs(v[a] - hi[a]) < 1e-5f;
      }
      onFace |= inside && face;
    }
    EXPECT_TRUE(onFace) << scene.markerName(m);
  }
}

// The walk keeps every rotation within a person's ranges, comes back to
// its start after four seconds (a turn further round) and goes round the
// circle, the pelvis bobbing within an inch.
TEST(FullBodyWalk, StaysWithinThePersonsLimitsAndGoesRoundOnce) {
  const FullBodyFigure figure = fullBodyFigure();
  ASSERT_FALSE(figure.limits.empty());
  for (int k = 0; k <= 400; ++k) {
    const std::vector<float> pose = fullBodyWalkPose(k * 0.01);
    ASSERT_EQ(pose.size(), figure.sysVarNames.size());
    for (const SampleLimit& l : figure.limits) {
      EXPECT_GE(pose[size_t(l.sysVar - 1)], l.low) << figure.sysVarNames[size_t(l.sysVar - 1)] << " at " << k;
      EXPECT_LE(pose[size_t(l.sysVar - 1)], l.high)
          << figure.sysVarNames[size_t(l.sysVar - 1)] << " at " << k;
    }
    EXPECT_NEAR(std::hypot(pose[0], pose[2]), kFullBodyWalkRadius, 1e-3);
    EXPECT_LE(std::fabs(pose[1]), 1.0f);
  }
  // The knee never bends forwards: its lower limit is straight.
  for (const SampleLimit& l : figure.limits)
    if (std::string(figure.sysVarNames[size_t(l.sysVar - 1)]).find("Shank") != std::string::npos) {
      EXPECT_EQ(l.low, 0.0f);
    }
  const std::vector<float> start = fullBodyWalkPose(0.0), lap = fullBodyWalkPose(kFullBodyWalkSeconds);
  for (size_t k = 0; k < start.size(); ++k)
    EXPECT_NEAR(lap[k], start[k] + (k == 3 ? float(2.0 * M_PI) : 0.0f), 1e-4) << figure.sysVarNames[k];
}

// The take's files: one pose value per variable, each marker named once
// after the header, the limits in the project, every camera's picture
// holding the whole figure.
TEST(FullBodyTake, FilesNameTheMarkersAndCarryTheLimits) {
  pvtest::TempDir dir;
  VtGlobalExceptionHandler().clear();
  SampleLayout layout;
  ASSERT_TRUE(writeSampleProject(dir.path().c_str(), fullBody(8, 3, 640, 360), &layout))
      << pvtest::newestMessage();
  EXPECT_EQ(layout.blobsOutside, 0);
  EXPECT_EQ(layout.blobsCut, 0);
  SampleTruth truth;
  ASSERT_TRUE(truth.read(dir.file(kSampleTruthFile)));
  EXPECT_EQ(truth.names, std::vector<std::string>(std::begin(kConventionalSet), std::end(kConventionalSet)));
  ASSERT_EQ(truth.poses.size(), 3u);
  EXPECT_EQ(truth.poses[0].size(), 41u);
  std::ifstream in(dir.file(kSampleTruthFile));
  std::string line;
  std::vector<std::string> names;
  int lineNo = 0;
  while (std::getline(in, line) && line.rfind("frame ", 0) != 0) {
    ++lineNo;
    if (line.rfind("marker-name ", 0) != 0) continue;
    EXPECT_GT(lineNo, 2);
    EXPECT_EQ(line, "marker-name " + std::to_string(names.size() + 1) + " " + kConventionalSet[names.size()]);
    names.push_back(line);
  }
  EXPECT_EQ(names.size(), 39u);

  PendravineProject project;
  ASSERT_TRUE(project.readFile(VtStr(dir.file(kSampleProjectFile).c_str())));
  EXPECT_EQ(std::string(project.limits.path.chars()), dir.file(kSampleLimitsFile));
  VhLimitData limits;
  ASSERT_TRUE(limits.readFile(dir.file(kSampleLimitsFile).c_str())) << pvtest::newestMessage();
  const FullBodyFigure figure = fullBodyFigure();
  ASSERT_EQ(limits.limitCount(), int(figure.limits.size()));
  for (const SampleLimit& l : figure.limits) {
    const VhSysVarLimit* got = limits.findLimit(l.sysVar);
    ASSERT_TRUE(got) << l.sysVar;
    EXPECT_EQ(got->mode, VhSysVarLimit::kLower | VhSysVarLimit::kUpper);
    EXPECT_FLOAT_EQ(got->lower, l.low);
    EXPECT_FLOAT_EQ(got->upper, l.high);
  }
  VhProbDefData pd;
  ASSERT_TRUE(pd.readFile(dir.file(kSampleProblemFile).c_str()));
  EXPECT_TRUE(limits.checkProblemDefinition(pd));
}

// A calibration take films the L-frame and the wand, not a figure.
TEST(FullBodyTake, RefusedForACalibrationTake) {
  SampleSettings s = fullBody();
  s.calibrationTake = true;
  s.frames = 700;
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(checkSampleSettings(s));
  EXPECT_EQ(pvtest::newestMessage(), "--body full is for the sample's take, not a calibration take.");
}

}  // namespace
