// The drawable graphic model: opening files of both versions, the body
// table and its ids, material tables, normals across body seams, flex2
// checks, lights, and a fixture drawn in a pbuffer.
#include "animation/VagGraphicModel.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagMaterial.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "drawing/tests/DrawingTestSupport.h"
#include "model/VaGraphicModelData.h"
#include "model/VaMaterial.h"
#include "model/description/VaModelDescription.h"
#include "animation/VagLight.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtCompStream.h"

namespace {

// The reader takes the first line as the file type and the second as the version. The test for
// files that cannot be read keeps the first line and raises the version to v2.50, and the file is
// refused.
const char* const kHeader = "Vyr Graphic Model File\nv2.00\n";

// `extra` is spliced in between NAME and COORDINATE_SYSTEM, so it has to be whole lines with their
// own newline, as in "  ID: 5\n". When it is empty the block carries no ID, and the model picks
// one.
std::string bodyBlock(const std::string& name, const std::string& parent = "GLOBAL",
                      const std::string& extra = "", const std::string& translation = "0 0 0") {
  return "BODY {\n  NAME: " + name + "\n" + extra + "  COORDINATE_SYSTEM {\n    TRANSLATION: " + translation +
         "\n    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: " + parent + "\n}\n";
}

// Ambient is written as zero, so the lit colour of a square comes from its diffuse value. The
// drawing test compares pixels with pure red, green and blue and depends on that.
std::string material(const std::string& name, const std::string& diffuse) {
  return "MATERIAL {\n  NAME: " + name + "\n  DIFFUSE: " + diffuse + "\n  AMBIENT: 0 0 0\n}\n";
}

// A square of the body's own vertices, facing +z, in the material.
std::string square(const std::string& body, const std::string& mat, float x0, float y0, float size) {
  std::ostringstream v;
  v << "VERTICES {\n  NAME: " << body << "_v\n  COORDINATES {\n";
  // Corners 1 and 2 are shifted in x, corners 2 and 3 in y. For x0 = 4, y0 = 20, size = 16 this
  // gives (4,20), (20,20), (20,36), (4,36), counterclockwise seen from +z, which makes the normal
  // point along +z. The polygon below counts these corners from 1.
  for (int k = 0; k < 4; ++k)
    v << "    " << x0 + (k == 1 || k == 2 ? size : 0) << " " << y0 + (k >= 2 ? size : 0) << " 0\n";
  // GEOMETRY finds its coordinates by the name "<body>_v" written above, so two squares for one
  // body in the same text would use the same vertex name twice.
  v << "  }\n}\nGEOMETRY {\n  BODY: " << body << "\n  VERTICES: " << body
    << "_v\n  MATERIAL_GROUP {\n    MATERIAL: " << mat << "\n    POLYGONS {\n      1 2 3 4\n    }\n  }\n}\n";
  return v.str();
}

// Three bodies, red, green and blue squares across a 64 x 64 view.
std::string threeBodies() {
  // No body is translated, so local coordinates are also view coordinates: the squares cover x 4
  // to 20, 24 to 40 and 44 to 60, with y 20 to 36. Parents stand before their children because a
  // parent has to be known when a body names it. Bodies and materials are declared in the same
  // order, so body i uses material i.
  return std::string(kHeader) + bodyBlock("torso") + bodyBlock("arm", "torso") + bodyBlock("hand", "arm") +
         material("red", "1 0 0") + material("green", "0 1 0") + material("blue", "0 0 1") +
         square("torso", "red", 4, 20, 16) + square("arm", "green", 24, 20, 16) +
         square("hand", "blue", 44, 20, 16);
}

class VagGraphicModelTest : public ::testing::Test {
 protected:
  // The exception handler is one global object that outlives a test. Without the clearing, an
  // error left by one test would make hasError() true in the next.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir.path() + "/" + name;
    // The stream is a temporary, destroyed at the end of this statement. That closes and flushes
    // the file before its path is handed out.
    std::ofstream(path) << text;
    return path;
  }
  // The result reflects whatever the global handler holds, including an error reported before the
  // call. A true result therefore proves a clean read, while a false one needs the message checked
  // as well.
  static bool readText(VagGraphicModel& m, const std::string& text) {
    std::istringstream in(text);
    m.read(in, VtStr("."), VtStr());
    return !VtGlobalExceptionHandler().hasError();
  }
  pvtest::TempDir dir;
};

