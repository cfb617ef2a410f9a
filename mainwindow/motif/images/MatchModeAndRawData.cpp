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
#include "mainwindow/images/GlobTimers.h"
#include "mainwindow/motif/MotifMainWindow.h"
#include "widgets/VwMessageBox.h"

namespace {

// The colours of camera i of the set; a camera without colour data has
// empty lists.
void cameraColours(const CameraSet* set, int camera, const VtArray<unsigned long>*& marker,
                   const VtArray<unsigned long>*& background) {
  // Static, because the lists are handed back as pointers and must outlive this call.
  static const VtDArray<unsigned long> kNone;
  // Camera -1, passed when there is no set, and an index past a short colorData both end at the
  // empty list: with one entry, camera 1 has no colours.
  const bool has = set && camera >= 0 && camera < set->colorData.count();
  marker = has ? &set->colorData[camera].markerColors : &kNone;
  background = has ? &set->colorData[camera].backgroundColors : &kNone;
}

// The table of camera i of the set.
void buildCameraTable(const CameraSet* set, int camera, IntensityLUT& lut) {
  const VtArray<unsigned long>*marker, *background;
  cameraColours(set, camera, marker, background);
  lut.build(*marker, *background);
}

bool sameColours(const VtArray<unsigned long>& a, const VtArray<unsigned long>& b) {
  return a.count() == b.count() && std::equal(a.items(), a.items() + a.count(), b.items());
}

// The tables of a loop that looks every camera's table up for every
// picture: each is built and expanded once, cameras of the same colours
// sharing one table and its expansion. Past kMaxExpanded different tables
// (16 MB each) the rest compute their corners per pixel.
std::vector<IntensityLUT> loopTables(const CameraSet* set, int cameras) {
  const int kMaxExpanded = 16;
  std::vector<IntensityLUT> tables(size_t(cameras > 0 ? cameras : 0));
  int expanded = 0;
  for (int i = 0; i < cameras; ++i) {
    const VtArray<unsigned long>*marker, *background;
    cameraColours(set, i, marker, background);
    // Looks for the first earlier camera with the same colours; same reaching i means there is
    // none. With cameras 0 and 1 alike, i = 1 stops at same = 0 and copies tables[0].
    int same = 0;
    for (; same < i; ++same) {
      const VtArray<unsigned long>*m, *b;
      cameraColours(set, same, m, b);
      if (sameColours(*m, *marker) && sameColours(*b, *background)) break;
    }
    IntensityLUT& lut = tables[size_t(i)];
    if (same < i) {
      lut = tables[size_t(same)];
      continue;
    }
    lut.build(*marker, *background);
    if (expanded < kMaxExpanded) {
      lut.expand();
      expanded += lut.colourValues() != nullptr;
    }
  }
  return tables;
}

}  // namespace

// The caller owns the result and releases it with free(). Null means no picture, an empty size or
// no memory. A table passed in is used as it is; without one, an image of kind 1 gets the current
// camera's table, built anew on each call.
uint8_t* MotifMainWindow::Impl::makeMatchBuffer(const uint32_t* pixels, int width, int height,
                                                const IntensityLUT* lut) {
  if (!pixels || width <= 0 || height <= 0) return nullptr;
  IntensityLUT own;
  if (!lut && imageKind == 1) {
    buildCameraTable(cameraSets.current, cameraSets.current ? cameraSets.current->currentCamera : -1, own);
    lut = &own;
  }
  // Widened before multiplying: 50000 by 50000 is 2,500,000,000, more than a 32-bit int holds.
  const size_t bytes = size_t(uint64_t(width) * uint64_t(height));
  uint8_t* buffer = static_cast<uint8_t*>(malloc(bytes));
  if (!buffer) return nullptr;
  computeMatchBuffer(pixels, width, height, lut ? *lut : own, imageKind == 1, buffer);
  return buffer;
}

// Leaves matchBuffer null if no buffer could be made, a case findRuns handles. Runs found earlier
// stay as they were until findRuns is called.
void MotifMainWindow::Impl::setMatchBuffer(const uint32_t* pixels, int width, int height,
                                           const IntensityLUT* lut) {
  free(matchBuffer);
  matchBuffer = makeMatchBuffer(pixels, width, height, lut);
}

// Rebuilds the run list at the present threshold. The buffer carries no size of its own, so it
// must come from a picture with the set's current image size.
void MotifMainWindow::Impl::findRuns() {
  free(globRuns);
  globRuns = static_cast<GlobRun*>(malloc(sizeof(GlobRun) * kGlobRunCapacity));
  globRunCount = 0;
  const CameraSet* set = cameraSets.current;
  if (!set || !matchBuffer) {
    globRuns[0] = GlobRun{-1, 0, 0};
    return;
  }
  globRunCount = findMatchRuns(matchBuffer, set->imageBufferWidth, set->imageBufferHeight, matchThreshold,
                               globRuns, kGlobRunCapacity);
}

