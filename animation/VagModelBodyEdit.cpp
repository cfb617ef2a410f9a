// Model-level body edits: bones made from the body hierarchy and moving a
// body under another parent.
#include <cmath>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagBone.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "interchange/VaAMCData.h"
#include "interchange/VaASFScaling.h"
#include "model/VaMaterial.h"
#include "model/VaModelPose.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaLocalCoordSystem.h"
#include "motion/VaMotion.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Hands the body one bone running between two points in the body's own coordinates. The last
// rebuild() comes after both ends are set, so the bone is added with its final geometry.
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

// Replaces the body's bones by a small fan derived from the rest offsets of its direct children.
// Body 0 gets none, and a null material leaves the existing bones alone, which scaleJoints relies
// on when the model has no bone material.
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
    // The hub of the fan is the average child offset. Children at (2,0,0) and (4,0,0) give the
    // mean (3,0,0) and three bones: origin to 3, 3 to 2 and 3 to 4.
    const VtPoint mean = sum / float(count);
    addMadeBone(*this, material, VtPoint(0, 0, 0), mean);
    // With one child the mean is that child's offset, so the first bone already reaches it.
    if (count == 1) return;
    for (const VagBody* c : children) {
      if (!c || c->parentId() != id()) continue;
      const VtPoint o = c->restLocal.getTranslation();
      const double dx = double(o.x) - mean.x, dy = double(o.y) - mean.y, dz = double(o.z) - mean.z;
      // A child sitting on the mean would get a bone of no length, so it is skipped. With children
      // at x = 1, 2 and 3 the middle one needs no bone of its own.
      if (std::sqrt(dx * dx + dy * dy + dz * dz) > 1e-5) addMadeBone(*this, material, mean, o);
    }
    return;
  }
  // A leaf has no child to point at, so its bone starts and ends at the origin. A leaf that
  // already has exactly one bone keeps it.
  if (boneForLeaf && bones.count() != 1) {
    clearBones();
    addMadeBone(*this, material, VtPoint(0, 0, 0), VtPoint(0, 0, 0));
  }
}

// Accumulates rest transforms and body scales from this body up to, but not including, body 0;
// body 0 itself yields the identity. The walk follows parentBody, so the result depends on the
// links at the moment of the call.
VtCoordSystem VagBody::modelSpaceTransform() const {
  VtCoordSystem out;
  for (const VagBody* b = this; b && b->id() != 0; b = b->parentBody) {
    VtCoordSystem own = b->restLocal;
    own.preScale(b->scaleFactor, b->scaleFactor, b->scaleFactor);
    VtCoordSystem next;
    // The body's own transform is the first factor and each ancestor's is multiplied on behind it,
    // so a point passes through the innermost body first.
    VtCoordSystemMultiply(next, out, own);
    out = next;
  }
  out.m[3][3] = 1;
  return out;
}

// Walks the hierarchy by scanning the whole body table for entries whose parent id matches, then
// recursing.
void VagGraphicModel::makeBonesBelow(int parentId, VagMaterial* material, bool boneForLeaf) {
  if (!material) return;
  for (int i = 1; i < bodies.count(); ++i) {
    VagBody* b = bodies[i];
    if (!b || b->id() == 0 || b->parentId() != parentId) continue;
    b->makeBones(material, boneForLeaf);
    // The table index is passed on as the parent id, so entry i has to be the body with id i. The
    // recursion ends because parent ids form a tree.
    makeBonesBelow(i, material, boneForLeaf);
  }
}

// A negative materialId asks for a new bone material, numbered one above the highest in use;
// added, which may be null, reports whether that happened. An id without a material makes no
// bones, since makeBonesBelow returns on null.
void VagGraphicModel::makeSkeletonBones(int materialId, bool boneForLeaf, bool* added) {
  if (added) *added = false;
  int id = materialId;
  if (id < 0) {
    VaMaterial bone;
    bone.setBoneMaterial(maxMaterialId() + 1);
    id = addMaterial(bone);
    if (added) *added = true;
  }
  makeBonesBelow(0, material(id), boneForLeaf);
}

