// The graphic model container, its element indexers and model-wide operations.
#include "model/VaGraphicModelData.h"

#include <gtest/gtest.h>

#include "model/tests/ModelTestSupport.h"

namespace {

using namespace pvtest;
using VaGraphicModelDataTest = ModelTest;

// The model stores a copy of the local body, so the returned pointer is the model's own body, or
// null if the model refused it.
VaBody* addBody(VaGraphicModelData& m, int id, int parent, const char* name, float scale = 1) {
  VaBody b;
  b.setId(id);
  b.setParentId(parent);
  b.setName(name);
  b.setScale(scale);
  return m.addBody(b);
}

VaMaterial material(int id) {
  VaMaterial m;
  m.id = id;
  return m;
}

// A unit square in the plane z = 0; the first corner keeps its default position.
VtDArray<VaVertex> square() {
  VtDArray<VaVertex> v(4);
  v[1] = VaVertex(1, 0, 0);
  v[2] = VaVertex(1, 1, 0);
  v[3] = VaVertex(0, 1, 0);
  return v;
}

// The free id is the lowest one from 1 upwards that is not taken, not the highest plus one: 1, 2,
// 4 gives 3, and a lone 5 gives 1. Without materials the highest id is 0.
TEST_F(VaGraphicModelDataTest, FirstFreeMaterialId) {
  struct Case {
    std::vector<int> ids;
    int free, highest;
  };
  for (const Case& c : {Case{{1, 2, 4}, 3, 4}, Case{{1, 2, 3}, 4, 3}, Case{{5}, 1, 5}, Case{{}, 1, 0}}) {
    VaGraphicModelData m;
    for (int id : c.ids) m.addMaterial(material(id));
    EXPECT_EQ(m.firstFreeMaterialId(), c.free);
    EXPECT_EQ(m.highestMaterialId(), c.highest);
  }
}

TEST_F(VaGraphicModelDataTest, AddBody) {
  VaGraphicModelData m;
  m.addReferenceSystemZero();
  addBody(m, 1, 0, "a");
  addBody(m, 2, 1, "b");
  // The id is also the index in the table, so adding body 7 to three bodies stretches the table to
  // 8 entries and leaves slots 3 to 6 null. Code that walks the table has to expect null entries.
  VaBody* seven = addBody(m, 7, 1, "c");
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(m.bodies.count(), 8);
  for (int i = 3; i < 7; ++i) EXPECT_EQ(m.bodies[i], nullptr);
  EXPECT_EQ(seven->parent(), m.bodies[1]);
  EXPECT_EQ(m.bodies[1]->numChildren(), 2);

  // A parent id of -1 and one that names an empty slot are both accepted without a message; the
  // body simply stays unlinked.
  VaBody* orphan = addBody(m, 8, -1, "d");
  EXPECT_EQ(orphan->parent(), nullptr);
  VaBody* emptyParent = addBody(m, 9, 4, "e");
  EXPECT_EQ(emptyParent->parent(), nullptr);
  EXPECT_TRUE(chain().empty());

  struct Refused {
    int id;
    const char* message;
  };
  // The range includes both of its ends. A refused body changes nothing: the table keeps its 10
  // entries and body 7 is still the same object.
  for (const Refused& r : {Refused{-1, "Body id -1 is outside the range 0 to 100000."},
                           Refused{100001, "Body id 100001 is outside the range 0 to 100000."},
                           Refused{7, "The model already holds a body with id 7."}}) {
    VtGlobalExceptionHandler().clear();
    EXPECT_EQ(addBody(m, r.id, 0, "x"), nullptr);
    EXPECT_EQ(newestMessage(), r.message);
  }
  EXPECT_EQ(m.bodies.count(), 10);
  EXPECT_EQ(m.bodies[7], seven);

  VtGlobalExceptionHandler().clear();
  VaPolygon p;
  p.bodyId = 5;
  // Slot 5 exists but is empty, and 50 lies beyond the table. Both are refused, and the element
  // must not stay behind in the model's list either, where no body would refer to it.
  EXPECT_EQ(m.addPolygon(5, p), nullptr);
  EXPECT_EQ(m.addPolygon(50, p), nullptr);
  EXPECT_EQ(newestMessage(), "The model holds no body 50 for the element.");
  VaBone bone(5, 0, VtPoint(), VtPoint());
  EXPECT_FALSE(m.addBone(bone));
  EXPECT_EQ(m.polygons.count(), 0);
  EXPECT_EQ(m.bones.count(), 0);

  EXPECT_EQ(m.bodyByName("b"), m.bodies[2]);
  EXPECT_EQ(m.bodyByName("zz"), nullptr);
  std::set<VtStr> names;
  m.collectBodyNames(names);
  EXPECT_EQ(names.size(), 3u);  // a, b, c: the orphans hang below nothing
  // The names come from the bodies below body 0; its own name is not among them.
  EXPECT_FALSE(names.count("ReferenceSystemZero"));
}

TEST_F(VaGraphicModelDataTest, NewModelLooksUp) {
  // This model does not even have body 0, so the look-ups must cope with an empty table.
  VaGraphicModelData m;
  EXPECT_TRUE(m.isEmpty());
  EXPECT_EQ(m.bodyByName("a"), nullptr);
  std::set<VtStr> names;
  m.collectBodyNames(names);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(m.lengthUnit, "INCHES");
  EXPECT_EQ(m.angleUnit, "RADIANS");
  EXPECT_TRUE(m.combineVertexNormals);
}

// A model with every element kind, two bodies of scale 2.
void fillModel(VaGraphicModelData& m) {
  m.addReferenceSystemZero();
  addBody(m, 1, 0, "arm", 2);
  addBody(m, 2, 1, "hand", 2);
  VaMaterial skin = material(1);
  skin.name = "skin";
  skin.setAttribute(VaMatDiffuseAttr(1, 0, 0));
  m.addMaterial(skin);
  VaLight light;
  light.setPointLightDefaults();
  m.addLight(light);
  VaLightingModel lm;
  lm.setAttribute(VaLightAmbientAttr(0.2f, 0.2f, 0.2f));
  m.addLightingModel(lm);
  // Each body gets the same set, with two polygons, so the polygons of body 1 stand at indices 0
  // and 1 of the model's list and those of body 2 at 2 and 3.
  for (int body = 1; body <= 2; ++body) {
    VaPolygon p;
    p.bodyId = body;
    p.materialId = 1;
    p.setVertices(square());
    m.addPolygon(body, p);
    m.addPolygon(body, p);
    VaTexturedPolygon tp(p, VtDArray<VaTextureCoords>(4));
    m.addTexturedPolygon(body, tp);
    VaTMesh mesh;
    mesh.bodyId = body;
    mesh.vertices = square();
    // One swap flag for each of the four vertices of the strip.
    mesh.swapFlags.setCount(4, 0);
    m.addTMesh(body, mesh);
    VaTexturedTMesh tmesh;
    // Assigning through the base class copies just the mesh part; the texture coordinates, one for
    // each vertex, are set separately.
    static_cast<VaTMesh&>(tmesh) = mesh;
    tmesh.setTextureCoords(VtDArray<VaTextureCoords>(4));
    m.addTexturedTMesh(body, tmesh);
    VaLine line;
    line.bodyId = body;
    line.setVertices(square());
    m.addLine(body, line);
    m.addBone(VaBone(body, 1, VtPoint(), VtPoint(0, 0, 1)));
    auto* f = new VaFlexiblePolygon;
    f->bodyId = body;
    f->vertices.setCount(3);
    // The flexible polygon is put by hand into both lists, the model's and the body's, which have
    // to agree.
    m.flexiblePolygons.append(f);
    m.bodies[body]->addFlexiblePolygon(f);
  }
  auto* muscle = new VaMuscle;
  muscle->name = "biceps";
  muscle->bodyIds.append(1);
  m.muscles.append(muscle);
  VaMDSliderGroup g;
  g.name = "face";
  m.sliderGroups.append(new VaMDSliderGroup(g));
}

// Elements must be new objects in the same order, and the bodies' lists must point at the copied
// elements instead of those of the source.
TEST_F(VaGraphicModelDataTest, CopyMatchesSourceKindByKind) {
  VaGraphicModelData source;
  fillModel(source);
  ASSERT_TRUE(chain().empty());
  VaGraphicModelData copy(source);
  EXPECT_EQ(copy.polygons.count(), source.polygons.count());
  EXPECT_EQ(copy.texturedPolygons.count(), source.texturedPolygons.count());
  EXPECT_EQ(copy.flexiblePolygons.count(), source.flexiblePolygons.count());
  EXPECT_EQ(copy.tMeshes.count(), source.tMeshes.count());
  EXPECT_EQ(copy.texturedTMeshes.count(), source.texturedTMeshes.count());
  EXPECT_EQ(copy.lines.count(), source.lines.count());
  EXPECT_EQ(copy.bones.count(), source.bones.count());
  EXPECT_EQ(copy.muscles.count(), 1);
  EXPECT_EQ(copy.materials.count(), 1);
  EXPECT_EQ(copy.lights.count(), 1);
  EXPECT_EQ(copy.lightingModels.count(), 1);
  EXPECT_EQ(copy.sliderGroups.count(), 1);
  for (int i = 0; i < source.polygons.count(); ++i) {
    EXPECT_NE(copy.polygons[i], source.polygons[i]);
    EXPECT_EQ(copy.polygons[i]->bodyId, source.polygons[i]->bodyId);
  }
  for (int id = 1; id <= 2; ++id) {
    const VaBody* s = source.bodies[id];
    const VaBody* c = copy.bodies[id];
    EXPECT_EQ(c->scale(), 2);
    EXPECT_EQ(c->parentId(), s->parentId());
    EXPECT_EQ(c->polygons.count(), s->polygons.count());
    EXPECT_EQ(c->texturedPolygons.count(), s->texturedPolygons.count());
    EXPECT_EQ(c->flexiblePolygons.count(), s->flexiblePolygons.count());
    EXPECT_EQ(c->tMeshes.count(), s->tMeshes.count());
    EXPECT_EQ(c->texturedTMeshes.count(), s->texturedTMeshes.count());
    EXPECT_EQ(c->lines.count(), 1);
    EXPECT_EQ(c->bones.count(), 1);
    // The second polygon of body id sits at 2 * id - 1 in the model's list: index 1 for body 1 and
    // index 3 for body 2. This ties the body's list to the model's list within the copy.
    EXPECT_EQ(c->polygons[1], copy.polygons[2 * id - 1]);
  }
  EXPECT_EQ(copy.bodies[2]->parent(), copy.bodies[1]);
  EXPECT_EQ(copy.bodies[0]->child(0), copy.bodies[1]);
  // The attributes set on the light have to be copied along with it.
  EXPECT_NE(static_cast<VaLight*>(*copy.lights.at(0))->attenuationAttr(), nullptr);
}

// Copy construction takes over the units and the length scale, while assignment brings the
// elements and leaves the target its own units.
TEST_F(VaGraphicModelDataTest, UnitsFollowConstructionNotAssignment) {
  VaGraphicModelData source;
  fillModel(source);
  source.lengthUnit = "METERS";
  source.angleUnit = "DEGREES";
  source.lengthScale = 2;
  VaGraphicModelData constructed(source);
  EXPECT_EQ(constructed.lengthUnit, "METERS");
  EXPECT_EQ(constructed.lengthScale, 2);
  VaGraphicModelData assigned;
  assigned = source;
  EXPECT_EQ(assigned.lengthUnit, "INCHES");
  EXPECT_EQ(assigned.angleUnit, "RADIANS");
  EXPECT_EQ(assigned.polygons.count(), source.polygons.count());

  VaGraphicModelData& self = source;
  VaPolygon* first = source.polygons[0];
  // Assigning a model to itself must not clear it first: the polygon has to remain the same
  // object, not merely an equal one.
  source = self;
  EXPECT_EQ(source.polygons[0], first);
  EXPECT_EQ(source.lengthUnit, "METERS");

  // Assigning an empty model drops all the contents, bodies as well as elements.
  source = VaGraphicModelData();
  EXPECT_TRUE(source.isEmpty());
  EXPECT_EQ(source.polygons.count(), 0);
}

TEST_F(VaGraphicModelDataTest, LookUps) {
  VaGraphicModelData m;
  fillModel(m);
  EXPECT_EQ(m.materialByName("skin")->id, 1);
  EXPECT_EQ(m.materialById(2), nullptr);
  VaMaterial red;
  red.setAttribute(VaMatDiffuseAttr(1, 0, 0));
  // The unnamed material is found by its equal attributes, although the stored one is called skin.
  EXPECT_EQ(m.findEqualMaterialId(red, true), 1);
  // 0 stands for no match, which cannot be confused with the ids used here, as they start at 1.
  EXPECT_EQ(m.findEqualMaterialId(VaMaterial(), false), 0);
  EXPECT_EQ(m.findSliderGroup("face"), *m.sliderGroups.at(0));
  m.removeSliderGroup("face");
  EXPECT_EQ(m.sliderGroups.count(), 0);
  // Body 0 is not counted here, whereas the table copied below does count it and reports 3.
  EXPECT_EQ(m.numBodies(), 2);
  // For each body that is two polygons, a textured polygon, a mesh and a textured mesh of 4
  // vertices, plus a line of 4: 24, and 48 for both.
  EXPECT_EQ(m.numVertices(), 2 * (4 * 5 + 4));  // polygons, meshes, lines; not flexible polygons

  VaBodyObjTable table;
  m.copyBodyObjects(table);
  ASSERT_EQ(table.numBodies, 3);
  EXPECT_EQ(table.bodies[2]->parent(), table.bodies[1]);
}

TEST_F(VaGraphicModelDataTest, StripWalker) {
  struct Case {
    int swapVertex;  // -1: none
    std::vector<std::array<int, 3>> triangles;
  };
  // Six vertices make four triangles. Without a swap the step after 0, 1, 2 drops vertex 0 and
  // gives 2, 1, 3, with the order turned on alternate triangles so that they all face the same
  // way. A flag on vertex 2 keeps vertex 0 and drops vertex 1 instead, which gives 0, 2, 3.
  const Case cases[] = {
      {-1, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}}},
      {2, {{0, 1, 2}, {0, 2, 3}, {3, 2, 4}, {3, 4, 5}}},
  };
  for (const Case& c : cases) {
    VaTMesh mesh;
    mesh.vertices.setCount(6);
    mesh.swapFlags.setCount(6, 0);
    if (c.swapVertex >= 0) mesh.swapFlags[c.swapVertex] = 1;
    VaTMeshStripWalker walker(mesh);
    std::vector<std::array<int, 3>> got;
    // nextVertex is the index of the vertex that the following call will use, so the loop has to
    // test it before calling next.
    while (walker.nextVertex() < mesh.vertices.count()) {
      std::array<int, 3> t;
      walker.next(t.data());
      got.push_back(t);
    }
    EXPECT_EQ(got, c.triangles);
  }
}

