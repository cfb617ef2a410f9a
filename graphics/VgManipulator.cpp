/*
 * Lets the mouse pick and drag handles in a 3-D scene, and holds the ray tests and marker drawing
 * this needs. A captured pick matrix and viewport link window pixels to local space;
 * computePickRay, project and unproject depend on them, so capturing comes first. A manipulator's
 * placement is transform_ combined with dragMatrix_, which holds a drag until it is committed.
 * VgManipHandler offers a button press to its enabled manipulators, gives the drag to the one with
 * the smallest depth, and reports changes through a callback or a redraw request.
 */
#include "graphics/VgManipulator.h"

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "graphics/VgGL.h"
#include "graphics/VgGLConfig.h"
#include "toolkit/math/VtCoordSystemInverse.h"
#include "toolkit/math/VtGeometry.h"

namespace {

VtCoordSystem affineProduct(const VtCoordSystem& a, const VtCoordSystem& b) {
  VtCoordSystem out = a;
  out *= b;
  return out;
}

void transformHomogeneous(const VtCoordSystem& m, const float in[4], float out[4]) {
  VgTransformHomogeneous(out, in, m.data());
}

}  // namespace

VgManipulator::~VgManipulator() { marker_ = 0; }

void VgManipulator::setPosition(const VtPoint& delta) { transform_.postTranslate(delta); }

// Multiplies m into the present transform rather than replacing it, and keeps the old translation,
// so the object turns in place. The rotation is made orthonormal again because rounding errors
// from many small turns would otherwise build up into skew or scaling.
void VgManipulator::setTransform(const VtCoordSystem& m) {
  const VtPoint t = transform_.getTranslation();
  transform_ *= m;
  transform_.setTranslation(t);
  VtMatrix3 r = transform_.getRotation();
  VtMatrix3PolarOrthonormalize(r);
  transform_.setRotation(r);
}

// Depths in view lie between -1 and 1, so 2 means no hit; buttonPress starts its search from the
// same value.
float VgManipulator::pick(int x, int y, int mods) {
  if (!acceptsModifiers(mods)) return 2.0f;
  modifiers = mods;
  return hitTest(x, y);
}

// The ray starts on the near plane and its direction reaches to depth 0. It is not normalized, so
// ray parameters are multiples of this vector, not distances.
void VgManipulator::computePickRay(int x, int y) {
  rayOrigin = unproject(float(x), float(y), -1);
  rayDirection = unproject(float(x), float(y), 0) - rayOrigin;
}

