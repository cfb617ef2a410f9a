// The Globs menu's commands that find, identify, re-identify, unidentify
// and delete globs. The range commands take their ids and scope as
// arguments; their dialogs' OK actions pass on what the dialogs hold.
#include <climits>
#include <cstdio>
#include <string>

#include "mainwindow/GlobIdOperations.h"
#include "mainwindow-motif/MotifMainWindow.h"

// Searches the current camera's frames for the selected markers and changes glob ids or deletes
// globs, at the current frame or over a scope of frames and cameras. The scope commands hand an
// operation object to _forEachFrameCam, which applies it across the scope. Edits come first, then
// the measured positions are brought up to date where the command needs it, and last the redraws
// are posted, mostly through _postGlobIdChange.
typedef MotifMainWindow::Impl MW;

namespace {

// Glob ids are shorts; nothing else names a marker.
bool validMarkerId(int id) { return id >= 1 && id <= SHRT_MAX; }

}  // namespace

void MW::findForward() { _find(1, false); }
void MW::findReverse() { _find(-1, false); }
void MW::findGapForward() { _find(1, true); }
void MW::findGapReverse() { _find(-1, true); }

// Steps from the current frame, itself included, so a frame that already matches is kept. A plain
// find stops where at least one selected marker has a glob, a gap find where at least one lacks
// it: with markers 3 and 5 selected and only 3 present, both stop. With no match the window goes
// to the last frame visited.
void MW::_find(int step, bool gap) {
  const VtDArray<int> markers = _selectedMarkers();
  if (markers.count() == 0) {
    showError("No markers are selected.");
    return;
  }
  if (!_hasCurrentCamera()) return;
  CameraSet* set = cameraSets.current;
  int first = 0, last = 0;
  frameScaleRange(first, last);
  int f = set->currentFrame, result = f;
  while (f >= first && f <= last) {
    result = f;
    bool any = false, all = true;
    for (int m : markers) {
      // currentCamera counts from 0 and the lookup takes camera numbers from 1, so index 0 is
      // asked for as camera 1.
      const bool has = _globIndexWithId(m, f, set->currentCamera + 1, set) >= 0;
      any = any || has;
      all = all && has;
    }
    if (gap ? !all : any) break;
    const int next = _frameStep(f, step);
    // A step that returns the same frame has nowhere further to go; without this test the loop
    // would never end.
    if (next == f) break;
    f = next;
  }
  Transaction t;
  _setCurrentFrameId(t, result);
}

void MW::_postGlobIdChange(bool predicted) {
  Transaction t;
  postUpdateSelectedGlob(t);
  if (predicted) postUpdatePredictedPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
}

// Checks the whole scope before changing anything, so Cancel leaves every id as it was and the
// dialog still open. Returns true only once the swap has run.
bool MW::_reid(int from, int to, const FrameCamScope& scope) {
  if (!cameraSets.current) {
    showError("There is no current camera set.");
    return false;
  }
  if (!validMarkerId(from) || !validMarkerId(to)) {
    showError("Invalid marker id.");
    return false;
  }
  CanChangeIdsOperation check(from, to);
  int frame = 0, camera = 0;
  // A false result means the check met a frame that holds both ids; frame and camera then name it
  // for the question.
  if (!_forEachFrameCam(scope, check, &frame, &camera)) {
    const std::string text = "Frame " + std::to_string(frame) + " camera " + std::to_string(camera) +
                             " has both ids " + std::to_string(from) + " and " + std::to_string(to) + ".";
    // 1 the first button ("Swap Ids").
    if (_askQuestion(text.c_str(), "Swap Ids", "Cancel", nullptr) != 1) return false;
  }
  if (reidGlobsDialog.dialogWidget()) reidGlobsDialog.hide();
  SwapIdsOperation swap(from, to);
  _forEachFrameCam(scope, swap);
  _updateMeasuredPositions();
  _postGlobIdChange(true);
  return true;
}

void MW::_reidOk(ReidGlobsDlg* dialog, void* data) {
  FrameCamScope scope;
  scope.frames = dialog->frameScope();
  scope.cameras = dialog->cameraScope();
  static_cast<MW*>(data)->_reid(dialog->fromId(), dialog->newId(), scope);
}

void MW::idFromMotion() {
  if (!cameraSets.current) {
    showError("There is no current camera set.");
    return;
  }
  if (_idFromMotionHere()) _postGlobIdChange(false);
}

void MW::unidGlob() {
  if (!_hasCurrentCamera()) return;
  _unidGlobs(selectedGlobs);
  _updateMeasuredPositions();
  _postGlobIdChange(true);
}

void MW::_unidRange(const VtDArray<int>& ids, const FrameCamScope& scope) {
  if (!cameraSets.current) {
    showError("There is no current camera set.");
    return;
  }
  UnidGlobOperation operation(ids);
  _forEachFrameCam(scope, operation);
  if (unidGlobsDialog.dialogWidget()) unidGlobsDialog.hide();
  _updateMeasuredPositions();
  _reloadAnalysisFrame();
  _postGlobIdChange(false);
}

void MW::_unidRangeOk(UnidGlobsDlg* dialog, void* data) {
  FrameCamScope scope;
  scope.frames = dialog->frames();
  scope.cameras = dialog->cameras();
  static_cast<MW*>(data)->_unidRange(dialog->markerIds(), scope);
}

void MW::_deleteUnided(const FrameCamScope& scope) {
  if (!cameraSets.current) {
    showError("There is no current camera set.");
    return;
  }
  if (deleteGlobsDialog.dialogWidget()) deleteGlobsDialog.hide();
  // The selection names globs by number, so it is emptied before the deletion can leave it
  // pointing at globs that are gone.
  _setSelectedGlobs(VtDArray<int>());
  DeleteUnidedOperation operation;
  _forEachFrameCam(scope, operation);
  _updateMeasuredPositions();
  _postGlobIdChange(true);
}

void MW::_deleteUnidedOk(DeleteGlobsDlg* dialog, void* data) {
  FrameCamScope scope;
  scope.frames = dialog->frames();
  scope.cameras = dialog->cameras();
  static_cast<MW*>(data)->_deleteUnided(scope);
}

void MW::deleteSelectedGlobs() {
  if (!_hasCurrentCamera() || selectedGlobs.count() == 0) return;
  _deleteGlobs(selectedGlobs, _currentFrameId(), cameraSets.current, _currentCameraNumber());
  // Cleared only now, since the deletion above takes its list from the selection.
  _setSelectedGlobs(VtDArray<int>());
  _updateGlobIdField();
  _updateMeasuredPositions();
  Transaction t;
  postUpdatePredictedPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
}