// Relinks a body, with everything below it, under another parent. Body 0 cannot be moved but can
// be the new parent. Without keepPlacement restLocal is unchanged, so the body keeps its offset
// and shifts with the new parent. Both checks come before the first change, so a refused move
// alters nothing.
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
    inverse.setGeneralAffineInverse(newParent->modelSpaceTransform());
    // This has to precede the relinking, because modelSpaceTransform still needs the old parent
    // chain. With plain translations and unit scales, a body at model x = 5 moved under a parent
    // at x = 2 gets the local offset 3.
    VtCoordSystemMultiply(b->restLocal, b->modelSpaceTransform(), inverse);
    b->drawMatrix = b->restLocal;
    b->updateRestWorld();
  }
  // Taken before storedParentId is overwritten, since the flex weights below are looked up by the
  // old parent and body pair. A body with no linked parent falls back on its stored id.
  const int oldParentId = oldParent ? oldParent->id() : b->storedParentId;
  if (oldParent) oldParent->removeChildrenWithId(id);
  b->parentBody = newParent;
  b->model = newParent->model;
  // Repeated after the relinking even if it ran above, because the rest world transform now
  // depends on the new parent.
  b->updateRestWorld();
  b->storedParentId = newParent->id();
  newParent->children.append(b);
  moveFlexWeights(oldParentId, id, newParent->id(), id);
  return true;
}

namespace {

// Both bodies' elements reclassified and their render data rebuilt in one
// deferring batch, so no render element keeps a deleted element.
void refresh(VagBody& a, VagBody* b) {
  VagBodyUpdateBatch batch(true);
  for (VagBody* body : {&a, b}) {
    if (!body) continue;
    body->classifyElements(&batch);
    body->update(&batch);
  }
  batch.setDeferred(false);
}

// The matrix from one body's rest coordinates to another's: out to model space, then back through
// the inverse of the target's transform.
VtCoordSystem between(const VagBody& from, const VagBody& to) {
  VtCoordSystem inverse, out;
  inverse.setGeneralAffineInverse(to.modelSpaceTransform());
  VtCoordSystemMultiply(out, from.modelSpaceTransform(), inverse);
  return out;
}

}  // namespace

// Moves one element by copying it into the target and then removing the original, so a copy that
// fails leaves the element here. After success the caller's element pointer must not be used
// again.
bool VagBody::moveElementTo(Vag_BodyElement* element, VagBody& target) {
  if (!element) return false;
  if (id() == 0) {
    VtReportError("Elements of body 0 cannot be moved.");
    return false;
  }
  // The copy is placed through this matrix so that the element keeps its position in model space
  // although its vertices change body.
  const VtCoordSystem m = between(*this, target);
  Vag_BodyElement* copy = target.copyElement(*element, id(), parentId(), &m);
  if (!copy) {
    VtReportError("An element of body %d cannot be moved to body %d.", id(), target.id());
    return false;
  }
  removeElement(element);
  target.finishVertices();
  refresh(*this, &target);
  return true;
}

// Empties one body into another: vertices are transformed, elements copied across one by one, then
// both bodies cleaned up and refreshed. The merged body itself stays in the model, holding
// whatever could not be copied.
bool VagGraphicModel::mergeBody(int id, int targetId, const VtCoordSystem& matrix, bool effectsOfTarget) {
  VagBody* merged = id > 0 ? body(id) : nullptr;
  VagBody* target = body(targetId);
  if (!merged || !target || merged == target) {
    VtReportError("Body %d cannot be merged into body %d.", id, targetId);
    return false;
  }
  for (VagVertex* v : merged->vertices)
    if (v) static_cast<VtPoint&>(*v) *= matrix;
  const int owner = effectsOfTarget ? target->id() : merged->id();
  int kept = 0;
  // The index advances only when the current entry stays, because a removal brings the next
  // element into its place. With A, B, C and an uncopyable B: A goes at 0, B stays and i becomes
  // 1, C goes at 1.
  for (int i = 0; i < merged->elements.count();) {
    Vag_BodyElement* e = merged->elements[i];
    if (!e) {
      ++i;
      continue;
    }
    // An element the target cannot copy stays; the next one is looked at.
    if (!target->copyElement(*e, owner, merged->parentId())) {
      ++kept;
      ++i;
      continue;
    }
    // Advancing after a failed removal keeps the loop from copying the same element endlessly.
    if (!merged->removeElement(e)) ++i;
  }
  if (kept > 0) VtReportWarning("%d element(s) of body %d could not be merged and stay in it.", kept, id);
  merged->purgeUnusedVertices();
  target->finishVertices();
  moveFlexWeights(target->parentId(), merged->id(), target->parentId(), target->id());
  // Coincident vertices are joined before the normals are computed, so the normals come from the
  // final vertices; the rest state is captured last, once positions and normals are settled.
  target->mergeCoincidentVertices();
  target->recomputeNormals();
  merged->recomputeNormals();
  refresh(*target, merged);
  target->captureRestState();
  merged->captureRestState();
  return true;
}

