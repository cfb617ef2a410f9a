// Body queries: tree walks, materials, texture coordinates, masses, vertex
// effects, shadow data and the validity check.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagMaterial.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "model/VaModelPose.h"
#include "animation/VagShadowVolume.h"

namespace {

// Records the order in which bodies are asked.
std::vector<int> asked;
// The true answer comes from id 2, in the middle of the tree used below, so a walk that stopped at
// the first true would leave a shorter record. The record is shared and has to be cleared before
// each walk.
struct AskingBody : VagBody {
  bool ask() {
    asked.push_back(bodyId);
    return bodyId == 2;
  }
};

// A tree of bodies linked as the model builders link them; the test owns
// the bodies, each body its geometry. Each body can be asked (anyInTree).
class Tree {
 public:
  // Children keep the order in which they are created, and the depth-first tests depend on it. Ids
  // need not be unique: some tests repeat one on purpose.
  VagBody* body(int id, VagBody* parent, const char* name = "b") {
    bodies.emplace_back(new AskingBody);
    VagBody* b = bodies.back().get();
    b->bodyId = id;
    b->bodyName = name;
    if (parent) {
      b->parentBody = parent;
      b->storedParentId = parent->bodyId;
      parent->children.append(b);
    }
    return b;
  }
  // Each body is allocated on its own, so the parent and child links and the pointers held by the
  // tests stay valid when this vector grows.
  std::vector<std::unique_ptr<VagBody>> bodies;
};

VagVertex* vertexOf(VagBody& b, float x, float y, float z) {
  auto* v = new VagVertex;
  v->x = x, v->y = y, v->z = z;
  b.vertices.append(v);
  return v;
}

// Adds three new vertices on each call, so in a body filled only by this function, triangle i uses
// vertices 3i to 3i + 2. A caller that needs another polygon type passes its own object in p.
VagPolygon* triangleOf(VagBody& b, VagMaterial* m, VagPolygon* p = nullptr) {
  if (!p) p = new VagPolygon;
  p->setVertices(VtDArray<VagVertex*>{vertexOf(b, 0, 0, 0), vertexOf(b, 1, 0, 0), vertexOf(b, 0, 1, 0)});
  p->material = m;
  b.addElement(p);
  return p;
}

std::vector<int> ids(const VtArray<VagBody*>& list) {
  std::vector<int> out;
  for (const VagBody* b : list) out.push_back(b->id());
  return out;
}

TEST(VagBodyQueriesTest, AncestorsAndDescendants) {
  Tree t;
  VagBody* zero = t.body(0, nullptr, "ReferenceSystemZero");
  VagBody* hip = t.body(1, zero);
  VagBody* leg = t.body(2, hip);
  VagBody* foot = t.body(3, leg);
  VagBody* arm = t.body(4, hip);

  VtDArray<VagBody*> list;
  // The list runs from the root down and ends with the body itself. It is reused without clearing,
  // so each call must replace what the one before left there.
  hip->ancestorList(list);
  EXPECT_EQ((std::vector<int>{0, 1}), ids(list));
  foot->ancestorList(list);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), ids(list));
  zero->ancestorList(list);
  EXPECT_EQ((std::vector<int>{0}), ids(list));

  EXPECT_FALSE(hip->isDescendantOf(*zero));  // body 0 is never an ancestor
  EXPECT_FALSE(hip->isDescendantOf(*leg));
  EXPECT_TRUE(foot->isDescendantOf(*hip));
  EXPECT_TRUE(VagIsDescendantOf(*foot, *leg));
  EXPECT_FALSE(arm->isDescendantOf(*leg));
  EXPECT_FALSE(foot->isDescendantOf(*foot));

  EXPECT_EQ(leg, VagCommonAncestor(leg, foot));
  EXPECT_EQ(hip, VagCommonAncestor(foot, arm));
  EXPECT_EQ(hip, VagCommonAncestor(VtDArray<VagBody*>{foot, arm, leg}));
  EXPECT_EQ(arm, VagCommonAncestor(VtDArray<VagBody*>{arm}));
  EXPECT_EQ(nullptr, VagCommonAncestor(VtDArray<VagBody*>{}));

  // Another model's tree has another body 0.
  VagBody* otherZero = t.body(0, nullptr);
  VagBody* otherHip = t.body(1, otherZero);
  // Both chains end at a body with id 0, but these are two different bodies. The comparison has to
  // go by the body and not by its id.
  EXPECT_EQ(nullptr, VagCommonAncestor(foot, otherHip));
  EXPECT_EQ(nullptr, VagCommonAncestor(VtDArray<VagBody*>{foot, otherHip, arm}));

  // A chain that ends at a parentless body of another id: the walk stops
  // there instead of following a null parent.
  VagBody* loose = t.body(7, nullptr);
  VagBody* under = t.body(8, loose);
  under->ancestorList(list);
  EXPECT_EQ((std::vector<int>{7, 8}), ids(list));
  EXPECT_TRUE(under->isDescendantOf(*loose));
  EXPECT_FALSE(loose->isDescendantOf(*under));
  EXPECT_EQ(loose, VagCommonAncestor(under, loose));
  EXPECT_EQ(nullptr, VagCommonAncestor(under, foot));

  // Only direct children count: foot, id 3, hangs below leg and is a grandchild of hip.
  EXPECT_TRUE(hip->hasChildWithId(4));
  EXPECT_FALSE(hip->hasChildWithId(3));
}

