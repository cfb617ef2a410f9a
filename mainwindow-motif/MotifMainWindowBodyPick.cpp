// The model's bodies in the 2-D view: button 2 picks the body under the
// pointer as the current camera sees it, and the diagnostic dump of the
// model's polygons projected into the camera's image.
#include <GL/gl.h>

#include <iostream>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "capture/VhCalibration.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow/PolygonDump.h"
#include "mainwindow/View2DLensGrid.h"
#include "mainwindow/View2DMapping.h"
#include "motion/VaMotion.h"
#include "toolkit/VtCompStream.h"
#include "windows/ProblemSetupWindow.h"

typedef MotifMainWindow::Impl MW;

namespace {

struct BodyPick {
  float x = 0;
  float y = 0;
  VagAnim* anim = nullptr;
  VagBody* body = nullptr;
};

// Runs inside the camera pass, so the pick sees the scene as it is drawn.
void pickInCameraPass(VagScene* scene, void* data) {
  auto* pick = static_cast<BodyPick*>(data);
  scene->pickAt(pick->anim, pick->body, true, pick->x, pick->y);
}

}  // namespace

namespace {

// What the view's image projection shows: its bounds in the overlays'
// coordinates over a vw x vh view.
struct ViewedImageBounds {
  int vw = 0, vh = 0;
  float l = 0, r = 0, b = 0, t = 0;
};

ViewedImageBounds viewedImageBounds(MW& mw) {
  ViewedImageBounds out;
  mw._viewSize(out.vw, out.vh);
  View2DPlacement p;
  mw.imagePlacement(p.left, p.right, p.bottom, p.top);
  const int placement[2] = {p.left, p.bottom};
  const int viewport[4] = {0, out.vw - 1, 0, out.vh - 1};
  mw._imageViewBounds(mw.cameraSets.current, placement, viewport, out.l, out.r, out.b, out.t);
  return out;
}

}  // namespace

void MW::_loadImageProjection() {
  const ViewedImageBounds v = viewedImageBounds(*this);
  glViewport(0, 0, v.vw, v.vh);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(v.l, v.r, v.b, v.t, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void MW::_pickThroughLens(float& x, float& y) {
  // The pass is drawn through the pinhole and bent by the lens afterwards:
  // the pick asks the pinhole's view for the point the lens shows here.
  const CameraSet* set = cameraSets.current;
  const VhCalibration* calibration = _currentCalibration();
  if (!set || !calibration || set->currentCamera < 0) return;
  const ViewedImageBounds v = viewedImageBounds(*this);
  const float l = v.l, r = v.r, b = v.b, t = v.t, vw = float(v.vw), vh = float(v.vh);
  if (!(r > l) || !(t > b) || !(vw > 0) || !(vh > 0)) return;
  const float seenX = l + x * (r - l) / vw, seenY = b + y * (t - b) / vh;
  float gx = seenX, gy = seenY;
  const int c = set->currentCamera;
  if (!view2DLensInverse(
          view2DCameraLens(*set, *calibration, c, c, set->imageBufferWidth, set->imageBufferHeight), gx,
          gy) ||
      (gx == seenX && gy == seenY))
    return;
  x = (gx - l) * vw / (r - l);
  y = (gy - b) * vh / (t - b);
}

void MW::pickBodyInView(int x, int y) {
  if (!currentCameraCalibrated() || !glView.widget() || !XtIsRealized(glView.widget())) return;
  int vw = 0, vh = 0;
  _viewSize(vw, vh);
  BodyPick pick;
  pick.x = float(x);
  pick.y = float(vh - y - 1);
  _pickThroughLens(pick.x, pick.y);
  VgwGLWidget::Window& view = glView.normal;
  view.beginDrawing();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  _loadImageProjection();
  _drawSceneInCamera(pickInCameraPass, &pick, false);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  view.endDrawing();

  // A click on nothing empties the selection, as in the 3-D view.
  if (pick.body)
    scene.selectBody(pick.anim, pick.body->id(), 0);
  else
    scene.clearSelection();
  _showMainSelectionEverywhere();
  // The set-up window lists the model's bodies only.
  if (ProblemSetupWindow* setup = problemSetupWindow()) setup->impl()->bodySelected(selectedMainBody());
  Transaction t;
  postRedraw3DView(t);
  postSetupWindowUpdate(t);
}

bool MW::dumpPolygons() {
  VagAnim* anim = modelAnims.anims[0];
  const VaMotion* motion = anim ? anim->motion() : nullptr;
  const VaFrame* frame = motion ? motion->findFrame(sceneFrame(), nullptr) : nullptr;
  const VhCalibration* calibration = _currentCalibration();
  if (!frame || !calibration) return false;
  const CameraSet* set = cameraSets.current;
  const int camera = set->currentCamera;
  VtDArray<VtArray<VtPoint>> world;
  worldPolygons(*anim, &scene, frame, world);
  // Reference coordinates for the outlines, image pixels for the file.
  VtDArray<VtArray<VtPoint2D>> reference, image;
  for (const VtArray<VtPoint>& polygon : world) {
    VtArray<VtPoint2D> r, i;
    for (const VtPoint& p : polygon) {
      VtPoint2D q;
      calibration->projectPoint(p, camera, q.x, q.y);
      r.append(q);
      i.append(_referenceToImage(q, set, camera));
    }
    reference.append(r);
    image.append(i);
  }
  _drawPolygonOutlines(reference);
  return VtSaveDocument("polygons.out", std::ios::out | std::ios::trunc, "Could not create %s.",
                        "Could not write %s.", [&](std::ostream& out) { return writePolygons(out, image); });
}

void MW::_drawPolygonOutlines(const VtDArray<VtArray<VtPoint2D>>& polygons) {
  if (!glView.widget() || !XtIsRealized(glView.widget()) || !glView.normal.glInitialised) return;
  // A frame of the view with the outlines over it; the next redraw takes
  // them away.
  const CameraSet* set = cameraSets.current;
  const float k = currentCameraK(set->currentCamera);
  VgwGLWidget::Window& view = glView.normal;
  view.beginDrawing();
  view.clear();
  draw2DView();
  _loadImageProjection();
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glColor3ub(255, 255, 0);
  for (const VtArray<VtPoint2D>& polygon : polygons) {
    glBegin(GL_LINE_LOOP);
    for (const VtPoint2D& p : polygon) {
      float gx = 0, gy = 0;
      view2DReferenceVertex(p.x, p.y, set->imageBufferWidth, set->imageBufferHeight, k, gx, gy);
      glVertex2f(gx, gy);
    }
    glEnd();
  }
  glPopAttrib();
  view.swapBuffers();
  view.endDrawing();
}
