/*
 * Remembers an attachment as an animation and a body id, looks the body up anew at each use, and
 * works out the rotation between it and the reference body. attachmentTransform gathers the poses,
 * and composeAttachmentTransform computes from those alone.
 */
#include "animation/VagDrawable.h"

namespace {

// A copy of m with its translation row cleared.
VtCoordSystem rotationOf(const VtCoordSystem& m) {
  VtCoordSystem r = m;
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
  return r;
}

}  // namespace

bool VagDrawable::isPickable() const { return false; }

void VagDrawable::attachTo(VagAnim* anim, VagBody* body) {
  attachedAnim = anim;
  attachedBodyId = body ? bodyIdOf(body) : -1;
}

void VagDrawable::detach() {
  attachedAnim = nullptr;
  attachedBodyId = -1;
}

VagBody* VagDrawable::attachedBody() const {
  if (!attachedAnim || attachedBodyId == -1) return nullptr;
  return modelBodyOf(attachedAnim, attachedBodyId);
}

void VagDrawable::composeAttachmentTransform(VtCoordSystem& out, const AttachmentPoses& poses,
                                             int attachMode) {
  out = VtCoordSystem::identity;
  // On the same body the two world rotations would cancel, so they are skipped, but mode 1 still
  // takes out the local rotation below.
  if (poses.sameBody) {
    if (attachMode == 2) return;
  } else {
    if (poses.body) {
      VtCoordSystem inverse;
      inverse.setAffineInverse(rotationOf(*poses.body));
      VtCoordSystemMultiply(out, inverse, out);
    }
    if (poses.reference) VtCoordSystemMultiply(out, rotationOf(*poses.reference), out);
  }
  if (poses.reference && attachMode == 1 && poses.referenceLocal) {
    VtCoordSystem inverse;
    inverse.setAffineInverse(rotationOf(*poses.referenceLocal));
    VtCoordSystemMultiply(out, inverse, out);
  }
}

void VagDrawable::attachmentTransform(VtCoordSystem& out) {
  VagBody* body = attachedBodyId != -1 ? attachedBody() : nullptr;
  AttachmentPoses poses;
  poses.body = body ? poseWorldOf(body) : nullptr;
  poses.reference = referenceBody ? poseWorldOf(referenceBody) : nullptr;
  // Two null bodies also count as the same, and with no reference pose the result is then the
  // identity in every mode.
  poses.sameBody = body == referenceBody;
  VtCoordSystem local;
  if (referenceBody && attachMode == 1 && attachedAnim &&
      referenceLocalOf(attachedAnim, referenceBody, local))
    poses.referenceLocal = &local;
  composeAttachmentTransform(out, poses, attachMode);
}
