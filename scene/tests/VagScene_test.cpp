// The scene object: construction and its lights, copying and assignment,
// view geometry, visibility over the selection, and the body selection with
// its primary body.
#include "scene/VagScene.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "scene/tests/SceneGl.h"

namespace {

// Drives a scene through its public calls and checks the result both in the scene and in the
// animations below it. The main fixture builds small body trees in memory, hangs two animations
// under the scene and a third under the first, and unhooks them after the case. Lights and the
// selection counter belong to the whole program, so a guard puts them back when the case ends.
// Mappings and motions local to a case are detached before it returns, because the fixture's
// animations outlive them. Cases that read GL matrices or display lists use a second fixture,
// which must open a drawing surface first.
class TestScene : public VagScene {
 public:
  TestScene() = default;
  TestScene(const TestScene& other) = default;
  TestScene& operator=(const TestScene& other) = default;
  void renderScene(VgGLConfig&, VagSceneDrawCallback, void*) override {}
};

// A model whose body k has parent parents[k] (body 0 the root, -1).
VagGraphicModel* treeModel(std::initializer_list<int> parents) {
  // A parent has to come earlier in the list than its children, because m->bodies[p] is read while
  // the list is still being filled. With {-1, 0, 1, 2, 0}, body 3 hangs under body 2 and body 4
  // directly under the root.
  auto* m = new VagGraphicModel;
  int id = 0;
  for (int p : parents) {
    auto* b = new VagBody;
    b->bodyId = id++;
    if (p >= 0) {
      b->parentBody = m->bodies[p];
      // The parent is recorded twice, as a pointer and as an id, and the child list is its mirror;
      // the three have to agree.
      b->storedParentId = p;
      m->bodies[p]->children.append(b);
    }
    m->bodies.append(b);
  }
  return m;
}

VtCoordSystem moved(float x, float y, float z) {
  VtCoordSystem m;
  m.setTranslation(VtPoint(x, y, z));
  return m;
}

// The tolerance is absolute and also applies to the translation entries. Near 100, neighbouring
// floats are already about 7.6e-6 apart, so larger offsets need a wider tolerance than the
// default.
bool same(const VtCoordSystem& a, const VtCoordSystem& b, float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a.m[r][c] - b.m[r][c]) > tolerance) return false;
  return true;
}

// Keeps the program-wide lights and selection counter of a case from
// reaching the next one.
class ProgramStateGuard {
 public:
  // Starts from the state the first scene of a run leaves.
  ProgramStateGuard() : counter_(VagAnim::selectionCounter) {
    VagSceneLighting programLighting;
    VagSetUpSceneLightDefaults(programLighting);
    VagSceneLights& lights = VagProgramLights();
    // Deep copies, because a case may delete or alter the lights themselves. Empty slots are saved
    // as null so that the index in saved_ stays the slot number.
    for (int i = 0; i < lights.count(); ++i) saved_.push_back(lights[i] ? new VagLight(*lights[i]) : nullptr);
  }
  // Whatever the case left in a slot is deleted and the saved copy takes its place, which hands
  // the copy over to the array. The array must have as many slots as at construction, since saved_
  // is indexed by slot.
  ~ProgramStateGuard() {
    VagSceneLights& lights = VagProgramLights();
    for (int i = 0; i < lights.count(); ++i) {
      delete lights[i];
      lights[i] = saved_[size_t(i)];
    }
    VagAnim::selectionCounter = counter_;
  }

 private:
  uint64_t counter_;
  std::vector<VagLight*> saved_;
};

// Scene with two animations A and B, each with its own model:
//        0
//      1   4
//      2
//      3
// and C, a child animation of A with a model of one body under the root.
class SceneFixture : public ::testing::Test {
 protected:
  // The parent lists give A and B the same shape, so an id alone does not tell which animation was
  // reached; checks name both.
  void SetUp() override {
    modelA.reset(treeModel({-1, 0, 1, 2, 0}));
    modelB.reset(treeModel({-1, 0, 1, 2, 0}));
    modelC.reset(treeModel({-1, 0}));
    a.setModel(modelA.get());
    b.setModel(modelB.get());
    c.setModel(modelC.get());
    a.name = VtStr("A");
    b.name = VtStr("B");
    c.name = VtStr("C");
    scene.addChild(&a);
    scene.addChild(&b);
    a.addChild(&c);
  }
  // The animations are members of the fixture, so the scene's child list is emptied rather than
  // its children deleted. Clearing the parents as well leaves no pointer between objects that are
  // about to be destroyed one after another.
  void TearDown() override {
    scene.forgetSelection();
    a.children.clear();
    scene.children.clear();
    for (VagAnim* anim : {&a, &b, &c}) anim->parent = nullptr;
  }
  // Letters other than A and B give C.
  VagAnim* anim(char name) { return name == 'A' ? &a : name == 'B' ? &b : &c; }
  VagBody* body(char name, int id) { return anim(name)->graphicModel()->body(id); }

