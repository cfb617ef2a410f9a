// The Globs menu's tracking and auto-id commands: each checks what it
// needs, records its job and installs the idle work, which carries the
// job on one frame per idle turn.
#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "mainwindow-motif/MotifMainWindow.h"
#include "road/RoadSteps.h"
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
  // Its first step runs now, the others on idle turns: all are paced alike.
  _holdRangeJobViews();
  _startAutoId(1, true);
  if (autoIdStep != 0) _startJobProgress("Auto Id Forward Range", _markFrameOfStep(1));
  _paceRangeJobViews();
}
void MW::autoIdReverseRange() {
  _reportUncarriedGlobs();
  _holdRangeJobViews();
  _startAutoId(-1, true);
  if (autoIdStep != 0) _startJobProgress("Auto Id Reverse Range", _markFrameOfStep(-1));
  _paceRangeJobViews();
}

void MW::_startAutoId(int step, bool range) {
  jobStarting = true;
  markerStops.clear();
  _autoId(step, range);
}

void MW::stepStopped(const char* text) {
  RoadController::stepStopped(text);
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
    const int answer = _keepGlobsAnswer(step, analyse);
    if (answer == 2) return;
    if (answer == 0) replace = true;
  }
  if (toMark) _reportUncarriedGlobs();
  trackStep = step;
  trackToMark = toMark;
  trackReplace = replace;
  trackAnalyze = analyse;
  jobStarting = true;
  markerStops.clear();
  requestIdleWork();
  if (toMark) {
    static const char* const kTitles[2][2] = {
        {"Track Forward to Mark", "Track Reverse to Mark"},
        {"Track/Analyze Forward to Mark", "Track/Analyze Reverse to Mark"}};
    _startJobProgress(kTitles[analyse ? 1 : 0][step > 0 ? 0 : 1], _markFrameOfStep(step));
  }
}

int MW::_keepGlobsAnswer(int step, bool analyse) {
  const CameraSet* set = cameraSets.current;
  const int camera = set ? set->currentCamera : -1;
  KeptAnswer& k = keptAnswer;
  const VtDArray<int> markers = _selectedMarkers();
  bool same = k.valid && k.step == step && k.analyse == analyse && k.firstMark == firstMarkTime &&
              k.lastMark == lastMarkTime && k.set == set && k.markers.count() == markers.count();
  for (int i = 0; same && i < markers.count(); ++i) same = k.markers[i] == markers[i];
  // A camera the answer was already used on is a new run: asked again.
  if (same && !analyse && std::find(k.cameras.begin(), k.cameras.end(), camera) == k.cameras.end()) {
    k.cameras.push_back(camera);
    std::cerr << "Keep existing globs? " << (k.answer == 1 ? "Keep" : "Replace")
              << ", as answered for this command on another camera.\n";
    return k.answer;
  }
  const int answer = _askQuestion("Keep existing globs?", "Keep", "Replace", "Cancel");
  k = KeptAnswer();
  if (answer == 2) return answer;
  k.valid = true;
  k.step = step;
  k.analyse = analyse;
  k.firstMark = firstMarkTime;
  k.lastMark = lastMarkTime;
  k.markers = markers;
  k.set = set;
  k.cameras.push_back(camera);
  k.answer = answer;
  return answer;
}

int MW::_markFrameOfStep(int step) {
  const CameraSet* set = cameraSets.current;
  if (!set) return 0;
  const double mark = step > 0 ? lastMarkTime : firstMarkTime;
  return set->frameAtTime(step > 0 ? 1 : 2, float(mark));
}

void MW::_startJobProgress(const char* title, int to) {
  const CameraSet* set = cameraSets.current;
  jobProgress.title = title;
  jobProgress.from = set ? set->currentFrame : 0;
  jobProgress.to = to;
  // Shown with a message of the shape it keeps, which sizes its label.
  road::Tick tick;
  tick.camera = set ? set->currentCamera : 0;
  tick.frame = jobProgress.from;
  showWorkDialog(title, road::progressText(tick, to).c_str());
  _showJobProgress();
}

void MW::_showJobProgress() {
  if (!jobProgress.title) return;
  const bool running = trackStep != 0 || autoIdStep != 0;
  if (running && (stopRequested || !workDialog.isShown())) {
    std::cerr << jobProgress.title << " stopped.\n";
    stopTracking();
  }
  const CameraSet* set = cameraSets.current;
  if (!running || stopRequested || !set) {
    jobProgress = JobProgress();
    workDialog.hide();
    return;
  }
  // The same figures as the loops over the cameras give their progress.
  road::Tick tick;
  tick.camera = set->currentCamera;
  tick.frame = set->currentFrame;
  tick.done = std::abs(tick.frame - jobProgress.from);
  tick.total = std::abs(jobProgress.to - jobProgress.from);
  workDialog.setMessage(road::progressText(tick, jobProgress.to).c_str());
  workDialog.setProgress(tick.total > 0 ? float(tick.done) * 100.0f / float(tick.total) : 100.0f);
}

void MW::_showWarning(const std::string& text) {
  if (warningShown) {
    warningShown(text.c_str());
    return;
  }
  VwShowWarning(mainForm, text.c_str(), nullptr);
}

void MW::_track(int step, bool toMark, bool replace) {
  const JobStepEnd stepEnd{jobStarting};
  if (_trackStep(step, toMark, replace)) {
    trackStep = step;
    requestIdleWork();
    return;
  }
  // The run ends here: its work dialog goes, and why it ended shows once,
  // besides the trace.
  _showJobProgress();
  const std::string stopped = markerStopsMessage() + trackStopMessage();
  markerStops.clear();
  if (!stopped.empty()) _showWarning(stopped);
}

void MW::_autoId(int step, bool range) {
  autoIdStep = 0;
  const JobStepEnd stepEnd{jobStarting};
  if (_autoIdStep(step, range) && range) {
    autoIdStep = step;
    requestIdleWork();
    return;
  }
  // The markers that stopped on the way while the others went on.
  const std::string stopped = markerStopsMessage();
  markerStops.clear();
  if (!stopped.empty()) _showWarning(stopped);
}
