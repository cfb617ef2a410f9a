// The scene's frame in a pbuffer: a box over the floor, the GL state the
// frame leaves, hidden bodies drawn translucent, depth-only occluders, fog,
// the render entry and its callbacks.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "graphics/VgGL.h"
#include "graphics/VgGLConfig.h"
#include "scene/MWScene.h"
#include "scene/tests/SceneGl.h"

namespace {

// Counts the display-list rebuilds that reach it.
class CountingAnim : public VagAnim {
 public:
  void compileDisplayLists(bool recursive) override {
    ++compiles;
    VagAnim::compileDisplayLists(recursive);
  }
  int compiles = 0;
};

class SceneRender : public scenetest::SceneGl {
 protected:
  void SetUp() override {
    open(64, 64);
    // Looking down on the floor from above: scene y toward the viewer.
    ortho(-50, 50, -50, 50);
    scene.transform.rotateX(float(M_PI / 2));
    scene.transform.postTranslate(0, 0, -500);
    scene.floor.drawGrid = false;
    model.reset(new VagGraphicModel);
    auto* root = new VagBody;
    root->bodyId = 0;
    model->bodies.append(root);
    body = box(root, VtPoint(-10, 0, -10), VtPoint(10, 20, 10));
    anim.setModel(model.get());
    scene.addChild(&anim);
    scene.initGLContext();
  }
  void TearDown() override {
    scene.releaseGLContext();
    VagMaterial::endCurrent();
    scene.children.clear();
    anim.parent = nullptr;
    scenetest::SceneGl::TearDown();
  }
  VagBody* box(VagBody* parent, const VtPoint& lo, const VtPoint& hi) {
    auto* b = new VagBody;
    b->bodyId = model->bodies.count();
    b->parentBody = parent;
    parent->children.append(b);
    model->bodies.append(b);
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    quad(b, {VtPoint(x0, y0, z1), VtPoint(x1, y0, z1), VtPoint(x1, y1, z1), VtPoint(x0, y1, z1)});
    quad(b, {VtPoint(x0, y0, z0), VtPoint(x0, y1, z0), VtPoint(x1, y1, z0), VtPoint(x1, y0, z0)});
    quad(b, {VtPoint(x0, y0, z0), VtPoint(x0, y0, z1), VtPoint(x0, y1, z1), VtPoint(x0, y1, z0)});
    quad(b, {VtPoint(x1, y0, z0), VtPoint(x1, y1, z0), VtPoint(x1, y1, z1), VtPoint(x1, y0, z1)});
    quad(b, {VtPoint(x0, y1, z0), VtPoint(x0, y1, z1), VtPoint(x1, y1, z1), VtPoint(x1, y1, z0)});
    quad(b, {VtPoint(x0, y0, z0), VtPoint(x1, y0, z0), VtPoint(x1, y0, z1), VtPoint(x0, y0, z1)});
    b->updateRestWorld();
    b->computeVertexNormals();
    b->updateMainMaterial();
    b->classifyTree();
    b->computeBounds();
    model->bodyCount = model->bodies.count() - 1;
    return b;
  }
  void quad(VagBody* b, std::initializer_list<VtPoint> corners) {
    VtArray<VagVertex*> list;
    for (const VtPoint& p : corners) {
      auto* v = new VagVertex;
      v->x = p.x, v->y = p.y, v->z = p.z;
      b->vertices.append(v);
      list.append(v);
    }
    auto* poly = new VagPolygon;
    poly->setVertices(list);
    poly->computeFaceNormal();
    if (model->materials.count() == 0) model->materials.append(VagPrimaryMaterial(0));
    poly->material = model->materials[0];
    b->addElement(poly);
  }
  void frame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.render(view, nullptr, nullptr);
  }
  scenetest::Rgb boxPixel() { return pixel(32, 32); }
  scenetest::Rgb floorPixel() { return pixel(5, 5); }

  MWScene scene;
  VgGLConfig view;
  std::unique_ptr<VagGraphicModel> model;
  VagBody* body = nullptr;
  CountingAnim anim;
};

int intState(GLenum name) {
  GLint v = 0;
  glGetIntegerv(name, &v);
  return v;
}

