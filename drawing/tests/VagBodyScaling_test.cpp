// One body's own scaling: its record, apply and undo, and the scaled rest
// positions of its deforming vertices.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagVertex.h"
#include "motion/VaGraphicScaling.h"

namespace {

// The label tells apart failures of several calls in one test; the tolerance allows for rounding
// in scale and undo.
void expectPoint(const VtPoint& got, float x, float y, float z, const char* what = "") {
  EXPECT_NEAR(got.x, x, 1e-5) << what;
  EXPECT_NEAR(got.y, y, 1e-5) << what;
  EXPECT_NEAR(got.z, z, 1e-5) << what;
}

// Root, torso (1) at the origin, arm (2) one unit up, each with one vertex.
struct Skeleton {
  Skeleton() {
    model.addReferenceSystemZero();
    for (int id = 1; id <= 2; ++id) {
      auto* b = new VagBody;
      b->bodyId = id;
      // The id doubles as the index into model.bodies, so each new body hangs from the one added
      // just before it.
      VagBody* parent = model.bodies[id - 1];
      b->parentBody = parent;
      b->storedParentId = parent->id();
      b->model = &model;
      parent->children.append(b);
      model.bodies.append(b);
    }
    arm().restLocal.postTranslate(0, 1, 0);
    arm().drawMatrix = arm().restLocal;
    // World frames are passed down from the root, so this has to follow the change to the arm's
    // local frame.
    model.body(0)->updateRestWorld();
  }
  VagVertex* vertex(VagBody& b, float x, float y, float z) {
    auto* v = new VagVertex;
    v->x = x;
    v->y = y;
    v->z = z;
    b.vertices.append(v);
    return v;
  }
  VagBody& torso() { return *model.bodies[1]; }
  VagBody& arm() { return *model.bodies[2]; }
  VagGraphicModel model;
};

// The correction is the origin the body has after the scaling is applied, not an offset added to
// the old one.
VaBodyScaling scalingOf(int id, float sx, float sy, float sz, const VtPoint& correction) {
  VaBodyScaling s(id, 0);
  s.scale = VtPoint(sx, sy, sz);
  s.otoCorrection = correction;
  return s;
}

TEST(VagBodyScalingTest, RecordApplyAndUndo) {
  Skeleton s;
  VagBody& torso = s.torso();
  torso.drawMatrix.postTranslate(7, 0, 0);
  torso.restLocal = torso.drawMatrix;
  // The zero factor has no inverse, which is the case the record has to cope with.
  VaBodyScaling given = scalingOf(1, 2, 0, 0.5f, VtPoint(0, 3, 0));
  given.childBodyIds->append(2);
  VaBodyScaling record;
  torso.makeScalingRecord(given, record);
  // The record holds what undoes the scaling: 1/2, then 1 in place of a division by zero, then
  // 1/0.5 = 2. Its correction is the body's present origin, (7, 0, 0), not the given one.
  expectPoint(record.scale, 0.5f, 1, 2);
  expectPoint(record.otoCorrection, 7, 0, 0);
  ASSERT_EQ(record.childBodyIds->count(), 1);
  EXPECT_EQ((*record.childBodyIds)[0], 2);

  // All factors are non-zero this time, so the round trip can restore the points. The rotation
  // makes the scaling act along turned axes.
  VaBodyScaling turned = scalingOf(1, 2, 3, 0.5f, VtPoint(0, 3, 0));
  turned.rotation.rotateZ(0.4f);
  turned.childBodyIds->append(2);
  VagVertex* v = s.vertex(torso, 1, 2, 3);
  VagVertex* c = s.vertex(s.arm(), 1, 1, 1);
  torso.applyBodyScaling(turned, s.model.bodies, false);
  expectPoint(torso.restLocal.getTranslation(), 0, 3, 0, "correction in force");
  EXPECT_GT(std::fabs(v->x - 1) + std::fabs(v->y - 2), 0.1f);
  // The same unchanged scaling is passed again; the last argument alone selects undo.
  torso.applyBodyScaling(turned, s.model.bodies, true);
  expectPoint(*v, 1, 2, 3, "own vertex back");
  expectPoint(*c, 1, 1, 1, "child's vertex back");
  expectPoint(torso.restLocal.getTranslation(), 7, 0, 0, "origin back");
  expectPoint(s.arm().restLocal.getTranslation(), 0, 1, 0, "child's origin back");
}

TEST(VagBodyScalingTest, Flex2EffectsAreReportedPerApplication) {
  Skeleton s;
  VagBody& arm = s.arm();
  VagVertex* v = s.vertex(arm, 1, 0, 0);
  // Both Flex2 effects sit on one vertex, so two messages below mean one per effect, not one per
  // vertex.
  v->addEffect(new VagVertexFlex2Effect(0.25f, 1));
  v->addEffect(new VagVertexFlex2Effect(0.25f, 0));
  VagVertex* w = s.vertex(arm, 0, 1, 0);
  w->addEffect(new VagVertexFlexEffect(0.5f));
  // Comes after the effects are attached, so that the table can take them in.
  arm.buildEffectVertexTable();
  // Using the arm's present origin as the correction keeps the body in place and leaves a factor
  // of 2 in x as the only change.
  const VaBodyScaling own = scalingOf(2, 2, 1, 1, arm.restLocal.getTranslation());
  const VaBodyScaling parent = scalingOf(1, 1, 1, 1, VtPoint());
  testing::internal::CaptureStderr();
  arm.applyBodyScaling(own, s.model.bodies, parent, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Flex2 scaling not implemented!\nFlex2 scaling not implemented!\n");
  // The flex vertex: its own scaling, then halfway back toward where the
  // unscaled parent keeps it.
  expectPoint(*w, 0, 1, 0);
  // Only the arm's own factor acts, 1 * 2 = 2 in x. The Flex2 effects report themselves but do not
  // shift the vertex.
  expectPoint(*v, 2, 0, 0);
  testing::internal::CaptureStderr();
  // Unit factors do not silence the message: each direct call reports both effects again.
  EXPECT_EQ(arm.scaleEffectRestPositions(VtPoint(1, 1, 1), VtMatrix3(), arm.restLocal.getTranslation(),
                                         VtPoint(1, 1, 1), VtMatrix3()),
            2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Flex2 scaling not implemented!\nFlex2 scaling not implemented!\n");
}

}  // namespace
