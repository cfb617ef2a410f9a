// The batch image commands of the Tools menu: each steps the current set's
// frames through the event graph, as the operator does, and writes one
// image per frame while the work dialog shows the progress.
#include <algorithm>
#include <cstdio>
#include <string>

#include "animation/VagAnim.h"
#include "graphics/VgRect.h"
#include "mainwindow/images/BatchImages.h"
#include "mainwindow/images/GlobFinding.h"
#include "mainwindow/images/ImageFilters.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "media/VgImageFile.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/VwMessageBox.h"

namespace {

void zeroBorder(uint8_t* p, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const size_t w = size_t(width);
  for (int i = 0; i < height; ++i) p[size_t(i) * w] = p[size_t(i) * w + w - 1] = 0;
  for (size_t j = 0; j < w; ++j) p[j] = p[size_t(height - 1) * w + j] = 0;
}

const uint32_t kRunColor = 0xFFFF00FFu;

}  // namespace

void MotifMainWindow::Impl::_stepToFrame(int frame) {
  Transaction t;
  _setCurrentFrameId(t, frame);
}

void MotifMainWindow::Impl::batchProcess() {
  CameraSet* set = cameraSets.current;
  if (!set || set->imageDir.isNull()) {
    showError("Can only process image directories.");
    return;
  }
  FrameFailureRun failures(frameFailures);
  showWorkDialog("Batch Process", "Processing images...");
  const FrameRange range = cameraSetFrameRange(set);
  const int count = range.second - range.first + 1;
  FrameLoopViews views(this);
  for (int f = range.first; f <= range.second && !stopRequested; ++f) {
    _stepToFrame(f);
    const VtStr path = batchProcessedPath(_currentFrameImagePath(f));
    if (set->image && !path.isNull()) {
      const int w = set->imageBufferWidth, h = set->imageBufferHeight;
      setMatchBuffer(set->image, w, h, nullptr);
      if (matchBuffer) {
        Enhance(matchBuffer, w, h);
        Improve(matchBuffer, w, h, globSize);
        findRuns();
        zeroBorder(matchBuffer, w, h);
        showMatchBuffer(matchBuffer);
        int ew = 0, eh = 0;
        uint32_t* shown = _editableBackgroundImage(ew, eh);
        paintRuns(shown, ew, eh, globRuns, globRunCount, kRunColor);
      }
      if (views.drawDue()) views.draw2DView();
      workDialog.setMessage((std::string("Creating ") + path.chars()).c_str());
      dispatchPendingEvents();
      VgWriteImage(path, w, h, 100, set->image, VG_IMAGE_JPEG);
      fprintf(stderr, "Wrote %s\n", path.chars());
    }
    // The bar moves after every frame, written or passed over.
    workDialog.setProgress(float(f - range.first + 1) * 100.0f / float(count));
    dispatchPendingEvents();
  }
  workDialog.hide();
  failures.finish();
  reportPendingError();
}

void MotifMainWindow::Impl::batchLinearize() {
  CameraSet* set = cameraSets.current;
  if (!set || !set->linearize) {
    showError("The linearize option must be on first.");
    return;
  }
  FrameFailureRun failures(frameFailures);
  showWorkDialog("Batch Linearize", "Linearizing images...");
  const FrameRange range = cameraSetFrameRange(set);
  const int count = range.second - range.first + 1;
  FrameLoopViews views(this);
  for (int f = range.first; f <= range.second && !stopRequested; ++f) {
    _stepToFrame(f);
    const VtStr path = batchLinearPath(_currentFrameImagePath(f));
    if (views.drawDue()) views.draw2DView();
    if (set->image && !path.isNull()) {
      workDialog.setMessage((std::string("Creating ") + path.chars()).c_str());
      dispatchPendingEvents();
      const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
      VgWriteImage(path, set->imageBufferWidth, set->imageBufferHeight, 100, set->image, VG_IMAGE_SGI);
      fprintf(stderr, "Wrote %s\n", path.chars());
      // A failed write ends the run; its message shows once the work
      // dialog is down, not over its Stop button.
      if (VtErrorAddedSince(mark)) break;
    }
    workDialog.setProgress(float(f - range.first + 1) * 100.0f / float(count));
    dispatchPendingEvents();
  }
  workDialog.hide();
  failures.finish();
  reportPendingError();
}

void MotifMainWindow::Impl::batchComposite() {
  CameraSet* set = cameraSets.current;
  // The model animation exists from the start; without a model it is empty.
  if (!modelAnims.anims[0] || !modelAnims.anims[0]->graphicModel()) {
    showError("No animation loaded.");
    return;
  }
  if (!set || VwAskQuestionDefaultLast(mainForm, "There is no way to cancel.  Continue?", "Yes", "No") != 1)
    return;
  FrameFailureRun failures(frameFailures);
  const FrameRange range = cameraSetFrameRange(set);
  // Every frame is drawn once, for its pixels; nothing else is per frame.
  FrameLoopViews views(this);
  for (int f = range.first; f <= range.second; ++f) {
    _stepToFrame(f);
    views.draw2DView();
    // The rectangle starts where the image is placed (the view centres
    // it), and keeps to the view: what lies outside was never drawn.
    int left = 0, right = 0, bottom = 0, top = 0;
    imagePlacement(left, right, bottom, top);
    const int x0 = std::max(0, left), y0 = std::max(0, bottom);
    const int w = std::min(set->imageBufferWidth, glView.normal.width - x0);
    const int h = std::min(set->imageBufferHeight, glView.normal.height - y0);
    if (w <= 0 || h <= 0) continue;
    VgLRect rect;
    glView.normal.beginDrawing();
    const bool read = rect.readPixels(x0, y0, x0 + w - 1, y0 + h - 1);
    glView.normal.endDrawing();
    if (!read) continue;
    const VtStr name = batchCompositeName(f);
    rect.writeImage(name, VG_IMAGE_SGI, 100);
    fprintf(stderr, "Writing image %s\n", name.chars());
  }
  if (failures.finish()) reportPendingError();
}