TEST_F(VagGraphicModelTest, OpensADescriptionIntoLinkedFinishedBodies) {
  VagGraphicModel m;
  const std::string path = write("three.vgm", threeBodies());
  m.open(VtStr(path.c_str()));
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << pvtest::newestMessage();
  EXPECT_FALSE(m.isEmpty);
  // The table has four slots for three bodies: slot 0 holds the reference body, which bodyCount
  // leaves out. A body's id is its index in the table.
  ASSERT_EQ(m.bodies.count(), 4);
  EXPECT_EQ(m.bodyCount, 3);
  EXPECT_STREQ(m.body(0)->bodyName.chars(), "ReferenceSystemZero");
  EXPECT_EQ(m.findBody(VtStr("hand"))->parent(), m.findBody(VtStr("arm")));
  // Just the torso hangs directly below the reference body; the arm is under the torso and the
  // hand under the arm.
  EXPECT_EQ(m.body(0)->children.count(), 1);
  EXPECT_EQ(m.materials.count(), 3);
  EXPECT_EQ(m.material(2)->id, 2);
  EXPECT_EQ(m.primaryMaterials.count(), 3);
  for (int i = 1; i <= 3; ++i) {
    const VagBody* b = m.body(i);
    EXPECT_EQ(b->model, &m);
    EXPECT_EQ(b->vertices.count(), 4);
    EXPECT_EQ(b->renderDataRebuilds, 1) << "built once";
    EXPECT_EQ(b->renderElementCount, 1);
    EXPECT_EQ(b->mainMaterial, m.material(i));
    // The pointers are compared, not the contents: bodies refer to the model's own list of primary
    // materials instead of having copies.
    EXPECT_EQ(b->axesMaterials, m.primaryMaterials.items());
    EXPECT_NEAR(b->vertices[0]->normal.z, 1, 1e-6);
  }
  EXPECT_TRUE(m.isValid());
  EXPECT_TRUE(m.checkFlex2References());
  EXPECT_TRUE(m.hasElements());
  EXPECT_FALSE(m.hasBones());
}

TEST_F(VagGraphicModelTest, OpensAVersionOneFileThroughItsReader) {
  VaGraphicModelData data;
  data.addReferenceSystemZero();
  data.createBody(1, 0, "chest", VtCoordSystem());
  VaMaterial red;
  red.id = 1;
  red.name = VtStr("red");
  red.setAttribute(VaMatDiffuseAttr(1, 0, 0));
  data.addMaterial(red);
  // The polygon is tied to its body and material by id. Both are 1 here, and the end of the test
  // looks for the red material under that same id in the drawable model.
  VaPolygon p;
  p.bodyId = 1;
  p.materialId = 1;
  p.setVertices(VtDArray<VaVertex>{VaVertex(0, 0, 0), VaVertex(1, 0, 0), VaVertex(0, 1, 0)});
  data.addPolygon(1, p);
  const std::string path = dir.path() + "/one.gm";
  ASSERT_TRUE(data.writeFile(path.c_str())) << pvtest::newestMessage();
  // The header is read back before the model opens the file. Should the writer start to produce
  // another version, this check fails instead of the test quietly going through a different
  // reader.
  std::ifstream check(path);
  std::string magic, version;
  std::getline(check, magic);
  std::getline(check, version);
  EXPECT_EQ(version, "v1.30");

  VagGraphicModel m;
  m.open(VtStr(path.c_str()));
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << pvtest::newestMessage();
  const VagBody* chest = m.findBody(VtStr("chest"));
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(chest->elementCount, 1);
  EXPECT_EQ(chest->elements[0]->material, m.material(1));
}

