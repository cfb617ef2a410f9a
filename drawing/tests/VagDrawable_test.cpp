// The attachable drawable: its defaults, attach and detach, and the
// attachment rotation over posed bodies.
#include "animation/VagDrawable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaLocalCoordSystem.h"
#include "motion/VaMotion.h"

namespace {

// Overrides draw with an empty body so the tests can create a drawable; nothing here is rendered.
class Plain : public VagDrawable {
 public:
  void draw(bool) override {}
};

// A pose: rotations about x, then z, then a translation.
VtCoordSystem pose(float ax, float az, float tx, float ty, float tz) {
  VtCoordSystem m;
  m.rotateX(ax);
  m.rotateZ(az);
  m.setTranslation(VtPoint(tx, ty, tz));
  return m;
}

// Works on a copy and zeroes the translation, because the attachment transform checked below
// carries rotation alone.
VtCoordSystem rotation(const VtCoordSystem& m) {
  VtCoordSystem r = m;
  r.setTranslation(VtPoint(0, 0, 0));
  return r;
}

// The translation goes before the inversion; inverting the full pose would leave a translation in
// the result.
VtCoordSystem inverseRotation(const VtCoordSystem& m) {
  VtCoordSystem r;
  r.setAffineInverse(rotation(m));
  return r;
}

// Wraps the out-parameter multiply so that expected values can be nested. Keep the order of a and
// b: rotations do not commute in general, so swapping them gives another matrix.
VtCoordSystem product(const VtCoordSystem& a, const VtCoordSystem& b) {
  VtCoordSystem out;
  VtCoordSystemMultiply(out, a, b);
  return out;
}

::testing::AssertionResult sameMatrix(const VtCoordSystem& a, const VtCoordSystem& b) {
  // Compares element by element with an absolute tolerance of 1e-5, since differently ordered
  // float products round differently. It stops at the first difference and names its row and
  // column.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::abs(a.m[i][j] - b.m[i][j]) > 1e-5f)
        return ::testing::AssertionFailure()
               << "element " << i << "," << j << ": " << a.m[i][j] << " vs " << b.m[i][j];
  return ::testing::AssertionSuccess();
}

TEST(VagDrawable, DefaultsAttachAndDetach) {
  Plain d;
  EXPECT_TRUE(d.isValid());
  EXPECT_EQ(d.attachedAnim, nullptr);
  EXPECT_EQ(d.attachedBodyId, -1);
  EXPECT_EQ(d.referenceBody, nullptr);
  EXPECT_EQ(d.attachMode, 2);
  EXPECT_FALSE(d.isPickable());

  // Starts as something other than the identity, so a call that left the output untouched would
  // fail the next check.
  VtCoordSystem out(0.0f);
  d.attachmentTransform(out);
  EXPECT_EQ(out, VtCoordSystem::identity);

  // Attached to nothing in particular, then detached.
  d.attachTo(nullptr, nullptr);
  EXPECT_EQ(d.attachedBodyId, -1);
  // Set by hand, past attachTo, so that detach has an id to reset to -1.
  d.attachedBodyId = 4;
  d.detach();
  EXPECT_EQ(d.attachedAnim, nullptr);
  EXPECT_EQ(d.attachedBodyId, -1);
  EXPECT_EQ(d.attachedBody(), nullptr);
}

TEST(VagDrawable, CopyKeepsAttachmentFields) {
  Plain d;
  d.name = VtStr("handle");
  d.hidden = true;
  // Id 3 and mode 1 differ from the defaults -1 and 2, so a copy that fell back to defaults would
  // be noticed.
  d.attachedBodyId = 3;
  d.attachMode = 1;
  Plain copy(d);
  EXPECT_STREQ(copy.name.chars(), "handle");
  EXPECT_TRUE(copy.hidden);
  EXPECT_EQ(copy.attachedBodyId, 3);
  EXPECT_EQ(copy.attachMode, 1);
}

TEST(VagDrawable, AttachmentTransformCases) {
  const VtCoordSystem a = pose(0.3f, -0.7f, 10, 20, 30);
  const VtCoordSystem b = pose(-1.1f, 0.4f, -5, 7, 100);
  const VtCoordSystem local = pose(0.5f, 0.2f, 1, 2, 3);
  const VtCoordSystem identity;
  struct Case {
    std::string what;
    // Holds pointers to a, b and local above, so those must outlive the table of cases.
    VagDrawable::AttachmentPoses poses;
    int mode;
    VtCoordSystem expected;
  };
  // A null pointer stands for a pose that is not there. Whether body and reference are the same
  // body is passed in separately, as the first case does with two null poses.
  auto poses = [](const VtCoordSystem* body, const VtCoordSystem* reference, bool same,
                  const VtCoordSystem* referenceLocal) {
    VagDrawable::AttachmentPoses p;
    p.body = body;
    p.reference = reference;
    p.sameBody = same;
    p.referenceLocal = referenceLocal;
    return p;
  };
  // The expected values follow one rule: the reference's rotation times the inverse of the body's,
  // with the factor of a null pose left out, and the identity when both are the same body. Mode 1
  // with a motion pose puts the inverse of that pose in front; on the reference body this leaves
  // inverseRotation(local) alone. Modes 0 and 2 agree.
  const std::vector<Case> cases = {
      {"no body, no reference", poses(nullptr, nullptr, true, nullptr), 2, identity},
      {"mode 2 on the reference body", poses(&a, &a, true, &local), 2, identity},
      {"mode 0 on the reference body", poses(&a, &a, true, nullptr), 0, identity},
      {"body A, reference B", poses(&a, &b, false, nullptr), 2, product(rotation(b), inverseRotation(a))},
      {"body A, reference B, mode 0", poses(&a, &b, false, nullptr), 0,
       product(rotation(b), inverseRotation(a))},
      {"whole animation, reference B", poses(nullptr, &b, false, nullptr), 2, rotation(b)},
      {"body A, no reference", poses(&a, nullptr, false, nullptr), 2, inverseRotation(a)},
      {"mode 1 without a motion pose", poses(&a, &b, false, nullptr), 1,
       product(rotation(b), inverseRotation(a))},
      {"mode 1 with a motion pose", poses(&a, &b, false, &local), 1,
       product(inverseRotation(local), product(rotation(b), inverseRotation(a)))},
      {"mode 1 on the reference body", poses(&b, &b, true, &local), 1, inverseRotation(local)},
      {"mode 2 ignores the motion pose", poses(&a, &b, false, &local), 2,
       product(rotation(b), inverseRotation(a))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled with 7 beforehand, so that an element the function does not write shows up.
    VtCoordSystem out(7.0f);
    VagDrawable::composeAttachmentTransform(out, c.poses, c.mode);
    EXPECT_TRUE(sameMatrix(out, c.expected));
    // Checked for exactly 0, without tolerance: although the poses are up to 100 units from the
    // origin, none of that may reach the result.
    EXPECT_EQ(out.m[3][0], 0.0f);
    EXPECT_EQ(out.m[3][1], 0.0f);
    EXPECT_EQ(out.m[3][2], 0.0f);
  }
}

TEST(VagDrawable, RealBodies) {
  VagBody a, b;
  a.bodyId = 4;
  a.poseWorld = pose(0.3f, -0.7f, 10, 20, 30);
  b.poseWorld = pose(-1.1f, 0.4f, -5, 7, 100);
  Plain d;
  // With a body but no animation, attachTo still takes over the body's id, 4.
  d.attachTo(nullptr, &a);
  EXPECT_EQ(d.attachedBodyId, 4);
  // Without an animation there is no attached body: the reference alone.
  EXPECT_EQ(d.attachedBody(), nullptr);
  d.setReferenceBody(&b);
  EXPECT_EQ(d.referenceBody, &b);
  VtCoordSystem out;
  d.attachmentTransform(out);
  EXPECT_TRUE(sameMatrix(out, rotation(b.poseWorld)));
  d.setReferenceBody(nullptr);
  // The output still holds b's rotation from the call before, so the identity has to be written
  // anew.
  d.attachmentTransform(out);
  EXPECT_EQ(out, VtCoordSystem::identity);
}

TEST(VagDrawable, AttachedToABodyOfAnAnimationsModel) {
  VagGraphicModel model;
  for (int id = 0; id < 3; ++id) {
    // Appended in id order, so that slot and id agree and model.body(1) finds the body with id 1.
    auto* body = new VagBody;
    body->bodyId = id;
    model.bodies.append(body);
  }
  VagBody* a = model.body(1);
  VagBody* b = model.body(2);
  a->poseWorld = pose(0.3f, -0.7f, 10, 20, 30);
  b->poseWorld = pose(-1.1f, 0.4f, -5, 7, 100);
  VagAnim anim;
  anim.setModel(&model);
  Plain d;
  // This ties the drawable to the animation as well as to id 1, so attachedBody can now look the
  // body up in the animation's model.
  anim.addBodyDrawable(1, &d);
  EXPECT_EQ(d.attachedBody(), a);
  d.setReferenceBody(b);
  VtCoordSystem out;
  d.attachmentTransform(out);
  EXPECT_TRUE(sameMatrix(out, product(rotation(b->poseWorld), inverseRotation(a->poseWorld))));
  // On the reference body itself, mode 2: the identity.
  d.setReferenceBody(a);
  d.attachmentTransform(out);
  // Compared exactly, whereas a rotation multiplied by its own inverse may be off by rounding.
  EXPECT_EQ(out, VtCoordSystem::identity);
  // The links are undone while anim, d and model still exist; d is the first of these locals to be
  // destroyed.
  anim.removeBodyDrawable(1, &d);
  EXPECT_EQ(d.attachedBody(), nullptr);
  anim.setModel(nullptr);
}

TEST(VagDrawable, ModeOneTakesOutTheReferencesMotionPose) {
  VagBody b;
  b.bodyId = 3;
  b.poseWorld = pose(-1.1f, 0.4f, -5, 7, 100);
  // Body 3 turns about x and z by system variables 1 and 2.
  VaLoadedMapping mapping;
  // In the second list the fourth entry, the turn about x, names variable 1 and the sixth, about
  // z, names variable 2; 0 names no variable.
  VaUnlockedBodyMap map(3, VtIntArray{4, 5, 6, 1, 2, 3}, VtIntArray{0, 0, 0, 1, 0, 2});
  mapping.addBodyMap(map);
  VaMotion motion;
  motion.appendFrame(VaFrame(1, VtFloatArray{0.6f, -0.3f}));
  VagAnim anim;
  anim.setMapping(&mapping);
  anim.setMotion(&motion);
  // This is the frame's number, 1, while frameAt below takes its position, 0.
  anim.currentFrame = 1;
  Plain d;
  // Added to the animation as a whole, so no body's rotation enters the expected product.
  anim.addDrawable(&d);
  d.setReferenceBody(&b);
  d.attachMode = 1;
  VtCoordSystem local;
  VaComputeLocalCoordSystem(local, *motion.frameAt(0), *mapping.bodyMap(3));
  // If the motion pose had no rotation, modes 1 and 2 would give the same matrix and the test
  // would show nothing.
  ASSERT_FALSE(sameMatrix(rotation(local), VtCoordSystem::identity));
  VtCoordSystem out;
  d.attachmentTransform(out);
  EXPECT_TRUE(sameMatrix(out, product(inverseRotation(local), rotation(b.poseWorld))));
  // Without a motion frame at the current frame nothing is taken out.
  anim.currentFrame = 2;
  d.attachmentTransform(out);
  EXPECT_TRUE(sameMatrix(out, rotation(b.poseWorld)));
  anim.removeDrawable(&d);
}

}  // namespace
