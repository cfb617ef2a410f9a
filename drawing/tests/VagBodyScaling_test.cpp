// Body scalings: the model's scalings with their undo record, flex effects
// following the scaled bodies, and one body's own scaling record, apply and
// undo.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/VagBody.h"
#include "drawing/VagGraphicModel.h"
#include "drawing/VagVertex.h"
#include "motion/VaGraphicScaling.h"

namespace {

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
      VagBody* parent = model.bodies[id - 1];
      b->parentBody = parent;
      b->storedParentId = parent->id();
      b->model = &model;
      parent->children.append(b);
      model.bodies.append(b);
    }
    arm().restLocal.postTranslate(0, 1, 0);
    arm().drawMatrix = arm().restLocal;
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

VaBodyScaling scalingOf(int id, float sx, float sy, float sz, const VtPoint& correction) {
  VaBodyScaling s(id, 0);
  s.scale = VtPoint(sx, sy, sz);
  s.otoCorrection = correction;
  return s;
}

TEST(VagModelScalingTest, BonesAndVerticesScaleInPlace) {
  Skeleton s;
  s.torso().addBone(VagBone(VtPoint(0, 0, 0), VtPoint(1, 1, 1)));
  s.torso().bones[0].rebuild();
  VagVertex* own = s.vertex(s.torso(), 3, 1, 0);
  VaGraphicScaling scaling;
  scaling.addBodyScaling(scalingOf(1, 2, 1, 1, VtPoint(0, 0, 0)));
  s.model.setBodyScalings(scaling);
  expectPoint(s.torso().bones[0].end, 2, 1, 1, "bone end");
  expectPoint(*own, 6, 1, 0, "vertex");
  ASSERT_NE(s.model.bodyScaling, nullptr);
  EXPECT_FLOAT_EQ(s.model.bodyScaling->bodyScaling(1)->scale.x, 0.5f);

  // The same scaling again: the first is undone before, so it scales once.
  s.model.setBodyScalings(scaling);
  expectPoint(s.torso().bones[0].end, 2, 1, 1, "bone end after a second setting");
  s.model.clearBodyScalings();
  expectPoint(s.torso().bones[0].end, 1, 1, 1, "bone end restored");
  expectPoint(*own, 3, 1, 0, "vertex restored");
  EXPECT_EQ(s.model.bodyScaling, nullptr);
}

TEST(VagModelScalingTest, FlexWeightFollowsTheScaledParentHalfway) {
  Skeleton s;
  // The arm's vertex at (1, 0, 0) sits at (1, 1, 0) in the world, in the
  // torso's frame too; scaled by 2 along x the torso takes that point to
  // (2, 1, 0).
  VagVertex* v = s.vertex(s.arm(), 1, 0, 0);
  v->addEffect(new VagVertexFlexEffect(0.5f));
  s.arm().buildEffectVertexTable();
  VaGraphicScaling scaling;
  scaling.addBodyScaling(scalingOf(1, 2, 1, 1, VtPoint(0, 0, 0)));
  s.model.setBodyScalings(scaling);
  expectPoint(*v, 1.5f, 0, 0);
  EXPECT_FLOAT_EQ(s.arm().effectVertices[0].restPosition[0], 1.5f);  // the new rest shape
  s.model.clearBodyScalings();
  expectPoint(*v, 1, 0, 0);
}

TEST(VagModelScalingTest, UndoRecordsAndClearing) {
  Skeleton s;
  s.torso().restLocal.postTranslate(4, 5, 6);
  VaGraphicScaling given, undo;
  given.addBodyScaling(scalingOf(1, 2, 0, 0.5f, VtPoint(1, 2, 3)));
  s.model.copyBodyScalings(given, undo);
  ASSERT_TRUE(undo.hasBodyScaling(1));
  expectPoint(undo.bodyScaling(1)->scale, 0.5f, 1, 2);
  expectPoint(undo.bodyScaling(1)->otoCorrection, 4, 5, 6);

  // The origin moves to the correction vector and back.
  s.model.setBodyScalings(given);
  expectPoint(s.torso().restLocal.getTranslation(), 1, 2, 3);
  s.model.clearBodyScalings();
  expectPoint(s.torso().restLocal.getTranslation(), 4, 5, 6);

  // clear drops the undo record without applying it.
  s.model.setBodyScalings(given);
  s.model.clear();
  EXPECT_EQ(s.model.bodyScaling, nullptr);
}

TEST(VagBodyScalingTest, RecordApplyAndUndo) {
  Skeleton s;
  VagBody& torso = s.torso();
  torso.drawMatrix.postTranslate(7, 0, 0);
  torso.restLocal = torso.drawMatrix;
  VaBodyScaling given = scalingOf(1, 2, 0, 0.5f, VtPoint(0, 3, 0));
  given.childBodyIds->append(2);
  VaBodyScaling record;
  torso.makeScalingRecord(given, record);
  expectPoint(record.scale, 0.5f, 1, 2);
  expectPoint(record.otoCorrection, 7, 0, 0);
  ASSERT_EQ(record.childBodyIds->count(), 1);
  EXPECT_EQ((*record.childBodyIds)[0], 2);

  VaBodyScaling turned = scalingOf(1, 2, 3, 0.5f, VtPoint(0, 3, 0));
  turned.rotation.rotateZ(0.4f);
  turned.childBodyIds->append(2);
  VagVertex* v = s.vertex(torso, 1, 2, 3);
  VagVertex* c = s.vertex(s.arm(), 1, 1, 1);
  torso.applyBodyScaling(turned, s.model.bodies, false);
  expectPoint(torso.restLocal.getTranslation(), 0, 3, 0, "correction in force");
  EXPECT_GT(std::fabs(v->x - 1) + std::fabs(v->y - 2), 0.1f);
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
  v->addEffect(new VagVertexFlex2Effect(0.25f, 1));
  v->addEffect(new VagVertexFlex2Effect(0.25f, 0));
  VagVertex* w = s.vertex(arm, 0, 1, 0);
  w->addEffect(new VagVertexFlexEffect(0.5f));
  arm.buildEffectVertexTable();
  const VaBodyScaling own = scalingOf(2, 2, 1, 1, arm.restLocal.getTranslation());
  const VaBodyScaling parent = scalingOf(1, 1, 1, 1, VtPoint());
  testing::internal::CaptureStderr();
  arm.applyBodyScaling(own, s.model.bodies, parent, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Flex2 scaling not implemented!\nFlex2 scaling not implemented!\n");
  // The flex vertex: its own scaling, then halfway back toward where the
  // unscaled parent keeps it.
  expectPoint(*w, 0, 1, 0);
  expectPoint(*v, 2, 0, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(arm.scaleEffectRestPositions(VtPoint(1, 1, 1), VtMatrix3(), arm.restLocal.getTranslation(),
                                         VtPoint(1, 1, 1), VtMatrix3()),
            2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Flex2 scaling not implemented!\nFlex2 scaling not implemented!\n");
}

}  // namespace
