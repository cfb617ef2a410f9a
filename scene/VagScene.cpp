// The scene object: construction, copying, view geometry and the body
// visibility and axes operations over its animations.
#include "scene/VagScene.h"

#include <GL/gl.h>
#include <unistd.h>

#include <cmath>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "motion/VaMotion.h"
#include "toolkit/math/VtEuler.h"
#include "toolkit/math/VtGeometry.h"

namespace {

// The world axes and the floor of a scene hang on no animation.
void detachFromAnimation(VagDrawable& d) {
  d.attachedAnim = nullptr;
  d.attachedBodyId = -1;
}

void copyFloorSettings(VagFloor& to, const VagFloor& from) {
  to.hidden = from.hidden;
  to.name = from.name;
  to.rightOffset = from.rightOffset;
  to.forwardOffset = from.forwardOffset;
  to.upOffset = from.upOffset;
  to.minRight = from.minRight;
  to.minForward = from.minForward;
  to.maxRight = from.maxRight;
  to.maxForward = from.maxForward;
  to.drawSurface = from.drawSurface;
  to.surfaceColour = from.surfaceColour;
  to.drawGrid = from.drawGrid;
  to.gridColour = from.gridColour;
  to.gridSpacing = from.gridSpacing;
  detachFromAnimation(to);
}

const float kPi = 3.14159265358979323846f;

float wrapToPi(float a) { return VtWrapAngleNear(0.0f, a); }

void readGlMatrix(VtCoordSystem& out, GLenum which) { glGetFloatv(which, out.data()); }

}  // namespace

// ---- Construction and copying ----

void VagScene::initScene() {
  name = VtStr("Scene");
  axes.hidden = true;
}

// The tick source and its rate belong together: a tick difference becomes seconds only when
// divided by the matching rate, so a replacement must set both.
void VagScene::initClock() {
  clockTicks = VtClockTicks;
  clockTicksPerSecond = sysconf(_SC_CLK_TCK);
}

VagScene::VagScene() {
  initScene();
  initClock();
  VagSetUpSceneLightDefaults(lighting);
}

// The animation part brings the other's name.
VagScene::VagScene(const VagScene& other) : VagAnim(other) {
  axes.hidden = true;
  initClock();
  copyContentsFrom(other);
}

VagScene& VagScene::operator=(const VagScene& other) {
  // Without this test, assigning a scene to itself would forget its selection and go on to add its
  // own children again.
  if (this == &other) return *this;
  copyFrom(other);
  bodyScalingTable = other.bodyScalingTable;
  forgetSelection();
  copyContentsFrom(other);
  return *this;
}

VagScene::~VagScene() { forgetSelection(); }

// Children are added to those already here, while floor settings, axes, selection pairs and
// callbacks are replaced. The body filter, fog and shadow settings are not taken over.
void VagScene::copyContentsFrom(const VagScene& other) {
  forgetSelection();
  // The other's list is read from a copy: adding a child does not change
  // it, but a scene copied onto itself through a base would.
  const std::vector<VagAnim*> others = other.children;
  for (VagAnim* child : others) addChild(child);
  copyFloorSettings(floor, other.floor);
  axes.hidden = other.axes.hidden;
  axes.name = other.axes.name;
  axes.showLabels = other.axes.showLabels;
  detachFromAnimation(axes);
  // Only the pairs are copied, not primaryAnim and primaryBody, so code that needs a primary must
  // test for it even when hasSelection is true.
  selection = other.selection;
  preRenderCallback = other.preRenderCallback;
  preRenderData = other.preRenderData;
  postRenderCallback = other.postRenderCallback;
  postRenderData = other.postRenderData;
}

void VagScene::treeChanged(VagAnim* changed) { animationRemoved(changed); }

// ---- View geometry ----

void VagScene::sceneToClipMatrix(VtCoordSystem& out) const {
  VtCoordSystem modelView, projection;
  readGlMatrix(modelView, GL_MODELVIEW_MATRIX);
  readGlMatrix(projection, GL_PROJECTION_MATRIX);
  VtCoordSystemMultiply(out, transform, modelView);
  // The running product is both operand and result, so VtCoordSystemMultiply has to allow that.
  VtCoordSystemMultiply(out, out, projection);
}

void VagScene::clipToSceneMatrix(VtCoordSystem& out) const {
  VtCoordSystem m;
  sceneToClipMatrix(m);
  out.setInverse(m);
}

