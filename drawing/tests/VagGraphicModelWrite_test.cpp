// Writing the drawable model back: the description's names, bodies-only,
// vertex effects, texture-coordinate numbers, round trips through files of
// both versions, model bodies, and saves that fail.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "animation/VagSliderGroup.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "model/VaBody.h"
#include "model/VaGraphicModelData.h"
#include "model/VaOwnedList.h"
#include "model/description/VaModelDescription.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"

namespace {

// Heads both hand-written model texts below. The round trips compare saved text with saved text,
// so the layout of these texts need not match what a save writes.
const char* const kHeader = "Vyr Graphic Model File\nv2.00\n";

// The extra text goes in right after the name and must be whole lines, such as the arm's ID line.
// Bodies made here share one translation and rotation.
std::string bodyBlock(const std::string& name, const std::string& parent, const std::string& extra = "") {
  return "BODY {\n  NAME: " + name + "\n" + extra +
         "  COORDINATE_SYSTEM {\n    TRANSLATION: 1 2 3\n    ROTATION: 0.1 0.2 0.3 Z Y X\n  }\n  "
         "PARENT_NAME: " +
         parent + "\n}\n";
}

// Everything a save writes: bones, polygons, strips, textured elements,
// lines of two widths, flex, flex2 and blend effects, slider groups.
std::string fixture() {
  // Indices count from 1, and a textured corner is vertex/texture coordinate, so 5/1 is the fifth
  // vertex with (0, 0). Model vertex 7 is used by both material groups, which matters for the flex
  // weights. The torso flex stands before the hand one and frown before smile, against the order a
  // save writes the first pair in and the slider list of the second. The tests rely on these
  // numbers, so a change here has to be followed there.
  return std::string(kHeader) + bodyBlock("torso", "GLOBAL") + bodyBlock("arm", "torso", "  ID: 4\n") +
         bodyBlock("hand", "arm") + "MATERIAL {\n  NAME: skin\n  DIFFUSE: 1 0.5 0.25\n  SHININESS: 20\n}\n" +
         "MATERIAL {\n  NAME: cloth\n  DIFFUSE: 0 0 1\n  ALPHA: 0.5\n}\n" +
         "SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    smile\n    frown\n  }\n}\n" +
         "VERTICES {\n  NAME: arm_vertices\n  COORDINATES {\n    0 0 0\n    1 0 0\n    1 1 0\n    0 1 0\n"
         "    2 0 0\n    2 1 0\n    3 0 0\n    3 1 0\n  }\n"
         "  EFFECTS {\n"
         "    FLEX {\n      BODY: torso\n      WEIGHTS {\n        0.25 3\n        0.5 7\n      }\n    }\n"
         "    FLEX {\n      BODY: hand\n      WEIGHTS {\n        0.125 2\n      }\n    }\n"
         "    BLEND {\n      SLIDER_GROUP: face\n      SLIDER_NAME: frown\n      VECTORS {\n        0 1 0 "
         "5\n      }\n    }\n"
         "    BLEND {\n      SLIDER_GROUP: face\n      SLIDER_NAME: smile\n      VECTORS {\n        1 0 0 "
         "4\n      }\n    }\n"
         "  }\n}\n"
         "GEOMETRY {\n  BODY: arm\n  VERTICES: arm_vertices\n"
         "  TEXTURE_COORDINATES {\n    0 0\n    0.5 0.5\n    1 0\n  }\n"
         "  MATERIAL_GROUP {\n    MATERIAL: skin\n    BONES {\n      0 0 0 0 1 0\n    }\n"
         "    POLYGONS {\n      1 2 3 4\n    }\n    TRIANGLE_STRIPS {\n      2 5 3 6\n    }\n"
         "    TEXTURED_POLYGONS {\n      5/1 7/2 8/3\n      5/2 8/1 6/2\n    }\n"
         "    LINES {\n      1 3\n    }\n    LINE_WIDTH: 2\n  }\n"
         "  MATERIAL_GROUP {\n    MATERIAL: cloth\n    LINES {\n      7 8\n    }\n    LINE_WIDTH: 3\n  "
         "}\n}\n";
}

// Gives each test an empty error chain and a temporary folder of its own. Models are loaded from
// text in memory and compared by the text they write.
class VagGraphicModelWriteTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void load(VagGraphicModel& m, const std::string& text) {
    std::istringstream in(text);
    m.read(in, VtStr("."), VtStr());
    // This looks at the global error chain, so an error raised earlier in the test has to be
    // cleared before loading.
    ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << pvtest::newestMessage();
  }
  static std::string written(const VagGraphicModel& m) {
    std::ostringstream out;
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value; on failure
    // the text written so far is still returned.
    EXPECT_TRUE(m.write(out));
    return out.str();
  }
  // Returns the bytes as they are on disk, and an empty string if the file cannot be opened.
  static std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  pvtest::TempDir dir;
};

