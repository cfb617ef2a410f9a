// The main window's share of the model: the main scene drawn over the
// 2-D view and its frame, the current camera's calibration, the marker
// positions the views draw, the analysis manager posed from the motion,
// and aiming the 2-D view at the selected globs.
#include <GL/gl.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <cmath>

#include "capture/VhCalibration.h"
#include "capture/VhCalibrationData.h"
#include "animation/VagAnim.h"
#include "mainwindow/View2DMapping.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "motion/VaMotion.h"
#include "solver/VpVector.h"
#include "tracking/VhCameraRay.h"
#include "windows/ProblemSetupWindow.h"
#include "windows/motif/VagMarkerDrawing.h"

void MotifMainWindow::Impl::setSceneFrame(int frame) {
  scene.setFrame(frame);
  // Next and Prev Frame and every other move of the frame reach the plots.
  markerPathsDialog.frameChanged(frame);
}

int MotifMainWindow::Impl::sceneFrame() { return scene.frame(); }

void MotifMainWindow::Impl::addAnimationToScenes(AnimSet& animSet) {
  if (VagAnim* main = animSet.anims[0]) {
    scene.addChild(main);
    // Likewise in the 2-D view, with the main window's Show menu once it
    // exists (its first states are the animation's own defaults).
    if (showToggles[0] && showToggles[1]) {
      main->setShowSkin(XmToggleButtonGetState(showToggles[0]), true);
      main->setShowBones(XmToggleButtonGetState(showToggles[1]), true);
    }
  }
  if (VagAnim* threeD = animSet.anims[1]) {
    threeDDialog.scene().addChild(threeD);
    // A joining animation draws as the 3D View's Show menu says, not as its
    // own defaults (no bones) until the operator toggles the menu.
    const ThreeDDialog_LocalData& show = *threeDDialog.localData;
    threeD->setShowSkin(show.isShown(ThreeDDialog_LocalData::kSkin), true);
    threeD->setShowBones(show.isShown(ThreeDDialog_LocalData::kBones), true);
  }
  // The handles of the 3D View act on the model's animation only.
  if (&animSet == &modelAnims) threeDDialog.setMasterAnimation(animSet.anims[1]);
}

void MotifMainWindow::Impl::removeAnimationFromScenes(AnimSet& animSet) {
  VagSceneManip& threeD = threeDDialog.scene();
  scene.clearSelection();
  threeD.clearSelection();
  if (animSet.anims[0] && animSet.anims[0]->parent == &scene) scene.removeChild(animSet.anims[0]);
  if (animSet.anims[1] && animSet.anims[1]->parent == &threeD) threeD.removeChild(animSet.anims[1]);
}

void MotifMainWindow::Impl::clearSceneSelections() {
  scene.clearSelection();
  threeDDialog.scene().clearSelection();
  if (ProblemSetupWindow* setup = problemSetupWindow()) setup->impl()->bodySelected(nullptr);
}

void MotifMainWindow::Impl::followSelectedGlob() {
  if (followSelectedGlobOn) _aimAtSelectedGlobs();
}

void MotifMainWindow::Impl::aimAtSelectedGlob() {
  _aimAtSelectedGlobs();
  Transaction t;
  postRedraw2DView(t);
}

void MotifMainWindow::Impl::_aimAtSelectedGlobs() {
  CameraSet* set = cameraSets.current;
  if (!set) return;
  const VhRDCamera* globs =
      set->currentCamera >= 0 ? _rawDataCameraAt(_currentFrameId(), set->currentCamera + 1, set) : nullptr;
  int w = 0, h = 0;
  _currentImageSize(w, h);
  double sx = 0, sy = 0;
  int n = 0;
  for (int g : selectedGlobs) {
    if (!globs || g < 0 || g >= globs->globs.count()) continue;
    const VtPoint2D at =
        _referenceToImage(VtPoint2D(globs->globs[g].x, globs->globs[g].y), set, set->currentCamera);
    sx += at.x;
    sy += at.y;
    ++n;
  }
  if (n > 0 && w > 0 && h > 0) {
    viewCentreX = float(sx / n / w);
    viewCentreY = float(sy / n / h);
    imageManipClient.placeImage();
    if (digitizePointShown && !lastPointerPosition.isNull()) {
      const VtPoint2D at =
          _viewPixelToReference(lastPointerPosition.value().x, lastPointerPosition.value().y);
      digitizePoint[0] = at.x;
      digitizePoint[1] = at.y;
    }
    redraw2DViewIfRealized();
  }
}