TEST(VagBodyQueriesTest, FindAndVisitDepthFirst) {
  Tree t;
  VagBody* root = t.body(1, nullptr);
  VagBody* a = t.body(2, root);
  t.body(3, a);
  VagBody* b = t.body(4, root);
  VagBody* dup = t.body(3, b);
  EXPECT_EQ(root, root->findById(1));
  EXPECT_EQ(a->children[0], root->findById(3));  // depth first: under a before b's
  EXPECT_NE(dup, root->findById(3));
  EXPECT_EQ(nullptr, root->findById(9));

  asked.clear();
  // anyInTree takes a member of VagBody, hence the cast. Calling ask through it is valid only
  // because Tree creates each of its bodies as an AskingBody.
  auto op = static_cast<bool (VagBody::*)()>(&AskingBody::ask);
  EXPECT_TRUE(root->anyInTree(op));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 3}), asked);  // all asked after the true one
  asked.clear();
  // The body itself is left out: a has id 2 and would answer true, but only its child 3 is asked,
  // so the result is false.
  EXPECT_FALSE(a->anyInChildren(op));
  EXPECT_EQ((std::vector<int>{3}), asked);

  struct Collect : VagVertexVisitor {
    std::vector<float> xs;
    void visit(VagVertex& v) override { xs.push_back(v.x); }
  } collect;
  // The vertices are added in another order than the expected one, with the grandchild's before
  // its parent's, so the result reflects the walk and not the order of creation.
  vertexOf(*root, 1, 0, 0);
  vertexOf(*a->children[0], 3, 0, 0);
  vertexOf(*a, 2, 0, 0);
  vertexOf(*b, 4, 0, 0);
  root->visitVertices(collect);
  EXPECT_EQ((std::vector<float>{1, 2, 3, 4}), collect.xs);
}

TEST(VagBodyQueriesTest, MaterialsAndTextureCoordinates) {
  VagMaterial skin, nail, other;
  VagBody b;
  VagBone bone;
  bone.material = &nail;
  b.bones.append(bone);
  b.bones.append(bone);
  triangleOf(b, &skin);
  triangleOf(b, &nail);
  triangleOf(b, &skin);
  VtDArray<VagMaterial*> materials;
  b.collectMaterials(materials);
  // Two bones and three polygons give two entries, since repeats are dropped. Bones come before
  // elements, which puts nail first although the first polygon uses skin.
  ASSERT_EQ(2, materials.count());
  EXPECT_EQ(&nail, materials[0]);
  EXPECT_EQ(&skin, materials[1]);
  EXPECT_TRUE(b.usesMaterial(&skin));
  EXPECT_FALSE(b.usesMaterial(&other));
  int kind = -1;
  EXPECT_FALSE(b.firstElementWithoutMaterial(&kind));
  // The output is left untouched when nothing is found, so the starting value of -1 survives.
  EXPECT_EQ(-1, kind);

  auto* textured = new VagTexturedPolygon;
  triangleOf(b, nullptr, textured);
  textured->setTexCoords(VtDArray<VaTextureCoords>{{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}});
  auto* mesh = new VagTexturedTMesh;
  mesh->setVertices(VtDArray<VagVertex*>{b.vertices[0], b.vertices[1], b.vertices[2], b.vertices[3]}, {});
  mesh->setTexCoords(VtDArray<VaTextureCoords>{{1, 2}, {3, 4}, {5, 6}, {7, 8}});
  mesh->material = &skin;
  b.addElement(mesh);
  EXPECT_TRUE(b.firstElementWithoutMaterial(&kind));
  EXPECT_EQ(VAG_TEXTURED_POLYGON, kind);
  EXPECT_TRUE(b.firstElementWithoutMaterial());

  VtDArray<VaTextureCoords> coords;
  b.collectTextureCoords(coords);
  std::vector<float> s;
  for (const VaTextureCoords& c : coords) s.push_back(c.s);
  // The plain polygons add nothing. The textured polygon gives three coordinates and then the mesh
  // four, in element order.
  EXPECT_EQ((std::vector<float>{0.1f, 0.3f, 0.5f, 1, 3, 5, 7}), s);
  b.collectMaterials(materials);
  EXPECT_EQ(3, materials.count());  // the null material counts as one
  EXPECT_EQ(nullptr, materials[2]);
}

