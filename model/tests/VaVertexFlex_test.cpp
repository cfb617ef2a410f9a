// Vertex flexing: tolerance flexing, neighbour flexing and re-homing.
#include <gtest/gtest.h>

#include "model/VaGraphicModelData.h"
#include "model/tests/ModelTestSupport.h"

namespace {

using namespace pvtest;
using VaVertexFlexTest = ModelTest;

// A model of bodies 1..n in a chain below the reference body.
void chainOf(VaGraphicModelData& m, int n) {
  // The reference body is body 0 and has to exist before body 1 can hang below it. All the others
  // get a default coordinate system, so equal local positions also coincide in the world.
  m.addReferenceSystemZero();
  for (int id = 1; id <= n; ++id)
    m.createBody(id, id - 1, ("b" + std::to_string(id)).c_str(), VtCoordSystem());
}

// A one-vertex polygon of the body at the position (degenerate, which the
// flexing does not mind).
VaPolygon* point(VaGraphicModelData& m, int body, VtPoint at) {
  // The model stores its own polygon and hands back a pointer to it. The tests keep that pointer
  // and look at the effects after flexing, while the local p is gone.
  VaPolygon p;
  p.bodyId = body;
  p.setVertices(VtDArray<VaVertex>{VaVertex(at)});
  return m.addPolygon(body, p);
}

const VaVertex& vertexOf(VaPolygon* p) { return p->vertices[0]; }

// The weight of either kind of flex effect, read through its own type.
float flexWeight(const Va_VertexEffect* e) {
  // The two effect classes each have their own weight member, so the type has to be checked before
  // the cast. For another kind the check fails and -1 is returned, which no expected weight
  // equals.
  if (e->type == VA_FLEX2_EFFECT) return static_cast<const VaVertexFlex2Effect*>(e)->weight;
  EXPECT_EQ(e->type, VA_FLEX_EFFECT);
  return e->type == VA_FLEX_EFFECT ? static_cast<const VaVertexFlexEffect*>(e)->weight : -1;
}

TEST_F(VaVertexFlexTest, ChildAndParentShareAPosition) {
  VaGraphicModelData m;
  chainOf(m, 2);
  VaPolygon* parent = point(m, 1, VtPoint(1, 1, 1));
  VaPolygon* child = point(m, 2, VtPoint(1, 1, 1));
  // An empty id list lets both bodies take part. Two bodies share the position, so each effect
  // weighs 1 / 2. The child reaches its parent by a plain flex effect, which names no body, while
  // the parent needs a flex2 effect naming body 2.
  ASSERT_TRUE(VaFlexVertices(m, m.bodies[1], {}, 0.001f));
  ASSERT_EQ(vertexOf(child).effects.count(), 1);
  EXPECT_EQ(vertexOf(child).effects[0]->type, VA_FLEX_EFFECT);
  EXPECT_FLOAT_EQ(static_cast<VaVertexFlexEffect*>(vertexOf(child).effects[0])->weight, 0.5f);
  ASSERT_EQ(vertexOf(parent).effects.count(), 1);
  ASSERT_EQ(vertexOf(parent).effects[0]->type, VA_FLEX2_EFFECT);
  EXPECT_EQ(static_cast<VaVertexFlex2Effect*>(vertexOf(parent).effects[0])->bodyId, 2);
  EXPECT_FLOAT_EQ(static_cast<VaVertexFlex2Effect*>(vertexOf(parent).effects[0])->weight, 0.5f);
}

TEST_F(VaVertexFlexTest, SharedPositions) {
  VaGraphicModelData m;
  chainOf(m, 3);
  VaPolygon* a = point(m, 1, VtPoint(0, 0, 0));
  VaPolygon* b = point(m, 2, VtPoint(0, 0, 0));
  VaPolygon* c = point(m, 3, VtPoint(0, 0, 0));
  VaPolygon* d = point(m, 3, VtPoint(5, 5, 5));
  VaPolygon* e = point(m, 3, VtPoint(5, 5, 5));
  ASSERT_TRUE(VaFlexVertices(m, m.bodies[0], {}, 0.001f));
  // Each of the three vertices gets one effect for each of the other two bodies. At 1/3 apiece
  // they leave 1/3 for the vertex's own body.
  for (VaPolygon* p : {a, b, c}) {
    ASSERT_EQ(vertexOf(p).effects.count(), 2);
    EXPECT_NEAR(flexWeight(vertexOf(p).effects[0]), 1.0 / 3, 1e-6);
  }
  // Sharing is counted in bodies, not in vertices, so two vertices of body 3 at (5, 5, 5) have
  // nothing to flex toward.
  EXPECT_EQ(vertexOf(d).effects.count(), 0);  // one body's two vertices
  EXPECT_EQ(vertexOf(e).effects.count(), 0);
}

TEST_F(VaVertexFlexTest, CloseVerticesAcrossACellBoundary) {
  VaGraphicModelData m;
  chainOf(m, 2);
  // Cell keys round x / 0.001 + 0.5: 0.0101 and 0.0105 fall into cells 10 and 11.
  VaPolygon* a = point(m, 1, VtPoint(0.0103f, 0, 0));
  // The two are 0.0004 apart, well within the tolerance of 0.001. Even so 0.0103 gives 10.8 and
  // 0.0107 gives 11.2, so their whole parts put them into neighbouring cells.
  VaPolygon* b = point(m, 2, VtPoint(0.0107f, 0, 0));
  ASSERT_TRUE(VaFlexVertices(m, m.bodies[1], {}, 0.001f));
  // The message is a warning and the call still returns true.
  EXPECT_EQ(chain(), std::vector<std::string>{"W 1 close pairs unflexed, the tolerance is too high."});
  EXPECT_EQ(vertexOf(a).effects.count(), 1);
  EXPECT_EQ(vertexOf(b).effects.count(), 1);
  EXPECT_EQ(vertexOf(a).x, 0.0103f);  // positions never move
}

TEST_F(VaVertexFlexTest, UnlistedBodiesKeepTheirEffects) {
  VaGraphicModelData m;
  chainOf(m, 3);
  VaPolygon* a = point(m, 2, VtPoint(0, 0, 0));
  // An odd weight that flexing itself would not produce for two or three bodies, so a replaced
  // effect could not go unnoticed.
  a->vertices[0].addEffect(new VaVertexFlexEffect(0.3f));
  VaPolygon* b = point(m, 3, VtPoint(0, 0, 0));
  // Only body 1 is listed and it has no vertices. Bodies 2 and 3 coincide, yet neither gets a new
  // effect and the old 0.3 stays.
  ASSERT_TRUE(VaFlexVertices(m, m.bodies[0], {1}, 0.001f));
  ASSERT_EQ(vertexOf(a).effects.count(), 1);
  EXPECT_FLOAT_EQ(static_cast<VaVertexFlexEffect*>(vertexOf(a).effects[0])->weight, 0.3f);
  EXPECT_EQ(vertexOf(b).effects.count(), 0);
}

TEST_F(VaVertexFlexTest, RefusedInput) {
  struct Case {
    float tolerance;
    VtPoint at;
    const char* message;
  };
  // Zero and negative tolerances are refused alike. In the last case the tolerance is fine, but
  // 1e30 / 0.001 is about 1e33, far beyond what an integer cell key can hold.
  const Case cases[] = {
      {0, VtPoint(), "The flexing tolerance (0) must be greater than zero."},
      {-1, VtPoint(), "The flexing tolerance (-1) must be greater than zero."},
      {0.001f, VtPoint(1e30f, 0, 0),
       "The vertex position (1e+30, 0, 0) is too far out for the flexing tolerance 0.001."},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VaGraphicModelData m;
    chainOf(m, 2);
    point(m, 1, c.at);
    VaPolygon* b = point(m, 2, c.at);
    // A refusal returns false and leaves the coinciding vertices without effects.
    EXPECT_FALSE(VaFlexVertices(m, m.bodies[0], {}, c.tolerance));
    EXPECT_EQ(newestMessage(), c.message);
    EXPECT_EQ(vertexOf(b).effects.count(), 0);
  }
}

TEST_F(VaVertexFlexTest, BodyZeroFlexesOnlyByFlex2) {
  VaGraphicModelData m;
  chainOf(m, 1);
  // Body 0 has no parent for a plain flex effect to follow, so its vertex can only name the child
  // through flex2.
  VaPolygon* root = point(m, 0, VtPoint(0, 0, 0));
  VaPolygon* child = point(m, 1, VtPoint(0, 0, 0));
  ASSERT_TRUE(VaFlexVertices(m, m.bodies[0], {}, 0.001f));
  ASSERT_EQ(vertexOf(root).effects.count(), 1);
  EXPECT_EQ(vertexOf(root).effects[0]->type, VA_FLEX2_EFFECT);
  EXPECT_EQ(vertexOf(child).effects[0]->type, VA_FLEX_EFFECT);  // body 0 is the child's parent
}

TEST_F(VaVertexFlexTest, NeighbourFlexing) {
  VaGraphicModelData m;
  chainOf(m, 1);
  // A fan of four quads around the centre vertex (0, 0, 0): its node has
  // the four corners (1,0), (0,1), (-1,0), (0,-1) as neighbours; two of
  // them flex 0.5 toward body 7.
  const VtPoint ring[4] = {VtPoint(1, 0, 0), VtPoint(0, 1, 0), VtPoint(-1, 0, 0), VtPoint(0, -1, 0)};
  VaPolygon* first = nullptr;
  for (int i = 0; i < 4; ++i) {
    VaPolygon p;
    p.bodyId = 1;
    // Neighbouring polygons share the centre and one ring point. For example (1, 0, 0) is entry 1
    // of the first polygon and entry 2 of the last.
    VtDArray<VaVertex> v{VaVertex(0, 0, 0), VaVertex(ring[i]), VaVertex(ring[(i + 1) % 4])};
    // The first vertex recorded for the nodes (1, 0) and (0, 1) is the
    // first quad's.
    if (i == 0) {
      v[1].addEffect(new VaVertexFlex2Effect(0.5f, 7));
      v[2].addEffect(new VaVertexFlex2Effect(0.5f, 7));
    }
    p.setVertices(v);
    VaPolygon* stored = m.addPolygon(1, p);
    if (!first) first = stored;
  }
  // Two of the four neighbours pull toward body 7 with 0.5 and two not at all, so the centre gets
  // (0.5 + 0.5 + 0 + 0) / 4 = 0.25. The model has no body 7; the id is carried over all the same.
  ASSERT_TRUE(m.smoothFlex({}, 0.001f));
  const VaVertex& centre = first->vertices[0];
  ASSERT_EQ(centre.effects.count(), 1);
  ASSERT_EQ(centre.effects[0]->type, VA_FLEX2_EFFECT);
  EXPECT_EQ(static_cast<VaVertexFlex2Effect*>(centre.effects[0])->bodyId, 7);
  EXPECT_FLOAT_EQ(static_cast<VaVertexFlex2Effect*>(centre.effects[0])->weight, 0.25f);
}

VaPolygon triangle(int body, float weight, int toward) {
  VaPolygon p;
  p.bodyId = body;
  VtDArray<VaVertex> v{VaVertex(0, 0, 0), VaVertex(1, 0, 0), VaVertex(0, 1, 0)};
  // Each vertex needs an effect object of its own, because it takes the effect over.
  for (VaVertex& x : v) x.addEffect(new VaVertexFlex2Effect(weight, toward));
  p.setVertices(v);
  return p;
}

TEST_F(VaVertexFlexTest, Rehoming) {
  VaGraphicModelData m;
  m.addReferenceSystemZero();
  VtCoordSystem at3;
  at3.setTranslation(VtPoint(0, 0, 3));
  // Bodies are looked up by id, so m.bodies[5] is this one although it is the second to be
  // created.
  m.createBody(5, 0, "target", at3);
  VtCoordSystem at1;
  at1.setTranslation(VtPoint(1, 0, 0));
  m.createBody(6, 0, "source", at1);
  m.createBody(2, 0, "low", VtCoordSystem());
  // A weight of 0.8 toward body 5 leaves 0.2 for body 6 at each vertex, so body 5 dominates and
  // the polygon moves there.
  m.addPolygon(6, triangle(6, 0.8f, 5));
  m.addPolygon(6, triangle(6, 0.5f, 5));   // tie: 5 is lower than 6, so it moves
  m.addPolygon(2, triangle(2, 0.5f, 5));   // tie: 2 is lower than 5, so it stays
  m.addPolygon(6, triangle(6, 0.9f, 99));  // no body 99: stays
  m.rehomePolygons();
  EXPECT_EQ(m.bodies[5]->polygons.count(), 2);
  EXPECT_EQ(m.bodies[6]->polygons.count(), 1);
  EXPECT_EQ(m.bodies[2]->polygons.count(), 1);
  // Polygons are moved and not copied, so the model still has the four that were added.
  EXPECT_EQ(m.polygons.count(), 4);
  for (const VaPolygon* p : m.bodies[5]->polygons) {
    EXPECT_EQ(p->bodyId, 5);
    // The effects pointed at body 5, which is now the polygon's own body, so none remain.
    EXPECT_EQ(p->vertices[0].effects.count(), 0);
    // From body 6's coordinates, (1, 0, 0) in the world, into body 5's.
    EXPECT_TRUE(VaSamePosition(p->vertices[0], VtPoint(1, 0, -3)));
  }

  // A polygon left with two vertices after the move is removed again.
  VaGraphicModelData d;
  d.addReferenceSystemZero();
  d.createBody(1, 0, "a", VtCoordSystem());
  d.createBody(2, 0, "b", VtCoordSystem());
  VaPolygon p;
  p.bodyId = 2;
  VtDArray<VaVertex> v{VaVertex(0, 0, 0), VaVertex(0, 0, 0), VaVertex(1, 0, 0)};
  for (VaVertex& x : v) x.addEffect(new VaVertexFlex2Effect(0.9f, 1));
  // The vertices are assigned directly with their repeated first position, so numVertices is set
  // by hand. The weight 0.9 sends the polygon to body 1, and dropping the repeat on the way leaves
  // two vertices.
  p.vertices = v;
  p.numVertices = 3;
  d.addPolygon(2, p);
  d.rehomePolygons();
  EXPECT_EQ(d.polygons.count(), 0);
  EXPECT_EQ(d.bodies[1]->polygons.count(), 0);
  EXPECT_EQ(d.bodies[2]->polygons.count(), 0);
}

TEST_F(VaVertexFlexTest, DominantBody) {
  VaGraphicModelData m;
  chainOf(m, 2);
  VtDArray<VaVertex> v(2);
  // Body 2's parent is body 1, so this weight counts for body 1. The second vertex has no effects
  // and counts fully for body 2.
  v[0].addEffect(new VaVertexFlexEffect(0.75f));
  float total;
  EXPECT_EQ(VaDominantBody(v, *m.bodies[2], total), 2);  // 0.25 + 1 for itself, 0.75 for body 1
  EXPECT_FLOAT_EQ(total, 1.25f);
  // With no vertices there is no dominant body, and -1 stands for that.
  EXPECT_EQ(VaDominantBody(VtDArray<VaVertex>(), *m.bodies[2], total), -1);
}

}  // namespace
