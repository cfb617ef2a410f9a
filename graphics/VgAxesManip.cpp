/*
 * Implements picking, dragging and drawing for the three-axis handle. A hit test turns the pixel
 * into a ray, finds the nearest arrow or the centre square, and stores the picked part together
 * with a drag plane through the hit point. Each drag step intersects a new ray with that plane and
 * turns the movement since the last step into a new position or new scale factors. The plane is
 * valid only after a successful hit test, so the order is hit test, begin, drags, release. Drawing
 * outside a drag also refreshes the pick matrix and axis length that the next hit test uses.
 */
#include "graphics/VgAxesManip.h"

#include <algorithm>
#include <cmath>

#include "graphics/VgGL.h"
#include "graphics/VgGLConfig.h"
#include "graphics/VgRotHandle.h"

namespace {
VtPoint unitAxis(int k) {
  VtPoint e;
  e[k] = 1;
  return e;
}
// 0x00BBGGRR.
const uint32_t kAxisColours[3] = {0x0000E3, 0x00E300, 0xE30000};
// In this byte order 0x00E3E3 has equal red and green and no blue, which is yellow.
const uint32_t kHighlight = 0x00E3E3;
const uint32_t kWhite = 0xFFFFFF;
const uint32_t kDisabled = 0x7F7F7F;
}  // namespace

VgAxesManip::VgAxesManip() : state_(new VgAxesManipState) {}
VgAxesManip::~VgAxesManip() { delete state_; }

// An empty hook for subclasses: drag calls it in scale mode with the factors after clamping.
void VgAxesManip::scaleChanged(float, float, float) {}

void VgAxesManip::resetScale() {
  for (float& s : state_->scale) s = 1;
}

// The factors go back to 1 without a call to scaleChanged, so the next scale drag starts from 1
// again.
void VgAxesManip::release() {
  state_->dragging = 0;
  state_->pickedAxis = -1;
  resetScale();
}

// Returns the projected depth of the hit, or 2.0 on a miss, which leaves the previous pick and
// drag plane untouched.
float VgAxesManip::hitTest(int x, int y) {
  computePickRay(x, y);
  const VtPoint& o = rayOrigin;
  const VtPoint& d = rayDirection;
  const float L = state_->axisLength;
  // The shaft's pick radius is twice its drawn half width of L / 50, so thin arrows are easier to
  // grab. With L = 10, r is 0.4 and R is 1.6; a translate head spans 8 to 10 along the axis, a
  // scale head 8.4 to 11.6.
  const float r = 2 * L / 50, R = 4 * r;
  float best = -1;
  int bestAxis = -1;
  for (int k = 0; k < 3; ++k) {
    const VtPoint e = unitAxis(k);
    const bool translate = state_->mode == 1;
    const VtPoint shaftEnd = e * (translate ? 0.8f * L : L - R);
    const VtPoint headEnd = e * (translate ? L : L + R);
    float t;
    bool hit = VgRayCylinderHit(o, d, VtPoint(), shaftEnd, r, t) || VgRayCylinderHit(o, d, shaftEnd, headEnd, R, t);
    if (!hit) {
      // When the ray misses both cylinders it may still cross the flat ring where the head widens
      // from r to R, so that ring is tested in the plane at the shaft's end.
      const VtNullable<float> p = VgRayPlaneHit(o, d, shaftEnd, e);
      if (!p.isNull()) {
        const float dist = (pointOnRay(p.value()) - shaftEnd).length();
        if (dist >= r && dist <= R) {
          t = VgRayParameter(o, d, pointOnRay(p.value()));
          hit = true;
        }
      }
    }
    if (hit && (best < 0 || t < best)) {
      best = t;
      bestAxis = k;
    }
  }
  // The centre square wins over any arrow along the ray.
  VtPoint a(inversePickMatrix.m[0][0], inversePickMatrix.m[0][1], inversePickMatrix.m[0][2]);
  VtPoint b(inversePickMatrix.m[1][0], inversePickMatrix.m[1][1], inversePickMatrix.m[1][2]);
  VgNormalize(a, a);
  VgNormalize(b, b);
  // The square reaches L / 8 to each side of the origin. As u and v have that length, a hit lies
  // inside when both plane coordinates are between -1 and 1.
  const VtPoint u = a * (L / 8), v = b * (L / 8);
  VtPoint squareHit;
  float uv[2];
  bool square = false;
  if (intersectDragPlane(VtPoint(), u, v, o, d, squareHit, nullptr, uv) && uv[0] >= -1 && uv[0] <= 1 &&
      uv[1] >= -1 && uv[1] <= 1) {
    best = VgRayParameter(o, d, squareHit);
    bestAxis = -1;
    square = true;
  }
  if (best < 0 && !square) return 2.0f;
  const VtPoint p = pointOnRay(best);
  float px, py, depth;
  project(p, px, py, depth);
  if (square) {
    dragPlane[0] = squareHit;
    // Unit length here makes uv[0] in drag a distance in handle units rather than a multiple of L
    // / 8.
    VgNormalize(u, dragPlane[1]);
    dragPlane[2] = v;
  } else {
    dragPlane[0] = p;
    dragPlane[1] = unitAxis(bestAxis);
    // The cross product is perpendicular to both axis and ray, so the plane contains the axis and
    // is turned towards the viewer as far as the axis allows.
    dragPlane[2] = VtCross(unitAxis(bestAxis), d);
  }
  state_->lastHit = p;
  state_->pickedAxis = bestAxis;
  return depth;
}