TEST_F(VagGraphicModelWriteTest, NamesParentsAndBodyZero) {
  VagGraphicModel m;
  load(m, fixture());
  // Renamed after loading, with a blank in it. The body's own name, the parent name of the hand
  // and the name of the vertex set all have to follow, with the blank as "_".
  m.findBody(VtStr("arm"))->bodyName = VtStr("left arm");
  VaModelDescription d;
  m.toModelDescription(d, false);
  // The model also has body 0, which is left out of the description.
  ASSERT_EQ(d.bodies.count(), 3);
  EXPECT_STREQ(d.bodies[0]->name.chars(), "torso");
  EXPECT_STREQ(d.bodies[0]->parentName.chars(), "GLOBAL");
  EXPECT_STREQ(d.bodies[1]->name.chars(), "left_arm");
  EXPECT_EQ(d.bodies[1]->id.value(), 4);
  EXPECT_STREQ(d.bodies[2]->parentName.chars(), "left_arm");
  EXPECT_NE(d.findVertices(VtStr("left_arm_vertices")), nullptr);
  EXPECT_EQ(d.findBody(VtStr("ReferenceSystemZero")), nullptr);
  // The three numbers in the text are the angles about x, y and z; the letters after them do not
  // reorder them, so z is 0.3.
  EXPECT_NEAR(d.bodies[1]->coordSystem.rotation.z, 0.3f, 1e-5);
  EXPECT_EQ(d.materials.count(), 2);
  EXPECT_EQ(d.sliderGroups.count(), 1);
  // Each unfit character becomes its own "_", without merging: two blanks give two. In the next
  // line the byte e9 and the tab give one each.
  EXPECT_STREQ(VagMDName(VtStr("a b  c")).chars(), "a_b__c");
  EXPECT_STREQ(VagMDName(VtStr("arm\xe9\t2")).chars(), "arm__2");
}

TEST_F(VagGraphicModelWriteTest, BodiesOnlyAndBodiesWithoutVertices) {
  VagGraphicModel m;
  load(m, fixture());
  VaModelDescription only;
  m.toModelDescription(only, true);
  EXPECT_EQ(only.bodies.count(), 3);
  EXPECT_TRUE(only.materials.isEmpty());
  EXPECT_TRUE(only.sliderGroups.isEmpty());
  EXPECT_TRUE(only.vertices.isEmpty());
  EXPECT_TRUE(only.geometries.isEmpty());

  // A body with only a bone: geometry without a vertex set.
  m.findBody(VtStr("hand"))->addBone(VagBone(VtPoint(0, 0, 0), VtPoint(1, 1, 1)));
  m.findBody(VtStr("hand"))->bones[0].material = m.material(1);
  VaModelDescription d;
  m.toModelDescription(d, false);
  VtDArray<VaMDGeometry*> hand;
  d.geometriesForBody(hand, VtStr("hand"));
  ASSERT_EQ(hand.count(), 1);
  // The name must be null, as no set called hand_vertices is written for it to refer to.
  EXPECT_TRUE(hand[0]->verticesName.isNull());
  EXPECT_EQ(d.findVertices(VtStr("hand_vertices")), nullptr);
}

