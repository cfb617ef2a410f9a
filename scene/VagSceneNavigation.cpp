// View navigation: the scene manipulator moves the view by changing the
// scene's transform (and the scaling factor of an orthographic view) about
// the focus point or the eye point.
#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "animation/VagBody.h"
#include "scene/VagSceneManip.h"
#include "toolkit/math/VtEuler.h"

namespace {

const float kPi = 3.14159265358979323846f;

// The matrix helpers here treat points as row vectors, so a product reads left to right:
// multiplying transform by modelView applies the scene's transform first and the GL matrix second.
VtPoint through(const VtPoint& p, const VtCoordSystem& m) {
  VtPoint out;
  VtTransformPoint(out, p, m);
  return out;
}

void readMatrix(VtCoordSystem& out, GLenum which) { glGetFloatv(which, out.data()); }

// The eye-space depth at which (x, y) lies on the plane where clip column
// `column` equals sign times w.
float planeDepth(const VtCoordSystem& p, int column, float sign, float x, float y) {
  // Setting the clip column equal to sign times w and solving for z gives this quotient. With a
  // symmetric 90-degree frustum (side entries 1, w equal to -z) and x = 3, the plane for sign +1
  // gives a numerator of 3 over a denominator of 1, so the depth is -3.
  const float numerator = p.m[0][column] * x + p.m[1][column] * y + p.m[3][column] -
                          sign * (p.m[0][3] * x + p.m[1][3] * y + p.m[3][3]);
  const float denominator = p.m[2][column] - sign * p.m[2][3];
  return -numerator / denominator;
}

}  // namespace

// Moves the focus without moving the view. The focus is held as the centre of focusAxes, in scene
// coordinates.
void VagSceneManip::setFocusPoint(const VtPoint& p) {
  focusAxes.centre[0] = p.x;
  focusAxes.centre[1] = p.y;
  focusAxes.centre[2] = p.z;
}

// The eye is the origin of eye space, so the translation of the inverted scene-to-eye matrix is
// the eye in scene coordinates. The GL matrix is read between beginDrawing and endDrawing because
// glGet needs a current context.
void VagSceneManip::eyePoint(VtPoint& out) {
  beginDrawing();
  VtCoordSystem modelView;
  readMatrix(modelView, GL_MODELVIEW_MATRIX);
  endDrawing();
  VtCoordSystem m;
  VtCoordSystemMultiply(m, transform, modelView);
  m.invert();
  out = m.getTranslation();
}

// Turns the view and then shifts it so that the pivot lands where it was. If the pivot maps to (0,
// 0, -10) before the turn and (2, 0, -9) after it, the shift is (-2, 0, -1). The pivot must be
// found before the angles change, since the eye point depends on the transform.
void VagSceneManip::rotateViewAbout(bool aboutFocus, float dPitch, float dHeading, float dRoll) {
  VtPoint pivot;
  if (aboutFocus)
    focusPoint(pivot);
  else
    eyePoint(pivot);
  const VtPoint before = through(pivot, transform);
  float pitch, heading, roll;
  viewAngles(pitch, heading, roll);
  setViewAngles(pitch + dPitch, heading + dHeading, roll + dRoll);
  const VtPoint after = through(pivot, transform);
  transform.postTranslate(before - after);
}

void VagSceneManip::tumbleView(int dx, int dy, bool horizontalOnly, bool aboutFocus) {
  const int ax = std::abs(dx), ay = std::abs(dy);
  // A drag within a quarter of an axis snaps to that axis: 1 across and 10 down drops the 1, while
  // 3 across and 10 down keeps both.
  if (ax < ay && float(ax) < 0.25f * float(ay)) dx = 0;
  if (ay < ax && float(ay) < 0.25f * float(ax)) dy = 0;
  // A drag of 40 turns by 0.5 about the focus but by 0.25 about the eye, where the whole picture
  // sweeps past.
  const float k = aboutFocus ? 80.0f : 160.0f;
  if (!horizontalOnly) rotateViewAbout(aboutFocus, -float(dy) / k, 0, 0);
  rotateViewAbout(aboutFocus, 0, float(dx) / k, 0);
}

void VagSceneManip::rollView(int dx, int dy, bool aboutFocus) {
  // The larger movement drives the roll with its own sign; on a tie dy is used.
  const int v = std::abs(dx) > std::abs(dy) ? dx : dy;
  const float k = aboutFocus ? 80.0f : 160.0f;
  rotateViewAbout(aboutFocus, 0, 0, float(v) / k);
}

// Gives x and y in pixels from the viewport's own corner and leaves z as normalized depth. At
// width 800, a point on the view axis of a symmetric projection gets x = 400. When w is zero it
// returns false and leaves out untouched.
bool VagSceneManip::projectWithViewport(const VtPoint& eye, const VtCoordSystem& projection, int width,
                                        int height, VtPoint& out) const {
  const float in[4] = {eye.x, eye.y, eye.z, 1.0f};
  float c[4];
  VtMultiply4(c, in, projection);
  if (c[3] == 0.0f) return false;
  out.x = (c[0] / c[3] + 1) * float(width) * 0.5f;
  out.y = (c[1] / c[3] + 1) * float(height) * 0.5f;
  out.z = c[2] / c[3];
  return true;
}

