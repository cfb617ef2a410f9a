// Posing a model's vertices and the masses of system variables.
#include "model/VaModelPose.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/VaGraphicModelData.h"
#include "model/tests/ModelTestSupport.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "testsupport/ErrorChain.h"

namespace {

using VaModelPoseTest = pvtest::ModelTest;
using pvtest::translated;

// Body 0, body 1 at (1, 0, 0), body 2 (child of 1) at (0, 1, 0); one vertex per listed body.
struct SmallModel {
  VaGraphicModelData model;
  SmallModel() { pvtest::addWorldRootArm(model); }
  // Each call stores a polygon of its own with a single vertex, so polygons[i] belongs to the i-th
  // call. The returned reference points into the model's stored polygon, not to the local one. The
  // caller hands over a new effect and does not delete it.
  VaVertex& addVertex(int body, const VtPoint& p, Va_VertexEffect* effect = nullptr) {
    VaPolygon polygon;
    VaVertex v(p);
    if (effect) v.addEffect(effect);
    polygon.vertices.append(v);
    polygon.bodyId = body;
    VaPolygon* stored = model.addPolygon(body, polygon);
    return stored->vertices[0];
  }
};

void expectPoint(const VaVertex& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5);
  EXPECT_NEAR(v.y, y, 1e-5);
  EXPECT_NEAR(v.z, z, 1e-5);
}

// Only the sixth entry, the turn about Z, is tied to a system variable; the other five carry 0.
VaUnlockedBodyMap rotationMap(int body, int rzId) {
  return VaUnlockedBodyMap(body, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 0, 0, rzId});
}

TEST_F(VaModelPoseTest, RestPoseAndIdentityMappingAgree) {
  SmallModel a, b;
  a.addVertex(2, VtPoint(1, 0, 0));
  b.addVertex(2, VtPoint(1, 0, 0), new VaVertexFlexEffect(0.5f));
  b.addVertex(1, VtPoint(0, 0, 1), new VaVertexFlex2Effect(0.5f, 2));
  a.model.moveVertices(nullptr, nullptr);
  // Body 2 sits at (1, 0, 0) + (0, 1, 0), so its vertex (1, 0, 0) lands at (2, 1, 0).
  expectPoint(a.model.polygons[0]->vertices[0], 2, 1, 0);

  VaGraphicMapping identity;
  // Both bodies hang on variable 1. At rest a flex effect blends two equal positions, so the
  // weights must not show in the result.
  identity.addBodyMap(rotationMap(1, 1));
  identity.addBodyMap(rotationMap(2, 1));
  const VaFrame zero(1, 1);
  b.model.moveVertices(&identity, &zero);
  expectPoint(b.model.polygons[0]->vertices[0], 2, 1, 0);
  expectPoint(b.model.polygons[1]->vertices[0], 1, 0, 1);
  // Moving applies the effects but leaves them on the vertex for the next pose.
  EXPECT_EQ(b.model.polygons[0]->vertices[0].effects.count(), 1);
}

TEST_F(VaModelPoseTest, LocalizeThenMoveGivesThePositionsBack) {
  SmallModel m;
  m.addVertex(2, VtPoint(3, 4, 5));
  m.addVertex(1, VtPoint(-1, 2, 0.5f));
  // Turns world positions into body positions: (3, 4, 5) becomes (2, 3, 5) in body 2, and moving
  // adds the offset (1, 1, 0) again.
  m.model.localizeVertices();
  m.model.moveVertices(nullptr, nullptr);
  expectPoint(m.model.polygons[0]->vertices[0], 3, 4, 5);
  expectPoint(m.model.polygons[1]->vertices[0], -1, 2, 0.5f);
}

TEST_F(VaModelPoseTest, FlexEffectsFollowTheParent) {
  // Body 2 turns by 90 degrees about Z; its vertex (1, 0, 0) in its frame.
  VaGraphicMapping mapping;
  mapping.addBodyMap(rotationMap(2, 1));
  const VaFrame quarter(1, VtFloatArray{float(M_PI / 2)});
  struct Case {
    float weight;  // < 0: no effect
    float x, y;
  };
  // Turned: (0, 1) in body 2's frame, (1, 2) in the world. Not turned: (2, 1).
  for (const Case& c : {Case{-1, 1, 2}, Case{1, 2, 1}, Case{0.5f, 1.5f, 1.5f}}) {
    SmallModel m;
    // The weight is the share of the unturned position: 0.5 gives the middle of (1, 2) and (2, 1),
    // which is (1.5, 1.5).
    m.addVertex(2, VtPoint(1, 0, 0), c.weight >= 0 ? new VaVertexFlexEffect(c.weight) : nullptr);
    m.model.moveVertices(&mapping, &quarter);
    expectPoint(m.model.polygons[0]->vertices[0], c.x, c.y, 0);
  }
  SmallModel far;
  far.addVertex(2, VtPoint(1, 0, 0), new VaVertexFlex2Effect(1.0f, 99));
  far.model.moveVertices(&mapping, &quarter);
  expectPoint(far.model.polygons[0]->vertices[0], 1, 2, 0);  // toward no body: nothing
}

TEST_F(VaModelPoseTest, Masses) {
  SmallModel m;
  m.addVertex(1, VtPoint(0, 0, 0));
  // Together with the vertex at the origin this spans a box of 1 x 2 x 3, the 6 used below.
  m.addVertex(1, VtPoint(1, 2, 3));
  m.model.createBody(3, 0, "empty", VtCoordSystem());
  VaGraphicMapping mapping;
  mapping.addBodyMap(rotationMap(1, 1));
  VaUnlockedBodyMap shared = rotationMap(2, 1);
  // Body 2 now depends on variable 2 as well, with factor -0.5. The factor counts by its size, so
  // its mass of 1 adds 0.5 and not -0.5.
  shared.appendCombTransform(1, VtIntArray{2}, VtFloatArray{-0.5f}, 0);
  mapping.addBodyMap(shared);
  mapping.addBodyMap(rotationMap(3, 3));
  VtDArray<float> out;
  m.model.systemVariableMasses(out, mapping);
  ASSERT_EQ(out.count(), 3);
  // Body 1: its box 6 plus child body 2 (no elements, mass 1) = 7; body 2: 1.
  EXPECT_FLOAT_EQ(out[0], 8.0f);
  EXPECT_FLOAT_EQ(out[1], 0.5f);
  EXPECT_FLOAT_EQ(out[2], 1.0f);

  VtDArray<VaBodyMass> masses;
  masses.append(VaBodyMass{1, 2.0f});
  // No map names body 9, so its 100 must not appear in any sum.
  masses.append(VaBodyMass{9, 100.0f});
  VtDArray<float> twice;
  VaSysVarMasses(twice, masses, mapping);
  // The sums are added to what the array already holds: 2 after the first call, 4 after this one.
  // A caller who wants fresh values has to start with an empty array.
  VaSysVarMasses(twice, masses, mapping);
  EXPECT_FLOAT_EQ(twice[0], 4.0f);
  EXPECT_FLOAT_EQ(twice[2], 0.0f);

  VaGraphicMapping beyond;
  beyond.addBodyMap(rotationMap(1, 45));
  // Set after the map was added, so that variable 45, which would be entry 44, lies beyond the
  // stated count.
  beyond.numSysVars = 40;
  VtDArray<float> small;
  VaSysVarMasses(small, masses, beyond);  // never written past its 40 entries
  EXPECT_EQ(small.count(), 40);
}

}  // namespace
