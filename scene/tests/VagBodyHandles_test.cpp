// The rotate and translate handles on bodies with known maps: rings and
// enabled flags, the tracked rotation, drags written into the motion at the
// current frame, grabs refused without a pose, and detaching.
#include "scene/VagBodyHandles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "graphics/VgGLConfig.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "scene/MWScene.h"
#include "scene/VgBkgManip.h"
#include "scene/tests/SceneGl.h"

namespace {

// A body map driving the given degrees of freedom (codes 1-3
// translations, 4-6 rotations), with variables from firstVar on.
VaUnlockedBodyMap driving(int bodyId, std::initializer_list<int> codes, int firstVar) {
  VtIntArray ids(6);
  for (int i = 0; i < 6; ++i) ids[i] = 0;
  int var = firstVar;
  for (int c : codes) ids[c - 1] = var++;
  return VaUnlockedBodyMap(bodyId, VtIntArray{1, 2, 3, 4, 5, 6}, ids);
}

VtMatrix3 aboutX(float a) {
  VtMatrix3 r;
  r.rotateX(a);
  return r;
}

bool near(const VtCoordSystem& a, const VtCoordSystem& b, float tolerance = 1e-4f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a.m[r][c] - b.m[r][c]) > tolerance) return false;
  return true;
}

// Bodies under the root: 1 turns about X and Z (vars 1, 2); 2 about X, Y
// and Z (3-5); 3 about X and Y (6, 7); 4 has no map; 5 moves along X, Y
// and Z (8-10). Frames 4, 5 and 6 carry data.
class Handles : public ::testing::Test {
 protected:
  void SetUp() override {
    model.reset(new VagGraphicModel);
    for (int id = 0; id < 6; ++id) {
      auto* b = new VagBody;
      b->bodyId = id;
      if (id > 0) {
        b->parentBody = model->bodies[0];
        model->bodies[0]->children.append(b);
      }
      model->bodies.append(b);
    }
    mapping.addBodyMap(driving(1, {4, 6}, 1));
    mapping.addBodyMap(driving(2, {4, 5, 6}, 3));
    mapping.addBodyMap(driving(3, {4, 5}, 6));
    mapping.addBodyMap(driving(5, {1, 2, 3}, 8));
    for (int id : {4, 5, 6}) {
      VtFloatArray values(10);
      for (int v = 0; v < 10; ++v) values[v] = 0.1f * float(v + id);
      motion.appendFrame(VaFrame(id, values));
    }
    anim.setModel(model.get());
    anim.setMapping(&mapping);
    anim.setMotion(&motion);
    anim.setFrame(5);
  }
  void TearDown() override {
    rot.removeFromAnimation();
    trans.removeFromAnimation();
    anim.setMotion(nullptr);
    anim.setMapping(nullptr);
  }
  VagBody* body(int id) { return model->bodies[id]; }
  VtCoordSystem poseAt(int bodyId, int frame) {
    VtCoordSystem m;
    anim.bodyPoseTransform(m, *body(bodyId), *motion.frame(frame));
    return m;
  }

  std::unique_ptr<VagGraphicModel> model;
  VaLoadedMapping mapping;
  VaMotion motion;
  VagAnim anim;
  VagRotHandle rot;
  VagTransHandle trans;
};

TEST_F(Handles, RingsAndEnabledFlagsFollowTheMap) {
  struct Case {
    int bodyId;
    bool x, y, z, enabled;
  } cases[] = {{1, true, false, true, true}, {2, true, true, true, true}, {4, true, true, true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bodyId);
    rot.axisEnabled[0] = rot.axisEnabled[1] = rot.axisEnabled[2] = false;
    rot.attach(&anim, body(k.bodyId), true);
    EXPECT_TRUE(rot.attached);
    EXPECT_TRUE(anim.bodyHasDrawable(k.bodyId, &rot));
    EXPECT_EQ(rot.axisEnabled[0], k.x);
    EXPECT_EQ(rot.axisEnabled[1], k.y);
    EXPECT_EQ(rot.axisEnabled[2], k.z);
    EXPECT_EQ(rot.enabled, k.enabled);
    rot.removeFromAnimation();
    EXPECT_FALSE(anim.bodyHasDrawable(k.bodyId, &rot));
  }
  // Without lockAxes the rings stay as they were.
  rot.axisEnabled[1] = false;
  rot.attach(&anim, body(2), false);
  EXPECT_FALSE(rot.axisEnabled[1]);

  EXPECT_STREQ(rot.name.chars(), "Rotate Handle");
  EXPECT_STREQ(trans.name.chars(), "TransHandle");
  EXPECT_EQ(rot.magic, VagRotHandle::kMagic);
  trans.attach(&anim, body(1));
  EXPECT_FALSE(trans.enabled);
  trans.removeFromAnimation();
  trans.attach(&anim, body(5));
  EXPECT_TRUE(trans.enabled);
}