void VagSceneManip::trackView(int dx, int dy) {
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  getViewport(x0, x1, y0, y1);
  // The viewport bounds are inclusive, so 0 to 799 is 800 pixels.
  const int width = x1 - x0 + 1, height = y1 - y0 + 1;
  beginDrawing();
  VtCoordSystem modelView, projection;
  readMatrix(modelView, GL_MODELVIEW_MATRIX);
  readMatrix(projection, GL_PROJECTION_MATRIX);
  endDrawing();
  VtPoint focus;
  focusPoint(focus);
  // The scale is measured at the focus's depth, so under perspective the focus keeps pace with the
  // pointer while nearer and farther points move faster or slower.
  const VtPoint pe = through(through(focus, transform), modelView);
  VtPoint s0, s1, s2;
  if (!projectWithViewport(pe, projection, width, height, s0) ||
      !projectWithViewport(pe + VtPoint(1, 0, 0), projection, width, height, s1) ||
      !projectWithViewport(pe + VtPoint(0, 1, 0), projection, width, height, s2))
    return;
  // Eye units per pixel: if one unit covers 50 pixels, the scale is 0.02 and a drag of 10 moves
  // the view by 0.2. The absolute value leaves the direction to the drag alone.
  const float sx = std::fabs(1.0f / (s1.x - s0.x));
  const float sy = std::fabs(1.0f / (s2.y - s0.y));
  // A unit that projects to no width would move the view to infinity.
  if (!std::isfinite(sx) || !std::isfinite(sy)) return;
  VtPoint t(0, 0, 0);
  t[rightAxis()] = float(dx) * sx;
  t[upAxis()] = float(dy) * sy;
  transform.postTranslate(t);
}

void VagSceneManip::zoomView(int dx, int dy) {
  const float v = float(std::abs(dx) > std::abs(dy) ? dx : dy);
  if (orthoMode != 0) {
    // Moving along the view axis does not change sizes in an orthographic view, so the factor
    // changes instead, by 2 percent per unit of drag. A drag of 35 about doubles it and -35 about
    // halves it.
    scalingFactor = float(double(scalingFactor) * std::pow(1.02, double(v)));
    updateProjection();
    return;
  }
  VtPoint eye, focus;
  eyePoint(eye);
  focusPoint(focus);
  const VtPoint d = eye - focus;
  const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Each unit of drag moves 1 percent of the distance to the focus, but at least 0.25. At distance
  // 100 the step is 1; at 10 it is 0.25 rather than 0.1, so the view does not stall close to the
  // focus.
  const float step = std::max(0.25f, 0.01f * distance) * v;
  VtPoint t(0, 0, 0);
  t[forwardAxis()] = step;
  transform.postTranslate(t);
}

void VagSceneManip::aimAtFocus() {
  VtPoint focus;
  focusPoint(focus);
  centreOnPoint(focus);
}

// The centre comes in the animation's own frame, and the chain transform carries it up to the
// scene's. On failure out is left as it was.
bool VagSceneManip::bodyCentreInScene(VagAnim* anim, VagBody* body, VtPoint& out) const {
  if (!anim || !body) return false;
  VtPoint centre;
  if (!anim->currentBodyCentre(centre, *body)) return false;
  VtCoordSystem chain;
  VagAnim::chainTransform(this, chain, anim);
  out = through(centre, chain);
  return true;
}

void VagSceneManip::focusOnBody(VagAnim* anim, VagBody* body, bool& success) {
  VtPoint centre;
  success = bodyCentreInScene(anim, body, centre);
  if (success) setFocusPoint(centre);
}

