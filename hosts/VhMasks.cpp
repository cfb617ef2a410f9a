/*
 * Tests points against circular masks and clips rectangular masks to an image region.
 */
#include "hosts/VhMasks.h"

#include <algorithm>

// Compares squares: at offset 3, 4 a radius of 5 still matches, 25 >= 25. An empty list never
// matches.
bool VhCircularMask::containsAny(const VtArray<VhCircularMask>& masks, float x, float y) {
  for (const VhCircularMask& m : masks) {
    const float dx = x - m.x, dy = y - m.y;
    if (m.radius * m.radius >= dx * dx + dy * dy) return true;
  }
  return false;
}

// A rectangle wholly outside collapses onto the edge, so isEmpty then holds.
VhRectangularMask VhRectangularMask::clampedTo(const VtGlobImageRegion& b) const {
  auto cx = [&](float v) { return std::min(b.right_edge_x, std::max(b.left_edge_x, v)); };
  auto cy = [&](float v) { return std::min(b.bottom_edge_y, std::max(b.top_edge_y, v)); };
  VhRectangularMask r;
  r.x1 = cx(x1);
  r.x2 = cx(x2);
  r.y1 = cy(y1);
  r.y2 = cy(y2);
  return r;
}
