// The model's bodies in the 2-D view of the sample project: button 2 picks
// the body the current camera sees under the pointer, and the polygon dump
// projects the model's polygons through that camera.
#include <GL/gl.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>

#include "app/sample/SampleImages.h"
#include "app/sample/SampleScene.h"
#include "capture/VhCalibration.h"
#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "mainwindow/PolygonDump.h"
#include "mainwindow-motif/tests/SampleWindow.h"

namespace {

// The sample at frame 1 of camera 1, with one box body added to the model
// between the camera and marker 5, so that the camera sees the box in front
// of the marker.
class BodyPick : public pvtest::SampleWindow {
 protected:
  void SetUp() override {
    SampleWindow::SetUp();
    set = mw->cameraSets.current;
    ASSERT_TRUE(set);
    set->currentCamera = 0;
    {
      Transaction t;
      mw->_setCurrentFrameId(t, 1);
    }
    pvtest::drain();
    ASSERT_TRUE(mw->currentCameraCalibrated());
    ASSERT_EQ(mw->sceneFrame(), 1);
    anim = mw->modelAnims.anims[0];
    ASSERT_TRUE(anim && anim->graphicModel());

    const SampleScene truth(settings);
    const VtPoint marker = truth.markerPositions(truth.pose(1))[4];
    truth.project(marker, 0, at.x, at.y);
    VtPoint origin, direction;
    mw->cameraSets.combined.merged.imagePointRay(origin, direction, 0, at.x, at.y);
    centre = marker + (origin - marker) * 0.3f;
    box = addBox(centre, 1.0f);
  }

  VagBody* addBox(const VtPoint& c, float h) {
    VagGraphicModel* model = anim->graphicModel();
    VagBody* root = model->body(0);
    auto* b = new VagBody;
    b->bodyId = model->bodies.count();
    b->parentBody = root;
    root->children.append(b);
    model->bodies.append(b);
    const float x0 = c.x - h, y0 = c.y - h, z0 = c.z - h, x1 = c.x + h, y1 = c.y + h, z1 = c.z + h;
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
    mw->glView.normal.beginDrawing();
    mw->scene.compileAllDisplayLists();
    mw->glView.normal.endDrawing();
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
    VagGraphicModel* model = anim->graphicModel();
    if (model->materials.count() == 0) model->materials.append(VagPrimaryMaterial(0));
    poly->material = model->materials[0];
    b->addElement(poly);
  }
  // The view pixel over a reference point, searched so that the test does
  // not restate the view's mapping.
  void viewPixelOf(const VtPoint2D& r, int& a, int& b) {
    int vw = 0, vh = 0;
    mw->_viewSize(vw, vh);
    float best = 1e30f;
    for (int y = 0; y < vh; ++y)
      for (int x = 0; x < vw; ++x) {
        const VtPoint2D q = mw->_viewPixelToReference(x, y);
        const float d = std::hypot(q.x - r.x, q.y - r.y);
        if (d < best) {
          best = d;
          a = x;
          b = y;
        }
      }
  }
  int selectedId() { return mw->scene.selectedBody() ? mw->scene.selectedBody()->id() : -1; }

