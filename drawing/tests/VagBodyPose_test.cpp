// Body posing and deformation: the composed matrices, the effect-vertex
// table, the blend, flex and flex2 passes and the recomputed normals.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagSliderGroup.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "graphics/tests/GlTestSupport.h"

namespace {

VagVertex* addVertex(VagBody& body, float x, float y, float z) {
  auto* v = new VagVertex;
  v->x = x;
  v->y = y;
  v->z = z;
  body.vertices.append(v);
  return v;
}

void expectPoint(const VtPoint& got, float x, float y, float z, const char* what = "") {
  EXPECT_NEAR(got.x, x, 1e-5) << what;
  EXPECT_NEAR(got.y, y, 1e-5) << what;
  EXPECT_NEAR(got.z, z, 1e-5) << what;
}

// Points are row vectors and the translation sits in row 3, so in a product A * B the point meets
// A first. The expected matrices below are multiplied in that order.
VtPoint times(const VtPoint& p, const VtCoordSystem& m) {
  return VtPoint(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                 p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                 p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]);
}

VtCoordSystem rotationZ(float angle) {
  VtCoordSystem m;
  m.rotateZ(angle);
  return m;
}

// A model of a root (body 0), a parent body 1 and its child body 2.
struct Skeleton {
  // Bodies are appended in id order, because body(id) uses the id as an index. The links must
  // stand before updateRestWorld runs: it reaches bodies 1 and 2 through them and hands on the
  // model, which only the root is given here.
  Skeleton() {
    for (int id = 0; id < 3; ++id) {
      auto* b = new VagBody;
      b->bodyId = id;
      model.bodies.append(b);
    }
    link(1, 0);
    link(2, 1);
    root().model = &model;
    root().updateRestWorld();
  }
  void link(int child, int parent) {
    model.bodies[child]->parentBody = model.bodies[parent];
    model.bodies[parent]->children.append(model.bodies[child]);
  }
  VagBody& root() { return *model.bodies[0]; }
  VagBody& body(int id) { return *model.bodies[id]; }
  // Set from the root down, so that the parent's poseWorld is already the new one when the child's
  // is composed from it.
  void pose(const VtCoordSystem& parentPose, const VtCoordSystem& childPose) {
    root().setPoseMatrix(VtCoordSystem::identity);
    body(1).setPoseMatrix(parentPose);
    body(2).setPoseMatrix(childPose);
  }
  // The root body keeps a pointer to this member, so a Skeleton has to stay where it was built; in
  // a copy that pointer would still lead to the first one.
  VagGraphicModel model;
};

TEST(VagBodyPoseTest, PoseMatrixComposesScalePoseRestAndParent) {
  Skeleton s;
  s.body(1).restLocal.postTranslate(0, 2, 0);
  s.body(2).restLocal.postTranslate(1, 0, 0);
  s.body(2).scaleFactor = 3;
  const VtCoordSystem turn = rotationZ(float(M_PI / 2));
  s.pose(turn, turn);
  // Multiplied in the order a point meets them: own pose, own rest frame, parent's world pose. The
  // scale comes before all three, which is why it multiplies rows 0 to 2 and leaves the
  // translation in row 3 alone.
  VtCoordSystem expected = turn;
  expected *= s.body(2).restLocal;
  expected *= s.body(1).poseWorld;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) expected.m[r][c] *= 3;
  // The point checked next runs from (1, 0, 0) to (3, 0, 0) by the scale, (0, 3, 0) by the turn
  // and (1, 3, 0) by the rest shift. The parent then turns it to (-3, 1, 0) and shifts it to (-3,
  // 3, 0).
  EXPECT_TRUE(s.body(2).poseWorld.almostEqual(expected));
  // A point of body 2 at (1, 0, 0): scaled, turned, moved along its rest
  // translation, then through the parent's pose.
  expectPoint(times(VtPoint(1, 0, 0), s.body(2).poseWorld), -3, 3, 0);
}

