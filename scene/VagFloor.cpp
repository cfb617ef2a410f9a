/*
 * Draws a ground plate and its grid under either axis convention. Points are given as right, up
 * and forward, and vertex places the three values by the axis indexes, so the drawing code is the
 * same for y up and z up. draw moves the matrix by the right and forward offsets, fills the plate,
 * then lays the grid lines over it.
 */
#include "scene/VagFloor.h"

#include <cmath>

#include "animation/VagMaterial.h"
#include "graphics/VgGL.h"

VagFloor::VagFloor() { name = VtStr("Floor"); }

void VagFloor::setYUpAxes() {
  rightAxis = 0;
  upAxis = 1;
  forwardAxis = 2;
}

// Right is y, up is z and forward is x. This is a cyclic shift of the y-up order, so handedness
// and the winding of the plate stay the same and culling works for both.
void VagFloor::setZUpAxes() {
  rightAxis = 1;
  upAxis = 2;
  forwardAxis = 0;
}

void VagFloor::vertex(float a, float b, float c) const {
  float p[3] = {0, 0, 0};
  p[rightAxis] = a;
  p[upAxis] = b;
  p[forwardAxis] = c;
  VgVertex3fv(p);
}

int VagFloor::gridLineCount(float extent, float spacing) {
  if (!(spacing > 0) || !std::isfinite(spacing)) return 0;
  // An extent of 10 at spacing 3 gives floor(3.33) = 3 lines. A negative extent gives none.
  const double n = std::floor(double(extent) / double(spacing));
  if (!(n > 0)) return 0;  // also NaN
  // The cap is tested on the double, because converting a value too large for int is undefined.
  return n >= kMaxGridLines ? kMaxGridLines : int(n);
}

void VagFloor::forwardLine(float right) const {
  VgBeginLineStrip();
  vertex(right, upOffset, minForward);
  vertex(right, upOffset, maxForward);
  VgEndLineStrip();
}

void VagFloor::rightLine(float forward) const {
  VgBeginLineStrip();
  vertex(minRight, upOffset, forward);
  vertex(maxRight, upOffset, forward);
  VgEndLineStrip();
}

void VagFloor::drawGridLines() const {
  VgLineWidth(2);
  forwardLine(0);
  rightLine(0);
  VgLineWidth(1);
  // Counted rather than stepped, so that a spacing read from a project
  // can neither stall the loop (0, NaN) nor run it backwards (negative).
  const float s = gridSpacing;
  // With minRight -5 and spacing 2 the count is 2, for lines at -2 and -4; the centre line is
  // already drawn.
  const int belowRight = gridLineCount(-minRight, s), aboveRight = gridLineCount(maxRight, s);
  const int belowForward = gridLineCount(-minForward, s), aboveForward = gridLineCount(maxForward, s);
  for (int i = 1; i <= belowRight; ++i) forwardLine(-float(i) * s);
  for (int i = 1; i <= aboveRight; ++i) forwardLine(float(i) * s);
  for (int i = 1; i <= belowForward; ++i) rightLine(-float(i) * s);
  for (int i = 1; i <= aboveForward; ++i) rightLine(float(i) * s);
}

void VagFloor::draw(bool pushMatrix) {
  VgSetBackfaceCulling(true);
  const int depth = pushMatrix ? VgPushMatrix() : 0;
  float t[3] = {0, 0, 0};
  t[rightAxis] = rightOffset;
  t[forwardAxis] = forwardOffset;
  // Without pushMatrix this translation stays in the caller's matrix after draw returns.
  VgTranslate(t[0], t[1], t[2]);

  if (drawSurface) {
    VgPlainColor(int(surfaceColour), 255);
    VgBeginPolygon();
    // The corners run forward first, then right, which is counter-clockwise seen from above and so
    // GL's default front face.
    vertex(minRight, upOffset, minForward);
    vertex(minRight, upOffset, maxForward);
    vertex(maxRight, upOffset, maxForward);
    vertex(maxRight, upOffset, minForward);
    VgEndPolygon();
  }
  if (drawGrid) {
    VgPlainColor(int(gridColour), 255);
    // On the plate the grid is drawn over it, not fought for in depth.
    if (drawSurface) {
      VgDepthFunc(VG_ALWAYS);
      VgDepthMask(false);
    }
    drawGridLines();
    if (drawSurface) {
      VgDepthFunc(VG_LESS);
      VgDepthMask(true);
    }
  }
  VagMaterial::endCurrent();
  if (pushMatrix) VgPopMatrix(depth);
}

std::ostream& operator<<(std::ostream& out, const VagFloor& floor) {
  out << "floor parameters:\n";
  out << "  up_offset:\t" << floor.upOffset << "\n";
  out << "  surfaceSize:\t" << (floor.maxRight - floor.minRight) << "\n";
  out << "  gridSpacing:\t" << floor.gridSpacing << "\n";
  out << "  drawSurface:\t" << floor.drawSurface << "\n";
  out << "  surfaceColor:\t" << floor.surfaceColour << "\n";
  out << "  draw grid:\t" << floor.drawGrid << "\n";
  out << "  grid color:\t" << floor.gridColour << "\n";
  return out;
}
