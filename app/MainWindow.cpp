#include "app/MainWindow.h"

#include <cstdio>
#include <cstdlib>

#include "app/UndoRecorder.h"
#include "app/WorkerPool.h"
#include "animation/VagAnim.h"
#include "animation/VagGraphicModel.h"
#include "solver/VpCamera.h"

bool MainWindow::hasSelectedGlobs() const { return constImpl()->selectedGlobs.count() > 0; }

int MainWindow::selectedGlobCount() const { return constImpl()->selectedGlobs.count(); }

int MainWindow::currentFrameId() const { return constImpl()->cameraSets.current->currentFrame; }

MainWindow::Impl::Impl()
    : trackingWindowClient(this),
      setupDialogClient(this),
      markerDialogClient(this),
      updateSelectedGlob(this),
      maybeUpdateTrackingTemplates(this),
      updateTrackingWindowTemplate(this),
      updateSceneCurrentFrame(this),
      reconfigureAnalyzeManager(this),
      updateMeasuredPositions(this),
      updatePredictedPositions(this),
      updateTemplateTransforms(this),
      updateBackgroundImage(this) {
  // The drawables of the controller's animation sets and of every camera
  // set are freed, and placed, by this layer, which knows their type.
  modelAnims.freeAnim = secondaryAnims.freeAnim = [](VagAnim* anim) { delete anim; };
  // Empty from the start, so that the main window hands the scenes the
  // drawables that later models and animations fill.
  for (AnimSet* set : {&modelAnims, &secondaryAnims})
    for (VagAnim*& anim : set->anims) anim = new VagAnim;
  cameraSets.setDrawablesTransform = [](CameraSet& set, const VtCoordSystem& placement) {
    for (VagAnim* anim : set.anims.anims)
      if (anim) anim->setTransform(placement);
  };
  currentFrameIdChanged.addDependent(updateSelectedGlob);
  updateSelectedGlob.addDependent(maybeUpdateTrackingTemplates);
  maybeUpdateTrackingTemplates.addDependent(updateTrackingWindowTemplate);
  currentFrameIdChanged.addDependent(updateSceneCurrentFrame);
  updateSceneCurrentFrame.addDependent(sceneCurrentFrameChanged);
  reconfigureAnalyzeManager.addDependent(updateMeasuredPositions);
  reconfigureAnalyzeManager.addDependent(updatePredictedPositions);
  sceneCurrentFrameChanged.addDependent(updatePredictedPositions);
  updateMeasuredPositions.addDependent(updatePredictedPositions);
  updatePredictedPositions.addDependent(predictedPositionsChanged);
  backgroundImageChanged.addDependent(updateTemplateTransforms);
  updateTemplateTransforms.addDependent(templateTransformChanged);
  currentFrameIdChanged.addDependent(updateBackgroundImage);
  updateBackgroundImage.addDependent(backgroundImageChanged);
}

MainWindow::Impl::~Impl() {
  // Everything the controller made is freed here, once, and without the
  // hooks: the window half is gone by now, its scenes and GL contexts with
  // it, so nothing is taken out of a scene and no display list is freed.
  cameraSets.current = nullptr;
  _setMasterCameraSet(nullptr);
  const auto freeModel = [](VagGraphicModel* model) { delete model; };
  for (CameraSet* set : cameraSets.sets) {
    _clearCameraSetAnimation(set->anims, freeModel);
    delete set;
  }
  cameraSets.sets.clear();
  // The model pair shows the controller's motion, which it frees itself.
  _setSceneMotion(modelAnims, nullptr);
  _clearCameraSetAnimation(modelAnims, freeModel);
  _clearCameraSetAnimation(secondaryAnims, freeModel);
  for (GIDCamera* ids : combinedGlobIds) delete ids;
  combinedGlobIds.clear();
  solverCameras.deleteAll();
  free(globRuns);
  globRuns = nullptr;
  free(matchBuffer);
  matchBuffer = nullptr;
}

// ---- The event graph ----

void MainWindow::Impl::_setCurrentFrameId(Transaction& t, int frameId) {
  cameraSets.current->currentFrame = frameId;
  postCurrentFrameIdChanged(t);
}

bool MainWindow::Impl::_holdForFrameLoop(Event& e) {
  if (frameLoops <= 0 || releasingHeldUpdates) return false;
  heldUpdates.insert(&e);
  return true;
}

void MainWindow::Impl::_releaseHeldUpdates() {
  if (heldUpdates.empty()) return;
  EventSet held;
  held.swap(heldUpdates);
  releasingHeldUpdates = true;
  {
    Transaction t;
    for (Event* e : held) t.post(e);
  }
  releasingHeldUpdates = false;
}

void MainWindow::Impl::_updateSelectedGlob(Transaction& t) {
  VtDArray<int> selection;
  CameraSet* set = cameraSets.current;
  if (set && set->currentCamera >= 0) {
    const VtDArray<int> markers = _selectedMarkers();
    const VhGIDFrameCam* ids = set->globIds.data->record(set->currentFrame, set->currentCamera + 1);
    for (int marker : markers) {
      int glob = -1;
      if (ids && ids->findId(marker, &glob)) selection.append(glob);
    }
  }
  selectedGlobs = selection;
  // The selected glob's id, or the single selected marker's where that
  // marker has no glob here: the field shows the selection it is given.
  _updateGlobIdField();
  postSelectedGlobChanged(t);
}

void MainWindow::Impl::_maybeUpdateTrackingTemplates(Transaction& t) {
  _prepareSelectedTemplates();
  postTrackingTemplatesChanged(t);
}

void MainWindow::Impl::_updateTrackingWindowTemplate(Transaction&) { _showSelectedTemplate(); }

void MainWindow::Impl::_updateSceneCurrentFrame(Transaction& t) {
  // The scene frame and what depends on it, then the change is reported.
  if (_updateSceneFrame()) postSceneCurrentFrameChanged(t);
}

void MainWindow::Impl::_reconfigureAnalyzeManagerAction(Transaction&) { _reconfigureAnalyzeManager(); }

void MainWindow::Impl::_updateMeasuredPositionsAction(Transaction&) { _updateMeasuredPositions(); }

void MainWindow::Impl::_updatePredictedPositions(Transaction& t) {
  if (_reloadAnalysisFrame()) postPredictedPositionsChanged(t);
}

void MainWindow::Impl::_updateTemplateTransforms(Transaction& t) {
  const VtDArray<int> markers = _selectedMarkers();
  bool showSelected = false;
  for (int glob : selectedGlobs) {
    bool placed = false;
    _placeTemplateAtGlob(glob, placed);
    if (placed && markers.count() == 1 && _globIdOf(glob) == markers[0]) showSelected = true;
  }
  // The tracking window shows the selected marker's template as placed.
  if (showSelected) _showSelectedTemplate();
  postTemplateTransformChanged(t);
}

void MainWindow::Impl::_updateBackgroundImageAction(Transaction& t) {
  _updateBackgroundImage();
  postBackgroundImageChanged(t);
}
