/*
 * Checks how a graphic model turns into OBJ vertices, elements, groups and library materials. Each
 * test fills an in-memory model with bodies, materials and polygons, calls fromGraphicModel with a
 * body id and a scale, and then inspects the resulting object and library. The last test also
 * writes the object as text and parses it back. The exception handler is shared by the whole
 * process, so the fixture clears it on both sides of a test, and it adds the zero reference system
 * before any body is created.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "model/description/VaWFObjectFile.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using Faces = std::vector<std::vector<int>>;

class VaWFExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    model.addReferenceSystemZero();
  }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  // Starts from the default material, so the attributes have known values and only the name and id
  // differ between tests.
  VaMaterial* material(const char* name, int id) {
    VaMaterial m;
    m.setDefaultMaterial(id);
    m.name = name;
    return model.addMaterial(m);
  }
  // The material id is stored as given and not looked up here. A test can therefore pass 0 with no
  // material in the model and get an element without one.
  void polygon(int body, int materialId, std::vector<VaVertex> corners) {
    VaPolygon p;
    VtDArray<VaVertex> v;
    for (const VaVertex& c : corners) v.append(c);
    p.setVertices(v);
    p.materialId = materialId;
    model.addPolygon(body, p);
  }
  // Vertex indices count from 1, as in OBJ text, so the first triangle of an export reads 1, 2, 3.
  Faces faces() const {
    Faces out;
    for (const VaWFElement* e : file.object.elements) {
      out.emplace_back();
      for (int i = 0; i < e->vertexCount; ++i) out.back().push_back(e->vertexIndices[i]);
    }
    return out;
  }
  // Keeps the list's order, so comparing the result also checks the order of the groups.
  static std::vector<std::string> groupNames(const VaWFGroupList& list) {
    std::vector<std::string> out;
    for (const VaWFGroup* g : list) out.push_back(g->name.chars());
    return out;
  }
  std::vector<std::string> fileGroups() const {
    std::vector<std::string> out;
    for (const VaWFGroup* g : file.object.groups) out.push_back(g->name.chars());
    return out;
  }

  VaGraphicModelData model;
  VaWFObjectFile file;
};

TEST_F(VaWFExportTest, BodyWithTwoPolygonsSharingAnEdge) {
  model.createBody(1, 0, "arm", VtCoordSystem());
  material("skin", 3);
  polygon(1, 3, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  polygon(1, 3, {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  file.fromGraphicModel(model, 1, 1);
  // The six corners hold (0,0,0) and (1,1,0) twice, which leaves four vertices. The second face
  // therefore reuses 1 and 3 and adds only 4.
  EXPECT_EQ(file.object.vertices.count(), 4);
  // The file lists the material group before the body group, while each element below names its
  // body first and its material second.
  EXPECT_EQ(fileGroups(), (std::vector<std::string>{"skin", "arm"}));
  EXPECT_EQ(faces(), (Faces{{1, 2, 3}, {1, 3, 4}}));
  for (const VaWFElement* e : file.object.elements) {
    EXPECT_EQ(e->kind, 2);
    EXPECT_EQ(std::string(e->materialName.chars()), "skin");
    EXPECT_EQ(groupNames(e->groups), (std::vector<std::string>{"arm", "skin"}));
  }
  ASSERT_EQ(file.library.materials.count(), 1);
  EXPECT_EQ(std::string(file.library.materials[0]->name.chars()), "skin");
  ASSERT_FALSE(file.library.materials[0]->diffuse.isNull());
  // Both numbers come from setDefaultMaterial, so a change to the defaults there must be matched
  // here.
  EXPECT_FLOAT_EQ(file.library.materials[0]->diffuse.value().red, 0.5f);
  EXPECT_FLOAT_EQ(file.library.materials[0]->shininess.value(), 60.0f);
}

TEST_F(VaWFExportTest, BodyNamedLikeAMaterialKeepsTheSuffix) {
  model.createBody(1, 0, "skin", VtCoordSystem());
  material("skin", 1);
  polygon(1, 1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  file.fromGraphicModel(model, 1, 1);
  // Body and material both claim the group name "skin". The body keeps it and the material gets
  // the suffix, in the library as well, so that the two records still agree on the name.
  EXPECT_EQ(fileGroups(), (std::vector<std::string>{"skin_material", "skin"}));
  ASSERT_EQ(file.library.materials.count(), 1);
  EXPECT_EQ(std::string(file.library.materials[0]->name.chars()), "skin_material");
}

TEST_F(VaWFExportTest, SharedPositionsAcrossBodiesAndScale) {
  model.createBody(1, 0, "a", VtCoordSystem());
  model.createBody(2, 0, "b", VtCoordSystem());
  polygon(1, 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  polygon(2, 0, {{1, 1, 0}, {2, 0, 0}, {2, 2, 0}});
  file.fromGraphicModel(model, 0, 0.0254f);
  // Corner (1,1,0) ends the first triangle and starts the second, so 3 + 3 corners give five
  // vertices and index 3 appears in both faces, although they belong to different bodies.
  EXPECT_EQ(file.object.vertices.count(), 5);
  EXPECT_EQ(faces(), (Faces{{1, 2, 3}, {3, 4, 5}}));
  // The fifth vertex is corner (2,2,0) after scaling.
  EXPECT_FLOAT_EQ(file.object.vertices[4].x, 2 * 0.0254f);
  EXPECT_FLOAT_EQ(file.object.vertices[4].y, 2 * 0.0254f);
  // Body id 0 exports every top-level body; no material: body group only.
  EXPECT_EQ(fileGroups(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(file.object.elements[0]->materialName.isNull());
  EXPECT_EQ(groupNames(file.object.elements[1]->groups), (std::vector<std::string>{"b"}));
}

// Five strip vertices give three triangles. A flag of 1 on the fourth vertex changes what the next
// triangle keeps: the fifth vertex joins 4 and 2 instead of 3 and 4. An empty flag list walks like
// all zeros.
TEST_F(VaWFExportTest, TriangleMeshWalk) {
  struct Case {
    std::vector<int> swapFlags;
    Faces expected;
  } cases[] = {
      {{0, 0, 0, 0, 0}, {{1, 2, 3}, {3, 2, 4}, {3, 4, 5}}},
      {{0, 0, 0, 1, 0}, {{1, 2, 3}, {3, 2, 4}, {4, 2, 5}}},
      {{}, {{1, 2, 3}, {3, 2, 4}, {3, 4, 5}}},
  };
  for (const Case& c : cases) {
    VaGraphicModelData m;
    m.addReferenceSystemZero();
    m.createBody(1, 0, "strip", VtCoordSystem());
    VaTMesh mesh;
    // The positions zigzag and are all different, so none are merged and the exported indices
    // equal the places in the mesh, counted from 1.
    for (int i = 0; i < 5; ++i) mesh.vertices.append(VaVertex(float(i), float(i % 2), 0));
    for (int f : c.swapFlags) mesh.swapFlags.append(f);
    m.addTMesh(1, mesh);
    file = VaWFObjectFile();
    file.fromGraphicModel(m, 1, 1);
    EXPECT_EQ(faces(), c.expected);
  }
}

TEST_F(VaWFExportTest, TexturedElementsShareTextureVertices) {
  model.createBody(1, 0, "t", VtCoordSystem());
  VaTexturedPolygon p;
  VtDArray<VaVertex> v{VaVertex(0, 0, 0), VaVertex(1, 0, 0), VaVertex(1, 1, 0)};
  p.setVertices(v);
  VtDArray<VaTextureCoords> tc;
  tc.setCount(3);
  tc[1].s = 1;
  tc[2].s = 1;
  tc[2].t = 1;
  p.setTextureCoords(tc);
  model.addTexturedPolygon(1, p);
  VaTexturedTMesh mesh;
  mesh.vertices = v;
  mesh.setTextureCoords(tc);
  model.addTexturedTMesh(1, mesh);
  file.fromGraphicModel(model, 1, 1);
  // Polygon and mesh carry the same three coordinate pairs, so three texture vertices serve both
  // elements instead of six.
  EXPECT_EQ(file.object.textureVertices.count(), 3);
  ASSERT_EQ(file.object.elements.count(), 2);
  for (const VaWFElement* e : file.object.elements) {
    ASSERT_EQ(e->textureIndices.count(), 3);
    EXPECT_EQ(e->textureIndices[2], 3);
  }
}

TEST_F(VaWFExportTest, MaterialRecords) {
  model.createBody(1, 0, "x", VtCoordSystem());
  VaMaterial glow;
  glow.id = 0;  // a new material's id
  glow.name = "glow";
  glow.setAttribute(VaMatEmissionAttr(1, 1, 0));
  model.addMaterial(glow);
  VaMaterial far;
  // This id is only 647 below the largest 32-bit int, so materials have to be matched by id and
  // cannot be reached through a table sized by it.
  far.id = 2147483000;
  far.name = "far";
  far.setAttribute(VaMatAlphaAttr(0.25f));
  model.addMaterial(far);
  polygon(1, 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  polygon(1, 2147483000, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}});
  file.fromGraphicModel(model, 1, 1);
  ASSERT_EQ(file.library.materials.count(), 2);
  const VaWFMaterial& g = *file.library.materials[0];
  EXPECT_EQ(std::string(g.name.chars()), "glow");
  // The material has nothing but an emission attribute. What a material lacks stays null in its
  // record and is not filled with a default.
  EXPECT_TRUE(g.diffuse.isNull() && g.ambient.isNull() && g.specular.isNull());
  EXPECT_TRUE(g.alpha.isNull() && g.shininess.isNull());
  EXPECT_FLOAT_EQ(file.library.materials[1]->alpha.value(), 0.25f);
  EXPECT_EQ(groupNames(file.object.elements[0]->groups), (std::vector<std::string>{"x", "glow"}));
  EXPECT_EQ(groupNames(file.object.elements[1]->groups), (std::vector<std::string>{"x", "far"}));
}

TEST_F(VaWFExportTest, WrittenExportReadsBack) {
  model.createBody(1, 0, "arm", VtCoordSystem());
  // The hand is a child of body 1, so exporting body 1 must bring its polygon along as the second
  // element.
  model.createBody(2, 1, "hand", VtCoordSystem());
  material("skin", 1);
  polygon(1, 1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  polygon(2, 1, {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}});
  file.fromGraphicModel(model, 1, 1);
  std::ostringstream out;
  file.object.write(out);
  VaWFObject back;
  std::istringstream in(out.str());
  ASSERT_TRUE(back.parse(in, false)) << out.str();
  ASSERT_EQ(back.elements.count(), 2);
  for (int i = 0; i < 2; ++i) {
    const VaWFElement& a = *file.object.elements[i];
    const VaWFElement& b = *back.elements[i];
    ASSERT_EQ(a.vertexCount, b.vertexCount);
    for (int k = 0; k < a.vertexCount; ++k) EXPECT_EQ(a.vertexIndices[k], b.vertexIndices[k]);
    std::vector<std::string> ga = groupNames(a.groups), gb = groupNames(b.groups);
    // Only membership in the groups has to survive the round trip, not their order, so both sides
    // are sorted first.
    std::sort(ga.begin(), ga.end());
    std::sort(gb.begin(), gb.end());
    EXPECT_EQ(ga, gb);
    EXPECT_EQ(std::string(b.materialName.chars()), "skin");
  }
}

}  // namespace