// Positions are compared exactly, without a tolerance: a z one float step above 3 is already
// another vertex. An unknown position gives -1.
TEST_F(VaGraphicModelDataTest, VertexIndexMapIsExact) {
  VaVertexIndexMap map;
  map[VtPoint(1, 2, 3)] = 0;
  map[VtPoint(0, 5, 5)] = 1;
  EXPECT_EQ(map.numberOf(VtPoint(1, 2, 3)), 0);
  EXPECT_EQ(map.numberOf(VtPoint(0, 5, 5)), 1);
  EXPECT_EQ(map.numberOf(VtPoint(1, 2, std::nextafter(3.0f, 4.0f))), -1);
  EXPECT_EQ(map.numberOf(VtPoint(9, 9, 9)), -1);
  // The x values decide before y and z are looked at, so 0, 9, 9 comes before 1, 0, 0. Equal
  // points are not less than each other, as a strict ordering requires.
  EXPECT_TRUE(VaVertexPositionLess(VtPoint(0, 9, 9), VtPoint(1, 0, 0)));
  EXPECT_FALSE(VaVertexPositionLess(VtPoint(1, 2, 3), VtPoint(1, 2, 3)));
}

// Records every setIndex call.
class RecordingIndexer : public VaElementSearchIndexer<VaPolygon> {
 public:
  using VaElementSearchIndexer::VaElementSearchIndexer;
  // Just notes the call and updates nothing, so the test sees exactly which moves the model
  // reports.
  void setIndex(const VaPolygon* e, int position) override { calls.push_back({e, position}); }
  std::vector<std::pair<const VaPolygon*, int>> calls;
};