TEST_F(SceneRender, BoxOverTheFloorAndTheStateLeftBehind) {
  const int attrib = intState(GL_ATTRIB_STACK_DEPTH), modelView = intState(GL_MODELVIEW_STACK_DEPTH),
            projection = intState(GL_PROJECTION_STACK_DEPTH), names = intState(GL_NAME_STACK_DEPTH);
  frame();
  screenshot("scene_box_over_floor");
  EXPECT_TRUE(near(floorPixel(), 0x5F5F5F, 1));
  const scenetest::Rgb lit = boxPixel();
  EXPECT_FALSE(near(lit, 0x5F5F5F, 4));
  EXPECT_FALSE(near(lit, clearColour().packed(), 4));
  EXPECT_EQ(intState(GL_ATTRIB_STACK_DEPTH), attrib);
  EXPECT_EQ(intState(GL_MODELVIEW_STACK_DEPTH), modelView);
  EXPECT_EQ(intState(GL_PROJECTION_STACK_DEPTH), projection);
  EXPECT_EQ(intState(GL_NAME_STACK_DEPTH), names);
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(glIsEnabled(GLenum(GL_LIGHT0 + i))) << i;
  EXPECT_EQ(VagMaterial::current, nullptr);
  // Lit by the default light: without it the box is darker.
  VagLight* light = scene.lightAt(0);
  ASSERT_NE(light, nullptr);
  light->on = false;
  frame();
  const scenetest::Rgb dark = boxPixel();
  light->on = true;
  EXPECT_LT(dark.r + dark.g + dark.b, lit.r + lit.g + lit.b);
}

TEST_F(SceneRender, HiddenBodiesTranslucentWhenAsked) {
  frame();
  const scenetest::Rgb shown = boxPixel();
  const int compiles = anim.compiles;
  scene.showHiddenBodies = true;
  frame();
  // No hidden body: no display list is rebuilt.
  EXPECT_EQ(anim.compiles, compiles);
  anim.hideBodyAndUpdate(body->id());
  scene.showHiddenBodies = false;
  frame();
  EXPECT_TRUE(near(boxPixel(), 0x5F5F5F, 1));
  scene.showHiddenBodies = true;
  frame();
  screenshot("scene_hidden_box");
  EXPECT_EQ(anim.compiles, compiles + 2);
  const scenetest::Rgb blended = boxPixel();
  const auto mix = [](int box, int floor) { return int(0.35 * box + 0.65 * floor + 0.5); };
  EXPECT_NEAR(blended.r, mix(shown.r, 0x5F), 2);
  EXPECT_NEAR(blended.g, mix(shown.g, 0x5F), 2);
  EXPECT_NEAR(blended.b, mix(shown.b, 0x5F), 2);
  // The animation's own alpha is back afterwards.
  EXPECT_FALSE(anim.hasForcedAlpha());
  anim.unhideBodyAndUpdate(body->id());
  scene.showHiddenBodies = false;
  frame();
  EXPECT_TRUE(near(boxPixel(), shown.packed(), 1));
}

TEST_F(SceneRender, DepthOnlyAnimationHidesWhatIsBehindIt) {
  frame();
  const scenetest::Rgb shown = boxPixel();
  // A second animation with a larger box above the first, depth only.
  VagGraphicModel occluderModel;
  auto* root = new VagBody;
  root->bodyId = 0;
  occluderModel.bodies.append(root);
  std::unique_ptr<VagGraphicModel> keep;
  std::swap(keep, model);
  model.reset(&occluderModel);
  box(root, VtPoint(-15, 30, -15), VtPoint(15, 40, 15));
  model.release();
  std::swap(keep, model);
  VagAnim occluder;
  occluder.setModel(&occluderModel);
  occluder.depthOnly = true;
  scene.addChild(&occluder);
  frame();
  screenshot("scene_depth_only");
  const scenetest::Rgb covered = boxPixel();
  EXPECT_FALSE(near(covered, shown.packed(), 4));
  EXPECT_TRUE(near(covered, clearColour().packed(), 1) || near(covered, 0x5F5F5F, 1));
  scene.removeChild(&occluder);
}

