// The Motion menu: analysing frames with the solver, and copying, pasting,
// zeroing and deleting motion frames.
#include <algorithm>
#include <iostream>

#include "drawing/VagAnim.h"
#include "mainwindow/motif/MotifMainWindow.h"
#include "motion/VaGraphicMapping.h"
#include "solver/VpVector.h"
#include "toolkit/VtExceptionHandler.h"

typedef MotifMainWindow::Impl MW;

// ---- Analysis ----

namespace {

// The scenes after one frame went into the motion: an animation that shows
// it takes the frame into its index in place, which Analyze Range over a
// long take would otherwise pay with a pass over the whole motion per frame.
void showInsertedFrame(AnimSet& pair, VaMotion* motion, const VaFrame* added) {
  for (VagAnim* anim : pair.anims) {
    if (!anim) continue;
    if (anim->motion() == motion)
      anim->motionFrameInserted(added);
    else
      anim->setMotion(motion);
  }
}

}  // namespace

void MW::analyzeFrame(int frame, int seed) {
  if (frame < 1) {
    std::cerr << "Invalid frame\n";
    return;
  }
  const int n = analyzeManager.sysVarCount();
  if (n <= 0) {
    std::cerr << "No sysvars\n";
    return;
  }
  _feedAnalysisFrame(frame, -1);
  VpVector values{unsigned(n)};
  VaMotion* m = motion.data;
  if (m->frameCount() == 0) {
    m->setNumSysVars(n);
    motion.dropSnapshot();
    _setSceneMotion(modelAnims, m);
  }
  const VaFrame* seedFrame = seed != 0 ? m->frame(seed) : nullptr;
  if (seedFrame) values.assignFromFrame(*seedFrame);
  const bool inserted = m->frame(frame) == nullptr;
  if (inserted) showInsertedFrame(modelAnims, m, m->insertFrame(VaFrame(frame, m->numSysVars())));
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  const double error = analyzeManager.analyze(values, seedFrame != nullptr);
  std::cerr << "Frame " << frame << " analyze error: " << error << "\n";
  if (error < 0.0) {
    // The values are the unsolved input: a frame made for this solve goes
    // again, a stored pose stays, and the reason is reported here, once.
    VtPrintExceptionsSince(mark);
    if (inserted) {
      m->deleteFrame(frame, false);
      _setSceneMotion(modelAnims, m);
    }
    return;
  }
  analysisFrameLoaded = true;
  _refreshRawPathEntry(frame);
  VaFrame* stored = m->frame(frame);
  const int count = std::min(stored->numSysVars(), n);
  for (int i = 0; i < count; ++i) stored->values[i] = float(values[unsigned(i)]);
}

void MW::analyzeFrameAt(int frame) {
  if (frame < 1) {
    std::cerr << "Invalid frame\n";
    return;
  }
  // The motion itself answers, so that analysis works before a model shows it.
  const VaMotion* m = motion.data;
  int seed = 0;
  if (m->frame(frame))
    seed = frame;
  else if (frame > 1 && m->frame(frame - 1))
    seed = frame - 1;
  analyzeFrame(frame, seed);
}

void MW::analyzeSceneFrame() {
  analyzeFrameAt(sceneFrame());
  _motionEdited(false);
}

void MW::analyzeMarkedRange() {
  const VtNullable<FrameRange> range = _masterMarkedRange();
  if (!range.isNull())
    for (int f = range.value().first; f <= range.value().second; ++f) analyzeFrameAt(f);
  _updateMeasuredPositions();
  _reloadAnalysisFrame();
  _motionEdited(false);
}

// ---- Editing frames ----

VtNullable<MW::FrameRange> MW::_masterMarkedRange() const {
  if (!cameraSets.master || !hasMarks()) return VtNullable<FrameRange>();
  return _frameRangeOfTimes(firstMarkTime, lastMarkTime, cameraSets.master);
}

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
  for (int i = VaMotion::lowerBound(m->frames, first); i < m->frameCount() && m->frameAt(i)->id <= last; ++i)
    ids.append(m->frameAt(i)->id);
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
    m->setNumSysVars(mapping ? mapping->numSysVars : copiedFrame->numSysVars());
    motion.dropSnapshot();
  }
  // Every frame of a motion holds its variable count.
  VaFrame copy(*copiedFrame);
  copy.id = frame;
  copy.setNumSysVars(m->numSysVars());
  if (m->frame(frame)) {
    m->updateFrame(copy);
  } else {
    m->insertFrame(copy);
    _setSceneMotion(modelAnims, m);
  }
  _motionEdited(true);
}