TEST_F(Handles, TrackedRotation) {
  // Exactly two driven rotations: the second is tracked and the base
  // matrix undoes it at the current frame.
  rot.attach(&anim, body(3), true);
  ASSERT_NE(rot.trackedRotation, nullptr);
  EXPECT_EQ(rot.trackedMapping, &mapping);
  const float y = motion.frame(5)->values[6].value;  // variable 7
  VtCoordSystem expected;
  expected.setRotation(VtMatrix3());
  VaPreRotate(expected, 1, y);
  expected.invertRigid();
  EXPECT_TRUE(near(rot.dragMatrix(), expected));
  rot.removeFromAnimation();
  // Three driven rotations track none.
  rot.attach(&anim, body(2), true);
  EXPECT_EQ(rot.trackedRotation, nullptr);
  EXPECT_TRUE(near(rot.dragMatrix(), VtCoordSystem()));
  rot.removeFromAnimation();
  // A held variable no longer counts as a plain driven rotation.
  mapping.lockedVariables.ids.insert(7);
  rot.attach(&anim, body(3), true);
  EXPECT_EQ(rot.trackedRotation, nullptr);
  mapping.lockedVariables.ids.clear();
}

TEST_F(Handles, RingDragTurnsTheBodyAtTheCurrentFrameOnly) {
  static int before, after;
  before = after = 0;
  rot.beforeChange = [](VagRotHandle*, void*) { ++before; };
  rot.afterChange = [](VagRotHandle*, void*) { ++after; };
  rot.attach(&anim, body(2), true);
  const VtCoordSystem pose4 = poseAt(2, 4), pose5 = poseAt(2, 5), pose6 = poseAt(2, 6);
  const VtCoordSystem own = rot.transform();
  rot.rotateAbout(rot.transform().getRotation().row[0], float(M_PI / 2));
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  VtCoordSystem turn;
  turn.setRotation(aboutX(float(M_PI / 2)));
  VtCoordSystem expected;
  VtCoordSystemMultiply(expected, turn, pose5);
  EXPECT_TRUE(near(poseAt(2, 5), expected));
  EXPECT_TRUE(near(poseAt(2, 4), pose4));
  EXPECT_TRUE(near(poseAt(2, 6), pose6));
  // The handle itself stays on the body.
  EXPECT_TRUE(near(rot.transform(), own));

  // Detached, the handle turns.
  rot.removeFromAnimation();
  rot.rotateAbout(VtPoint(0, 0, 1), 0.5f);
  EXPECT_FALSE(near(rot.transform(), own));
  EXPECT_EQ(after, 2);
}

TEST_F(Handles, TranslationDrags) {
  static int changed;
  changed = 0;
  trans.positionChanged = [](VagTransHandle*, void*) { ++changed; };
  trans.attach(&anim, body(5));
  const VtCoordSystem pose5 = poseAt(5, 5), pose4 = poseAt(5, 4);
  trans.driveBody = true;
  trans.setPosition(VtPoint(1, 2, 3));
  EXPECT_EQ(changed, 1);
  const VtPoint moved = poseAt(5, 5).getTranslation();
  EXPECT_NEAR(moved.x, pose5.getTranslation().x + 1, 1e-4);
  EXPECT_NEAR(moved.y, pose5.getTranslation().y + 2, 1e-4);
  EXPECT_NEAR(moved.z, pose5.getTranslation().z + 3, 1e-4);
  EXPECT_TRUE(near(poseAt(5, 4), pose4));
  EXPECT_TRUE(near(trans.transform(), VtCoordSystem()));
  // Without driveBody the handle alone moves.
  trans.driveBody = false;
  trans.setPosition(VtPoint(1, 0, 0));
  EXPECT_EQ(changed, 2);
  EXPECT_NEAR(trans.transform().getTranslation().x, 1, 1e-6);
  EXPECT_NEAR(poseAt(5, 5).getTranslation().x, moved.x, 1e-6);
}

