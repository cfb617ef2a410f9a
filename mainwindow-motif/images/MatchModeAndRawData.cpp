// Glob finding in the main window: the match buffer and runs of the
// background image, Match Mode with its threshold, and Generate Raw Data,
// which finds the globs of every camera of the current set over the marked
// frames and writes them into the set's raw data.
#include <Xm/Scale.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "mainwindow/images/GlobFinding.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "road/RoadSteps.h"
#include "widgets/VwMessageBox.h"

void MotifMainWindow::Impl::setMatchMode(bool on) {
  setMatchModeToggle(on);
  if (on) {
    if (!_hasCurrentCamera()) return;
    if (!matchBuffer) {
      const CameraSet* set = cameraSets.current;
      setMatchBuffer(set->image, set->imageBufferWidth, set->imageBufferHeight, nullptr);
      showMatchBuffer(matchBuffer);
    }
    findRuns();
  } else {
    free(globRuns);
    globRuns = nullptr;
    globRunCount = 0;
    Transaction t;
    postUpdateBackgroundImage(t);
  }
  Transaction t;
  postRedraw2DView(t);
}

void MotifMainWindow::Impl::setMatchThreshold(int value) {
  matchThreshold = value;
  setMatchMode(true);
}

void MotifMainWindow::Impl::dispatchPendingEvents() {
  if (!mainForm) return;
  XtAppContext app = XtWidgetToApplicationContext(mainForm);
  while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
}

int MotifMainWindow::Impl::findGlobs(int operation, VwWorkingDialog* dialog, int first, int last,
                                     bool replace) {
  if (!cameraSets.current) return 1;
  FrameLoopViews views(this);
  road::generateRawData(
      *this, FrameRange(first, last), operation,
      [&](const road::Tick& tick) {
        if (tick.camera >= 0) {
          // Only a camera-frame that is drawn needs its match image shown, and
          // its events served with it; the others wait for the frame's end.
          if (views.drawDue()) {
            if (operation >= 1 && operation <= 5) showMatchBuffer(matchBuffer);
            views.draw2DView();
            dispatchPendingEvents();
          }
          return true;
        }
        if (dialog) {
          dialog->setMessage(("Finding globs...\n" + road::progressText(tick, last)).c_str());
          dialog->setProgress(float(tick.done) * 100.0f / float(tick.total));
        }
        // The work dialog's Stop and its bar, once per frame.
        dispatchPendingEvents();
        return !stopRequested && !(dialog && !dialog->isShown());
      },
      replace);
  return 1;
}

void MotifMainWindow::Impl::showWorkDialog(const VtStr& title, const VtStr& message) {
  if (!workDialog.dialog) {
    workDialog.cancelLabel = "Stop";
    workDialog.progressBarWanted = true;
    workDialog.clientData = this;
    workDialog.cancelCallback = [](VwWorkingDialog*, void* client) {
      static_cast<Impl*>(client)->stopRequested = true;
    };
    workDialog.create(mainForm, "workDialog");
    workDialog.hideOkButton();
    workDialog.hideHelpButton();
  }
  workDialog.setTitle(title);
  workDialog.setMessage(message);
  // Wide enough for the window manager to show the whole title beside its
  // buttons, whatever the message.
  const int wanted = std::min(900, 8 * title.length() + 160);
  XtVaSetValues(XtParent(workDialog.dialog), XmNminWidth, wanted, nullptr);
  stopRequested = false;
  workDialog.show();
}

void MotifMainWindow::Impl::generateRawData(int operation) {
  if (!hasImages()) {
    showError("No images to process.");
    return;
  }
  bool replace = false;
  if (!mayReplaceIdentification(&replace)) return;
  FrameFailureRun failures(frameFailures);
  {
    FrameLoopViews views(this);
    // Two lines from the start, as the frames will show.
    showWorkDialog("Generate Raw Data", "Finding globs...\n");
    const VtNullable<FrameRange> marked = _markedFrameRange();
    bool searched = false;
    if (!marked.isNull()) {
      const FrameRange range = _cameraSetFrameRange(cameraSets.current);
      const int first = std::max(marked.value().first, range.first);
      const int last = std::min(marked.value().second, range.second);
      if (first <= last) searched = findGlobs(operation, &workDialog, first, last, replace);
    }
    workDialog.hide();
    // The glob finder has already put the current frame's own picture back.
    if (!searched) {
      Transaction t;
      postUpdateBackgroundImage(t);
    }
    Transaction t;
    postRedraw2DView(t);
  }
  if (failures.finish()) reportPendingError();
}

void MotifMainWindow::Impl::generateRawData() { generateRawData(processingOperation); }

bool MotifMainWindow::Impl::mayReplaceIdentification(bool* replace) {
  const VtNullable<FrameRange> marked = _markedFrameRange();
  if (marked.isNull() || !cameraSets.current) return true;
  const FrameRange range = _cameraSetFrameRange(cameraSets.current);
  const int identified =
      identifiedFrameCount(*cameraSets.current, std::max(marked.value().first, range.first),
                           std::min(marked.value().second, range.second));
  if (identified == 0) return true;
  VtStr question;
  question.format("Generating raw data replaces the globs and ids of %d identified frame%s. Continue?",
                  identified, identified == 1 ? "" : "s");
  *replace = VwAskQuestionDefaultLast(mainForm, question.chars(), "Continue", "Cancel") == 1;
  return *replace;
}

void MotifMainWindow::Impl::_matchToggled(Widget w, XtPointer client, XtPointer) {
  static_cast<Impl*>(client)->setMatchMode(XmToggleButtonGetState(w));
}

void MotifMainWindow::Impl::_matchThresholdChanged(Widget, XtPointer client, XtPointer call) {
  static_cast<Impl*>(client)->setMatchThreshold(static_cast<XmScaleCallbackStruct*>(call)->value);
}
