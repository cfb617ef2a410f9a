// The Globs menu's tracking and auto-id commands: each checks what it
// needs, records its job and installs the idle work, which carries the
// job on one frame per idle turn.
#include <iostream>

#include "mainwindow/motif/MotifMainWindow.h"
#include "widgets/VwMessageBox.h"

typedef MotifMainWindow::Impl MW;

void MW::trackForward() { _beginTracking(1, false, false, false); }
void MW::trackReverse() { _beginTracking(-1, false, false, false); }
void MW::trackReplaceForward() { _beginTracking(1, false, true, false); }
void MW::trackReplaceReverse() { _beginTracking(-1, false, true, false); }
void MW::trackForwardToMark() { _beginTracking(1, true, false, false); }
void MW::trackReverseToMark() { _beginTracking(-1, true, false, false); }
void MW::trackAnalyzeForward() { _beginTracking(1, false, true, true); }
void MW::trackAnalyzeReverse() { _beginTracking(-1, false, true, true); }
void MW::trackAnalyzeForwardToMark() { _beginTracking(1, true, false, true); }
void MW::trackAnalyzeReverseToMark() { _beginTracking(-1, true, false, true); }
void MW::autoIdForward() { _startAutoId(1, false); }
void MW::autoIdReverse() { _startAutoId(-1, false); }
void MW::autoIdForwardRange() {
  _reportUncarriedGlobs();
  _startAutoId(1, true);
}
void MW::autoIdReverseRange() {
  _reportUncarriedGlobs();
  _startAutoId(-1, true);
}

void MW::_startAutoId(int step, bool range) {
  jobStarting = true;
  _autoId(step, range);
}

void MW::_stopJob(const char* text) {
  std::cerr << text << "\n";
  // Only the command's own first step did nothing at all; a later one ends
  // a run that has done its share.
  if (jobStarting) showError(VtStr(text));
}

int MW::_askQuestion(const char* text, const char* first, const char* second, const char* third) {
  if (questionAnswer) return questionAnswer(text);
  return VwAskQuestion(mainForm, text, first, second, third, 50);
}

void MW::_beginTracking(int step, bool toMark, bool replace, bool analyse) {
  if (analyse) {
    const int cur = sceneFrame();
    if (!frameHasMotion(cur)) {
      showError("No motion on the current frame.");
      return;
    }
    analyzeFrame(cur, cur);
    if (frameHasMotion(cur - step)) analyzeFrame(cur - step, cur);
  }
  if (toMark) _applyTypedMarks();
  if (toMark && !replace && _hasGlobsToKeep(step, analyse)) {
    // 1 the first button, 0 the second, 2 the third (and a closed box).
    const int answer = _askQuestion("Keep existing globs?", "Keep", "Replace", "Cancel");
    if (answer == 2) return;
    if (answer == 0) replace = true;
  }
  if (toMark) _reportUncarriedGlobs();
  trackStep = step;
  trackToMark = toMark;
  trackReplace = replace;
  trackAnalyze = analyse;
  jobStarting = true;
  requestIdleWork();
}

