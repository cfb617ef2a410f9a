// Posing an animation's bodies, deforming at a frame, and the transforms
// between bodies, the model and parent animations.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"

namespace {

VtCoordSystem product(const VtCoordSystem& a, const VtCoordSystem& b) {
  VtCoordSystem out;
  VtCoordSystemMultiply(out, a, b);
  return out;
}

VtCoordSystem scaling(float s) {
  VtCoordSystem m;
  m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
  return m;
}

VtCoordSystem turnZ(float a) {
  VtCoordSystem m;
  m.m[0][0] = std::cos(a), m.m[0][1] = std::sin(a);
  m.m[1][0] = -std::sin(a), m.m[1][1] = std::cos(a);
  return m;
}

VtCoordSystem moved(float x, float y, float z) {
  VtCoordSystem m;
  m.setTranslation(VtPoint(x, y, z));
  return m;
}

bool same(const VtCoordSystem& a, const VtCoordSystem& b, float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a.m[r][c] - b.m[r][c]) > tolerance) return false;
  return true;
}

void expectPoint(const VtPoint& p, float x, float y, float z) {
  EXPECT_NEAR(x, p.x, 1e-5);
  EXPECT_NEAR(y, p.y, 1e-5);
  EXPECT_NEAR(z, p.z, 1e-5);
}

// Body 0, A (id 1) under body 0 with scale 2 and rest 3 along y, B (id 2)
// under A with rest 1 along x. Variable 1 turns A about z, variable 2 moves
// B along x. Frames 1 and 3 carry data, frame 2 none.
class VagAnimPoseRig : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int id = 0; id < 3; ++id) {
      auto* b = new VagBody;
      b->bodyId = id;
      model.bodies.append(b);
    }
    link(1, 0);
    link(2, 1);
    a().scaleFactor = 2;
    a().restLocal = moved(0, 3, 0);
    b().restLocal = moved(1, 0, 0);
    mapping.addBodyMap(VaUnlockedBodyMap(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 0, 0, 1}));
    mapping.addBodyMap(VaUnlockedBodyMap(2, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{2, 0, 0, 0, 0, 0}));
    motion.appendFrame(VaFrame(1, VtFloatArray{float(M_PI / 2), 0.5f}));
    motion.appendFrame(VaFrame(3, VtFloatArray{0.0f, 2.0f}));
    anim.model = &model;
    anim.setMapping(&mapping);
    anim.setMotion(&motion);
    anim.currentFrame = 1;
  }
  void link(int child, int parent) {
    model.bodies[child]->parentBody = model.bodies[parent];
    model.bodies[child]->storedParentId = parent;
    model.bodies[parent]->children.append(model.bodies[child]);
  }
  VagBody& zero() { return *model.bodies[0]; }
  VagBody& a() { return *model.bodies[1]; }
  VagBody& b() { return *model.bodies[2]; }
  const VaFrame& frame1() { return *motion.frame(1); }
  // S_A L_A R_A at frame 1, and B's S_B L_B R_B times it.
  VtCoordSystem aAt1() { return product(product(scaling(2), turnZ(float(M_PI / 2))), a().restLocal); }
  VtCoordSystem bAt1() { return product(product(moved(0.5f, 0, 0), b().restLocal), aAt1()); }

  VagGraphicModel model;
  VaLoadedMapping mapping;
  VaMotion motion;
  VagAnim anim;
};