  // "A3 A2" for the selection list.
  std::string listed(const VagScene& s) const {
    // Pairs appear in the order the scene lists them, so a comparison with this text checks the
    // order too. An empty selection gives an empty string.
    std::string out;
    for (const VagAnimBody_t& p : s.selection) {
      if (!out.empty()) out += ' ';
      out += std::string(p.anim->name.chars()) + std::to_string(p.body->id());
    }
    return out;
  }
  std::string primary(const VagScene& s) const {
    if (!s.selectedBody()) return "none";
    return std::string(s.selectedAnim()->name.chars()) + std::to_string(s.selectedBody()->id());
  }
  // The animations' marks agree with the scene's list and primary pair.
  void expectMarksInStep(const VagScene& s) {
    // Walks the body tables rather than the selection, so a mark without a listed pair fails just
    // as a listed pair without its mark does.
    for (VagAnim* x : {&a, &b, &c})
      for (int i = 0; i < x->bodyTable.count(); ++i) {
        const int id = x->bodyTable[i].bodyId;
        bool listedHere = false;
        for (const VagAnimBody_t& p : s.selection)
          listedHere = listedHere || (p.anim == x && p.body->id() == id);
        EXPECT_EQ(x->isBodySelected(id), listedHere) << x->name.chars() << id;
        // The animation is compared first, so selectedBody() is dereferenced only when the primary
        // pair belongs to x.
        EXPECT_EQ(x->isBodyCurrent(id), s.selectedAnim() == x && s.selectedBody()->id() == id)
            << x->name.chars() << id;
      }
  }

  // Declared first, so it is built before the scene and destroyed after it: the lights are put
  // back once the scene is gone.
  ProgramStateGuard guard;
  std::unique_ptr<VagGraphicModel> modelA, modelB, modelC;
  // Declared after the models and before the scene. Members are destroyed in reverse, so the scene
  // goes first, then the animations, then the models they point to.
  VagAnim a, b, c;
  TestScene scene;
};

// ---- Construction and lights ----

TEST_F(SceneFixture, NewSceneDefaults) {
  // As for the first scene of a run.
  VagProgramLightingModel().clear();
  // The fixture has already set up the program's lights, so both the lighting model and slot 0 are
  // emptied here. With the model still filled, a new scene would leave slot 0 empty, as the next
  // case shows.
  scene.deleteLight(0);
  TestScene s;
  EXPECT_STREQ(s.name.chars(), "Scene");
  EXPECT_TRUE(s.axes.hidden);
  EXPECT_FALSE(s.floor.hidden);
  EXPECT_EQ(s.shadowMode, 0);
  EXPECT_FALSE(s.fogEnabled);
  EXPECT_EQ(s.fogColour, 0u);
  EXPECT_FLOAT_EQ(s.fogDensity, 0.01f);
  EXPECT_FLOAT_EQ(s.shadowAlpha, 0.5f);
  EXPECT_TRUE(s.skipFramesWithoutData);
  EXPECT_EQ(s.transparencyBlendMode, 1);
  EXPECT_FALSE(s.hasSelection());
  EXPECT_EQ(s.selectedBody(), nullptr);
  EXPECT_FALSE(s.usesOrthographicView());
  EXPECT_EQ(s.lights(), &VagProgramLights());
  VagLight* light = s.lightAt(0);
  ASSERT_NE(light, nullptr);
  EXPECT_TRUE(light->on);
  EXPECT_TRUE(light->eyeFixed);
  EXPECT_EQ(light->id, 1);
  EXPECT_EQ(s.highestLightSlot(), 7);
  EXPECT_GT(VagProgramLightingModel().attributes.count(), 0);
}

TEST_F(SceneFixture, LaterScenesAddNoDefaultLight) {
  const int modelAttributes = VagProgramLightingModel().attributes.count();
  // Slot 0 is emptied but the lighting model keeps its attributes, so a light found there
  // afterwards could only come from the second scene.
  scene.deleteLight(0);
  {
    TestScene second;
    EXPECT_EQ(second.lightAt(0), nullptr);
  }
  EXPECT_EQ(VagProgramLightingModel().attributes.count(), modelAttributes);
  // A scene given a light array fills its empty slot 0.
  VagSceneLights own;
  scene.setLights(&own);
  EXPECT_NE(scene.lightAt(0), nullptr);
  // The default light went into the given array; the program's own slot is still empty from the
  // deletion above.
  EXPECT_EQ(VagProgramLights()[0], nullptr);
  // own ends with this case while the scene lives on until the fixture is destroyed, so the scene
  // is pointed back at the program's lights first.
  scene.setLights(&VagProgramLights());
}

TEST_F(SceneFixture, LightOperationsReachTheArray) {
  VagSceneLights own;
  scene.setLights(&own);
  // Slot 0 holds a light already, because setLights() filled it.
  scene.setLightCastsShadows(0, true);
  scene.setLightShowsShadowVolume(0, true);
  EXPECT_TRUE(own[0]->castsShadows);
  EXPECT_TRUE(own[0]->showsShadowVolume);
  scene.setLightCastsShadows(3, true);  // empty slot: nothing
  // Slot 0 is taken, so the default light lands in slot 1, the index returned.
  EXPECT_EQ(scene.addDefaultLight(), 1);
  // Taking a light empties the slot and passes the light to the caller, who deletes it;
  // deleteLight() below needs no such step.
  VagLight* taken = scene.takeLight(1);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(own[1], nullptr);
  delete taken;
  scene.deleteLight(0);
  EXPECT_EQ(own[0], nullptr);
  scene.setLights(&VagProgramLights());
}