TEST_F(VagGraphicModelTest, FilesThatCannotBeOpenedOrRead) {
  VagGraphicModel m;
  m.open(VtStr(write("three.vgm", threeBodies()).c_str()));
  ASSERT_EQ(m.bodyCount, 3);

  const std::string missing = dir.path() + "/none.vgm";
  // The open fails before the loaded model is touched, so the three bodies stay. Compare the next
  // case, where the file opens but its contents are refused and the model ends up empty.
  m.open(VtStr(missing.c_str()));
  EXPECT_EQ(pvtest::newestMessage(), "Unable to open \"" + missing + "\".");
  EXPECT_EQ(m.bodyCount, 3) << "left as it was";

  const std::string future = write("future.vgm", "Vyr Graphic Model File\nv2.50\n");
  m.open(VtStr(future.c_str()));
  // The messages come newest first: the outer one naming the path, then the reason beneath it. The
  // third is counted but its text is not compared.
  const std::vector<std::string> chain = pvtest::messages();
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[0], "Unable to read \"" + future + "\".");
  EXPECT_EQ(chain[1], "File is not a valid Vyr Graphic Model File.");
  EXPECT_TRUE(m.isEmpty);
  EXPECT_TRUE(m.bodies.isEmpty());

  // A skin names its bodies elsewhere: refused, the model kept.
  m.open(VtStr(write("three.vgm", threeBodies()).c_str()));
  // An error from the opens above could also make readText return false, so the newest message is
  // compared to show that the refusal is the one expected.
  EXPECT_FALSE(readText(m, std::string(kHeader) + "BODIES: EXTERNAL\n"));
  EXPECT_EQ(pvtest::newestMessage(), "A skin file cannot be loaded as a model.");
  EXPECT_EQ(m.bodyCount, 3);
}

TEST_F(VagGraphicModelTest, CompressedFilesAndPathsWithoutADirectory) {
  const std::string gz = dir.path() + "/three.vgm.gz";
  {
    // The inner scope ends the output stream before the model reads the file. close() is asserted
    // because a failed write would otherwise show up later as an unreadable model.
    VtCompOFStream out;
    out.open(VtStr(gz.c_str()), VtGlobalExceptionHandler());
    out << threeBodies();
    ASSERT_TRUE(out.close()) << pvtest::newestMessage();
  }
  VagGraphicModel m;
  m.open(VtStr(gz.c_str()));
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << pvtest::newestMessage();
  EXPECT_EQ(m.bodyCount, 3);

  // The include is found beside the file when the path has no directory.
  write("sub.vgm", std::string(kHeader) + bodyBlock("finger"));
  write("main.vgm", std::string(kHeader) + "INCLUDE {\n  FILE_NAME: sub.vgm\n}\n");
  char before[4096];
  // The working directory belongs to the whole process. It is saved here and restored before the
  // result is checked, because a failing ASSERT returns at once and would leave later tests
  // running inside this temporary directory.
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  VagGraphicModel withInclude;
  withInclude.open(VtStr("main.vgm"));
  // The message is copied now so that the expectation after the return to the old directory can
  // still print what went wrong in the open.
  const std::string newest = pvtest::newestMessage();
  ASSERT_EQ(chdir(before), 0);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError()) << newest;
  EXPECT_NE(withInclude.findBody(VtStr("finger")), nullptr);
}