TEST_F(VagGraphicModelWriteTest, EffectsAreWrittenFromTheRestShape) {
  VagGraphicModel m;
  load(m, fixture());
  VagBody& arm = *m.findBody(VtStr("arm"));
  // A flex2 toward a body the table does not have is left out.
  arm.vertices[0]->addEffect(new VagVertexFlex2Effect(0.5f, 77));
  // Deformed, it is still written at rest.
  VtCoordSystem turn;
  turn.rotateZ(1);
  // The table of vertices with effects is built before the deformation is asked for.
  arm.buildEffectVertexTable();
  arm.deformAllVertices(&turn);
  VaModelDescription d;
  m.toModelDescription(d, false);
  const VaMDVertices* set = d.findVertices(VtStr("arm_vertices"));
  ASSERT_NE(set, nullptr);
  // This is model vertex 3, at (1, 1, 0) in the text. It has a flex weight of 0.25 toward the
  // torso, so it is a vertex the deformation can move.
  EXPECT_EQ(set->coordinates[2].x, 1);
  EXPECT_EQ(set->coordinates[2].y, 1);
  std::vector<std::string> flexNames;
  const VaMDFlexVEffects* torso = nullptr;
  VaForEach(set->effects.flex, [&](VaMDFlexVEffects* f) {
    flexNames.push_back(f->bodyName.chars());
    if (f->bodyName == VtStr("torso")) torso = f;
  });
  EXPECT_EQ(flexNames, (std::vector<std::string>{"hand", "torso"}));
  ASSERT_NE(torso, nullptr);
  // Numbers of the body's vertices plus one: model vertex 3 became body
  // vertex 2; model vertex 7, used by both material groups, became body
  // vertices 5 and 8, each with its weight.
  ASSERT_EQ(torso->weights.count(), 3);
  const float weights[3] = {0.25f, 0.5f, 0.5f};
  const int numbers[3] = {3, 6, 9};
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(torso->weights[k].weight, weights[k]) << k;
    EXPECT_EQ(torso->weights[k].vertexIndex, numbers[k]) << k;
  }
  std::vector<std::string> blendNames;
  VaForEach(set->effects.blend, [&](VaMDBlendVEffects* b) { blendNames.push_back(b->sliderName.chars()); });
  // In the order of the group's sliders.
  std::vector<std::string> sliderOrder;
  for (const VagSlider& sl : m.sliderGroups[0]->sliders()) sliderOrder.push_back(sl.name.chars());
  EXPECT_EQ(blendNames, sliderOrder);
}

TEST_F(VagGraphicModelWriteTest, SharedTextureCoordinatesAndLines) {
  VagGraphicModel m;
  load(m, fixture());
  VaModelDescription d;
  m.toModelDescription(d, false);
  VtDArray<VaMDGeometry*> arm;
  d.geometriesForBody(arm, VtStr("arm"));
  ASSERT_EQ(arm.count(), 1);
  const VaMDGeometry& g = *arm[0];
  // (0, 0), (0.5, 0.5), (1, 0), each once, though (0.5, 0.5) is used twice.
  ASSERT_EQ(g.textureCoords.count(), 3);
  const VaMDMaterialGroup* skin = g.findMaterialGroup(VtStr("skin"));
  ASSERT_NE(skin, nullptr);
  // The corners of both polygons run on in one list: entry 1 is 7/2 and entry 3 is 5/2, the first
  // corner of the second polygon. Both use (0.5, 0.5).
  EXPECT_EQ(skin->texturedPolygons.indices[1].textureIndex, skin->texturedPolygons.indices[3].textureIndex);
  EXPECT_EQ(skin->triangleStrips.count(), 1);
  EXPECT_EQ(skin->bones.count(), 1);
  EXPECT_EQ(skin->lines.count(), 1);
  // The width belongs to the material group, so the line of width 3 is checked in the cloth group.
  EXPECT_EQ(skin->lineWidth, 2);
  const VaMDMaterialGroup* cloth = g.findMaterialGroup(VtStr("cloth"));
  ASSERT_NE(cloth, nullptr);
  EXPECT_EQ(cloth->lines.count(), 1);
  EXPECT_EQ(cloth->lineWidth, 3);
}

