// Body geometry: elements from version-2 geometry and version-1 records,
// shared vertices, vertex effects, merging and purging vertices, texel
// transparency, splitting meshes and copying elements.
#include "animation/VagBodyGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagMaterial.h"
#include "animation/VagSliderGroup.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "animation/VgTexture.h"
#include "animation/VgTextureImage.h"
#include "model/VaPolygon.h"
#include "model/description/VaModelDescription.h"
#include "testsupport/ErrorChain.h"

namespace {

// Every model text here must begin with this, because Built parses it with readWithHeader.
const char* const kHeader = "Vyr Graphic Model File\nv2.00\n";

// Translation and rotation are zero, so a nested body adds no offset of its own; only the name and
// the parent's name vary.
std::string bodyBlock(const std::string& name, const std::string& parent) {
  return "BODY {\n  NAME: " + name + "\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n" +
         "    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: " + parent + "\n}\n";
}

// Body arm under root, with hand below it; six vertices with effects and
// two material groups that share model vertices 2 and 3.
std::string armText() {
  // Indices in the text count from 1, so "0.5 2" gives weight 0.5 to the vertex at (1, 0, 0). A
  // blend vector is an offset followed by its vertex: "1 2 3 3" moves vertex 3 by (1, 2, 3). The
  // tests below depend on these numbers and on the order of the effects, so a change here changes
  // their expected strings.
  return std::string(kHeader) + "SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    smile\n  }\n}\n" +
         bodyBlock("root", "GLOBAL") + bodyBlock("arm", "root") + bodyBlock("hand", "arm") +
         "MATERIAL {\n  NAME: skin\n  DIFFUSE: 1 0 0\n}\nMATERIAL {\n  NAME: nail\n  DIFFUSE: 0 1 0\n}\n"
         "VERTICES {\n  NAME: arm_vertices\n  COORDINATES {\n    0 0 0\n    1 0 0\n    1 1 0\n    0 1 0\n"
         "    2 0 0\n    2 1 0\n  }\n"
         "  EFFECTS {\n"
         "    FLEX {\n      BODY: root\n      WEIGHTS {\n        0.5 2\n        0 4\n      }\n    }\n"
         "    FLEX {\n      BODY: hand\n      WEIGHTS {\n        0.25 2\n      }\n    }\n"
         "    FLEX {\n      BODY: nobody\n      WEIGHTS {\n        0.5 5\n      }\n    }\n"
         "    BLEND {\n      SLIDER_GROUP: face\n      SLIDER_NAME: smile\n      VECTORS {\n        1 2 3 3\n"
         "      }\n    }\n"
         "  }\n}\n"
         "GEOMETRY {\n  BODY: arm\n  VERTICES: arm_vertices\n"
         "  MATERIAL_GROUP {\n    MATERIAL: skin\n    POLYGONS {\n      1 2 3 4\n    }\n  }\n"
         "  MATERIAL_GROUP {\n    MATERIAL: nail\n    POLYGONS {\n      2 5 6 3\n    }\n"
         "    LINES {\n      5 6\n    }\n  }\n}\n";
}

// Bodies root 1, arm 2 (the one built), hand 3; the description's
// materials and slider groups in drawable form.
class Built {
 public:
  // Turns the text into a description, then makes the bodies, materials and slider groups that
  // buildGeometry looks names up in. Nothing is built into arm yet; a test either calls build() or
  // passes its own records to buildGeometry.
  explicit Built(const std::string& text) {
    // The handler is global, so an error left by an earlier test would otherwise show up in this
    // one's hasError and chain checks.
    VtGlobalExceptionHandler().clear();
    std::istringstream in(text);
    EXPECT_TRUE(description.readWithHeader(in, ".", false)) << pvtest::newestMessage();
    // The names must match the BODY blocks of armText, and their order makes each body the parent
    // of the next.
    for (const char* name : {"root", "arm", "hand"}) {
      bodies.emplace_back(new VagBody);
      VagBody* b = bodies.back().get();
      // Taken after the append, so ids start at 1: root is 1, and table[i] holds the body with id
      // i + 1.
      b->bodyId = int(bodies.size());
      b->bodyName = name;
      if (bodies.size() > 1) {
        // Parent pointer, stored id and the parent's child list are set together, so the links
        // agree in both directions.
        b->parentBody = bodies[bodies.size() - 2].get();
        b->storedParentId = b->parentBody->bodyId;
        b->parentBody->children.append(b);
      }
      table.append(b);
    }
    // Same order as in the text; material(0) is skin and material(1) is nail.
    for (const char* name : {"skin", "nail"}) {
      materials.emplace_back(new VagMaterial);
      materials.back()->name = name;
      materialTable.append(materials.back().get());
    }
    // Each drawable group is filled from its description, so a slider name such as smile can be
    // resolved to an index within the group.
    for (VaMDSliderGroup* g : description.sliderGroups) {
      groups.emplace_back(new VagSliderGroup);
      groups.back()->set(*g);
      groupTable.append(groups.back().get());
    }
  }

