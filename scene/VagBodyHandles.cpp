// The rotate and translate handles on a body: attaching, the ring and axis
// set from the body's map, the tracked second rotation, and drags written
// into the body's pose at the animation's current frame.
#include "scene/VagBodyHandles.h"

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagMaterial.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"

namespace {

// The body's transform list in the animation's mapping, or null.
const VaUnlockedTransformList* bodyTransforms(const VagAnim* anim, const VagBody* body) {
  if (!anim || !body || !anim->mapping()) return nullptr;
  return anim->mapping()->bodyMap(body->id());
}

// The body's pose at the animation's current frame becomes delta · pose
// (delta acts in the body's own frame). Nothing without a frame to write.
void turnBodyPose(VagAnim* anim, const VagBody& body, const VtCoordSystem& delta) {
  // The pose is read from the frame that currentMotionFrame falls back to, but written at
  // anim->frame(). If there is no such frame, or it yields no pose for the body, the motion stays
  // as it was.
  const VaFrame* frame = anim->currentMotionFrame(false);
  if (!frame) return;
  VtCoordSystem pose;
  if (!anim->bodyPoseTransform(pose, body, *frame)) return;
  VtCoordSystem moved;
  VtCoordSystemMultiply(moved, delta, pose);
  anim->setBodyFrameFromTransform(body, moved, anim->frame(), false);
}

// The drawable's attachment rotation lines up the handle's matrices; the
// own matrix starts again from identity.
void alignToAttachment(VagDrawable& drawable, VgManipulator& manip) {
  // With attachMode 0 the handle keeps its own matrix. Otherwise only the attachment's rotation is
  // taken over and its translation is dropped.
  if (drawable.attachMode == 0) return;
  VtCoordSystem t;
  drawable.attachmentTransform(t);
  manip.transform() = VtCoordSystem();
  manip.transform().setRotation(t.getRotation());
}

}  // namespace

bool VagHandleBodyPosable(const VagDrawable& handle) {
  // A handle on no body has no pose to write, so it can always be grabbed. For one on a body, a
  // current frame is demanded only when the animation has both a mapping and motion; a bare model
  // passes.
  if (handle.attachedBodyId == -1) return true;
  const VagAnim* anim = handle.attachedAnim;
  if (!anim || !anim->graphicModel()) return false;
  if (anim->mapping() && anim->hasMotion() && !anim->currentMotionFrame(false)) return false;
  return true;
}

// ---- Rotation handle ----

VagRotHandle::VagRotHandle() { name = VtStr("Rotate Handle"); }

VagRotHandle::~VagRotHandle() { magic = 0; }

float VagRotHandle::hitTest(int x, int y) {
  if (!VagHandleBodyPosable(*this)) return 2.0f;
  return VgRotHandle::hitTest(x, y);
}

void VagRotHandle::release() {
  VgRotHandle::release();
  // The release folds the base matrix into the handle's own.
  if (attached && attachedBodyId != -1) syncToBody();
  // Called last, so the callback sees the base matrix already synced to the body.
  if (released) released(this, clientData);
}

// This also takes the handle out of the animation, so it has to be attached again before it is
// drawn there.
void VagRotHandle::deactivate() {
  VgRotHandle::deactivate();
  removeFromAnimation();
}

void VagRotHandle::setTransform(const VtCoordSystem& m) {
  // The two callbacks bracket both branches, so a listener gets the pair whether the handle or the
  // body turned.
  if (beforeChange) beforeChange(this, clientData);
  VagBody* body = attachedBodyId != -1 ? attachedBody() : nullptr;
  if (!body || !attachedAnim) {
    VgRotHandle::setTransform(m);
  } else {
    // The drag's turn is about a ring axis in the body's frame.
    VtCoordSystem delta = m;
    // Only the turn is wanted: a translation left in delta would shift the body as well.
    delta.setTranslation(VtPoint(0, 0, 0));
    turnBodyPose(attachedAnim, *body, delta);
    // The pose just written may have changed the tracked rotation, so the base matrix is worked
    // out again.
    syncToBody();
  }
  if (afterChange) afterChange(this, clientData);
}

void VagRotHandle::removeFromAnimation() {
  // The flag makes a second call do nothing. Which list to leave follows from attachedBodyId,
  // where -1 means the overlay list that attachSeeThrough uses.
  if (!attached) return;
  VagAnim* anim = attachedAnim;
  if (anim) {
    if (attachedBodyId == -1)
      anim->removeOverlayDrawable(this);
    else
      anim->removeBodyDrawable(attachedBodyId, this);
  }
  attached = false;
}

void VagRotHandle::draw(bool pushMatrix) {
  VagMaterial::endCurrent();
  alignToAttachment(*this, *this);
  VgRotHandle::draw(pushMatrix);
}

void VagRotHandle::attach(VagAnim* anim, VagBody* body, bool lockAxes) {
  if (!anim || !body) return;
  // Comes first because chooseTrackedRotation reads attachedAnim, which attach does not set
  // itself.
  anim->addBodyDrawable(body->id(), this);
  // Without lockAxes, the rings and enabled keep whatever values they had before.
  if (lockAxes) {
    const VaUnlockedTransformList* list = bodyTransforms(anim, body);
    if (list && list->hasUnlockedRotation()) {
      axisEnabled[0] = list->hasUnlockedRotationX();
      axisEnabled[1] = list->hasUnlockedRotationY();
      axisEnabled[2] = list->hasUnlockedRotationZ();
      enabled = true;
    } else {
      axisEnabled[0] = axisEnabled[1] = axisEnabled[2] = true;
      enabled = false;
    }
  }
  chooseTrackedRotation(*body);
  attached = true;
}

