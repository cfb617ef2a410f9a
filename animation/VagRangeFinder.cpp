/*
 * Answers where an animation's own frames lie by delegating to the animation and its frame index.
 */
#include "animation/VagRangeFinder.h"

#include "animation/VagAnim.h"

// Searching from one frame earlier makes firstFrameNumber itself a candidate.
int VagRangeFinder::firstFrame(const VagAnim* anim) { return nextFrame(anim, anim->firstFrameNumber - 1); }

bool VagDefaultRangeFinder::hasData(const VagAnim* anim) { return anim->playedMotion != nullptr; }

int VagDefaultRangeFinder::previousFrame(const VagAnim* anim, int frame) {
  return anim->previousOwnFrame(frame);
}

int VagDefaultRangeFinder::nextFrame(const VagAnim* anim, int frame) { return anim->nextOwnFrame(frame); }

int VagDefaultRangeFinder::_lastFrame(const VagAnim* anim) {
  // The index's count serves as the last frame number.
  return anim->frameIndex.count() >= anim->firstFrameNumber ? anim->frameIndex.count() : -1;
}