TEST(VagBodyQueriesTest, MassesOfSubtrees) {
  // Entries root 0 (2), child 1 (3), grandchild 2 (4): body 0 keeps its
  // entry and passes the sum up.
  Tree t;
  VagBody* zero = t.body(0, nullptr);
  VagBody* child = t.body(1, zero);
  t.body(2, child);
  t.body(3, zero);  // no entry: adds nothing
  // The sums are written back into this list. Child 1 becomes 3 + 4 = 7, which is also what body 0
  // returns, so its own mass of 2 is not part of the result.
  VtDArray<VaBodyMass> masses{{0, 2}, {1, 3}, {2, 4}};
  EXPECT_EQ(7.0f, VagAccumulateMasses(*zero, masses));
  EXPECT_EQ(2.0f, masses[0].mass);
  EXPECT_EQ(7.0f, masses[1].mass);
  EXPECT_EQ(4.0f, masses[2].mass);
  // From a body other than 0 the body's own entry is returned.
  VtDArray<VaBodyMass> again{{1, 3}, {2, 4}};
  // Body 1 returns 3 + 4 = 7 with its own mass included, unlike body 0 above.
  EXPECT_EQ(7.0f, VagAccumulateMasses(*child, again));

  // A chain as long as a model holds runs on a stack of its own.
  Tree deep;
  VagBody* top = deep.body(0, nullptr);
  VagBody* at = top;
  VtDArray<VaBodyMass> chain;
  // Each body hangs below the one before, so the tree is 100000 levels deep. The sum can be
  // compared exactly, because a float holds whole numbers of this size without rounding.
  for (int id = 1; id <= 100000; ++id) {
    at = deep.body(id, at);
    chain.append(VaBodyMass{id, 1});
  }
  EXPECT_EQ(100000.0f, VagAccumulateMasses(*top, chain));
}

TEST(VagBodyQueriesTest, VertexEffectsAndModelBody) {
  VagBody b;
  b.bodyId = 2;
  b.storedParentId = 1;
  b.bodyName = "arm";
  b.restLocal.m[3][1] = 5;
  VagVertex* v = vertexOf(b, 0, 0, 0);
  v->addEffect(new VagVertexFlexEffect(0.25f));
  v->addEffect(new VagVertexFlex2Effect(0.25f, 5));
  v->addEffect(new VagVertexBulgeEffect);
  VagVertex* w = vertexOf(b, 1, 0, 0);
  w->addEffect(new VagVertexFlex2Effect(0.5f, 5));

  b.retargetVertexEffects(1, 5, 1, 6);
  VagFlexWeightMap map;
  w->flexWeights(map, 2, 1);
  // The effect gives 0.5 to the body it follows and leaves the other 0.5 to body 2 itself. Key 6
  // in place of 5 shows that the retargeting took hold.
  EXPECT_EQ((VagFlexWeightMap{{2, 0.5f}, {6, 0.5f}}), map);

  b.removeEffectsToward(1);  // the stored parent: every flex effect too
  EXPECT_EQ(2, v->effects.count());
  // The bulge effect was added last and yet stands first here, so code that uses this list should
  // not count on the order of adding.
  EXPECT_EQ(VA_BULGE_EFFECT, v->effects[0]->type);
  EXPECT_EQ(VA_FLEX2_EFFECT, v->effects[1]->type);
  b.removeEffectsToward(6);
  EXPECT_EQ(1, v->effects.count());
  EXPECT_FALSE(w->hasEffects());

  VaBodyObj model;
  b.toModelBody(model);
  EXPECT_EQ(2, model.id());
  // This body has no parentBody, so the parent id can only come from storedParentId.
  EXPECT_EQ(1, model.parentId());
  EXPECT_STREQ("arm", model.name().chars());
  EXPECT_EQ(5.0f, model.coordSystem().m[3][1]);
  VtMatrix3 r;
  b.restLocal.m[0][1] = 0.5f;
  // One entry off the diagonal is set, so a transposed copy would show up as a value at [1][0]
  // instead.
  b.restRotation(r);
  EXPECT_EQ(0.5f, r[0][1]);
}