TEST(VagBodyPoseTest, RestWorldReachesEveryDescendant) {
  Skeleton s;
  s.body(1).restLocal.postTranslate(0, 0, 4);
  s.body(1).scaleFactor = 2;
  // Cleared so that the check below can pass only if updateRestWorld hands the model down again.
  s.body(2).model = nullptr;
  s.root().updateRestWorld();
  EXPECT_EQ(s.body(2).model, &s.model);
  // The parent's scale of 2 shows on the diagonal but not in the translation, which stays 4,
  // because scaling comes before the move.
  EXPECT_EQ(s.body(2).restWorld.m[3][2], 4);
  EXPECT_EQ(s.body(2).restWorld.m[0][0], 2);
}

TEST(VagBodyPoseTest, RestTransformToRootAppliesScales) {
  Skeleton s;
  s.body(1).scaleFactor = 2;
  VtCoordSystem out;
  VagRestTransformToRoot(s.body(1), out);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(out.m[r][c], r == c ? (r < 3 ? 2.0f : 1.0f) : 0.0f) << r << c;
  // Through a translated parent: the child's rest frame lands in body 0's.
  s.body(1).scaleFactor = 1;
  s.body(1).restLocal.postTranslate(0, 1, 0);
  s.body(2).restLocal.postTranslate(1, 0, 0);
  VagRestTransformToRoot(s.body(2), out);
  expectPoint(times(VtPoint(0, 0, 0), out), 1, 1, 0);
}

// gtest does not let TEST and TEST_F share a suite, so the one test that runs on the GL fixture
// gets a suite name of its own.
class VagBodyTransformTest : public pvtest::PBufferFixture {};

TEST_F(VagBodyTransformTest, ApplyTransformMultipliesOnTheRight) {
  VagBody body;
  body.drawMatrix.postTranslate(1, 0, 0);
  const VtCoordSystem turn = rotationZ(float(M_PI / 2));
  // The order matters: the origin moves to (1, 0, 0) and is then turned to (0, 1, 0). With the
  // turn first it would end at (1, 0, 0).
  VtCoordSystem expected = body.drawMatrix;
  expected *= turn;
  body.applyTransform(turn);
  EXPECT_TRUE(body.drawMatrix.almostEqual(expected));
  EXPECT_TRUE(body.restLocal == body.drawMatrix);
  expectPoint(times(VtPoint(0, 0, 0), body.drawMatrix), 0, 1, 0);
}

TEST(VagBodyDeformTest, BlendMovesByOffsetTimesSlider) {
  VagSliderGroup group;
  VagSlider slider;
  slider.index = 0;
  slider.name = VtStr("smile");
  group.setSliders(VtDArray<VagSlider>{slider});
  VagBody body;
  VagVertex* v = addVertex(body, 1, 2, 3);
  auto* blend = new VagVertexBlendEffect;
  blend->offset = VtPoint(1, 0, 0);
  blend->group = &group;
  blend->sliderIndex = 0;
  v->addEffect(blend);
  auto* orphan = new VagVertexBlendEffect;  // no group: moves nothing
  orphan->offset = VtPoint(0, 9, 0);
  v->addEffect(orphan);
  body.buildEffectVertexTable();
  EXPECT_TRUE(body.hasMovingVertices);

  group.setValue(0, 0.5f);
  body.deformAllVertices(nullptr);
  expectPoint(*v, 1.5f, 2, 3);
  EXPECT_FALSE(body.boundsValid);
  // Back at zero the vertex must return to rest; a pass that added its offset to the current
  // position would leave x at 1.5.
  group.setValue(0, 0);
  body.deformAllVertices(nullptr);
  expectPoint(*v, 1, 2, 3);
}

