// Editing operations, vertex visitors, bones from the hierarchy and the
// default materials.
#include <gtest/gtest.h>

#include "model/VaGraphicModelData.h"
#include "model/VaModelVisitors.h"
#include "model/tests/ModelTestSupport.h"

namespace {

using namespace pvtest;
using VaGraphicModelEditTest = ModelTest;

// Bodies go in by value; the returned pointer is the model's own object, which the tests compare
// with the slot in m.bodies. The position is relative to the parent, not to the model.
VaBody* addBody(VaGraphicModelData& m, int id, int parent, const char* name, VtPoint at = VtPoint()) {
  VaBody b;
  b.setId(id);
  b.setParentId(parent);
  b.setName(name);
  b.coordSystemRef().setTranslation(at);
  return m.addBody(b);
}

// Sets the body id on the polygon itself, apart from the id later given to addPolygon, so callers
// pass the same body twice. It is returned by value so that a test can put effects on its vertices
// before the model gets it.
VaPolygon polygon(int body, int material, std::initializer_list<VtPoint> points) {
  VaPolygon p;
  p.bodyId = body;
  p.materialId = material;
  VtDArray<VaVertex> v;
  for (const VtPoint& q : points) v.append(VaVertex(q));
  p.setVertices(v);
  return p;
}

// Corners run round the square in order, so a fan from corner 0 splits it along the diagonal from
// corner 0 to corner 2.
const VtPoint kSquare[4] = {VtPoint(0, 0, 0), VtPoint(1, 0, 0), VtPoint(1, 1, 0), VtPoint(0, 1, 0)};

// Keeps just the position of each vertex; effects are dropped, so tests that care about them look
// at the polygon itself.
std::vector<VtPoint> positions(const VaPolygon& p) {
  std::vector<VtPoint> out;
  for (const VaVertex& v : p.vertices) out.push_back(v);
  return out;
}

// The length check comes first because the loop indexes a by the length of b; without it a shorter
// a would be read past its end.
bool same(const std::vector<VtPoint>& a, std::initializer_list<VtPoint> b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  for (const VtPoint& p : b)
    if (!VaSamePosition(a[i++], p)) return false;
  return true;
}

// Each polygon is cut into triangles that share its first vertex. Degenerate ones are left out for
// plain polygons but kept for flexible ones, so the same four points give one triangle in the
// first family and two in the second.
TEST_F(VaGraphicModelEditTest, TriangulateFans) {
  VaGraphicModelData m;
  m.addReferenceSystemZero();
  addBody(m, 1, 0, "a");
  m.addPolygon(1, polygon(1, 2, {kSquare[0], kSquare[1], kSquare[2], kSquare[3]}));
  m.addPolygon(1, polygon(1, 2, {kSquare[0], kSquare[1], kSquare[2]}));
  // A fan triangle on a line: (0,0,0), (1,0,0), (2,0,0).
  m.addPolygon(1, polygon(1, 2, {VtPoint(0, 0, 0), VtPoint(1, 0, 0), VtPoint(2, 0, 0), VtPoint(2, 1, 0)}));
  auto* flex = new VaFlexiblePolygon;
  flex->bodyId = 1;
  flex->otherBodyId = 3;
  for (VtPoint p : {VtPoint(0, 0, 0), VtPoint(1, 0, 0), VtPoint(2, 0, 0), VtPoint(2, 1, 0)}) {
    VaFlexibleVertex v;
    v.setPosition(p);
    v.mode = 4;
    flex->vertices.append(v);
  }
  // The flexible polygon is entered by hand in both the model's list and the body's list. Both
  // hold the same pointer, and triangulation has to replace it in both.
  m.flexiblePolygons.append(flex);
  m.bodies[1]->addFlexiblePolygon(flex);

  m.triangulateBody(m.bodies[1]);
  // Leaving out a degenerate triangle is normal, so it must not leave a message.
  EXPECT_TRUE(chain().empty());
  const VaBody& b = *m.bodies[1];
  // The square gives 2 triangles, the triangle stays 1, and the last polygon gives 1 because its
  // fan triangle of points 0, 1 and 2 has no area: 2 + 1 + 1 = 4. The results keep the order of
  // the polygons they came from.
  ASSERT_EQ(b.polygons.count(), 4);
  EXPECT_TRUE(same(positions(*b.polygons[0]), {kSquare[0], kSquare[1], kSquare[2]}));
  EXPECT_TRUE(same(positions(*b.polygons[1]), {kSquare[0], kSquare[2], kSquare[3]}));
  EXPECT_TRUE(same(positions(*b.polygons[2]), {kSquare[0], kSquare[1], kSquare[2]}));
  EXPECT_TRUE(same(positions(*b.polygons[3]), {VtPoint(0, 0, 0), VtPoint(2, 0, 0), VtPoint(2, 1, 0)}));
  EXPECT_EQ(b.polygons[3]->materialId, 2);
  // The model's list must match the body's list; a larger count here would mean the uncut polygons
  // were still listed.
  EXPECT_EQ(m.polygons.count(), 4);
  ASSERT_EQ(b.flexiblePolygons.count(), 2);  // the collinear one stays
  EXPECT_EQ(b.flexiblePolygons[0]->otherBodyId, 3);
  // Per-vertex data has to travel with the corner, not just the position.
  EXPECT_EQ(b.flexiblePolygons[0]->vertices[1].mode, 4);
  EXPECT_EQ(m.flexiblePolygons.count(), 2);
}

TEST_F(VaGraphicModelEditTest, ChangeBodyId) {
  VaGraphicModelData m;
  m.addReferenceSystemZero();
  addBody(m, 1, 0, "a");
  // Slots are indexed by body id, so id 5 leaves slots 2 to 4 empty and m.bodies six long.
  VaBody* high = addBody(m, 5, 1, "b");
  VaTMesh mesh;
  mesh.bodyId = 5;
  mesh.vertices.setCount(1);
  mesh.vertices[0].addEffect(new VaVertexFlex2Effect(0.5f, 5));
  m.addTMesh(5, mesh);
  // This polygon belongs to body 1 but flexes to body 5. Renumbering must therefore search the
  // vertices of all bodies, not just the elements of the body whose id changes.
  VaPolygon elsewhere = polygon(1, 0, {kSquare[0]});
  elsewhere.vertices[0].addEffect(new VaVertexFlex2Effect(0.5f, 5));
  m.addPolygon(1, elsewhere);
  auto* muscle = new VaMuscle;
  muscle->bodyIds.append(5);
  m.muscles.append(muscle);

  ASSERT_TRUE(m.changeBodyId(high, 3));
  // Moving body 5 to slot 3 leaves slots 4 and 5 empty at the end, and they are trimmed: slots 0
  // to 3 remain, with slot 2 still null.
  EXPECT_EQ(m.bodies.count(), 4);
  // The body object itself moves to the new slot, so pointers held by callers stay valid.
  EXPECT_EQ(m.bodies[3], high);
  EXPECT_EQ(m.tMeshes[0]->bodyId, 3);
  EXPECT_EQ(static_cast<VaVertexFlex2Effect*>(m.polygons[0]->vertices[0].effects[0])->bodyId, 3);
  EXPECT_TRUE(muscle->hasBody(3));

  struct Refused {
    int id;
    const char* message;
  };
  for (const Refused& r : {Refused{1, "The model already holds a body with id 1."},
                           Refused{-2, "Body id -2 is outside the range 0 to 100000."},
                           Refused{100001, "Body id 100001 is outside the range 0 to 100000."}}) {
    // Clearing makes sure the message checked below comes from this attempt and not from the
    // previous one.
    VtGlobalExceptionHandler().clear();
    EXPECT_FALSE(m.changeBodyId(high, r.id));
    EXPECT_EQ(newestMessage(), r.message);
    // A refusal must come before any change: the body keeps its slot and id, and the body holding
    // the wanted id is untouched.
    EXPECT_EQ(m.bodies[3], high);
    EXPECT_EQ(high->id(), 3);
    EXPECT_EQ(m.bodies[1]->name(), "a");
  }
  EXPECT_FALSE(m.changeBodyId(2, 7));  // an empty slot: nothing happens
}

// Removing a body takes its elements along, hands its children to its parent and strips vertex
// effects elsewhere that name it. Body 3 therefore gets one element of several kinds, two children
// and a vertex of another body flexing to it.
TEST_F(VaGraphicModelEditTest, RemoveBody) {
  VaGraphicModelData m;
  m.addReferenceSystemZero();
  addBody(m, 1, 0, "parent");
  addBody(m, 2, 1, "earlier");
  addBody(m, 3, 1, "doomed");
  addBody(m, 4, 3, "c1");
  addBody(m, 5, 3, "c2");
  m.addPolygon(3, polygon(3, 0, {kSquare[0], kSquare[1], kSquare[2]}));
  VaTexturedPolygon tp(polygon(3, 0, {kSquare[0]}), VtDArray<VaTextureCoords>(1));
  m.addTexturedPolygon(3, tp);
  VaTMesh mesh;
  mesh.bodyId = 3;
  m.addTMesh(3, mesh);
  VaLine line;
  line.bodyId = 3;
  m.addLine(3, line);
  m.addBone(VaBone(3, 0, VtPoint(), VtPoint(0, 0, 1)));
  VaPolygon flexing = polygon(4, 0, {kSquare[0], kSquare[1], kSquare[2]});
  // One vertex flexes to the doomed body and to a surviving one, to show that effects are dropped
  // one by one and not with the whole vertex list.
  flexing.vertices[0].addEffect(new VaVertexFlex2Effect(0.5f, 3));
  flexing.vertices[0].addEffect(new VaVertexFlex2Effect(0.5f, 1));
  m.addPolygon(4, flexing);

  ASSERT_TRUE(m.removeBody(m.bodies[3]));
  // The slot stays as a null entry because bodies 4 and 5 lie above it; closing the gap would
  // break indexing by id.
  EXPECT_EQ(m.bodies[3], nullptr);
  const VaBody* parent = m.bodies[1];
  // Orphaned children are appended after the parent's existing ones in their old order, so the
  // count is 1 + 2 = 3.
  ASSERT_EQ(parent->numChildren(), 3);
  EXPECT_EQ(parent->child(0)->name(), "earlier");
  EXPECT_EQ(parent->child(1)->name(), "c1");
  EXPECT_EQ(parent->child(2)->name(), "c2");
  EXPECT_EQ(m.bodies[4]->parentId(), 1);
  EXPECT_EQ(m.bodies[4]->parent(), parent);
  // Two polygons were added; the one on body 3 is gone and the one on body 4 stays, as its body
  // was only reparented.
  EXPECT_EQ(m.polygons.count(), 1);
  EXPECT_EQ(m.texturedPolygons.count(), 0);
  EXPECT_EQ(m.tMeshes.count(), 0);
  EXPECT_EQ(m.lines.count(), 0);
  EXPECT_EQ(m.bones.count(), 0);
  ASSERT_EQ(m.polygons[0]->vertices[0].effects.count(), 1);
  EXPECT_EQ(static_cast<VaVertexFlex2Effect*>(m.polygons[0]->vertices[0].effects[0])->bodyId, 1);
  VaGraphicModelData copy(m);
  EXPECT_EQ(copy.polygons.count(), 1);

  // The reference body has no parent to take over its children, so it is refused.
  EXPECT_FALSE(m.removeBody(m.bodies[0]));
  EXPECT_EQ(newestMessage(), "Body 0 has no parent and cannot be removed.");
  EXPECT_NE(m.bodies[0], nullptr);

  // The highest slot goes with its body.
  ASSERT_TRUE(m.removeBody(m.bodies[5]));
  // Six slots become five. The null slot 3 remains, since body 4 is still above it.
  EXPECT_EQ(m.bodies.count(), 5);
}

TEST_F(VaGraphicModelEditTest, DeleteUnreferencedMaterials) {
  struct Case {
    std::vector<int> listed;  // material ids in list order
    std::vector<int> used;
    bool renumber;
    std::vector<int> wantIds;   // list order afterwards
    std::vector<int> wantUsed;  // the elements' ids afterwards
  };
  // In the first row material 1 is unused, so 2 and 3 become 1 and 2. In the third row 2 goes and
  // 3 becomes 2, with the list order kept. In the last row nothing is deleted, so the gap between
  // 1 and 3 stays even though renumbering is asked for.
  const Case cases[] = {
      {{1, 2, 3}, {2, 3}, true, {1, 2}, {1, 2}},
      {{1, 2, 3}, {2, 3}, false, {2, 3}, {2, 3}},
      {{3, 2, 1}, {3, 1}, true, {2, 1}, {2, 1}},
      {{3, 1}, {3, 1}, true, {3, 1}, {3, 1}},
  };
  for (const Case& c : cases) {
    VaGraphicModelData m;
    m.addReferenceSystemZero();
    addBody(m, 1, 0, "a");
    for (int id : c.listed) {
      VaMaterial mat;
      mat.id = id;
      m.addMaterial(mat);
    }
    for (int id : c.used) m.addPolygon(1, polygon(1, id, {kSquare[0]}));
    m.deleteUnreferencedMaterials(c.renumber);
    std::vector<int> ids, used;
    // The range is walked by advancing its own front: begin() is moved on by next() until it meets
    // end(). item() yields the address of the stored pointer, hence the second dereference.
    for (VtDLListReadRange r(m.materials); r.begin() != r.end(); r.begin().next())
      ids.push_back((*VtList<VaMaterial*>::item(r.begin()))->id);
    for (VaPolygon* p : m.polygons) used.push_back(p->materialId);
    EXPECT_EQ(ids, c.wantIds);
    EXPECT_EQ(used, c.wantUsed);
  }
}

TEST_F(VaGraphicModelEditTest, MoveSubtreeIntoEmptyModel) {
  VaGraphicModelData m;
  m.addReferenceSystemZero();
  addBody(m, 1, 0, "torso", VtPoint(1, 0, 0));
  addBody(m, 2, 1, "arm", VtPoint(0, 2, 0));
  addBody(m, 3, 2, "hand");
  VaMaterial skin;
  skin.id = 4;
  skin.name = "skin";
  m.addMaterial(skin);
  VaMaterial unused;
  unused.id = 5;
  unused.name = "line_only";
  m.addMaterial(unused);
  VaPolygon p = polygon(3, 4, {kSquare[0], kSquare[1], kSquare[2]});
  // Body 1 stays behind and body 2 moves, so of these two effects the first loses its target and
  // the second keeps it.
  p.vertices[0].addEffect(new VaVertexFlex2Effect(0.5f, 1));
  p.vertices[1].addEffect(new VaVertexFlex2Effect(0.5f, 2));
  m.addPolygon(3, p);
  VaLine line;
  line.bodyId = 2;
  line.materialId = 5;
  m.addLine(2, line);

  VaGraphicModelData target;
  ASSERT_TRUE(m.moveSubtreeTo(target, 2, true));
  // Dropping the effect is reported as a warning, while the move itself still succeeds.
  EXPECT_EQ(chain(), std::vector<std::string>{
                         "W Removed invalid vertex effects that were flexing to bodies that do not exist."});
  // The target started without any body, so the move had to create the reference body as the new
  // parent.
  ASSERT_NE(target.bodies[0], nullptr);
  // Bodies keep their ids 2 and 3, so the four slots are the reference body, an empty slot 1 and
  // the two moved bodies.
  ASSERT_EQ(target.bodies.count(), 4);
  EXPECT_EQ(target.bodies[2]->parent(), target.bodies[0]);
  EXPECT_EQ(target.bodies[2]->parentId(), 0);
  EXPECT_EQ(target.bodies[3]->parent(), target.bodies[2]);
  // The arm sat at (0,2,0) below a torso at (1,0,0). Hung directly on the reference body it needs
  // the sum, (1,2,0), to stay where it was.
  EXPECT_EQ(target.bodies[2]->coordSystem().getTranslation().x, 1);  // placement kept
  EXPECT_EQ(target.bodies[2]->coordSystem().getTranslation().y, 2);
  EXPECT_EQ(m.bodies[2], nullptr);
  EXPECT_EQ(m.bodies[1]->numChildren(), 0);
  EXPECT_EQ(target.polygons.count(), 1);
  EXPECT_EQ(target.lines.count(), 1);
  EXPECT_EQ(m.polygons.count(), 0);
  EXPECT_EQ(target.materials.count(), 1);  // a line's material is not collected
  EXPECT_EQ(target.materialById(4)->name, "skin");
  EXPECT_EQ(target.polygons[0]->vertices[0].effects.count(), 0);
  EXPECT_EQ(target.polygons[0]->vertices[1].effects.count(), 1);
}

TEST_F(VaGraphicModelEditTest, MoveSubtreeRefusesCollisions) {
  // Each block builds a fresh source, since a successful move changes it and would spoil the next
  // block.
  auto source = [](VaGraphicModelData& m) {
    m.addReferenceSystemZero();
    addBody(m, 1, 0, "a");
    VaMaterial mat;
    mat.id = 2;
    mat.name = "red";
    m.addMaterial(mat);
    m.addPolygon(1, polygon(1, 2, {kSquare[0]}));
  };
  {
    VaGraphicModelData m, target;
    source(m);
    target.addReferenceSystemZero();
    addBody(target, 1, 0, "taken");
    EXPECT_FALSE(m.moveSubtreeTo(target, 1, false));
    EXPECT_EQ(newestMessage(), "The target model already holds a body with id 1.");
    EXPECT_NE(m.bodies[1], nullptr);
  }
  {
    VaGraphicModelData m, target;
    source(m);
    VaMaterial other;
    other.id = 2;
    other.name = "blue";
    target.addMaterial(other);
    EXPECT_FALSE(m.moveSubtreeTo(target, 1, false));
    EXPECT_EQ(newestMessage(), "The target model already holds a material with id 2.");
    // The target counts as empty although a material was added above, so isEmpty says nothing
    // about materials; here it shows that no body or element slipped in before the refusal.
    EXPECT_TRUE(target.isEmpty());
  }
  {
    VaGraphicModelData m, target;
    source(m);
    VaMaterial same;
    same.id = 7;
    same.name = "red";
    target.addMaterial(same);
    EXPECT_TRUE(m.moveSubtreeTo(target, 1, false));
    // Materials are matched by name: the source's "red" with id 2 becomes the target's "red" with
    // id 7, and the moved polygon is renumbered instead of a second "red" being added.
    EXPECT_EQ(target.polygons[0]->materialId, 7);
    EXPECT_EQ(target.materials.count(), 1);
  }
  {
    VaGraphicModelData m, target;
    source(m);
    EXPECT_FALSE(m.moveSubtreeTo(target, 0, false));
    EXPECT_EQ(newestMessage(), "Body 0 has no parent and cannot be moved.");
  }
}

TEST_F(VaGraphicModelEditTest, ElementFamilies) {
  VaGraphicModelData m;
  m.addReferenceSystemZero();
  addBody(m, 1, 0, "a");
  addBody(m, 2, 0, "b");
  VaTMesh mesh;
  mesh.bodyId = 1;
  mesh.vertices.setCount(1);
  mesh.vertices[0].addEffect(new VaVertexFlex2Effect(0.5f, 1));
  // The list points at a local object, so the model has to store its own copy with the new body
  // id. Effects that named the element's old body follow it from 1 to 2.
  VtDArray<VaTMesh*> meshes{&mesh};
  m.addElementsTo(2, meshes);
  ASSERT_EQ(m.bodies[2]->tMeshes.count(), 1);
  EXPECT_EQ(m.tMeshes[0]->bodyId, 2);
  EXPECT_EQ(static_cast<VaVertexFlex2Effect*>(m.tMeshes[0]->vertices[0].effects[0])->bodyId, 2);

  VaPolygon p = polygon(1, 0, {kSquare[0]});
  // The same polygon is listed twice and must give two separate elements; sharing one object would
  // make the later deletion free it twice.
  VtDArray<VaPolygon*> ps{&p, &p};
  m.setElementsOf(1, ps);
  EXPECT_EQ(m.bodies[1]->polygons.count(), 2);
  // No body has id 3, and the call must leave the other bodies' polygons alone.
  m.deleteElementsOf<VaPolygon>(3);
  EXPECT_EQ(m.polygons.count(), 2);
  m.deleteElementsOf<VaPolygon>(1);
  EXPECT_EQ(m.polygons.count(), 0);
  EXPECT_EQ(m.bodies[1]->polygons.count(), 0);

  m.addBone(VaBone(1, 0, VtPoint(), VtPoint()));
  m.deleteAllBones();
  EXPECT_EQ(m.bones.count(), 0);
  EXPECT_EQ(m.bodies[1]->bones.count(), 0);
  m.deleteSurfaces();
  EXPECT_EQ(m.tMeshes.count(), 0);
  EXPECT_EQ(m.bodies[2]->tMeshes.count(), 0);
}

TEST_F(VaGraphicModelEditTest, BoundingSphereAndLocalize) {
  VaGraphicModelData m;
  m.addReferenceSystemZero();
  addBody(m, 1, 0, "upper", VtPoint(1, 0, 0));
  addBody(m, 2, 1, "lower", VtPoint(0, 2, 0));
  VtPoint centre;
  float radius;
  // A body without geometry gets a unit sphere at the origin instead of a zero radius.
  m.boundingSphere(*m.bodies[2], centre, radius);
  EXPECT_TRUE(VaSamePosition(centre, VtPoint(0, 0, 0)));
  EXPECT_EQ(radius, 1);

  m.addPolygon(2, polygon(2, 0, {VtPoint(1, 2, 0), VtPoint(3, 2, 0), VtPoint(1, 4, 0)}));
  m.addPolygon(0, polygon(0, 0, {VtPoint(5, 5, 5)}));
  m.boundingSphere(*m.bodies[2], centre, radius);
  // The centre is the middle of the bounding box, x 1 to 3 and y 2 to 4, not the average of the
  // corners. The radius is half the diagonal, the square root of 1 + 1. The point at (5,5,5)
  // belongs to body 0 and does not count.
  EXPECT_TRUE(VaSamePosition(centre, VtPoint(2, 3, 0)));
  EXPECT_FLOAT_EQ(radius, std::sqrt(2.0f));

  // Vertices are turned from model coordinates into those of their body. Body 2 lies at (1,0,0) +
  // (0,2,0) = (1,2,0), so (3,2,0) becomes (2,0,0); the reference body's vertex does not move.
  m.localizeVertices();
  EXPECT_TRUE(VaSamePosition(m.polygons[0]->vertices[0], VtPoint(0, 0, 0)));
  EXPECT_TRUE(VaSamePosition(m.polygons[0]->vertices[1], VtPoint(2, 0, 0)));
  EXPECT_TRUE(VaSamePosition(m.polygons[1]->vertices[0], VtPoint(5, 5, 5)));
}

TEST_F(VaGraphicModelEditTest, BonesFromTheHierarchy) {
  VaGraphicModelData m;
  m.addReferenceSystemZero();
  addBody(m, 1, 0, "one child");
  addBody(m, 2, 1, "three children", VtPoint(0, 0, 3));
  addBody(m, 3, 2, "x", VtPoint(3, 0, 0));
  addBody(m, 4, 2, "y", VtPoint(0, 3, 0));
  addBody(m, 5, 2, "z", VtPoint(0, 0, 3));
  m.addSkeletonBones(9, false, false);
  EXPECT_EQ(m.bodies[1]->bones.count(), 1);
  EXPECT_TRUE(VaSamePosition(m.bodies[1]->bones[0]->second, VtPoint(0, 0, 3)));
  // With several children the bones meet at the average of the child positions, (3,3,3) / 3 =
  // (1,1,1): one bone runs to that point and three run on from it to the children.
  ASSERT_EQ(m.bodies[2]->bones.count(), 4);
  EXPECT_TRUE(VaSamePosition(m.bodies[2]->bones[0]->second, VtPoint(1, 1, 1)));
  EXPECT_TRUE(VaSamePosition(m.bodies[2]->bones[1]->first, VtPoint(1, 1, 1)));
  EXPECT_EQ(m.bodies[3]->bones.count(), 0);
  EXPECT_EQ(m.bodies[0]->bones.count(), 0);

  m.addSkeletonBones(9, true, false);  // again: each body's bones are replaced
  EXPECT_EQ(m.bodies[1]->bones.count(), 1);
  // With the second argument true a leaf gets a bone as well. Having no child to aim at, it
  // repeats its own offset from its parent, (3,0,0) for body 3.
  ASSERT_EQ(m.bodies[3]->bones.count(), 1);
  EXPECT_TRUE(VaSamePosition(m.bodies[3]->bones[0]->second, VtPoint(3, 0, 0)));
  EXPECT_EQ(m.bones.count(), 1 + 4 + 3);
}

TEST_F(VaGraphicModelEditTest, WalksAlongTheLongestChain) {
  // As long a chain as the model takes: one bone per body but the last.
  VaGraphicModelData m;
  m.addReferenceSystemZero();
  // Each link sits one unit above its parent, so body n lies at y = n in model coordinates. At
  // this length a walk that recursed once per level could exhaust the stack.
  for (int id = 1; id <= VaMaxBodyId; ++id) addBody(m, id, id - 1, "link", VtPoint(0, 1, 0));
  m.addSkeletonBones(9, false, false);
  EXPECT_EQ(m.bones.count(), VaMaxBodyId - 1);
  ASSERT_EQ(m.bodies[VaMaxBodyId - 1]->bones.count(), 1);
  EXPECT_TRUE(VaSamePosition(m.bodies[VaMaxBodyId - 1]->bones[0]->second, VtPoint(0, 1, 0)));
  EXPECT_EQ(m.bodies[VaMaxBodyId]->bones.count(), 0);

  // The other walks down the hierarchy go as deep.
  m.addPolygon(VaMaxBodyId, polygon(VaMaxBodyId, 0, {VtPoint(1, float(VaMaxBodyId), 0)}));
  // The vertex's y equals the height of the last body, so it becomes 0. Whole numbers of this size
  // are exact in a float, so summing the offsets loses nothing.
  m.localizeVertices();
  EXPECT_TRUE(VaSamePosition(m.polygons[0]->vertices[0], VtPoint(1, 0, 0)));
  VtList<VaBody*> leaves;
  m.collectLeafBodies(leaves);
  ASSERT_EQ(leaves.count(), 1);
  EXPECT_EQ((*leaves.at(0))->id(), VaMaxBodyId);
}

TEST_F(VaGraphicModelEditTest, DefaultMaterials) {
  VaMaterial m;
  // The red diffuse set first must be replaced, not joined, by the default one.
  m.setAttribute(VaMatDiffuseAttr(1, 0, 0));
  m.setDefaultMaterial(3);
  EXPECT_EQ(m.id, 3);
  EXPECT_EQ(m.name, "default_material");
  EXPECT_EQ(m.attributes.count(), 6);
  int diffuse = 0;
  // Counts by walking the attributes, because looking up the slot would return one result even if
  // it held two.
  VaForEachAttribute(m, [&](Va_MatAttr* a) {
    if (a->slot == VA_DIFFUSE_SLOT) ++diffuse;
  });
  EXPECT_EQ(diffuse, 1);
  EXPECT_EQ(static_cast<Va_MatRGBAttr*>(m.attributeOfSlot(VA_DIFFUSE_SLOT))->red, 0.5f);
  // Going from one preset to another overwrites the same six slots, so the count must not grow.
  m.setBoneMaterial(4);
  EXPECT_EQ(m.attributes.count(), 6);
  EXPECT_EQ(static_cast<Va_MatFAttr*>(m.attributeOfSlot(VA_SHININESS_SLOT))->value, 30);
  EXPECT_EQ(m.name, VaBoneMaterialName());

  VaModelDescription d;
  VaMDMaterial* added = d.addDefaultMaterial();
  EXPECT_EQ(added->name, "default_material");
  EXPECT_FLOAT_EQ(added->ambient.value().x, 0.1402f);
  EXPECT_FLOAT_EQ(added->specular.value().z, 0.1959f);
  EXPECT_EQ(added->shininess.value(), 60);
  EXPECT_EQ(added->alpha.value(), 1);
  EXPECT_TRUE(added->textures.isEmpty());
}

TEST_F(VaGraphicModelEditTest, ReferencedMaterials) {
  VaGraphicModelData m;
  m.addReferenceSystemZero();
  addBody(m, 1, 0, "a");
  addBody(m, 2, 0, "b");
  for (int id : {1, 2, 3}) {
    VaMaterial mat;
    mat.id = id;
    m.addMaterial(mat);
  }
  m.addPolygon(1, polygon(1, 3, {kSquare[0]}));
  // Bones count as users of a material too: material 1 is referenced through this bone alone,
  // which leaves 2 as the unused one.
  m.addBone(VaBone(2, 1, VtPoint(), VtPoint()));
  VtList<VaMaterial*> used, unused, ofBody;
  m.referencedMaterials(used);
  m.unreferencedMaterials(unused);
  // Limited to one body, the search finds the polygon's material 3 and not the bone's material 1,
  // which belongs to body 2.
  m.referencedMaterialsOfBody(1, ofBody);
  EXPECT_EQ(used.count(), 2);
  ASSERT_EQ(unused.count(), 1);
  EXPECT_EQ((*unused.at(0))->id, 2);
  ASSERT_EQ(ofBody.count(), 1);
  EXPECT_EQ((*ofBody.at(0))->id, 3);
}

}  // namespace
