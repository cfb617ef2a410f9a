// The scene manipulator's face-hit pick over boxes in a pbuffer, the
// surface hit, marker rays from two views, and rubber-band selection driven
// through the view's manipulator handler.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "graphics/VgManipulator.h"
#include "graphics/VgRotHandle.h"
#include "scene/VagSceneManip.h"
#include "scene/tests/SceneGl.h"

namespace {

// A 400 x 300 viewer on the test's pbuffer, with its own handler.
class Viewer : public VagSceneManip {
 public:
  void renderScene(VgGLConfig&, VagSceneDrawCallback, void*) override {}
  void requestRedraw() override { ++redraws; }
  bool isPointerInside() override { return true; }
  void getViewport(int& x0, int& x1, int& y0, int& y1) override {
    x0 = 0;
    x1 = 399;
    y0 = 0;
    y1 = 299;
  }
  void beginDrawing() override {}
  void endDrawing() override {}
  void updateProjection() override {}
  void addOverlayDrawable(VgDrawable* d) override { overlays.push_back(d); }
  void attachManipHandler() override { ++attaches; }
  void detachManipHandler() override { ++detaches; }
  VgManipHandler* manipHandler() override { return &handler; }

  int redraws = 0, attaches = 0, detaches = 0;
  std::vector<VgDrawable*> overlays;
  VgManipHandler handler;
};

struct Calls {
  std::vector<std::string> log;
  VtPoint placed;
  bool shift = false;
  int rect[5] = {0, 0, 0, 0, 0};
};

class ManipSelect : public scenetest::SceneGl {
 protected:
  void SetUp() override {
    VagSceneManip::resetLastPosition();
    open(400, 300);
    // Window pixel (x, y) looks at eye (x - 200, y - 150).
    ortho(-200, 200, -150, 150);
    model.reset(new VagGraphicModel);
    addBody(nullptr);
    // Box 1 in front, box 2 behind and to the right.
    box(addBody(model->bodies[0]), VtPoint(-60, -20, -20), VtPoint(-20, 20, 20));
    box(addBody(model->bodies[0]), VtPoint(20, -20, -60), VtPoint(60, 20, -20));
    anim.setModel(model.get());
    viewer.addChild(&anim);
    viewer.owner = &viewer;
    viewer.selectionChanged = [](VagSceneManip*, void* d) {
      static_cast<Calls*>(d)->log.push_back("changed");
    };
    viewer.selectionChangedData = &calls;
  }
  void TearDown() override {
    viewer.clearRay();
    viewer.clearSelection();
    viewer.children.clear();
    anim.parent = nullptr;
    VagSceneManip::resetLastPosition();
    scenetest::SceneGl::TearDown();
  }
  VagBody* addBody(VagBody* parent) {
    auto* b = new VagBody;
    b->bodyId = model->bodies.count();
    if (parent) {
      b->parentBody = parent;
      parent->children.append(b);
    }
    model->bodies.append(b);
    return b;
  }
  VagVertex* vertex(VagBody* b, float x, float y, float z) {
    auto* v = new VagVertex;
    v->x = x, v->y = y, v->z = z;
    b->vertices.append(v);
    return v;
  }
  void quad(VagBody* b, std::initializer_list<VtPoint> corners) {
    VtArray<VagVertex*> list;
    for (const VtPoint& p : corners) list.append(vertex(b, p.x, p.y, p.z));
    auto* poly = new VagPolygon;
    poly->setVertices(list);
    poly->computeFaceNormal();
    b->addElement(poly);
  }
  // Six outward-facing quads.
  void box(VagBody* b, const VtPoint& lo, const VtPoint& hi) {
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    quad(b, {VtPoint(x0, y0, z1), VtPoint(x1, y0, z1), VtPoint(x1, y1, z1), VtPoint(x0, y1, z1)});
    quad(b, {VtPoint(x0, y0, z0), VtPoint(x0, y1, z0), VtPoint(x1, y1, z0), VtPoint(x1, y0, z0)});
    quad(b, {VtPoint(x0, y0, z0), VtPoint(x0, y0, z1), VtPoint(x0, y1, z1), VtPoint(x0, y1, z0)});
    quad(b, {VtPoint(x1, y0, z0), VtPoint(x1, y1, z0), VtPoint(x1, y1, z1), VtPoint(x1, y0, z1)});
    quad(b, {VtPoint(x0, y1, z0), VtPoint(x0, y1, z1), VtPoint(x1, y1, z1), VtPoint(x1, y1, z0)});
    quad(b, {VtPoint(x0, y0, z0), VtPoint(x1, y0, z0), VtPoint(x1, y0, z1), VtPoint(x0, y0, z1)});
    b->boundsValid = false;
  }
  std::string picked(const VtDArray<VagPickAnimBody>& out) {
    std::string s;
    for (const VagPickAnimBody& p : out) s += std::to_string(p.body->id());
    return s;
  }
  std::string selected() {
    std::string s;
    for (const VagAnimBody_t& p : viewer.selection) s += std::to_string(p.body->id());
    return s;
  }
  // A drag through the handler from (x0, y0) to (x1, y1), window y up.
  void drag(int x0, int y0, int x1, int y1, int mods) {
    viewer.handler.buttonPress(x0, y0, mods);
    viewer.handler.drag((x0 + x1) / 2, (y0 + y1) / 2);
    viewer.handler.drag(x1, y1);
    viewer.handler.buttonRelease();
  }

