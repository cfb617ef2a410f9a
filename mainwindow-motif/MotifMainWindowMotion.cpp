// The Motion menu: analysing frames with the solver, and copying, pasting,
// zeroing and deleting motion frames.
#include <algorithm>
#include <iostream>

#include "animation/VagAnim.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "motion/VaGraphicMapping.h"
#include "road/RoadSteps.h"
#include "solver/VpVector.h"
#include "toolkit/VtExceptionHandler.h"

// Carries out frame commands on motion.data and then brings the views in line through
// _motionEdited, which the analysing commands call without predicted positions and the editing
// ones with them. The range commands take their frames from _masterMarkedRange, where a null range
// means that nothing is marked. copiedFrame is the state shared between copying and pasting.
typedef MotifMainWindow::Impl MW;

// ---- Analysis ----

void MW::analyzeSceneFrame() {
  analyzeFrameAt(sceneFrame());
  _motionEdited(false);
}

void MW::analyzeMarkedRange() {
  const VtNullable<FrameRange> range = _masterMarkedRange();
  // With nothing marked the call still runs, on 1 to 0, a range whose last frame lies before its
  // first.
  const road::Result result =
      road::analyzeRange(*this, range.isNull() ? FrameRange(1, 0) : range.value(), nullptr);
  _motionEdited(false);
  if (!result.warning.empty()) _showWarning(result.warning);
}

// ---- Editing frames ----

void MW::_motionEdited(bool predicted) {
  refreshVariablesWindow();
  Transaction t;
  if (predicted) postUpdatePredictedPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
}

void MW::deleteFrames(int first, int last) {
  VaMotion* m = motion.data;
  if (m->frameCount() == 0) return;
  // Exactly the existing frames inside the range.
  VtIntArray ids;
  // Walks on from the lower bound and stops at the first id past last, so it relies on the frames
  // being in id order. With frames 3, 5 and 9, a range of 4 to 8 collects only 5.
  for (int i = VaMotion::lowerBound(m->frames, first); i < m->frameCount() && m->frameAt(i)->id <= last; ++i)
    ids.append(m->frameAt(i)->id);
  // The ids are gathered first and deleted in one call, so the loop above never indexes a list
  // that is shrinking.
  if (ids.count() > 0) m->deleteFrames(ids, false);
  _setSceneMotion(modelAnims, m);
  analysisFrameLoaded = false;
  _motionEdited(true);
}

void MW::zeroFrames(int first, int last) {
  VaMotion* m = motion.data;
  for (int i = VaMotion::lowerBound(m->frames, first); i < m->frameCount() && m->frameAt(i)->id <= last;
       ++i) {
    VaFrame* frame = m->frameAt(i);
    // Only the values are cleared. The frames and their ids stay, so the motion need not be set in
    // the scene again.
    for (int k = 0; k < frame->numSysVars(); ++k) frame->values[k] = 0.0f;
  }
  _motionEdited(true);
}

void MW::zeroRange() {
  const VtNullable<FrameRange> range = _masterMarkedRange();
  if (range.isNull())
    _motionEdited(true);
  else
    zeroFrames(range.value().first, range.value().second);
}

void MW::deleteRange() {
  const VtNullable<FrameRange> range = _masterMarkedRange();
  if (range.isNull()) {
    // No frame changes, but the views are brought in line all the same.
    if (motion.data->frameCount() > 0) {
      analysisFrameLoaded = false;
      _motionEdited(true);
    }
    return;
  }
  deleteFrames(range.value().first, range.value().second);
}

void MW::copyFrame() {
  delete copiedFrame;
  // Nulled at once because the return below may leave no new copy, and pasteFrame would otherwise
  // read freed memory.
  copiedFrame = nullptr;
  const VaFrame* frame = _motionFrame();
  if (!frame) {
    std::cerr << "No current frame.\n";
    return;
  }
  copiedFrame = new VaFrame(*frame);
  std::cerr << "Frame " << frame->id << " copied.\n";
}

void MW::pasteFrame() {
  if (!copiedFrame) return;
  const int frame = sceneFrame();
  if (frame < 1) {
    std::cerr << "Invalid frame\n";
    return;
  }
  VaMotion* m = motion.data;
  if (m->frameCount() == 0) {
    const VagAnim* anim = modelAnims.anims[0];
    const VaGraphicMapping* mapping = anim ? anim->mapping() : nullptr;
    // An empty motion has no variable count to follow yet, so it takes the mapping's, or the
    // copied frame's when there is no mapping.
    m->setNumSysVars(mapping ? mapping->numSysVars : copiedFrame->numSysVars());
    motion.dropSnapshot();
  }
  // Every frame of a motion holds its variable count.
  VaFrame copy(*copiedFrame);
  copy.id = frame;
  copy.setNumSysVars(m->numSysVars());
  // An existing frame is overwritten in place; a new one changes the set of frames, so the scene
  // gets the motion again, as after a deletion.
  if (m->frame(frame)) {
    m->updateFrame(copy);
  } else {
    m->insertFrame(copy);
    _setSceneMotion(modelAnims, m);
  }
  _motionEdited(true);
}