  VagBody& arm() { return *bodies[1]; }
  VagMaterial* material(int i) { return materials[i].get(); }
  // Uses the first geometry only and finds its vertex set by name; the text must therefore hold at
  // least one geometry.
  void build() {
    const VaMDGeometry& g = *description.geometries[0];
    arm().buildGeometry(g.materialGroups, description.findVertices(g.verticesName), g.textureCoords, table,
                        materialTable, groupTable);
  }

  VaModelDescription description;
  // These three vectors own the objects. The tables below hold plain pointers to the same objects
  // and are declared later, so they are destroyed first.
  std::vector<std::unique_ptr<VagBody>> bodies;
  std::vector<std::unique_ptr<VagMaterial>> materials;
  std::vector<std::unique_ptr<VagSliderGroup>> groups;
  VtDArray<VagBody*> table;
  VtDArray<VagMaterial*> materialTable;
  VtDArray<VagSliderGroup*> groupTable;
};

// The cast is unchecked: the element at i must be one that keeps a vertex list, so callers test
// elementCount, and usually the kind, before relying on it.
Vag_VertexListElement* element(VagBody& b, int i) {
  return static_cast<Vag_VertexListElement*>(b.elements[i]);
}

// Renders the effects as text in stored order, so one comparison checks kind, value, target and
// sequence together. The type tag picks the cast. Weights print with six decimals, which is exact
// enough for values such as 0.375.
std::vector<std::string> effectsOf(const VagVertex& v) {
  std::vector<std::string> out;
  for (const Vag_VertexEffect* e : v.effects) {
    if (e->type == VA_FLEX_EFFECT)
      out.push_back("flex " + std::to_string(static_cast<const VagVertexFlexEffect*>(e)->weight));
    else if (e->type == VA_FLEX2_EFFECT)
      out.push_back("flex2 " + std::to_string(static_cast<const VagVertexFlex2Effect*>(e)->weight) + " -> " +
                    std::to_string(static_cast<const VagVertexFlex2Effect*>(e)->bodyId));
    else if (e->type == VA_BLEND_EFFECT)
      out.push_back("blend " + std::to_string(static_cast<const VagVertexBlendEffect*>(e)->sliderIndex));
    else
      out.push_back("other");
  }
  return out;
}

TEST(VagBodyGeometryTest, BuildsFromModelDescription) {
  Built m(armText());
  m.build();
  VagBody& arm = m.arm();
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError()) << pvtest::newestMessage();
  // An assertion that stops the test, since the lines below index elements 0 to 2. Skin gives one
  // polygon, nail one polygon and one line.
  ASSERT_EQ(3, arm.elementCount);
  EXPECT_EQ(VAG_POLYGON, arm.elements[0]->kind);
  EXPECT_EQ(4, element(arm, 0)->count());
  EXPECT_EQ(m.material(0), arm.elements[0]->material);
  EXPECT_EQ(VAG_POLYGON, arm.elements[1]->kind);
  EXPECT_EQ(m.material(1), arm.elements[1]->material);
  EXPECT_EQ(VAG_LINE, arm.elements[2]->kind);
  EXPECT_EQ(2, element(arm, 2)->count());

  // Shared within a record, not between records: model vertices 2 and 3
  // are two body vertices each.
  EXPECT_EQ(8, arm.vertices.count());
  // The eight are four from the skin polygon and four from the nail polygon; the line over 5 and 6
  // adds none.
  EXPECT_EQ(element(arm, 0)->vertices[1], arm.vertices[1]);
  EXPECT_NE(element(arm, 0)->vertices[1], element(arm, 1)->vertices[0]);
  EXPECT_EQ(element(arm, 1)->vertices[1], element(arm, 2)->vertices[0]);  // 5, shared in record 2

  // Effects through each record's own map: the parent's name gives flex,
  // another body's flex2 toward its id, an unknown name flex; a zero
  // weight nothing.
  const std::vector<std::string> vertex2 = {"flex 0.500000", "flex2 0.250000 -> 3"};
  EXPECT_EQ(vertex2, effectsOf(*element(arm, 0)->vertices[1]));
  EXPECT_EQ(vertex2, effectsOf(*element(arm, 1)->vertices[0]));
  // Model vertex 3 has the blend vector and no weights; smile is the group's first slider, hence
  // index 0.
  EXPECT_EQ((std::vector<std::string>{"blend 0"}), effectsOf(*element(arm, 0)->vertices[2]));
  // Model vertex 4, whose only entry is the zero weight toward root.
  EXPECT_TRUE(effectsOf(*element(arm, 0)->vertices[3]).empty());
  EXPECT_EQ((std::vector<std::string>{"flex 0.500000"}), effectsOf(*element(arm, 1)->vertices[1]));
  // Downcasting is sound here because the check on vertices[2] above expects exactly one effect, a
  // blend.
  auto* blend = static_cast<VagVertexBlendEffect*>(element(arm, 0)->vertices[2]->effects[0]);
  EXPECT_EQ(m.groupTable[0], blend->group);
  // The z part of the vector "1 2 3 3"; the last 3 there is the vertex index, not an offset.
  EXPECT_EQ(3.0f, blend->offset.z);
}