  std::unique_ptr<VagGraphicModel> model;
  VagAnim anim;
  Viewer viewer;
  Calls calls;
};

TEST_F(ManipSelect, FaceHitPick) {
  VtDArray<VagPickAnimBody> out;
  // Over box 1: its front and back faces give it once, the nearer depth.
  viewer.pick(out, false, 155, 145, 165, 155);
  ASSERT_EQ(picked(out), "1");
  EXPECT_NEAR(out[0].depth, -20 / 2000.0f, 1e-5);
  // Over both: nearest first.
  viewer.pick(out, false, 130, 145, 250, 155);
  EXPECT_EQ(picked(out), "12");
  EXPECT_LT(out[0].depth, out[1].depth);
  // Over nothing the array stays as it was.
  viewer.pick(out, false, 300, 10, 310, 20);
  EXPECT_EQ(picked(out), "12");
  // A refused body is left out.
  viewer.bodyFilter = [](VagScene*, VagAnim*, int id, void*) { return id != 1; };
  viewer.pick(out, false, 130, 145, 250, 155);
  EXPECT_EQ(picked(out), "2");
  viewer.bodyFilter = nullptr;

  // Back-face removal follows the first child animation: turned inside
  // out, box 1 faces the viewer with its far side only.
  VagBody* inside = model->bodies[1];
  for (int i = 0; i < inside->elementCount; ++i) inside->elements[i]->reverse();
  anim.drawOptions.backfaceRemoval = true;
  viewer.pick(out, false, 155, 145, 165, 155);
  ASSERT_EQ(picked(out), "1");
  EXPECT_NEAR(out[0].depth, 20 / 2000.0f, 1e-5);
  anim.drawOptions.backfaceRemoval = false;
  viewer.pick(out, false, 155, 145, 165, 155);
  EXPECT_NEAR(out[0].depth, -20 / 2000.0f, 1e-5);
  for (int i = 0; i < inside->elementCount; ++i) inside->elements[i]->reverse();

  // The surface hit of mode 9 sorts the hits, nearest first, and tells no
  // one. A plate in front of box 1 gives a second face under the pixel.
  VagBody* plate = addBody(model->bodies[0]);
  quad(plate, {VtPoint(-50, -10, 30), VtPoint(-30, -10, 30), VtPoint(-30, 10, 30), VtPoint(-50, 10, 30)});
  anim.refreshBodyTable();
  viewer.setMouseMode(9, false);
  viewer.buttonPress(1, 0, 160, 150);
  viewer.buttonRelease(1, 0, 160, 150);
  ASSERT_EQ(viewer.hitFaces.count(), 2);
  EXPECT_EQ(viewer.hitFaces[0].body, plate);
  EXPECT_LT(viewer.hitFaces[0].depth, viewer.hitFaces[1].depth);
  EXPECT_TRUE(calls.log.empty());
  EXPECT_FALSE(viewer.hasSelection());
}

TEST_F(ManipSelect, MarkerRays) {
  viewer.markerPlaced = [](VagSceneManip*, void* d, const VtPoint& p, bool shift) {
    auto* c = static_cast<Calls*>(d);
    c->log.push_back("placed");
    c->placed = p;
    c->shift = shift;
  };
  viewer.markerPlacedData = &calls;
  viewer.markerFailed = [](VagSceneManip*, void* d) { static_cast<Calls*>(d)->log.push_back("failed"); };
  viewer.markerFailedData = &calls;
  viewer.rayStarted = [](VagSceneManip*, void* d) { static_cast<Calls*>(d)->log.push_back("started"); };
  viewer.rayStartedData = &calls;
  viewer.rayCleared = [](VagSceneManip*, void* d) { static_cast<Calls*>(d)->log.push_back("cleared"); };
  viewer.rayClearedData = &calls;
  const int CTRL = VagSceneManip::kCtrl;

  // No pending ray: clearing reports nothing.
  viewer.clearRay();
  EXPECT_TRUE(calls.log.empty());

  // The same pixel twice: parallel rays, no point, the line stays.
  viewer.buttonPress(1, CTRL, 250, 149);
  viewer.buttonRelease(1, CTRL, 250, 149);
  viewer.buttonPress(1, CTRL, 250, 149);
  viewer.buttonRelease(1, CTRL, 250, 149);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"started", "failed"}));
  EXPECT_TRUE(viewer.hasDrawable(&viewer.markerBuilder));
  EXPECT_FALSE(viewer.markerBuilder.noRay);
  viewer.clearRay();
  calls.log.clear();

  // A Ctrl press starts the ray from near to far through the pixel centre
  // (eye x 50.5, y 0.5); its own release places nothing.
  viewer.buttonPress(1, CTRL, 250, 149);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"started"}));
  EXPECT_EQ(viewer.markerBuilder.colour, 0xFFFFFFu);
  EXPECT_NEAR(viewer.markerBuilder.rayStart.x, 50.5f, 1e-3);
  EXPECT_NEAR(viewer.markerBuilder.rayStart.y, 0.5f, 1e-3);
  EXPECT_NEAR(viewer.markerBuilder.rayStart.z, 2000, 1e-1);
  EXPECT_NEAR(viewer.markerBuilder.rayEnd.z, -2000, 1e-1);
  viewer.buttonRelease(1, CTRL, 250, 149);
  EXPECT_EQ(calls.log.size(), 1u);
  // From a view turned a quarter about y, the second ray runs along x at
  // height 10.5: the marker is the point of the first ray at its depth.
  viewer.transform.rotateY(float(M_PI / 2));
  viewer.buttonPress(1, CTRL | VagSceneManip::kShift, 180, 139);
  viewer.buttonRelease(1, CTRL | VagSceneManip::kShift, 180, 139);
  ASSERT_EQ(calls.log, (std::vector<std::string>{"started", "cleared", "placed"}));
  EXPECT_TRUE(calls.shift);
  EXPECT_NEAR(calls.placed.x, 50.5f, 1e-3);
  EXPECT_NEAR(calls.placed.y, 0.5f, 1e-3);
  EXPECT_NEAR(std::fabs(calls.placed.z), 19.5f, 1e-3);
  EXPECT_FALSE(viewer.hasDrawable(&viewer.markerBuilder));
  viewer.transform = VtCoordSystem();
  calls.log.clear();

  // Mode 8: plain clicks do the same.
  viewer.setMouseMode(8, false);
  viewer.buttonPress(1, 0, 250, 149);
  viewer.buttonRelease(1, 0, 250, 149);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"started"}));
  viewer.transform.rotateY(float(M_PI / 2));
  viewer.buttonPress(1, 0, 180, 139);
  viewer.buttonRelease(1, 0, 180, 139);
  EXPECT_EQ(calls.log.back(), "placed");
  EXPECT_FALSE(calls.shift);
  viewer.transform = VtCoordSystem();

  // Without markerPlaced nothing happens.
  calls.log.clear();
  viewer.markerPlaced = nullptr;
  viewer.buttonPress(1, CTRL, 250, 149);
  viewer.buttonRelease(1, CTRL, 250, 149);
  EXPECT_TRUE(calls.log.empty());
  EXPECT_TRUE(viewer.markerBuilder.noRay);
}

