/*
 * Turns ASF skeletons, read from text or assembled by hand, into body models and checks ids,
 * parents, placements, bone records and skins. VaBuildASFModel works from the skeleton alone,
 * VaBuildASFModelWithSkins also loads polygons, and VaReadASFModel goes from a file path to a
 * skinned model in one call. Bodies sit in the model at the index of their id, with the reference
 * system at 0. Several tests build into the same model repeatedly and expect each build to replace
 * the previous content. The skin fixture extends the plain one with OBJ files in a temporary
 * directory.
 */
#include "interchange/VaASFModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "interchange/VaModelToASF.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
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
  // The threshold is half of the last printed place, so just the values that would print as zero
  // lose their sign.
  auto clean = [](float v) { return std::fabs(v) < 0.0005f ? 0.0 : double(v); };  // no "-0.000"
  char out[96];
  std::snprintf(out, sizeof out, "(%.3f %.3f %.3f)", clean(p.x), clean(p.y), clean(p.z));
  return out;
}

// Carries a point from the body's own frame into the global frame, which lets bone ends be
// compared between models whose body axes differ.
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
    // A failed ASSERT returns from this helper and not from the calling test. Relative paths in
    // the text would resolve against "/".
    ASSERT_TRUE(skeleton.read(in, "/")) << pvtest::newestMessage();
  }
  VaASFSkeleton skeleton;
  VaGraphicModelData model;
};

TEST_F(VaASFModelTest, ChainOfBonesBecomesBodiesAtTheirIds) {
  read(kChain);
  ASSERT_TRUE(VaBuildASFModel(model, skeleton)) << pvtest::newestMessage();
  // Three nodes give four entries, because index 0 belongs to the reference system.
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
  // The hips are at (1, 2, 3), the neck starts 10 further along Y at (1, 12, 3), and its length of
  // 4 along global X ends at (5, 12, 3).
  EXPECT_EQ(text(globalPoint(neck, neck.bones[0]->second)), "(5.000 12.000 3.000)");
  // The same vector in the neck's own frame: with the axis turned 90 degrees about Z, global X is
  // the frame's -Y.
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
      // Bones 3 and 4 go to roots 0 and 1. The link is a pointer, which keeps them apart when both
      // roots are called "hips".
      b.parentRoot = s.roots[id - 3];
      b.direction[0] = 1;
      b.length = 1;
      b.axisOrder = VtDArray<int>({1, 2, 3});
      s.addBoneCopy(b);
    }
    // A copy keeps each bone on its own root too.
    const VaASFSkeleton copy(s);
    for (const VaASFSkeleton* from : {static_cast<const VaASFSkeleton*>(&s), &copy}) {
      ASSERT_TRUE(VaBuildASFModel(model, *from)) << pvtest::newestMessage();
      EXPECT_EQ(model.bodies[1]->parentId(), 0);
      EXPECT_EQ(model.bodies[2]->parentId(), 0);
      EXPECT_EQ(model.bodies[3]->parentId(), 1);
      EXPECT_EQ(model.bodies[4]->parentId(), 2);
      // bodyCount leaves out the reference system, so ids 1 to 4 count as four. A body left from
      // the previous pass would show here.
      EXPECT_EQ(model.bodyCount(), 4);
    }
  }
}

TEST_F(VaASFModelTest, FailureStopsTheBuild) {
  read(kChain);
  // Changed after the read, so the clash of ids is first met while bodies are being created.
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
  // The arm's bone ends at (0, 8, 1), so the hand starts one unit beside that end.
  hand.setTranslation(VtPoint(1, 8, 1));
  original.createBody(3, 2, "Hand", hand);
  original.addBone(VaBone(3, 1, VtPoint(), VtPoint(2, 0, 0)));
  original.createBody(4, 2, "Thumb", hand);
  // The thumb keeps the hand's turn and moves just its origin, to one unit on the other side of
  // the arm's end.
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
  // An ASF child begins where its parent's vector ends, so the hand's offset from the arm's end
  // has to be carried by an additional body.
  ASSERT_NE(model.bodyByName("Hand_dummy"), nullptr);
  for (const char* name : {"Hips", "Arm", "Hand", "Thumb"}) {
    SCOPED_TRACE(name);
    const VaBody& a = *original.bodyByName(name);
    const VaBody& b = *model.bodyByName(name);
    EXPECT_EQ(b.id(), a.id());
    VtCoordSystem ga = VaBodyGlobalCoordSystem(a), gb = VaBodyGlobalCoordSystem(b);
    // Compares the placements number by number, with a tolerance because the values were written
    // as decimal text and parsed again.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(ga[i][j], gb[i][j], 2e-5) << i << j;
    // Just the arm and the hand were given bone records. Their far ends are compared as global
    // points, since the local axes of the two models may differ.
    if (a.bones.count()) {
      EXPECT_EQ(text(globalPoint(b, b.bones[0]->second)), text(globalPoint(a, a.bones[0]->second)));
    }
  }
}