// Gives every element to the body with the strongest single weight on any of its vertices. The
// weights of a vertex not claimed by flex effects count for the body that holds the element.
void VagGraphicModel::assignElementsByWeight() {
  for (VagBody* b : bodies) {
    if (!b || b->id() == 0) continue;
    b->finishVertices();
    // Runs backwards because moveElementTo takes elements out of this list; the bounds test covers
    // a list that shrank by more than one.
    for (int i = b->elements.count() - 1; i >= 0; --i) {
      Vag_BodyElement* e = i < b->elements.count() ? b->elements[i] : nullptr;
      if (!e) continue;
      int count = 0;
      VagVertex** vs = e->vertexPointers(count);
      if (!vs || count == 0) continue;
      int bestId = -1;
      float best = 0;
      for (int k = 0; k < count; ++k) {
        float sum = 0;
        for (const Vag_VertexEffect* effect : vs[k]->effects) {
          int other = -1;
          float w = 0;
          if (auto* f = dynamic_cast<const VagVertexFlexEffect*>(effect)) {
            other = b->parentId();
            w = f->weight;
          } else if (auto* f2 = dynamic_cast<const VagVertexFlex2Effect*>(effect)) {
            other = f2->bodyId;
            w = f2->weight;
          } else {
            continue;
          }
          if (other == -1) continue;
          sum += w;
          // Strictly greater, so the first body to reach a weight wins a tie. With parent weights
          // 0.3 and 0.8 on two vertices, best goes 0.3, then 0.7 for the own remainder, then 0.8,
          // and the element moves to the parent.
          if (w > best) {
            best = w;
            bestId = other;
          }
        }
        if (1 - sum > best) {
          best = 1 - sum;
          bestId = b->id();
        }
      }
      VagBody* to = bestId != -1 && bestId != b->id() ? body(bestId) : nullptr;
      if (to) b->moveElementTo(e, *to);
    }
    b->purgeUnusedVertices();
  }
  // A second pass, since a body may receive elements after its own turn in the loop above.
  for (VagBody* b : bodies)
    if (b && b->id() != 0) {
      b->finishVertices();
      b->mergeCoincidentVertices();
    }
}

// Poses the model with a one-frame motion and makes the deformed shape the new rest state. The
// mapping is copied because the animation takes a non-const pointer.
void VagGraphicModel::deformToFrame(const VaGraphicMapping& mapping, const VaFrame& frame) {
  VaGraphicMapping copy(mapping);
  VaMotion motion;
  motion.appendFrame(frame);
  {
    // The inner scope destroys the animation before the rest states are captured, and while the
    // mapping and motion it points to still exist.
    VagAnim anim(this, &copy, &motion, nullptr);
    anim.setMotion(&motion);
    anim.poseAndDeformAll(motion.frameAt(0));
  }
  for (VagBody* b : bodies)
    if (b && b->id() != 0) b->captureRestState();
}

void VagGraphicModel::bakeFrame(const VaGraphicMapping& mapping, const VaFrame& frame) {
  // Deforming comes first, because baking overwrites the rest transforms the pose is applied to.
  deformToFrame(mapping, frame);
  if (VagBody* root = body(0)) root->bakeFramePose(mapping, frame);
}

void VagBody::bakeFramePose(const VaGraphicMapping& mapping, const VaFrame& frame) {
  if (const VaUnlockedBodyMap* map = mapping.bodyMap(id())) {
    VtCoordSystem local, rest;
    VaComputeLocalCoordSystem(local, frame, *map);
    // The frame's local transform is put in front of the old rest transform. A body without a map
    // keeps its rest transform, but its children are still visited.
    VtCoordSystemMultiply(rest, local, restLocal);
    restLocal = rest;
    drawMatrix = rest;
    updateRestWorld();
  }
  for (VagBody* c : children)
    if (c) c->bakeFramePose(mapping, frame);
}