// Fits the points by scale in an orthographic view and by moving along the view axis in a
// perspective one. An empty list changes nothing. Recentring comes first because it changes the
// transform from which r is built.
void VagSceneManip::framePoints(const VtDArray<VtPoint>& points, bool recentre) {
  if (points.count() == 0) return;
  if (recentre) {
    VtPoint lo = points[0], hi = points[0];
    for (const VtPoint& p : points)
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
      }
    // The middle of the bounding box, so a dense cluster of points does not pull the focus towards
    // itself as a mean would.
    setFocusPoint((lo + hi) * 0.5f);
    aimAtFocus();
  }
  beginDrawing();
  VtCoordSystem modelView, projection;
  readMatrix(modelView, GL_MODELVIEW_MATRIX);
  readMatrix(projection, GL_PROJECTION_MATRIX);
  endDrawing();
  VtCoordSystem r;
  VtCoordSystemMultiply(r, transform, modelView);
  if (orthoMode != 0) {
    // The factor that brings each point onto the nearer side plane.
    float best = FLT_MAX;
    for (const VtPoint& p : points) {
      const VtPoint e = through(p, r);
      for (int column = 0; column < 2; ++column) {
        const float scaled =
            projection.m[0][column] * e.x + projection.m[1][column] * e.y + projection.m[2][column] * e.z;
        if (scaled == 0.0f) continue;
        const float offset = projection.m[3][column];
        // With no offset, a point at 0.5 could grow by 2 and one at 2 must shrink to 0.5; the
        // smallest ratio wins, so every point measured fits. The offset is taken out first because
        // it does not grow with the scale.
        const float ratio = ((scaled > 0 ? 1.0f : -1.0f) - offset) / scaled;
        if (ratio > 0 && ratio < best) best = ratio;
      }
    }
    // Points all on the view axis give no ratio; the factor stays.
    if (best == FLT_MAX) return;
    scalingFactor *= best;
    updateProjection();
    return;
  }
  float shift = FLT_MAX;
  for (const VtPoint& p : points) {
    const VtPoint e = through(p, r);
    // Eye space looks down negative z, so the smallest candidate is the depth at which the point
    // is behind the near plane and within all four side planes.
    float target = -nearClip;
    for (int column = 0; column < 2; ++column)
      for (float sign : {-1.0f, 1.0f})
        target = std::min(target, planeDepth(projection, column, sign, e.x, e.y));
    // A point at depth -10 that may come up to -3 allows a shift of 7; if another allows 5, all
    // move by 5. A negative shift moves the points away.
    shift = std::min(shift, target - e.z);
  }
  if (!std::isfinite(shift)) return;
  r.m[3][2] += shift;
  VtCoordSystem inverseModelView;
  inverseModelView.setInverse(modelView);
  // Removing modelView from the right makes transform times modelView equal the shifted r again.
  VtCoordSystemMultiply(transform, r, inverseModelView);
}

// Frames the bodies' centres, not their outlines. Pairs without a centre are skipped, and if none
// remains the view stays.
void VagSceneManip::framePointsOfBodies(const VtArray<VagAnimBody_t>& pairs, bool recentre) {
  VtDArray<VtPoint> points;
  for (const VagAnimBody_t& pair : pairs) {
    VtPoint centre;
    if (bodyCentreInScene(pair.anim, pair.body, centre)) points.append(centre);
  }
  framePoints(points, recentre);
}

// Uses the plain mean of the centres, without weights, and a pair listed twice counts twice.
// Returns how many centres were used; at 0 the focus stays.
int VagSceneManip::focusOnCentroid(const VtArray<VagAnimBody_t>& pairs) {
  VtPoint sum(0, 0, 0);
  int n = 0;
  for (const VagAnimBody_t& pair : pairs) {
    VtPoint centre;
    if (!bodyCentreInScene(pair.anim, pair.body, centre)) continue;
    sum = sum + centre;
    ++n;
  }
  if (n > 0) setFocusPoint(sum * (1.0f / float(n)));
  return n;
}

void VagSceneManip::setViewOrientation(const VtMatrix3& rotation, bool aboutFocus) {
  VtPoint pivot;
  if (aboutFocus)
    focusPoint(pivot);
  else
    eyePoint(pivot);
  const VtPoint before = through(pivot, transform);
  // The Euler conversion numbers axes from 1 while the axis methods count from 0. With right, up
  // and forward as 0, 1 and 2, the order is 3, 1, 2, and the angles are read back by the
  // zero-based axis.
  const int order[3] = {forwardAxis() + 1, rightAxis() + 1, upAxis() + 1};
  float angles[3] = {0, 0, 0};
  VtMatrixToEuler(angles, order, rotation);
  setViewAngles(angles[rightAxis()], angles[upAxis()], angles[forwardAxis()]);
  const VtPoint after = through(pivot, transform);
  transform.postTranslate(before - after);
}

// Presets 1 to 3 turn about Y, 4 uses the matrix as constructed, and 5 and 6 tilt about X. Other
// numbers leave the view alone.
void VagSceneManip::setPresetOrientation(int preset, bool aboutFocus) {
  VtMatrix3 r;
  switch (preset) {
    case 1:
      r.rotateY(-kPi / 2);
      break;
    case 2:
      r.rotateY(kPi / 2);
      break;
    case 3:
      r.rotateY(kPi);
      break;
    case 4:
      break;
    case 5:
      r.rotateX(-kPi / 2);
      break;
    case 6:
      r.rotateX(kPi / 2);
      break;
    default:
      return;
  }
  setViewOrientation(r, aboutFocus);
}

// The camera's pose is the inverse of the scene-to-eye matrix. The rigid inverse holds for
// rotation and translation, not for scale.
void VagSceneManip::cameraTransform(VtCoordSystem& out) const {
  VtCoordSystem m;
  VtCoordSystemMultiply(m, transform, viewMatrix());
  out.setRigidInverse(m);
}

// Solves cameraTransform for transform: the inverse of (viewMatrix times pose) equals the inverse
// pose times the inverse viewMatrix, so reading the camera back yields the same rigid pose.
void VagSceneManip::setCameraTransform(const VtCoordSystem& pose) {
  VtCoordSystem m;
  VtCoordSystemMultiply(m, viewMatrix(), pose);
  transform.setRigidInverse(m);
}