TEST(VagBodyGeometryTest, FacesAndBlendGroupsAsGiven) {
  // What the reader would have cleaned: a closed outline, a face that
  // collapses to two vertices, a line of two; blend groups of a slider or
  // group the model lacks.
  Built m(armText());
  // Lives on the stack and is only pointed to by records, so it has to outlive the buildGeometry
  // call.
  VaMDMaterialGroup group;
  group.materialName = "nail";
  // The closed outline drops its last 1 and keeps four vertices. 2, 2, 5 shrinks to 2, 5, too few
  // for a face, so no element is made. The line keeps its two. The strip 1, 2, 2, 3 becomes a mesh
  // of three.
  const int outline[] = {1, 2, 3, 4, 1}, collapsing[] = {2, 2, 5}, line[] = {5, 6}, strip[] = {1, 2, 2, 3};
  group.polygons.addElement(outline, 5);
  group.polygons.addElement(collapsing, 3);
  group.lines.addElement(line, 2);
  group.triangleStrips.addElement(strip, 4);
  VtList<VaMDMaterialGroup*> records;
  records.append(&group);
  // A copy, so the blends added below don't alter the vertex set inside the description.
  VaMDVertices vertices(*m.description.findVertices("arm_vertices"));
  // Two ways to miss: frown is looked up in the existing group face, which has no such slider, and
  // smile in a group lips that doesn't exist.
  for (const char* slider : {"frown", "smile"}) {
    VaMDBlendVEffects blend;
    blend.sliderGroupName = std::string(slider) == "smile" ? "lips" : "face";
    blend.sliderName = slider;
    // The final 1 aims both blends at model vertex 1, the vertex checked at the end of the test.
    blend.vectors.append(VaMDBlendVEffects::Vector{1, 1, 1, 1});
    vertices.effects.addBlend(blend);
  }
  VagBody& arm = m.arm();
  arm.buildGeometry(records, &vertices, VtDArray<VaTextureCoords>(), m.table, m.materialTable, m.groupTable);
  // A blend whose group or slider can't be found is dropped silently, unlike the bad indices in
  // the next test, which raise errors.
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError());
  ASSERT_EQ(3, arm.elementCount);
  EXPECT_EQ(VAG_POLYGON, arm.elements[0]->kind);
  EXPECT_EQ(4, element(arm, 0)->count());
  // The strip comes before the line although the line was added to the group first: elements
  // follow a fixed order of kinds within a record.
  EXPECT_EQ(VAG_TMESH, arm.elements[1]->kind);
  EXPECT_EQ(3, element(arm, 1)->count());
  EXPECT_EQ(VAG_LINE, arm.elements[2]->kind);
  EXPECT_EQ(2, element(arm, 2)->count());
  EXPECT_TRUE(effectsOf(*element(arm, 0)->vertices[0]).empty());
}

TEST(VagBodyGeometryTest, IndexesOutsideTheirTablesSkipTheElement) {
  Built m(armText());
  VaMDMaterialGroup bad;
  bad.materialName = "skin";
  // With six vertices the valid indices are 1 to 6, so 7 lies just past the end and 0 just before
  // the start.
  const int inside[] = {1, 2, 3}, outside[] = {1, 2, 7}, zero[] = {0, 1, 2};
  bad.polygons.addElement(outside, 3);
  bad.polygons.addElement(inside, 3);
  bad.polygons.addElement(zero, 3);
  // Each pair is a vertex index and a texture coordinate index, both counted from 1. The vertices
  // here are all valid; only coordinate 5 exceeds the table of two.
  const VaMDTVertexIndex texturedBad[] = {{1, 1}, {2, 1}, {3, 5}};
  const VaMDTVertexIndex texturedGood[] = {{1, 1}, {2, 2}, {3, 1}};
  bad.texturedPolygons.addElement(texturedBad, 3);
  bad.texturedPolygons.addElement(texturedGood, 3);
  VtList<VaMDMaterialGroup*> records;
  records.append(&bad);
  VtDArray<VaTextureCoords> coords{{0, 0}, {1, 0}};
  VagBody& arm = m.arm();
  arm.buildGeometry(records, m.description.findVertices("arm_vertices"), coords, m.table, m.materialTable,
                    m.groupTable);
  // The chain lists the newest error first, so reading it upwards gives the order of processing:
  // 7, then 0, then the textured polygon's 5.
  EXPECT_EQ(
      (std::vector<std::string>{
          "E Body arm: texture coordinate index 5 is outside the geometry's table; the element is skipped.",
          "E Body arm: vertex index 0 is outside its vertex set; the element is skipped.",
          "E Body arm: vertex index 7 is outside its vertex set; the element is skipped."}),
      pvtest::chain());
  // One good face of each kind survives, which shows that a bad element doesn't end the processing
  // of its record.
  ASSERT_EQ(2, arm.elementCount);
  EXPECT_EQ(VAG_POLYGON, arm.elements[0]->kind);
  EXPECT_EQ(VAG_TEXTURED_POLYGON, arm.elements[1]->kind);
  // The second corner refers to coordinate 2, which is coords[1] = (1, 0), so s is 1.
  EXPECT_EQ(1.0f, static_cast<VagTexturedPolygon*>(arm.elements[1])->texCoords[1].s);

  // Faces without a vertex set: skipped with an error; bones still made.
  VtGlobalExceptionHandler().clear();
  VagBody loose;
  loose.bodyName = "loose";
  // records still points to bad, so the bone added now is seen by the next call.
  bad.bones.append(VaMDBone{VtPoint(0, 0, 0), VtPoint(0, 0, 1)});
  loose.buildGeometry(records, nullptr, coords, m.table, m.materialTable, m.groupTable);
  EXPECT_EQ(0, loose.elementCount);
  EXPECT_EQ(1, loose.bones.count());
  EXPECT_EQ("Body loose has elements but no vertex set; they are skipped.", pvtest::newestMessage());
}