// ---- View geometry ----

TEST_F(SceneFixture, UpAxisSwitchKeepsAnglesAndTranslation) {
  // A light that is not fixed to the eye goes into slot 1 beside the eye-fixed one in slot 0, so
  // the switch is checked on both kinds.
  auto* world = VagNewDefaultLight();
  world->eyeFixed = false;
  ASSERT_EQ(VagProgramLights().placeInFreeSlot(world), 1);
  scene.setViewAngles(0.3f, -0.2f, 0.1f);
  scene.setViewTranslation(1, 2, 3);
  // The axes rotate from x, y, z to y, z, x for right, up and forward. The view values keep their
  // meaning while their place in the matrix changes: right 1, up 2, forward 3 become y = 1, z = 2,
  // x = 3.
  scene.setZUp();
  EXPECT_EQ(scene.rightAxis(), 1);
  EXPECT_EQ(scene.upAxis(), 2);
  EXPECT_EQ(scene.forwardAxis(), 0);
  float r, u, f;
  scene.viewAngles(r, u, f);
  EXPECT_NEAR(r, 0.3f, 1e-5);
  EXPECT_NEAR(u, -0.2f, 1e-5);
  EXPECT_NEAR(f, 0.1f, 1e-5);
  scene.viewTranslation(r, u, f);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(u, 2);
  EXPECT_EQ(f, 3);
  EXPECT_EQ(scene.transform[3][1], 1);
  EXPECT_EQ(scene.transform[3][2], 2);
  EXPECT_EQ(scene.transform[3][0], 3);
  // Both lights now point along the new forward axis, x. A w of 0 makes them directional in GL, so
  // x, y, z is a direction and not a place.
  for (int slot : {0, 1}) {
    auto* p = static_cast<VaLightPosAttr*>(scene.lightAt(slot)->positionAttr());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 1);
    EXPECT_EQ(p->y, 0);
    EXPECT_EQ(p->z, 0);
    EXPECT_EQ(p->w, 0);
  }
  scene.setYUp();
  scene.viewAngles(r, u, f);
  EXPECT_NEAR(r, 0.3f, 1e-5);
  EXPECT_NEAR(u, -0.2f, 1e-5);
  EXPECT_NEAR(f, 0.1f, 1e-5);
  EXPECT_EQ(scene.transform[3][0], 1);
  EXPECT_EQ(scene.transform[3][1], 2);
  EXPECT_EQ(scene.transform[3][2], 3);
  auto* p = static_cast<VaLightPosAttr*>(scene.lightAt(1)->positionAttr());
  EXPECT_EQ(p->z, 1);
}

TEST_F(SceneFixture, ViewAnglesTakeTheTripleTurningLessAboutForward) {
  // Two triples of angles describe the same rotation, their forward angles half a turn apart. For
  // 3.0 the other is 3.0 - pi, about -0.14, and that smaller one is returned.
  scene.setViewAngles(0.2f, 0.1f, 3.0f);
  const VtMatrix3 before = scene.transform.getRotation();
  float r, u, f;
  scene.viewAngles(r, u, f);
  EXPECT_LT(std::fabs(f), 0.2f);
  EXPECT_NEAR(f, 3.0f - float(M_PI), 1e-5);
  // Feeding the returned triple back in has to give the same matrix, which shows that the angles
  // changed but the rotation did not.
  scene.setViewAngles(r, u, f);
  EXPECT_TRUE(scene.transform.getRotation().almostEqual(before));
}

TEST_F(SceneFixture, ProjectionAndCentring) {
  VtPoint out(7, 7, 7);
  VtCoordSystem m;
  // A w of 2 halves the point: (2, 4, 6) becomes (1, 2, 3), and the w divided by is returned.
  m.m[3][3] = 2;
  EXPECT_FLOAT_EQ(VagScene::projectPoint(out, VtPoint(2, 4, 6), m), 2);
  EXPECT_FLOAT_EQ(out.x, 1);
  EXPECT_FLOAT_EQ(out.z, 3);
  // With w at 0 there is nothing to divide by. The result is then 0, 0, -2, whose depth lies
  // outside GL's range of -1 to 1, and the returned 0 tells the caller as well.
  m.m[3][3] = 0;
  EXPECT_FLOAT_EQ(VagScene::projectPoint(out, VtPoint(2, 4, 6), m), 0);
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.y, 0);
  EXPECT_EQ(out.z, -2);

  scene.setViewAngles(0.4f, 0.7f, -0.3f);
  scene.setViewTranslation(5, -6, 7);
  const VtPoint p(10, 20, 30);
  // Centring puts the point on the line of sight, so its x and y become 0 in view space; its depth
  // only has to differ from 0.
  scene.centreOnPoint(p);
  VtPoint q;
  VtTransformPoint(q, p, scene.transform);
  EXPECT_NEAR(q.x, 0, 1e-4);
  EXPECT_NEAR(q.y, 0, 1e-4);
  EXPECT_NE(q.z, 0);
}