TEST_F(VaASFModelTest, DeepChainNeedsNoDeepStack) {
  // A build that recursed once per level would need 60000 nested calls here. The depth is far
  // beyond the 1000 bones the reader accepts, so the chain is assembled in memory.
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
    // The bone with id n is stored at n - 2, so its parent is at n - 3: for id 3, bones[1] hangs
    // from bones[0]. The link is set after the copy is stored, because it has to name stored
    // nodes.
    if (id > 2) skeleton.bones[id - 2]->parentBone = skeleton.bones[id - 3];
  }
  ASSERT_TRUE(VaBuildASFModel(model, skeleton)) << pvtest::newestMessage();
  EXPECT_EQ(model.bodyCount(), depth);
  EXPECT_EQ(model.bodies[depth]->parentId(), depth - 1);
  // The translation is relative to the parent, so the last body is still just one unit along Y
  // from the one before.
  EXPECT_EQ(text(model.bodies[depth]->coordSystem().getTranslation()), "(0.000 1.000 0.000)");
}

}  // namespace

namespace {

// Skins: one triangle under a group named after a body.
std::string skinText(const char* group) {
  return std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\ng ") + group + "\nf 1 2 3\n";
}

// hips and spine both at the origin, so skin coordinates stay as scaled.
const char* const kBones =
    ":root\n  id 1\n  name hips\n  axis xyz\n  order tx ty tz rz ry rx\n  position (0, 0, 0)\n"
    "  orientation 0 0 0\n"
    ":bonedata\n"
    "  begin\n    id 2\n    name spine\n    direction 0 1 0\n    length 10\n    axis 0 0 0 xyz\n  end\n"
    ":hierarchy\n  begin\n    hips spine\n  end\n";

class VaASFModelSkinTest : public VaASFModelTest {
 protected:
  void SetUp() override {
    VaASFModelTest::SetUp();
    dir.write("hips.obj", skinText("hips"));
    dir.write("spine.obj", skinText("spine"));
  }
  // The x coordinates of the polygon vertices of each body that has any.
  std::map<std::string, std::vector<float>> skinned() const {
    std::map<std::string, std::vector<float>> out;
    // Slots may be null, hence the test of b first. The stray body is left out, so the result
    // holds just the polygons that went to skeleton bodies. The map sorts by name, which makes
    // comparisons independent of body order.
    for (const VaBody* b : model.bodies)
      if (b && b->polygons.count() && b->name() != VtStr("stray_element_body"))
        for (const VaPolygon* p : b->polygons)
          for (int i = 0; i < p->vertices.count(); ++i) out[b->name().chars()].push_back(p->vertices[i].x);
    return out;
  }
  using Skinned = std::map<std::string, std::vector<float>>;

