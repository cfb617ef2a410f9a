// The animation's mapping with its writable body maps and slider links, its
// motion with the frame index, and the frame queries of one animation.
#include <climits>

#include "animation/VagAnim.h"
#include "animation/VagRangeFinder.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "toolkit/VtExceptionHandler.h"

// ---- Mapping and sliders ----

void VagAnim::setMapping(VaGraphicMapping* mapping) { setMappingNow(mapping); }

void VagAnim::setMappingNow(VaGraphicMapping* mapping) {
  graphicMapping = mapping;
  writableBodyMaps.clear();
  if (mapping) {
    // Writing through a body map needs the mapping's lock set, which only
    // loaded mappings carry.
    const VaLoadedMapping* loaded = dynamic_cast<const VaLoadedMapping*>(mapping);
    const VaLockedVariables* locked = loaded ? &loaded->lockedVariables : nullptr;
    int largest = 0;
    for (const VaUnlockedBodyMap* m : mapping->bodyMaps)
      if (m && m->bodyId > largest) largest = m->bodyId;
    writableBodyMaps.resize(largest + 1);
    for (const VaUnlockedBodyMap* m : mapping->bodyMaps)
      if (m && m->bodyId >= 0) writableBodyMaps[m->bodyId].reset(new VaWritableBodyMapWrapper(m, locked));
  }
  setupSliders();
}

void VagAnim::setupSliders() {
  sliderGroups.clear();
  if (!graphicMapping || !model) return;
  const VtArray<VagSliderGroup*>* groups = modelSliderGroups(model);
  static const VtDArray<VagSliderGroup*> kNoGroups;
  const VtArray<VagSliderGroup*>& modelGroups = groups ? *groups : kNoGroups;
  const VtDArray<VaBlendEffectMap>& maps = graphicMapping->blendEffectMaps;
  sliderGroups.resize(maps.count());
  // Judged by what this set-up adds: an older error must not cost the
  // sliders.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  for (int i = 0; i < maps.count(); ++i) {
    sliderGroups[i].set(maps[i], modelGroups);
    if (VtErrorAddedSince(mark)) {
      VtReportError("Unable to set up sliders.");
      sliderGroups.clear();
      return;
    }
  }
}

// ---- Motion and frame index ----

void VagAnim::setMotion(VaMotion* motion) {
  playedMotion = motion;
  motionChanged();
}

void VagAnim::motionChanged() {
  frameIndex.clear();
  indexedFrameCount_ = -1;
  if (!playedMotion || playedMotion->frameCount() == 0) return;
  const int last = playedMotion->lastFrameId();
  if (last < 1) return;
  // The index holds one entry per frame id: a motion whose ids run into
  // the billions would take gigabytes.
  if (last > kMaxFrameIndex) {
    VtReportError("The motion's frame ids run to %d; an animation can show frames up to %d only.", last,
                  kMaxFrameIndex);
    return;
  }
  frameIndex.setCount(last, -1);
  bool ascend = true;
  int previous = INT_MIN;
  for (int i = 0; i < playedMotion->frameCount(); ++i) {
    const int id = playedMotion->frameAt(i)->id;
    if (id >= 1 && id <= last) frameIndex[id - 1] = i;
    ascend = ascend && id >= previous;
    previous = id;
  }
  int seen = -1;
  for (int f = 0; f < last; ++f) {
    if (frameIndex[f] >= 0)
      seen = frameIndex[f];
    else
      frameIndex[f] = seen;
  }
  indexedMotion_ = playedMotion;
  indexedFrameCount_ = playedMotion->frameCount();
  indexedIdsAscend_ = ascend;
}

void VagAnim::motionFrameInserted(const VaFrame* frame) {
  // Only the frame's own position is searched; any doubt rebuilds.
  const VtDArray<VaFrame*>* frames = playedMotion ? &playedMotion->frames : nullptr;
  int position = frames ? frames->count() - 1 : -1;
  if (frame && position >= 0 && (*frames)[position] != frame && frame->id < INT_MAX)
    position = VaMotion::lowerBound(*frames, frame->id + 1) - 1;
  if (frame && position >= 0 && (*frames)[position] == frame && canIndexInsertedFrame(position))
    indexInsertedFrame(position);
  else
    motionChanged();
}

