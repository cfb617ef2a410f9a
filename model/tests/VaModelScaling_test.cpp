// Applying a graphic scaling to a model.
#include <gtest/gtest.h>

#include <cmath>

#include "model/VaGraphicModelData.h"
#include "model/tests/ModelTestSupport.h"
#include "motion/VaGraphicScaling.h"
#include "toolkit/math/VtEuler.h"

namespace {

using VaModelScalingTest = pvtest::ModelTest;
using pvtest::translated;

// Body 0; body 1 at (1, 0, 0); body 2, child of 1, at (0, 1, 0).
struct Model {
  // Both helpers and tests reach through m directly. addWorldRootArm has to run first, because the
  // polygons added later need their bodies in place.
  VaGraphicModelData m;
  Model() { pvtest::addWorldRootArm(m); }
  // Returns a reference into the model's own copy of the polygon, so it outlives the local polygon
  // and v. The vertex takes over e, so callers pass a fresh effect and do not delete it.
  const VaVertex& add(int body, const VtPoint& p, Va_VertexEffect* e = nullptr) {
    VaPolygon polygon;
    VaVertex v(p);
    if (e) v.addEffect(e);
    polygon.vertices.append(v);
    polygon.bodyId = body;
    return m.addPolygon(body, polygon)->vertices[0];
  }
};

// A scaling with a single body entry; numScalings is set to 1 to match it. With the defaults the
// axes are unrotated and each is doubled.
VaGraphicScaling doubling(int body, const VtPoint& correction, const VtMatrix3& r = VtMatrix3(),
                          const VtPoint& s = VtPoint(2, 2, 2)) {
  VaGraphicScaling scaling;
  VaBodyScaling b(body, 0);
  b.rotation = r;
  b.scale = s;
  b.otoCorrection = correction;
  scaling.addBodyScaling(b);
  scaling.numScalings = 1;
  return scaling;
}

void expectPoint(const VtPoint& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5);
  EXPECT_NEAR(v.y, y, 1e-5);
  EXPECT_NEAR(v.z, z, 1e-5);
}

TEST_F(VaModelScalingTest, ScalesOneBodyAndMovesItsOrigin) {
  Model model;
  model.add(2, VtPoint(1, 2, 3));
  model.add(1, VtPoint(4, 5, 6));
  // Body 3 has no geometry and no entry in the scaling, so the pass has to cope with a bare body.
  model.m.createBody(3, 0, "empty", VtCoordSystem());
  VaBone bone(2, 0, VtPoint(0, 0, 0), VtPoint(0, 0, 1));
  model.m.addBone(bone);
  VaLine line;
  line.bodyId = 2;
  line.vertices.append(VaVertex(1, 1, 1));
  line.numVertices = 1;
  model.m.addLine(2, line);
  model.m.applyScaling(doubling(2, VtPoint(0, 3, 0)));
  // The origin was at y = 1 and the correction is 3. The result is 3, not 4, so the correction
  // replaces the translation instead of adding to it.
  EXPECT_EQ(model.m.bodies[2]->coordSystem().m[3][1], 3.0f);
  expectPoint(model.m.polygons[0]->vertices[0], 2, 4, 6);
  expectPoint(model.m.polygons[1]->vertices[0], 4, 5, 6);
  expectPoint(model.m.bodies[2]->bones.begin()[0]->second, 0, 0, 2);
  // Lines stay as they are even when their body is scaled, unlike the bone above, whose end went
  // from z = 1 to z = 2.
  expectPoint(model.m.lines[0]->vertices[0], 1, 1, 1);

  model.m.applyScaling(doubling(2, VtPoint(0, 3, 0)));  // twice scales twice
  expectPoint(model.m.polygons[0]->vertices[0], 4, 8, 12);
}

TEST_F(VaModelScalingTest, FlexVerticesMoveTowardTheirOtherBody) {
  // Vertex (1, 0, 0) of body 2 with a flex effect of weight 0.5 toward body 1.
  Model model;
  model.add(2, VtPoint(1, 0, 0), new VaVertexFlexEffect(0.5f));
  model.m.applyScaling(doubling(2, VtPoint(0, 3, 0)));
  // Scaled with body 2: (2, 0, 0). Carried by body 1 (unscaled): global (2, 1, 0) before,
  // in body 1's frame (1, 1, 0), globally (2, 1, 0) after, in body 2's new frame (1, -2, 0).
  // Halfway: (1.5, -1, 0).
  expectPoint(model.m.polygons[0]->vertices[0], 1.5f, -1, 0);

  Model rootChild;
  // Scaling alone would give (2, 0, 0). Weight 1 leaves nothing of that: the old world place (2,
  // 0, 0), seen from the body's origin at (1, 0, 0), is (1, 0, 0) again.
  rootChild.add(1, VtPoint(1, 0, 0), new VaVertexFlexEffect(1.0f));
  rootChild.m.applyScaling(doubling(1, VtPoint(1, 0, 0)));
  // Following the root (identity, unscaled) entirely: where it was.
  expectPoint(rootChild.m.polygons[0]->vertices[0], 1, 0, 0);

  Model far;
  far.m.createBody(3, 0, "c", VtCoordSystem());
  far.m.createBody(4, 0, "d", VtCoordSystem());
  // There is no body 99, so the effect pulls nowhere even at weight 1 and the vertex gets the
  // plain doubling.
  far.add(2, VtPoint(1, 0, 0), new VaVertexFlex2Effect(1.0f, 99));
  far.m.applyScaling(doubling(2, VtPoint(0, 1, 0)));
  expectPoint(far.m.polygons[0]->vertices[0], 2, 0, 0);
}

TEST_F(VaModelScalingTest, RotatedAxesStretchAlongTheFirstRowOnly) {
  Model model;
  const float angles[3] = {0, 0, float(M_PI / 6)};
  const int order[3] = {1, 2, 3};
  VtMatrix3 r;
  VtEulerToMatrix(r, angles, order);
  // The factors apply along the rows of r: 2 along row 0 and 1 along row 1. As r is a true
  // rotation, mixing up rows and columns would fail both checks below.
  const VtPoint axis = r.row[0], across = r.row[1];
  model.add(2, axis);
  model.add(2, across);
  model.m.applyScaling(doubling(2, VtPoint(0, 1, 0), r, VtPoint(2, 1, 1)));
  expectPoint(model.m.polygons[0]->vertices[0], 2 * axis.x, 2 * axis.y, 2 * axis.z);
  expectPoint(model.m.polygons[1]->vertices[0], across.x, across.y, across.z);

  VaGraphicModelData empty;
  empty.applyScaling(doubling(2, VtPoint()));
  EXPECT_EQ(empty.bodies.count(), 0);
  Model missing;
  missing.add(2, VtPoint(1, 0, 0));
  missing.m.applyScaling(doubling(7, VtPoint()));  // no body 7: passed over
  expectPoint(missing.m.polygons[0]->vertices[0], 1, 0, 0);
}

}  // namespace
