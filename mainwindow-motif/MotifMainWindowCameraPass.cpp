// The main scene drawn over the camera image: the model, its handles and
// the marker overlay, seen through the current camera's calibration and lit
// as the camera sees them. A camera with a lens has the scene drawn through
// its pinhole off the screen first, then laid over the picture bent as the
// lens bends it, so that the model meets the globs and the lines to them.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "capture/VhCalibration.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow/MarkerOverlay.h"
#include "mainwindow/View2DLensGrid.h"

namespace {

// The lens grid's cells: the bend within a cell is drawn straight, which
// the sample's most bent lens keeps within a twentieth of a pixel over its
// picture (a tenth on 32 x 24 cells, View2DLensGrid_test).
constexpr int kLensGridColumns = 48, kLensGridRows = 36;
// The largest off-screen side, whatever the zoom.
constexpr int kLargestTargetSide = 4096;

}  // namespace

void MotifMainWindow::Impl::drawSceneInCameraView(SceneDrawCallback draw, void* data) {
  _drawSceneInCamera(draw, data, true);
}

void MotifMainWindow::Impl::_drawSceneInCamera(SceneDrawCallback draw, void* data, bool throughLens) {
  const VhCalibration* calibration = _currentCalibration();
  const CameraSet* set = cameraSets.current;
  if (!calibration || !set || set->currentCamera < 0) return;
  CameraViewMatrices view;
  if (!cameraViewMatrices(*calibration, set->currentCamera, set->imageBufferWidth, set->imageBufferHeight,
                          view))
    return;
  if (throughLens && _drawSceneThroughLens(*calibration, view, draw, data)) return;
  _drawSceneThroughPinhole(view, draw, data);
}

void MotifMainWindow::Impl::_drawSceneThroughPinhole(const CameraViewMatrices& view, SceneDrawCallback draw,
                                                     void* data) {
  // The image was drawn without depth; the scene sorts itself.
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMultMatrixf(view.projection);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  const VtCoordSystem kept = scene.transform;
  scene.transform = view.eye;
  if (draw) draw(&scene, data);
  scene.transform = kept;
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glDepthFunc(GL_ALWAYS);
}

bool MotifMainWindow::Impl::_drawSceneThroughLens(const VhCalibration& calibration,
                                                  const CameraViewMatrices& view, SceneDrawCallback draw,
                                                  void* data) {
  const CameraSet* set = cameraSets.current;
  const int cam = set->currentCamera, w = set->imageBufferWidth, h = set->imageBufferHeight;
  if (w <= 0 || h <= 0) return false;
  // The view's own image projection (an orthographic one in the overlays'
  // coordinates) and its viewport give what the view shows, and how finely.
  GLfloat m[16];
  GLint viewport[4];
  glGetFloatv(GL_PROJECTION_MATRIX, m);
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (!(m[0] != 0 && m[5] != 0) || viewport[2] <= 0 || viewport[3] <= 0) return false;
  const float l = (-1 - m[12]) / m[0], r = (1 - m[12]) / m[0];
  const float b = (-1 - m[13]) / m[5], t = (1 - m[13]) / m[5];
  // The picture and a margin about it, as far as the view shows it: the
  // lens is only known near its picture.
  const float margin = float(std::min(w, h)) / 8;
  const float tl = std::max(std::min(l, r), -0.5f - margin),
              tr = std::min(std::max(l, r), float(w) - 0.5f + margin);
  const float tb = std::max(std::min(b, t), -1.5f - margin),
              tt = std::min(std::max(b, t), float(h) - 1.5f + margin);
  // The mapping reads only the lens step and the picture's size, not the
  // camera's place: a grid made for the same of those is the same grid.
  const VtLensDistortion d = calibration.lens(cam);
  const std::vector<float> key = {
      float(w), float(h), set->cameraK(cam), d.k1, d.k2, d.k3, d.p1, d.p2, d.cx, d.cy, d.fx, d.fy, tl, tr,
      tb,       tt};
  if (key != cameraPassGridKey) {
    const View2DLensMapping lens = view2DCameraLens(*set, calibration, cam, cam, w, h);
    if (!view2DLensGrid(lens, tl, tr, tb, tt, 2 * margin, kLensGridColumns, kLensGridRows, cameraPassGrid))
      cameraPassGrid.columns = 0;
    cameraPassGridKey = key;
  }
  if (cameraPassGrid.columns == 0) return false;
  const View2DLensGrid& grid = cameraPassGrid;

  // The target as fine as the view's pixels and on their grid, so that a
  // lens that barely bends leaves the pass as sharp as drawn directly;
  // coarser where the GL or the memory would not take it.
  const float perX = float(viewport[2]) / (r - l), perY = float(viewport[3]) / (t - b);
  float sl = l + std::floor((grid.left - l) * perX) / perX,
        sr = l + std::ceil((grid.right - l) * perX) / perX;
  float sb = b + std::floor((grid.bottom - b) * perY) / perY,
        st = b + std::ceil((grid.top - b) * perY) / perY;
  if (perX < 0) std::swap(sl, sr);
  if (perY < 0) std::swap(sb, st);
  const float tw = std::fabs(sr - sl) * std::fabs(perX), th = std::fabs(st - sb) * std::fabs(perY);
  const float largest = float(std::min(kLargestTargetSide, VgOffscreenTarget::largestSide()));
  if (!(largest >= 1)) return false;
  const float shrink = std::min(1.0f, largest / std::max(tw, th));
  VgOffscreenTarget local;
  VgOffscreenTarget& target = cameraPassTarget.usableHere() ? cameraPassTarget : local;
  if (!target.begin(std::max(1, int(std::lround(tw * shrink))), std::max(1, int(std::lround(th * shrink)))))
    return false;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(sl, sr, sb, st, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  _drawSceneThroughPinhole(view, draw, data);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  target.end();

  // The target holds colours already weighed by their cover: laid over
  // the picture as they are.
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_FOG);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, target.texture());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // The source's grid points in the target's texture coordinates.
  auto s = [&](int i) {
    return (grid.left + (grid.right - grid.left) * float(i) / float(grid.columns) - sl) / (sr - sl);
  };
  auto u = [&](int j) {
    return (grid.bottom + (grid.top - grid.bottom) * float(j) / float(grid.rows) - sb) / (st - sb);
  };
  for (int j = 0; j < grid.rows; ++j) {
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i <= grid.columns; ++i) {
      glTexCoord2f(s(i), u(j + 1));
      glVertex2f(grid.seenX(i, j + 1), grid.seenY(i, j + 1));
      glTexCoord2f(s(i), u(j));
      glVertex2f(grid.seenX(i, j), grid.seenY(i, j));
    }
    glEnd();
  }
  glPopMatrix();
  glPopAttrib();
  return true;
}

void MotifMainWindow::Impl::_prepareSceneForCameraPass() {
  // The floor and the world axes would hide the picture.
  scene.floor.hidden = true;
  scene.axes.hidden = true;
  scene.setBackfaceRemoval(true, true);
}

void MotifMainWindow::Impl::_renderSceneInCamera(VagScene* scene, void* data) {
  Impl* impl = static_cast<Impl*>(data);
  if (scene && impl) scene->render(impl->cameraPassConfig, nullptr, nullptr);
}
