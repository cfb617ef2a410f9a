// Hooks through which the controller's changes reach the main window's
// widgets: the Auto Advance step after a typed id, the marker list, the
// colour cube, the view centre and the scene's GL resources.
#include "animation/VagGraphicModel.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "animation/VagLight.h"
#include "toolkit/VtEnv.h"
#include "windows/motif/VagwSceneManip.h"

typedef MotifMainWindow::Impl MW;

namespace {

// The values of the Auto Advance option menu.
enum AutoAdvance { kNone = 0, kPreviousFrame, kNextFrame, kPreviousMarker, kNextMarker };

}  // namespace

void MW::autoAdvance() {
  const int choice = autoAdvanceMenu.value();
  switch (choice) {
    case kNone:
      _updateGlobIdField();
      return;
    case kPreviousFrame:
    case kNextFrame: {
      if (choice == kPreviousFrame && !player.atRangeStart())
        player.setCurrentFrame(player.frameBefore(player.currentFrame()));
      if (choice == kNextFrame && !player.atRangeEnd())
        player.setCurrentFrame(player.frameAfter(player.currentFrame()));
      // Posted also at the range's end, so the views still follow the id.
      Transaction t;
      postPlayControlsFrameChanged(t);
      return;
    }
    case kPreviousMarker:
    case kNextMarker: {
      const VtDArray<int> markers = _selectedMarkers();
      const int id = markers.count() == 1 ? markers[0] : 0;
      if (id == 0) return;
      const int next = choice == kPreviousMarker ? id - 1 : id + 1;
      if (next <= 0) return;
      Transaction t;
      _selectMarker(next);
      return;
    }
    default:
      return;
  }
}

void MW::updateMarkerWindow(double) {
  if (markerDialog.isCreated()) markerDialog.rebuild();
}

void MW::updateColorCube() {
  CameraSet* set = cameraSets.current;
  if (!set) {
    cubeDialog.setColorData(nullptr);
    return;
  }
  // One entry per camera; the dialog is given the current camera's again,
  // since resizing may have moved the entries.
  set->colorData.setCount(set->cameraCount());
  const int camera = set->currentCamera;
  cubeDialog.setColorData(camera >= 0 && camera < set->colorData.count() ? &set->colorData[camera] : nullptr);
}

void MW::redrawColorCube() {
  if (!cubeDialog.hasNoWidget()) cubeDialog.viewer().requestRedraw();
}

void MW::updateImageViewCentre() {
  int width = 0, height = 0, x = 0, y = 0;
  imageManipClient.imageSize(width, height);
  imageManipClient.imageOffset(x, y);
  const float w = imageManipClient.zoom() * float(width);
  const float h = imageManipClient.zoom() * imageManipClient.yScale() * float(height);
  // The inverse of placing the image for a centre; an empty image keeps it.
  if (w > 0) viewCentreX = 0.5f - float(x) / w;
  if (h > 0) viewCentreY = 0.5f - float(y) / h;
}

void MW::initSceneGraphics() {
  if (!glView.normal.glInitialised) return;
  glView.normal.beginDrawing();
  scene.initGLContext();
  glView.normal.endDrawing();
}

void MW::deleteGraphicModel(VagGraphicModel* model) {
  if (!model) return;
  // Its display lists live in the 2-D view's context; without one there
  // are none to free.
  if (glView.normal.glInitialised) {
    glView.normal.beginDrawing();
    model->deleteDisplayLists();
    glView.normal.endDrawing();
  }
  delete model;
}

void MW::resetExportProjectDirectory() {
  if (!exportProjectDialog.isUncreated()) exportProjectDialog.setDirectory(VtCaptureDir(), false);
}

void MW::_setUpSceneLight() {
  // A directional light that keeps to the viewer, shining along the line
  // of sight.
  VagLight* light = scene.lightAt(0);
  if (!light) {
    scene.ensureDefaultLight();
    light = scene.lightAt(0);
  }
  if (!light) return;
  light->eyeFixed = true;
  light->setAttribute(VaLightPosAttr(0, 0, 1, 0));
}