TEST_F(SceneFixture, RootTransforms) {
  // Starts away from the expected result, so a call that left out untouched or added to it would
  // fail.
  VtCoordSystem out = moved(9, 9, 9);
  VagScene::rootTransform(out, &scene);
  EXPECT_TRUE(same(out, VtCoordSystem()));
  a.transform = moved(1, 2, 3);
  c.transform = moved(0, 10, 0);
  c.setFrameOffset(5);
  VagScene::rootTransform(out, &a);
  VtCoordSystem local;
  a.toParentTransformAtFrame(local, a.frame(), nullptr);
  EXPECT_TRUE(same(out, local));
  EXPECT_TRUE(same(out, moved(1, 2, 3)));
  // C's own offset is added to that of its parent A: (0, 10, 0) and (1, 2, 3) give (1, 12, 3).
  VagScene::rootTransformAt(out, &c, 4);
  EXPECT_TRUE(same(out, moved(1, 12, 3)));
}

TEST_F(SceneFixture, BodyOriginInScene) {
  VaGraphicMapping mapping;
  VaMotion motion;
  // Frames 1 and 3 exist and frame 2 is a gap, which the case uses to ask for a body without data.
  motion.appendFrame(VaFrame(1, VtFloatArray{0.0f}));
  motion.appendFrame(VaFrame(3, VtFloatArray{0.0f}));
  a.setMapping(&mapping);
  a.setMotion(&motion);
  a.transform = moved(100, 0, 0);
  body('A', 1)->restLocal = moved(0, 5, 0);
  a.setFrame(2);
  // These values must survive the failed call: on false the output point is not written.
  VtPoint p(-1, -1, -1);
  EXPECT_FALSE(scene.bodyOriginInScene(&a, body('A', 1), p));
  EXPECT_EQ(p.x, -1);
  EXPECT_EQ(p.z, -1);
  a.setFrame(1);
  ASSERT_TRUE(scene.bodyOriginInScene(&a, body('A', 1), p));
  // The animation's 100 in x and the body's rest offset of 5 in y both reach the result.
  EXPECT_NEAR(p.x, 100, 1e-4);
  EXPECT_NEAR(p.y, 5, 1e-4);
  // Mapping and motion are locals of this case and are destroyed before the fixture's animations,
  // so they are detached here.
  a.setMotion(nullptr);
  a.setMapping(nullptr);
}

// GL's matrices read back: the device ray under a point ends where the
// point's projection says.
class SceneGlFixture : public scenetest::SceneGl {};

TEST_F(SceneGlFixture, SceneToClipAndScreenRay) {
  open(32, 32);
  // This fixture has no guard of its own. Made before the scene, it restores the lights after the
  // scene is destroyed.
  ProgramStateGuard guard;
  TestScene s;
  ortho(-10, 10, -10, 10);
  glTranslatef(1, 0, 0);
  s.transform = moved(0, 2, 0);
  VtCoordSystem m;
  s.sceneToClipMatrix(m);
  VtPoint out;
  VagScene::projectPoint(out, VtPoint(4, 3, 0), m);
  EXPECT_NEAR(out.x, 0.5f, 1e-5);  // (4 + 1) / 10
  EXPECT_NEAR(out.y, 0.5f, 1e-5);  // (3 + 2) / 10
  VtPoint nearPoint, farPoint;
  // The inverse of the projection above: device point (0.5, 0.5) leads back to scene x = 4, y = 3,
  // the same at both ends because the projection is parallel.
  s.screenRay(nearPoint, farPoint, 0.5f, 0.5f);
  EXPECT_NEAR(nearPoint.x, 4, 1e-3);
  EXPECT_NEAR(nearPoint.y, 3, 1e-3);
  EXPECT_NEAR(farPoint.x, 4, 1e-3);
  // Depths run into the thousands here, so their tolerance is wider than that for x and y.
  EXPECT_NEAR(nearPoint.z, 2000, 1e-1);
  EXPECT_NEAR(farPoint.z, -2000, 1e-1);
}

TEST_F(SceneGlFixture, GLContextPreparedAndReleasedOverTheTree) {
  open(16, 16);
  ProgramStateGuard guard;
  std::unique_ptr<VagGraphicModel> m1(treeModel({-1, 0})), m2(treeModel({-1, 0}));
  VagAnim child, grandchild;
  child.setModel(m1.get());
  grandchild.setModel(m2.get());
  {
    TestScene s;
    s.addChild(&child);
    child.addChild(&grandchild);
    // GL starts out with GL_MODULATE, so another mode is set first; otherwise the check below
    // would pass even if initGLContext() left the mode alone.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    s.initGLContext();
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);
    EXPECT_TRUE(child.paletteHasDisplayList());
    EXPECT_TRUE(grandchild.paletteHasDisplayList());
    // Has to run while both animations are still in the tree, since it reaches the grandchild
    // through the child.
    s.releaseGLContext();
    EXPECT_FALSE(child.paletteHasDisplayList());
    EXPECT_FALSE(grandchild.paletteHasDisplayList());
    // Out of the tree the proper way, so that no animation keeps a parent
    // that has gone out of scope.
    grandchild.leaveParent();
    child.leaveParent();
  }
  child.setModel(nullptr);
  grandchild.setModel(nullptr);
}

