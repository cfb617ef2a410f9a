// Model-level body edits: bones made from the body hierarchy and moving a
// body under another parent.
#include <cmath>

#include "drawing/VagBody.h"
#include "drawing/VagBone.h"
#include "drawing/VagGraphicModel.h"
#include "model/VaMaterial.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

void addMadeBone(VagBody& body, VagMaterial* material, const VtPoint& from, const VtPoint& to) {
  VagBone bone;
  bone.material = material;
  bone.start = from;
  bone.rebuild();
  bone.end = to;
  bone.rebuild();
  body.addBone(bone);
}

}  // namespace

// Rebuilds the bones from the children's rest origins: one from this body's origin to their mean,
// then one from the mean to each child. Children at x = 2 and x = 4 give bones 0 to 3, 3 to 2 and
// 3 to 4. The root and a null material change nothing.
void VagBody::makeBones(VagMaterial* material, bool boneForLeaf) {
  if (!material || id() == 0) return;
  int count = 0;
  VtPoint sum(0, 0, 0);
  for (const VagBody* c : children)
    if (c && c->parentId() == id()) {
      sum += c->restLocal.getTranslation();
      ++count;
    }
  if (count > 0) {
    clearBones();
    const VtPoint mean = sum / float(count);
    addMadeBone(*this, material, VtPoint(0, 0, 0), mean);
    // With one child the mean is the child's origin, so the first bone already reaches it.
    if (count == 1) return;
    for (const VagBody* c : children) {
      if (!c || c->parentId() != id()) continue;
      const VtPoint o = c->restLocal.getTranslation();
      const double dx = double(o.x) - mean.x, dy = double(o.y) - mean.y, dz = double(o.z) - mean.z;
      // A child lying at the mean gets no bone, which would have no length.
      if (std::sqrt(dx * dx + dy * dy + dz * dz) > 1e-5) addMadeBone(*this, material, mean, o);
    }
    return;
  }
  // A leaf that already has exactly one bone keeps it; otherwise its bones give way to a single
  // zero-length one at its origin.
  if (boneForLeaf && bones.count() != 1) {
    clearBones();
    addMadeBone(*this, material, VtPoint(0, 0, 0), VtPoint(0, 0, 0));
  }
}

// Multiplies the scaled rest transforms from this body up through its parents. The loop stops at
// body 0, so the root's own transform is left out.
VtCoordSystem VagBody::modelSpaceTransform() const {
  VtCoordSystem out;
  for (const VagBody* b = this; b && b->id() != 0; b = b->parentBody) {
    VtCoordSystem own = b->restLocal;
    own.preScale(b->scaleFactor, b->scaleFactor, b->scaleFactor);
    VtCoordSystem next;
    VtCoordSystemMultiply(next, out, own);
    out = next;
  }
  out.m[3][3] = 1;
  return out;
}

void VagGraphicModel::makeBonesBelow(int parentId, VagMaterial* material, bool boneForLeaf) {
  if (!material) return;
  // Each level scans the whole table for bodies naming parentId as their parent, then recurses
  // with the index of each one found.
  for (int i = 1; i < bodies.count(); ++i) {
    VagBody* b = bodies[i];
    if (!b || b->id() == 0 || b->parentId() != parentId) continue;
    b->makeBones(material, boneForLeaf);
    makeBonesBelow(i, material, boneForLeaf);
  }
}

void VagGraphicModel::makeSkeletonBones(int materialId, bool boneForLeaf, bool* added) {
  if (added) *added = false;
  int id = materialId;
  // A negative id asks for a new bone material, numbered one above the highest in use; added tells
  // the caller that this happened.
  if (id < 0) {
    VaMaterial bone;
    bone.setBoneMaterial(maxMaterialId() + 1);
    id = addMaterial(bone);
    if (added) *added = true;
  }
  makeBonesBelow(0, material(id), boneForLeaf);
}

bool VagGraphicModel::reparentBody(int id, int newParentId, bool keepPlacement) {
  VagBody* b = id > 0 ? body(id) : nullptr;
  VagBody* newParent = body(newParentId);
  if (!b || !newParent) {
    VtReportError("Body %d cannot be moved under body %d: one of them is not in the model.", id, newParentId);
    return false;
  }
  // A parent below the body itself would close the tree into a cycle.
  for (const VagBody* p = newParent; p; p = p->parentBody)
    if (p == b) {
      VtReportError("Body %d cannot be moved under itself or one of its descendants.", id);
      return false;
    }
  VagBody* oldParent = b->parentBody;
  if (keepPlacement) {
    // The affine inverse: the parent's model-space transform may carry a
    // body scale, which a rigid inverse would get wrong.
    VtCoordSystem inverse;
    // Has to run before b is relinked, because modelSpaceTransform climbs the current parentBody
    // chain. Without scales, a body at x = 5 moved under a parent at x = 2 gets a rest translation
    // of 3.
    inverse.setGeneralAffineInverse(newParent->modelSpaceTransform());
    VtCoordSystemMultiply(b->restLocal, b->modelSpaceTransform(), inverse);
    b->drawMatrix = b->restLocal;
    b->updateRestWorld();
  }
  // Saved before relinking, since moveFlexWeights needs the old parent's id at the end. The stored
  // id serves a body that has no parent pointer.
  const int oldParentId = oldParent ? oldParent->id() : b->storedParentId;
  // Removal precedes the append below, so moving a body under the parent it already has does not
  // list it twice.
  if (oldParent) oldParent->removeChildrenWithId(id);
  b->parentBody = newParent;
  b->model = newParent->model;
  b->updateRestWorld();
  b->storedParentId = newParent->id();
  newParent->children.append(b);
  moveFlexWeights(oldParentId, id, newParent->id(), id);
  return true;
}
