/*
 * Draws three rings on a sphere and turns mouse motion over it into rotation; also draws arrows
 * with an optional head and label. A press on a ring turns about that ring's axis, and one
 * elsewhere rolls the sphere freely. beginDrag reads the ray that hitTest left, so hitTest must
 * run first; pickedAxis and freeDrag then decide how drag works until release resets them. The
 * drag anchor advances with the cursor, so a move applies just the step since the last one.
 */
#include "graphics/VgRotHandle.h"

#include <GL/gl.h>

#include <cfloat>
#include <cmath>

#include "graphics/VgGL.h"
#include "graphics/VgGLConfig.h"

namespace {
VtPoint unitAxis(int k) {
  VtPoint e;
  e[k] = 1;
  return e;
}
}  // namespace

float VgRotHandle::hitTest(int x, int y) {
  computePickRay(x, y);
  // The sphere is tested 15% oversize so that a press just outside still counts: radius 100 is hit
  // up to 115.
  const float t = VgRaySphereNearest(rayOrigin, rayDirection, 1.15f * radius);
  if (t < 0) return 2.0f;
  hitPoint = pointOnRay(t);
  float px, py, depth;
  project(hitPoint, px, py, depth);
  return depth;
}

int VgRotHandle::axisAt(float t) const {
  const VtPoint p = pointOnRay(t);
  for (int k = 0; k < 3; ++k) {
    if (!axisEnabled[k]) continue;
    const float c = p[k] / radius;
    // Ring k lies where coordinate k is near 0. Where rings cross, the lowest enabled axis wins:
    // radius 100 and point (5, 3, 99.8) give 0.
    if (c >= -0.07f && c <= 0.07f) return k;
  }
  return -1;
}

void VgRotHandle::beginDrag() {
  const VtPoint& o = rayOrigin;
  const VtPoint& d = rayDirection;
  float candidate = FLT_MAX, far = 0;
  bool inside = false;
  float t1, t2;
  // A ray through the inner sphere takes the front surface; one nearer the rim keeps just the back
  // hit as a fallback.
  if (VgRaySphereNearest(o, d, 0.85f * radius) >= 0 && VgRaySphereHits(o, d, radius, t1, t2)) {
    candidate = t1;
    inside = true;
  } else if (VgRaySphereHits(o, d, radius, t1, t2)) {
    far = t2;
  }
  for (int k = 0; k < 3; ++k) {
    if (!axisEnabled[k]) continue;
    const VtNullable<float> t = VgRayPlaneHit(o, d, VtPoint(), unitAxis(k));
    if (t.isNull() || t.value() <= 0 || t.value() >= candidate) continue;
    const float dist = pointOnRay(t.value()).length();
    // Catches rings at the rim, where the ray may miss the sphere: with radius 100, the ring's
    // plane must be hit 85 to 115 from the centre.
    if (dist >= 0.85f * radius && dist <= 1.15f * radius) candidate = t.value();
  }
  pickedAxis = candidate < FLT_MAX ? axisAt(candidate) : -1;
  if (pickedAxis == -1 && !inside && far != 0) {
    pickedAxis = axisAt(far);
    if (pickedAxis >= 0) candidate = far;
  }
  if (pickedAxis >= 0) {
    VtPoint anchor = pointOnRay(candidate);
    anchor[pickedAxis] = 0;
    dragPlane[0] = anchor;
    // The tangent is as long as the anchor, about one radius, so moving by its full length is
    // about one radian. Axis z and anchor (100, 0, 0) give (0, 100, 0).
    dragPlane[1] = VtCross(unitAxis(pickedAxis), anchor);
    dragPlane[2] = VtCross(dragPlane[1], d);
    return;
  }
  // Free rotation: measured in the plane facing the viewer at the sphere.
  const float dl = d.length();
  VtPoint anchor = dl > 0 ? d * (-radius / dl) : VtPoint(0, 0, radius);
  freeNormal = anchor * (1.0f / radius);
  const VtNullable<float> t = VgRayPlaneHit(o, d, anchor, freeNormal);
  // If the ray misses the plane, freeDrag stays false and drag changes nothing.
  if (!t.isNull()) {
    dragPlane[0] = pointOnRay(t.value());
    freeDrag = true;
  }
}

void VgRotHandle::drag(int x, int y) {
  computePickRay(x, y);
  if (pickedAxis >= 0) {
    VtPoint hit;
    float uv[2];
    if (!intersectDragPlane(dragPlane[0], dragPlane[1], dragPlane[2], rayOrigin, rayDirection, hit, nullptr, uv))
      return;
    const VtMatrix3 r = transform_.getRotation();
    rotateAbout(r.row[pickedAxis], uv[0]);
    dragPlane[0] = hit;
    return;
  }
  if (!freeDrag) return;
  const VtNullable<float> t = VgRayPlaneHit(rayOrigin, rayDirection, dragPlane[0], freeNormal);
  if (t.isNull()) return;
  const VtPoint p = pointOnRay(t.value());
  // Old point minus new, so that the cross product with the ray rolls the front along with the
  // cursor: ray (0, 0, -1) and a move towards +x give axis +y.
  const VtPoint delta = dragPlane[0] - p;
  dragPlane[0] = p;
  const float angle = delta.length() / radius;
  // Stops a zero move, which has no axis, and NaN.
  if (!(angle > 0)) return;
  VtPoint axis;
  VgNormalize(VtCross(rayDirection, delta), axis);
  VtPoint parent;
  VtMultiply(parent, axis, transform_.getRotation());
  rotateAbout(parent, angle);
}

