// The solved motion's exports as readers that no one here wrote take them,
// on the sample opened without a window: the conventions that make every
// reader agree (a BVH root at OFFSET 0 0 0 with absolute channels, an ASF
// root at 0 0 0 with absolute AMC translations and six channels, an End
// Site on every leaf, a frame time that gives the rate back), and no
// warning for the program's own model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "app/tests/TruthGlobs.h"
#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "interchange/VaBVHData.h"
#include "interchange/tests/MarkerFileReaders.h"
#include "mainwindow/export/TakeExports.h"
#include "motion/VaAnimData.h"
#include "road/HeadlessController.h"
#include "animation/VagAnimFromDescription.h"
#include "animation/VagForeignAnim.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/ExportChecks.h"
#include "testsupport/SolvedSkeleton.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtCoordSystem.h"

namespace {

class SolvedExports : public testing::Test {
 protected:
  explicit SolvedExports(SampleMotion motion = SampleMotion::Swing) : scene(settings(motion)) {}
  static SampleSettings settings(SampleMotion motion) {
    SampleSettings s;
    s.motion = motion;
    if (motion == SampleMotion::Swing) {
      s.width = 160;
      s.height = 120;
    }
    return s;
  }
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    ASSERT_TRUE(writeSampleProject(dir.path().c_str(), scene.settings())) << pvtest::newestMessage();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(c.openProject(dir.file(kSampleProjectFile).c_str()));
    ASSERT_TRUE(c.modelAnims.anims[0] && c.motion.data);
    pvtest::setTruthMotion(c, scene);
    c.takeMessages();
    VtGlobalExceptionHandler().clear();
  }
  void TearDown() override { testing::internal::GetCapturedStderr(); }

  std::string exported(MotionExportFormat format, const char* name) {
    const std::string path = dir.file(name);
    EXPECT_TRUE(exportSolvedMotion(c, format, VtStr(path.c_str()), ExportProgress()))
        << name << ": " << pvtest::newestMessage();
    return path;
  }
  // The pelvis' world position on a frame, from the truth's formulas.
  VtPoint pelvisAt(int frame) const {
    const std::vector<float> pose = scene.pose(frame);
    const VtPoint& base = scene.bodies()[0].base;
    return VtPoint(base.x + pose[0], base.y + pose[1], base.z + pose[2]);
  }

  SampleScene scene;
  pvtest::TempDir dir;
  HeadlessController c;
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<double> numbersAfter(const std::string& line, const std::string& key) {
  std::vector<double> out;
  std::istringstream in(line.substr(line.find(key) + key.size()));
  for (double v; in >> v;) out.push_back(v);
  return out;
}

// Root OFFSET 0 0 0 with the pelvis' whole position in its channels, so that
// OFFSET + channels and channels alone both give the truth; every leaf has
// an End Site along its body; the frame time is seconds, and 1 over it is
// the take's 30 frames per second.
TEST_F(SolvedExports, BVHRootLeavesAndFrameTime) {
  const std::string path = exported(MotionExportFormat::Bvh, "solve.bvh");
  VaBVHData bvh;
  bvh.read(VtStr(path.c_str()));
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << pvtest::newestMessage();
  ASSERT_EQ(bvh.roots.count(), 1);
  const VaBVHJoint& root = bvh.roots[0];
  ASSERT_GE(root.channels.count(), 3);
  EXPECT_EQ(root.channels[0], VaBVHJoint::Xposition);
  EXPECT_EQ(root.channels[1], VaBVHJoint::Yposition);
  EXPECT_EQ(root.channels[2], VaBVHJoint::Zposition);
  for (int f : {1, 30, 60}) {
    const VtPoint want = pelvisAt(f);
    const VtDArray<float>& v = bvh.motion.frames[f - 1].values;
    const float channels[3] = {v[0], v[1], v[2]};
    const float offset[3] = {root.offset.x, root.offset.y, root.offset.z};
    const float truth[3] = {want.x, want.y, want.z};
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(channels[a], truth[a], 1e-4) << "frame " << f << " axis " << a << ": channels alone";
      EXPECT_NEAR(offset[a] + channels[a], truth[a], 1e-4)
          << "frame " << f << " axis " << a << ": offset + channels";
    }
  }
  struct Leaf {
    const char* name;
    VtPoint end;
  } leaves[] = {
      {"Chest", VtPoint(0, 28, 0)}, {"LeftLeg", VtPoint(0, -28, 0)}, {"RightLeg", VtPoint(0, -28, 0)}};
  ASSERT_EQ(root.children.count(), 3);
  for (int i = 0; i < 3; ++i) {
    const VaBVHJoint& j = root.children[i];
    EXPECT_STREQ(j.name.chars(), leaves[i].name);
    ASSERT_FALSE(j.endSite.isNull()) << leaves[i].name;
    EXPECT_EQ(j.endSite.value().x, leaves[i].end.x) << leaves[i].name;
    EXPECT_EQ(j.endSite.value().y, leaves[i].end.y) << leaves[i].name;
    EXPECT_EQ(j.endSite.value().z, leaves[i].end.z) << leaves[i].name;
  }
  // Seconds per frame that give 30 back, not milliseconds (33.33), not 0.033333.
  std::string frameTime;
  for (const std::string& line : lines(pvtest::TempDir::read(path)))
    if (line.rfind("Frame Time: ", 0) == 0) frameTime = line.substr(12);
  EXPECT_EQ(frameTime, "0.0333333333");
  EXPECT_NEAR(1.0 / std::strtod(frameTime.c_str(), nullptr), 30.0, 1e-6);
}

