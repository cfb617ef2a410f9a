/*
 * Checks how skins, read from OBJ files or from model descriptions, end up as polygons, lines and
 * materials on the bodies of a model. A typical test builds a skeleton, writes a small skin into a
 * temporary directory, imports it and compares the polygons per body, the material names and the
 * message chain. Messages and unresolved material names live in global lists, so the fixture
 * empties both before and after each test, and tests clear the messages again between steps. A
 * second fixture adds a displaced hand to show when points are converted to the body's own space.
 */
#include "model/description/VaSkinFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "interchange/VaASFSkin.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using Messages = std::vector<std::string>;

// The macro must expand to a string literal, as it is joined to the path by the preprocessor's
// literal concatenation. Tests append bare file names, so the slash at the end is needed.
const std::string kData = PV_SOURCE_DIR "/model/description/tests/data/skins/";
const char* const kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
// The body that receives elements whose group matches no body. The text has to equal the name the
// importer gives it, since the tests look the body up by it.
const char* const kStray = "stray_element_body";

// The chain arrives newest first and is turned round here, so expected lists read in the order of
// reporting. Each entry starts with its severity, "W " for a warning or "E " for an error.
Messages chainOldestFirst() {
  Messages m = pvtest::chain();
  return Messages(m.rbegin(), m.rend());
}

// An OBJ text of one shared triangle: first the faces outside any group,
// then, for each group, that many faces under "g <name>".
std::string objText(int ungrouped, const std::vector<std::pair<std::string, int>>& groups,
                    const std::string& head = "") {
  // The head goes before the vertices, so its mtllib and usemtl lines apply to the faces that
  // follow. For example, one ungrouped face and {"arm", 2} give one "f 1 2 3", then "g arm", then
  // two more. Faces that a caller appends to the text fall into the last group.
  std::string text = head + kTriangle;
  for (int i = 0; i < ungrouped; ++i) text += "f 1 2 3\n";
  for (const auto& g : groups) {
    text += "g " + g.first + "\n";
    for (int i = 0; i < g.second; ++i) text += "f 1 2 3\n";
  }
  return text;
}

class VaSkinFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    clearMissing();
    // The reference body takes id 0 and is the parent of bodies created without another one, so it
    // has to exist before skeleton() runs.
    model.addReferenceSystemZero();
  }
  void TearDown() override {
    VtGlobalExceptionHandler().clear();
    clearMissing();
  }
  static void clearMissing() {
    // The list belongs to the whole process and holds heap strings behind untyped pointers. The
    // cast back to VtStr is needed so that delete runs the right destructor; taking the first
    // entry until none is left empties the list.
    VtList<VtStr>& names = VaWFMissingMaterialNames();
    while (names.count() > 0) delete static_cast<VtStr*>(names.removeAt(0));
  }

  // Bodies by name and parent name ("" below the reference body), numbered
  // from 1 in order.
  void skeleton(const std::vector<std::pair<std::string, std::string>>& bodies) {
    // A parent must be listed before its children, because it is looked up among the bodies
    // created so far. A parent name that is not found gives parent 0, just as "" does.
    for (const auto& b : bodies) {
      const VaBody* parent = b.second.empty() ? nullptr : model.bodyByName(b.second.c_str());
      // With the reference body in place the count is already 1, so the next free id equals the
      // number of bodies.
      model.createBody(model.bodies.count(), parent ? parent->id() : 0, b.first.c_str(), VtCoordSystem());
    }
  }
  VaSkinFileParams skin(const std::string& path) {
    VaSkinFileParams p;
    p.path = VtStr(path.c_str());
    return p;
  }
  // True does not mean that something was imported: a skin that is skipped with a warning also
  // returns true. Tests therefore check the chain and the polygons as well.
  bool importOne(const VaSkinFileParams& p, bool alwaysStray = false, VtPath* libraryPath = nullptr) {
    return VaImportSkinFile(model, p, libraryPath, true, false, alwaysStray);
  }
  // Polygons of each body that has any, by body name.
  std::map<std::string, int> polygonsPerBody() const {
    // Bodies without polygons are left out, so comparing the whole map also shows that nothing
    // landed on another body. Plain and textured polygons are added together; lines are not
    // counted.
    std::map<std::string, int> out;
    for (const VaBody* b : model.bodies)
      if (b && b->polygons.count() + b->texturedPolygons.count() > 0)
        out[b->name().chars()] = b->polygons.count() + b->texturedPolygons.count();
    return out;
  }
  std::string materialOf(const char* body, int polygon = 0) const {
    // The index counts plain polygons only, and the body must exist and have that many. A material
    // id unknown to the model gives an empty string.
    const VaMaterial* m = model.materialById(model.bodyByName(body)->polygons[polygon]->materialId);
    return m ? m->name.chars() : "";
  }
  std::vector<std::string> materialNames() const {
    std::vector<std::string> out;
    for (int i = 0; i < model.materials.count(); ++i) out.push_back((*model.materials.at(i))->name.chars());
    return out;
  }

  // Must stay the first of these members: the two environment settings below use its path when
  // they are initialised, and members are destroyed in reverse order, so the directory outlives
  // them.
  pvtest::TempDir dir;
  pvtest::ScopedEnv home{"HOME", dir.path().c_str()};
  // Names a library file that does not exist until a test writes none.mtl, which keeps the results
  // independent of the user's own settings.
  pvtest::ScopedEnv lib{"WF_MTL_LIB", (dir.path() + "/none.mtl").c_str()};
  VaGraphicModelData model;
};

