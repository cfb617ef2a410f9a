// The commands of the menus, keys and bottom form. Commands whose work comes
// with later parts of the main window are bound now and do nothing yet.
#include <Xm/Scale.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "mainwindow/ShowFlags.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "windows/Transaction.h"

// Runs the toggle, playback and frame-step commands, and advances the range jobs (tracking and
// auto id) from an Xt work procedure. Commands change flags, job steps or the player;
// requestIdleWork then registers one work procedure, and idleWork applies a pending frame change,
// advances the jobs and lets held views draw. _holdRangeJobViews and _paceRangeJobViews share
// frameLoops and heldRedraws: the hold is taken before a job steps and given back once trackStep
// and autoIdStep are both 0.
void MotifMainWindow::Impl::textFieldFocused() { lastFocusedTextField = callbackWidget(); }

void MotifMainWindow::Impl::setProcessingOperation() {
  XtPointer value = nullptr;
  XtVaGetValues(callbackWidget(), XmNuserData, &value, nullptr);
  // The mode is stored as a number inside the user-data pointer, so it goes through intptr_t
  // before it is narrowed to int; a null pointer gives 0.
  processingOperation = int(reinterpret_cast<intptr_t>(value));
}

void MotifMainWindow::Impl::followSelectedGlobChanged() {
  followSelectedGlobOn = XmToggleButtonGetState(callbackWidget());
  // Turning the toggle off leaves the view where it is; only turning it on aims at once.
  if (!followSelectedGlobOn) return;
  aimAtSelectedGlob();
}

void MotifMainWindow::Impl::showTogglesChanged() {
  // Every toggle is read, so one set without notification counts at the
  // next change of any of them.
  bool states[kShowToggleCount];
  for (int i = 0; i < kShowToggleCount; ++i)
    states[i] = showToggles[i] && XmToggleButtonGetState(showToggles[i]);
  const ShowFlags f = showFlagsFromToggles(states);
  scene.setShowSkin(f.skin, true);
  scene.setShowBones(f.bones, true);
  scene.showHiddenBodies = f.hiddenBodies;
  showMarkers = f.markers;
  showRawPoints = f.rawPoints;
  showGlobs = f.globs;
  showGlobPath = f.globPath;
  camerasShown = f.cameras;
  for (int i = 0; i < 6; ++i) showSearchRadius[i] = f.searchRadius[i];
  // The redraw is posted after every flag is stored, so one change of a toggle costs one post with
  // a complete set of flags.
  Transaction t;
  postRedraw2DView(t);
}

void MotifMainWindow::Impl::_showToggled(Widget, XtPointer client, XtPointer) {
  static_cast<Impl*>(client)->showTogglesChanged();
}

void MotifMainWindow::Impl::_mouseModeActivated(Widget w, XtPointer client, XtPointer) {
  Impl* mw = static_cast<Impl*>(client);
  XtPointer value = nullptr;
  XtVaGetValues(w, XmNuserData, &value, nullptr);
  Transaction t;
  mw->_setMouseMode(int(reinterpret_cast<intptr_t>(value)), t);
}

void MotifMainWindow::Impl::_initView(VgwGLWidget*, void*) {}

// ---- Frame navigation and idle work ----

void MotifMainWindow::Impl::_frameScaleValueChanged(void* client) {
  static_cast<Impl*>(client)->frameScaleValueChanged();
}

int MotifMainWindow::Impl::_frameScaleMarksChanged(void* client) {
  static_cast<Impl*>(client)->frameScaleMarksChanged();
  return 0;
}

int MotifMainWindow::Impl::_frameScaleRangeChanged(void* client) {
  static_cast<Impl*>(client)->frameScaleRangeChanged();
  return 0;
}

void MotifMainWindow::Impl::requestIdleWork() {
  // While the work is held the request is only remembered in idleWorkWanted; otherwise
  // idleWorkInstalled keeps a second request from adding a second work procedure.
  if (idleWorkHeld > 0) {
    idleWorkWanted = true;
    return;
  }
  if (idleWorkInstalled) return;
  idleWorkId = XtAppAddWorkProc(XtWidgetToApplicationContext(mainForm), idleWorkProc, this);
  idleWorkInstalled = true;
}

// Several frame steps before the next idle turn share one flag, so they end in one frame-changed
// post.
void MotifMainWindow::Impl::requestDeferredFrameChange() {
  frameChangePending = true;
  requestIdleWork();
}

void MotifMainWindow::Impl::applyDeferredFrameChange() {
  if (!frameChangePending) return;
  // Cleared before posting, so that a request made during the post is kept for the next turn.
  frameChangePending = false;
  Transaction t;
  postPlayControlsFrameChanged(t);
}

Boolean MotifMainWindow::Impl::idleWorkProc(XtPointer client) {
  static_cast<Impl*>(client)->idleWork();
  // True tells Xt to remove the work procedure, so a job that goes on has to call requestIdleWork
  // again for its next turn.
  return True;
}

