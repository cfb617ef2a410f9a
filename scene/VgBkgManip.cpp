/*
 * Records pointer positions and passes them to whichever callbacks are set; hitTest must run
 * before beginDrag, which reports the position it stored.
 */
#include "scene/VgBkgManip.h"

float VgBkgManip::hitTest(int x, int y) {
  startX = currentX = x;
  startY = currentY = y;
  return 1.0f;
}

void VgBkgManip::beginDrag() {
  if (beginCallback) beginCallback(this, startX, startY, beginData);
}

void VgBkgManip::drag(int x, int y) {
  currentX = x;
  currentY = y;
  if (dragCallback) dragCallback(this, x, y, dragData);
}

void VgBkgManip::release() {
  if (releaseCallback) releaseCallback(this, currentX, currentY, releaseData);
}