void VagRotHandle::attachSeeThrough(VagAnim* anim) {
  if (!anim) return;
  anim->addOverlayDrawable(this);
  attached = true;
}

void VagRotHandle::chooseTrackedRotation(const VagBody& body) {
  // Cleared first, so that attaching again cannot keep a rotation of the previous body.
  trackedRotation = nullptr;
  trackedMapping = nullptr;
  const VaUnlockedTransformList* list = bodyTransforms(attachedAnim, &body);
  const VaGraphicMapping* mapping = attachedAnim ? attachedAnim->mapping() : nullptr;
  const auto* loaded = dynamic_cast<const VaLoadedMapping*>(mapping);
  const VaUnlockedTransform* second = nullptr;
  int count = 0;
  if (list)
    for (const VaUnlockedTransform* t : *list) {
      // This test also guards the cast below: only plain translations and rotations are read as
      // VaPlainTransform.
      if (!t || (t->type != VA_TRANSLATION && t->type != VA_ROTATION)) continue;
      const int id = static_cast<const VaPlainTransform*>(t)->sysVarId;
      int type = t->type;
      // A held variable makes the transform count as a combination.
      if (id > 0 && loaded && loaded->lockedVariables.isLocked(id)) type = type == VA_TRANSLATION ? 1 : 3;
      if (type != VA_ROTATION || id == 0) continue;
      if (++count == 2) second = t;
    }
  // Exactly two free rotations are needed. Of three with one held, count ends at 2 and the second
  // free one is tracked; with three free, second is set but count ends at 3, so none is. The
  // pointer belongs to the mapping's list, so it must not be used after that list is gone.
  if (count == 2) {
    trackedRotation = second;
    trackedMapping = mapping;
  }
  syncToBody();
}

void VagRotHandle::syncToBody() {
  // Stays identity when no rotation is tracked or there is no frame, which clears an earlier base
  // matrix. A tracked rotation of 30 degrees gives a base of -30 degrees about the same axis.
  VtCoordSystem m;
  const VaFrame* frame = attachedAnim ? attachedAnim->currentMotionFrame(false) : nullptr;
  if (trackedRotation && frame) {
    trackedRotation->apply(*frame, m);
    m.invertRigid();
  }
  dragMatrix() = m;
}

// ---- Translation handle ----

VagTransHandle::VagTransHandle() { name = VtStr("TransHandle"); }

float VagTransHandle::hitTest(int x, int y) {
  if (!VagHandleBodyPosable(*this)) return 2.0f;
  return VgAxesManip::hitTest(x, y);
}

void VagTransHandle::drag(int x, int y) {
  // Called before the base handles the step, so the callback sees the state from before this move;
  // positionChanged is the one that follows a change.
  if (dragged) dragged(this, clientData);
  VgAxesManip::drag(x, y);
}

void VagTransHandle::release() {
  // Unlike in the rotation handle, the callback runs before the base's release.
  if (released) released(this, clientData);
  VgAxesManip::release();
}

void VagTransHandle::deactivate() {
  VgAxesManip::deactivate();
  removeFromAnimation();
}

void VagTransHandle::setPosition(const VtPoint& delta) {
  VagBody* body = attachedBodyId != -1 ? attachedBody() : nullptr;
  // driveBody is false by default, and then even a handle attached to a body moves only itself.
  if (!driveBody || !body || !attachedAnim) {
    VgAxesManip::setPosition(delta);
  } else {
    VtCoordSystem move;
    // As delta acts in the body's own frame, (2, 0, 0) moves the body along its own X axis, not
    // the world's.
    move.setTranslation(delta);
    turnBodyPose(attachedAnim, *body, move);
  }
  if (positionChanged) positionChanged(this, clientData);
}

void VagTransHandle::removeFromAnimation() {
  if (!attached) return;
  VagAnim* anim = attachedAnim;
  if (anim) {
    if (attachedBodyId == -1)
      anim->removeOverlayDrawable(this);
    else
      anim->removeBodyDrawable(attachedBodyId, this);
  }
  attached = false;
}

void VagTransHandle::draw(bool pushMatrix) {
  VagMaterial::endCurrent();
  // Aligning restarts the handle's matrix from identity, which in mid-drag would discard what the
  // drag has put there.
  if (!isDragging()) alignToAttachment(*this, *this);
  VgAxesManip::draw(pushMatrix);
}

void VagTransHandle::attach(VagAnim* anim, VagBody* body) {
  if (!anim || !body) return;
  anim->addBodyDrawable(body->id(), this);
  const VaUnlockedTransformList* list = bodyTransforms(anim, body);
  // A body with no transform list, or no driven translation, still gets the handle, but disabled.
  // driveBody is left for the caller to set.
  enabled = list && list->hasUnlockedTranslation();
  attached = true;
}

void VagTransHandle::attachSeeThrough(VagAnim* anim) {
  if (!anim) return;
  anim->addOverlayDrawable(this);
  attached = true;
}