TEST_F(VagGraphicModelTest, BodyIdsAndTheTable) {
  struct Case {
    const char* name;
    std::string bodies;
    int tableSize;
    std::vector<int> ids;
  };
  // An implicit id is one above the last one given and does not fill gaps. In the first case a
  // gets 1, b asks for 5 and c gets 6, so the table needs slots 0 to 6, seven in all. In the
  // second, 3 is followed by 4 to 8, which makes nine slots.
  const Case cases[] = {
      {"implicit, explicit, implicit",
       bodyBlock("a") + bodyBlock("b", "GLOBAL", "  ID: 5\n") + bodyBlock("c"),
       7,
       {1, 5, 6}},
      {"explicit 3 then five more",
       bodyBlock("a", "GLOBAL", "  ID: 3\n") + bodyBlock("b") + bodyBlock("c") + bodyBlock("d") +
           bodyBlock("e") + bodyBlock("f"),
       9,
       {3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    VagGraphicModel m;
    ASSERT_TRUE(readText(m, std::string(kHeader) + c.bodies)) << c.name << ": " << pvtest::newestMessage();
    EXPECT_EQ(m.bodies.count(), c.tableSize) << c.name;
    std::vector<int> ids;
    // Gaps between ids are null slots, hence the test for b. The reference body with id 0 is
    // skipped because the expected lists hold just the described bodies.
    for (const VagBody* b : m.bodies)
      if (b && b->id() != 0) ids.push_back(b->id());
    EXPECT_EQ(ids, c.ids) << c.name;
  }
  // The reader knows no parent "ReferenceSystemZero"; the builder makes it
  // the root, as it does "GLOBAL".
  VaModelDescription d;
  const char* names[][2] = {{"a", "GLOBAL"}, {"b", "GLOBAL"}, {"c", "ReferenceSystemZero"}, {"d", "a"}};
  for (const auto& n : names) {
    VaMDBody body;
    body.name = VtStr(n[0]);
    body.parentName = VtStr(n[1]);
    // Only b gets an explicit id, so the four bodies end up as 1, 5, 6 and 7, with slots 2 to 4
    // empty.
    if (n[0][0] == 'b') body.id = 5;
    d.addBody(body);
  }
  VagGraphicModel m;
  m.buildFromDescription(d);
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << pvtest::newestMessage();
  EXPECT_EQ(m.body(2), nullptr);
  const VagBody* root = m.body(0);
  ASSERT_EQ(root->children.count(), 3);
  EXPECT_EQ(root->children[0]->id(), 1);
  EXPECT_EQ(root->children[1]->id(), 5);
  EXPECT_EQ(root->children[2]->id(), 6);
  EXPECT_EQ(m.findBody(VtStr("d"))->parentId(), 1);
  // This is the lowest empty slot, 2, although the builder went past it when it numbered c and d.
  EXPECT_EQ(m.firstFreeBodyId(), 2);
}

TEST_F(VagGraphicModelTest, IdsTheTableCannotHoldAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::tuple<const char*, int, const char*>> bodies;  // name, id (0: none), parent
    const char* message;
  };
  // In the first case a has 3, so b is given 4 and the explicit 4 of c collides with it. In the
  // implicit case at the bound, a holds 100000 and b would become 100001. The undefined parent
  // message names id 1, so the id is settled by the time the parent is looked up.
  const Case cases[] = {
      {"implicit id meets a later explicit one",
       {{"a", 3, "GLOBAL"}, {"b", 0, "GLOBAL"}, {"c", 4, "GLOBAL"}},
       "Body \"c\" has the id 4, which another body already has."},
      {"id 0", {{"a", -99, "GLOBAL"}}, "Body \"a\" has the id 0, outside 1 to 100000."},
      {"beyond the bound", {{"a", 100001, "GLOBAL"}}, "Body \"a\" has the id 100001, outside 1 to 100000."},
      {"implicit beyond the bound",
       {{"a", 100000, "GLOBAL"}, {"b", 0, "GLOBAL"}},
       "Body \"b\" has the id 100001, outside 1 to 100000."},
      {"undefined parent",
       {{"a", 0, "nobody"}},
       "Body \"a\" (id 1) names a parent \"nobody\" that no earlier body has."},
  };
  for (const Case& c : cases) {
    VaModelDescription d;
    for (const auto& b : c.bodies) {
      VaMDBody body;
      body.name = VtStr(std::get<0>(b));
      // In the table 0 already means that no id is set, so -99 is the marker for a description
      // that explicitly asks for id 0.
      if (std::get<1>(b) == -99)
        body.id = 0;
      else if (std::get<1>(b) != 0)
        body.id = std::get<1>(b);
      body.parentName = VtStr(std::get<2>(b));
      d.addBody(body);
    }
    VagGraphicModel m;
    // Each case starts with an empty handler, so the message compared below cannot be left over
    // from the case before.
    VtGlobalExceptionHandler().clear();
    m.buildFromDescription(d);
    EXPECT_EQ(pvtest::newestMessage(), c.message) << c.name;
    // A refused description leaves no partly built table behind, even when earlier bodies in it
    // were acceptable.
    EXPECT_TRUE(m.bodies.isEmpty()) << c.name;
    EXPECT_TRUE(m.isEmpty) << c.name;
  }
}

// Bodies are drawn and posed by walks down the tree: a description nested
// deeper than the model library allows is refused as it is by the other
// model readers, before the tree is built.
TEST_F(VagGraphicModelTest, BodiesNestToTheBoundAndOneDeeperIsRefused) {
  for (int levels : {VaMaxBodyDepth, VaMaxBodyDepth + 1}) {
    SCOPED_TRACE(levels);
    VaModelDescription d;
    // Builds one long chain: b1 below the reference body, b2 below b1 and so on, so that body
    // "b<i>" lies exactly i levels down.
    for (int i = 1; i <= levels; ++i) {
      VaMDBody body;
      body.name = VtStr(("b" + std::to_string(i)).c_str());
      body.parentName = VtStr(i == 1 ? "GLOBAL" : ("b" + std::to_string(i - 1)).c_str());
      d.addBody(body);
    }
    VagGraphicModel m;
    VtGlobalExceptionHandler().clear();
    m.buildFromDescription(d);
    if (levels <= VaMaxBodyDepth) {
      EXPECT_EQ(pvtest::newestMessage(), "");
      ASSERT_EQ(m.bodies.count(), levels + 1);
      int depth = 0;
      // Ids are implicit and start at 1, so slot `levels` holds the deepest body. The climb stops
      // at id 0, leaving the reference body uncounted.
      for (const VagBody* b = m.bodies[levels]; b && b->id() != 0; b = b->parentBody) ++depth;
      EXPECT_EQ(depth, levels);
    } else {
      // The numbers are spelled out in the text, so this expectation has to change together with
      // VaMaxBodyDepth.
      EXPECT_EQ(pvtest::newestMessage(),
                "Body \"b1001\" lies more than 1000 levels below the reference body.");
      EXPECT_TRUE(m.bodies.isEmpty());
      EXPECT_TRUE(m.isEmpty);
    }
  }
}

TEST_F(VagGraphicModelTest, MaterialTables) {
  VagGraphicModel m;
  VaMaterial a, b;
  a.name = VtStr("a");
  // The id carried by the material is ignored: the table hands out its own, and this one becomes 1
  // instead of 9.
  a.id = 9;
  EXPECT_EQ(m.addMaterial(a), 1);
  EXPECT_EQ(m.addMaterial(b), 2);
  EXPECT_EQ(m.addMaterial(a), 3);
  // Deleting leaves a hole and does not renumber: 1 and 3 keep their ids. The next add fills slot
  // 2 and the one after it extends the table to 4. Ids outside the table, 0 and 5, give null.
  m.deleteMaterial(2);
  EXPECT_EQ(m.material(2), nullptr);
  EXPECT_EQ(m.numMaterials(), 2);
  EXPECT_EQ(m.addMaterial(b), 2);
  EXPECT_EQ(m.addMaterial(b), 4);
  EXPECT_EQ(m.material(0), nullptr);
  EXPECT_EQ(m.material(5), nullptr);
  EXPECT_EQ(m.maxMaterialId(), 4);
  VtList<VagMaterial*> named;
  m.materialsNamed(VtStr("a"), named);
  EXPECT_EQ(named.count(), 2);
  EXPECT_TRUE(m.materialsValid());
  // Slots 1 and 3 both match a; the lower id is returned.
  EXPECT_EQ(m.matchingMaterialId(a, false), 1);

  // Only materials that a body uses survive the purge.
  ASSERT_TRUE(readText(m, threeBodies()));
  VaMaterial spare;
  spare.name = VtStr("spare");
  const int id = m.addMaterial(spare);
  EXPECT_TRUE(m.isMaterialUsed(1));
  EXPECT_FALSE(m.isMaterialUsed(id));
  m.purgeMaterials();
  EXPECT_EQ(m.material(id), nullptr);
  EXPECT_NE(m.material(3), nullptr);

  // Merged version-1 materials go after the highest id.
  VaGraphicModelData data;
  for (int i = 1; i <= 2; ++i) {
    VaMaterial x;
    x.id = i;
    x.name = VtStr(("merged" + std::to_string(i)).c_str());
    data.addMaterial(x);
  }
  // After the purge the highest id is 3, so the merged materials with ids 1 and 2 become 4 and 5.
  // Red keeps id 1 although the merged data used that id too.
  m.mergeModelData(data);
  EXPECT_STREQ(m.material(4)->name.chars(), "merged1");
  EXPECT_STREQ(m.material(5)->name.chars(), "merged2");
  EXPECT_STREQ(m.material(1)->name.chars(), "red");
}

TEST_F(VagGraphicModelTest, MergedElementsLoseFlex2EffectsTowardMissingBodies) {
  VagGraphicModel m;
  ASSERT_TRUE(readText(m, threeBodies()));
  VaGraphicModelData data;
  VaPolygon p;
  p.bodyId = 2;
  p.materialId = 0;
  // The triangle lies at z = 5, away from the arm's own square at z = 0, so its vertices do not
  // coincide with existing ones.
  VaVertex a(0, 0, 5), b(1, 0, 5), c(0, 1, 5);
  // The model has bodies 1 to 3. The effect toward 42 has no target and has to go, while the one
  // toward 1, the torso, has to survive.
  a.addEffect(new VaVertexFlex2Effect(0.5f, 42));
  b.addEffect(new VaVertexFlex2Effect(0.5f, 1));
  p.setVertices(VtDArray<VaVertex>{a, b, c});
  data.polygons.append(new VaPolygon(p));
  // What the merge prints to stderr is captured and dropped, to keep it out of the test's output.
  testing::internal::CaptureStderr();
  m.mergeModelData(data);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(m.checkFlex2References());
  const VagBody& arm = *m.body(2);
  int toward42 = 0, toward1 = 0;
  for (const VagVertex* v : arm.vertices)
    for (const Vag_VertexEffect* e : v->effects)
      if (e->type == VA_FLEX2_EFFECT) {
        const int id = static_cast<const VagVertexFlex2Effect*>(e)->bodyId;
        toward42 += id == 42;
        toward1 += id == 1;
      }
  EXPECT_EQ(toward42, 0);
  EXPECT_EQ(toward1, 1);
  // The arm has its own square and the merged triangle: losing an effect does not cost the
  // element.
  EXPECT_EQ(arm.elementCount, 2);
}

TEST_F(VagGraphicModelTest, FreeBodyIds) {
  VagGraphicModel m;
  m.addReferenceSystemZero();
  m.bodies.append(new VagBody);
  m.bodies.append(new VagBody);
  // Slots 0 to 2 are filled, so the first free id is one past the end of the table.
  EXPECT_EQ(m.firstFreeBodyId(), 3);
  delete m.bodies[2];
  // A slot counts as free when it is null, so the pointer is cleared after the delete. The body
  // appended next goes to slot 3 and leaves the hole, which makes 2 the free id.
  m.bodies[2] = nullptr;
  m.bodies.append(new VagBody);
  EXPECT_EQ(m.firstFreeBodyId(), 2);
}

// Body a's triangle faces +x, body b's +y; they share the world point
// (0, 0, 0), b through its own translation. Body c holds two triangles of
// two records, facing +x and +y, that meet at one point of its own.
std::string seam(bool combine) {
  // COMBINE_VERTEX_NORMALS is written just for the negative case, so the positive one also tests
  // that combining is the default. Body b's point (-1,0,0) is moved by (1,0,0) onto a's point
  // (0,0,0). Body c sits at (5,5,5), away from both, so its normals are affected by nothing but
  // itself.
  return std::string(kHeader) + (combine ? "" : "COMBINE_VERTEX_NORMALS: FALSE\n") + bodyBlock("a") +
         bodyBlock("b", "GLOBAL", "", "1 0 0") + material("m", "1 1 1") +
         "VERTICES {\n  NAME: av\n  COORDINATES {\n    0 0 0\n    0 1 0\n    0 0 1\n    0 0 0\n  }\n}\n"
         "VERTICES {\n  NAME: bv\n  COORDINATES {\n    -1 0 0\n    -1 0 1\n    0 0 0\n  }\n}\n"
         "GEOMETRY {\n  BODY: a\n  VERTICES: av\n  MATERIAL_GROUP {\n    MATERIAL: m\n    POLYGONS {\n      "
         "1 2 3\n"
         "    }\n  }\n}\n"
         "GEOMETRY {\n  BODY: b\n  VERTICES: bv\n  MATERIAL_GROUP {\n    MATERIAL: m\n    POLYGONS {\n      "
         "1 2 3\n"
         "    }\n  }\n}\n" +
         bodyBlock("c", "GLOBAL", "", "5 5 5") +
         "VERTICES {\n  NAME: cv\n  COORDINATES {\n    0 0 0\n    0 1 0\n    0 0 1\n    1 0 0\n  }\n}\n"
         "GEOMETRY {\n  BODY: c\n  VERTICES: cv\n  MATERIAL_GROUP {\n    MATERIAL: m\n    POLYGONS {\n      "
         "1 2 3\n"
         "    }\n  }\n  MATERIAL_GROUP {\n    MATERIAL: m\n    POLYGONS {\n      1 3 4\n    }\n  }\n}\n";
}

TEST_F(VagGraphicModelTest, SeamNormalsAreCombinedAcrossBodiesOnly) {
  VagGraphicModel m;
  ASSERT_TRUE(readText(m, seam(true))) << pvtest::newestMessage();
  const VagBody& a = *m.findBody(VtStr("a"));
  const VagBody& b = *m.findBody(VtStr("b"));
  // Exact float comparison works here because the coordinates are small whole numbers, which a
  // float holds exactly.
  auto at = [](const VagBody& body, float x) -> const VagVertex* {
    for (const VagVertex* v : body.vertices)
      if (v->x == x && v->y == 0 && v->z == 0) return v;
    return nullptr;
  };
  // The sum of the normals (1,0,0) and (0,1,0), scaled back to unit length, is (0.707, 0.707, 0).
  // Both bodies' vertices at the seam have to carry it.
  const float r = 1 / std::sqrt(2.0f);
  const VagVertex* bv = at(b, -1);
  ASSERT_NE(bv, nullptr);
  EXPECT_NEAR(bv->normal.x, r, 1e-5);
  EXPECT_NEAR(bv->normal.y, r, 1e-5);
  const VagVertex* av = at(a, 0);
  ASSERT_NE(av, nullptr);
  EXPECT_NEAR(av->normal.x, r, 1e-5);
  EXPECT_NEAR(av->normal.y, r, 1e-5);
  // Two vertices of one body at one point keep their own normals.
  int seen = 0;
  for (const VagVertex* v : m.findBody(VtStr("c"))->vertices) {
    if (v->x != 0 || v->y != 0 || v->z != 0) continue;
    ++seen;
    // For a normal along x or y the two magnitudes add up to 1; an averaged one would give about
    // 1.414. The sum tells them apart without depending on which of the two vertices comes first.
    EXPECT_NEAR(std::fabs(v->normal.x) + std::fabs(v->normal.y), 1, 1e-5);
  }
  EXPECT_EQ(seen, 2);

  VagGraphicModel separate;
  ASSERT_TRUE(readText(separate, seam(false)));
  const VagVertex* own = at(*separate.findBody(VtStr("b")), -1);
  EXPECT_NEAR(own->normal.y, 1, 1e-5);
  EXPECT_NEAR(own->normal.x, 0, 1e-5);
}

TEST_F(VagGraphicModelTest, Flex2ReferencesOutsideTheTable) {
  VagGraphicModel m;
  ASSERT_TRUE(readText(m, threeBodies()));
  // Growing the table with null slots sets up two different failures: id 42 lies outside the
  // table, while id 7 lies inside it but has no body.
  m.bodies.setCount(10, nullptr);
  VagBody& arm = *m.findBody(VtStr("arm"));
  auto* flex = new VagVertexFlex2Effect(0.5f, 42);
  arm.vertices[0]->addEffect(flex);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(m.checkFlex2References());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Flex2 effect on \"arm\" references a non-existent body id (42).\n");
  flex->bodyId = 7;  // an empty slot
  testing::internal::CaptureStderr();
  EXPECT_FALSE(m.checkFlex2References());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Flex2 effect on \"arm\" references a non-existent body id (7).\n");
  flex->bodyId = 1;
  EXPECT_TRUE(m.checkFlex2References());
}