// The ASF root stands at 0 0 0 with six channels and the AMC's root
// translation is the pelvis' whole position, as published files have it.
// The Parts fix the case of the dof names and the AMC keywords: lower case.
TEST_F(SolvedExports, ASFRootAtTheOriginWithAbsoluteAMCTranslation) {
  const std::string asfPath = exported(MotionExportFormat::AsfAmc, "solve.asf");
  const std::string asf = pvtest::TempDir::read(asfPath);
  const std::string amc = pvtest::TempDir::read(dir.file("solve.amc"));
  EXPECT_NE(asf.find("\n  order tx ty tz rx ry rz\n"), std::string::npos) << asf;
  EXPECT_NE(asf.find("\n  position 0.000000000 0.000000000 0.000000000\n"), std::string::npos) << asf;
  EXPECT_NE(amc.find(":fully-specified\n"), std::string::npos) << amc;
  EXPECT_NE(amc.find(":degrees\n"), std::string::npos) << amc;
  const std::vector<std::string> text = lines(amc);
  int frame = 0;
  int compared = 0;
  for (const std::string& line : text) {
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) frame = std::atoi(line.c_str());
    if (line.rfind("root ", 0) != 0 || (frame != 1 && frame != 30 && frame != 60)) continue;
    const std::vector<double> v = numbersAfter(line, "root ");
    ASSERT_EQ(v.size(), 6u) << line;
    const VtPoint want = pelvisAt(frame);
    EXPECT_NEAR(v[0], want.x, 1e-4) << "frame " << frame;
    EXPECT_NEAR(v[1], want.y, 1e-4) << "frame " << frame;
    EXPECT_NEAR(v[2], want.z, 1e-4) << "frame " << frame;
    ++compared;
  }
  EXPECT_EQ(compared, 3);
}

// The program's own model exports without a warning in every format.
TEST_F(SolvedExports, TheSampleExportsWithoutWarnings) {
  struct Case {
    MotionExportFormat format;
    const char* name;
  } cases[] = {{MotionExportFormat::Bvh, "s.bvh"},
               {MotionExportFormat::AsfAmc, "s.asf"},
               {MotionExportFormat::Htr, "s.htr"}};
  for (const Case& k : cases) {
    VtGlobalExceptionHandler().clear();
    exported(k.format, k.name);
    EXPECT_EQ(pvtest::messages(), std::vector<std::string>{}) << k.name;
    EXPECT_EQ(c.takeMessages(), std::vector<std::string>{}) << k.name;
  }
}

class TwistExports : public SolvedExports {
 protected:
  TwistExports() : SolvedExports(SampleMotion::Twist) {}
};