TEST_F(Handles, GrabsWithoutAPoseFallThrough) {
  rot.attach(&anim, body(2), true);
  trans.attach(&anim, body(5));
  anim.setFrame(7);  // no motion frame
  EXPECT_EQ(rot.hitTest(10, 10), 2.0f);
  EXPECT_EQ(trans.hitTest(10, 10), 2.0f);
  VgManipHandler handler;
  VgBkgManip background;
  handler.addManipulator(&rot);
  handler.addManipulator(&background);
  handler.buttonPress(10, 10, 0);
  EXPECT_EQ(handler.current(), &background);
  handler.buttonRelease();
  handler.removeManipulator(&rot);
  handler.removeManipulator(&background);

  // An animation without a model cannot pose the body either.
  VagAnim empty;
  VagRotHandle loose;
  loose.attachedAnim = &empty;
  loose.attachedBodyId = 1;
  EXPECT_EQ(loose.hitTest(0, 0), 2.0f);
  loose.attachedAnim = nullptr;
  EXPECT_EQ(loose.hitTest(0, 0), 2.0f);
}

TEST_F(Handles, DetachingAndSeeThrough) {
  // Nothing to remove from a detached handle.
  rot.removeFromAnimation();
  EXPECT_FALSE(rot.attached);
  rot.attachSeeThrough(&anim);
  EXPECT_TRUE(rot.attached);
  bool listed = false;
  for (VtDLListNode* n = anim.overlayDrawables.head(); n; n = n->next)
    listed = listed || *static_cast<VagDrawable**>(n->data) == &rot;
  EXPECT_TRUE(listed);
  // Dropped by the handler: detached as well.
  rot.deactivate();
  EXPECT_FALSE(rot.attached);
  EXPECT_EQ(anim.overlayDrawables.count(), 0);
  trans.attach(&anim, body(5));
  trans.deactivate();
  EXPECT_FALSE(anim.bodyHasDrawable(5, &trans));
}

// The rings drawn in a pbuffer: in colour on a driven body, grey on a body
// without a map.
class HandleDrawing : public scenetest::SceneGl {};

TEST_F(HandleDrawing, GreyWithoutAMap) {
  open(64, 64);
  VagGraphicModel model;
  for (int id = 0; id < 3; ++id) {
    auto* b = new VagBody;
    b->bodyId = id;
    if (id > 0) {
      b->parentBody = model.bodies[0];
      model.bodies[0]->children.append(b);
    }
    model.bodies.append(b);
  }
  VaLoadedMapping mapping;
  mapping.addBodyMap(driving(1, {4, 5, 6}, 1));
  VagAnim anim;
  anim.setModel(&model);
  anim.setMapping(&mapping);
  // The ring about Z lies in the view plane: a circle of radius 12 about
  // the centre of a 40-unit view, its point at 45 degrees near pixel
  // (45, 45), away from the rings seen edge-on.
  auto ringColour = [&](int bodyId, const char* shot) {
    ortho(-20, 20, -20, 20);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    VagRotHandle handle;
    handle.attach(&anim, model.bodies[bodyId], true);
    handle.attachMode = 0;
    handle.draw(true);
    screenshot(shot);
    scenetest::Rgb found = clearColour();
    for (int x = 43; x <= 48; ++x)
      for (int y = 43; y <= 48; ++y) {
        const scenetest::Rgb p = pixel(x, y);
        if (!near(p, clearColour().packed(), 2)) found = p;
      }
    handle.removeFromAnimation();
    return found;
  };
  const scenetest::Rgb driven = ringColour(1, "rot_handle_driven");
  EXPECT_TRUE(near(driven, 0xFFAAAA, 3)) << driven.r << " " << driven.g << " " << driven.b;
  EXPECT_TRUE(near(ringColour(2, "rot_handle_grey"), 0x7F7F7F, 3));
  anim.setMapping(nullptr);
}

// Attached to the see-through list, a handle is drawn by the scene's
// see-through pass: once faint, once normally.
class CountingRotHandle : public VagRotHandle {
 public:
  void draw(bool pushMatrix) override {
    ++draws;
    VagRotHandle::draw(pushMatrix);
  }
  int draws = 0;
};

TEST_F(HandleDrawing, SeeThroughHandleDrawnInTheScenePass) {
  open(64, 64);
  ortho(-20, 20, -20, 20);
  VagGraphicModel model;
  auto* root = new VagBody;
  root->bodyId = 0;
  model.bodies.append(root);
  VagAnim anim;
  anim.setModel(&model);
  MWScene scene;
  scene.floor.hidden = true;
  scene.addChild(&anim);
  CountingRotHandle handle;
  handle.attachMode = 0;
  handle.attachSeeThrough(&anim);
  VgGLConfig view;
  scene.render(view, nullptr, nullptr);
  EXPECT_EQ(handle.draws, 2);
  handle.removeFromAnimation();
  scene.render(view, nullptr, nullptr);
  EXPECT_EQ(handle.draws, 2);
  scene.removeChild(&anim);
}

}  // namespace