TEST_F(VagAnimPoseRig, PoseMatrices) {
  VtCoordSystem out = moved(9, 9, 9);
  ASSERT_TRUE(anim.bodyPoseTransform(out, a(), frame1()));
  EXPECT_TRUE(same(turnZ(float(M_PI / 2)), out));
  ASSERT_TRUE(anim.bodyPoseTransform(out, b(), frame1()));
  EXPECT_TRUE(same(moved(0.5f, 0, 0), out));

  // No body map, an id past the table, no mapping, no motion: false and
  // the output as it was.
  struct Case {
    const char* what;
    int bodyId;
    bool withMapping, withMotion;
  };
  const Case cases[] = {
      {"body 0 has no body map", 0, true, true},
      {"an id past the writable table", 7, true, true},
      {"no mapping", 1, false, true},
      {"no motion", 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VagAnim other;
    if (c.withMapping) other.setMapping(&mapping);
    if (c.withMotion) other.setMotion(&motion);
    VagBody body;
    body.bodyId = c.bodyId;
    out = moved(9, 9, 9);
    EXPECT_FALSE(other.bodyPoseTransform(out, body, frame1()));
    EXPECT_TRUE(same(moved(9, 9, 9), out));
  }

  // The tree: body 0 with the identity, A and B with their local
  // transforms; without a frame every body with the identity.
  anim.poseBodyTree(&zero(), &frame1());
  EXPECT_TRUE(same(VtCoordSystem(), zero().poseWorld));
  EXPECT_TRUE(same(aAt1(), a().poseWorld));
  EXPECT_TRUE(same(bAt1(), b().poseWorld));
  anim.poseBodyTree(&zero(), nullptr);
  EXPECT_TRUE(same(product(scaling(2), a().restLocal), a().poseWorld));
}

TEST_F(VagAnimPoseRig, ModelSpaceTransforms) {
  VtCoordSystem out;
  // A with identity rest and local transforms: a uniform scale by 2.
  VagBody lone;
  lone.bodyId = 1;
  lone.scaleFactor = 2;
  lone.parentBody = &zero();
  VagAnim::bodyTransformAt(out, nullptr, nullptr, lone);
  EXPECT_TRUE(same(scaling(2), out));
  EXPECT_EQ(1.0f, out.m[3][3]);

  VagAnim::bodyTransformAt(out, &frame1(), &mapping, b());
  EXPECT_TRUE(same(bAt1(), out));
  VagAnim::restBodyTransform(out, b());
  const VtCoordSystem rest = product(b().restLocal, product(scaling(2), a().restLocal));
  EXPECT_TRUE(same(rest, out));

  VtDArray<VtCoordSystem> matrices;
  VtDArray<bool> done;
  anim.modelSpaceMatricesAt(b(), &frame1(), matrices, done);
  ASSERT_EQ(3, done.count());
  EXPECT_TRUE(done[0] && done[1] && done[2]);
  EXPECT_TRUE(same(bAt1(), matrices[2]));
  EXPECT_TRUE(same(aAt1(), matrices[1]));
  // Done bodies are not computed again.
  matrices[1] = moved(5, 5, 5);
  anim.modelSpaceMatricesAt(a(), &frame1(), matrices, done);
  EXPECT_TRUE(same(moved(5, 5, 5), matrices[1]));

  VtPoint p;
  VagAnim::pointFromBodyAt(p, frame1(), mapping, b(), VtPoint(0, 0, 0));
  VtPoint back;
  VagAnim::pointToBodyAt(back, frame1(), mapping, b(), p);
  expectPoint(back, 0, 0, 0);
  VagAnim::directionFromBodyAt(p, frame1(), mapping, a(), VtPoint(1, 0, 0));
  expectPoint(p, 0, 1, 0);  // turned, not scaled
}

TEST_F(VagAnimPoseRig, AtFrameNumbersAndNow) {
  VtCoordSystem out;
  anim.bodyTransform(out, b(), 1);
  EXPECT_TRUE(same(bAt1(), out));
  // Frame 2 has no motion frame: the rest pose, never a null frame read.
  VtCoordSystem rest;
  VagAnim::restBodyTransform(rest, b());
  anim.bodyTransform(out, b(), 2);
  EXPECT_TRUE(same(rest, out));
  VtPoint p;
  anim.transformBodyPoint(p, b(), VtPoint(0, 0, 0), 2);
  expectPoint(p, rest.m[3][0], rest.m[3][1], rest.m[3][2]);
  anim.bodyOriginAtFrame(p, b(), 2);
  expectPoint(p, rest.m[3][0], rest.m[3][1], rest.m[3][2]);
  anim.bodyOriginAtFrame(p, b(), 1);
  expectPoint(p, bAt1().m[3][0], bAt1().m[3][1], bAt1().m[3][2]);
  anim.pointToBodyAtFrame(p, b(), VtPoint(rest.m[3][0], rest.m[3][1], rest.m[3][2]), 2);
  expectPoint(p, 0, 0, 0);
  anim.bodyTransformAtFrame(out, 2, 3);
  EXPECT_TRUE(same(product(product(moved(2, 0, 0), b().restLocal), product(scaling(2), a().restLocal)), out));
  anim.bodyTransformAtFrame(out, 9, 1);
  EXPECT_TRUE(same(VtCoordSystem(), out));

  // The current frame without data: false, output untouched; with
  // missingFrameMode 1 the earlier frame.
  anim.currentFrame = 2;
  p = VtPoint(7, 7, 7);
  EXPECT_FALSE(anim.currentBodyOrigin(p, b()));
  expectPoint(p, 7, 7, 7);
  EXPECT_FALSE(anim.currentPointToBody(p, b(), VtPoint(0, 0, 0)));
  anim.missingFrameMode = 1;
  ASSERT_TRUE(anim.currentBodyOrigin(p, b()));
  expectPoint(p, bAt1().m[3][0], bAt1().m[3][1], bAt1().m[3][2]);
  anim.currentBodyTransformById(out, 2);
  EXPECT_TRUE(same(bAt1(), out));
  // No motion: the rest pose.
  VagAnim still;
  still.model = &model;
  still.currentBodyTransform(out, b());
  EXPECT_TRUE(same(rest, out));
}

TEST_F(VagAnimPoseRig, BetweenAnimations) {
  VagAnim whole, onA, grandchild;
  whole.transform = moved(1, 2, 3);
  whole.parent = &anim;
  VtCoordSystem out;
  whole.toParentTransform(out);
  EXPECT_TRUE(same(moved(1, 2, 3), out));

  onA.transform = moved(0, 0, 1);
  onA.parent = &anim;
  onA.parentBody = &a();
  onA.toParentTransform(out);
  EXPECT_TRUE(same(product(moved(0, 0, 1), aAt1()), out));
  onA.currentFrame = 1;
  onA.toParentTransformNow(out);  // the parent at frame 1 + offset 0
  EXPECT_TRUE(same(product(moved(0, 0, 1), aAt1()), out));

  grandchild.transform = moved(4, 0, 0);
  grandchild.parent = &onA;
  grandchild.currentFrame = 1;
  VtCoordSystem chain;
  VagAnim::chainTransform(&anim, chain, &grandchild);
  EXPECT_TRUE(same(product(moved(4, 0, 0), product(moved(0, 0, 1), aAt1())), chain));
  VagAnim::toAncestorTransform(&anim, out, &grandchild);
  EXPECT_TRUE(same(chain, out));
  VtPoint p, back;
  VagAnim::pointToAncestor(&anim, p, &grandchild, VtPoint(1, 1, 1));
  VagAnim::pointToDescendant(&anim, back, &grandchild, p);
  expectPoint(back, 1, 1, 1);

  VagAnim::bodyTransformInAncestor(&anim, out, 1, &anim, b());
  EXPECT_TRUE(same(bAt1(), out));
  VagAnim::bodyTransformInAncestor(&anim, out, 1, &anim, 2);
  EXPECT_TRUE(same(bAt1(), out));

  // A frame offset shifts the parent's frame: the child's frame -2 is the
  // parent's frame 1.
  onA.frameOffset = 3;
  onA.toParentTransformAtFrame(out, -2, nullptr);
  EXPECT_TRUE(same(product(moved(0, 0, 1), aAt1()), out));
}

TEST(VagAnimPoseTest, ComposeAndDecompose) {
  const VtPoint t(1, -2, 3), angles(0.3f, -0.7f, 1.1f), s(2, 0.5f, 3);
  VtCoordSystem m;
  VagAnim::composeTransformFromAngles(m, t, angles, s);
  VtPoint t2, a2, s2;
  VagAnim::decomposeTransform(t2, a2, s2, m);
  expectPoint(t2, t.x, t.y, t.z);
  expectPoint(a2, angles.x, angles.y, angles.z);
  expectPoint(s2, s.x, s.y, s.z);
  // The rotation turns a point about x first: (0, 1, 0) about x by pi/2 is
  // (0, 0, 1), then about z by pi/2 stays.
  VagAnim::composeTransformFromAngles(m, VtPoint(), VtPoint(float(M_PI / 2), 0, float(M_PI / 2)),
                                      VtPoint(1, 1, 1));
  VtPoint p;
  VtTransformPoint(p, VtPoint(0, 1, 0), m);
  expectPoint(p, 0, 0, 1);

  VagAnim anim;
  anim.setTransformFromAngles(t, angles, s);
  anim.transformComponents(t2, a2, s2);
  expectPoint(a2, angles.x, angles.y, angles.z);

  VtCoordSystem pivoted;
  VagAnim::aboutPivot(pivoted, turnZ(float(M_PI / 2)), VtPoint(1, 0, 0));
  VtTransformPoint(p, VtPoint(1, 0, 0), pivoted);
  expectPoint(p, 1, 0, 0);
  VtTransformPoint(p, VtPoint(2, 0, 0), pivoted);
  expectPoint(p, 1, 1, 0);
}

TEST_F(VagAnimPoseRig, RotationAnglesAndLocalTransforms) {
  VtPoint angles;
  VagAnim::rotationAnglesAt(angles, frame1(), *mapping.bodyMap(1));
  expectPoint(angles, 0, 0, float(M_PI / 2));
  VagAnim::rotationAnglesAt(angles, frame1(), *mapping.bodyMap(2));
  expectPoint(angles, 0, 0, 0);
  VtCoordSystem local;
  VagAnim::bodyLocalTransform(local, frame1(), mapping, zero());
  EXPECT_TRUE(same(VtCoordSystem(), local));
}

// B carries a triangle whose first vertex follows A (the flex body) by
// half.
class VagAnimSkinnedRig : public VagAnimPoseRig {
 protected:
  void SetUp() override {
    VagAnimPoseRig::SetUp();
    corners[0] = vertex(0, 0, 0);
    corners[1] = vertex(1, 0, 0);
    corners[2] = vertex(0, 1, 0);
    corners[0]->addEffect(new VagVertexFlexEffect(0.5f));
    auto* t = new VagPolygon;
    t->setVertices(VtDArray<VagVertex*>{corners[0], corners[1], corners[2]});
    b().addElement(t);
    b().buildEffectVertexTable();
  }
  VagVertex* vertex(float x, float y, float z) {
    auto* v = new VagVertex;
    v->x = x, v->y = y, v->z = z;
    b().vertices.append(v);
    return v;
  }
  VagVertex* corners[3];
};

TEST_F(VagAnimSkinnedRig, DeformationAndSurface) {
  anim.poseAndDeformAll(&frame1());
  const VtPoint deformed = *corners[0];
  // The same as deforming the body itself with its pose.
  b().resetAllEffectVertices();
  const VtCoordSystem pose = moved(0.5f, 0, 0);
  b().deformAllVertices(&pose);
  expectPoint(*corners[0], deformed.x, deformed.y, deformed.z);
  EXPECT_NE(0.0f, deformed.x);  // it did move

  VtPoint one;
  ASSERT_TRUE(anim.deformedVertexPosition(one, &frame1(), b(), 0));
  expectPoint(one, deformed.x, deformed.y, deformed.z);
  EXPECT_FALSE(anim.deformedVertexPosition(one, &frame1(), b(), 5));

  // Undeformed (no frame): the nearest vertex, the first of two equally
  // near, and the weights of a centroid.
  anim.poseAndDeformAll(nullptr);
  EXPECT_EQ(corners[1], anim.nearestVertex(nullptr, b(), VtPoint(0.9f, -0.5f, 0)));
  EXPECT_EQ(corners[0], anim.nearestVertex(nullptr, b(), VtPoint(0.5f, 0, 0)));
  VagBody empty;
  EXPECT_EQ(nullptr, anim.nearestVertex(nullptr, empty, VtPoint()));
  VtPoint w;
  VagVertex* tri[3];
  ASSERT_TRUE(anim.nearestSurfaceWeights(w, tri, nullptr, b(), VtPoint(1.0f / 3, 1.0f / 3, 2)));
  expectPoint(w, 1.0f / 3, 1.0f / 3, 1.0f / 3);
  VtPoint on;
  anim.pointOnTriangle(on, nullptr, b(), tri, w);
  expectPoint(on, 1.0f / 3, 1.0f / 3, 0);
  EXPECT_FALSE(anim.nearestSurfaceWeights(w, tri, nullptr, empty, VtPoint()));
}

TEST_F(VagAnimPoseRig, Sliders) {
  VagSliderGroup group;
  VtDArray<VagSlider> sliders;
  for (const char* name : {"smile", "blink"}) sliders.append(VagSlider{sliders.count(), name, 9.0f});
  group.setSliders(sliders);
  anim.sliderGroups.resize(2);
  anim.sliderGroups[0].group = &group;
  anim.sliderGroups[0].append(VagSliderMap{0, 2});
  anim.sliderGroups[0].append(VagSliderMap{1, 5});  // beyond the frame
  anim.sliderGroups[0].append(VagSliderMap{7, 1});  // beyond the group
  anim.sliderGroups[1].append(VagSliderMap{0, 1});  // no group
  anim.applySliders(&frame1());
  EXPECT_EQ(0.5f, group.sliders()[0].value);
  EXPECT_EQ(9.0f, group.sliders()[1].value);
  anim.applySliders(nullptr);
  EXPECT_EQ(0.0f, group.sliders()[0].value);
  EXPECT_EQ(0.0f, group.sliders()[1].value);
  anim.sliderGroups.clear();
}

}  // namespace
