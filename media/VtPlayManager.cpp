/*
 * Turns elapsed clock ticks into steps through the subclass's frame list, within an optional
 * range. start sets the position and the initial time credit; advance adds elapsed time and calls
 * step for each frame period covered. step relies on atLimit to choose between moving on, ending,
 * reversing and rewinding. atLimit is no pure query: it can move the current frame.
 */
#include "media/VtPlayManager.h"

#include "toolkit/VtStopwatch.h"
#include "toolkit/math/VtGeometry.h"

int64_t VtPlayManager::nowTicks() { return clock_ ? clock_->ticks() : int64_t(VtClockTicks()); }

int64_t VtPlayManager::tickRate() { return clock_ ? clock_->ticksPerSecond() : VtClockTicksPerSecond(); }

void VtPlayManager::goFirst() { goFirstFrame(); }

void VtPlayManager::stepBack() {
  if (!atStart()) setCurrentFrame(previousFrame(currentFrame()));
}

void VtPlayManager::stepForward() {
  if (!atEnd()) setCurrentFrame(nextFrame(currentFrame()));
}

void VtPlayManager::goLast() { goLastFrame(); }

void VtPlayManager::playForward() {
  backward = 0;
  start();
}

void VtPlayManager::playBackward() {
  backward = 1;
  start();
}

void VtPlayManager::setRate(int framesPerSecond) { rate = framesPerSecond; }

int VtPlayManager::stepLength() { return 1; }

// Going one frame on and back again tells whether rangeStart itself exists. With frames 1, 5, 9
// and a start of 3, next is 5 and its previous is 1, so the result is 5.
int VtPlayManager::rangeStartFrame() {
  const int n = nextFrame(rangeStart);
  if (n == -1) return rangeStart;
  return previousFrame(n) == rangeStart ? rangeStart : n;
}

int VtPlayManager::rangeEndFrame() {
  const int p = previousFrame(rangeEnd);
  if (p == -1) return rangeEnd;
  return nextFrame(p) == rangeEnd ? rangeEnd : p;
}

bool VtPlayManager::atStart() {
  if (!rangeStart) return isFirstFrame();
  return isFirstFrame() || currentFrame() == rangeStartFrame();
}

bool VtPlayManager::atEnd() {
  if (!rangeEnd) return isLastFrame();
  return isLastFrame() || currentFrame() == rangeEndFrame();
}

void VtPlayManager::goStart() {
  if (!rangeStart) {
    goFirstFrame();
  } else {
    setCurrentFrame(rangeStartFrame());
  }
}

void VtPlayManager::goEnd() {
  if (!rangeEnd) {
    goLastFrame();
  } else {
    setCurrentFrame(rangeEndFrame());
  }
}

void VtPlayManager::rewind() {
  if (rangeStart && rangeEnd) {
    // Stays put when the range offers no second frame: for 5..5 among 1, 5, 9 the neighbours are 9
    // and 1, both outside.
    const int n = nextFrame(rangeStart), p = previousFrame(rangeEnd);
    if (!(n != -1 && n <= rangeEnd) && !(p != -1 && p >= rangeStart)) return;
  }
  if (backward) {
    if (rangeEnd) {
      setCurrentFrame(rangeEnd);
    } else {
      goEnd();
    }
  } else if (rangeStart) {
    setCurrentFrame(rangeStart);
  } else {
    goStart();
  }
}

bool VtPlayManager::atLimit() {
  // An unset bound is the frame list's own end: it never counts as frame 0.
  if (!backward) {
    if (atEnd()) return true;
    if (!rangeEnd || currentFrame() < rangeEnd) return false;
    if (mode == Cycle) {
      if (rangeStart) {
        setCurrentFrame(rangeStart);
      } else {
        goFirstFrame();
      }
    } else {
      setCurrentFrame(rangeEnd);
    }
    return true;
  }
  if (atStart()) return true;
  if (!rangeStart || currentFrame() > rangeStart) return false;
  if (mode == Cycle) {
    if (rangeEnd) {
      setCurrentFrame(rangeEnd);
    } else {
      goLastFrame();
    }
  } else {
    setCurrentFrame(rangeStart);
  }
  return true;
}

bool VtPlayManager::step(bool& moved) {
  // The stop frame works once: it is cleared when reached, so the next start can play past it.
  if (stopFrame && currentFrame() == stopFrame) {
    stopFrame = 0;
    return false;
  }
  if (!atLimit()) {
    const int frame = currentFrame();
    setCurrentFrame(backward ? previousFrame(frame) : nextFrame(frame));
    moved = true;
    return true;
  }
  if (mode == Once) return false;
  // Reversing uses up a step without moving, so frames 1 to 3 play as 1, 2, 3, 3, 2, 1.
  if (mode == Bounce) {
    backward = backward ? 0 : 1;
  } else {
    rewind();
    moved = true;
  }
  return !atLimit();
}

void VtPlayManager::advance() {
  const int64_t now = nowTicks();
  bool moved = false;
  bool goesOn = true;
  if (rate == 0) {
    goesOn = step(moved);
  } else if (rate > 0) {
    // Scaling by rate avoids dividing. At 25 frames per second and 1000 ticks per second a frame
    // costs 100000 and each tick adds 2500, so a step falls due every 40 ticks. The remainder
    // carries over.
    accumulator += int64_t(rate) * 100 * (now - lastTicks);
    const int64_t perSecond = tickRate();
    for (;;) {
      const int64_t cost = int64_t(stepLength()) * perSecond * 100;
      if (accumulator < cost) break;
      if (!step(moved)) {
        goesOn = false;
        break;
      }
      accumulator -= cost;
    }
  }
  if (moved) frameChanged();
  // Uses the reading from the top, so time spent in the callbacks counts towards the next turn.
  lastTicks = now;
  if (stopRequested || !goesOn) {
    // Cleared before the callback, so stopped() may call start() again.
    playing = false;
    stopped();
  }
}

void VtPlayManager::start() {
  if (playing) return;
  if (atLimit()) rewind();
  playing = true;
  stopRequested = false;
  // Half a frame period of credit, so the first step comes after half the usual wait.
  accumulator = 50 * tickRate();
  lastTicks = nowTicks();
  if (!rangeStart && !rangeEnd) return;
  const int frame = currentFrame();
  // Catches a frame on the side atLimit ignores: playing forward from 2 with range 10..20 jumps to
  // 10.
  const bool outside = (rangeEnd && frame > rangeEnd) || (rangeStart && frame < rangeStart);
  if (!outside) return;
  if (backward) {
    if (rangeEnd) {
      setCurrentFrame(rangeEnd);
    } else {
      goLastFrame();
    }
  } else if (rangeStart) {
    setCurrentFrame(rangeStart);
  } else {
    goFirstFrame();
  }
  frameChanged();
}

void VtPlayManager::run() {
  if (inRun) return;
  inRun = true;
  start();
  while (playing) {
    advance();
    idle();
  }
  inRun = false;
}