TEST(VagBodyDeformTest, FlexWeightUndoesTheBodysOwnPose) {
  for (float weight : {1.0f, 0.0f}) {
    Skeleton s;
    VagVertex* v = addVertex(s.body(2), 1, 0, 0);
    v->addEffect(new VagVertexFlexEffect(weight));
    s.body(2).buildEffectVertexTable();
    const VtCoordSystem turn = rotationZ(float(M_PI / 2));
    s.pose(VtCoordSystem::identity, turn);
    // With weight 1 the pass leaves the vertex at (0, -1, 0), its rest point turned back, and
    // poseWorld turns that to (1, 0, 0). With weight 0 it stays at (1, 0, 0) and the turn carries
    // it to (0, 1, 0).
    s.body(2).deformAllVertices(&turn);
    const VtPoint world = times(*v, s.body(2).poseWorld);
    if (weight == 1)
      expectPoint(world, 1, 0, 0, "where the parent alone puts it");
    else
      expectPoint(world, 0, 1, 0, "moving with its body");
  }
}

TEST(VagBodyDeformTest, WithoutAPoseFlexIsSkippedAndFlex2Follows) {
  Skeleton s;
  VagBody& b = s.body(1);
  VagVertex* v = addVertex(b, 1, 0, 0);
  v->addEffect(new VagVertexFlexEffect(1.0f));
  v->addEffect(new VagVertexFlex2Effect(1.0f, 2));
  VagVertex* lost = addVertex(b, 0, 1, 0);
  lost->addEffect(new VagVertexFlex2Effect(1.0f, 9));  // no such body
  b.buildEffectVertexTable();
  VtCoordSystem up;
  up.postTranslate(0, 5, 0);
  s.pose(VtCoordSystem::identity, up);
  // Flex needs the body's own pose, which is null here, so only flex2 acts. It works from the
  // world pose of body 2, so pose() has to run before this call.
  b.deformAllVertices(nullptr);
  expectPoint(times(*v, b.poseWorld), 1, 5, 0, "follows body 2");
  expectPoint(*lost, 0, 1, 0, "unknown body");

  // A followed body with no scale has no frame to go through.
  s.body(2).scaleFactor = 0;
  s.root().updateRestWorld();
  s.pose(VtCoordSystem::identity, up);
  b.deformAllVertices(nullptr);
  expectPoint(*v, 1, 0, 0, "zero scale");
  // A zero scale gives a matrix without an inverse; dividing by its determinant would leave
  // infinities or NaN in the normal.
  EXPECT_TRUE(std::isfinite(v->normal.x));

  // A body outside any model follows nobody.
  VagBody alone;
  VagVertex* w = addVertex(alone, 2, 0, 0);
  w->addEffect(new VagVertexFlex2Effect(1.0f, 0));
  alone.buildEffectVertexTable();
  alone.deformAllVertices(nullptr);
  expectPoint(*w, 2, 0, 0);
}

TEST(VagBodyDeformTest, DeformingStartsFromRestEachTime) {
  Skeleton s;
  VagBody& b = s.body(2);
  VagVertex* v = addVertex(b, 1, 2, 0);
  v->normal = VtPoint(0, 0, 1);
  v->addEffect(new VagVertexFlexEffect(0.5f));
  b.buildEffectVertexTable();
  const VtCoordSystem turn = rotationZ(0.3f);
  s.pose(VtCoordSystem::identity, turn);
  b.deformAllVertices(&turn);
  // These are copies, because the second pass writes to the same vertex. Starting from the
  // deformed state, that pass would apply the half weight twice.
  const VtPoint once = *v, normalOnce = v->normal;
  b.deformAllVertices(&turn);
  expectPoint(*v, once.x, once.y, once.z);
  expectPoint(v->normal, normalOnce.x, normalOnce.y, normalOnce.z);

  b.skipDeformation = true;
  // Skipping leaves the vertices as they are, so without this reset the vertex would still hold
  // the result of the pass before.
  b.resetAllEffectVertices();
  b.deformAllVertices(&turn);
  expectPoint(*v, 1, 2, 0, "skipped");
  b.skipDeformation = false;

  // Ranges past the table are cut to it.
  b.deformVertices(-3, 100, &turn);
  // The table has one entry, so the range comes down to entry 0. The vertex was at rest before the
  // call, so matching the earlier result shows that the entry was deformed.
  expectPoint(*v, once.x, once.y, once.z);
  b.deformVertices(5, 2, &turn);
}