// The vertex comes back as a bare heap pointer. The caller must give it an owner, either a
// unique_ptr or the vertex list of a body.
VagVertex* at(float x, float y, float z) {
  auto* v = new VagVertex;
  v->x = x, v->y = y, v->z = z;
  return v;
}

// Equality is by position, since each entry is a separate object, and the list is treated as a
// ring: the last vertex is also compared with the first.
TEST(VagBodyGeometryTest, RepeatedVertices) {
  struct Case {
    const char* what;
    std::vector<float> xs;  // positions along x
    std::vector<float> kept;
  };
  // In 0, 1, 1, 1, 2 a single call removes only one of the three equal entries and leaves 0, 1, 1,
  // 2, so a repeat can remain. A lone vertex is its own neighbour in the ring, so {5} ends up
  // empty.
  const Case cases[] = {
      {"closed outline", {0, 1, 2, 0}, {0, 1, 2}},
      {"three equal neighbours: the middle one goes", {0, 1, 1, 1, 2}, {0, 1, 1, 2}},
      {"collapses to two", {3, 3, 4}, {3, 4}},
      {"one entry repeating itself goes", {5}, {}},
      {"nothing repeated", {0, 1, 2}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<VagVertex>> owned;
    VtDArray<VagVertex*> list;
    VtDArray<VaTextureCoords> coords;
    for (float x : c.xs) {
      owned.emplace_back(at(x, 0, 0));
      list.append(owned.back().get());
      // The coordinate repeats the vertex's x, so the check on gotCoords shows that both lists
      // lose the same entries and stay aligned.
      coords.append(VaTextureCoords(x, 0));
    }
    // The return value tells whether anything was removed.
    EXPECT_EQ(c.kept.size() != c.xs.size(), VagRemoveRepeatedVertices(list, &coords));
    std::vector<float> got, gotCoords;
    for (VagVertex* v : list) got.push_back(v->x);
    for (const VaTextureCoords& t : coords) gotCoords.push_back(t.s);
    EXPECT_EQ(c.kept, got);
    EXPECT_EQ(c.kept, gotCoords);
  }
  VagMaterial a, b;
  a.name = "a";
  b.name = "b";
  // A null entry ahead of the match must be skipped, not dereferenced; an unknown name gives null.
  VtDArray<VagMaterial*> materials{nullptr, &a, &b};
  EXPECT_EQ(&b, findMaterialByName(materials, "b"));
  EXPECT_EQ(nullptr, findMaterialByName(materials, "c"));
}

// The factories collect vertices in vertexSet, where equal positions meet, and finishVertices then
// moves them to the vertices list. Until that call the list stays empty.
TEST(VagBodyGeometryTest, VersionOneFactoriesShareByPosition) {
  VagBody b;
  VagMaterial m;
  VaPolygon first, second;
  first.setVertices(VtDArray<VaVertex>{VaVertex(0, 0, 1), VaVertex(1, 0, 0), VaVertex(0, 1, 0)});
  second.setVertices(VtDArray<VaVertex>{VaVertex(1, 0, 0), VaVertex(0, 1, 0), VaVertex(1, 1, 0)});
  VtDArray<VagSliderGroup*> none;
  VagPolygon* p = b.newPolygon(first, &m, none);
  VagPolygon* q = b.newPolygon(second, &m, none);
  EXPECT_EQ(&m, p->material);
  EXPECT_EQ(2, b.elementCount);
  EXPECT_EQ(p->vertices[1], q->vertices[0]);
  // Three plus three corners, less the two positions both triangles share.
  EXPECT_EQ(4, b.vertexSet.count());
  EXPECT_TRUE(b.vertices.isEmpty());
  b.finishVertices();
  EXPECT_EQ(0, b.vertexSet.count());
  // Sorted by z first, (1, 0, 0), (0, 1, 0) and (1, 1, 0) come before (0, 0, 1), although the
  // first polygon named that one first.
  ASSERT_EQ(4, b.vertices.count());
  // Set order: z, then y, then x.
  EXPECT_EQ(p->vertices[1], b.vertices[0]);
  EXPECT_EQ(p->vertices[2], b.vertices[1]);
  EXPECT_EQ(q->vertices[2], b.vertices[2]);
  EXPECT_EQ(p->vertices[0], b.vertices[3]);
  // elementCount is kept apart from the array's own size; after finishing, the two agree.
  EXPECT_EQ(b.elementCount, b.elements.count());

  // Elements can still be added after finishVertices; they start to fill the set again.
  VaTMesh strip;
  strip.vertices = VtDArray<VaVertex>{VaVertex(5, 0, 0), VaVertex(6, 0, 0), VaVertex(5, 1, 0)};
  EXPECT_EQ(VAG_TMESH, b.newTMesh(strip, &m, none)->kind);
  VaFlexiblePolygon flexible;
  flexible.vertices.resize(3);
  // Mode -1 on a flexible vertex is turned into a flex effect of full weight.
  flexible.vertices[0].mode = -1;
  flexible.vertices[1].x = 1;
  flexible.vertices[2].y = 1;
  flexible.vertices[0].z = 7;
  VagPolygon* fp = b.newPolygonFromFlexible(flexible, &m, none);
  EXPECT_EQ((std::vector<std::string>{"flex 1.000000"}), effectsOf(*fp->vertices[0]));
}

// A body under a parent of id 1 whose two triangles meet along x = 1 but
// hold their own vertices, as two geometry records give them.
struct Seam {
  // The parent is declared first, so it outlives the body that points to it.
  VagBody parent, body;
  VagMaterial material;
  // Shortcuts to the vertices as created. Merging drops duplicates from the body, so after it the
  // tests read the kept vertices through the elements.
  VagVertex* left[3];
  VagVertex* right[3];

  Seam() {
    parent.bodyId = 1;
    body.bodyId = 2;
    body.parentBody = &parent;
    body.storedParentId = 1;
    // left[1] and right[0] coincide at (1, 0, 0), left[2] and right[2] at (1, 1, 0).
    left[0] = at(0, 0, 0), left[1] = at(1, 0, 0), left[2] = at(1, 1, 0);
    right[0] = at(1, 0, 0), right[1] = at(2, 0, 0), right[2] = at(1, 1, 0);
    // Vertices are appended straight to the list and bypass vertexSet, so coincident ones stay
    // separate: six vertices for four positions. Element 0 is the left triangle, element 1 the
    // right.
    for (VagVertex** tri : {left, right}) {
      auto* p = new VagPolygon;
      p->setVertices(VtDArray<VagVertex*>{tri[0], tri[1], tri[2]});
      p->material = &material;
      body.addElement(p);
      for (int i = 0; i < 3; ++i) body.vertices.append(tri[i]);
    }
  }
};

TEST(VagBodyGeometryTest, MergingCoincidentVertices) {
  Seam s;
  VagSliderGroup group;
  s.left[1]->addEffect(new VagVertexFlexEffect(0.5f));
  s.left[1]->addEffect(new VagVertexFlex2Effect(0.25f, 3));
  s.left[1]->addEffect(new VagVertexFlex2Effect(0.5f, 0));  // toward an id below 1: dropped
  s.right[0]->addEffect(new VagVertexFlexEffect(0.25f));
  // No slider index is assigned, so effectsOf shows the default, -1, in the expected text below.
  auto* blend = new VagVertexBlendEffect;
  blend->group = &group;
  s.right[0]->addEffect(blend);
  // Finishing alone doesn't join vertices already in the list; the six remain until the explicit
  // merge.
  s.body.finishVertices();
  EXPECT_EQ(6, s.body.vertices.count());
  EXPECT_NE(element(s.body, 0)->vertices[1], element(s.body, 1)->vertices[0]);

  s.body.mergeCoincidentVertices();
  ASSERT_EQ(4, s.body.vertices.count());
  VagVertex* kept = element(s.body, 0)->vertices[1];
  EXPECT_EQ(kept, element(s.body, 1)->vertices[0]);
  // The second corner of the seam merges too, which accounts for six vertices becoming four.
  EXPECT_EQ(element(s.body, 0)->vertices[2], element(s.body, 1)->vertices[2]);
  // Means over the two: flex (0.5 + 0.25) / 2, flex2 toward 3 0.25 / 2; the
  // duplicate's blend effect cloned onto the kept vertex.
  EXPECT_EQ((std::vector<std::string>{"flex 0.375000", "flex2 0.125000 -> 3", "blend -1"}), effectsOf(*kept));
  // The kept vertex must hold its own copy of the effect, not the pointer that belonged to the
  // duplicate.
  EXPECT_NE(blend, kept->effects[2]);
  // The table of vertices with effects is rebuilt by the merge; only the kept vertex is listed.
  EXPECT_EQ(1, s.body.effectVertices.count());

  // Without a parent nothing happens.
  VagBody root;
  root.vertices.append(at(0, 0, 0));
  root.mergeCoincidentVertices();
  EXPECT_EQ(1, root.vertices.count());
}

TEST(VagBodyGeometryTest, MergingKeepsLinesAndLooseVerticesSound) {
  Seam s;
  auto* line = new VagLine;
  VagVertex* lineEnd = at(5, 5, 5);
  s.body.vertices.append(lineEnd);
  // The line starts on right[0], the duplicate that merging removes, so its pointer has to be
  // redirected along with those of the polygons.
  line->setVertices(VtDArray<VagVertex*>{s.right[0], lineEnd});
  line->material = &s.material;
  s.body.addElement(line);
  s.body.mergeCoincidentVertices();
  // The line follows the kept vertex; its own end is kept.
  EXPECT_EQ(element(s.body, 0)->vertices[1], element(s.body, 2)->vertices[0]);
  EXPECT_EQ(lineEnd, element(s.body, 2)->vertices[1]);
  // Four positions from the triangles plus the line's far end, which no polygon uses but which
  // still counts as used.
  EXPECT_EQ(5, s.body.vertices.count());
  EXPECT_TRUE(s.body.isValid());
}

TEST(VagBodyGeometryTest, PurgingUnusedVertices) {
  Seam s;
  VagVertex* unused = at(9, 9, 9);
  unused->addEffect(new VagVertexFlexEffect(0.5f));
  s.left[0]->addEffect(new VagVertexFlexEffect(0.5f));
  s.body.vertices.append(unused);
  // The table is filled only by this call, so it has to follow the addEffect calls; it then lists
  // left[0] and the unused vertex.
  s.body.buildEffectVertexTable();
  ASSERT_EQ(2, s.body.effectVertices.count());
  s.body.purgeUnusedVertices();
  EXPECT_EQ(6, s.body.vertices.count());
  // Purging must also drop the table's entry, or the table would still point to a vertex the body
  // no longer has.
  ASSERT_EQ(1, s.body.effectVertices.count());
  EXPECT_EQ(s.left[0], s.body.effectVertices[0].vertex);
  // Normals were never computed: the kept ones carry the mark.
  EXPECT_EQ(1.0f, s.left[0]->normal.x);

  Seam computed;
  computed.body.computeVertexNormals();
  // Added after the normals were computed, so the purge has something to remove in a body whose
  // normals exist.
  computed.body.vertices.append(at(3, 3, 3));
  computed.body.purgeUnusedVertices();
  EXPECT_EQ(6, computed.body.vertices.count());
  EXPECT_EQ(1.0f, computed.left[0]->normal.z);  // recomputed: the triangles face +z
}

// A 4 x 4 texture of alpha 255 but for the texels listed.
struct Texture {
  VgTexture2d texture;
  VagMaterial material;

  // Sets each alpha explicitly, so the result doesn't depend on what allocate leaves in the
  // texels, and then clears the listed (x, y) pairs.
  explicit Texture(std::initializer_list<std::pair<int, int>> transparent) {
    texture.allocate(4, 4, 4);
    auto* pixels = const_cast<unsigned char*>(texture.pixels());
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) VgImageSetAlpha(pixels, 4, 4, 4, x, y, 255);
    for (auto t : transparent) VgImageSetAlpha(pixels, 4, 4, 4, t.first, t.second, 0);
    // Has to run after the last alpha write, since it derives the texture's transparency from the
    // texels.
    texture.computeTransparency();
    material.addTexture(&texture);
  }
  // The material only borrows the texture, which is a member here, so it is detached before either
  // is destroyed.
  ~Texture() { material.clearTextures(); }
};