// ---- Scaling bodies and joints ----

void VagBody::transformVertices(const VtCoordSystem& m) {
  for (VagVertex* v : vertices)
    if (v) static_cast<VtPoint&>(*v) *= m;
  captureRestState();
}

// Applies the same matrix in each descendant's own coordinates, not in those of this body; joint
// offsets are left to scaleDescendantJoints.
void VagBody::transformDescendantVertices(const VtCoordSystem& m) {
  for (VagBody* c : children) {
    if (!c) continue;
    c->transformVertices(m);
    c->update();
    c->transformDescendantVertices(m);
  }
}

// The first material of that name decides; -1 means there is none.
int VagGraphicModel::materialIdByName(const VtStr& name) const {
  VtList<VagMaterial*> found;
  materialsNamed(name, found);
  return found.count() > 0 ? (*found.at(0))->id : -1;
}

// Scales the body's bones and the offsets of its direct children, not its own offset or vertices.
// By factor 2 a child at (0,3,0) moves to (0,6,0).
void VagGraphicModel::scaleJoints(VagBody* b, float x, float y, float z) {
  if (!b) return;
  for (VagBone& bone : b->bones) {
    bone.start = VtPoint(bone.start.x * x, bone.start.y * y, bone.start.z * z);
    bone.end = VtPoint(bone.end.x * x, bone.end.y * y, bone.end.z * z);
    bone.rebuild();
  }
  for (VagBody* c : b->children) {
    if (!c) continue;
    const VtPoint t = c->restLocal.getTranslation();
    c->restLocal.setTranslation(VtPoint(t.x * x, t.y * y, t.z * z));
    c->drawMatrix = c->restLocal;
    c->updateRestWorld();
    c->update();
    c->recomputeNormals();
    c->captureRestState();
  }
  // Bones are remade where children define them or none exist; a leaf keeps its scaled bones. If
  // neither material name is found, makeBones does nothing and the scaled bones remain.
  if (!b->children.isEmpty() || b->bones.isEmpty()) {
    int id = materialIdByName(VaBoneMaterialName());
    if (id == -1) id = materialIdByName(VtStr("Bone_material"));
    b->makeBones(id == -1 ? nullptr : material(id), true);
  }
}

void VagGraphicModel::transformBody(VagBody* b, const VtCoordSystem& m, bool verticesOnly, float factor) {
  if (!b) return;
  b->transformVertices(m);
  if (!verticesOnly) scaleJoints(b, factor, factor, factor);
  b->update();
}

namespace {

VtCoordSystem uniformScale(float f) {
  VtCoordSystem m;
  m.m[0][0] = m.m[1][1] = m.m[2][2] = f;
  return m;
}

}  // namespace

void VagGraphicModel::scaleBody(VagBody* b, bool verticesOnly, float factor) {
  if (factor == 1) return;
  transformBody(b, uniformScale(factor), verticesOnly, factor);
}

// Leaves out the body itself, whose joints transformBody has already scaled. Each offset is scaled
// through its parent, so in scaleBodyTree none is scaled twice and the top body's own offset
// stays.
void VagGraphicModel::scaleDescendantJoints(VagBody* b, float x, float y, float z) {
  if (!b) return;
  for (VagBody* c : b->children) {
    if (!c) continue;
    scaleJoints(c, x, y, z);
    scaleDescendantJoints(c, x, y, z);
  }
}

void VagGraphicModel::scaleBodyTree(VagBody* b, bool verticesOnly, float factor) {
  if (factor == 1 || !b) return;
  const VtCoordSystem m = uniformScale(factor);
  transformBody(b, m, verticesOnly, factor);
  b->transformDescendantVertices(m);
  if (!verticesOnly) scaleDescendantJoints(b, factor, factor, factor);
}

// ---- Masses and asf-scale sections ----

