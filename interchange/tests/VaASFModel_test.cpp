#include "interchange/VaASFModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "interchange/VaModelToASF.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// hips (1) with spine (2) along Y and neck (3) along X, its axis turned a
// quarter about Z.
const char* const kChain =
    ":version 2.10\n:name t\n:units\n  mass kg\n  length in\n  angle deg\n"
    ":root\n  id 1\n  name hips\n  axis xyz\n  order tx ty tz rz ry rx\n  position (1, 2, 3)\n"
    "  orientation 0 0 0\n"
    ":bonedata\n"
    "  begin\n    id 2\n    name spine\n    direction 0 1 0\n    length 10\n    axis 0 0 0 xyz\n  end\n"
    "  begin\n    id 3\n    name neck\n    direction 1 0 0\n    length 4\n    axis 0 0 90 xyz\n  end\n"
    ":hierarchy\n  begin\n    hips spine\n    spine neck\n  end\n";

std::string text(const VtPoint& p) {
  auto clean = [](float v) { return std::fabs(v) < 0.0005f ? 0.0 : double(v); };  // no "-0.000"
  char out[96];
  std::snprintf(out, sizeof out, "(%.3f %.3f %.3f)", clean(p.x), clean(p.y), clean(p.z));
  return out;
}

VtPoint globalPoint(const VaBody& body, const VtPoint& local) {
  VtPoint p = local;
  p *= VaBodyGlobalCoordSystem(body);
  return p;
}

class VaASFModelTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
  void read(const char* asf) {
    std::istringstream in(asf);
    ASSERT_TRUE(skeleton.read(in, "/")) << pvtest::newestMessage();
  }
  VaASFSkeleton skeleton;
  VaGraphicModelData model;
};

TEST_F(VaASFModelTest, ChainOfBonesBecomesBodiesAtTheirIds) {
  read(kChain);
  ASSERT_TRUE(VaBuildASFModel(model, skeleton)) << pvtest::newestMessage();
  ASSERT_EQ(model.bodies.count(), 4);
  EXPECT_EQ(model.bodies[0]->name(), VtStr("ReferenceSystemZero"));
  const VaBody& hips = *model.bodies[1];
  const VaBody& spine = *model.bodies[2];
  const VaBody& neck = *model.bodies[3];
  EXPECT_EQ(hips.name(), VtStr("hips"));
  EXPECT_EQ(hips.parentId(), 0);
  EXPECT_EQ(spine.parentId(), 1);
  EXPECT_EQ(neck.parentId(), 2);
  EXPECT_EQ(text(hips.coordSystem().getTranslation()), "(1.000 2.000 3.000)");
  // The neck sits at the spine's vector from the spine's body.
  EXPECT_EQ(text(neck.coordSystem().getTranslation()), "(0.000 10.000 0.000)");
  // Bone records: the root's of length 0, each bone's along its ASF vector.
  ASSERT_EQ(hips.bones.count(), 1);
  EXPECT_EQ(text(hips.bones[0]->second), "(0.000 0.000 0.000)");
  ASSERT_EQ(spine.bones.count(), 1);
  EXPECT_EQ(text(spine.bones[0]->first), "(0.000 0.000 0.000)");
  EXPECT_EQ(text(spine.bones[0]->second), "(0.000 10.000 0.000)");
  EXPECT_EQ(text(globalPoint(neck, neck.bones[0]->second)), "(5.000 12.000 3.000)");
  EXPECT_EQ(text(neck.bones[0]->second), "(0.000 -4.000 0.000)");
  const VaMaterial* m = model.materialById(spine.bones[0]->materialId);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->name, VtStr("bone_material"));
}

TEST_F(VaASFModelTest, RootsHangFromBodyZeroAndKeepTheirOwnBones) {
  // Two roots, the second sharing the first's name: each keeps its bones.
  for (const char* secondName : {"other", "hips"}) {
    SCOPED_TRACE(secondName);
    VaASFSkeleton s;
    s.version = 2;
    for (int id : {1, 2}) {
      VaASFRoot r;
      r.id = id;
      r.name = id == 1 ? "hips" : secondName;
      r.axis = VtDArray<int>({1, 2, 3});
      s.addRootCopy(r);
    }
    for (int id : {3, 4}) {
      VaASFBone b;
      b.id = id;
      b.name = id == 3 ? "a" : "b";
      b.parentRoot = s.roots[id - 3];
      b.direction[0] = 1;
      b.length = 1;
      b.axisOrder = VtDArray<int>({1, 2, 3});
      s.addBoneCopy(b);
    }
    ASSERT_TRUE(VaBuildASFModel(model, s)) << pvtest::newestMessage();
    EXPECT_EQ(model.bodies[1]->parentId(), 0);
    EXPECT_EQ(model.bodies[2]->parentId(), 0);
    EXPECT_EQ(model.bodies[3]->parentId(), 1);
    EXPECT_EQ(model.bodies[4]->parentId(), 2);
    EXPECT_EQ(model.bodyCount(), 4);
  }
}

