// The scene's steps through the frames that carry motion data anywhere in
// its tree.
#include "scene/VagScene.h"

int VagScene::firstFrame() const { return firstFrameWithData(); }

int VagScene::lastFrame() const { return lastFrameWithData(); }

void VagScene::goToFirstFrame() { setFrame(firstFrame()); }

void VagScene::goToLastFrame() { setFrame(lastFrame()); }

bool VagScene::isAtFirstFrame() const { return frame() == firstFrame(); }

bool VagScene::isAtLastFrame() const { return frame() == lastFrame(); }

// A result of -1 means there is no next frame: no frame has data or, when empty frames are
// skipped, f is already at or past the last frame with data.
int VagScene::nextFrame(int f) const {
  if (firstFrameWithData() == -1) return -1;
  if (!skipFramesWithoutData) return frame() + 1;
  if (lastFrameWithData() > f) return stepFrame(f, 1);
  return -1;
}

int VagScene::previousFrame(int f) const {
  if (firstFrameWithData() == -1) return -1;
  if (!skipFramesWithoutData) return frame() - 1;
  if (firstFrameWithData() < f) return previousFrameWithData(f);
  return -1;
}

void VagScene::goToNextFrame() {
  const int f = nextFrame();
  if (f != -1) setFrame(f);
}

void VagScene::goToPreviousFrame() {
  const int f = previousFrame();
  if (f != -1) setFrame(f);
}

// Adds the frameOffset of anim and of each parent below the scene to reach a scene frame: frame 3
// with offsets 5 and 10 sets frame 18.
void VagScene::showAnimationFrame(const VagAnim* anim, int f) {
  for (const VagAnim* a = anim; a && a != this; a = a->parent) f += a->frameOffset;
  setFrame(f);
}

bool VagScene::frameBeforeStart(const VagAnim* anim, int f) const {
  // The sum is tested after each level, so f = 3 with an offset of -5 gives -2 and true, even if
  // the parent would add 10.
  for (const VagAnim* level = anim; level && level != this; level = level->parent) {
    f += level->frameOffset;
    if (f <= 0) return true;
    if (level->parent == this) return false;
  }
  return false;
}