TEST_F(VaSkinFileTest, GroupsGoToTheirBodiesAndTheRestToTheStrayBody) {
  skeleton({{"lfemur", ""}, {"rfemur", ""}});
  EXPECT_TRUE(importOne(skin(kData + "femurs.obj")));
  EXPECT_EQ(chainOldestFirst(), Messages{"W Added 3 ungrouped elements to body 'stray_element_body'."});
  EXPECT_EQ(polygonsPerBody(), (std::map<std::string, int>{{"lfemur", 1}, {"rfemur", 1}, {kStray, 3}}));
  const VaBody* stray = model.bodyByName(kStray);
  ASSERT_NE(stray, nullptr);
  // The reference body is 0 and the femurs are 1 and 2, so the stray body gets the next id and
  // hangs below the reference body.
  EXPECT_EQ(stray->id(), 3);
  EXPECT_EQ(stray->parentId(), 0);
  EXPECT_EQ(materialOf("lfemur"), "bone_white");
  EXPECT_EQ(materialOf("rfemur"), "flesh");
}

TEST_F(VaSkinFileTest, NameFilter) {
  struct Case {
    const char* what;
    std::vector<std::string> bodies;
    std::vector<std::string> groups;  // one face each
    const char *sourcePrefix, *targetPrefix, *sourceSuffix, *targetSuffix;
    std::map<std::string, int> expected;
  };
  // How a group name becomes a body name: if it starts with the source prefix, that is replaced by
  // the target prefix, otherwise the name stays. "skin_femur" becomes "L_femur" while "femur" is
  // kept. An empty source prefix fits each name, so "tibia" becomes "L_tibia", finds no body and
  // goes to the stray one. Suffixes work alike at the other end; "geo" is shorter than "_geo" and
  // is left alone.
  const Case cases[] = {
      {"source prefix removed", {"lfemur"}, {"skin_lfemur", "lfemur"}, "skin_", "", "", "", {{"lfemur", 2}}},
      {"prefix replaced",
       {"L_femur", "femur"},
       {"skin_femur", "femur"},
       "skin_",
       "L_",
       "",
       "",
       {{"L_femur", 1}, {"femur", 1}}},
      {"target prefix on every name",
       {"L_femur", "femur"},
       {"femur", "tibia"},
       "",
       "L_",
       "",
       "",
       {{"L_femur", 1}, {kStray, 1}}},
      {"source suffix removed, shorter name kept",
       {"arm", "geo"},
       {"arm_geo", "geo"},
       "",
       "",
       "_geo",
       "",
       {{"arm", 1}, {"geo", 1}}},
      {"target suffix on every name",
       {"arm_R", "arm"},
       {"arm", "leg"},
       "",
       "",
       "",
       "_R",
       {{"arm_R", 1}, {kStray, 1}}},
      {"prefix then suffix", {"L_arm_R"}, {"skin_arm_geo"}, "skin_", "L_", "_geo", "_R", {{"L_arm_R", 1}}},
      {"the reference body never matches", {"arm"}, {"ReferenceSystemZero"}, "", "", "", "", {{kStray, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp ran once for the whole test, so each case starts with a new model and has to add the
    // reference body again.
    model = VaGraphicModelData();
    model.addReferenceSystemZero();
    for (const std::string& b : c.bodies) skeleton({{b, ""}});
    std::vector<std::pair<std::string, int>> groups;
    // With one face per group, a body's polygon count is the number of groups that reached it,
    // such as 2 for "skin_lfemur" and "lfemur" together.
    for (const std::string& g : c.groups) groups.emplace_back(g, 1);
    VaSkinFileParams p = skin(dir.write("s.obj", objText(0, groups)));
    p.sourcePrefix = c.sourcePrefix;
    p.targetPrefix = c.targetPrefix;
    p.sourceSuffix = c.sourceSuffix;
    p.targetSuffix = c.targetSuffix;
    EXPECT_TRUE(importOne(p));
    EXPECT_EQ(polygonsPerBody(), c.expected);
  }
}

TEST_F(VaSkinFileTest, LinkRestrictsMatchingToItsSubtree) {
  skeleton({{"lhumerus", ""}, {"lhand", "lhumerus"}, {"rhumerus", ""}});
  VaSkinFileParams p =
      skin(dir.write("arms.obj", objText(0, {{"lhumerus", 1}, {"lhand", 2}, {"rhumerus", 1}})));
  // The subtree includes the link body itself. rhumerus exists in the model but lies outside it,
  // so its group is treated like one without a body.
  p.link = "lhumerus";
  EXPECT_TRUE(importOne(p));
  EXPECT_EQ(chainOldestFirst(),
            Messages{"W Added 1 elements from group(s) rhumerus to body 'stray_element_body'."});
  EXPECT_EQ(polygonsPerBody(), (std::map<std::string, int>{{"lhumerus", 1}, {"lhand", 2}, {kStray, 1}}));
}

TEST_F(VaSkinFileTest, LinkWithoutBodyAddsNothing) {
  skeleton({{"lhumerus", ""}});
  const std::string path = dir.write("arms.obj", objText(2, {{"lhumerus", 1}}));
  // This is the file WF_MTL_LIB names, so a library is at hand, and the call below even asks for a
  // stray body. The unknown link still ends the import before materials or bodies are added.
  dir.write("none.mtl", "newmtl cloth\nKd 1 0 0\n");
  VaSkinFileParams p = skin(path);
  p.link = "x";
  EXPECT_TRUE(VaImportSkinFile(model, p, nullptr, true, false, true));
  EXPECT_EQ(chainOldestFirst(),
            Messages{"W The skin specifies link \"x\" that has no corresponding body name in the model."});
  EXPECT_EQ(polygonsPerBody(), (std::map<std::string, int>{}));
  EXPECT_EQ(model.materials.count(), 0);
  EXPECT_EQ(model.bodyByName(kStray), nullptr);
}

TEST_F(VaSkinFileTest, StrayGroupListIsTruncatedAfterTwentyOneNames) {
  // 21 is the largest number of names listed in full, 22 the first that is cut. The element count
  // in the message stays complete: 22 groups give "Added 22 elements" with the names 0 to 20 and
  // the marker.
  for (int n : {21, 22, 25}) {
    SCOPED_TRACE(n);
    model = VaGraphicModelData();
    model.addReferenceSystemZero();
    VtGlobalExceptionHandler().clear();
    std::vector<std::pair<std::string, int>> groups;
    std::string names;
    for (int i = 0; i < n; ++i) {
      groups.emplace_back("group_with_a_long_name_" + std::to_string(i), 1);
      if (i < 21) names += (i ? ", " : "") + groups.back().first;
    }
    EXPECT_TRUE(importOne(skin(dir.write("many.obj", objText(0, groups)))));
    EXPECT_EQ(chainOldestFirst(),
              Messages{"W Added " + std::to_string(n) + " elements from group(s) " + names +
                       (n > 21 ? " [TRUNCATED]" : "") + " to body 'stray_element_body'."});
  }
}

TEST_F(VaSkinFileTest, StrayBodyOnlyWhenNeededUnlessAlwaysAsked) {
  skeleton({{"lfemur", ""}});
  const std::string path = dir.write("all.obj", objText(0, {{"lfemur", 2}}));
  EXPECT_TRUE(importOne(skin(path), false));
  EXPECT_EQ(model.bodyByName(kStray), nullptr);
  // This entry point takes no choice about the stray body in the call and creates it even when it
  // stays empty, unlike the import above.
  EXPECT_TRUE(VaImportSkin(model, VtStr(path.c_str()), VtStr(), "", "", "", 1.0f, "", nullptr, true, false));
  const VaBody* stray = model.bodyByName(kStray);
  ASSERT_NE(stray, nullptr);
  EXPECT_EQ(stray->polygons.count() + stray->texturedPolygons.count() + stray->lines.count(), 0);
  // Two faces from each import: a second import adds to the polygons and does not replace them.
  EXPECT_EQ(polygonsPerBody(), (std::map<std::string, int>{{"lfemur", 4}}));
  EXPECT_EQ(chainOldestFirst(), Messages{});
}

TEST_F(VaSkinFileTest, SecondImportOfTheSameSkinWarnsAboutMaterials) {
  skeleton({{"lfemur", ""}, {"rfemur", ""}});
  const VaSkinFileParams p = skin(kData + "femurs.obj");
  EXPECT_TRUE(importOne(p));
  const std::vector<std::string> first = materialNames();
  EXPECT_EQ(first, (std::vector<std::string>{"bone_white", "flesh"}));
  VtGlobalExceptionHandler().clear();
  EXPECT_TRUE(importOne(p));
  // The first entry is one warning of two lines, not two warnings; the literals are joined by the
  // compiler.
  EXPECT_EQ(chainOldestFirst(),
            (Messages{"W Skin file does not specify any materials to be used.\n"
                      "Default material 'default_material' created for use with all elements.",
                      "W Added 3 ungrouped elements to body 'stray_element_body'."}));
  EXPECT_EQ(materialNames(), (std::vector<std::string>{"bone_white", "flesh", "default_material"}));
  // Each count has doubled, and the stray body of the first import is used again instead of a
  // second one being made.
  EXPECT_EQ(polygonsPerBody(), (std::map<std::string, int>{{"lfemur", 2}, {"rfemur", 2}, {kStray, 6}}));

  // After a warning the text becomes a line of that warning.
  VtGlobalExceptionHandler().clear();
  VtReportWarning("earlier");
  VaWFObjectFile file;
  // read() returns true on failure, hence the negated check.
  ASSERT_FALSE(file.read((kData + "femurs.obj").c_str(), false));
  // Clears whatever the read left, so that the warning reported next is the only entry when the
  // attach begins.
  VtGlobalExceptionHandler().clear();
  VtReportWarning("earlier");
  VaWFAttachSkinToModel(model, file, VtStr(), "", "", "", 1.0f, "", false, true, false, false);
  EXPECT_EQ(chainOldestFirst(),
            (Messages{"W earlier\nSkin file does not specify any materials to be used.\n"
                      "Default material 'default_material' created for use with all elements.",
                      "W Added 3 ungrouped elements to body 'stray_element_body'."}));
}

TEST_F(VaSkinFileTest, LibraryWithoutTheNamedMaterials) {
  skeleton({{"lfemur", ""}});
  dir.write("other.mtl", "newmtl cloth\nKd 1 0 0\n");
  // The face added after objText still belongs to lfemur and becomes its polygon 1, so two faces
  // of one body ask for two different materials.
  const std::string path = dir.write(
      "s.obj", objText(0, {{"lfemur", 1}}, "mtllib other.mtl\nusemtl skin\n") + "usemtl bone\nf 1 2 3\n");
  EXPECT_TRUE(importOne(skin(path)));
  // The relative mtllib name is found beside the OBJ file and reported with its full path. The
  // names come in order of use.
  EXPECT_EQ(chainOldestFirst(), Messages{"W Material library \"" + dir.file("other.mtl") +
                                         "\" does not contain the following materials: skin, bone.\n"
                                         "Using material \"default_material\" (gray)."});
  // One default material stands in for both names, and cloth is not added because no face uses it.
  EXPECT_EQ(materialNames(), std::vector<std::string>{"default_material"});
  EXPECT_EQ(materialOf("lfemur", 1), "default_material");
}

// The file names a material but no library, and none.mtl is not written here. That is treated as
// normal: the default material is used without a message.
TEST_F(VaSkinFileTest, WithoutLibraryTheDefaultMaterialIsSilent) {
  skeleton({{"lfemur", ""}});
  EXPECT_TRUE(importOne(skin(dir.write("s.obj", objText(0, {{"lfemur", 1}}, "usemtl skin\n")))));
  EXPECT_EQ(chainOldestFirst(), Messages{});
  EXPECT_EQ(materialNames(), std::vector<std::string>{"default_material"});
}

TEST_F(VaSkinFileTest, LibraryPathsFollowTheSkins) {
  skeleton({{"lfemur", ""}, {"rfemur", ""}});
  dir.write("a.mtl", "newmtl cloth\nKd 1 0 0\n");
  VtDArray<VaSkinFileParams> skins;
  skins.append(skin(dir.write("a.obj", objText(0, {{"lfemur", 1}}, "mtllib a.mtl\nusemtl cloth\n"))));
  skins.append(skin(dir.write("b.obj", objText(0, {{"rfemur", 1}}, "mtllib a.mtl\nusemtl cloth\n"))));
  // One entry for two skins: the second skin has no place for its library.
  VtDArray<VtPath> paths;
  paths.setCount(1);
  EXPECT_TRUE(VaImportSkinFiles(model, skins, &paths, true, false, false));
  // The importer must not lengthen the caller's array. The second skin is still imported, as the
  // polygon counts below show; just its library path goes unreported.
  ASSERT_EQ(paths.count(), 1);
  EXPECT_EQ(std::string(paths[0].path.chars()), dir.file("a.mtl"));
  EXPECT_NE(paths[0].modTime, 0);
  EXPECT_EQ(polygonsPerBody(), (std::map<std::string, int>{{"lfemur", 1}, {"rfemur", 1}}));
}

TEST_F(VaSkinFileTest, UnreadableSkinIsSkippedWithAWarning) {
  skeleton({{"lfemur", ""}});
  // Reported before the import to show that the caller's messages survive it and stay at the front
  // of the chain.
  VtReportWarning("from the caller");
  VtDArray<VaSkinFileParams> skins;
  skins.append(skin(dir.file("gone.obj")));
  skins.append(skin(dir.write("s.obj", objText(0, {{"lfemur", 1}}))));
  EXPECT_TRUE(VaImportSkinFiles(model, skins, nullptr, true, false, false));
  const Messages chain = chainOldestFirst();
  // The caller's warning, at least one reason for the failed read, and the closing line naming the
  // skin.
  ASSERT_GE(chain.size(), 3u);
  EXPECT_EQ(chain.front(), "W from the caller");
  EXPECT_EQ(chain.back(), "W Unable to import skin file '" + dir.file("gone.obj") + "' into model.");
  // Since the list goes on with the next skin, what went wrong while reading is passed on as
  // warnings; an entry starting with 'E' would look like a failed import.
  for (const std::string& m : chain) EXPECT_EQ(m[0], 'W') << m;
  EXPECT_EQ(polygonsPerBody(), (std::map<std::string, int>{{"lfemur", 1}}));
}

TEST_F(VaSkinFileTest, CurvesAndSurfacesFollowTheirGroups) {
  skeleton({{"lfemur", ""}});
  // Sixteen control points on a 4 by 4 grid, numbered along x first. The curve uses the first
  // four, the surface the whole grid. Degree 3 with four points needs 4 + 3 + 1 = 8 knots, the
  // count on each parm line.
  std::string text;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j) text += "v " + std::to_string(j) + " " + std::to_string(k) + " 0\n";
  // An ungrouped line element is never imported and needs no stray body.
  text += "l 1 2\ng lfemur\ncstype bspline\ndeg 3\ncurv 0 1 1 2 3 4\nparm u 0 0 0 0 1 1 1 1\nend\n";
  const std::string surface =
      "g wing\ncstype bspline\ndeg 3 3\nsurf 0 1 0 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"
      "parm u 0 0 0 0 1 1 1 1\nparm v 0 0 0 0 1 1 1 1\nend\n";
  EXPECT_TRUE(importOne(skin(dir.write("curve.obj", text))));
  EXPECT_EQ(chainOldestFirst(), Messages{});
  // The curve is turned into 20 line pieces. The exact count also shows that the ungrouped line
  // was not added here.
  EXPECT_EQ(model.bodyByName("lfemur")->lines.count(), 20);
  EXPECT_EQ(model.bodyByName(kStray), nullptr);

  EXPECT_TRUE(importOne(skin(dir.write("wing.obj", text + surface))));
  // The warning counts elements of the file: the surface is 1 element, although it becomes 800
  // polygons on the stray body.
  EXPECT_EQ(chainOldestFirst(),
            Messages{"W Added 1 elements from group(s) wing to body 'stray_element_body'."});
  // The second file repeats the curve, so another 20 lines join the first 20.
  EXPECT_EQ(model.bodyByName("lfemur")->lines.count(), 40);
  EXPECT_EQ(polygonsPerBody(), (std::map<std::string, int>{{kStray, 800}}));
}

TEST_F(VaSkinFileTest, AttachToADescription) {
  skeleton({{"lfemur", ""}, {"rfemur", ""}});
  VaModelDescription description;
  // Gives the description the same bodies as the model, so that the groups have names to match.
  description.fromGraphicModel(model, true);
  VaWFObjectFile file;
  ASSERT_FALSE(file.read((kData + "femurs.obj").c_str(), false));
  // Drops anything reported while reading the file, so that the comparison below sees the attach
  // alone.
  VtGlobalExceptionHandler().clear();
  VaWFAttachSkinToDescription(description, file, VtStr(), "", "", "", 2.0f, "", false, true, false, false);
  EXPECT_EQ(chainOldestFirst(), Messages{"W Added 3 ungrouped elements to body 'stray_element_body'."});
  ASSERT_NE(description.findBody(kStray), nullptr);
  ASSERT_NE(description.findMaterial("flesh"), nullptr);
  VtDArray<VaMDGeometry*> geometries;
  description.geometriesForBody(geometries, "rfemur");
  ASSERT_EQ(geometries.count(), 1);
  EXPECT_NE(geometries[0]->findMaterialGroup("flesh"), nullptr);
  // The points of a body are found through a name derived from the body's name, as
  // "rfemur_vertices" is from "rfemur".
  const VaMDVertices* points = description.findVertices(VaMDVerticesName("rfemur"));
  ASSERT_NE(points, nullptr);
  ASSERT_EQ(points->coordinates.count(), 3);
  EXPECT_EQ(points->coordinates[1].x, 2.0f);  // the skin's units
}

// A hand 10 along X; its OBJ skin in world coordinates, its description
// skin (x from 5) already local.
class VaSkinFileListTest : public VaSkinFileTest {
 protected:
  void SetUp() override {
    // The base part must run first: it creates body 0, the parent of both bodies added here.
    VaSkinFileTest::SetUp();
    VtCoordSystem cs;
    cs.setTranslation(VtPoint(10, 0, 0));
    model.createBody(1, 0, "hand", cs);
    model.createBody(2, 0, "foot", VtCoordSystem());
  }
  std::vector<float> xs(const char* body) const {
    std::vector<float> out;
    for (const VaPolygon* p : model.bodyByName(body)->polygons)
      for (int i = 0; i < p->vertices.count(); ++i) out.push_back(p->vertices[i].x);
    return out;
  }
  std::string obj() { return dir.write("hand.obj", "v 10 0 0\nv 11 0 0\nv 10 1 0\ng hand\nf 1 2 3\n"); }
};

// The result must not depend on the order of the list. OBJ skins go in and are localised before a
// description is added; localising afterwards would shift the description's points as well,
// turning its x of 5 into -5.
TEST_F(VaSkinFileListTest, ObjSkinsFirstThenLocaliseThenDescriptions) {
  const std::string description = kData + "hand.vgm";
  for (bool descriptionFirst : {true, false}) {
    SCOPED_TRACE(descriptionFirst);
    model = VaGraphicModelData();
    // Run again by hand to fill the new model with the reference body, hand and foot, and to empty
    // the chain for this pass.
    SetUp();
    VtDArray<VaSkinFileParams> skins;
    skins.append(skin(descriptionFirst ? description : obj()));
    skins.append(skin(descriptionFirst ? obj() : description));
    EXPECT_TRUE(VaImportSkinFiles(model, skins, nullptr, true, false, false));
    EXPECT_EQ(chainOldestFirst(), Messages{});
    // The OBJ triangle localised, the description's kept as written.
    EXPECT_EQ(xs("hand"), (std::vector<float>{0, 1, 0, 5, 6, 5}));
    // The OBJ triangle is polygon 0 in both passes, so polygon 1 is the one from the description
    // with its own material.
    EXPECT_EQ(materialOf("hand", 1), "nail");
  }
}

TEST_F(VaSkinFileListTest, SingleSkinIsLocalisedUnlessADescription) {
  EXPECT_TRUE(VaImportSkin(model, VtStr(obj().c_str()), VtStr(), "", "", "", 1.0f, "", nullptr, true, false));
  EXPECT_EQ(xs("hand"), (std::vector<float>{0, 1, 0}));
  EXPECT_TRUE(VaImportSkin(model, VtStr((kData + "hand.vgm").c_str()), VtStr(), "", "", "", 1.0f, "", nullptr,
                           true, false));
  // The first triangle must not be localised a second time by this import: its 0, 1, 0 would
  // become -10, -9, -10.
  EXPECT_EQ(xs("hand"), (std::vector<float>{0, 1, 0, 5, 6, 5}));
}

TEST_F(VaSkinFileListTest, SkinPathFromTheEnvironment) {
  pvtest::ScopedEnv skins{"SKINS", (PV_SOURCE_DIR "/model/description/tests/data/skins")};
  const VaSkinFileParams p = skin("$SKINS/hand.vgm");
  EXPECT_TRUE(VaIsDescriptionFile(p));
  EXPECT_FALSE(VaIsDescriptionFile(skin(obj())));
  // The extension alone does not decide: a .vgm path with no file behind it is not a description,
  // and asking about it reports nothing.
  EXPECT_FALSE(VaIsDescriptionFile(skin(dir.file("gone.vgm"))));
  EXPECT_EQ(chainOldestFirst(), Messages{});
  EXPECT_TRUE(importOne(p));
  EXPECT_EQ(xs("hand"), (std::vector<float>{5, 6, 5}));
}

TEST_F(VaSkinFileListTest, DescriptionOnAMissingBodyIsAWarning) {
  std::string text = pvtest::TempDir::read(kData + "hand.vgm");
  // 10 is the length of "BODY: hand". Should the data file lose that text, find() gives npos and
  // replace() throws, so the test cannot pass by accident.
  text.replace(text.find("BODY: hand"), 10, "BODY: elbow");
  const std::string path = dir.write("elbow.vgm", text);
  EXPECT_TRUE(importOne(skin(path)));
  EXPECT_EQ(chainOldestFirst(),
            (Messages{"W GEOMETRY section specifies a body, \"elbow\", that does not exist.",
                      "W Unable to import skin file '" + path + "' into model."}));
}

TEST_F(VaSkinFileListTest, DescriptionWithExternalMaterials) {
  std::string text = pvtest::TempDir::read(kData + "hand.vgm");
  text.replace(text.find("MATERIAL {"), text.find("VERTICES {") - text.find("MATERIAL {"),
               "MATERIALS: EXTERNAL\n");
  // Replaces the 12 characters of the one polygon line. The new text closes the first material
  // group and opens a second one without closing it, because the braces that followed the old line
  // now close the second.
  text.replace(text.find("      1 2 3\n"), 12,
               "      1 2 3\n    }\n  }\n  MATERIAL_GROUP {\n"
               "    MATERIAL: cloth\n    POLYGONS {\n      1 3 2\n");
  const std::string path = dir.write("external.vgm", text);
  // Found through WF_MTL_LIB, as the description itself names no library. The variable in the
  // texture path is expanded on import, so $SKINS/n.rgb becomes /textures/n.rgb.
  const std::string library = dir.write("none.mtl", "newmtl nail\nKd 1 0.9 0.9\nmap_Kd $SKINS/n.rgb\n");
  pvtest::ScopedEnv skins{"SKINS", "/textures"};
  VaMaterial existing;
  // A gap in the numbering: new materials must go on after the largest id in use, here with 8 and
  // 9.
  existing.id = 7;
  existing.name = "nail";
  model.addMaterial(existing);
  VtPath used;
  EXPECT_TRUE(importOne(skin(path), false, &used));
  EXPECT_EQ(chainOldestFirst(), Messages{});
  EXPECT_EQ(std::string(used.path.chars()), library);
  EXPECT_NE(used.modTime, 0);
  // The library's nail is added beside the model's own; the unknown cloth
  // becomes the default material.
  EXPECT_EQ(materialNames(), (std::vector<std::string>{"nail", "nail", "default_material"}));
  EXPECT_EQ((*model.materials.at(1))->id, 8);
  ASSERT_EQ((*model.materials.at(1))->textures.count(), 1);
  EXPECT_STREQ((*model.materials.at(1))->textures[0].imageFile.chars(), "/textures/n.rgb");
  EXPECT_EQ((*model.materials.at(2))->id, 9);
  EXPECT_EQ(materialOf("hand", 1), "default_material");
}

TEST_F(VaSkinFileListTest, UnreadableDescriptionOrLibraryIsAWarning) {
  std::string text = pvtest::TempDir::read(kData + "hand.vgm");
  // The materials and vertices before the cut are complete; only the geometry breaks off. Nothing
  // of the description may reach the model in that case, not even its materials.
  const std::string broken = dir.write("broken.vgm", text.substr(0, text.find("GEOMETRY")) + "GEOMETRY {\n");
  EXPECT_TRUE(importOne(skin(broken)));
  Messages chain = chainOldestFirst();
  ASSERT_FALSE(chain.empty());
  for (const std::string& m : chain) EXPECT_EQ(m[0], 'W') << m;
  EXPECT_EQ(chain.back(), "W Unable to read '" + broken + "'.");
  EXPECT_EQ(polygonsPerBody(), (std::map<std::string, int>{}));
  EXPECT_EQ(model.materials.count(), 0);

  // External materials from a library that cannot be read: the default.
  VtGlobalExceptionHandler().clear();
  text.replace(text.find("MATERIAL {"), text.find("VERTICES {") - text.find("MATERIAL {"),
               "MATERIALS: EXTERNAL\n");
  const std::string path = dir.write("external.vgm", text);
  dir.write("none.mtl", "newmtl nail\nKd 1 x 0\n");
  // Holds values from an earlier use to show that a library that could not be read resets both
  // fields instead of leaving them.
  VtPath used("/stale.mtl");
  used.modTime = 5;
  EXPECT_TRUE(importOne(skin(path), false, &used));
  chain = chainOldestFirst();
  ASSERT_FALSE(chain.empty());
  for (const std::string& m : chain) EXPECT_EQ(m[0], 'W') << m;
  EXPECT_TRUE(used.path.isNull());
  EXPECT_EQ(used.modTime, 0);
  EXPECT_EQ(materialNames(), std::vector<std::string>{"default_material"});
  EXPECT_EQ(materialOf("hand"), "default_material");
}

TEST(VaSkinFileParamsTest, DefaultsAndASFSkins) {
  const VaSkinFileParams fresh;
  EXPECT_TRUE(fresh.path.isNull());
  EXPECT_TRUE(fresh.link.isNull());
  // The filter texts start out empty but not null, unlike path and link, so they can be used as
  // strings without a null check.
  for (const VtStr* s :
       {&fresh.sourcePrefix, &fresh.targetPrefix, &fresh.sourceSuffix, &fresh.targetSuffix}) {
    EXPECT_FALSE(s->isNull());
    EXPECT_TRUE(s->isEmpty());
  }
  EXPECT_EQ(fresh.units, 1.0f);

  struct Case {
    VaASFUnit units;
    float inches;
  };
  // Inches per skin unit, compared exactly and without tolerance. The first case is written as
  // float divisions for that reason and comes to about 0.3937.
  const Case cases[] = {
      {VaASFUnit(10.0f, true, 1), 10.0f / 10.0f / 2.54f},
      {VaASFUnit(2.0f, false, 4), 0.5f},
      {VaASFUnit(1.0f, true, 5), 12.0f},
  };
  for (const Case& c : cases) {
    VaASFSkin asf;
    asf.units = c.units;
    asf.path.path = "/skins/a.obj";
    asf.link = "root";
    VaSkinFileParams p;
    EXPECT_TRUE(p.setFromASFSkin(asf));
    EXPECT_EQ(p.units, c.inches);
    EXPECT_STREQ(p.path.chars(), "/skins/a.obj");
    EXPECT_STREQ(p.link.chars(), "root");
    EXPECT_FALSE(p.sourcePrefix.isNull());
    EXPECT_TRUE(p.sourcePrefix.isEmpty() && p.targetPrefix.isEmpty() && p.sourceSuffix.isEmpty() &&
                p.targetSuffix.isEmpty());
  }

  VaASFSkin asf;
  asf.prefixSource = "skin_";
  asf.prefixTarget = "L_";
  asf.suffixTarget = "_R";  // without its source text it is not used
  VaSkinFileParams p;
  EXPECT_TRUE(p.setFromASFSkin(asf));
  EXPECT_STREQ(p.sourcePrefix.chars(), "skin_");
  EXPECT_STREQ(p.targetPrefix.chars(), "L_");
  // With an empty source suffix the name filter would put "_R" on each group name, so a target
  // without its source is dropped when the parameters are filled in.
  EXPECT_TRUE(p.targetSuffix.isEmpty());
  EXPECT_EQ(p.units, 1.0f / 2.54f);

  // A skin without a length unit has no inches: refused.
  VtGlobalExceptionHandler().clear();
  asf.units = VaASFUnit(1.0f, true, 0);
  asf.path.path = "/skins/b.obj";
  VaSkinFileParams refused;
  EXPECT_FALSE(refused.setFromASFSkin(asf));
  EXPECT_EQ(pvtest::chain(), Messages{"E Invalid length unit code 0."});
  // The unit is checked before anything is stored: the path set in the skin has not been copied,
  // and units keeps its default.
  EXPECT_TRUE(refused.path.isNull());
  EXPECT_EQ(refused.units, 1.0f);
  // This test has no fixture to empty the global chain afterwards, so it does so itself.
  VtGlobalExceptionHandler().clear();
}

}  // namespace