void MW::_track(int step, bool toMark, bool replace) {
  const JobStepEnd stepEnd{jobStarting};
  if (!_hasCurrentCamera()) {
    trackStep = 0;
    return;
  }
  CameraSet* set = cameraSets.current;
  const int camera = set->currentCamera;
  const int frame = set->currentFrame;
  std::cerr << "_track: _currentFrameId()=" << frame << "\n";
  Transaction t;
  trackStep = 0;
  trackReplace = replace;
  if (selectedGlobs.count() == 0) {
    _stopJob("No globs are selected");
    return;
  }
  const VtDArray<int> ids = _selectedGlobIds();
  if (ids.count() == 0) {
    _stopJob("Selected globs are not ided.");
    return;
  }
  const int next = _frameStep(frame, step);
  if (!_frameInTrackRange(next, toMark)) {
    _stopJob("Out of range.");
    return;
  }
  if (!replace)
    for (int id : ids)
      if (_globIndexWithId(id, next, camera + 1, set) >= 0) {
        _stopJob("Next frame already has a glob with that id.");
        return;
      }
  _setCurrentFrameId(t, next);
  t._handle(backgroundImageChanged);
  if (!set->image) {
    _setCurrentFrameId(t, frame);
    _stopJob("No image.");
    return;
  }
  // The tracked ids, not their glob indices: replacing a later id's glob
  // moves the globs after it.
  VtDArray<int> tracked;
  bool failed = false;
  for (int id : ids) {
    const VtNullable<SearchRegion> region =
        _predictFromGlobDisplacement(id, step, frame, set, camera, _currentImageView());
    if (region.isNull() || _trackGlob(region.value(), id, replace) < 0) {
      failed = true;
      continue;
    }
    tracked.append(id);
  }
  t.cancel(updateTemplateTransforms);
  VtDArray<int> globs;
  for (int id : tracked)
    if (const int g = _globWithId(id); g >= 0) globs.append(g);
  _setSelectedGlobs(globs);
  aimAtSelectedGlob();
  _updateGlobIdField();
  _updateMeasuredPositions();
  _reloadAnalysisFrame();
  postRedraw2DView(t);
  postRedraw3DView(t);
  // The frame's events give the tracking window its template again, which
  // drops its patch: the patch comes after them.
  t.process();
  _showTrackedPatch();
  if (toMark && !failed) {
    trackStep = step;
    requestIdleWork();
  }
}

void MW::_autoId(int step, bool range) {
  autoIdStep = 0;
  const JobStepEnd stepEnd{jobStarting};
  if (!_hasCurrentCamera()) return;
  CameraSet* set = cameraSets.current;
  const int camera = set->currentCamera;
  const int frame = set->currentFrame;
  Transaction t;
  const int next = _frameStep(frame, step);
  const VhRDCamera* globs = _rawDataCameraAt(next, camera + 1, set);
  if (!set->rawData.data || !set->rawData.data->frame(next)) {
    _stopJob("No raw data in next frame.");
    return;
  }
  if (!_frameInTrackRange(next, range)) {
    _stopJob("Out of range.");
    return;
  }
  const VtDArray<int> ids = _selectedGlobIds();
  if (ids.count() == 0) {
    _stopJob("No selected globs are ided.");
    return;
  }
  // A step that stops keeps the selection it found.
  const VtDArray<int> before = selectedGlobs;
  if (!_autoIdNext(t, step, frame, next, ids, globs)) {
    t.process();
    selectedGlobs = before;
    return;
  }
  if (range) {
    autoIdStep = step;
    requestIdleWork();
  }
}

bool MW::_autoIdNext(Transaction& t, int step, int frame, int next, const VtDArray<int>& ids,
                     const VhRDCamera* globs) {
  CameraSet* set = cameraSets.current;
  const int camera = set->currentCamera;
  _setCurrentFrameId(t, next);
  t._handle(updateBackgroundImage);
  VtDArray<int> found;
  for (int id : ids) {
    GlobDisplacement d;
    if (!_globDisplacement(frame, step, id, set, camera, d)) {
      _stopJob("Could not get glob info");
      return false;
    }
    if (!globs || globs->globs.count() == 0) {
      _stopJob("No glob in next frame.");
      return false;
    }
    int nearest = 0;
    float best = 0;
    for (int g = 0; g < globs->globs.count(); ++g) {
      const float dx = globs->globs[g].x - d.predictedX, dy = globs->globs[g].y - d.predictedY;
      const float d2 = dx * dx + dy * dy;
      if (g == 0 || d2 < best) {
        best = d2;
        nearest = g;
      }
    }
    const float reach = 10 + d.stepLength;
    if (best > reach * reach) {
      _stopJob("No glob close enough");
      return false;
    }
    const VhGIDFrameCam* record = _globIdRecord(next, camera + 1, set);
    if (record && nearest < record->ids.count() && record->ids[nearest] != 0) {
      _stopJob("Glob is already ided.");
      return false;
    }
    _setGlobId(nearest, id, set, camera, next);
    found.append(nearest);
  }
  _setSelectedGlobs(found);
  aimAtSelectedGlob();
  _updateGlobIdField();
  _updateMeasuredPositions();
  _reloadAnalysisFrame();
  postRedraw2DView(t);
  postRedraw3DView(t);
  return true;
}