// ---- Copying ----

TEST_F(SceneFixture, CopySharesChildrenAndPairsWithoutPrimary) {
  // The second call toggles, so A2 stays listed and B4 becomes the primary pair that the copy is
  // expected to lack.
  scene.selectBody(&a, 2, 0);
  scene.selectBody(&b, 4, 1);
  scene.floor.setZUpAxes();
  scene.floor.gridSpacing = 30;
  scene.floor.hidden = true;
  scene.axes.hidden = false;
  scene.axes.showLabels = 0;
  scene.fogEnabled = true;
  scene.postRenderData = &scene;
  {
    TestScene copy(scene);
    ASSERT_EQ(copy.children.size(), 2u);
    EXPECT_EQ(copy.children[0], &a);
    EXPECT_EQ(copy.children[1], &b);
    // An animation has a single parent pointer, so sharing the children moves it to the copy; it
    // is set back by hand after the block.
    EXPECT_EQ(a.parent, &copy);
    EXPECT_EQ(listed(copy), "A2 B4");
    EXPECT_TRUE(copy.hasSelection());
    EXPECT_EQ(copy.selectedBody(), nullptr);
    EXPECT_FALSE(copy.hasPrimaryAnim());
    // A copied floor keeps the axes of a new one.
    EXPECT_EQ(copy.floor.upAxis, 1);
    EXPECT_EQ(copy.floor.rightAxis, 0);
    EXPECT_FLOAT_EQ(copy.floor.gridSpacing, 30);
    EXPECT_TRUE(copy.floor.hidden);
    EXPECT_FALSE(copy.axes.hidden);
    EXPECT_EQ(copy.axes.showLabels, 0);
    // Each scene has an axis object of its own, although the settings are carried over.
    EXPECT_NE(copy.axes.x, scene.axes.x);
    // Fog was switched on in the source and is not copied.
    EXPECT_FALSE(copy.fogEnabled);
    EXPECT_EQ(copy.postRenderData, &scene);
    // Without a primary body, "hide all others" does nothing.
    copy.hideAllButLastSelected();
    EXPECT_FALSE(a.isBodyHidden(1));
    EXPECT_FALSE(b.isBodyHidden(1));
    // Emptied before the copy is destroyed, because the animations still belong to the fixture.
    copy.children.clear();
  }
  a.parent = b.parent = &scene;
  // The marks stay with the original scene's selection.
  EXPECT_EQ(primary(scene), "B4");
  expectMarksInStep(scene);
}

TEST_F(SceneFixture, AssignmentAppendsAfterTheTargetsChildren) {
  VagAnim own;
  TestScene target;
  target.addChild(&own);
  target.transform = moved(1, 1, 1);
  scene.transform = moved(4, 5, 6);
  scene.selectBody(&a, 1, 0);
  target = scene;
  ASSERT_EQ(target.children.size(), 3u);
  EXPECT_EQ(target.children[0], &own);
  EXPECT_EQ(target.children[1], &a);
  EXPECT_EQ(target.children[2], &b);
  EXPECT_TRUE(same(target.transform, moved(4, 5, 6)));
  EXPECT_EQ(listed(target), "A1");
  EXPECT_EQ(target.selectedBody(), nullptr);
  // Drops the target's list without touching the animations, whose marks belong to the selection
  // of the original scene.
  target.forgetSelection();
  target.children.clear();
  own.parent = nullptr;
  a.parent = b.parent = &scene;
}

// ---- Visibility ----

TEST_F(SceneFixture, VisibilityOverTheSelection) {
  scene.selectBody(&a, 2, 0);
  scene.selectBody(&b, 4, 1);
  scene.hideSelected();
  EXPECT_TRUE(a.isBodyHidden(2));
  EXPECT_TRUE(b.isBodyHidden(4));
  EXPECT_FALSE(a.isBodyHidden(1));
  scene.unhideSelected();
  EXPECT_FALSE(a.isBodyHidden(2));
  EXPECT_FALSE(b.isBodyHidden(4));
  // Only the primary body's animation is touched.
  scene.hideAllButLastSelected();
  EXPECT_TRUE(b.isBodyHidden(0));
  EXPECT_TRUE(b.isBodyHidden(1));
  EXPECT_FALSE(b.isBodyHidden(4));
  EXPECT_FALSE(a.isBodyHidden(1));
  scene.unhideAllChildren();
  EXPECT_FALSE(b.isBodyHidden(1));

  // The flag decides whether child animations are included: C, a child of A, changes only when it
  // is true.
  scene.hideAllBodiesOf(&a, false);
  EXPECT_TRUE(a.isBodyHidden(3));
  EXPECT_FALSE(c.isBodyHidden(1));
  scene.hideAllBodiesOf(&a, true);
  EXPECT_TRUE(c.isBodyHidden(1));
  scene.unhideAllBodiesOf(&a, false);
  EXPECT_FALSE(a.isBodyHidden(3));
  EXPECT_TRUE(c.isBodyHidden(1));
  scene.unhideAllChildren();
  EXPECT_FALSE(c.isBodyHidden(1));

  // Single bodies of direct children only.
  scene.hideBodyOfChild(&c, 1);
  EXPECT_FALSE(c.isBodyHidden(1));
  // Hidden directly on the animation, so that a scene call which did reach C would show as body 1
  // reappearing.
  c.hideBody(1);
  scene.unhideBodyOfChild(&c, 1);
  EXPECT_TRUE(c.isBodyHidden(1));
  c.unhideBody(1);
  scene.hideBodyOfChild(&b, 3);
  EXPECT_TRUE(b.isBodyHidden(3));
  scene.unhideBodyOfChild(&b, 3);
  EXPECT_FALSE(b.isBodyHidden(3));
}