TEST(VagBodyQueriesTest, VertexSet) {
  VagBody b;
  VagVertex* v = vertexOf(b, 1, 2, 3);
  VagVertex* w = vertexOf(b, 0, 0, 1);
  VagShareVertex(b.vertexSet, v);
  VagShareVertex(b.vertexSet, w);
  VtCoordSystem shift;
  shift.m[3][0] = 10;
  b.transformVertexSet(shift);
  EXPECT_EQ(11.0f, v->x);
  EXPECT_EQ(10.0f, w->x);
  // Starts with one entry, to show that appending keeps what the list already holds.
  VtDArray<VagVertex*> out{nullptr};
  b.appendVertexSet(out);
  ASSERT_EQ(3, out.count());
  // w has z = 1 and v has z = 3. The shift moves only x, so it does not disturb this order.
  EXPECT_EQ(w, out[1]);  // set order: z first
  EXPECT_EQ(v, out[2]);
}

TEST(VagBodyQueriesTest, ShadowVolumeOfACube) {
  VagBody b;
  VagMaterial m;
  VagVertex* c[8];
  for (int i = 0; i < 8; ++i) c[i] = vertexOf(b, i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
  const int faces[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {0, 4, 6, 2},
                           {1, 3, 7, 5}, {2, 6, 7, 3}, {0, 1, 5, 4}};
  for (const auto& f : faces) {
    auto* p = new VagPolygon;
    p->setVertices(VtDArray<VagVertex*>{c[f[0]], c[f[1]], c[f[2]], c[f[3]]});
    p->material = &m;
    b.addElement(p);
  }
  b.buildShadowVolume();
  ASSERT_NE(nullptr, b.shadowVolume);
  // Each four-cornered polygon stays one face instead of being split into two triangles. The faces
  // share all their edges, which makes one shell, and a closed one.
  EXPECT_EQ(6, int(b.shadowVolume->faces.size()));
  ASSERT_EQ(1, int(b.shadowVolume->shells.size()));
  EXPECT_TRUE(b.shadowVolume->shells[0].closed);
  b.buildShadowVolume();  // the old one goes
  EXPECT_EQ(6, int(b.shadowVolume->faces.size()));
  b.deleteShadowVolume();
  EXPECT_EQ(nullptr, b.shadowVolume);
}

TEST(VagBodyQueriesTest, ValidityWherever) {
  VagMaterial m;
  // Puts the textured polygon first, in the middle and last, so a check that looks at only some of
  // the elements fails for at least one place.
  for (int place = 0; place < 3; ++place) {
    SCOPED_TRACE(place);
    Tree t;
    VagBody* root = t.body(1, nullptr);
    VagBody* b = t.body(2, root);
    VagTexturedPolygon* textured = nullptr;
    for (int i = 0; i < 3; ++i) {
      if (i == place) {
        textured = new VagTexturedPolygon;
        triangleOf(*b, &m, textured);
        textured->setTexCoords(VtDArray<VaTextureCoords>{{0, 0}, {1, 0}, {0, 1}});
      } else {
        triangleOf(*b, &m);
      }
    }
    EXPECT_TRUE(root->isValid());
    textured->texCoords[2].marker = 0;
    // The damage is in the child while the root is asked, so the check has to go down the tree.
    // Each fault is undone before the next is made, so that a false result has one cause.
    EXPECT_FALSE(root->isValid());
    textured->texCoords[2].marker = VaTextureCoords::kMarker;

    // Vertex 4 belongs to the second triangle, which is the textured one only when place is 1;
    // otherwise a plain polygon uses it.
    b->vertices[4]->marker = 0;
    EXPECT_FALSE(root->isValid());
    b->vertices[4]->marker = VagVertex::kMarker;
    EXPECT_TRUE(root->isValid());

    VagMaterial gone;
    gone.marker = 0;
    b->overrideMaterial = &gone;
    EXPECT_FALSE(root->isValid());
    // The pointer must move off gone before the loop body ends: gone is declared after the tree
    // and is destroyed before it.
    b->overrideMaterial = &m;
    EXPECT_TRUE(root->isValid());
    b->magic = 0;
    EXPECT_FALSE(root->isValid());
    b->magic = VagBody::kMagic;
  }
}

}  // namespace