TEST_F(VagGraphicModelWriteTest, SavedFilesReadBackToTheSameBytes) {
  VagGraphicModel first;
  load(first, fixture());
  // The second path ends in .gz, so b is checked by what reads back from it and not by its bytes.
  const std::string a = dir.path() + "/a.vgm", b = dir.path() + "/b.vgm.gz";
  ASSERT_TRUE(first.save(VtStr(a.c_str()))) << pvtest::newestMessage();
  VagGraphicModel second;
  second.open(VtStr(a.c_str()));
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << pvtest::newestMessage();
  ASSERT_TRUE(second.save(VtStr(b.c_str())));
  VagGraphicModel third;
  third.open(VtStr(b.c_str()));
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << pvtest::newestMessage();
  // The third model has been through two saves and two loads and must still write what the first
  // one saved.
  EXPECT_EQ(written(third), slurp(a));
  EXPECT_EQ(written(second), slurp(a));
  const VagBody& arm = *third.findBody(VtStr("arm"));
  int lines = 0;
  // The comparison adds 1 for each line element: one of width 2 in skin and one of width 3 in
  // cloth.
  for (int i = 0; i < arm.elementCount; ++i) lines += arm.elements[i]->kind == VAG_LINE;
  EXPECT_EQ(lines, 2);
}

// A material group that names no material: its elements take the gray
// default material, so the body is valid, and the save names it.
TEST_F(VagGraphicModelWriteTest, GroupsWithoutAMaterialTakeTheDefaultOne) {
  VagGraphicModel m;
  load(m, std::string(kHeader) + bodyBlock("arm", "GLOBAL") +
              "VERTICES {\n  NAME: arm_v\n  COORDINATES {\n    0 0 0\n    1 0 0\n    0 1 0\n  }\n}\n"
              "GEOMETRY {\n  BODY: arm\n  VERTICES: arm_v\n  MATERIAL_GROUP {\n    POLYGONS {\n      1 2 3\n"
              "    }\n  }\n}\n");
  EXPECT_TRUE(m.isValid());
  const VagBody& arm = *m.findBody(VtStr("arm"));
  ASSERT_EQ(arm.elementCount, 1);
  ASSERT_NE(arm.elements[0]->material, nullptr);
  EXPECT_EQ(std::string(arm.elements[0]->material->name.chars()), "default_material");
  const std::string text = written(m);
  EXPECT_NE(text.find("MATERIAL: default_material"), std::string::npos) << text;
  VagGraphicModel back;
  load(back, text);
  // The text now names the default material, and reading it must not add a second one or change
  // the name.
  EXPECT_EQ(written(back), text);
}

// Names that become one in the description (a version-1 name may hold any
// byte, and those a description cannot hold become "_") are saved apart,
// the later one with its id after it, each group naming its own material.
TEST_F(VagGraphicModelWriteTest, MaterialNamesThatBecomeOneAreSavedApart) {
  VagGraphicModel m;
  load(m, fixture());
  ASSERT_EQ(m.materials.count(), 2);
  // The byte 01 becomes "_", so this name turns into "skin_", the very name the second material
  // already has.
  m.materials[0]->name = "skin\x01";
  m.materials[1]->name = "skin_";
  const std::string text = written(m);
  VagGraphicModel back;
  load(back, text);
  ASSERT_EQ(back.materials.count(), 2);
  EXPECT_STREQ(back.materials[0]->name.chars(), "skin_");
  // The later name gets "_" and its id: with id 7, "skin_" would become "skin__7".
  EXPECT_STREQ(back.materials[1]->name.chars(), ("skin__" + std::to_string(m.materials[1]->id)).c_str());
  const VagBody& arm = *back.findBody(VtStr("arm"));
  std::set<std::string> used;
  for (int i = 0; i < arm.elementCount; ++i) used.insert(arm.elements[i]->material->name.chars());
  // Were both groups to name the same material, the set would hold one name.
  EXPECT_EQ(used.size(), 2u) << text;
  EXPECT_EQ(written(back), text);
}

