// Undo and Redo: the controller's entry points to its history. Steps are
// recorded between commands, so a command that changes nothing a save
// writes (the frame shown, the view, a selection) leaves none.
#include <algorithm>
#include <iostream>

#include "app/UndoRecorder.h"

typedef MainWindow::Impl MW;

void MW::enableUndo() {
  if (!undoRecorder) undoRecorder = std::make_unique<UndoRecorder>(*this);
  undoHistoryChanged();
}

void MW::startUndoStep(const char* name) {
  if (!undoRecorder) return;
  recordUndoStep();
  undoStepName = name ? name : "";
}

void MW::recordUndoStep() {
  if (!undoRecorder || undoHeld()) return;
  UndoHistory& h = undoRecorder->history;
  const size_t pushes = h.pushes(), count = h.count();
  std::vector<std::string> notes = undoRecorder->record(undoStepName.empty() ? "Change" : undoStepName);
  // The bound follows the option, the step that set it included.
  const size_t limit = size_t(std::max(1, undoHistoryMiB)) << 20;
  if (h.limit() != limit)
    for (std::string& n : h.setLimit(limit)) notes.push_back(std::move(n));
  // A name stays until its changes come: a dialog's command changes the
  // project when its dialog is answered, after the entry that opened it.
  if (h.pushes() != pushes) undoStepName.clear();
  for (const std::string& n : notes) showUndoNote(n);
  if (!notes.empty() || h.pushes() != pushes || h.count() != count) undoHistoryChanged();
}

bool MW::undoStep() {
  if (!undoRecorder || undoHeld()) return false;
  recordUndoStep();
  if (!undoRecorder->history.undo()) return false;
  undoHistoryChanged();
  return true;
}

bool MW::redoStep() {
  if (!undoRecorder || undoHeld()) return false;
  recordUndoStep();
  if (!undoRecorder->history.redo()) return false;
  undoHistoryChanged();
  return true;
}

void MW::moveUndoHistoryTo(size_t position) {
  if (!undoRecorder || undoHeld()) return;
  recordUndoStep();
  undoRecorder->history.moveTo(position);
  undoHistoryChanged();
}

void MW::showUndoNote(const std::string& note) { std::cerr << note << "\n"; }

void MW::_undoApplied(bool cameras, bool motionChanged, bool setupChanged) {
  // Glob indices of the old globs mean nothing now.
  _setSelectedGlobs(VtDArray<int>());
  rawPathValid = false;
  threeDPathsValid = false;
  if (cameras) {
    _dropCameraAxisPaths();
    cameraSets.combined.update();
    refreshCamerasWindow();
  }
  if (motionChanged) _setSceneMotion(modelAnims, motion.data);
  Transaction t;
  if (setupChanged) {
    postReconfigureAnalyzeManager(t);
    postSetupWindowUpdate(t);
  }
  postUpdateSelectedGlob(t);
  postUpdateMeasuredPositions(t);
  postUpdatePredictedPositions(t);
  postUpdateSceneCurrentFrame(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
  if (cameraSets.current) {
    const FrameRange range = _cameraSetFrameRange(cameraSets.current);
    setFrameScaleRange(range, range, cameraSets.current->currentFrame);
  }
  refreshUnsavedMark();
}