void MotifMainWindow::Impl::idleWork() {
  // Reset first: a requestIdleWork made further down would otherwise take this turn for a pending
  // one and install nothing.
  idleWorkInstalled = false;
  idleWorkId = 0;
  if ((trackStep != 0 && trackToMark) || autoIdStep != 0) _holdRangeJobViews();
  // Tracking and auto id change the globs with no input to follow.
  scheduleUnsavedMarkCheck();
  applyDeferredFrameChange();
  if (trackStep != 0) {
    if (trackAnalyze) {
      // The goal is read before the step, so the decision to go on uses the value this step began
      // with. A single step, or one that fails, ends the job.
      const bool toMark = trackToMark;
      if (_trackAnalyze(trackStep, toMark) && toMark)
        requestIdleWork();
      else
        trackStep = 0;
    } else {
      _track(trackStep, trackToMark, trackReplace);
    }
  }
  if (autoIdStep != 0) _autoId(autoIdStep, true);
  jobStarting = false;
  _showJobProgress();
  _paceRangeJobViews();
  // Work procedures run back to back never let Xt flush the requests of a
  // turn (the progress shown); a view drawn every turn used to.
  if (mainForm) XFlush(XtDisplay(mainForm));
}

namespace {

// An interval of 33333 microseconds allows about 30 refreshes a second.
constexpr std::chrono::microseconds kRangeJobRefresh(33333);

}  // namespace

void MotifMainWindow::Impl::_holdRangeJobViews() {
  if (rangeJobViewsHeld) return;
  rangeJobViewsHeld = true;
  // The clock starts here only if no other loop was counted, so the first refresh comes a full
  // interval after the job began.
  if (frameLoops++ == 0) heldRedraws.lastDrawn = std::chrono::steady_clock::now();
}

void MotifMainWindow::Impl::_paceRangeJobViews() {
  if (!rangeJobViewsHeld) return;
  HeldRedraws& held = heldRedraws;
  const auto now = std::chrono::steady_clock::now();
  const bool running = trackStep != 0 || autoIdStep != 0;
  // The wait is the larger of the refresh interval and four times the last draw. A 20 ms draw
  // waits 80 ms, so drawing takes about a fifth of the time; a 5 ms draw waits the 33.3 ms.
  if (running && now - held.lastDrawn <
                     std::max<std::chrono::steady_clock::duration>(kRangeJobRefresh, 4 * held.lastDrawTime))
    return;
  // A finished job skips the wait, gives back its count and draws what is still held.
  if (!running) {
    rangeJobViewsHeld = false;
    --frameLoops;
  }
  // Still held while the updates are released: their redraws come after.
  const int loops = frameLoops;
  // With the count at 0 after the last job it is raised to 1 for the release, and a count of 2
  // stays 2; the true value is put back before the views draw.
  frameLoops = std::max(loops, 1);
  _releaseHeldUpdates();
  frameLoops = loops;
  if (held.view2D) {
    // Cleared before the draw, so that a redraw held during it is not lost.
    held.view2D = false;
    redraw2DViewNow();
  }
  if (held.view3D) {
    held.view3D = false;
    redraw3DViewNow();
  }
  held.lastDrawn = std::chrono::steady_clock::now();
  // Measured from before the release, so slow updates lengthen the next wait as slow drawing does.
  held.lastDrawTime = held.lastDrawn - now;
}

// Only the job's state is cleared here; the hold on the views ends at the next _paceRangeJobViews,
// which finds both steps at 0.
void MotifMainWindow::Impl::stopTracking() {
  trackStep = 0;
  trackReplace = false;
  autoIdStep = 0;
}

void MotifMainWindow::Impl::playStop() {
  // One press has one effect: it stops tracking, else stops the player, else starts it.
  if (trackStep != 0) {
    stopTracking();
    return;
  }
  if (player.playing) {
    player.stop();
    return;
  }
  player.playForward();
}

void MotifMainWindow::Impl::playReverseStop() {
  if (trackStep != 0) {
    stopTracking();
    return;
  }
  if (player.playing) {
    player.stop();
    return;
  }
  player.playBackward();
}

void MotifMainWindow::Impl::nextFrame() {
  // At the last frame the position stays, but the frame change is still requested.
  if (!player.atEnd()) player.setCurrentFrame(player.frameAfter(player.currentFrame()));
  requestDeferredFrameChange();
}

void MotifMainWindow::Impl::prevFrame() {
  if (!player.atStart()) player.setCurrentFrame(player.frameBefore(player.currentFrame()));
  requestDeferredFrameChange();
}

namespace {

// Floor division by ten, also below zero, in 64 bits.
int64_t floorToTen(int64_t v) { return (v >= 0 ? v / 10 : -((-v + 9) / 10)) * 10; }

}  // namespace

// Subtracting 1 first makes the target lie strictly before the frame: 37 gives 30, and 30 gives
// 20.
int64_t previousTenTarget(int frame) { return floorToTen(int64_t(frame) - 1); }

// Rounds up by flooring the negated value: 37 becomes -38, floors to -40 and gives 40, while 40
// gives 50. Widening to 64 bits before the arithmetic keeps the extreme int values from
// overflowing.
int64_t nextTenTarget(int frame) { return -floorToTen(-(int64_t(frame) + 1)); }

void MotifMainWindow::Impl::playToPreviousTen() {
  if (!cameraSets.current) return;
  const int64_t target = previousTenTarget(_currentFrameId());
  // A target before the first frame makes the command do nothing: with a range from 1, frame 7
  // aims at 0 and stays. The test also comes before the narrowing to int.
  if (target < _cameraSetFrameRange(cameraSets.current).first) return;
  player.stopFrame = int(target);
  player.playBackward();
  requestDeferredFrameChange();
}

void MotifMainWindow::Impl::playToNextTen() {
  if (!cameraSets.current) return;
  const int64_t target = nextTenTarget(_currentFrameId());
  if (target > _cameraSetFrameRange(cameraSets.current).second) return;
  // The stop frame is set before playing starts, so the player has its limit from the outset.
  player.stopFrame = int(target);
  player.playForward();
  requestDeferredFrameChange();
}