TEST_F(SceneFixture, SegmentVisibilityOverTheSelection) {
  // Without a mapping each child of body 0 heads a segment: 1-2-3 and 4.
  struct Case {
    const char* what;
    void (VagScene::*hide)();
    // Null where the case has no counterpart to try; the next case starts from unhideAllChildren()
    // in any event.
    void (VagScene::*unhide)();
    int selected;
    // Ids in ascending order, as the loop below collects them. The root, body 0, is in none of the
    // lists: going from body 3 to the root hides 3, 2 and 1 and stops there.
    std::vector<int> hidden;
  } cases[] = {
      {"with descendants",
       &VagScene::hideSelectedWithDescendants,
       &VagScene::unhideSelectedWithDescendants,
       2,
       {2, 3}},
      {"trees", &VagScene::hideSelectedTrees, &VagScene::unhideSelectedTrees, 3, {1, 2, 3}},
      {"to the root", &VagScene::hideSelectedToRoot, nullptr, 3, {1, 2, 3}},
      {"to the root from the top", &VagScene::hideSelectedToRoot, nullptr, 1, {1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    scene.unhideAllChildren();
    scene.selectBody(&a, k.selected, 0);
    (scene.*k.hide)();
    std::vector<int> hidden;
    for (int id = 0; id < 5; ++id)
      if (a.isBodyHidden(id)) hidden.push_back(id);
    EXPECT_EQ(hidden, k.hidden);
    // B has a body with the same id, which must stay visible as it is not selected.
    EXPECT_FALSE(b.isBodyHidden(k.selected));
    if (k.unhide) {
      (scene.*k.unhide)();
      EXPECT_EQ(a.countHiddenOwnBodies(), 0);
    }
  }
  scene.clearSelection();
  scene.unhideAllChildren();
}

TEST_F(SceneFixture, CheckMotionsPasses) {
  VaGraphicMapping mapping;
  VaMotion motion;
  motion.appendFrame(VaFrame(1, VtFloatArray{0.5f}));
  b.setMapping(&mapping);
  b.setMotion(&motion);
  EXPECT_TRUE(scene.checkMotions());
  // The check may look at the motion's values but has to leave them as they were.
  EXPECT_FLOAT_EQ(motion.frame(1)->values[0].value, 0.5f);
  b.setMotion(nullptr);
  b.setMapping(nullptr);
}

TEST_F(SceneFixture, Axes) {
  scene.showAllAxes();
  EXPECT_FALSE(scene.axes.hidden);
  EXPECT_TRUE(a.showsAxes(3));
  EXPECT_TRUE(c.showsAxes(1));
  // The root body is left out even when axes are shown everywhere.
  EXPECT_FALSE(a.showsAxes(0));
  scene.hideBodyAxes();
  // Body axes and the scene's own axes are switched separately; hideBodyAxes() leaves the latter
  // visible.
  EXPECT_FALSE(scene.axes.hidden);
  EXPECT_FALSE(c.showsAxes(1));
  // Turned on again so that hideAllAxes() has body axes to turn off.
  scene.showBodyAxes();
  scene.hideAllAxes();
  EXPECT_TRUE(scene.axes.hidden);
  EXPECT_FALSE(b.showsAxes(2));
}

// ---- Selection ----

struct Step {
  char anim;
  int id;
  // 0 replaces the selection, 1 toggles the body, 2 extends from the primary body along the path
  // to this one.
  int mode;
};

struct SelectionCase {
  const char* what;
  std::vector<Step> steps;
  // In the form listed() returns, in selection order; primary uses "none" when nothing is
  // selected.
  const char* list;
  const char* primary;
};

TEST_F(SceneFixture, SelectBodyModes) {
  // Paths follow the tree and leave out the root. From A4 to A3 the way leads up to body 0 and
  // down again, which adds 1, 2, 3. Across animations it climbs A through 2 and 1, then descends B
  // through 1, 2, 3. When the primary is toggled off, the most recently selected remaining body
  // takes over: with A1, B2, A3, dropping A3 leaves B2.
  const SelectionCase cases[] = {
      {"replace", {{'A', 1, 0}, {'B', 2, 0}}, "B2", "B2"},
      {"toggle adds", {{'A', 1, 0}, {'B', 4, 1}}, "A1 B4", "B4"},
      {"extend to the grandparent", {{'A', 3, 0}, {'A', 1, 2}}, "A3 A2 A1", "A1"},
      {"extend to the parent", {{'A', 3, 0}, {'A', 2, 2}}, "A3 A2", "A2"},
      {"extend down from the grandparent", {{'A', 1, 0}, {'A', 3, 2}}, "A1 A2 A3", "A3"},
      {"extend between branches", {{'A', 4, 0}, {'A', 3, 2}}, "A4 A1 A2 A3", "A3"},
      {"extend across animations", {{'A', 3, 0}, {'B', 3, 2}}, "A3 A2 A1 B1 B2 B3", "B3"},
      {"extend to the same body", {{'A', 2, 0}, {'A', 2, 2}}, "A2", "A2"},
      {"extend without a primary replaces", {{'A', 3, 2}}, "A3", "A3"},
      {"toggle without a primary replaces", {{'C', 1, 1}}, "C1", "C1"},
      {"toggling off the primary elects the latest",
       {{'A', 1, 0}, {'B', 2, 1}, {'A', 3, 1}, {'A', 3, 1}},
       "A1 B2",
       "B2"},
      {"toggling off another keeps the primary", {{'A', 1, 0}, {'A', 2, 1}, {'A', 1, 1}}, "A2", "A2"},
      {"toggling off the only body", {{'A', 1, 0}, {'A', 1, 1}}, "", "none"},
      {"an id the model lacks", {{'A', 1, 0}, {'A', 99, 0}, {'B', -1, 1}}, "A1", "A1"},
  };
  for (const SelectionCase& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case starts without a primary, which the two "without a primary" cases depend on.
    scene.clearSelection();
    for (const Step& s : k.steps) scene.selectBody(anim(s.anim), s.id, s.mode);
    EXPECT_EQ(listed(scene), k.list);
    EXPECT_EQ(primary(scene), k.primary);
    EXPECT_EQ(scene.hasSelection(), std::string(k.list) != "");
    expectMarksInStep(scene);
  }
  scene.clearSelection();
}

TEST_F(SceneFixture, AnimationWithoutModelSelectsNothing) {
  VagAnim empty;
  scene.addChild(&empty);
  scene.selectBody(&a, 1, 0);
  // Mode 0 would normally replace A1. That it stays listed shows that the missing body is noticed
  // before the old selection is dropped.
  scene.selectBody(&empty, 0, 0);
  EXPECT_EQ(listed(scene), "A1");
  // empty is local to this case and has to leave the tree before it goes out of scope.
  scene.removeChild(&empty);
}

bool refuseBodyTwo(VagScene*, VagAnim*, int bodyId, void* data) {
  // Counts every question put to the filter, so data must point to an int that lives as long as
  // the filter is set.
  ++*static_cast<int*>(data);
  return bodyId != 2;
}

TEST_F(SceneFixture, BodyFilterRefusalChangesNothing) {
  int asked = 0;
  scene.bodyFilter = refuseBodyTwo;
  scene.bodyFilterData = &asked;
  scene.selectBody(&a, 1, 0);
  for (int mode : {0, 1, 2}) scene.selectBody(&a, 2, mode);
  // One question for body 1 and one for each of the three modes tried on body 2.
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(listed(scene), "A1");
  EXPECT_EQ(primary(scene), "A1");
  EXPECT_TRUE(scene.bodyAllowed(&a, 3));
  EXPECT_FALSE(scene.bodyAllowed(&a, 2));
  // A path through a refused body still holds it: only the named body is
  // asked.
  scene.selectBody(&a, 3, 2);
  EXPECT_EQ(listed(scene), "A1 A2 A3");
  // The counter behind bodyFilterData is local, so the filter is removed before it goes out of
  // scope.
  scene.bodyFilter = nullptr;
  scene.clearSelection();
}

TEST_F(SceneFixture, RemovingAnimationsFromTheSelection) {
  // B1 is selected first and is the only pair outside A's tree, so it is the one left to become
  // primary when A goes.
  scene.selectBody(&b, 1, 0);
  scene.selectBody(&c, 1, 1);
  scene.selectBody(&a, 2, 1);
  scene.selectBody(&a, 3, 1);
  // Removing A from the tree takes C with it; B's body becomes primary.
  scene.removeChild(&a);
  EXPECT_EQ(listed(scene), "B1");
  EXPECT_EQ(primary(scene), "B1");
  expectMarksInStep(scene);
  scene.addChild(&a);

  // Without the tree, A's own pairs only; the child's stay selected.
  scene.clearSelection();
  scene.selectBody(&c, 1, 0);
  scene.selectBody(&b, 4, 1);
  scene.selectBody(&a, 2, 1);
  scene.removeAnimationFromSelection(&a);
  EXPECT_EQ(listed(scene), "C1 B4");
  // Of the remaining C1 and B4, the later one becomes primary.
  EXPECT_EQ(primary(scene), "B4");
  EXPECT_TRUE(c.isBodySelected(1));
  // Removing a pair that is not listed changes nothing.
  scene.removeFromSelection(&a, body('A', 1));
  EXPECT_EQ(listed(scene), "C1 B4");
  scene.removeFromSelection(&c, body('C', 1));
  EXPECT_EQ(listed(scene), "B4");
  EXPECT_EQ(primary(scene), "B4");
  scene.clearSelection();
}

TEST_F(SceneFixture, SelectionPutAsideAndRestored) {
  scene.selectBody(&a, 1, 0);
  scene.selectBody(&b, 4, 1);
  scene.selectBody(&c, 1, 1);
  scene.selectBody(&a, 3, 1);
  VtDArray<VagAnimBody_t> copied;
  // An entry that is not part of the selection: a count of 4 instead of 5 below shows that
  // copySelection() replaces the contents.
  copied.append(VagAnimBody_t{&b, body('B', 0)});
  scene.copySelection(copied);
  ASSERT_EQ(copied.count(), 4);
  EXPECT_EQ(copied[0].body, body('A', 1));
  VagSceneSelectionMap aside;
  // The same check for the map: B2 is not selected and must be gone after the call.
  aside[&b].insert(body('B', 2));
  scene.selectionByAnimation(aside);
  ASSERT_EQ(aside.size(), 3u);
  EXPECT_EQ(aside[&a].size(), 2u);
  EXPECT_EQ(aside[&b].count(body('B', 2)), 0u);
  // Read before clearing, because the map's sets keep no selection order and the primary pair
  // cannot be recovered from them.
  VagAnim* lastAnim = scene.selectedAnim();
  VagBody* lastBody = scene.selectedBody();
  scene.clearSelection();
  EXPECT_FALSE(a.isBodySelected(1));
  scene.selectBodySet(aside, lastAnim, lastBody);
  EXPECT_EQ(primary(scene), "A3");
  VagSceneSelectionMap again;
  scene.selectionByAnimation(again);
  // Compares maps and not lists, since the order within the restored selection is not kept, apart
  // from the primary.
  EXPECT_EQ(again, aside);
  expectMarksInStep(scene);

  // An empty map selects the last body alone.
  scene.selectBodySet(VagSceneSelectionMap(), &b, body('B', 2));
  EXPECT_EQ(listed(scene), "B2");
  EXPECT_EQ(primary(scene), "B2");
  scene.clearSelection();
}

TEST_F(SceneFixture, ForgetSelectionLeavesTheMarks) {
  scene.selectBody(&a, 1, 0);
  scene.selectBody(&b, 2, 1);
  scene.forgetSelection();
  EXPECT_FALSE(scene.hasSelection());
  EXPECT_EQ(scene.selectedBody(), nullptr);
  EXPECT_TRUE(a.isBodySelected(1));
  EXPECT_TRUE(b.isBodySelected(2));
  // The current mark is cleared along with the primary pair, while the selected marks stay.
  EXPECT_FALSE(b.isBodyCurrent(2));
  // The scene no longer lists these bodies, so their marks are removed on the animations directly.
  a.deselectBody(1);
  b.deselectBody(2);
}

TEST_F(SceneFixture, SelectionSerialsComeFromOneCounter) {
  const uint64_t before = VagAnim::selectionCounter;
  scene.selectBody(&a, 3, 0);
  scene.selectBody(&a, 1, 2);
  // Body 3 takes one serial; extending to body 1 adds bodies 2 and 1 and takes two more.
  EXPECT_EQ(VagAnim::selectionCounter, before + 3);
  EXPECT_LT(a.bodyData(3).selectionSerial, a.bodyData(1).selectionSerial);
  scene.clearSelection();
  // Deselecting sets a body's serial back to 0.
  EXPECT_EQ(a.bodyData(1).selectionSerial, 0u);
}

// ---- Animation helpers ----

TEST_F(SceneFixture, CopyModelFromSharesModelAndMotion) {
  VaGraphicMapping mapping;
  VaMotion first, second;
  first.appendFrame(VaFrame(1, VtFloatArray{0.0f}));
  a.setMapping(&mapping);
  a.setMotion(&first);
  a.transform = moved(3, 0, 0);
  VagAnim copy;
  copy.copyModelFrom(a);
  EXPECT_EQ(copy.graphicModel(), a.graphicModel());
  EXPECT_EQ(copy.mapping(), &mapping);
  EXPECT_EQ(copy.motion(), &first);
  EXPECT_TRUE(same(copy.transform, moved(3, 0, 0)));
  EXPECT_EQ(copy.bodyTable.count(), a.bodyTable.count());
  // The motion object is shared but each animation holds its own pointer, so giving the copy
  // another motion leaves A with the first.
  copy.setMotion(&second);
  EXPECT_EQ(a.motion(), &first);
  copy.showFrame(1);
  EXPECT_EQ(copy.frame(), 1);
  copy.setMotion(nullptr);
  a.setMotion(nullptr);
  a.setMapping(nullptr);
}

}  // namespace
