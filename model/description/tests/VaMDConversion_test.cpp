// A model description into graphic model data and back, the description
// edits and the model data cache.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "model/VaGraphicModelData.h"
#include "model/VaOwnedList.h"
#include "model/description/VaModelDataCache.h"
#include "model/description/VaModelDescription.h"
#include "model/tests/ModelTestSupport.h"
#include "testsupport/TempDir.h"

namespace {

using namespace pvtest;
using VaMDConversionTest = ModelTest;

// A null id leaves the numbering to the conversion, and the default parent "GLOBAL" hangs the body
// directly below the reference body, id 0.
VaMDBody* body(VaModelDescription& d, const char* name, const char* parent = "GLOBAL",
               VtNullable<int> id = VtNullable<int>()) {
  VaMDBody b;
  b.name = name;
  b.parentName = parent;
  b.id = id;
  return d.addBody(b);
}

VaMDMaterial* material(VaModelDescription& d, const char* name) {
  VaMDMaterial m;
  m.name = name;
  return d.addMaterial(m);
}

VaMDVertices* vertices(VaModelDescription& d, const char* name, std::initializer_list<VtPoint> points) {
  VaMDVertices v;
  v.name = name;
  for (const VtPoint& p : points) v.coordinates.append(p);
  return d.addVertices(v);
}

// A geometry for the body with one group of the material.
VaMDMaterialGroup* group(VaModelDescription& d, const char* bodyName, const char* verticesName,
                         const char* materialName) {
  // The group is filled in before the geometry is added, and the pointer returned is read from
  // what addGeometry returns, not from the local g. Tests can therefore go on editing the
  // description's own group through it.
  VaMDGeometry g;
  g.bodyName = bodyName;
  g.verticesName = verticesName;
  VaMDMaterialGroup grp;
  grp.materialName = materialName;
  g.addMaterialGroup(grp);
  return *d.addGeometry(g)->materialGroups.at(0);
}

// Each call adds one element, such as a polygon, a line or a strip. Indices count from 1 into the
// geometry's vertex set.
void add(VaMDIndexSet& set, std::initializer_list<int> indices) {
  std::vector<int> v(indices);
  set.addElement(v.data(), int(v.size()));
}

TEST_F(VaMDConversionTest, BodyIds) {
  struct Case {
    std::vector<VtNullable<int>> ids;
    std::vector<int> want;  // ids given, in order
    const char* error;      // null: none
  };
  // Bodies without an id are numbered onward from the ids before them, so 10 followed by null
  // gives 10 and 11. In the third case the unnumbered b0 takes 1 first, and the explicit 1 of b1
  // then collides. The body already added stays in the model after the failure. The other cases
  // try the top of the range and values outside both ends.
  const Case cases[] = {
      {{{}, {}, {}}, {1, 2, 3}, nullptr},
      {{10, {}}, {10, 11}, nullptr},
      {{{}, 1}, {1}, "Body \"b1\" has the id 1, which another body already has."},
      {{0}, {}, "Body \"b0\" has the id 0, outside the range 1 to 100000."},
      {{VaMaxBodyId}, {VaMaxBodyId}, nullptr},
      {{100001}, {}, "Body \"b0\" has the id 100001, outside the range 1 to 100000."},
      {{-4}, {}, "Body \"b0\" has the id -4, outside the range 1 to 100000."},
  };
  for (const Case& c : cases) {
    // The handler is global, so without this a case that expects no message would see the one left
    // by the case before it.
    VtGlobalExceptionHandler().clear();
    VaModelDescription d;
    // Bodies are named by position, b0, b1 and so on, which is how the expected messages tell
    // which one was refused.
    for (size_t i = 0; i < c.ids.size(); ++i) body(d, ("b" + std::to_string(i)).c_str(), "GLOBAL", c.ids[i]);
    VaGraphicModelData m;
    EXPECT_EQ(d.addBodiesTo(m), c.error == nullptr);
    EXPECT_EQ(newestMessage(), c.error ? c.error : "");
    std::vector<int> got;
    // Slot 0 holds the reference body and is checked separately below. The other slots are tested
    // for null before their ids are read.
    for (int i = 1; i < m.bodies.count(); ++i)
      if (m.bodies[i]) got.push_back(m.bodies[i]->id());
    EXPECT_EQ(got, c.want);
    // The reference body must be there even when the first body was refused and nothing else was
    // added.
    ASSERT_NE(m.bodies[0], nullptr);
    EXPECT_EQ(m.bodies[0]->name(), "ReferenceSystemZero");
  }
}

TEST_F(VaMDConversionTest, Parents) {
  // A parent has to come before its child in the list. "thumb" is in the description but stands
  // after "finger", so it counts as missing at that point.
  VaModelDescription d;
  body(d, "arm");
  body(d, "hand", "arm");
  body(d, "finger", "thumb");
  body(d, "thumb", "hand");
  VaGraphicModelData m;
  EXPECT_FALSE(d.addBodiesTo(m));
  EXPECT_EQ(newestMessage(), "Body \"finger\" specifies a parent body, \"thumb\", that does not exist.");
  // The three are the reference body, arm and hand. The conversion stops at finger but keeps what
  // it had added.
  ASSERT_EQ(m.bodies.count(), 3);
  EXPECT_EQ(m.bodies[1]->parentId(), 0);
  EXPECT_EQ(m.bodies[2]->parent(), m.bodies[1]);

  // A chain as deep as the bound converts whole; one body deeper is refused.
  for (int levels : {VaMaxBodyDepth, VaMaxBodyDepth + 1}) {
    SCOPED_TRACE(levels);
    VaModelDescription deep;
    std::string parent = "GLOBAL";
    // Each body hangs below the one before. b0 lies one level below the reference body, b999 lies
    // 1000 levels below it, and b1000 in the longer run is the first one too deep.
    for (int i = 0; i < levels; ++i) {
      const std::string name = "b" + std::to_string(i);
      body(deep, name.c_str(), parent.c_str());
      parent = name;
    }
    // The finger message above is still in the handler, and the first run expects none.
    VtGlobalExceptionHandler().clear();
    VaGraphicModelData dm;
    const bool within = levels <= VaMaxBodyDepth;
    EXPECT_EQ(deep.addBodiesTo(dm), within);
    EXPECT_EQ(newestMessage(),
              within ? "" : "Body \"b1000\" lies more than 1000 levels below the reference body.");
    // Both runs end with b0 to b999. The longer one loses only b1000, and the reference body is
    // not counted.
    EXPECT_EQ(dm.numBodies(), 1000);
  }
}

TEST_F(VaMDConversionTest, FlexEffectsTowardParentOrOther) {
  VaModelDescription d;
  body(d, "arm");
  body(d, "hand", "arm");
  material(d, "skin");
  VaMDVertices* v = vertices(d, "hand_vertices", {VtPoint(0, 0, 0), VtPoint(1, 0, 0), VtPoint(0, 1, 0)});
  // The geometry belongs to "hand", so one flex effect points to its parent and the other to a
  // body that is not its parent, in this case hand itself. Both sit on the same vertex.
  for (const char* target : {"arm", "hand"}) {
    VaMDFlexVEffects f;
    f.bodyName = target;
    // The pair is a weight and a vertex index counted from 1, so this affects the point (0, 0, 0).
    f.weights.append({0.25f, 1});
    v->effects.addFlex(f);
  }
  VaMDBlendVEffects blend;
  blend.sliderGroupName = "face";
  blend.sliderName = "smile";
  blend.vectors.append({1, 2, 3, 1});
  v->effects.addBlend(blend);
  add(group(d, "hand", "hand_vertices", "skin")->polygons, {1, 2, 3});
  VaGraphicModelData m;
  d.toGraphicModel(m);
  // The streamed chain()[0] is evaluated only when the assertion fails, so an empty chain is never
  // indexed.
  ASSERT_TRUE(chain().empty()) << chain()[0];
  ASSERT_EQ(m.polygons.count(), 1);
  const VaVertex& corner = m.polygons[0]->vertices[0];
  ASSERT_EQ(corner.effects.count(), 3);
  // A target that is the parent gives the plain flex effect, which needs no body id. Another
  // target gives the flex2 effect, which carries one.
  EXPECT_EQ(corner.effects[0]->type, VA_FLEX_EFFECT);
  ASSERT_EQ(corner.effects[1]->type, VA_FLEX2_EFFECT);
  // The cast is valid only because the assertion above has established the type. Body 2 is hand,
  // the second body added.
  EXPECT_EQ(static_cast<VaVertexFlex2Effect*>(corner.effects[1])->bodyId, 2);
  EXPECT_EQ(corner.effects[2]->type, VA_BLEND_EFFECT);
  // Effects follow their vertex index, so the corner made from vertex 2 has none.
  EXPECT_EQ(m.polygons[0]->vertices[1].effects.count(), 0);
}

TEST_F(VaMDConversionTest, CleanUp) {
  const VtPoint p(0, 0, 0), q(1, 0, 0), r(1, 1, 0);
  VaModelDescription d;
  body(d, "a");
  material(d, "m");
  // The position q is stored twice, as vertices 2 and 4, so that equal positions can be reached
  // through different indices.
  vertices(d, "a_vertices", {p, q, r, q});
  VaMDMaterialGroup* g = group(d, "a", "a_vertices", "m");
  add(g->polygons, {1, 2, 2, 3});  // p q q r
  add(g->polygons, {1, 2, 4, 3});  // p q q' r, equal positions through two indices
  // The last corner equals the first. Dropping it leaves two corners, too few for a polygon, so
  // this gives a duplicate warning and then a degenerate one.
  add(g->polygons, {1, 2, 1});     // p q p
  add(g->lines, {1, 1});
  add(g->triangleStrips, {1, 2, 2, 3});
  VaGraphicModelData m;
  d.toGraphicModel(m);
  const std::string dup = "W Duplicate vertex coordinates in polygon removed.";
  // The chain runs from newest to oldest. Read backwards, it has one duplicate for each of the
  // three polygons, the removal of the third, then the duplicate and the removal for the line. The
  // line shares the polygon wording, and the strip reports nothing.
  EXPECT_EQ(chain(), (std::vector<std::string>{"W Degenerate line removed.", dup,
                                               "W Degenerate polygon removed", dup, dup, dup}));
  ASSERT_EQ(m.polygons.count(), 2);
  EXPECT_EQ(m.polygons[0]->vertices.count(), 3);
  EXPECT_EQ(m.polygons[1]->vertices.count(), 3);
  EXPECT_EQ(m.lines.count(), 0);
  // A strip keeps its repeated vertex, unlike a polygon, so all four remain.
  ASSERT_EQ(m.tMeshes.count(), 1);
  EXPECT_EQ(m.tMeshes[0]->vertices.count(), 4);
}

TEST_F(VaMDConversionTest, IndicesOutsideTheirRangesAreRefused) {
  struct Case {
    int vertex, texture, flex;
    bool withSet;
    const char* error;
  };
  // Each case breaks one thing: the vertex index above and below its range, the texture index, the
  // index in the flex weights, and the vertex set itself. A wrong flex index is reported with the
  // same text as a wrong polygon index.
  const Case cases[] = {
      {4, 1, 1, true, "Vertex index 4 in the GEOMETRY section for body \"a\" is outside its 3 vertices."},
      {0, 1, 1, true, "Vertex index 0 in the GEOMETRY section for body \"a\" is outside its 3 vertices."},
      {1, 2, 1, true,
       "Texture coordinate index 2 in the GEOMETRY section for body \"a\" is outside its 1 texture "
       "coordinates."},
      {1, 1, 9, true, "Vertex index 9 in the GEOMETRY section for body \"a\" is outside its 3 vertices."},
      {1, 1, 1, false, "GEOMETRY section for body \"a\" has elements but no vertex set."},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VaModelDescription d;
    body(d, "a");
    material(d, "m");
    // Without the set, the points are stored under "other" while the geometry still asks for
    // "a_vertices".
    VaMDVertices* v =
        vertices(d, c.withSet ? "a_vertices" : "other", {VtPoint(), VtPoint(1, 0, 0), VtPoint(0, 1, 0)});
    VaMDFlexVEffects f;
    f.bodyName = "a";
    f.weights.append({0.5f, c.flex});
    v->effects.addFlex(f);
    VaMDGeometry g;
    g.bodyName = "a";
    g.verticesName = "a_vertices";
    // With a single texture coordinate, 1 is the only valid texture index.
    g.textureCoords.append(VaTextureCoords(0, 0));
    VaMDMaterialGroup grp;
    grp.materialName = "m";
    // Only the first corner takes the values of the case; the other two are valid, so any message
    // comes from the value under test.
    std::vector<VaMDTVertexIndex> t{{c.vertex, c.texture}, {2, 1}, {3, 1}};
    grp.texturedPolygons.addElement(t.data(), 3);
    g.addMaterialGroup(grp);
    d.addGeometry(g);
    VaGraphicModelData fresh;
    d.toGraphicModel(fresh);
    EXPECT_EQ(newestMessage(), c.error);
    // A refused index leaves no partly built polygon in the model.
    EXPECT_EQ(fresh.texturedPolygons.count(), 0);
  }
}

TEST_F(VaMDConversionTest, MaterialsAndUnits) {
  VaModelDescription d;
  d.lengthUnits = "METERS";
  d.lengthScale = 1;
  d.angleUnits = "DEGREES";
  VaMDMaterial* red = material(d, "red");
  red->diffuse = VtPoint(1, 0, 0);
  red->alpha = 0.5f;
  VaMDTexture t;
  t.name = "a.rgb";
  t.unit = 2;
  t.type = 1;
  red->textures.append(t);
  material(d, "bone_material");
  VaGraphicModelData m;
  d.toGraphicModel(m);
  EXPECT_EQ(m.lengthUnit, "METERS");
  EXPECT_EQ(m.angleUnit, "DEGREES");
  VaMaterial* mr = m.materialByName("red");
  ASSERT_NE(mr, nullptr);
  // Ids count from 1 in the order the materials were added.
  EXPECT_EQ(mr->id, 1);
  // The two attributes are the diffuse colour and the alpha. Textures are kept in a list of their
  // own, and the alpha of 0.5 makes the material transparent.
  EXPECT_EQ(mr->attributes.count(), 2);
  EXPECT_EQ(static_cast<Va_MatRGBAttr*>(mr->attributeOfSlot(VA_DIFFUSE_SLOT))->red, 1);
  EXPECT_TRUE(mr->transparent);
  ASSERT_EQ(mr->textures.count(), 1);
  // The unit 2 set above is not carried over and becomes -1, while the texture type is kept.
  EXPECT_EQ(mr->textures[0].unit, -1);
  EXPECT_EQ(mr->textures[0].textureType, 1);
  EXPECT_EQ(m.materialByName("bone_material")->id, 2);

  VaModelDescription back;
  back.fromGraphicModel(m, true);
  EXPECT_EQ(back.lengthUnits, "METERS");
  EXPECT_EQ(back.angleUnits, "DEGREES");
  EXPECT_EQ(back.materials[0]->diffuse.value().x, 1);
  // A colour that was never set comes back as null, not as some default value.
  EXPECT_TRUE(back.materials[0]->emission.isNull());

  VaGraphicModelData skipping;
  skipping.addMaterial(VaMaterial());
  skipping.materials.at(0)[0]->name = "red";
  skipping.materials.at(0)[0]->id = 1;
  // d holds "red" and "bone_material", and the model already has a "red". With these two flags
  // neither is added, so the count stays at 1.
  d.addMaterialsTo(skipping, false, true);
  EXPECT_EQ(skipping.materials.count(), 1);
}

// A model of one body "upper arm" with two polygons sharing a corner.
void upperArm(VaGraphicModelData& m) {
  // The reference body comes first because the body created next names 0 as its parent.
  m.addReferenceSystemZero();
  VaBody* b = m.createBody(1, 0, "upper arm", VtCoordSystem());
  VaMaterial skin;
  skin.id = 1;
  skin.name = "skin";
  m.addMaterial(skin);
  VaPolygon p;
  p.bodyId = 1;
  p.materialId = 1;
  VtDArray<VaVertex> v{VaVertex(0, 0, 0), VaVertex(1, 0, 0), VaVertex(0, 1, 0)};
  v[0].addEffect(new VaVertexFlexEffect(0.25f));
  p.setVertices(v);
  m.addPolygon(1, p);
  VtDArray<VaVertex> w{VaVertex(0, 0, 0), VaVertex(0, 1, 0), VaVertex(-1, 0, 0)};
  // This corner has the position of the first polygon's corner but another weight, so the
  // conversion has to settle on one of the two.
  w[0].addEffect(new VaVertexFlexEffect(0.75f));
  p.setVertices(w);
  m.addPolygon(1, p);
  VaTMesh mesh;
  mesh.bodyId = 1;
  mesh.materialId = 1;
  mesh.vertices = VtDArray<VaVertex>{VaVertex(5, 5, 5), VaVertex(6, 6, 6), VaVertex(7, 7, 7)};
  // The nonzero flags are there to show that a description does not keep them: after the round
  // trip they are all 0.
  mesh.swapFlags = VtDArray<int>{0, 1, 1};
  m.addTMesh(1, mesh);
  VaTMesh two;
  two.bodyId = 1;
  two.materialId = 1;
  two.vertices = VtDArray<VaVertex>{VaVertex(8, 8, 8), VaVertex(9, 9, 9)};
  two.swapFlags = VtDArray<int>{0, 0};
  m.addTMesh(1, two);
  (void)b;
}

TEST_F(VaMDConversionTest, FromGraphicModel) {
  VaGraphicModelData m;
  upperArm(m);
  VaModelDescription d;
  d.fromGraphicModel(m, true);
  // The reference body is not written as a body of its own; it appears only as the parent name
  // "GLOBAL".
  ASSERT_EQ(d.bodies.count(), 1);
  EXPECT_EQ(d.bodies[0]->name, "upper_arm");
  EXPECT_EQ(d.bodies[0]->parentName, "GLOBAL");
  EXPECT_EQ(d.bodies[0]->id.value(), 1);
  ASSERT_EQ(d.vertices.count(), 1);
  EXPECT_EQ(d.vertices[0]->name, "upper_arm_vertices");
  // The six polygon corners have four distinct positions, since (0, 0, 0) and (0, 1, 0) each occur
  // twice. The longer mesh adds three more.
  EXPECT_EQ(d.vertices[0]->coordinates.count(), 4 + 3);  // the two-vertex mesh registers nothing
  ASSERT_EQ(d.geometries.count(), 1);
  const VaMDMaterialGroup* g = *d.geometries[0]->materialGroups.at(0);
  ASSERT_EQ(g->polygons.count(), 2);
  // The indices of all polygons lie in one flat list, so entry 3 is the first corner of the second
  // triangle.
  EXPECT_EQ(g->polygons.indices[0], 1);
  EXPECT_EQ(g->polygons.indices[3], 1);  // the shared corner
  EXPECT_EQ(g->triangleStrips.count(), 1);
  ASSERT_EQ(d.vertices[0]->effects.flex.count(), 1);
  const VaMDFlexVEffects* f = *d.vertices[0]->effects.flex.at(0);
  // Flex effects name the reference body by its model name, not as "GLOBAL". Converting back must
  // still recognise it as the parent, which the plain flex effect at the end confirms.
  EXPECT_EQ(f->bodyName, "ReferenceSystemZero");
  ASSERT_EQ(f->weights.count(), 1);
  EXPECT_EQ(f->weights[0].weight, 0.25f);  // the first polygon's effects

  VaGraphicModelData back;
  d.toGraphicModel(back);
  EXPECT_TRUE(chain().empty());
  ASSERT_EQ(back.tMeshes.count(), 1);
  for (int flag : back.tMeshes[0]->swapFlags) EXPECT_EQ(flag, 0);
  EXPECT_NE(back.bodyByName("upper_arm"), nullptr);
  EXPECT_EQ(back.polygons[0]->vertices[0].effects[0]->type, VA_FLEX_EFFECT);
}

// Names a version-1 file holds but a version-2 line cannot (a final
// backslash would continue the line) are written so that they read back.
TEST_F(VaMDConversionTest, NamesEndingInABackslashReadBack) {
  VaGraphicModelData m;
  upperArm(m);
  m.bodies[1]->setName("upper arm\\");
  (*m.materials.at(0))->name = "skin\\\\";
  VaModelDescription d;
  d.fromGraphicModel(m, true);
  std::ostringstream out;
  ASSERT_TRUE(d.write(out)) << newestMessage();
  VaModelDescription back;
  std::istringstream in(out.str());
  ASSERT_TRUE(back.readWithHeader(in, VtStr(), false)) << newestMessage() << "\n" << out.str();
  ASSERT_EQ(back.bodies.count(), 1);
  // Both the space and the final backslash have become underscores.
  EXPECT_EQ(back.bodies[0]->name, "upper_arm_");
  ASSERT_EQ(back.materials.count(), 1);
  // The material name ended in two backslashes and only the last one is replaced, as only that one
  // would end the line.
  EXPECT_EQ(back.materials[0]->name, "skin\\_");
  // The group has to carry the rewritten name too, or it would refer to a material the file does
  // not have.
  EXPECT_EQ((*back.geometries[0]->materialGroups.at(0))->materialName, "skin\\_");
}

// Two materials of one name (version 1 allows it) are written under names of
// their own, each group naming its own material.
TEST_F(VaMDConversionTest, MaterialsOfOneNameKeepTheirOwnGroups) {
  VaGraphicModelData m;
  upperArm(m);
  VaMaterial twin;
  twin.id = 2;
  twin.name = "skin";
  // The blue diffuse colour identifies the twin after reading, when its name has changed.
  twin.setAttribute(VaMatDiffuseAttr(0, 0, 1));
  m.addMaterial(twin);
  // The two polygons now differ only by material id, as both materials have the same name.
  // Grouping by name would merge them.
  m.polygons[1]->materialId = 2;
  VaModelDescription d;
  d.fromGraphicModel(m, true);
  std::ostringstream out;
  ASSERT_TRUE(d.write(out)) << newestMessage();
  VaModelDescription back;
  std::istringstream in(out.str());
  ASSERT_TRUE(back.readWithHeader(in, VtStr(), false)) << newestMessage() << "\n" << out.str();
  ASSERT_EQ(back.materials.count(), 2);
  EXPECT_EQ(back.materials[0]->name, "skin");
  EXPECT_EQ(back.materials[1]->name, "skin_2");
  ASSERT_FALSE(back.materials[1]->diffuse.isNull());
  EXPECT_EQ(back.materials[1]->diffuse.value().z, 1.0f);
  std::vector<std::string> groups;
  VaForEach(back.geometries[0]->materialGroups,
            [&](const VaMDMaterialGroup* g) { groups.push_back(g->materialName.chars()); });
  EXPECT_EQ(groups, (std::vector<std::string>{"skin", "skin_2"}));
}

// A version-1 name is written up to a zero byte in it: names that differ
// only after one still get names of their own, a backslash before one is
// written as "_" as a final backslash is, and each group keeps its own
// material.
TEST_F(VaMDConversionTest, NamesAreToldApartAsTheyAreWrittenUpToAZeroByte) {
  // fromBytes is given a length because a zero byte would end an ordinary C string: "skin", the
  // zero and one letter make 6 bytes, and a backslash makes 7. In the last case the first name is
  // written as "skin_", which clashes with the second, and the suffix "_2" gives "skin__2".
  const struct {
    VtStr first, second;
    const char* firstWritten;
    const char* secondWritten;
  } cases[] = {
      {VtStr("skin"), VtStr::fromBytes("skin\0x", 6), "skin", "skin_2"},
      {VtStr::fromBytes("skin\0a", 6), VtStr::fromBytes("skin\0b", 6), "skin", "skin_2"},
      {VtStr::fromBytes("skin\\\0a", 7), VtStr("skin"), "skin_", "skin"},
      {VtStr::fromBytes("skin\\\0a", 7), VtStr("skin_"), "skin_", "skin__2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.firstWritten) + " / " + c.secondWritten);
    VaGraphicModelData m;
    upperArm(m);
    (*m.materials.at(0))->name = c.first;
    VaMaterial twin;
    twin.id = 2;
    twin.name = c.second;
    twin.setAttribute(VaMatDiffuseAttr(0, 0, 1));
    m.addMaterial(twin);
    m.polygons[1]->materialId = 2;
    VaModelDescription d;
    d.fromGraphicModel(m, true);
    std::ostringstream out;
    ASSERT_TRUE(d.write(out)) << newestMessage();
    VaModelDescription back;
    std::istringstream in(out.str());
    ASSERT_TRUE(back.readWithHeader(in, VtStr(), false)) << newestMessage() << "\n" << out.str();
    ASSERT_EQ(back.materials.count(), 2);
    EXPECT_EQ(back.materials[0]->name, c.firstWritten);
    EXPECT_EQ(back.materials[1]->name, c.secondWritten);
    ASSERT_FALSE(back.materials[1]->diffuse.isNull());
    EXPECT_EQ(back.materials[1]->diffuse.value().z, 1.0f);
    std::vector<std::string> groups;
    VaForEach(back.geometries[0]->materialGroups,
              [&](const VaMDMaterialGroup* g) { groups.push_back(g->materialName.chars()); });
    EXPECT_EQ(groups, (std::vector<std::string>{c.firstWritten, c.secondWritten}));
  }
}

TEST_F(VaMDConversionTest, EditsAndContainers) {
  VaModelDescription d;
  for (const char* n : {"a", "b", "c", "d"}) material(d, n);
  group(d, "x", "x_vertices", "a");
  VaMDMaterialGroup* second = group(d, "y", "y_vertices", "b");
  // This pointer and second are used again after another geometry is added, so the test relies on
  // entries staying in place as the list grows.
  VaMDGeometry* yGeometry = d.geometries[1];
  VaMDMaterialGroup c;
  c.materialName = "c";
  yGeometry->addMaterialGroup(c);
  group(d, "z", "z_vertices", "b");
  // Names are listed once each, in order of first use. "b" is used by two geometries but appears
  // once, and the unused "d" is missing, so it is the one removed below.
  VtList<VtStr> used;
  d.usedMaterialNames(used);
  ASSERT_EQ(used.count(), 3);
  EXPECT_EQ(*used.at(0), "a");
  EXPECT_EQ(*used.at(1), "b");
  EXPECT_EQ(*used.at(2), "c");
  d.removeMaterialsNotIn(used);
  ASSERT_EQ(d.materials.count(), 3);
  EXPECT_EQ(d.materials[2]->name, "c");

  add(second->polygons, {1, 2, 3});
  add(second->polygons, {1, 2, 3});
  std::vector<VaMDTVertexIndex> t{{4, 1}, {5, 2}, {6, 3}};
  second->texturedPolygons.addElement(t.data(), 3);
  // Textured polygons are turned into plain ones, appended after those already there, and lose
  // their texture indices. Two triangles take entries 0 to 5, so entry 6 is vertex 4 of the
  // converted one.
  second->removeTextures();
  ASSERT_EQ(second->polygons.count(), 3);
  EXPECT_EQ(second->polygons.indices[6], 4);
  EXPECT_EQ(second->texturedPolygons.count(), 0);
  EXPECT_TRUE(yGeometry->hasElements());
  // A geometry whose only group is empty has no elements.
  EXPECT_FALSE(d.geometries[0]->hasElements());

  d.renameMaterial("b", "a");
  EXPECT_EQ(second->materialName, "a");
  // Geometries are removed by body name. second and yGeometry belong to this one and are not used
  // after this.
  d.removeGeometries("y");
  EXPECT_EQ(d.geometries.count(), 2);
  d.clearGeometry();
  EXPECT_TRUE(d.geometries.isEmpty());
}

// Time stamps from a table the test sets, counting each question.
class TableCache : public VaModelDataCache {
 public:
  // A name missing from the table gives null, which stands for a file that is not on disk.
  VtNullable<long> timeStamp(const char* name) override {
    ++asked;
    auto it = stamps.find(name);
    return it == stamps.end() ? VtNullable<long>() : VtNullable<long>(it->second);
  }
  void entryStored(const char*) override { ++stored; }
  std::map<std::string, long> stamps;
  int asked = 0, stored = 0;
};

TEST_F(VaMDConversionTest, ModelDataCache) {
  TableCache cache;
  EXPECT_EQ(cache.lookUp("never.vgm"), nullptr);
  // A name that was never stored misses without a time stamp being asked for.
  EXPECT_EQ(cache.asked, 0);

  VaModelDescription d;
  body(d, "arm");
  cache.stamps["a.vgm"] = 5;
  cache.store("a.vgm", d);
  EXPECT_EQ(cache.stored, 1);
  VaModelDescription* hit = cache.lookUp("a.vgm");
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->bodies[0]->name, "arm");
  // Entries are found by the exact name, so another spelling of the same path misses.
  EXPECT_EQ(cache.lookUp("./a.vgm"), nullptr);
  // A changed time stamp makes the entry stale: the look-up misses and also drops it.
  cache.stamps["a.vgm"] = 6;
  EXPECT_EQ(cache.lookUp("a.vgm"), nullptr);
  EXPECT_TRUE(cache.entries.empty());

  testing::internal::CaptureStderr();
  // Without a time stamp nothing is stored, and the only sign of it is the line on the error
  // stream.
  cache.store("missing.vgm", d);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Model missing.vgm is not on disk\n");
  EXPECT_TRUE(cache.entries.empty());

  EXPECT_EQ(VaModelDataCache::current(), nullptr);
  // With no current cache this call has to pass without effect.
  VaModelDataCache::storeInCurrent("a.vgm", d);
  VaModelDataCache::setCurrent(&cache);
  cache.stamps["a.vgm"] = 7;
  VaModelDataCache::storeInCurrent("a.vgm", d);
  // The current cache is shared state and this one is a local object, so it is unset before the
  // test ends and the pointer would dangle.
  VaModelDataCache::setCurrent(nullptr);
  EXPECT_EQ(cache.entries.size(), 1u);

  TempDir dir;
  const std::string path = dir.write("m.vgm", "x");
  // The default cache takes time stamps from the file system, so this part needs a real file and a
  // path where none exists.
  VaDefaultModelDataCache files;
  EXPECT_FALSE(files.timeStamp(path.c_str()).isNull());
  EXPECT_TRUE(files.timeStamp(dir.file("none.vgm").c_str()).isNull());
}

}  // namespace