void VagGraphicModel::variableMasses(VtDArray<float>& weights, const VaGraphicMapping& mapping) {
  VtDArray<VaBodyMass> masses;
  for (VagBody* b : bodies) {
    if (!b || b->id() == 0) continue;
    float mass = 1;
    if (!b->elements.isEmpty() || !b->bones.isEmpty()) {
      float x0, x1, y0, y1, z0, z1;
      b->boundsWithBones(x0, x1, y0, y1, z0, z1, 0.15f, 4);
      mass = (x1 - x0) * (y1 - y0) * (z1 - z0);
    }
    VaBodyMass m;
    m.bodyId = b->id();
    m.mass = mass;
    masses.append(m);
  }
  if (VagBody* root = body(0)) VagAccumulateMasses(*root, masses);
  VaSysVarMasses(weights, masses, mapping);
}

namespace {

const char* const kStrayBody = "stray_element_body";

bool isStray(const VagBody* b) { return b->bodyName == VtStr(kStrayBody); }

void setScale(VagBody* b, float s) {
  b->scaleFactor = s;
  b->updateRestWorld();
}

}  // namespace

// Sets the scales of the top-level bodies and tells whether any ends up different. All are first
// reset to 1, so a body no section covers loses its old scale.
bool VagGraphicModel::applyAsfScales(const VtDArray<VaAMCASFScale>& sections) {
  VagBody* top = body(0);
  if (!top) return false;
  std::vector<float> remembered;
  for (VagBody* r : top->children) {
    // Null children get an entry too, keeping the indices in step with the comparison at the end.
    remembered.push_back(r ? r->scaleFactor : 1.0f);
    if (r && r->scaleFactor != 1) setScale(r, 1);
  }
  std::vector<VtStr> named;
  for (const VaAMCASFScale& s : sections) {
    // Written as a negation so that a NaN factor is rejected along with zero and negative ones.
    if (s.root.isNull() || !(s.factor > 0)) continue;
    for (VagBody* r : top->children)
      if (r && !isStray(r) && r->bodyName == s.root) {
        setScale(r, s.factor);
        named.push_back(r->bodyName);
        break;
      }
  }
  // The section without a root is applied after the named ones and skips their bodies, whatever
  // the order in the list. A common 0.5 and a 2 for one root give that root 2 and the others 0.5.
  for (const VaAMCASFScale& s : sections) {
    if (!s.root.isNull() || !(s.factor > 0)) continue;
    for (VagBody* r : top->children) {
      if (!r || isStray(r)) continue;
      bool isNamed = false;
      for (const VtStr& n : named) isNamed |= n == r->bodyName;
      if (!isNamed) setScale(r, s.factor);
    }
    // Further sections without a root are ignored.
    break;
  }
  bool changed = false;
  for (int i = 0; i < top->children.count(); ++i)
    if (top->children[i] && std::fabs(top->children[i]->scaleFactor - remembered[size_t(i)]) > 1e-4f)
      changed = true;
  return changed;
}

// Returns true when a table was installed or an old one cleared, without comparing the new table
// with the old.
bool VagGraphicModel::applyAsfScaling(const VtDArray<VaAMCASFScale>& sections,
                                      const VaASFSkeleton& skeleton) {
  VaGraphicScaling scaling;
  VaComputeASFScaling(scaling, sections, skeleton);
  // The table itself: numScalings counts only the records a file held.
  bool any = !scaling.includes.isEmpty();
  for (const VaBodyScaling* s : scaling.scalings) any = any || s;
  if (any) {
    setBodyScalings(scaling);
    return true;
  }
  if (bodyScaling) {
    clearBodyScalings();
    return true;
  }
  return false;
}

// The reverse of applyAsfScales: one section per top-level body, or a single one without a root
// when all factors are equal. Expects an empty list, since collapsing clears it.
void VagGraphicModel::makeAsfScales(VtDArray<VaAMCASFScale>& out) const {
  const VagBody* top = body(0);
  if (!top) return;
  bool allEqual = true, seen = false;
  float previous = 0;
  for (const VagBody* r : top->children) {
    if (!r || isStray(r)) continue;
    VaAMCASFScale s;
    s.factor = r->scaleFactor;
    s.root = r->bodyName;
    out.append(s);
    if (seen && r->scaleFactor != previous) allEqual = false;
    previous = r->scaleFactor;
    seen = true;
  }
  if (seen && allEqual) {
    out.clear();
    VaAMCASFScale common;
    common.factor = previous;
    out.append(common);
  }
}
