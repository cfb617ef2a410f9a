// The main scene drawn over the camera image: the model, its handles and
// the marker overlay, seen through the current camera's calibration and lit
// as the camera sees them.
#include <GL/gl.h>

#include "capture/VhCalibration.h"
#include "mainwindow/MarkerOverlay.h"
#include "mainwindow-motif/MotifMainWindow.h"

void MotifMainWindow::Impl::drawSceneInCameraView(SceneDrawCallback draw, void* data) {
  const VhCalibration* calibration = _currentCalibration();
  const CameraSet* set = cameraSets.current;
  if (!calibration || !set || set->currentCamera < 0) return;
  CameraViewMatrices view;
  if (!cameraViewMatrices(*calibration, set->currentCamera, set->imageBufferWidth, set->imageBufferHeight,
                          view))
    return;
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