// The fog is on for the contents only: the floor and axes are drawn
// before it.
TEST_F(SceneRender, FogBrightensAndLeavesTheProjection) {
  frame();
  const scenetest::Rgb plain = boxPixel();
  const scenetest::Rgb floorBefore = floorPixel();
  GLfloat before[16], after[16];
  glGetFloatv(GL_PROJECTION_MATRIX, before);
  scene.fogEnabled = true;
  scene.fogColour = 0xFFFFFF;
  scene.fogDensity = 0.01f;
  frame();
  const scenetest::Rgb fogged = boxPixel();
  glGetFloatv(GL_PROJECTION_MATRIX, after);
  EXPECT_GT(fogged.g, plain.g + 100);
  EXPECT_TRUE(near(floorPixel(), floorBefore.packed(), 1));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(before[i], after[i]);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST_F(SceneRender, RenderEntryAndCallbacks) {
  struct Seen {
    int pre = 0, draw = 0;
  } seen;
  scene.preRenderData = &seen;
  scene.preRenderCallback = [](VagScene*, void* d, VagSceneDrawCallback, void*) {
    ++static_cast<Seen*>(d)->pre;
  };
  VagProgramPickContext().entries.setCount(300);
  VagProgramPickContext().nextName = 7;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  EXPECT_EQ(scene.render(
                view, [](VagScene*, void* d) { ++static_cast<Seen*>(d)->draw; }, &seen),
            0);
  EXPECT_EQ(seen.pre, 1);
  EXPECT_EQ(seen.draw, 1);
  EXPECT_EQ(VagProgramPickContext().entries.count(), 250);
  EXPECT_EQ(VagProgramPickContext().nextName, 0);
  scene.postRenderCallback = [](VagScene*, void*) { return 42L; };
  EXPECT_EQ(scene.render(view, nullptr, nullptr), 42);
  // A hidden scene draws nothing.
  scene.hidden = true;
  frame();
  EXPECT_TRUE(near(floorPixel(), clearColour().packed(), 1));
  scene.hidden = false;
}

// A small unlit green square at a height above the floor.
class SeeThroughSquare : public VagDrawable {
 public:
  explicit SeeThroughSquare(float height) : y(height) {}
  void draw(bool) override {
    ++draws;
    VgPlainColor(0x00FF00, 255);
    VgBeginPolygon();
    VgVertex3f(-5, y, 5);
    VgVertex3f(5, y, 5);
    VgVertex3f(5, y, -5);
    VgVertex3f(-5, y, -5);
    VgEndPolygon();
  }
  float y;
  int draws = 0;
};

TEST_F(SceneRender, SeeThroughDrawables) {
  frame();
  const scenetest::Rgb shown = boxPixel();
  // Behind the box's top: only the faint pass shows it, over the box.
  SeeThroughSquare behind(10);
  anim.addOverlayDrawable(&behind);
  frame();
  screenshot("scene_see_through_behind");
  const scenetest::Rgb faint = boxPixel();
  const float a = float(0x3F) / 255.0f;
  EXPECT_NEAR(faint.r, a * 0 + (1 - a) * shown.r, 2);
  EXPECT_NEAR(faint.g, a * 255 + (1 - a) * shown.g, 2);
  EXPECT_EQ(behind.draws, 2);
  anim.removeOverlayDrawable(&behind);
  // Wholly in front: drawn at full strength.
  SeeThroughSquare front(30);
  anim.addOverlayDrawable(&front);
  frame();
  EXPECT_TRUE(near(boxPixel(), 0x00FF00, 1));
  anim.removeOverlayDrawable(&front);
}

TEST_F(SceneRender, WireOverlayDrawsTheEdges) {
  frame();
  const std::vector<scenetest::Rgb> plain = row(32);
  scene.wireOverlayMode = 1;
  frame();
  screenshot("scene_wire_overlay");
  const std::vector<scenetest::Rgb> overlaid = row(32);
  int changed = 0;
  for (size_t x = 0; x < plain.size(); ++x) changed += !near(overlaid[x], plain[x].packed(), 3);
  EXPECT_GT(changed, 0);
  // The box's middle and the floor keep their colours.
  EXPECT_TRUE(near(overlaid[32], plain[32].packed(), 3));
  EXPECT_TRUE(near(overlaid[3], plain[3].packed(), 1));
  EXPECT_FALSE(anim.drawOptions.wireFrame);
  EXPECT_FALSE(anim.wireOverlayPass);
  EXPECT_EQ(scene.flatShading, 0);
}

// ---- Stencil shadows ----

class OrthoScene : public MWScene {
 public:
  bool usesOrthographicView() const override { return true; }
};

// A perspective view 500 units above the floor and a world light above and
// beside the box: its shadow falls on the floor on the -x side.
class SceneShadows : public SceneRender {
 protected:
  void SetUp() override {
    SceneRender::SetUp();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.1, 0.1, -0.1, 0.1, 1, 10000);
    glMatrixMode(GL_MODELVIEW);
    view.left = -0.1f, view.right = 0.1f, view.bottom = -0.1f, view.top = 0.1f, view.closest = 1;
    view.farthest = 10000;
    world = VagNewDefaultLight();
    world->eyeFixed = false;
    static_cast<VaLightPosAttr*>(world->positionAttr())->set(100, 200, 0, 1);
    world->castsShadows = true;
    slot = VagProgramLights().placeInFreeSlot(world);
    ASSERT_GT(slot, 0);
  }
  void TearDown() override {
    scene.setShadowMode(0);
    scene.deleteLight(slot);
    SceneRender::TearDown();
  }
  // Floor x = -15 lies in the shadow and is not covered by the box; floor
  // x = -42 is lit.
  scenetest::Rgb shadowPixel() { return pixel(22, 32); }
  scenetest::Rgb litPixel() { return pixel(5, 32); }
  VagLight* world = nullptr;
  int slot = -1;
};