TEST(VagBodyDeformTest, EmptyTableAndMovingVertices) {
  VagBody plain;
  addVertex(plain, 1, 1, 1);
  plain.buildEffectVertexTable();
  EXPECT_TRUE(plain.effectVertices.isEmpty());
  plain.computeBounds();
  VtCoordSystem pose;
  plain.deformAllVertices(&pose);
  EXPECT_TRUE(plain.boundsValid);
  EXPECT_FALSE(plain.hasMovingVertices);

  VagBody bulging;
  addVertex(bulging, 0, 0, 0)->addEffect(new VagVertexBulgeEffect);
  bulging.buildEffectVertexTable();
  EXPECT_EQ(bulging.effectVertices.count(), 1);
  EXPECT_FALSE(bulging.hasMovingVertices);
  addVertex(bulging, 1, 0, 0)->addEffect(new VagVertexFlex2Effect(0.5f, 3));
  bulging.rebuildEffectVertexTable();
  EXPECT_EQ(bulging.effectVertices.count(), 2);
  EXPECT_TRUE(bulging.hasMovingVertices);

  // A shape changed in place becomes the new rest state.
  bulging.vertices[1]->x = 7;
  // Without this call the reset would bring x back to 1, the value it had when the table was
  // rebuilt.
  bulging.captureRestState();
  bulging.resetAllEffectVertices();
  EXPECT_EQ(bulging.vertices[1]->x, 7);
}

TEST(VagBodyNormalsTest, CubeCornersGetTheirDiagonals) {
  VagBody body;
  VagVertex* c[8];
  for (int k = 0; k < 8; ++k)
    c[k] = addVertex(body, k & 1 ? 1.f : -1.f, k & 2 ? 1.f : -1.f, k & 4 ? 1.f : -1.f);
  // Corners run counterclockwise seen from outside, so the face normals point outward: {4, 5, 7,
  // 6} gives +z. Each corner lies on three faces, whose normals add up to (±1, ±1, ±1), of length
  // sqrt(3).
  const int faces[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {0, 4, 6, 2},
                           {1, 3, 7, 5}, {2, 6, 7, 3}, {0, 1, 5, 4}};
  for (const auto& f : faces) {
    auto* p = new VagPolygon;
    p->setVertices(VtDArray<VagVertex*>{c[f[0]], c[f[1]], c[f[2]], c[f[3]]});
    body.addElement(p);
  }
  VagVertex* loose = addVertex(body, 5, 5, 5);
  // Starts out non-zero, so that the zero expected at the end shows that recomputing clears
  // normals which no element contributes to.
  loose->normal = VtPoint(1, 0, 0);
  body.recomputeNormals();
  EXPECT_TRUE(body.normalsComputed);
  const float d = 1 / std::sqrt(3.0f);
  for (int k = 0; k < 8; ++k)
    expectPoint(c[k]->normal, (k & 1 ? d : -d), (k & 2 ? d : -d), (k & 4 ? d : -d), "corner");
  expectPoint(loose->normal, 0, 0, 0, "no element");
}

TEST(VagBodyNormalsTest, StripTrianglesAddTheirStripNormals) {
  VagBody body;
  VagVertex* v[4] = {addVertex(body, 0, 0, 0), addVertex(body, 0, 1, 0), addVertex(body, 1, 0, 0),
                     addVertex(body, 1, 1, 0)};
  auto* mesh = new VagTMesh;
  // Triangle V0 V1 V2 faces -z, but V1 V2 V3 taken in plain order would face +z. The strip has to
  // flip its odd triangles; otherwise the two normals would cancel at V1 and V2.
  mesh->setVertices(VtDArray<VagVertex*>{v[0], v[1], v[2], v[3]}, VtDArray<int>());
  body.addElement(mesh);
  body.computeVertexNormals();
  // Two triangles share V1 and V2, whose sums are twice a unit normal.
  for (VagVertex* x : v) expectPoint(x->normal, 0, 0, -1);
}

}  // namespace
