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
  // The run ends here: why, once, besides the trace.
  const std::string stopped = trackStopMessage();
  if (!stopped.empty()) _showWarning(stopped);
}

void MW::_autoId(int step, bool range) {
  autoIdStep = 0;
  const JobStepEnd stepEnd{jobStarting};
  if (_autoIdStep(step, range) && range) {
    autoIdStep = step;
    requestIdleWork();
  }
}