TEST_F(VagGraphicModelWriteTest, VersionOneDataKeepsElementsAndSwapFlags) {
  VagGraphicModel m;
  load(m, fixture());
  VagBody& armBody = *m.findBody(VtStr("arm"));
  VagTMesh* strip = nullptr;
  // The kind is checked before the cast, since elements of several kinds share this list.
  for (int i = 0; i < armBody.elementCount; ++i)
    if (armBody.elements[i]->kind == VAG_TMESH) strip = static_cast<VagTMesh*>(armBody.elements[i]);
  ASSERT_NE(strip, nullptr);
  // Sets the swap flags, which the fixture's text does not give: one for each of the strip's four
  // vertices, with the last one set. The vertices are passed back as they are.
  strip->setVertices(strip->vertices, VtDArray<int>{0, 0, 0, 1});
  VaGraphicModelData data;
  m.toModelData(data);
  const std::string path = dir.path() + "/one.gm";
  ASSERT_TRUE(data.writeFile(path.c_str())) << pvtest::newestMessage();
  VaGraphicModelData back;
  ASSERT_TRUE(back.readFile(path.c_str())) << pvtest::newestMessage();
  EXPECT_EQ(back.polygons.count(), 1);
  EXPECT_EQ(back.texturedPolygons.count(), 2);
  ASSERT_EQ(back.tMeshes.count(), 1);
  EXPECT_EQ(back.tMeshes[0]->swapFlags[3], 1);
  EXPECT_EQ(back.bones.count(), 1);
  EXPECT_EQ(back.materials.count(), 2);
  int bodies = 0;
  // The table has empty slots between ids, so the bodies are counted and not the slots.
  for (const VaBody* b : back.bodies) bodies += b != nullptr;
  // Torso, arm, hand and body 0, which this form keeps although the description leaves it out.
  EXPECT_EQ(bodies, 4);

  VaBodyObjTable table;
  m.toBodyObjs(table);
  // The slots follow the model's body ids, with gaps left null: the arm is at 4, its parent the
  // torso at 1, and nothing at 2.
  ASSERT_EQ(table.bodies.count(), m.bodies.count());
  const VaBodyObj* arm = table.bodies[4];
  ASSERT_NE(arm, nullptr);
  EXPECT_STREQ(arm->name().chars(), "arm");
  EXPECT_EQ(arm->parentId(), 1);
  EXPECT_EQ(arm->parent(), table.bodies[1]);
  EXPECT_EQ(table.bodies[2], nullptr);
  EXPECT_TRUE(arm->coordSystem() == m.body(4)->restLocal);
}

TEST_F(VagGraphicModelWriteTest, FailedSavesKeepTheOldFile) {
  VagGraphicModel m;
  load(m, fixture());
  // The folder does not exist, so the save fails before there is a file to write to.
  const std::string missing = dir.path() + "/no/such/folder/m.vgm";
  EXPECT_FALSE(m.save(VtStr(missing.c_str())));
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());

  const std::string path = dir.path() + "/old.vgm";
  // The temporary stream closes at the end of this statement, so the old contents are on disk
  // before the save starts.
  std::ofstream(path) << "old contents\n";
  // Files may not grow beyond 64 bytes while the save runs: the write
  // fails part-way.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Just the soft limit is lowered; the hard limit stays as it was, so the process may raise the
  // soft one again afterwards.
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  // Drops the error of the save into the missing folder, so the message checked below belongs to
  // this save.
  VtGlobalExceptionHandler().clear();
  // The result is kept and checked after the limit is lifted, since the limit holds for the whole
  // process, including a test log written to a file.
  const bool ok = m.save(VtStr(path.c_str()));
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(ok);
  // The system's reason follows the message.
  EXPECT_EQ(pvtest::newestMessage(), "Unable to save file \"" + path + "\". File too large.");
  // The old file must survive a write that fails part-way, so a save may not truncate or overwrite
  // it before the new contents are complete.
  EXPECT_EQ(slurp(path), "old contents\n");
}

}  // namespace