VtPoint VgManipulator::unproject(float x, float y, float depth) const {
  const float w = viewportWidth > 0 ? float(viewportWidth) : 1;
  const float h = viewportHeight > 0 ? float(viewportHeight) : 1;
  // Maps pixels to the range -1 to 1: x = 50 in a width of 200 gives -0.5. y is not flipped, so it
  // counts upward from the bottom as in GL.
  const float in[4] = {x / w * 2 - 1, y / h * 2 - 1, depth, 1};
  float out[4];
  transformHomogeneous(inversePickMatrix, in, out);
  return VtPoint(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

// The reverse of unproject, using the stored matrix and viewport; the point must not project to w
// = 0.
void VgManipulator::project(const VtPoint& p, float& x, float& y, float& depth) const {
  const float in[4] = {p.x, p.y, p.z, 1};
  float out[4];
  transformHomogeneous(pickMatrix, in, out);
  x = float(viewportWidth) * (out[0] / out[3] + 1) * 0.5f;
  y = float(viewportHeight) * (out[1] / out[3] + 1) * 0.5f;
  depth = out[2] / out[3];
}

// Combines projection, modelview and transform_ on the modelview stack. Unlike
// VgGetProjModelviewMatrix it also restores the matrix mode, so it can be called in the middle of
// drawing.
VtCoordSystem VgManipulator::computePickMatrix() const {
  VtCoordSystem projection, modelview, out;
  VgGetProjectionMatrix(projection.data());
  VgGetModelviewMatrix(modelview.data());
  const int mode = VgCurrentMatrixMode();
  VgMatrixMode(VG_MODELVIEW);
  const int count = VgPushMatrix();
  VgLoadMatrix(projection.data());
  VgMultMatrix(modelview.data());
  VgMultMatrix(transform_.data());
  VgGetModelviewMatrix(out.data());
  VgPopMatrix(count);
  VgMatrixMode(mode);
  return out;
}

// The matrix, its inverse and the viewport are replaced together, since project and unproject
// agree only when all come from the same view.
void VgManipulator::capturePickMatrix(const VtCoordSystem& pick, int64_t width, int64_t height) {
  pickMatrix = pick;
  inversePickMatrix.setInverse(pick);
  viewportWidth = width;
  viewportHeight = height;
}

// Finds how many local units span one normalized screen unit at the origin. If a unit step along
// the screen's x direction moves the projection by 0.25, sx is 4. With useStored false the
// matrices come from GL and the stored ones stay as they are.
void VgManipulator::screenScale(bool useStored, float& sx, float& sy) {
  VtCoordSystem pick = pickMatrix, inverse = inversePickMatrix;
  if (!useStored) {
    pick = computePickMatrix();
    inverse.setInverse(pick);
  }
  auto ndc = [&pick](const VtPoint& p, float& X, float& Y) {
    const float in[4] = {p.x, p.y, p.z, 1};
    float out[4];
    transformHomogeneous(pick, in, out);
    X = out[0] / out[3];
    Y = out[1] / out[3];
  };
  // The first two rows of the inverse are the local directions that correspond to screen x and y.
  VtPoint a(inverse.m[0][0], inverse.m[0][1], inverse.m[0][2]);
  VtPoint b(inverse.m[1][0], inverse.m[1][1], inverse.m[1][2]);
  VgNormalize(a, a);
  VgNormalize(b, b);
  float ox, oy, ax, ay, bx, by;
  ndc(VtPoint(), ox, oy);
  ndc(a, ax, ay);
  ndc(b, bx, by);
  sx = 1.0f / std::fabs(ax - ox);
  sy = 1.0f / std::fabs(by - oy);
}

// Includes a drag that has not been committed, so the value follows the mouse.
VtPoint VgManipulator::position() const { return affineProduct(dragMatrix_, transform_).getTranslation(); }
VtMatrix3 VgManipulator::rotation() const { return affineProduct(dragMatrix_, transform_).getRotation(); }

// Drops any pending drag, which would otherwise be applied on top of the new rotation.
void VgManipulator::setRotation(const VtMatrix3& r) {
  transform_.setRotation(r);
  dragMatrix_ = VtCoordSystem();
}

// The drag must be folded in before it is reset; position() and rotation() give the same result
// before and after.
void VgManipulator::commitDragMatrix() {
  transform_ = affineProduct(dragMatrix_, transform_);
  dragMatrix_ = VtCoordSystem();
}

void VgManipulator::applyParentTransform(const VtCoordSystem& m) {
  VtCoordSystem inverse;
  inverse.setGeneralAffineInverse(transform_);
  // With drag D and transform T, D becomes D * T * m * inverse(T). Multiplying by T again leaves D
  // * T * m, so m takes effect after the whole placement while transform_ stays untouched. T must
  // be invertible.
  const VtCoordSystem k = affineProduct(affineProduct(transform_, m), inverse);
  dragMatrix_ *= k;
}

void VgManipulator::rotateX(float angle) {
  VtCoordSystem r;
  r.rotateX(angle);
  setTransform(r);
}

void VgManipulator::rotateY(float angle) {
  VtCoordSystem r;
  r.rotateY(angle);
  setTransform(r);
}

void VgManipulator::rotateZ(float angle) {
  VtCoordSystem r;
  r.rotateZ(angle);
  setTransform(r);
}

// The axis must have unit length, and the angle is in radians before angleFactor is applied. About
// z, a quarter turn gives m[0][1] = 1 and m[1][0] = -1, which takes x to y.
void VgManipulator::rotateAbout(const VtPoint& a, float angle) {
  angle *= angleFactor;
  const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  VtCoordSystem r;
  r.m[0][0] = t * a.x * a.x + c;
  r.m[0][1] = t * a.x * a.y + s * a.z;
  r.m[0][2] = t * a.x * a.z - s * a.y;
  r.m[1][0] = t * a.x * a.y - s * a.z;
  r.m[1][1] = t * a.y * a.y + c;
  r.m[1][2] = t * a.y * a.z + s * a.x;
  r.m[2][0] = t * a.x * a.z + s * a.y;
  r.m[2][1] = t * a.y * a.z - s * a.x;
  r.m[2][2] = t * a.z * a.z + c;
  setTransform(r);
}

// The plane passes through p and is spanned by u and v, which must not be parallel. depth and uv
// may be null; nothing is written when the result is false.
bool VgManipulator::intersectDragPlane(const VtPoint& p, const VtPoint& u, const VtPoint& v, const VtPoint& o,
                                       const VtPoint& d, VtPoint& hit, float* depth, float* uv) const {
  const VtNullable<float> t = VgRayPlaneHit(o, d, p, VtCross(u, v));
  if (t.isNull()) return false;
  hit = o + d * t.value();
  if (depth) {
    float x, y;
    project(hit, x, y, *depth);
  }
  if (uv) {
    const VtPoint rel = hit - p;
    // Fractions along each edge: a hit 1 unit along a u of length 2 gives 2 / 4 = 0.5. The two are
    // independent only when u and v are perpendicular.
    uv[0] = u.dot(u) > 0 ? rel.dot(u) / u.dot(u) : 0;
    uv[1] = v.dot(v) > 0 ? rel.dot(v) / v.dot(v) : 0;
  }
  return true;
}

// Works in window pixels: both ends are projected and the mouse is dropped onto the segment
// between them, clamped to its ends. From x 100 to 200 on a level line, a mouse at 130 gives t =
// 0.3. Under perspective this is a fraction of the screen length, not of the 3-D length.
void VgManipulator::closestPointOnScreenLine(const VtPoint& a, const VtPoint& b, int x, int y, VtPoint& point,
                                             float& depth, float& t, float& distance) const {
  float ax, ay, ad, bx, by, bd;
  project(a * scale, ax, ay, ad);
  project(b * scale, bx, by, bd);
  const float dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  // A line seen end on has no screen length, so its first end is taken.
  t = len2 > 0 ? ((float(x) - ax) * dx + (float(y) - ay) * dy) / len2 : 0;
  t = std::min(1.0f, std::max(0.0f, t));
  const float px = ax + t * dx, py = ay + t * dy;
  distance = std::sqrt((px - float(x)) * (px - float(x)) + (py - float(y)) * (py - float(y)));
  // Normalized depth is linear along a projected line, so plain interpolation is exact.
  depth = ad + t * (bd - ad);
  point = unproject(px, py, depth);
}

// Tests the parallelogram with corner v0 and edges to v1 and v2, so a rectangular face needs only
// three corners. Uses the ray from computePickRay, and depth is written only on a hit.
bool VgManipulator::hitFace(const VtPoint& v0, const VtPoint& v1, const VtPoint& v2, float& depth) const {
  const VtPoint p = v0 * scale, u = (v1 - v0) * scale, v = (v2 - v0) * scale;
  VtPoint hit;
  float d = 2, uv[2];
  if (!intersectDragPlane(p, u, v, rayOrigin, rayDirection, hit, &d, uv)) return false;
  if (uv[0] < 0 || uv[0] > 1 || uv[1] < 0 || uv[1] > 1 || d >= 2) return false;
  depth = d;
  return true;
}

bool VgManipulator::hitCube(const VtPoint& centre, float& depth) const {
  const float a = 0.08f;
  const VtPoint c = centre;
  float best = 2;
  for (int axis = 0; axis < 3; ++axis)
    for (int side : {-1, 1}) {
      // Start at the lowest corner and move it onto the face. For axis 0, side 1 around the origin
      // that is (0.08, -0.08, -0.08), with edges 0.16 long in y and z.
      VtPoint corner = c - VtPoint(a, a, a);
      corner[axis] = c[axis] + side * a;
      VtPoint e1, e2;
      e1[(axis + 1) % 3] = 2 * a;
      e2[(axis + 2) % 3] = 2 * a;
      float d;
      if (hitFace(corner, corner + e1, corner + e2, d) && d < best) best = d;
    }
  if (best >= 2) return false;
  depth = best;
  return true;
}

// ---- Ray geometry ----

VtNullable<float> VgRayPlaneHit(const VtPoint& o, const VtPoint& d, const VtPoint& point, const VtPoint& normal) {
  float t = 0;
  if (!VtRayPlaneIntersection(t, o, d, point, normal)) return VtNullable<float>();
  return VtNullable<float>(t);
}

// The sphere is centred on the origin. From (0, 0, 5) along (0, 0, -1) with radius 1, a = 1, b =
// -10 and c = 24, so t1 = 4 and t2 = 6. t1 is never the larger, and a tangent ray gives two equal
// values.
bool VgRaySphereHits(const VtPoint& o, const VtPoint& d, float r, float& t1, float& t2) {
  const float a = d.dot(d), b = 2 * o.dot(d), c = o.dot(o) - r * r;
  const float disc = b * b - 4 * a * c;
  if (disc < 0 || a == 0) return false;
  const float s = std::sqrt(disc);
  t1 = (-b - s) / (2 * a);
  t2 = (-b + s) / (2 * a);
  return true;
}

// From inside the sphere t1 is negative and the exit point t2 is returned. A negative result means
// nothing lies ahead of the ray's origin.
float VgRaySphereNearest(const VtPoint& o, const VtPoint& d, float r) {
  float t1, t2;
  if (!VgRaySphereHits(o, d, r, t1, t2)) return -1;
  return t1 >= 0 ? t1 : t2;
}

bool VgRayCylinderHit(const VtPoint& o, const VtPoint& d, const VtPoint& a, const VtPoint& b, float r, float& t) {
  float tt;
  if (!VtRayCylinderIntersection(tt, o, d, a, b, r) || tt <= 0) return false;
  t = tt;
  return true;
}

// Parameter of the point on the ray's line nearest to p; it is negative when p lies behind the
// origin.
float VgRayParameter(const VtPoint& o, const VtPoint& d, const VtPoint& p) {
  const float dd = d.dot(d);
  return dd > 0 ? (p - o).dot(d) / dd : 0;
}

// Both centre and half edge are multiplied by size. Only parameters above 0 and below 2 count, and
// t stays unchanged on a miss.
bool VgRayHitsCube(const VtPoint& o, const VtPoint& d, const VtPoint& centre, float size, float& t) {
  const float a = 0.08f * size;
  const VtPoint c = centre * size;
  float best = 2;
  bool any = false;
  for (int axis = 0; axis < 3; ++axis)
    for (int side : {-1, 1}) {
      VtPoint n;
      n[axis] = 1;
      VtPoint p = c;
      p[axis] += side * a;
      const VtNullable<float> h = VgRayPlaneHit(o, d, p, n);
      if (h.isNull() || h.value() <= 0 || h.value() >= best) continue;
      const VtPoint q = o + d * h.value();
      bool inside = true;
      // The hit already lies in the face's plane, so only the other two coordinates need checking.
      for (int k = 0; k < 3; ++k)
        if (k != axis && std::fabs(q[k] - c[k]) > a) inside = false;
      if (inside) {
        best = h.value();
        any = true;
      }
    }
  if (any) t = best;
  return any;
}

namespace {
const int kCubeFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
// The bits of i choose the side: 4 for x, 2 for y, 1 for z. Corner 6 is therefore (+a, +a, -a).
VtPoint cubeCorner(const VtPoint& c, float a, int i) {
  return VtPoint(c.x + ((i & 4) ? a : -a), c.y + ((i & 2) ? a : -a), c.z + ((i & 1) ? a : -a));
}
}  // namespace

void VgDrawCube(const VtPoint& centre, float a, bool coloured, const uint32_t colours[6]) {
  // Faces: -x, +x, -y, +y, -z, +z.
  const VtPoint normals[6] = {VtPoint(-1, 0, 0), VtPoint(1, 0, 0), VtPoint(0, -1, 0),
                              VtPoint(0, 1, 0),  VtPoint(0, 0, -1), VtPoint(0, 0, 1)};
  for (int f = 0; f < 6; ++f) {
    if (coloured && colours) VgSetUnlitColor(colours[f]);
    VgBeginPolygon();
    VgNormal3fv(&normals[f].x);
    for (int v = 0; v < 4; ++v) {
      const VtPoint p = cubeCorner(centre, a, kCubeFaces[f][v]);
      VgVertex3fv(&p.x);
    }
    VgEndPolygon();
  }
}

void VgDrawColoredCube(const VtPoint& centre, float a, const uint32_t colours[6]) {
  VgDrawCube(centre, a, true, colours);
}
void VgDrawSolidCube(const VtPoint& centre, float a) { VgDrawCube(centre, a, false, nullptr); }

// Gives a half edge of 0.08, the value hitCube and VgRayHitsCube test before scaling; changing one
// alone makes the drawn and the pickable size differ.
void VgDrawPointCube(const VtPoint& p) {
  const int count = VgPushMatrix();
  VgTranslate(p.x, p.y, p.z);
  VgScale(0.08f, 0.08f, 0.08f);
  VgDrawSolidCube(VtPoint(), 1);
  VgPopMatrix(count);
}

void VgDrawCross(const VtPoint& p, float a) {
  for (int k = 0; k < 3; ++k) {
    VtPoint lo = p, hi = p;
    lo[k] -= a;
    hi[k] += a;
    VgBeginLineStrip();
    VgVertex3fv(&lo.x);
    VgVertex3fv(&hi.x);
    VgEndLineStrip();
  }
}

void VgDrawWireCube(const VtPoint& c, float a) {
  glBegin(GL_LINES);
  for (int i = 0; i < 8; ++i)
    for (int bit : {1, 2, 4}) {
      // Setting a clear bit leads to a neighbouring corner. Skipping bits already set draws each
      // of the 12 edges once: corner 0 starts three, corner 7 none.
      const int j = i | bit;
      if (j == i) continue;
      for (int k : {i, j}) {
        const VtPoint p = cubeCorner(c, a, k);
        VtPoint n;
        VgNormalize(p - c, n);
        glNormal3fv(&n.x);
        glVertex3fv(&p.x);
      }
    }
  glEnd();
}

// ---- Handler ----

VgManipHandler::~VgManipHandler() {
  while (manipulators_.count() > 0) manipulators_.removeAt(0);
}

void VgManipHandler::addManipulator(VgManipulator* m) {
  manipulators_.append(m);
  m->activate();
}

void VgManipHandler::removeManipulator(VgManipulator* m) {
  for (VtDLListCursor c(manipulators_); !c.atEnd(); c.next())
    if (c.data() == m) c.removeCurrent();
  m->deactivate();
  // Without this, later drag and release calls would still reach the removed manipulator.
  if (current_ == m) current_ = nullptr;
}

bool VgManipHandler::contains(VgManipulator* m) const {
  for (VtDLListReadCursor c(manipulators_); !c.atEnd(); c.next())
    if (c.data() == m) return true;
  return false;
}

void VgManipHandler::buttonPress(int x, int y, int mods) {
  float best = 2.0f;
  VgManipulator* chosen = nullptr;
  for (VtDLListReadCursor c(manipulators_); !c.atEnd(); c.next()) {
    VgManipulator* m = static_cast<VgManipulator*>(c.data());
    if (!m->enabled) continue;
    const float d = m->pick(x, y, mods);
    // The comparison is strict, so at equal depth the manipulator met first in the list keeps the
    // pick.
    if (d < best) {
      best = d;
      chosen = m;
    }
  }
  if (chosen) {
    chosen->beginDrag();
    current_ = chosen;
  }
  // Runs even when nothing was hit.
  notifyChanged();
}

void VgManipHandler::drag(int x, int y) {
  if (!current_) return;
  current_->drag(x, y);
  notifyChanged();
}

void VgManipHandler::buttonRelease() {
  if (!current_) return;
  current_->release();
  notifyChanged();
  // Cleared after the notification, so the callback still runs while the released manipulator is
  // current.
  current_ = nullptr;
}

// An installed callback takes the place of the redraw request, so redrawing is then up to the
// callback.
void VgManipHandler::notifyChanged() {
  if (callback_)
    callback_(this, user_);
  else
    requestRedraw();
}