TEST_F(VaGraphicModelDataTest, RemovingPolygonsThroughIndexers) {
  VaGraphicModelData m;
  m.addReferenceSystemZero();
  addBody(m, 1, 0, "a");
  VaPolygon p;
  p.bodyId = 1;
  for (int i = 0; i < 3; ++i) m.addPolygon(1, p);
  VaPolygon* third = m.polygons[2];
  RecordingIndexer indexer(m.polygons);
  // The last polygon of the model's list moves into the gap. The third goes from index 2 to 0, and
  // the indexer has to be told so, or its later answers would be wrong.
  m.removeBodyPolygon(1, 0, &indexer);
  ASSERT_EQ(m.polygons.count(), 2);
  EXPECT_EQ(m.polygons[0], third);
  ASSERT_EQ(indexer.calls.size(), 1u);
  EXPECT_EQ(indexer.calls[0], std::make_pair(static_cast<const VaPolygon*>(third), 0));
  EXPECT_EQ(m.bodies[1]->polygons.count(), 2);

  indexer.calls.clear();
  VaPolygon* last = m.polygons[1];
  // The polygon to remove is given by its place in the body's list, not in the model's, hence the
  // look-up. It is last in the model's list, so nothing moves and the indexer gets no call.
  m.removeBodyPolygon(1, m.bodies[1]->polygons.indexOf(last), &indexer);
  EXPECT_TRUE(indexer.calls.empty());
  EXPECT_EQ(m.polygons.count(), 1);

  // Built after the removals above because those were reported to the other indexer; made earlier,
  // this one would still hold the old positions.
  VaElementMapIndexer<VaPolygon> map(m.polygons);
  EXPECT_EQ(map.indexOf(third), 0);
  // The model stored copies of p, so p itself is unknown to the indexer.
  EXPECT_EQ(map.indexOf(&p), -1);
  m.removeBodyPolygon(1, 0, &map);
  EXPECT_EQ(m.polygons.count(), 0);
  EXPECT_EQ(m.bodies[1]->polygons.count(), 0);
}