TEST_F(VaASFModelTest, FailureStopsTheBuild) {
  read(kChain);
  skeleton.bones[1]->id = 1;  // the neck takes the root's id
  EXPECT_FALSE(VaBuildASFModel(model, skeleton));
  EXPECT_EQ(pvtest::newestMessage(), "The model already holds a body with id 1.");
}

TEST_F(VaASFModelTest, ModelThroughASFAndBackKeepsEveryPlacement) {
  // A turned root, a bent arm, and a hand and a thumb off the arm's end.
  VaGraphicModelData original;
  original.addReferenceSystemZero();
  VtCoordSystem cs;
  cs.rotateX(0.3f);
  cs.rotateZ(-0.7f);
  cs.setTranslation(VtPoint(4, 5, 6));
  original.createBody(1, 0, "Hips", cs);
  VtCoordSystem arm;
  arm.rotateY(0.5f);
  original.createBody(2, 1, "Arm", arm);
  original.addBone(VaBone(2, 1, VtPoint(), VtPoint(0, 8, 1)));
  VtCoordSystem hand;
  hand.rotateZ(1.1f);
  hand.setTranslation(VtPoint(1, 8, 1));
  original.createBody(3, 2, "Hand", hand);
  original.addBone(VaBone(3, 1, VtPoint(), VtPoint(2, 0, 0)));
  original.createBody(4, 2, "Thumb", hand);
  original.bodies[4]->coordSystemRef().setTranslation(VtPoint(-1, 8, 1));
  VaGraphicMapping mapping;
  VtDArray<VaASFSkeleton> skeletons;
  ASSERT_TRUE(VaModelToASFSkeletons(original, mapping, "m", "", 2, skeletons, nullptr));
  std::ostringstream out;
  ASSERT_TRUE(skeletons[0].write(out));
  std::istringstream in(out.str());
  VaASFSkeleton back;
  ASSERT_TRUE(back.read(in, "/")) << pvtest::newestMessage();
  ASSERT_TRUE(VaBuildASFModel(model, back)) << pvtest::newestMessage();
  ASSERT_NE(model.bodyByName("Hand_dummy"), nullptr);
  for (const char* name : {"Hips", "Arm", "Hand", "Thumb"}) {
    SCOPED_TRACE(name);
    const VaBody& a = *original.bodyByName(name);
    const VaBody& b = *model.bodyByName(name);
    EXPECT_EQ(b.id(), a.id());
    VtCoordSystem ga = VaBodyGlobalCoordSystem(a), gb = VaBodyGlobalCoordSystem(b);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(ga[i][j], gb[i][j], 2e-5) << i << j;
    if (a.bones.count()) {
      EXPECT_EQ(text(globalPoint(b, b.bones[0]->second)), text(globalPoint(a, a.bones[0]->second)));
    }
  }
}

TEST_F(VaASFModelTest, DeepChainNeedsNoDeepStack) {
  const int depth = 60000;
  VaASFRoot r;
  r.id = 1;
  r.axis = VtDArray<int>({1, 2, 3});
  skeleton.addRootCopy(r);
  for (int id = 2; id <= depth; ++id) {
    VaASFBone b;
    b.id = id;
    b.name = ("b" + std::to_string(id)).c_str();
    b.direction[1] = 1;
    b.length = 1;
    b.axisOrder = VtDArray<int>({1, 2, 3});
    if (id == 2) b.parentRoot = skeleton.roots[0];
    skeleton.addBoneCopy(b);
    if (id > 2) skeleton.bones[id - 2]->parentBone = skeleton.bones[id - 3];
  }
  ASSERT_TRUE(VaBuildASFModel(model, skeleton)) << pvtest::newestMessage();
  EXPECT_EQ(model.bodyCount(), depth);
  EXPECT_EQ(model.bodies[depth]->parentId(), depth - 1);
  EXPECT_EQ(text(model.bodies[depth]->coordSystem().getTranslation()), "(0.000 1.000 0.000)");
}

}  // namespace