// The twist turns every joint about all three axes at once: exported in
// every format and read back by the program's loaders, every marker (each
// joint's place and turn) lies within 1e-3 in of the truth on frames 1, 30
// and 60, so that no format's rotation order is wrong.
TEST_F(TwistExports, EveryFormatReadsBackOnTheTruth) {
  struct Case {
    MotionExportFormat format;
    const char* file;
    void (*describe)(VaAnimData&, const VtStr&);
  };
  const Case cases[] = {
      {MotionExportFormat::Bvh, "twist.bvh",
       [](VaAnimData& d, const VtStr& p) {
         d.kind = VA_ANIM_BVH;
         d.bvh.path = p;
       }},
      {MotionExportFormat::AsfAmc, "twist.asf",
       [](VaAnimData& d, const VtStr& p) {
         d.kind = VA_ANIM_ASF;
         d.asf.path = p;
         d.amc.path = amcPathBeside(p);
       }},
      {MotionExportFormat::Htr, "twist.htr",
       [](VaAnimData& d, const VtStr& p) {
         d.kind = VA_ANIM_HTR;
         d.htr.path = p;
       }},
  };
  for (const Case& k : cases) {
    const VtStr path(exported(k.format, k.file).c_str());
    VaAnimData description;
    k.describe(description, path);
    VagAnim back;
    VagAnimLoadInfo info;
    ASSERT_TRUE(VagLoadForeignAnim(back, description, info)) << k.file << ": " << pvtest::newestMessage();
    ASSERT_TRUE(back.graphicModel() && back.motion()) << k.file;
    int compared = 0;
    for (int f : {1, 30, 60}) {
      const std::vector<VtPoint> truth = scene.markerPositions(scene.pose(f));
      for (int m = 0; m < scene.markerCount(); ++m) {
        const SampleBody& body = scene.bodies()[size_t(scene.markerBody(m))];
        const VagBody* joint = back.graphicModel()->findBody(body.name);
        // An Acclaim 1.10 skeleton calls its root "root".
        if (!joint && body.parent < 0) joint = back.graphicModel()->findBody("root");
        ASSERT_TRUE(joint) << k.file << ": no joint " << body.name;
        VtCoordSystem placed;
        back.bodyTransform(placed, *joint, f);
        VtPoint world;
        VtMultiply(world, scene.markerLocal(m), placed.getRotation());
        world += placed.getTranslation();
        EXPECT_NEAR(world.x, truth[size_t(m)].x, 1e-3) << k.file << " marker " << m + 1 << " frame " << f;
        EXPECT_NEAR(world.y, truth[size_t(m)].y, 1e-3) << k.file << " marker " << m + 1 << " frame " << f;
        EXPECT_NEAR(world.z, truth[size_t(m)].z, 1e-3) << k.file << " marker " << m + 1 << " frame " << f;
        ++compared;
      }
    }
    EXPECT_EQ(compared, 3 * scene.markerCount()) << k.file;
    VagClearAnim(back);
  }
}

// The twist read back by readers of the formats' own
// (testsupport/SkeletonFileReaders.h), apart from the program's loaders:
// every joint of every frame where the solve has it, so that a rotation
// order written one way and read another fails in every format.
TEST_F(TwistExports, EveryFormatReadApartPutsEveryJointWhereTheSolveHasIt) {
  pvtest::expectEveryFormatOnTheSolve(c, dir, "twist", scene.settings().frames, pvtest::leafTips(scene));
}

// A model that does not draw the bone to its left leg: the ASF bridges it
// with a bone of its own, and says so once, naming the bodies; the
// bridges to the chest and the right leg, bones the model draws, say
// nothing.
TEST_F(SolvedExports, ABridgeTheModelDoesNotDrawIsOneWarning) {
  const std::string folder = dir.file("bare");
  ASSERT_TRUE(writeSampleProject(folder.c_str(), scene.settings()));
  const std::string model = folder + "/" + kSampleModelFile;
  std::string text = pvtest::TempDir::read(model);
  const std::string legBone = "      0 0 0 -5.25 -1.5 0\n";
  ASSERT_NE(text.find(legBone), std::string::npos);
  text.erase(text.find(legBone), legBone.size());
  dir.write("bare/sample.vgm", text);
  HeadlessController bare;
  ASSERT_TRUE(bare.openProject((folder + "/" + kSampleProjectFile).c_str()));
  pvtest::setTruthMotion(bare, scene);
  bare.takeMessages();
  VtGlobalExceptionHandler().clear();
  const std::string path = dir.file("bare.asf");
  ASSERT_TRUE(exportSolvedMotion(bare, MotionExportFormat::AsfAmc, VtStr(path.c_str()), ExportProgress()))
      << pvtest::newestMessage();
  const std::vector<std::string> said = pvtest::messages();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_TRUE(VtGlobalExceptionHandler().hasWarning());
  EXPECT_EQ(said[0].rfind(path + ": ", 0), 0u) << said[0];
  EXPECT_NE(said[0].find("\"LeftLeg_dummy\""), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("\"Pelvis\""), std::string::npos) << said[0];
  EXPECT_EQ(said[0].find("Chest_dummy"), std::string::npos) << said[0];
  EXPECT_EQ(said[0].find("RightLeg_dummy"), std::string::npos) << said[0];
}