  // Has to be declared before home and lib: members are initialized in declaration order, and both
  // take their value from dir.path().
  pvtest::TempDir dir;
  pvtest::ScopedEnv home{"HOME", dir.path().c_str()};
  // The tests never write none.mtl, so a material library set in the surrounding environment is
  // not the one looked up.
  pvtest::ScopedEnv lib{"WF_MTL_LIB", (dir.path() + "/none.mtl").c_str()};
};

TEST_F(VaASFModelSkinTest, VersionOneSkinsAtTheGivenScale) {
  const std::string asf =
      dir.write("v1.asf", std::string(":version 1.10\n:name t\n:units\n  mass 1.0\n  length 1.0\n"
                                      "  angle deg\n") +
                              ":root\n  axis xyz\n  order tx ty tz rx ry rz\n"
                              "  position 0 0 0\n  orientation 0 0 0\n"
                              ":bonedata\n  begin\n    id 2\n    name spine\n"
                              "    direction 0 1 0\n    length 10\n    axis 0 0 0 XYZ\n  end\n"
                              ":hierarchy\n  begin\n    root spine\n  end\n"
                              ":skin root.obj spine.obj\n");
  // SetUp has already written spine.obj. This one has to exist before the first build, which opens
  // both skins.
  dir.write("root.obj", skinText("root"));
  // Every skin through the reader.
  ASSERT_TRUE(VaReadASFModel(model, asf.c_str(), 0, 1.0f)) << pvtest::newestMessage();
  EXPECT_EQ(skinned(), (Skinned{{"root", {0, 1, 0}}, {"spine", {0, 1, 0}}}));

  // The selection (false, true): only the second, at scale 2.
  ASSERT_TRUE(skeleton.read(asf.c_str()));
  // One flag per skin, in the order of the skeleton's :skin list.
  VtDArray<bool> selection;
  selection.append(false);
  selection.append(true);
  ASSERT_TRUE(VaBuildASFModelWithSkins(model, skeleton, nullptr, true, nullptr, &selection, 2.0f, 0))
      << pvtest::newestMessage();
  EXPECT_EQ(skinned(), (Skinned{{"spine", {0, 2, 0}}}));

  // An explicit skin file takes the place of the skeleton's, unless the
  // first flag is clear.
  ASSERT_TRUE(VaBuildASFModelWithSkins(model, skeleton, dir.file("root.obj").c_str(), false, nullptr, nullptr,
                                       3.0f, 0));
  EXPECT_EQ(skinned(), (Skinned{{"root", {0, 3, 0}}}));
  ASSERT_TRUE(VaBuildASFModelWithSkins(model, skeleton, dir.file("root.obj").c_str(), false, nullptr,
                                       &selection, 3.0f, 0));
  EXPECT_EQ(skinned(), Skinned{});
}

TEST_F(VaASFModelSkinTest, VersionTwoEntriesAtTheirOwnUnits) {
  const std::string asf = dir.write(
      "v2.asf", std::string(":version 2.10\n:name t\n:units\n  mass kg\n  length in\n  angle deg\n") +
                    kBones + ":skin\n  begin\n    name a\n    units in*2\n    path hips.obj\n  end\n");
  ASSERT_TRUE(skeleton.read(asf.c_str())) << pvtest::newestMessage();
  VaASFSkin extra;
  extra.name = "b";
  // Given in cm while the skeleton is in inches, so this skin has to be converted by its own unit.
  extra.units = VaASFUnit(1.0f, true, 2);  // cm
  extra.setPath(VtStr(dir.file("spine.obj").c_str()));
  VtDArray<VaASFSkin> extras;
  extras.append(extra);
  // The given scale is not used.
  ASSERT_TRUE(VaBuildASFModelWithSkins(model, skeleton, nullptr, false, &extras, nullptr, 5.0f, 0))
      << pvtest::newestMessage();
  const Skinned all = skinned();
  // Fatal on purpose of order: at() below throws if a body is not in the map, so the size is
  // settled first.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all.at("hips"), (std::vector<float>{0, 2, 0}));
  // An x of 1 cm is 1 / 2.54, about 0.394 inches.
  EXPECT_NEAR(all.at("spine")[1], 1 / 2.54, 1e-5);
  // The extra entry is selected after the skeleton's own.
  VtDArray<bool> selection;
  selection.append(false);
  selection.append(true);
  ASSERT_TRUE(VaBuildASFModelWithSkins(model, skeleton, nullptr, false, &extras, &selection, 5.0f, 1));
  EXPECT_EQ(skinned().count("hips"), 0u);
  EXPECT_EQ(skinned().count("spine"), 1u);
  // The import flag asks for the stray body even with nothing left over.
  EXPECT_NE(model.bodyByName("stray_element_body"), nullptr);
}

TEST_F(VaASFModelSkinTest, FailedBuildSaysSo) {
  std::istringstream in(std::string(":version 2.10\n:name t\n:units\n  mass kg\n  length in\n  angle deg\n") +
                        kBones);
  ASSERT_TRUE(skeleton.read(in, "/"));
  // The spine takes the id of the hips, which the build refuses after a successful read.
  skeleton.bones[0]->id = 1;
  EXPECT_FALSE(VaBuildASFModelWithSkins(model, skeleton, nullptr, false, nullptr, nullptr, 1.0f, 0));
  // The cause is reported first and the general message is added after it, so oldest first puts
  // the clash of ids in front.
  EXPECT_EQ(
      pvtest::messagesOldestFirst(VtGlobalExceptionHandler()),
      (std::vector<std::string>{"The model already holds a body with id 1.", "Unable to build model."}));
  EXPECT_FALSE(VaReadASFModel(model, dir.file("missing.asf").c_str(), 0, 1.0f));
}

}  // namespace