  CameraSet* set = nullptr;
  VagAnim* anim = nullptr;
  VagBody* box = nullptr;
  VtPoint centre;
  VtPoint2D at;  // reference point of the marker and the box's centre
};

TEST_F(BodyPick, ButtonTwoSelectsTheBodyUnderThePointer) {
  int a = 0, b = 0;
  viewPixelOf(at, a, b);
  mw->buttonPressed(0, 2, a, b);
  EXPECT_EQ(mw->scene.selectedAnim(), anim);
  EXPECT_EQ(selectedId(), box->id());
  // The 3-D view shows the same body.
  VagSceneManip& threeD = mw->threeDDialog.scene();
  ASSERT_TRUE(threeD.selectedBody());
  EXPECT_EQ(threeD.selectedBody()->id(), box->id());
  ASSERT_FALSE(mw->lastPointerPosition.isNull());
  EXPECT_EQ(mw->lastPointerPosition.value().x, a);

  // Alt held, or another button: the selection stays.
  mw->buttonPressed(8, 2, 1, 1);
  mw->buttonPressed(0, 3, 1, 1);
  EXPECT_EQ(selectedId(), box->id());

  // Without calibration button 2 changes nothing.
  set->currentCamera = -1;
  mw->buttonPressed(0, 2, 1, 1);
  EXPECT_EQ(selectedId(), box->id());
  set->currentCamera = 0;

  // A click on nothing empties the selection.
  mw->buttonPressed(0, 2, 1, 1);
  EXPECT_FALSE(mw->scene.hasSelection());
  EXPECT_FALSE(threeD.hasSelection());
}

// Through a lens that bends the middle of the picture by pixels (centred
// near its corner), a click picks the body where the view draws it, where
// the lens shows it, and not where the pinhole alone would put it.
TEST_F(BodyPick, ButtonTwoPicksWhereTheLensShowsTheBody) {
  VhCalibration* c = set->calibration.data;
  ASSERT_TRUE(c);
  VtLensDistortion lens = c->lens(0);
  lens.cx = 40;
  lens.cy = 40;
  lens.fx = lens.fy = 400;
  lens.k1 = -0.2f;
  c->setLens(0, lens);
  const SampleScene truth(settings);
  const VtPoint marker = truth.markerPositions(truth.pose(1))[0];
  VtPoint origin, direction;
  c->imagePointRay(origin, direction, 0, 256, 220);
  const VtPoint small = marker + (origin - marker) * 0.3f;
  VagBody* body = addBox(small, 0.3f);
  VtPoint2D seen, pinhole;
  set->referencePoint(*c, 0, 0, small, seen.x, seen.y);
  c->projectIdeal(small, 0, pinhole.x, pinhole.y);
  int sa = 0, sb = 0, pa = 0, pb = 0;
  viewPixelOf(seen, sa, sb);
  viewPixelOf(pinhole, pa, pb);
  ASSERT_GT(std::hypot(float(sa - pa), float(sb - pb)), 8.0f) << "the lens should move the box by pixels";
  mw->buttonPressed(0, 2, sa, sb);
  EXPECT_EQ(selectedId(), body->id());
  mw->buttonPressed(0, 2, pa, pb);
  EXPECT_NE(selectedId(), body->id());
}

TEST_F(BodyPick, PolygonDumpProjectsTheModelThroughTheCamera) {
  set->zoom = 4;
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  pvtest::TempDir out;
  ASSERT_EQ(chdir(out.path().c_str()), 0);
  const bool ok = mw->dumpPolygons();
  ASSERT_EQ(chdir(old), 0);
  ASSERT_TRUE(ok);
  // Every polygon of the model, the sample's skin and the box's six faces,
  // each with its corners in image pixels.
  int polygons = 0;
  for (VagBody* b : anim->graphicModel()->bodies)
    for (Vag_BodyElement* e : b->elements) polygons += e && e->kind == VAG_POLYGON;
  std::ifstream in(out.file("polygons.out"));
  int count = 0;
  ASSERT_TRUE(in >> count);
  EXPECT_EQ(count, polygons);
  const SampleScene truth(settings);
  float px = 0, py = 0;
  truth.projectToPixel(centre + VtPoint(-1, -1, 1), 0, px, py);
  // The box's front face starts at its corner (-1, -1, 1) from the centre.
  bool front = false;
  for (int k = 0; k < count; ++k) {
    int corners = 0;
    ASSERT_TRUE(in >> corners) << "polygon " << k;
    for (int c = 0; c < corners; ++c) {
      float x = 0, y = 0;
      ASSERT_TRUE(in >> x >> y) << "polygon " << k;
      front = front || (c == 0 && corners == 4 && std::fabs(x - px) < 0.01f && std::fabs(y - py) < 0.01f);
    }
  }
  EXPECT_TRUE(front) << "no polygon starts at " << px << ", " << py;

  // What the view shows: the outlines over the frame image.
  pvtest::drain();
  Display* dpy = XtDisplay(mw->glView.widget());
  const Window w = XtWindow(mw->glView.widget());
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(dpy, w, &attributes));
  XImage* image =
      XGetImage(dpy, w, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
  ASSERT_TRUE(image);
  int yellow = 0, blob = 0;
  for (int v = 0; v < attributes.height; ++v)
    for (int u = 0; u < attributes.width; ++u) {
      const unsigned long p = XGetPixel(image, u, v);
      const int r = pvtest::channelOf(p, attributes.visual->red_mask),
                g = pvtest::channelOf(p, attributes.visual->green_mask),
                b = pvtest::channelOf(p, attributes.visual->blue_mask);
      yellow += r == 255 && g == 255 && b == 0;
      // The frame image's blobs, in the markers' colour.
      blob += std::abs(r - int(kSampleMarkerColor >> 24)) < 64 &&
              std::abs(g - int(kSampleMarkerColor >> 16 & 0xff)) < 64 &&
              std::abs(b - int(kSampleMarkerColor >> 8 & 0xff)) < 64;
    }
  XDestroyImage(image);
  EXPECT_GT(yellow, 20);
  EXPECT_GT(blob, 20);
  pvtest::saveScreenshot(dpy, w, "polygon-dump");
}

}  // namespace