std::vector<double> vec(const VtPoint& p) { return {p.x, p.y, p.z}; }
std::vector<double> minus(const std::vector<double>& a, const std::vector<double>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
std::vector<double> cross(const std::vector<double>& a, const std::vector<double>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const std::vector<double>& a, const std::vector<double>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
std::vector<double> unit(const std::vector<double>& a) {
  const double n = std::sqrt(dot(a, a));
  return {a[0] / n, a[1] / n, a[2] / n};
}

// The marker paths of a take whose rays miss by a known distance: marker 1
// on frame 10 is seen by two cameras only, the second one's glob moved so
// that its ray passes 0.2 in beside the first camera's. The point lies
// midway, each ray half the miss away: the C3D residual is that half, in
// millimetres, in units of POINT:SCALE. The last marker's gaps keep every
// column of the TRC's rows.
TEST_F(SolvedExports, MarkerPathsOfATakeWhoseRaysMissByAKnownDistance) {
  pvtest::placeTruthGlobs(c, scene);
  CameraSet* set = c.cameraSets.master;
  const int frame = 10, marker = 0;
  for (int cam : {2, 3}) c._setGlobId(marker, 0, set, cam, frame);
  const VtPoint p = scene.markerPositions(scene.pose(frame))[size_t(marker)];
  const std::vector<double> c1 = vec(scene.cameraPosition(0)), c2 = vec(scene.cameraPosition(1));
  const std::vector<double> u1 = unit(minus(vec(p), c1)), u2 = unit(minus(vec(p), c2));
  const std::vector<double> n = unit(cross(u1, u2));
  const double miss = 0.2;
  const VtPoint q(float(p.x + miss * n[0]), float(p.y + miss * n[1]), float(p.z + miss * n[2]));
  VhRDGlob& moved = set->rawData.data->frame(frame)->cameras[1]->globs[marker];
  scene.project(q, 1, moved.x, moved.y);
  // The two rays' distance, from where the second now passes.
  const std::vector<double> w = cross(u1, unit(minus(vec(q), c2)));
  const double distance = std::fabs(dot(minus(c2, c1), w)) / std::sqrt(dot(w, w));
  ASSERT_NEAR(distance, miss, 0.01);
  // The last marker loses its globs on frames 2 and 3.
  const int last = scene.markerCount() - 1;
  for (int f : {2, 3})
    for (int cam = 0; cam < scene.settings().cameras; ++cam) c._setGlobId(last, 0, set, cam, f);

  pvtest::C3DContents c3d;
  pvtest::TRCContents trc;
  ASSERT_NO_FATAL_FAILURE(
      pvtest::exportMarkerPathsAndReadBack(c, dir.file("take.c3d"), dir.file("take.trc"), c3d, trc));
  ASSERT_EQ(c3d.units, "mm");
  ASSERT_LT(c3d.scale, 0.0f);
  const pvtest::C3DPoint& missed = c3d.data[size_t(frame - 1)][size_t(marker)];
  ASSERT_TRUE(missed.valid);
  EXPECT_EQ(missed.cameras, 0x3);
  // The residual byte counts units of |POINT:SCALE|, the reader's residual.
  EXPECT_NEAR(missed.residual, distance / 2 * 25.4, -c3d.scale * 0.51 + 0.01);
  // A point whose rays all meet has the smallest residual the byte holds.
  EXPECT_NEAR(c3d.data[size_t(frame - 1)][1].residual, -c3d.scale, 1e-6);

  ASSERT_EQ(trc.labels.size(), size_t(scene.markerCount()));
  for (int f : {2, 3}) EXPECT_FALSE(trc.rows[size_t(f - 1)].valid[size_t(last)]) << f;
  EXPECT_TRUE(trc.rows[3].valid[size_t(last)]);
}

// Blender (scripts/install-deps --interop) imports the twist's BVH with
// its own importer and finds every joint where the solve has it on frames
// 1, 30 and 60, within 1e-3 in. The test exists only where Blender is
// installed: the whole runs fail on a skipped test, and CI goes without it.
class BlenderReadsTheTwist : public TwistExports {
  void TestBody() override;
};

[[maybe_unused]] const bool blenderTestRegistered =
    pvtest::blenderInstalled() &&
    (testing::RegisterTest("TwistExports", "BlenderReadsTheBVHOnTheTruth", nullptr, nullptr, __FILE__,
                           __LINE__, []() -> TwistExports* { return new BlenderReadsTheTwist; }),
     true);

void BlenderReadsTheTwist::TestBody() {
  const std::string bvh = exported(MotionExportFormat::Bvh, "twist.bvh");
  pvtest::expectBlenderFindsTheSolve(*c.modelAnims.anims[0], dir, bvh);
}

}  // namespace