TEST_F(VaGraphicModelDataTest, BodyStructureOperations) {
  VaGraphicModelData m;
  m.addReferenceSystemZero();
  addBody(m, 1, 0, "a");
  addBody(m, 2, 7, "b");
  // Clearing the parent links leaves the parent ids alone, and the next step restores the links
  // from those ids. Body 2 names parent 7, which does not exist, and stays without a parent.
  for (VaBody* b : m.bodies) b->setParent(nullptr);
  m._linkParents();
  EXPECT_EQ(m.bodies[1]->parent(), m.bodies[0]);
  EXPECT_EQ(m.bodies[2]->parent(), nullptr);
  EXPECT_EQ(m.bodies[0]->parent(), nullptr);

  VaGraphicModelData tree;
  tree.addReferenceSystemZero();
  addBody(tree, 1, 0, "A");
  addBody(tree, 2, 0, "B");
  addBody(tree, 3, 1, "A1");
  addBody(tree, 4, 1, "A2");
  // Leaves come out depth first with children in order, so both children of A stand before B
  // although B has a lower id than they do.
  VtList<VaBody*> leaves;
  tree.collectLeafBodies(leaves);
  ASSERT_EQ(leaves.count(), 3);
  EXPECT_EQ((*leaves.at(0))->name(), "A1");
  EXPECT_EQ((*leaves.at(1))->name(), "A2");
  EXPECT_EQ((*leaves.at(2))->name(), "B");

  // The two bodies trade table slots as well as ids, and parent ids follow: A1 moves to slot 1,
  // and its parent id becomes 3 because that is now the id of A.
  tree.swapBodyIds(1, 3);
  EXPECT_EQ(tree.bodies[3]->name(), "A");
  EXPECT_EQ(tree.bodies[1]->name(), "A1");
  EXPECT_EQ(tree.bodies[1]->parentId(), 3);

  VtCoordSystem m1;
  VaMultiplyToRoot(m1, tree.bodies[0]);
  EXPECT_EQ(m1, VtCoordSystem());
  tree.bodies[2]->coordSystemRef().m[3][0] = 4;
  // Body 2 hangs directly below body 0, which adds nothing here, so the product is the body's own
  // coordinate system.
  VaMultiplyToRoot(m1, tree.bodies[2]);
  EXPECT_EQ(m1, tree.bodies[2]->coordSystem());

  // The target is indexed by body id and needs a slot for each id moved; five slots cover ids 0 to
  // 4.
  VtDArray<VaBody*> other(5, nullptr);
  VaBody* a = tree.bodies[3];
  // A body takes its children along. Each lands in the slot of its own id, and the slot it came
  // from becomes null, so one table at a time holds it.
  VaMoveBodySubtree(tree.bodies, other, a);
  EXPECT_EQ(other[3], a);
  EXPECT_EQ(tree.bodies[3], nullptr);
  EXPECT_EQ(other[1], a->child(0));
  EXPECT_EQ(tree.bodies[1], nullptr);
  // Back, so that the model deletes them.
  VaMoveBodySubtree(other, tree.bodies, a);
}

