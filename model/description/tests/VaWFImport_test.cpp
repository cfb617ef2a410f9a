/*
 * Checks how OBJ text and its material library become polygons, lines and materials of a body,
 * both in a graphic model and in a model description. A test writes its files to a temporary
 * directory with load, runs one of the import helpers and compares the returned messages and the
 * resulting geometry. The helpers clear the global exception handler first, so the messages belong
 * to that import alone. The list of missing material names and the switch that silences their
 * report are also shared by the process, and the fixture resets them. The later tests cover
 * B-spline surfaces and curves, group selection and body transforms.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/description/VaWFObjectFile.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using Messages = std::vector<std::string>;

// The chain oldest first, each entry with its kind.
Messages chainOldestFirst() {
  // pvtest::chain() lists the newest entry first, so it is copied in reverse. An entry starts with
  // a letter for its kind, "W" for a warning.
  Messages m = pvtest::chain();
  return Messages(m.rbegin(), m.rend());
}

class VaWFImportTest : public ::testing::Test {
 protected:
  // The order matters: the body has to be in the model before the description is taken from it, or
  // the description would have no "mesh" to import into.
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    clearMissing();
    model.addReferenceSystemZero();
    model.createBody(1, 0, "mesh", VtCoordSystem());
    description.fromGraphicModel(model, true);
  }
  // A test that silences the missing material report would otherwise silence it for the tests that
  // run after it.
  void TearDown() override {
    VtGlobalExceptionHandler().clear();
    clearMissing();
    VaWFSuppressMissingMaterialReport(false);
  }
  // The list holds untyped pointers to strings that must be freed by whoever removes them. The
  // cast restores the type, so that the string's destructor runs.
  static void clearMissing() {
    VtList<VtStr>& names = VaWFMissingMaterialNames();
    while (names.count() > 0) delete static_cast<VtStr*>(names.removeAt(0));
  }

  // Writes the OBJ (and an MTL when given) and reads them into file.
  void load(const std::string& obj, const std::string& mtl = "") {
    // The library has to be on disk before the OBJ is read, because reading the OBJ also reads the
    // library that its mtllib line names.
    if (!mtl.empty()) dir.write("lib.mtl", mtl);
    std::string path = dir.write("m.obj", (mtl.empty() ? "" : "mtllib lib.mtl\n") + obj);
    // read returns true on failure, hence the inverted assertion. A failed assertion leaves only
    // this helper, and the calling test goes on.
    ASSERT_FALSE(file.read(path.c_str(), true)) << pvtest::newestMessage();
  }
  // Imports the loaded file into body 1 and returns what was reported. Clearing the handler first
  // drops messages left by load or by an earlier import.
  Messages import(bool removeDuplicates = true, bool verbose = false, float scale = 1) {
    VtGlobalExceptionHandler().clear();
    VaImportWFObject(model, 1, file, removeDuplicates, verbose, scale);
    return chainOldestFirst();
  }
  // The same import into a description of the model; the body's vertex set.
  Messages importIntoDescription(bool removeDuplicates = true, bool verbose = false, float scale = 1) {
    VtGlobalExceptionHandler().clear();
    VaImportWFObjectIntoDescription(description, 1, file, removeDuplicates, verbose, scale);
    return chainOldestFirst();
  }
  // A body without a vertex set yields a shared empty array, so a test can ask for the count
  // without checking for null.
  const VtDArray<VtPoint>& points() {
    static const VtDArray<VtPoint> none;
    VaMDVertices* v = description.findVertices(VaMDVerticesName("mesh"));
    return v ? v->coordinates : none;
  }
  // Expects the body to have a single geometry, even after repeated imports. The checks are EXPECT
  // because a function that returns a reference cannot use ASSERT. The static empty group lets the
  // test fail on its comparisons and not on a null pointer.
  VaMDMaterialGroup& group(const char* material = "default_material") {
    VtDArray<VaMDGeometry*> g;
    description.geometriesForBody(g, "mesh");
    EXPECT_EQ(g.count(), 1);
    VaMDMaterialGroup* found = g.count() ? g[0]->findMaterialGroup(material) : nullptr;
    EXPECT_NE(found, nullptr);
    static VaMDMaterialGroup empty;
    return found ? *found : empty;
  }
  // Vertex indices of each polygon of a group.
  static std::vector<std::vector<int>> elements(const VaMDIndexSet& set) {
    std::vector<std::vector<int>> out;
    // Polygon e runs from offsets[e] up to, but not including, offsets[e + 1], so there is one
    // more offset than there are polygons. Two triangles have the offsets 0, 3 and 6.
    for (int e = 0; e < set.count(); ++e)
      out.emplace_back(set.indices.items() + set.offsets[e], set.indices.items() + set.offsets[e + 1]);
    return out;
  }
  // The pointer is not checked, so the model must still contain "mesh" when this is called.
  VaBody& body() { return *model.bodyByName("mesh"); }
  int vertexCount() {
    VtDArray<VaVertex*> v;
    body().collectVertices(v);
    return v.count();
  }
  // Corner positions of each polygon of the body, as x coordinates.
  std::vector<std::vector<float>> polygonXs() {
    std::vector<std::vector<float>> out;
    for (const VaPolygon* p : body().polygons) {
      out.emplace_back();
      for (int i = 0; i < p->vertices.count(); ++i) out.back().push_back(p->vertices[i].x);
    }
    return out;
  }

  // Members are initialized in the order they are declared, so the directory has to come before
  // the two variables that use its path.
  pvtest::TempDir dir;
  pvtest::ScopedEnv home{"HOME", dir.path().c_str()};
  // Points the library search at a file that no test writes, so that a library on the machine
  // running the tests cannot supply materials.
  pvtest::ScopedEnv lib{"WF_MTL_LIB", (dir.path() + "/none.mtl").c_str()};
  VaGraphicModelData model;
  VaModelDescription description;
  VaWFObjectFile file;
};

// The corners of a unit square, vertices 1 to 4, without a face. Each test adds the records it
// needs.
const char* kQuad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

TEST_F(VaWFImportTest, WithoutLibraryFacesGetTheGrayDefault) {
  load(std::string(kQuad) + "usemtl skin\nf 1 2 3\nf 1 3 4\n");
  // Without an mtllib line there is no library that could lack "skin", so the default material is
  // used without a warning.
  EXPECT_EQ(import(), Messages{});
  ASSERT_EQ(body().polygons.count(), 2);
  const VaMaterial* m = model.materialById(body().polygons[0]->materialId);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::string(m->name.chars()), "default_material");
  VaMaterial gray;
  // Takes over the id the model gave out, so that the comparison is decided by the other
  // properties.
  gray.setDefaultMaterial(m->id);
  EXPECT_TRUE(*m == gray);
  // Polygons of the graphic model each hold their own corners, so two triangles count six vertices
  // although the file has four.
  EXPECT_EQ(vertexCount(), 6);
}

TEST_F(VaWFImportTest, MissingMaterialWarnings) {
  const std::string mtl = "newmtl cloth\nKd 1 0 0\n";
  const std::string path = dir.file("lib.mtl");
  // One missing name gives the singular text and several give a list in order of first use. "skin"
  // is used twice in the second case but named once.
  struct Case {
    std::string faces;
    std::string expected;
  } cases[] = {
      {"usemtl skin\nf 1 2 3\nf 1 3 4\n", "material named \"skin\"."},
      {"usemtl skin\nf 1 2 3\nusemtl bone\nf 1 3 4\nusemtl skin\nf 2 3 4\n",
       "following materials: skin, bone."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faces);
    // Each case gets a new model and file, so that neither polygons nor the default material carry
    // over from the case before.
    model = VaGraphicModelData();
    model.addReferenceSystemZero();
    model.createBody(1, 0, "mesh", VtCoordSystem());
    file = VaWFObjectFile();
    load(kQuad + c.faces, mtl);
    EXPECT_EQ(import(), Messages{"W Material library \"" + path + "\" does not contain the " + c.expected +
                                 "\nUsing material \"default_material\" (gray)."});
    // Reporting the names also empties the list. When the report is suppressed, as in the next
    // test, the name stays in it.
    EXPECT_EQ(VaWFMissingMaterialNames().count(), 0);
  }
}

TEST_F(VaWFImportTest, SuppressedReportKeepsTheNames) {
  load(std::string(kQuad) + "usemtl skin\nf 1 2 3\n", "newmtl cloth\n");
  VaWFSuppressMissingMaterialReport(true);
  EXPECT_EQ(import(), Messages{});
  ASSERT_EQ(VaWFMissingMaterialNames().count(), 1);
}

TEST_F(VaWFImportTest, UnreadableLibraryIsAWarning) {
  // Written without load, because the library named here must not exist. Reading the OBJ still
  // succeeds.
  std::string path = dir.write("m.obj", std::string("mtllib gone.mtl\n") + kQuad + "usemtl skin\nf 1 2 3\n");
  EXPECT_FALSE(file.read(path.c_str(), true));
  Messages chain = pvtest::chain();
  ASSERT_GE(chain.size(), 2u);  // the reader's own messages stay below, as warnings
  // This chain is newest first, so entry 0 is the summary that was added last.
  EXPECT_EQ(chain[0], "W Unable to read material library '" + dir.file("gone.mtl") + "'.");
  for (const std::string& entry : chain) EXPECT_EQ(entry[0], 'W') << entry;
  // What the chain held before the library was looked for stays beneath.
  VtGlobalExceptionHandler().clear();
  VtReportWarning("Earlier.");
  file.readMaterialLibraryFrom(dir.path().c_str(), VtGlobalExceptionHandler());
  chain = pvtest::chain();
  ASSERT_GE(chain.size(), 3u);
  EXPECT_EQ(chain.back(), "W Earlier.");
  EXPECT_FALSE(VtErrorAddedSince(nullptr)) << VtGlobalExceptionHandler().toStr().chars();
  EXPECT_EQ(file.library.materials.count(), 0);
  // A library that could not be read leaves no materials, and the import then behaves as if none
  // had been named: default material, no further warning.
  EXPECT_EQ(import(), Messages{});
  EXPECT_EQ(std::string(model.materialById(body().polygons[0]->materialId)->name.chars()),
            "default_material");
}

TEST_F(VaWFImportTest, LibraryMaterialsAreMadeOnceAndReused) {
  load(std::string(kQuad) + "usemtl skin\nf 1 2 3\nf 1 3 4\n", "newmtl skin\nKd 0.8 0.6 0.5\nNs 12\n");
  EXPECT_EQ(import(), Messages{});
  const VaMaterial* skin = model.materialByName("skin");
  ASSERT_NE(skin, nullptr);
  // The attribute's class follows from its slot, and the cast relies on the diffuse slot holding
  // an RGB attribute. The slot is null when the material has none.
  auto* diffuse = static_cast<Va_MatRGBAttr*>(skin->attributeOfSlot(VA_DIFFUSE_SLOT));
  ASSERT_NE(diffuse, nullptr);
  EXPECT_FLOAT_EQ(diffuse->red, 0.8f);
  EXPECT_EQ(body().polygons[0]->materialId, skin->id);
  EXPECT_EQ(body().polygons[1]->materialId, skin->id);
  // The model's own material wins over the library's on a second import.
  file.library.materials[0]->diffuse = VtFColor(0, 0, 1);
  EXPECT_EQ(import(), Messages{});
  EXPECT_EQ(model.materials.count(), 1);
  EXPECT_FLOAT_EQ(
      static_cast<Va_MatRGBAttr*>(model.materialByName("skin")->attributeOfSlot(VA_DIFFUSE_SLOT))->red, 0.8f);
  // An import adds to the body and does not replace its contents: two faces per import, two
  // imports.
  EXPECT_EQ(body().polygons.count(), 4);
}

TEST_F(VaWFImportTest, DuplicateCornersAndDegenerateFaces) {
  // With removal on, 1 2 2 3 and 1 2 3 1 both shrink to 1 2 3, the last one because its end
  // repeats its start. 1 2 1 is left with two corners and is dropped. With removal off these three
  // stay as written, but 1 2 is dropped either way for having fewer than three corners.
  load(std::string(kQuad) + "f 1 2 2 3\nf 1 2 3 1\nf 1 2 1\nf 1 2\n");
  EXPECT_EQ(importIntoDescription(true, false), Messages{});
  EXPECT_EQ(elements(group().polygons), (std::vector<std::vector<int>>{{1, 2, 3}, {1, 2, 3}}));
  // Imports accumulate, so the second half starts from a new description.
  description = VaModelDescription();
  description.fromGraphicModel(model, true);
  EXPECT_EQ(importIntoDescription(false, false), Messages{});
  EXPECT_EQ(elements(group().polygons),
            (std::vector<std::vector<int>>{{1, 2, 2, 3}, {1, 2, 3, 1}, {1, 2, 1}}));
}

TEST_F(VaWFImportTest, VerboseWarnings) {
  load("v 0 0 0\nv 0.5 2 3\nv 1 1 0\nf 1 2 2 3\nf 1 2 1\n");
  // The positions are reported as they stand in the file, 0.5,2,3 and not 6,24,36, although the
  // import scales by 12. The second face gives two warnings, first for its repeated corner and
  // then for the polygon that is too small without it.
  EXPECT_EQ(import(true, true, 12),
            (Messages{"W Duplicate vertex position of 0.5,2,3 removed from polygon.  Offending OBJ "
                      "(f)ace element has these vertex indices: 1 2 2 3 \n",
                      "W Duplicate vertex position of 0,0,0 removed from polygon.  Offending OBJ "
                      "(f)ace element has these vertex indices: 1 2 1 \n",
                      "W Degenerate polygon removed."}));
}

TEST_F(VaWFImportTest, SharedVerticesAndRepeatedImport) {
  load("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 2 0\nf 1 2 5\nf 5 3 4\n");
  EXPECT_EQ(importIntoDescription(), Messages{});
  EXPECT_EQ(points().count(), 5);
  // Points are numbered in order of first use, not by their OBJ index. Vertex 5 is the third one
  // met and becomes 3, so the face 5 3 4 turns into 3 4 5.
  EXPECT_EQ(elements(group().polygons), (std::vector<std::vector<int>>{{1, 2, 3}, {3, 4, 5}}));
  EXPECT_EQ(importIntoDescription(), Messages{});
  // A second import does not look for points that are already there. It appends five more, and its
  // indices are shifted by 5.
  EXPECT_EQ(points().count(), 10);
  EXPECT_EQ(elements(group().polygons),
            (std::vector<std::vector<int>>{{1, 2, 3}, {3, 4, 5}, {6, 7, 8}, {8, 9, 10}}));
  // Through the graphic model the body keeps its two polygons per import.
  EXPECT_EQ(import(), Messages{});
  EXPECT_EQ(import(), Messages{});
  EXPECT_EQ(body().polygons.count(), 4);
}

TEST_F(VaWFImportTest, TextureIndicesScaleAndUnits) {
  model.lengthUnit = "MILLIMETERS";
  // Only four texture vertices exist, so the 9 in the first face is out of range and that face
  // arrives as a plain polygon. The second face is textured, with its first two corners sharing
  // texture vertex 1.
  load(std::string(kQuad) + "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/9\nf 1/1 2/1 3/2\n");
  EXPECT_EQ(import(true, false, 12), Messages{});
  EXPECT_EQ(std::string(model.lengthUnit.chars()), "MILLIMETERS");
  ASSERT_EQ(body().polygons.count(), 1);
  ASSERT_EQ(body().texturedPolygons.count(), 1);
  const VaTexturedPolygon& t = *body().texturedPolygons[0];
  ASSERT_EQ(t.textureCoords.count(), 3);
  EXPECT_EQ(t.textureCoords[0].s, t.textureCoords[1].s);
  // The scale of 12 applies to positions only, so the texture coordinate stays 1.
  EXPECT_EQ(t.textureCoords[2].s, 1.0f);
  EXPECT_FLOAT_EQ(t.vertices[1].x, 12.0f);
  EXPECT_FLOAT_EQ(body().polygons[0]->vertices[2].y, 12.0f);
}

TEST_F(VaWFImportTest, TextureAndReflectionMaps) {
  load(std::string(kQuad) + "usemtl both\nf 1 2 3\nusemtl refl\nf 1 3 4\n",
       "newmtl both\nmap_Kd tex/a.rgb\nrefl -type sphere env.rgb\nnewmtl refl\nrefl -type sphere env.rgb\n");
  // A material can take just one of the two maps, and the texture map wins. The reflection map is
  // used, as type 1, where it stands alone.
  EXPECT_EQ(import(), (Messages{"W Material 'both' contains both a texture map and a reflection map.  "
                                "The reflection map will be ignored."}));
  const VaMaterial* both = model.materialByName("both");
  const VaMaterial* refl = model.materialByName("refl");
  ASSERT_TRUE(both && refl);
  ASSERT_EQ(both->textures.count(), 1);
  EXPECT_EQ(both->textures[0].textureType, 0);
  EXPECT_EQ(std::string(both->textures[0].imageFile.chars()), dir.path() + "/tex/a.rgb");
  ASSERT_EQ(refl->textures.count(), 1);
  EXPECT_EQ(refl->textures[0].textureType, 1);
}

TEST_F(VaWFImportTest, ResolveMapPath) {
  // The variable holds a relative path, so the expanded name is still placed under the directory.
  // An absolute name ignores the directory, a trailing slash is not doubled, and a null directory
  // leaves the name unchanged.
  pvtest::ScopedEnv env("PV_WF_TEX", "maps");
  struct Case {
    const char* name;
    const char* directory;
    std::string expected;
  } cases[] = {
      {"tex/a.rgb", "/data/m", "/data/m/tex/a.rgb"}, {"tex/a.rgb", "/data/m/", "/data/m/tex/a.rgb"},
      {"/abs/a.rgb", "/data/m", "/abs/a.rgb"},       {"$PV_WF_TEX/a.rgb", "/data", "/data/maps/a.rgb"},
      {"tex/a.rgb", nullptr, "tex/a.rgb"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(VaWFResolveMapPath(c.name, c.directory).chars()), c.expected) << c.name;
}

TEST_F(VaWFImportTest, MissingBodyIsRefused) {
  load(std::string(kQuad) + "f 1 2 3\n");
  // Called directly because import() is tied to body 1. No body has id 7, and the refusal must
  // come before any material is added to the model.
  VaImportWFObject(model, 7, file, true, false, 1);
  EXPECT_TRUE(VtHasError());
  EXPECT_EQ(model.materials.count(), 0);
}

// ---- Surfaces and curves -----------------------------------------------------

std::string grid16() {
  std::string s;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j)
      s += "v " + std::to_string(j) + " " + std::to_string(k) + " " + std::to_string((j * k) % 3) + "\n";
  return s;
}

// Four control points per direction at degree 3 need 4 + 3 + 1 = 8 knots. Repeating the end knots
// four times makes the surface pass through its corner control points.
std::string bicubic(const std::string& knots = "0 0 0 0 1 1 1 1") {
  return "cstype bspline\ndeg 3 3\nsurf 0 1 0 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\nparm u " + knots +
         "\nparm v " + knots + "\nend\n";
}

TEST_F(VaWFImportTest, BicubicSurfaceBecomesTriangles) {
  load(grid16() + bicubic() + bicubic());
  EXPECT_EQ(importIntoDescription(), Messages{});
  // Each surface is sampled at 21 by 21 points, which is 441, and its 20 by 20 cells give 800
  // triangles. The two surfaces are identical but share no points, so the second one starts at
  // point 442.
  EXPECT_EQ(points().count(), 882);
  std::vector<std::vector<int>> triangles = elements(group().polygons);
  ASSERT_EQ(triangles.size(), 1600u);
  // The first cell: (t, u + 1, u) and (t, t + 1, u + 1) of samples 0, 1, 21, 22.
  EXPECT_EQ(triangles[0], (std::vector<int>{1, 2, 3}));
  // Numbers again follow first use: samples 0, 22 and 21 became 1, 2 and 3, so sample 1 is the
  // fourth.
  EXPECT_EQ(triangles[1], (std::vector<int>{1, 4, 2}));
  EXPECT_EQ(triangles[800][0], 442);
  float maxX = 0;
  for (const VtPoint& p : points()) maxX = std::max(maxX, p.x);
  EXPECT_FLOAT_EQ(maxX, 3.0f);
  EXPECT_EQ(import(), Messages{});
  EXPECT_EQ(body().polygons.count(), 1600);
}

TEST_F(VaWFImportTest, SurfaceKnotRangeAndScale) {
  load(grid16() + bicubic("0 0 0 0 2 2 2 2"));
  EXPECT_EQ(importIntoDescription(true, false, 2), Messages{});
  ASSERT_EQ(points().count(), 441);
  EXPECT_FLOAT_EQ(points()[0].x, 0.0f);
  float maxX = 0, maxY = 0;
  for (const VtPoint& p : points()) {
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  // The surf record says 0 to 1 but the knots run to 2. Reaching the far corner, 3 * 2 = 6, shows
  // that the whole knot range is sampled.
  EXPECT_FLOAT_EQ(maxX, 6.0f);
  EXPECT_FLOAT_EQ(maxY, 6.0f);
}

TEST_F(VaWFImportTest, CubicCurveBecomesLines) {
  load(
      "v 0 0 0\nv 1 1 0\nv 2 1 0\nv 3 0 0\ncstype bspline\ndeg 3\ncurv 0 1 1 2 3 4\n"
      "parm u 0 0 0 0 1 1 1 1\nend\n");
  EXPECT_EQ(importIntoDescription(), Messages{});
  // Twenty segments need 21 samples. The last sample lies on the last control point because the
  // end knots are repeated.
  ASSERT_EQ(points().count(), 21);
  EXPECT_FLOAT_EQ(points()[20].x, 3.0f);
  std::vector<std::vector<int>> lines = elements(group().lines);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], (std::vector<int>{1, 2}));
  EXPECT_EQ(lines[19], (std::vector<int>{20, 21}));
  EXPECT_EQ(import(), Messages{});
  EXPECT_EQ(body().lines.count(), 20);
}

TEST_F(VaWFImportTest, BadSurfacesAndCurvesAreSkipped) {
  // The number of control points must fit the knots: knots - degree - 1 per direction. Eight knots
  // each way need 4 * 4 = 16 points where the first case has 4, and the nine knots of the curve
  // need 5 where it has 4.
  struct Case {
    std::string record;
    std::string warning;
  } cases[] = {
      {"deg 3 3\nsurf 0 1 0 1 1 2 3 4\nparm u 0 0 0 0 1 1 1 1\nparm v 0 0 0 0 1 1 1 1\nend\n",
       "OBJ surface skipped: it has too few control points."},
      {"deg 3 3\nsurf 0 1 0 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\nparm u 0 0 0 1\n"
       "parm v 0 0 0 0 1 1 1 1\nend\n",
       "OBJ surface skipped: it has too few parameter values."},
      {"deg 3 3\nsurf 0 1 0 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\nparm u 0 0 0 0 1 1 1 1\n"
       "parm v 1 1 1 1 0 0 0 0\nend\n",
       "OBJ surface skipped: its parameter values decrease."},
      {"deg 3\ncurv 0 1 1 2 3 4\nparm u 0 0 0 0 0 1 1 1 1\nend\n",
       "OBJ curve skipped: it has too few control points."},
      {"deg 20\ncurv 0 1 1 2 3 4\nparm u 0 0 0 0 1 1 1 1\nend\n",
       "OBJ curve skipped: its degree is outside 0 to 19."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    model = VaGraphicModelData();
    model.addReferenceSystemZero();
    model.createBody(1, 0, "mesh", VtCoordSystem());
    file = VaWFObjectFile();
    VtGlobalExceptionHandler().clear();
    description = VaModelDescription();
    description.fromGraphicModel(model, true);
    load(grid16() + "cstype bspline\n" + c.record + "f 1 2 3\n");
    EXPECT_EQ(importIntoDescription(), Messages{"W " + c.warning});
    // The face that follows the bad record must still arrive, and its three corners are the only
    // points, so a skipped record leaves nothing behind.
    EXPECT_EQ(elements(group().polygons).size(), 1u);
    EXPECT_EQ(points().count(), 3);
  }
}

TEST_F(VaWFImportTest, OutOfRangeControlPointIsSkipped) {
  // The reader may accept the record; the conversion must not read past the
  // vertices.
  load("v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\ncstype bspline\ndeg 1\ncurv 0 1 1 2\nparm u 0 0 1 1\nend\n");
  // Only four vertices exist, so 99 is out of range. It is set after reading, so that the check
  // made by the import itself is the one tested.
  file.object.bsplineCurves[0]->controlPoints.vertexIndices[1] = 99;
  EXPECT_EQ(import(), Messages{"W OBJ curve skipped: a control point index is out of range."});
  EXPECT_EQ(body().lines.count(), 0);
  // The bad index is still in place, yet only the new warning appears, so the two-dimensional
  // check comes before the index check.
  file.object.bsplineCurves[0]->twoDimensional = true;
  EXPECT_EQ(import(), Messages{"W OBJ curve skipped: two-dimensional curves are not converted."});
}

TEST_F(VaWFImportTest, GroupFilterAndDescriptionImport) {
  load(std::string(kQuad) + "g a\nf 1 2 3\ng b\nf 1 3 4\n");
  VaWFGroup* b = file.object.findGroup("b");
  ASSERT_NE(b, nullptr);
  // Only the face in group b is imported. A null group, as in the next test, does not restrict the
  // import.
  EXPECT_EQ(VaImportWFGroup(model, file, 1, b, false, 1, true, false), 1);
  EXPECT_EQ(body().polygons.count(), 1);

  VaModelDescription d;
  d.fromGraphicModel(model, true);
  VaImportWFObjectIntoDescription(d, 1, file, true, false, 1);
  VaGraphicModelData rebuilt;
  d.toGraphicModel(rebuilt);
  // The description starts with the one polygon imported above, and the whole object adds two
  // more.
  EXPECT_EQ(rebuilt.bodyByName("mesh")->polygons.count(), 3);
}

TEST_F(VaWFImportTest, TransformedGroupComesIntoBodyCoordinates) {
  VtCoordSystem parent, child;
  parent.setTranslation(VtPoint(10, 0, 0));
  child.setTranslation(VtPoint(0, 5, 0));
  model.createBody(2, 0, "parent", parent);
  VaBody* b = model.createBody(3, 2, "child", child);
  ASSERT_NE(b, nullptr);
  // Links the child to its parent before any transform is computed, since the child's place
  // depends on the parent's.
  model._linkParents();
  VtPoint origin;
  VaBodyOrigin(origin, *model.bodyByName("child"));
  EXPECT_FLOAT_EQ(origin.y, 5.0f);
  load("v 10 5 0\nv 11 5 0\nv 10 6 0\nf 1 2 3\n");
  // With the fifth argument true, the file's coordinates are taken as global. The child's origin
  // lies at (10,0,0) + (0,5,0), so vertex (10,5,0) becomes (0,0,0) and (11,5,0) becomes (1,0,0).
  EXPECT_EQ(VaImportWFGroup(model, file, 3, nullptr, true, 1, true, false), 1);
  const VaPolygon& p = *model.bodyByName("child")->polygons[0];
  EXPECT_FLOAT_EQ(p.vertices[0].x, 0.0f);
  EXPECT_FLOAT_EQ(p.vertices[0].y, 0.0f);
  EXPECT_FLOAT_EQ(p.vertices[1].x, 1.0f);
}

}  // namespace