void MotifMainWindow::Impl::showMatchBuffer(const uint8_t* buffer) {
  if (!buffer || !cameraSets.current) return;
  int width = 0, height = 0;
  uint32_t* pixels = _editableBackgroundImage(width, height);
  if (!pixels) return;
  const size_t n = size_t(width) * size_t(height);
  // Spreads the value over the upper three bytes and sets the lowest to 255: 200 (0xC8) becomes
  // 0xC8C8C8FF. No byte carries into the next, as a value is at most 255.
  for (size_t k = 0; k < n; ++k) pixels[k] = uint32_t(buffer[k]) * 0x01010100u + 0xFFu;
}

void MotifMainWindow::Impl::setMatchMode(bool on) {
  setMatchModeToggle(on);
  if (on) {
    if (!_hasCurrentCamera()) return;
    // Made only when absent, since showMatchBuffer paints over the picture itself: matching
    // set->image a second time would match the grey match image.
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

// Also switches Match Mode on if it was off. The match values do not depend on the threshold, so
// an existing buffer is kept and only the runs are found again.
void MotifMainWindow::Impl::setMatchThreshold(int value) {
  matchThreshold = value;
  setMatchMode(true);
}

void MotifMainWindow::Impl::printTimeShare(const char* name, double time, double total) {
  std::cerr << name << " time: " << (total > 0 ? time / total * 100.0 : 0.0) << "%\n";
}

// Handlers run inside this call, which is how a press of Stop reaches stopRequested while
// findGlobs is busy. XtAppPending is asked first because XtAppProcessEvent would block with
// nothing to process.
void MotifMainWindow::Impl::dispatchPendingEvents() {
  if (!mainForm) return;
  XtAppContext app = XtWidgetToApplicationContext(mainForm);
  while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
}

// Returns 1 even without a set or after a stop, so the result does not tell how many frames were
// done. The range includes last, and dialog may be null.
int MotifMainWindow::Impl::findGlobs(int operation, VwWorkingDialog* dialog, int first, int last) {
  FrameFailureRun failures(frameFailures);
  GlobTimers& timers = GlobTimers::get();
  timers.reset();
  const double started = GlobTimers::now();
  CameraSet* set = cameraSets.current;
  if (!set) return 1;
  const int cameras = set->cameraCount();
  std::vector<IntensityLUT> tables = loopTables(set, cameras);
  VhRawData* raw = set->rawData.data;
  // The loop walks every camera; the operator's camera comes back after it.
  const int shownCamera = set->currentCamera;
  static const char* const kReport[] = {"pre get video frame",
                                        "get video frame",
                                        "set background image",
                                        "switching frames",
                                        "get background image",
                                        "create matchbuf",
                                        "processing",
                                        "redraw",
                                        "calc globs"};
  FrameLoopViews views(this);
  for (int f = first; f <= last; ++f) {
    // Checked between frames only, so a stop or a closed dialog never leaves a frame with some
    // cameras missing.
    if (stopRequested || (dialog && !dialog->isShown())) break;
    VhRDFrame frame;
    frame.number = f;
    for (int i = 0; i < cameras; ++i) {
      // Chosen before the frame is set, as the frame change loads the picture of currentCamera.
      set->currentCamera = i;
      {
        Transaction t;
        _setCurrentFrameId(t, f);
      }
      timers.charge("switching frames");
      // Only a camera-frame that is drawn needs its match image shown, and
      // its events served with it; the others wait for the frame's end.
      const bool drawn = views.drawDue();
      processImage(operation, &tables[size_t(i)], drawn);
      timers.charge("processing");
      if (drawn) {
        views.draw2DView();
        dispatchPendingEvents();
      }
      timers.charge("redraw");
      FoundGlob found[kMaxFoundGlobs];
      const int count =
          globRuns && globRunCount > 0
              ? labelGlobRuns(globRuns, globRunCount, set->imageBufferWidth, set->imageBufferHeight, found)
              : 0;
      std::cerr << "Found " << count << " globs.\n";
      timers.charge("calc globs");
      VhRDCamera* camera = new VhRDCamera(i + 1);
      // addFrame replaces the whole frame, so globs already there are carried over first and the
      // new ones follow: 12 present and 12 found give 24, and the old ones keep their indices.
      if (const VhRDCamera* present = _rawDataCameraAt(f, i + 1, set)) camera->globs = present->globs;
      // Positions come in 128ths: 320 becomes 2.5. The cast precedes the division to keep the
      // fraction.
      for (int k = 0; k < count; ++k)
        camera->globs.append(
            VhRDGlob{found[k].pixels, float(found[k].x) / 128.0f, float(found[k].y) / 128.0f});
      frame.cameras.append(camera);
    }
    raw->addFrame(frame);  // replaces a frame of the same number
    for (int i = 0; i < cameras; ++i) _growGlobIds(f, i + 1, frame.cameras[i]->globs.count(), set);
    // With first 5 and last 8, frame 6 gives 2 * 100 / 4 = 50. The divisor is at least 1 inside
    // the loop.
    if (dialog) dialog->setProgress(float(f - first + 1) * 100.0f / float(last - first + 1));
    // The work dialog's Stop and its bar, once per frame.
    dispatchPendingEvents();
    // Measured from the start of the run, so each report covers all frames so far, not just this
    // one.
    const double total = GlobTimers::now() - started;
    for (const char* name : kReport) printTimeShare(name, timers.time(name), total);
  }
  set->globIds.data->resizeToRawData(*raw);
  // The operator's camera with the frame's own picture, and the scene
  // with the globs just found.
  set->currentCamera = shownCamera;
  {
    Transaction t;
    // Needed after the camera is put back: without it the view would keep the picture of the last
    // camera walked.
    _setCurrentFrameId(t, set->currentFrame);
  }
  if (failures.finish()) reportPendingError();
  return 1;
}

MotifMainWindow::Impl::FrameRange MotifMainWindow::Impl::imageFrameRange() {
  // First above last stands for no frames, which is what hasImages tests for.
  if (!cameraSets.current) return FrameRange(1, -1);
  FrameRange range;
  cameraSets.current->sourceFrameRange(range.first, range.second);
  return range;
}

bool MotifMainWindow::Impl::hasImages() {
  const FrameRange range = imageFrameRange();
  return range.first <= range.second;
}

void MotifMainWindow::Impl::showWorkDialog(const VtStr& title, const VtStr& message) {
  // The dialog is made on first use and kept, hidden, between runs. Its Stop callback only raises
  // a flag, which findGlobs reads before the next frame.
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
  // A stop left over from an earlier run would otherwise end this one before its first frame.
  stopRequested = false;
  workDialog.show();
}

void MotifMainWindow::Impl::generateRawData(int operation) {
  if (!hasImages()) {
    showError("No images to process.");
    return;
  }
  if (!mayReplaceIdentification()) return;
  FrameFailureRun failures(frameFailures);
  {
    FrameLoopViews views(this);
    showWorkDialog("Batch Processing", "Processing images...");
    const VtNullable<FrameRange> marked = _markedFrameRange();
    bool searched = false;
    if (!marked.isNull()) {
      const FrameRange range = _cameraSetFrameRange(cameraSets.current);
      // Clips the marks to the set's frames. On a set of 10 to 40, marks 1 to 60 give 10 to 40;
      // marks 50 to 60 give 50 to 40, which is empty, and nothing is searched.
      const int first = std::max(marked.value().first, range.first);
      const int last = std::min(marked.value().second, range.second);
      if (first <= last) searched = findGlobs(operation, &workDialog, first, last);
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

// Clips as generateRawData does, so the count covers just the frames that would be rewritten. No
// marks, no set or no identified frames need no question.
bool MotifMainWindow::Impl::mayReplaceIdentification() {
  const VtNullable<FrameRange> marked = _markedFrameRange();
  if (marked.isNull() || !cameraSets.current) return true;
  const FrameRange range = _cameraSetFrameRange(cameraSets.current);
  const int identified =
      identifiedFrameCount(*cameraSets.current, std::max(marked.value().first, range.first),
                           std::min(marked.value().second, range.second));
  if (identified == 0) return true;
  VtStr question;
  question.format("Generating raw data replaces the globs and ids of %d identified frames. Continue?",
                  identified);
  // Only the answer 1 goes ahead; anything else counts as a refusal.
  return VwAskChoice(mainForm, question.chars(), "Continue", "Cancel", 50) == 1;
}

void MotifMainWindow::Impl::_matchToggled(Widget w, XtPointer client, XtPointer) {
  static_cast<Impl*>(client)->setMatchMode(XmToggleButtonGetState(w));
}

void MotifMainWindow::Impl::_matchThresholdChanged(Widget, XtPointer client, XtPointer call) {
  static_cast<Impl*>(client)->setMatchThreshold(static_cast<XmScaleCallbackStruct*>(call)->value);
}