void VgRotHandle::release() {
  commitDragMatrix();
  pickedAxis = -1;
  freeDrag = false;
}

void VgRotHandle::draw(bool push) {
  const int count = push ? VgPushMatrix() : 0;
  // The pick matrix is frozen during a drag, so new rays stay in the frame in which the drag plane
  // was stored.
  if (pickedAxis < 0 && !freeDrag) {
    int64_t w = 0, h = 0;
    VgGetViewportSize(w, h);
    capturePickMatrix(computePickMatrix(), w, h);
  }
  if (screenSize > 0) {
    float sx, sy;
    screenScale(true, sx, sy);
    radius = screenSize * std::max(sx, sy);
  }
  VgMultMatrix(transform_.data());
  VgMultMatrix(dragMatrix_.data());
  VgLineWidth(2);
  const uint32_t ringColours[3] = {0xAAAAFF, 0xAAFFAA, 0xFFAAAA};  // 0x00BBGGRR
  for (int k = 0; k < 3; ++k) {
    if (!axisEnabled[k]) continue;
    VgSetUnlitColor(!enabled ? 0x7F7F7F : (k == pickedAxis ? 0x00FFFF : ringColours[k]));
    VgBeginLineStrip();
    // 25 points 15 degrees apart close the circle. The two strips run 7% of the radius to either
    // side, the band axisAt accepts, and meet every 90 degrees.
    for (int side : {-1, 1})
      for (int j = 0; j < 25; ++j) {
        const float a = float(j) * 3.1415927f / 12;
        float v[3];
        v[(k + 1) % 3] = radius * std::cos(a);
        v[(k + 2) % 3] = radius * std::sin(a);
        v[k] = j % 6 == 0 ? 0 : side * radius * 0.07f;
        VgVertex3fv(v);
      }
    VgEndLineStrip();
  }
  VgLineWidth(1);
  // Without push, the handle's transform stays multiplied into the caller's matrix.
  if (push) VgPopMatrix(count);
}

void VgArrow::draw() const {
  VtPoint n;
  VgNormalize(vector, n);
  const VtPoint shaftEnd = start + vector * (head ? 0.8f : 1.0f);
  // Two directions at right angles to the arrow and to each other: n = (0, 0, 1) gives (1, 0, 0)
  // and (0, 1, 0).
  const VtPoint p1 = VtCross(n, VtPoint(n.y, -n.z, n.x));
  const VtPoint p2 = VtCross(n, p1);
  const float w = shaftHalfWidth;
  if (lineWidth) {
    VgLineWidth(lineWidth);
    VgBeginLineStrip();
    VgVertex3fv(&start.x);
    VgVertex3fv(&shaftEnd.x);
    VgEndLineStrip();
  } else {
    const VtPoint c[4] = {p1 * w, p2 * w, p1 * -w, p2 * -w};
    for (int i = 0; i < 4; ++i) {
      const VtPoint& a = c[i];
      const VtPoint& b = c[(i + 1) % 4];
      VtPoint normal;
      VgNormalize(a + b, normal);
      VgBeginPolygon();
      VgNormal3fv(&normal.x);
      const VtPoint q[4] = {start + a, shaftEnd + a, shaftEnd + b, start + b};
      for (const VtPoint& p : q) VgVertex3fv(&p.x);
      VgEndPolygon();
    }
    const VtPoint back = -n;
    VgBeginPolygon();
    VgNormal3fv(&back.x);
    // Reverse order winds the cap to face backwards, matching its normal.
    for (int i = 3; i >= 0; --i) {
      const VtPoint p = start + c[i];
      VgVertex3fv(&p.x);
    }
    VgEndPolygon();
  }
  if (head) {
    const VtPoint apex = start + vector;
    // The base reaches four half widths out even when the shaft is a plain line, so shaftHalfWidth
    // matters then too.
    const VtPoint b[4] = {shaftEnd + p1 * (4 * w), shaftEnd + p2 * (4 * w), shaftEnd + p1 * (-4 * w),
                          shaftEnd + p2 * (-4 * w)};
    for (int i = 0; i < 4; ++i) VgDrawTriangle(apex, b[i], b[(i + 1) % 4]);
    const VtPoint back = -n;
    VgBeginPolygon();
    VgNormal3fv(&back.x);
    for (int i = 3; i >= 0; --i) VgVertex3fv(&b[i].x);
    VgEndPolygon();
  }
  if (label) {
    VgSetUnlitColor(0xFFFFFF);
    VgRasterPos3f(end.x, end.y, end.z);
    VgDrawString(label);
  }
}