// Adds GL state handling to the pbuffer fixture. The base SetUp runs first and the base TearDown
// last, so the GL calls here are made while its context exists.
class VagGraphicModelGLTest : public pvtest::OrthoPBufferFixture {
 protected:
  void SetUp() override {
    OrthoPBufferFixture::SetUp();
    VtGlobalExceptionHandler().clear();
    // The current material is a static pointer that may have been left by another test, so it is
    // simply forgotten here instead of being ended.
    VagMaterial::current = nullptr;
  }
  void TearDown() override {
    VagMaterial::endCurrent();
    for (int n = 0; n < 8; ++n) glDisable(GL_LIGHT0 + n);
    glDisable(GL_BLEND);
    OrthoPBufferFixture::TearDown();
  }
};

TEST_F(VagGraphicModelGLTest, EightLightsOnUseSevenGLLights) {
  VagGraphicModel m;
  for (int i = 0; i < 8; ++i) {
    auto* l = new VagLight;
    l->on = true;
    l->setDirectionalLightDefaults();
    m.lights.append(l);
  }
  m.setupLights();
  // numLightsOn() counts the lights that are switched on, not the ones that got a GL light. Lights
  // are served in list order: indices 0 to 6 take the GL lights of the same number, and the last
  // is marked with -1 and reported by a single warning.
  EXPECT_EQ(m.numLightsOn(), 8);
  for (int n = 0; n < 7; ++n) EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + n)) << n;
  EXPECT_FALSE(glIsEnabled(GL_LIGHT7));
  EXPECT_EQ(m.lights[6]->glLight, 6);
  EXPECT_EQ(m.lights[7]->glLight, -1);
  EXPECT_EQ(pvtest::chain(), std::vector<std::string>{"W Too many lights are on.  Ignoring extra lights."});
}