MarkerPointSets MotifMainWindow::Impl::markerPointSets() {
  VtDArray<VtPoint> visible, measured;
  VtDArray<int> visibleIds, measuredIds;
  if (showMarkers) visibleMarkerPositions(true, visible, visibleIds);
  if (showRawPoints) _allMarkerPositions(measured, measuredIds);
  return chooseMarkerPointSets(showMarkers, showRawPoints, visible, visibleIds, measured, measuredIds);
}

void MotifMainWindow::Impl::MainDrawable::draw(bool) {
  const VtDArray<int> selected = impl->_selectedMarkers();
  const MarkerPointSets sets = impl->markerPointSets();
  if (!sets.predicted.isEmpty() || !sets.measured.isEmpty()) {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    VagDrawMarkerCorrespondences(sets.predicted, sets.predictedIds, sets.measured, sets.measuredIds, selected,
                                 !impl->drawMarkerSizes, impl->markerSize);
    glPopAttrib();
  }
  const CameraSet* set = impl->cameraSets.current;
  if (impl->camerasShown && set) {
    VhCalibrationData data;
    impl->cameraSets.combined.merged.toCalibrationData(data);
    VhagDltDrawable& cameras = impl->calibrationDrawable;
    cameras.setCalibration(data, impl->cameraSets.combined.currentFrame);
    // The current camera is marked by its rays.
    cameras.rayMode = set->currentCamera >= 0 ? 1 : 0;
    cameras.selectedCamera = set->currentCamera >= 0 ? impl->_globalCameraNumber(set, set->currentCamera) : 0;
    cameras.draw(true);
  }
}

VtNullable<VtPoint> MotifMainWindow::Impl::measuredPosition(int marker) {
  if (analyzeManager.rayCount(marker) <= 0) return VtNullable<VtPoint>();
  const VpPosVector* p = analyzeManager.measuredPosition(marker);
  if (!p) return VtNullable<VtPoint>();
  return VtPoint(float(p->x), float(p->y), float(p->z));
}

bool MotifMainWindow::Impl::markerPosition(VtPoint& point, int marker) {
  if (marker > analyzeManager.realMarkerCount()) {
    // A local marker: the rays of its globs in the measured frame.
    const VhCalibration& merged = cameraSets.combined.merged;
    VtDArray<Ray> rays;
    for (int c = 0; c < combinedFrame.cameraCount() && c < combinedGlobIds.count(); ++c) {
      const VhRDCamera* camera = combinedFrame.cameras[c];
      const GIDCamera* ids = combinedGlobIds[c];
      if (!camera || !ids || c >= merged.cameraCount() || !cameraSets.combined.isCameraValid(c)) continue;
      for (int g = 0; g < camera->globs.count() && g < ids->count(); ++g) {
        if ((*ids)[g] != marker) continue;
        Ray r;
        r.camera = c + 1;
        merged.imagePointRay(r.pos, r.dir, c, camera->globs[g].x, camera->globs[g].y);
        rays.append(r);
      }
    }
    if (rays.count() < 2) return false;
    point = intersectRays(rays);
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
  }
  const int rays = analyzeManager.rayCount(marker);
  if (rays <= 0 || (rays == 1 && !analysisFrameLoaded)) return false;
  const VpPosVector* p = analyzeManager.measuredPosition(marker);
  if (!p) return false;
  point = VtPoint(float(p->x), float(p->y), float(p->z));
  return true;
}