TEST_F(ManipSelect, RubberBand) {
  viewer.enableManipulation(true);
  EXPECT_TRUE(viewer.handler.contains(&viewer.backgroundManipulator));
  EXPECT_TRUE(viewer.backgroundManipulator.acceptsModifiers(VagSceneManip::kCtrl | VagSceneManip::kAlt));
  const int CTRL = VagSceneManip::kCtrl, SHIFT = VagSceneManip::kShift, ALT = VagSceneManip::kAlt;

  // Outside mode 7 and without rectangleSelected, drags do nothing.
  drag(130, 130, 260, 170, 0);
  EXPECT_TRUE(viewer.overlays.empty());
  EXPECT_FALSE(viewer.hasSelection());

  viewer.setMouseMode(7, false);
  // Three pixels is a click: no band; the click selects at the start.
  struct Click {
    int mods;
    const char* before;
    const char* after;
  } clicks[] = {{0, "", "1"}, {SHIFT, "2", "21"}, {CTRL, "21", "2"}};
  for (const Click& k : clicks) {
    SCOPED_TRACE(k.mods);
    viewer.clearSelection();
    for (const char* c = k.before; *c; ++c) viewer.selectBody(&anim, *c - '0', 1);
    drag(160, 150, 163, 153, k.mods);
    EXPECT_TRUE(viewer.overlays.empty());
    EXPECT_EQ(selected(), k.after);
  }
  calls.log.clear();
  viewer.clearSelection();

  // A larger drag shows the band, once in the overlay list, and hides it on
  // release; a plain rectangle selects what it holds.
  viewer.handler.buttonPress(130, 130, 0);
  viewer.handler.drag(200, 160);
  EXPECT_FALSE(viewer.rubberBand.hidden);
  viewer.handler.drag(260, 170);
  EXPECT_EQ(viewer.overlays.size(), 1u);
  EXPECT_FLOAT_EQ(viewer.rubberBand.x1, 260);
  viewer.handler.buttonRelease();
  EXPECT_TRUE(viewer.rubberBand.hidden);
  EXPECT_EQ(selected(), "12");
  EXPECT_EQ(calls.log, (std::vector<std::string>{"changed"}));
  drag(130, 130, 260, 170, 0);
  EXPECT_EQ(viewer.overlays.size(), 1u);

  // Shift over bodies all selected: nothing changes, nothing is reported.
  calls.log.clear();
  drag(130, 130, 260, 170, SHIFT);
  EXPECT_EQ(selected(), "12");
  EXPECT_TRUE(calls.log.empty());
  // Ctrl takes the selected ones inside out.
  drag(130, 130, 190, 170, CTRL);
  EXPECT_EQ(selected(), "2");
  EXPECT_EQ(calls.log.size(), 1u);
  // A plain rectangle over nothing clears; again with nothing selected it
  // reports nothing.
  calls.log.clear();
  drag(300, 10, 390, 60, 0);
  EXPECT_FALSE(viewer.hasSelection());
  EXPECT_EQ(calls.log.size(), 1u);
  drag(300, 10, 390, 60, 0);
  EXPECT_EQ(calls.log.size(), 1u);
  // Ctrl with Alt is not admitted.
  drag(130, 130, 260, 170, CTRL | ALT);
  EXPECT_FALSE(viewer.hasSelection());

  // With rectangleSelected the owner gets the rectangle and nothing is
  // selected here; in any mode.
  viewer.setMouseMode(0, false);
  viewer.rectangleSelected = [](VagSceneManip*, int x0, int y0, int x1, int y1, int mods, void* d) {
    auto* c = static_cast<Calls*>(d);
    c->rect[0] = x0, c->rect[1] = y0, c->rect[2] = x1, c->rect[3] = y1, c->rect[4] = mods;
    c->log.push_back("rectangle");
  };
  viewer.rectangleSelectedData = &calls;
  calls.log.clear();
  drag(130, 130, 260, 170, 0);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"rectangle"}));
  EXPECT_EQ(calls.rect[0], 130);
  EXPECT_EQ(calls.rect[1], 130);
  EXPECT_EQ(calls.rect[2], 260);
  EXPECT_EQ(calls.rect[3], 170);
  EXPECT_EQ(calls.rect[4], 0);
  EXPECT_FALSE(viewer.hasSelection());
  // Shift is admitted only through the mask.
  drag(130, 130, 260, 170, SHIFT);
  EXPECT_EQ(calls.log.size(), 1u);
  viewer.rectangleModifierMask = SHIFT;
  drag(130, 130, 260, 170, SHIFT);
  EXPECT_EQ(calls.log.size(), 2u);
  EXPECT_EQ(calls.rect[4], SHIFT);
  viewer.rectangleSelected = nullptr;

  // A rotate handle under the pointer wins over the background.
  VgRotHandle handle;
  handle.setRadius(40);
  handle.draw(true);  // captures its pick matrix in this view
  viewer.handler.addManipulator(&handle);
  viewer.handler.buttonPress(200, 150, 0);
  EXPECT_EQ(viewer.handler.current(), &handle);
  viewer.handler.buttonRelease();
  viewer.handler.buttonPress(390, 290, 0);
  EXPECT_EQ(viewer.handler.current(), &viewer.backgroundManipulator);
  viewer.handler.buttonRelease();
  viewer.handler.removeManipulator(&handle);

  viewer.enableManipulation(false);
  EXPECT_FALSE(viewer.handler.contains(&viewer.backgroundManipulator));
  EXPECT_EQ(viewer.detaches, 1);
}

}  // namespace