TEST_F(VaGraphicModelDataTest, RemapMaterialIds) {
  VaGraphicModelData m;
  m.addReferenceSystemZero();
  addBody(m, 1, 0, "a");
  VaPolygon two, three;
  two.bodyId = three.bodyId = 1;
  two.materialId = 2;
  three.materialId = 3;
  m.addPolygon(1, two);
  m.addPolygon(1, three);
  auto* f = new VaFlexiblePolygon;
  f->bodyId = 1;
  f->materialId = 2;
  m.flexiblePolygons.append(f);
  m.bodies[1]->addFlexiblePolygon(f);
  // Starting at body 0, the remapping reaches the polygons of body 1 below it. Ids without an
  // entry stay as they are, so 3 remains 3, and the flexible polygon keeps 2 although 2 is in the
  // map.
  VaRemapMaterialIds(m.bodies[0], {{2, 5}});
  EXPECT_EQ(m.polygons[0]->materialId, 5);
  EXPECT_EQ(m.polygons[1]->materialId, 3);
  EXPECT_EQ(f->materialId, 2);
}

TEST_F(VaGraphicModelDataTest, RemoveFlex2EffectsOutsideWalksTheSubtree) {
  VaGraphicModelData m;
  m.addReferenceSystemZero();
  addBody(m, 1, 0, "a");
  addBody(m, 2, 1, "b");
  VaPolygon p;
  p.bodyId = 2;
  VtDArray<VaVertex> v(1);
  // One effect refers to body 9, outside the permitted set, and the other to body 1, inside it, so
  // exactly one of them has to go.
  v[0].addEffect(new VaVertexFlex2Effect(0.5f, 9));
  v[0].addEffect(new VaVertexFlex2Effect(0.5f, 1));
  p.setVertices(v);
  m.addPolygon(2, p);
  // The polygon belongs to body 2, so calling this on body 1 shows that the bodies below are
  // covered. The result tells whether anything was removed, which is why the same call returns
  // false the second time.
  EXPECT_TRUE(m.bodies[1]->removeFlex2EffectsOutside({1, 2}));
  EXPECT_EQ(m.polygons[0]->vertices[0].effects.count(), 1);
  EXPECT_FALSE(m.bodies[1]->removeFlex2EffectsOutside({1, 2}));
}

}  // namespace