// x and y are device coordinates from -1 to 1, not pixels; (0, 0) gives the ray through the middle
// of the viewport.
void VagScene::screenRay(VtPoint& nearPoint, VtPoint& farPoint, float x, float y) const {
  VtCoordSystem m;
  clipToSceneMatrix(m);
  VtTransformPoint(nearPoint, VtPoint(x, y, -1), m);
  VtTransformPoint(farPoint, VtPoint(x, y, 1), m);
}

float VagScene::projectPoint(VtPoint& out, const VtPoint& point, const VtCoordSystem& matrix) {
  const float in[4] = {point.x, point.y, point.z, 1.0f};
  float h[4];
  VtMultiply4(h, in, matrix);
  // Written as a negated comparison so that a NaN w is caught too. The depth -2 lies outside the
  // device range of -1 to 1, which lets a caller tell it from a projected point. Otherwise (2, 1,
  // 3, 4) becomes (0.5, 0.25, 0.75).
  if (!(h[3] > 0.0f)) {
    out = VtPoint(0, 0, -2);
  } else {
    out = VtPoint(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
  }
  return h[3];
}

void VagScene::viewTranslation(float& r, float& u, float& f) const {
  // Row 3 of the matrix holds the translation, and the axis indexes pick the column, so the same
  // call works for y up and z up.
  r = transform[3][rightAxis()];
  u = transform[3][upAxis()];
  f = transform[3][forwardAxis()];
}

void VagScene::setViewTranslation(float r, float u, float f) {
  transform[3][rightAxis()] = r;
  transform[3][upAxis()] = u;
  transform[3][forwardAxis()] = f;
}

void VagScene::viewAngles(float& r, float& u, float& f) const {
  // The order lists axis numbers from 1: {3, 1, 2} with y up, {1, 2, 3} with z up. The angles
  // themselves are indexed by axis, not by place in this order.
  const int order[3] = {forwardAxis() + 1, rightAxis() + 1, upAxis() + 1};
  float angles[3] = {0, 0, 0};
  VtMatrixToEuler(angles, order, transform.getRotation());
  r = angles[rightAxis()];
  u = angles[upAxis()];
  f = wrapToPi(angles[forwardAxis()]);
  // Of the two triples that give the rotation, the one turning less about
  // the forward axis.
  const float f2 = wrapToPi(f + kPi);
  // For example, f = 3.0 gives f2 of about -0.14, so the triple becomes (pi - r, u + pi, -0.14),
  // which is the same rotation. The angle u is not wrapped again and can exceed pi.
  if (std::fabs(f2) < std::fabs(f)) {
    r = kPi - r;
    u = u + kPi;
    f = f2;
  }
}

void VagScene::setViewAngles(float r, float u, float f) {
  // Must stay the same order as in viewAngles, or angles read there and set here would give
  // another rotation.
  const int order[3] = {forwardAxis() + 1, rightAxis() + 1, upAxis() + 1};
  float angles[3];
  angles[rightAxis()] = r;
  angles[upAxis()] = u;
  angles[forwardAxis()] = f;
  VtMatrix3 rotation;
  VtEulerToMatrix(rotation, angles, order);
  transform.setRotation(rotation);
}

// The angles and translation are read under the old axes and written back under the new ones, so
// the view keeps its right, up and forward values. The reads must come before setYUpAxes, because
// the axis accessors take their indexes from the floor.
void VagScene::setYUp() {
  float ar, au, af, tr, tu, tf;
  viewAngles(ar, au, af);
  viewTranslation(tr, tu, tf);
  floor.setYUpAxes();
  setViewAngles(ar, au, af);
  setViewTranslation(tr, tu, tf);
  setLightPositions(false);
}

// Works as setYUp does. A translation of 5 along up, held in column 1 with y up, ends in column 2.
void VagScene::setZUp() {
  float ar, au, af, tr, tu, tf;
  viewAngles(ar, au, af);
  viewTranslation(tr, tu, tf);
  floor.setZUpAxes();
  setViewAngles(ar, au, af);
  setViewTranslation(tr, tu, tf);
  setLightPositions(true);
}

void VagScene::centreOnPoint(const VtPoint& p) {
  VtPoint q;
  VtTransformPoint(q, p, transform);
  VtPoint t(0, 0, 0);
  // Only right and up are cancelled, so the distance along forward stays. With y up, a point that
  // transforms to (3, 2, -10) gives a shift of (-3, -2, 0).
  t[rightAxis()] = -q[rightAxis()];
  t[upAxis()] = -q[upAxis()];
  transform.postTranslate(t);
}

// Takes the origin from the animation's current pose, then carries it through the transforms
// between that animation and this scene. On failure out is left as it was.
bool VagScene::bodyOriginInScene(VagAnim* anim, VagBody* body, VtPoint& out) const {
  if (!anim || !body) return false;
  VtPoint origin;
  if (!anim->currentBodyOrigin(origin, *body)) return false;
  VtCoordSystem chain;
  VagAnim::chainTransform(this, chain, anim);
  VtTransformPoint(out, origin, chain);
  return true;
}

void VagScene::rootTransformAt(VtCoordSystem& out, const VagAnim* anim, int frame) {
  out = VtCoordSystem();
  // Climbs from the animation and stops below the root, whose own transform is left out because it
  // has no parent. A root passed in therefore gives the identity.
  for (const VagAnim* a = anim; a && a->parent; a = a->parent) {
    VtCoordSystem local;
    a->toParentTransformAtFrame(local, frame, nullptr);
    VtCoordSystemMultiply(out, out, local);
    // The parent's frame number is the child's plus the child's offset: frame 10 with offset 5 is
    // frame 15 one level up. It must be added after the local matrix is taken, which needs the
    // child's own number.
    frame += a->frameOffset;
  }
}

void VagScene::rootTransform(VtCoordSystem& out, const VagAnim* anim) {
  if (!anim) {
    out = VtCoordSystem();
    return;
  }
  rootTransformAt(out, anim, anim->frame());
}

// ---- Body visibility ----

void VagScene::hideSelected() {
  for (const VagAnimBody_t& p : selection) p.anim->hideBodyAndUpdate(p.body->id());
}

void VagScene::unhideSelected() {
  for (const VagAnimBody_t& p : selection) p.anim->unhideBodyAndUpdate(p.body->id());
}

void VagScene::hideSelectedWithDescendants() {
  for (const VagAnimBody_t& p : selection) p.anim->hideBodyAndDescendants(p.body->id());
}

void VagScene::hideSelectedTrees() {
  for (const VagAnimBody_t& p : selection) p.anim->hideSegment(p.body->id());
}

void VagScene::hideSelectedToRoot() {
  for (const VagAnimBody_t& p : selection) p.anim->hideBodyAndAncestors(p.body->id());
}

void VagScene::unhideSelectedWithDescendants() {
  for (const VagAnimBody_t& p : selection) p.anim->unhideBodyAndDescendants(p.body->id());
}

void VagScene::unhideSelectedTrees() {
  for (const VagAnimBody_t& p : selection) p.anim->unhideSegment(p.body->id());
}

// Looks at direct children only, and passes over those without a motion.
bool VagScene::checkMotions() {
  for (VagAnim* child : children)
    if (VaMotion* m = child->motion()) m->checkFrames();
  return true;
}

void VagScene::hideAllButLastSelected() {
  // A copied scene lists pairs without a primary body.
  if (!hasSelection() || !primaryAnim || !primaryBody) return;
  // Only the primary animation is affected; bodies of other animations stay as they are, even when
  // selected.
  primaryAnim->hideAllBodiesBut(primaryBody->id());
}

void VagScene::hideAllBodiesOf(VagAnim* anim, bool withChildren) {
  if (anim) anim->hideAllBodies(withChildren);
}

void VagScene::unhideAllBodiesOf(VagAnim* anim, bool withChildren) {
  if (anim) anim->unhideAllBodies(withChildren);
}

// The pointer is only compared until it matches a child, so an animation deeper in the tree, or
// one no longer held here, is left alone and never dereferenced.
void VagScene::hideBodyOfChild(VagAnim* anim, int bodyId) {
  for (VagAnim* child : children)
    if (child == anim) {
      anim->hideBody(bodyId);
      return;
    }
}

void VagScene::unhideBodyOfChild(VagAnim* anim, int bodyId) {
  for (VagAnim* child : children)
    if (child == anim) {
      anim->unhideBody(bodyId);
      return;
    }
}

void VagScene::unhideAllChildren() {
  // Passing true takes in the animations below each child as well.
  for (VagAnim* child : children) child->unhideAllBodies(true);
}

// ---- Axes ----

void VagScene::hideBodyAxes() {
  for (VagAnim* child : children) child->setShowAxesAll(false);
}

void VagScene::showBodyAxes() {
  for (VagAnim* child : children) child->setShowAxesAll(true);
}

// The world axes belong to the scene and the body axes to the animations, so two separate switches
// have to be set.
void VagScene::hideAllAxes() {
  axes.hidden = true;
  hideBodyAxes();
}

// Also shows the world axes, which a newly constructed scene keeps hidden.
void VagScene::showAllAxes() {
  axes.hidden = false;
  showBodyAxes();
}