TEST_F(SceneShadows, DarkeningModeMarksTheShadowOnly) {
  frame();
  const scenetest::Rgb before = shadowPixel(), lit = litPixel();
  EXPECT_TRUE(near(before, 0x5F5F5F, 1));
  scene.setShadowMode(2);
  EXPECT_NE(body->shadowVolume, nullptr);
  frame();
  screenshot("scene_shadow_mode2");
  EXPECT_TRUE(near(shadowPixel(), 0x2F2F2F, 1)) << shadowPixel().r;
  EXPECT_TRUE(near(litPixel(), lit.packed(), 1));
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(glIsEnabled(GLenum(GL_LIGHT0 + i))) << i;
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  // A box drawn as wire frame casts nothing.
  anim.setWireFrame(true, false);
  frame();
  EXPECT_TRUE(near(shadowPixel(), 0x5F5F5F, 1));
  anim.setWireFrame(false, false);
  // Off again: the shadow data is freed.
  scene.setShadowMode(0);
  EXPECT_EQ(body->shadowVolume, nullptr);
}

TEST_F(SceneShadows, DirectionalLightAndLightsOff) {
  // From the +x side and above, at infinity: the same shadow side.
  static_cast<VaLightPosAttr*>(world->positionAttr())->set(0.5f, 1, 0, 0);
  scene.setShadowMode(2);
  frame();
  screenshot("scene_shadow_directional");
  EXPECT_TRUE(near(shadowPixel(), 0x2F2F2F, 1)) << shadowPixel().r;
  EXPECT_TRUE(near(litPixel(), 0x5F5F5F, 1));
  // A light present but off is not used and stays disabled.
  world->on = false;
  frame();
  EXPECT_TRUE(near(shadowPixel(), 0x5F5F5F, 1));
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(glIsEnabled(GLenum(GL_LIGHT0 + i))) << i;
  world->on = true;
}

TEST_F(SceneShadows, LightPassModeOnALitReceiver) {
  // A lit plate in place of the floor receives the shadow.
  scene.floor.hidden = true;
  VagBody* plate = new VagBody;
  plate->bodyId = model->bodies.count();
  plate->parentBody = model->bodies[0];
  model->bodies[0]->children.append(plate);
  model->bodies.append(plate);
  quad(plate,
       {VtPoint(-60, 0.5f, 60), VtPoint(60, 0.5f, 60), VtPoint(60, 0.5f, -60), VtPoint(-60, 0.5f, -60)});
  // Grey enough that two lights do not saturate it.
  auto* grey = new VagMaterial;
  Va_MatRGBAttr* d = grey->addDiffuse();
  d->red = d->green = d->blue = 0.3f;
  model->materials.append(grey);
  plate->elements[0]->material = grey;
  plate->updateRestWorld();
  plate->computeVertexNormals();
  plate->updateMainMaterial();
  plate->classifyTree();
  plate->computeBounds();
  model->bodyCount = model->bodies.count() - 1;
  anim.setModel(model.get());
  scene.compileAllDisplayLists();
  world->on = false;
  frame();
  const scenetest::Rgb darkShadow = shadowPixel(), darkLit = litPixel();
  world->on = true;
  scene.setShadowMode(1);
  frame();
  screenshot("scene_shadow_mode1");
  const scenetest::Rgb shadow = shadowPixel(), lit = litPixel();
  EXPECT_TRUE(near(shadow, darkShadow.packed(), 2)) << shadow.r << " " << darkShadow.r;
  EXPECT_GT(lit.r + lit.g + lit.b, darkLit.r + darkLit.g + darkLit.b + 10);
}