bool VagAnim::canIndexInsertedFrame(int position) const {
  if (playedMotion != indexedMotion_ || indexedFrameCount_ < 0 || !indexedIdsAscend_ ||
      playedMotion->frameCount() != indexedFrameCount_ + 1)
    return false;
  const VtDArray<VaFrame*>& frames = playedMotion->frames;
  const int id = frames[position]->id;
  // The ids still ascend, and the last one stays within the bound.
  return (position == 0 || frames[position - 1]->id <= id) &&
         (position + 1 == frames.count() || id <= frames[position + 1]->id) &&
         frames.last()->id <= kMaxFrameIndex;
}

// In a motion whose ids ascend, entry f - 1 is the last position holding an
// id from 1 to f, so the entries ascend too: the frames after the new one
// move up a place, and the new one covers the numbers from its id to the
// next frame's. Only entries from the end down to the new id can change.
void VagAnim::indexInsertedFrame(int position) {
  const int id = playedMotion->frameAt(position)->id;
  const int indexed = frameIndex.count();
  for (int f = indexed; f >= 1; --f) {
    int& entry = frameIndex[f - 1];
    if (entry >= position)
      ++entry;
    else if (id >= 1 && f >= id)
      entry = position;
    else
      break;
  }
  // A new last id: the numbers up to it are covered by the frame before.
  const int last = playedMotion->lastFrameId();
  if (last > indexed) {
    frameIndex.setCount(last, position - 1);
    frameIndex[last - 1] = position;
  }
  indexedFrameCount_ = playedMotion->frameCount();
}

int VagAnim::indexedFrameId(int frame) const {
  if (!playedMotion || frame < 1 || frame > frameIndex.count()) return -1;
  const int position = frameIndex[frame - 1];
  if (position < 0 || position >= playedMotion->frameCount()) return -1;
  return playedMotion->frameAt(position)->id;
}

bool VagAnim::hasMotionFrames() const {
  return playedMotion && playedMotion->frameCount() >= firstFrameNumber;
}

bool VagAnim::hasMotionFrame(int frame) const { return indexedFrameId(frame) == frame && frame >= 1; }

VaFrame* VagAnim::motionFrame(int frame) const {
  if (!hasMotionFrame(frame)) return nullptr;
  return playedMotion->frameAt(frameIndex[frame - 1]);
}

VaFrame* VagAnim::currentMotionFrame(bool exact) const {
  const int f = frame();
  if (VaFrame* own = motionFrame(f)) return own;
  if (exact || missingFrameMode != 1 || !playedMotion) return nullptr;
  if (firstOwnFrame() > f) return nullptr;
  return motionFrame(previousOwnFrame(f));
}

int VagAnim::nextOwnFrame(int frame) const {
  if (!hasMotionFrames()) return -1;
  if (frame < firstFrameNumber) frame = firstFrameNumber - 1;
  if (frame >= frameIndex.count()) return -1;
  // The motion frame after the one covering the frame; the first one when
  // no frame covers it yet.
  const int covering = frame >= 1 ? frameIndex[frame - 1] : -1;
  const int next = covering + 1;
  return next < playedMotion->frameCount() ? playedMotion->frameAt(next)->id : -1;
}

int VagAnim::previousOwnFrame(int frame) const {
  if (!hasMotionFrames()) return -1;
  const int first = firstOwnFrame();
  if (first == -1 || first >= frame) return -1;
  const int last = frameIndex.count() >= firstFrameNumber ? frameIndex.count() : -1;
  int result = -1;
  if (frame <= last) {
    const int covering = frame - 1 >= 1 ? frameIndex[frame - 2] : -1;
    result = covering >= 0 ? playedMotion->frameAt(covering)->id : -1;
  } else if (frameIndex.count() >= firstFrameNumber) {
    result = frameIndex.count();
  }
  return result < firstFrameNumber ? -1 : result;
}

int VagAnim::firstOwnFrame() const { return nextOwnFrame(firstFrameNumber - 1); }

int VagAnim::lastOwnFrame() const { return frameIndex.count() >= firstFrameNumber ? frameIndex.count() : -1; }

void VagAnim::updateFrameRate() {
  if (!playedMotion) {
    frameRate = -1.0f;
    return;
  }
  // Present but not a positive number (0 among them) means no rate.
  const auto it = playedMotion->attributes().find(VtStr("FRAME_RATE"));
  if (it == playedMotion->attributes().end()) return;
  const VtStr& text = it->second;
  float rate = 0;
  frameRate = text.toFloat(&rate) && rate > 0 ? rate : -1.0f;
}

int VagAnim::firstFrame() const {
  VagDefaultRangeFinder finder;
  return finder.firstFrame(this);
}

int VagAnim::lastFrame() const {
  VagDefaultRangeFinder finder;
  return finder.lastFrame(this);
}