// Gives the result of updateTransparency for one polygon with these texture coordinates; the
// material has to be set before that call.
bool transparentOver(VagMaterial& m, std::initializer_list<VaTextureCoords> coords) {
  std::vector<std::unique_ptr<VagVertex>> owned;
  VtDArray<VagVertex*> vertices;
  for (size_t i = 0; i < coords.size(); ++i) {
    // Points (0, 0), (1, 1), (2, 4), (3, 9) lie on a parabola: none repeat and no three are in
    // line, so the polygon never degenerates, whatever its texture coordinates.
    owned.emplace_back(at(float(i), float(i * i), 0));
    vertices.append(owned.back().get());
  }
  VagTexturedPolygon p;
  p.setVertices(vertices);
  p.setTexCoords(VtDArray<VaTextureCoords>(coords));
  p.material = &m;
  p.updateTransparency();
  return p.transparent;
}

TEST(VagBodyGeometryTest, TexelTransparency) {
  const float inf = std::numeric_limits<float>::infinity();
  // Texel (3, 0) is transparent: outside the lower-left triangle of the
  // whole texture, though inside its rectangle.
  Texture corner({{3, 0}});
  // If the texture weren't seen to have alpha at all, the rows expecting false would pass for the
  // wrong reason.
  ASSERT_TRUE(corner.material.textureAlpha());
  struct Case {
    const char* what;
    std::initializer_list<VaTextureCoords> coords;
    bool transparent;
  };
  // Texel (3, 0) spans s from 0.75 to 1 and t from 0 to 0.25, with its centre at (0.875, 0.125).
  // The first triangle ends at s = 0.7 and misses it; the second holds points with t below s and
  // includes it. Coordinates 1.75 to 2 and -0.25 to 0 both wrap to 0.75 to 1.
  const Case cases[] = {
      {"the texel lies outside the triangle", {{0, 0}, {0, 1}, {0.7f, 1}}, false},
      {"the texel's centre inside", {{0, 0}, {1, 0}, {1, 1}}, true},
      {"coordinates beyond 1 wrap onto it", {{1.75f, 0}, {2, 0}, {2, 0.25f}, {1.75f, 0.25f}}, true},
      {"negative coordinates wrap too", {{-0.25f, 0}, {0, 0}, {0, 0.25f}, {-0.25f, 0.25f}}, true},
      {"huge coordinates decide by the whole texture", {{0, 0}, {1e9f, 0}, {1e9f, 1e9f}}, true},
      {"non-finite coordinates stay opaque", {{0, 0}, {inf, 0}, {0, 1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.transparent, transparentOver(corner.material, c.coords));
  }
  Texture opaque({});
  // The same huge coordinates as above, now over an opaque texture: the answer comes from the
  // texture, not from the size of the coordinates.
  EXPECT_FALSE(transparentOver(opaque.material, {{0, 0}, {1e9f, 0}, {1e9f, 1e9f}}));
  VagMaterial plain;
  EXPECT_FALSE(transparentOver(plain, {{0, 0}, {1, 0}, {1, 1}}));
}

// A textured strip A, B, C, D over the unit square: (A, B, C) covers the
// lower-left half of the texture, (C, B, D) the upper right.
VagTexturedTMesh* squareStrip(VagBody& body, VagMaterial& m) {
  // Texture coordinates equal x and y of the positions, so a texel's place in the texture is also
  // its place in the square.
  VtDArray<VagVertex*> vs{at(0, 0, 0), at(1, 0, 0), at(0, 1, 0), at(1, 1, 0)};
  // The vertices go into the body's list as well as the mesh; the mesh alone doesn't register them
  // with the body.
  for (VagVertex* v : vs) body.vertices.append(v);
  auto* mesh = new VagTexturedTMesh;
  mesh->setVertices(vs, VtDArray<int>{0, 0, 0, 0});
  mesh->setTexCoords(VtDArray<VaTextureCoords>{{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  mesh->material = &m;
  body.addElement(mesh);
  return mesh;
}

TEST(VagBodyGeometryTest, SplittingTransparentMeshes) {
  struct Case {
    const char* what;
    std::initializer_list<std::pair<int, int>> transparent;
    int elements;
    int meshTransparent;  // when the mesh stays
  };
  // A mesh whose triangles agree is kept and only gets its flag, 0 or 1. Texel (3, 3) has its
  // centre at (0.875, 0.875), beyond the diagonal s + t = 1, so only (C, B, D) is transparent; the
  // triangles disagree and the mesh gives way to two polygons. The -1 marks that there is no mesh
  // flag to check.
  const Case cases[] = {
      {"opaque texels", {}, 1, 0},
      {"every texel transparent",
       {{0, 0},
        {1, 0},
        {2, 0},
        {3, 0},
        {0, 1},
        {1, 1},
        {2, 1},
        {3, 1},
        {0, 2},
        {1, 2},
        {2, 2},
        {3, 2},
        {0, 3},
        {1, 3},
        {2, 3},
        {3, 3}},
       1,
       1},
      {"the upper right half transparent", {{3, 3}}, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Texture t(c.transparent);
    VagBody parent, body;
    parent.bodyId = 1;
    body.bodyId = 2;
    // mergeCoincidentVertices does nothing in a body without a parent, and the split row expects
    // shared vertices afterwards.
    body.parentBody = &parent;
    body.storedParentId = 1;
    VagTexturedTMesh* mesh = squareStrip(body, t.material);
    body.splitTransparentMeshes();
    ASSERT_EQ(c.elements, body.elementCount);
    if (c.meshTransparent >= 0) {
      EXPECT_EQ(mesh, body.elements[0]);
      EXPECT_EQ(c.meshTransparent, mesh->transparent);
      continue;
    }
    // The removed mesh's slot took the last triangle, (C, B, D).
    auto* b = static_cast<VagTexturedPolygon*>(body.elements[0]);
    // The list grew from mesh to mesh, a, b; removing slot 0 moved b there and left a in slot 1.
    auto* a = static_cast<VagTexturedPolygon*>(body.elements[1]);
    EXPECT_EQ(VAG_TEXTURED_POLYGON, a->kind);
    EXPECT_FALSE(a->transparent);
    EXPECT_TRUE(b->transparent);
    EXPECT_EQ(&t.material, b->material);
    // The triangles share their edge again, and nothing is left unused.
    EXPECT_EQ(a->vertices[1], b->vertices[1]);
    // Two separate triangles would need six vertices; sharing B and C brings them back to the
    // strip's four.
    EXPECT_EQ(4, body.vertices.count());
    EXPECT_TRUE(body.isValid());
  }
  // Without texture alpha the mesh is opaque at once.
  VagMaterial plain;
  VagBody body;
  VagTexturedTMesh* mesh = squareStrip(body, plain);
  // A stale flag, set so that the check below shows it being cleared and not merely left at its
  // default.
  mesh->transparent = 1;
  body.splitTransparentMeshes();
  EXPECT_EQ(0, mesh->transparent);
}

TEST(VagBodyGeometryTest, CopyingAndTexturingElements) {
  Seam source;
  source.left[1]->addEffect(new VagVertexFlexEffect(0.5f));
  VagBody target;
  VagBody targetParent;
  targetParent.bodyId = 5;
  target.bodyId = 6;
  target.parentBody = &targetParent;
  // Effects relative to the source body 2 and its parent 1: in another
  // body they follow those bodies by flex2 effects.
  Vag_BodyElement* copy = target.copyElement(*source.body.elements[0], 2, 1);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(VAG_POLYGON, copy->kind);
  EXPECT_EQ(&source.material, copy->material);
  EXPECT_EQ((std::vector<std::string>{"flex2 0.500000 -> 1", "flex2 0.500000 -> 2"}),
            effectsOf(*element(target, 0)->vertices[1]));
  // A vertex without effects belongs wholly to the source body, which is written out as weight 1
  // toward 2.
  EXPECT_EQ((std::vector<std::string>{"flex2 1.000000 -> 2"}), effectsOf(*element(target, 0)->vertices[0]));
  // Owned by the target and its parent: a flex effect again, and what stays
  // with the body itself is not written.
  VagBody other;
  other.bodyId = 7;
  other.parentBody = &targetParent;
  // Here 7 and 5 are the receiving body and its parent, so the ids match.
  Vag_BodyElement* own = other.copyElement(*source.body.elements[0], 7, 5);
  EXPECT_EQ((std::vector<std::string>{"flex 0.500000"}),
            effectsOf(*static_cast<VagPolygon*>(own)->vertices[1]));
  EXPECT_TRUE(effectsOf(*static_cast<VagPolygon*>(own)->vertices[0]).empty());
  // Copies put their vertices in vertexSet, so the lists are filled only after this call.
  other.finishVertices();
  target.finishVertices();
  ASSERT_EQ(3, target.vertices.count());

  VtCoordSystem shift;
  // Row 3 of the matrix holds the translation; a vertex at z = 0 therefore lands at z = 4.
  shift.m[3][2] = 4;
  Vag_BodyElement* moved = target.copyElement(*source.body.elements[1], 2, 1, &shift);
  EXPECT_EQ(4.0f, static_cast<VagPolygon*>(moved)->vertices[0]->z);

  auto* line = new VagLine;
  line->setVertices(VtDArray<VagVertex*>{source.left[0], source.left[1]});
  source.body.addElement(line);
  // Taken before the refused copy of a line, to show that a failed call leaves neither an element
  // nor vertices behind.
  const int before = target.elementCount, setBefore = target.vertexSet.count();
  EXPECT_EQ(nullptr, target.copyElement(*line, 2, 1));
  EXPECT_EQ(before, target.elementCount);
  EXPECT_EQ(setBefore, target.vertexSet.count());

  // Replaces the polygon in its slot and keeps the same vertex objects. Any pointer to the earlier
  // element should be considered replaced, so the result is used from here on.
  Vag_BodyElement* textured = source.body.makeElementTextured(0);
  ASSERT_EQ(VAG_TEXTURED_POLYGON, textured->kind);
  EXPECT_EQ(textured, source.body.elements[0]);
  auto* tp = static_cast<VagTexturedPolygon*>(textured);
  ASSERT_EQ(3, tp->texCoords.count());
  EXPECT_EQ(0.0f, tp->texCoords[2].s + tp->texCoords[2].t);
  EXPECT_EQ(source.left[0], tp->vertices[0]);
  // Set by hand, as the material has no texture to derive it from; the copy has to carry the flag
  // over.
  tp->transparent = true;
  auto* texturedCopy = static_cast<VagTexturedPolygon*>(target.copyElement(*tp, 2, 1));
  EXPECT_TRUE(texturedCopy->transparent);
  EXPECT_EQ(&source.material, texturedCopy->material);
  EXPECT_EQ(line, source.body.makeElementTextured(2));  // other kinds as they are
  // An index past the last element gives null instead of reading outside the array.
  EXPECT_EQ(nullptr, source.body.makeElementTextured(9));
}

// Removal has to update two lists, elements and opaqueElements, or drawing lists would keep an
// element the body has dropped.
TEST(VagBodyGeometryTest, RemovingElements) {
  Seam s;
  Vag_BodyElement* first = s.body.elements[0];
  Vag_BodyElement* second = s.body.elements[1];
  s.body.opaqueElements.append(first);
  s.body.opaqueElements.append(second);
  VagPolygon stranger;
  // The request names one element twice and one that isn't in the body. Both must be harmless: the
  // count falls by one only, and the stranger, a local object, is left alone.
  s.body.removeElements(VtDArray<Vag_BodyElement*>{first, &stranger, first});
  EXPECT_EQ(1, s.body.elementCount);
  EXPECT_EQ(second, s.body.elements[0]);
  ASSERT_EQ(1, s.body.opaqueElements.count());
  EXPECT_EQ(second, s.body.opaqueElements[0]);
}

}  // namespace