void VgAxesManip::drag(int x, int y) {
  computePickRay(x, y);
  VtPoint h;
  float uv[2];
  if (!intersectDragPlane(dragPlane[0], dragPlane[1], dragPlane[2], rayOrigin, rayDirection, h, nullptr, uv))
    return;
  // Measured from the previous step's hit, not from the start of the drag.
  VtPoint delta = h - dragPlane[0];
  const int k = state_->pickedAxis;
  if (state_->mode == 1) {
    if (k >= 0)
      for (int i = 0; i < 3; ++i)
        if (i != k) delta[i] = 0;
    VtPoint parent;
    // The movement is in the handle's own axes; the rotation turns it into the parent's.
    VtMultiply(parent, delta, rotation());
    setPosition(parent);
  } else {
    const float L = state_->axisLength;
    auto clamp = [this](float v) { return std::min(state_->maxScale, std::max(state_->minScale, v)); };
    if (state_->uniform || k < 0) {
      // All factors grow by the same amount, not the same ratio: with L = 10, a move of 5 turns 1,
      // 1, 1 into 1.5, 1.5, 1.5.
      for (float& s : state_->scale) s = clamp(s + uv[0] / L);
    } else {
      state_->scale[k] = clamp(state_->scale[k] + delta[k] / L);
    }
    scaleChanged(state_->scale[0], state_->scale[1], state_->scale[2]);
  }
  // A step whose ray misses the plane returns earlier and keeps the old anchor, so the next hit
  // covers the whole distance.
  dragPlane[0] = h;
}

void VgAxesManip::draw(bool push) {
  const int count = push ? VgPushMatrix() : 0;
  // The pick matrix and length stay frozen during a drag, so every step is measured in the same
  // frame as the hit that started it.
  if (!state_->dragging) {
    int64_t w = 0, h = 0;
    VgGetViewportSize(w, h);
    capturePickMatrix(computePickMatrix(), w, h);
    if (state_->screenSize > 0) {
      float sx, sy;
      screenScale(true, sx, sy);
      state_->axisLength = state_->screenSize * std::max(sx, sy);
    }
  }
  const float L = state_->axisLength;
  VgMultMatrix(transform_.data());
  VgMultMatrix(dragMatrix_.data());
  if (!enabled) VgSetUnlitColor(kDisabled);
  const bool dragging = state_->dragging != 0;
  const int k0 = state_->pickedAxis;
  for (int k = 0; k < 3; ++k) {
    if (enabled) {
      const bool lit = dragging && (k == k0 || k0 < 0 || (state_->mode == 2 && state_->uniform));
      VgSetUnlitColor(lit ? kHighlight : kAxisColours[k]);
    }
    VgArrow arrow;
    arrow.vector = unitAxis(k) * (L * (dragging ? state_->scale[k] : 1));
    arrow.end = arrow.vector;
    arrow.shaftHalfWidth = L / 50;
    arrow.head = state_->mode == 1;
    arrow.lineWidth = state_->mode == 2 ? 1 : 0;
    arrow.draw();
    if (state_->mode == 2) VgDrawSolidCube(arrow.vector, 4 * L / 50);
  }
  if (state_->mode == 2) {
    if (dragging && (k0 < 0 || state_->uniform)) {
      VgSetUnlitColor(kHighlight);
      VgDrawSolidCube(VtPoint(), 4 * L / 50);
    } else if (enabled) {
      uint32_t colours[6];
      // Each axis owns two neighbouring entries, so colours 0 and 1 belong to axis 0, 2 and 3 to
      // axis 1, 4 and 5 to axis 2.
      for (int k = 0; k < 3; ++k) colours[2 * k] = colours[2 * k + 1] = k == k0 ? kHighlight : kAxisColours[k];
      VgDrawColoredCube(VtPoint(), 4 * L / 50, colours);
    } else {
      VgDrawSolidCube(VtPoint(), 4 * L / 50);
    }
  } else {
    if (enabled) VgSetUnlitColor(dragging && k0 < 0 ? kHighlight : kWhite);
    VtPoint a(inversePickMatrix.m[0][0], inversePickMatrix.m[0][1], inversePickMatrix.m[0][2]);
    VtPoint b(inversePickMatrix.m[1][0], inversePickMatrix.m[1][1], inversePickMatrix.m[1][2]);
    VgNormalize(a, a);
    VgNormalize(b, b);
    a = a * (L / 8);
    b = b * (L / 8);
    VgLineWidth(1);
    VgBeginLineLoop();
    for (const VtPoint& p : {a + b, a - b, -a - b, -a + b}) VgVertex3fv(&p.x);
    VgEndLineLoop();
  }
  if (push) VgPopMatrix(count);
}