TEST_F(SceneShadows, OrthographicViewsDrawNoShadow) {
  OrthoScene ortho;
  scene.removeChild(&anim);
  ortho.transform = scene.transform;
  ortho.floor.drawGrid = false;
  ortho.addChild(&anim);
  ortho.setShadowMode(2);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  ortho.render(view, nullptr, nullptr);
  EXPECT_TRUE(near(shadowPixel(), 0x5F5F5F, 1));
  ortho.setShadowMode(0);
  ortho.removeChild(&anim);
  scene.addChild(&anim);
}

// ---- GL selection picking ----

class ScenePick : public SceneRender {
 protected:
  void SetUp() override {
    SceneRender::SetUp();
    // Three boxes stacked toward the viewer: 1 farthest, 3 nearest.
    box(model->bodies[0], VtPoint(-10, 30, -10), VtPoint(10, 40, 10));
    box(model->bodies[0], VtPoint(-10, 50, -10), VtPoint(10, 60, 10));
    anim.setModel(model.get());
    scene.compileAllDisplayLists();
    scene.clockTicks = [] { return ticks; };
    scene.clockTicksPerSecond = 100;
    ticks = 1000;
  }
  std::string pickAt(float x0, float y0, float x1, float y1, bool hidden = false) {
    VtDArray<VagPickAnimBody> out;
    scene.pick(out, hidden, x0, y0, x1, y1);
    std::string s;
    for (const VagPickAnimBody& p : out) s += std::to_string(p.body->id());
    return s;
  }
  int selected() { return scene.selectedBody() ? scene.selectedBody()->id() : -1; }
  static long ticks;
};
long ScenePick::ticks = 0;

TEST_F(ScenePick, NearestFirstWithDepths) {
  EXPECT_EQ(pickAt(31, 31, 33, 33), "321");
  EXPECT_EQ(pickAt(33, 33, 31, 31), "321");
  EXPECT_EQ(pickAt(1, 1, 3, 3), "");
  VtDArray<VagPickAnimBody> out;
  scene.pick(out, false, 31, 31, 33, 33);
  ASSERT_EQ(out.count(), 3);
  EXPECT_LT(out[0].depth, out[1].depth);
  EXPECT_GE(out[0].depth, 0);
  EXPECT_LT(out[2].depth, 1);
  // No floor, axes or draw callback in the selection, and the stacks are
  // as before.
  EXPECT_EQ(intState(GL_RENDER_MODE), GL_RENDER);
  // A refused body is never in a result, even the nearest.
  scene.bodyFilter = [](VagScene*, VagAnim*, int id, void*) { return id != 3; };
  EXPECT_EQ(pickAt(31, 31, 33, 33), "21");
  scene.bodyFilter = nullptr;
}

TEST_F(ScenePick, HiddenBodiesNeedBothFlags) {
  anim.hideBodyAndUpdate(3);
  const struct {
    bool include, show;
    const char* hits;
  } cases[] = {{false, false, "21"}, {true, false, "21"}, {false, true, "21"}, {true, true, "321"}};
  for (const auto& k : cases) {
    scene.showHiddenBodies = k.show;
    EXPECT_EQ(pickAt(31, 31, 33, 33, k.include), k.hits) << k.include << k.show;
  }
  scene.showHiddenBodies = false;
  anim.unhideBodyAndUpdate(3);
}

TEST_F(ScenePick, ClicksCycleAndOverflowYieldsNothing) {
  const int expected[] = {3, 2, 1, 3};
  for (int e : expected) {
    scene.selectAt(0, nullptr, 32, 32);
    EXPECT_EQ(selected(), e);
    ticks += 150;
  }
  ticks += 300;
  scene.selectAt(0, nullptr, 32, 32);
  EXPECT_EQ(selected(), 3);
  // Mode 1 on a selected body removes it; a click on nothing in mode 1
  // changes nothing, in mode 0 clears.
  scene.selectAt(1, nullptr, 32, 32);
  EXPECT_FALSE(scene.hasSelection());
  scene.selectAt(0, nullptr, 32, 32);
  scene.selectAt(1, nullptr, 2, 2);
  EXPECT_EQ(selected(), 3);
  scene.selectAt(0, nullptr, 2, 2);
  EXPECT_FALSE(scene.hasSelection());

  // A select buffer too small for the records: no hits, no crash.
  const int size = VagSelectBufferSize();
  VagSelectBufferSize() = 4;
  EXPECT_EQ(pickAt(31, 31, 33, 33), "");
  VagSelectBufferSize() = size;
  EXPECT_EQ(pickAt(31, 31, 33, 33), "321");
}

}  // namespace