// Hooked in as the context's preDraw, it switches the skin on for the body it is given. The return
// value false lets the drawing of that body go on.
bool showSkin(VagBody* body, VagBodyDrawContext*, VtCoordSystem&, void*) {
  body->showSkin = true;
  return false;
}

TEST_F(VagGraphicModelGLTest, DrawnFixtureAndAlphaOverride) {
  VagGraphicModel m;
  std::istringstream in(threeBodies());
  m.read(in, VtStr("."), VtStr());
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << pvtest::newestMessage();
  auto* light = new VagLight;
  light->on = true;
  light->setDirectionalLightDefaults();
  m.lights.append(light);
  // Runs after the light has been added and before the first draw.
  m.prepareGL();
  VagBodyDrawContext context;
  context.preDraw = showSkin;
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  m.draw(&context);
  pvtest::savePBufferShot("VagGraphicModel_three", kWidth, kHeight);
  unsigned char p[4];
  // The points sampled are the centres of the squares: (12,28) is the middle of x 4 to 20 and y 20
  // to 36, and the next two lie 20 and 40 further right. (32,50) is above the squares and has to
  // show the exact clear colour.
  readRGBA(12, 28, p);
  EXPECT_TRUE(rgbNear(p, 255, 0, 0, 8)) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
  readRGBA(32, 28, p);
  EXPECT_TRUE(rgbNear(p, 0, 255, 0, 8));
  readRGBA(52, 28, p);
  EXPECT_TRUE(rgbNear(p, 0, 0, 255, 8));
  readRGBA(32, 50, p);
  EXPECT_TRUE(rgbNear(p, 0, 0, 0, 0));

  // Half transparent over a white background.
  m.deleteDisplayLists();
  EXPECT_TRUE(m.setAlphaOverride(0.5f));
  EXPECT_TRUE(m.hasAlphaOverride());
  m.buildMaterials();
  m.updateTransparency();
  EXPECT_TRUE(m.hasTransparentParts());
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The squares now count as transparent parts, so they are drawn in the transparent pass. Over
  // white, red at alpha 0.5 blends to 0.5 * 255 + 0.5 * 255 = 255 in red and 0.5 * 0 + 0.5 * 255,
  // about 128, in green and blue.
  context.transparentPass = true;
  m.draw(&context);
  pvtest::savePBufferShot("VagGraphicModel_three_blended", kWidth, kHeight);
  readRGBA(12, 28, p);
  EXPECT_TRUE(rgbNear(p, 255, 128, 128, 8)) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
}

}  // namespace
