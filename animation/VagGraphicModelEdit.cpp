// Editing the drawable model's body tree: adding, inserting, removing and
// renumbering bodies, with the vertex effects and muscles that name bodies
// by id following the change. Ids come from callers, and the table owns
// its bodies: a taken slot is never overwritten.
#include "animation/VagBody.h"
#include "animation/VagBone.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagVertex.h"
#include "model/VaLine.h"
#include "motion/VaGraphicScaling.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Edits the table and the tree together: ids and bodies are checked first, then slots and parent
// links change, then the effects and muscles that refer to bodies by id are brought into line. The
// second half scales the rest shape. setBodyScalings undoes the previous scaling, saves the shape
// and an undo record, and applies the new factors; clearBodyScalings restores the saved shape, or
// applies the undo record when the model no longer matches it.
bool freeIdFor(const VagGraphicModel& model, int id) {
  if (id < 1 || id > VagGraphicModel::kMaxBodyId) {
    VtReportError("Body id %d is outside 1 to %d.", id, VagGraphicModel::kMaxBodyId);
    return false;
  }
  if (model.body(id)) {
    VtReportError("Body id %d is already taken.", id);
    return false;
  }
  return true;
}

// The body in the table at the given body's id, or an error.
VagBody* tableBody(const VagGraphicModel& model, const VagBody* body) {
  // Looks the body up by id and goes on with the table's own entry, so the edit acts on this model
  // whatever object was passed.
  VagBody* b = body ? model.body(body->id()) : nullptr;
  if (!b) VtReportError("There is no body %d in the model.", body ? body->id() : -1);
  return b;
}

// Sets both directions of the link, but does not take the child out of a former parent's list.
// Callers do that first, or the child would be listed under two parents.
void linkUnder(VagBody* child, VagBody* parent) {
  child->model = parent->model;
  child->parentBody = parent;
  child->updateRestWorld();
  child->storedParentId = parent->id();
  parent->children.append(child);
}

void trimTable(VtDArray<VagBody*>& bodies) {
  int n = bodies.count();
  while (n > 0 && !bodies[n - 1]) --n;
  bodies.setCount(n);
}

}  // namespace

VagBody* VagGraphicModel::addBody(VagBody* parentGiven, int newId) {
  VagBody* parent = tableBody(*this, parentGiven);
  if (!parent || !freeIdFor(*this, newId)) return nullptr;
  auto* body = new VagBody;
  body->bodyId = newId;
  body->axesMaterials = primaryMaterials.count() ? primaryMaterials.items() : nullptr;
  if (newId >= bodies.count()) bodies.setCount(newId + 1, nullptr);
  bodies[newId] = body;
  linkUnder(body, parent);
  ++bodyCount;
  return body;
}

VagBody* VagGraphicModel::insertParent(VagBody* given, int newId) {
  VagBody* body = tableBody(*this, given);
  if (!body) return nullptr;
  VagBody* oldParent = body->parentBody;
  if (!oldParent) {
    VtReportError("Body %d has no parent to insert a body under.", body->id());
    return nullptr;
  }
  // Checked before the body is detached, so a refused id leaves the tree unchanged. The same test
  // inside addBody then passes.
  if (!freeIdFor(*this, newId)) return nullptr;
  oldParent->removeChildrenWithId(body->id());
  VagBody* inserted = addBody(oldParent, newId);
  linkUnder(body, inserted);
  // The body keeps its id, so from and to are equal; what changes is the parent that its flex
  // weights refer to.
  moveFlexWeights(oldParent->id(), body->id(), inserted->id(), body->id());
  return inserted;
}

bool VagGraphicModel::removeBody(int id) {
  VagBody* body = id > 0 ? this->body(id) : nullptr;
  if (!body) {
    if (id == 0)
      VtReportError("Body 0 cannot be removed.");
    else
      VtReportError("There is no body %d in the model.", id);
    return false;
  }
  VagBody* parent = this->body(body->parentId());
  for (int i = 0; i < muscles.count();) {
    if (muscles[i] && muscles[i]->hasBody(id)) {
      delete muscles[i];
      muscles.removeAt(i);
    } else {
      ++i;
    }
  }
  for (int i = 0; i < bodies.count(); ++i) {
    VagBody* b = bodies[i];
    if (!b || b == body) continue;
    b->removeEffectsToward(id);
    if (b->parentId() == id && parent) {
      // Detached while the old parent still exists, because linkUnder adds the child to the new
      // list without touching the old one.
      body->removeChildrenWithId(b->id());
      linkUnder(b, parent);
    }
  }
  if (parent) parent->removeChildrenWithId(id);
  // Without a parent to take them the children are let go, never left
  // pointing at the deleted body.
  while (body->children.count() > 0) body->removeChildrenWithId(body->children[0]->id());
  bodies[id] = nullptr;
  trimTable(bodies);
  delete body;
  --bodyCount;
  return true;
}

bool VagGraphicModel::renumberBody(int oldId, int newId) {
  VagBody* body = oldId > 0 ? this->body(oldId) : nullptr;
  if (!body) {
    if (oldId == 0)
      VtReportError("Body 0 cannot be renumbered.");
    else
      VtReportError("There is no body %d in the model.", oldId);
    return false;
  }
  if (!freeIdFor(*this, newId)) return false;
  // The children's parentBody pointers stay valid, since the object is the same; the stored number
  // is what has to follow.
  for (VagBody* b : bodies)
    if (b && b->storedParentId == oldId) b->storedParentId = newId;
  if (newId >= bodies.count()) bodies.setCount(newId + 1, nullptr);
  body->bodyId = newId;
  bodies[oldId] = nullptr;
  bodies[newId] = body;
  trimTable(bodies);
  // Must come after bodyId has changed, because moveFlexWeights finds the renumbered body by its
  // new id.
  moveFlexWeights(body->parentId(), oldId, body->parentId(), newId);
  for (VaMuscle* m : muscles)
    if (m && m->hasBody(oldId)) m->renameBody(oldId, newId);
  return true;
}

// A flex effect holds no body id and means the parent of its body, so the parent before and after
// is passed along. It differs just for the body toId; elsewhere the parent is the same on both
// sides and references to fromId become toId.
void VagGraphicModel::moveFlexWeights(int flexBodyBefore, int fromId, int flexBodyAfter, int toId) {
  for (VagBody* b : bodies) {
    if (!b || b->id() == 0) continue;
    if (b->id() == toId)
      b->retargetVertexEffects(flexBodyBefore, fromId, flexBodyAfter, toId);
    else
      b->retargetVertexEffects(b->parentId(), fromId, b->parentId(), toId);
  }
}

// ---- Body scalings ----

namespace {

const VaBodyScaling* scalingOf(const VaGraphicScaling& s, int id) {
  return id >= 0 && id < s.scalings.count() ? s.scalings[id] : nullptr;
}

VtCoordSystem inverseOf(const VtCoordSystem& m) {
  VtCoordSystem out;
  out.setGeneralAffineInverse(m);
  return out;
}

VtPoint through(const VtPoint& p, const VtCoordSystem& m) {
  VtPoint out = p;
  out *= m;
  return out;
}

}  // namespace

void VagGraphicModel::applyBodyScalings(const VaGraphicScaling& scaling) {
  const int n = bodies.count();
  if (n == 0 || !bodies[0]) return;
  for (VagBody* b : bodies)
    if (b) b->resetAllEffectVertices();
  VtDArray<VtCoordSystem> before(n);
  VagWorldMatrices(before, *bodies[0]);
  for (int i = 1; i < n; ++i) {
    VagBody* b = bodies[i];
    const VaBodyScaling* s = scalingOf(scaling, i);
    if (!b || !s) continue;
    // The correction replaces the translation and is not added to it. World matrices are therefore
    // taken both before and after this loop.
    b->restLocal.setTranslation(s->otoCorrection);
    b->drawMatrix = b->restLocal;
    b->updateRestWorld();
  }
  VtDArray<VtCoordSystem> after(n);
  VagWorldMatrices(after, *bodies[0]);
  VtDArray<VtCoordSystem> scale(n);
  for (int i = 1; i < n; ++i)
    if (const VaBodyScaling* s = scalingOf(scaling, i)) s->transform(scale[i]);

  for (int i = 1; i < n; ++i) {
    VagBody* b = bodies[i];
    if (!b) continue;
    for (VagBone& bone : b->bones) {
      bone.start = through(bone.start, scale[i]);
      bone.end = through(bone.end, scale[i]);
      bone.rebuild();
    }
    const VtCoordSystem toWorld = before[i], fromWorld = inverseOf(after[i]);
    for (VagVertex* v : b->vertices) {
      if (!v) continue;
      const VtPoint p0 = *v;
      const VtPoint scaled = through(p0, scale[i]);
      VtPoint p = scaled;
      // Each effect pulls the vertex toward where the other body's scaling would carry it. With
      // both bodies at the origin, own factor 1, the other's 2, x = 3 and weight 0.25, q is 6 and
      // the result 3 + 0.25 * (6 - 3) = 3.75. Offsets are measured from scaled, so the order of
      // effects does not matter.
      for (const Vag_VertexEffect* e : v->effects) {
        int other = -1;
        float w = 0;
        if (auto* f = dynamic_cast<const VagVertexFlexEffect*>(e)) {
          other = b->parentId();
          w = f->weight;
        } else if (auto* f2 = dynamic_cast<const VagVertexFlex2Effect*>(e)) {
          other = f2->bodyId;
          w = f2->weight;
        }
        if (other < 0 || other >= n) continue;
        VtPoint q = through(p0, toWorld);
        q = through(q, inverseOf(before[other]));
        q = through(q, scale[other]);
        q = through(q, after[other]);
        q = through(q, fromWorld);
        p += w * (q - scaled);
      }
      static_cast<VtPoint&>(*v) = p;
    }
  }
  for (VagBody* b : bodies)
    if (b) b->captureRestState();
  VagBodyUpdateBatch batch(true);
  prepareBodies(&batch);
  batch.setDeferred(false);
}

void VagGraphicModel::copyBodyScalings(const VaGraphicScaling& given, VaGraphicScaling& undo) const {
  for (int i = bodies.count() - 1; i >= 1; --i) {
    const VaBodyScaling* s = scalingOf(given, i);
    if (!bodies[i] || !s) continue;
    VaBodyScaling record(*s);
    // A factor of 0 is never divided by: its undo leaves the axis alone.
    for (int axis = 0; axis < 3; ++axis) record.scale[axis] = s->scale[axis] == 0 ? 1 : 1 / s->scale[axis];
    // Read from the present placement, so the record must be made before applyBodyScalings moves
    // the bodies.
    record.otoCorrection = bodies[i]->restLocal.getTranslation();
    undo.addBodyScaling(record);
  }
}

// Clearing first keeps scalings from piling up: a factor of 2 followed by 3 gives 3, not 6. The
// argument must not be the model's own bodyScaling, which is deleted before the argument is read.
void VagGraphicModel::setBodyScalings(const VaGraphicScaling& scaling) {
  clearBodyScalings();
  unscaledShape.clear();
  unscaledShape.resize(bodies.count());
  for (int i = 0; i < bodies.count(); ++i) {
    VagBody* b = bodies[i];
    if (!b) continue;
    b->resetAllEffectVertices();
    UnscaledBody& u = unscaledShape[i];
    u.restLocal = b->restLocal;
    // A null vertex is saved as a placeholder point, so saved and live vertices share their
    // indices.
    for (VagVertex* v : b->vertices) u.vertices.append(v ? static_cast<const VtPoint&>(*v) : VtPoint());
    for (const VagBone& bone : b->bones) u.bones.append(bone);
  }
  bodyScaling = new VaGraphicScaling;
  copyBodyScalings(scaling, *bodyScaling);
  applyBodyScalings(scaling);
}

bool VagGraphicModel::_restoreUnscaledShape() {
  // All counts are compared before anything is written, so a false result leaves the model
  // untouched for the fallback in clearBodyScalings.
  if (unscaledShape.count() != bodies.count()) return false;
  for (int i = 0; i < bodies.count(); ++i) {
    const VagBody* b = bodies[i];
    const UnscaledBody& u = unscaledShape[i];
    if (b && (u.vertices.count() != b->vertices.count() || u.bones.count() != b->bones.count())) return false;
  }
  for (int i = 0; i < bodies.count(); ++i) {
    VagBody* b = bodies[i];
    if (!b) continue;
    b->resetAllEffectVertices();
    const UnscaledBody& u = unscaledShape[i];
    if (i > 0) {
      b->restLocal = u.restLocal;
      b->drawMatrix = b->restLocal;
      b->updateRestWorld();
    }
    for (int k = 0; k < b->vertices.count(); ++k)
      if (VagVertex* v = b->vertices[k]) static_cast<VtPoint&>(*v) = u.vertices[k];
    for (int k = 0; k < b->bones.count(); ++k) {
      b->bones[k] = u.bones[k];
      b->bones[k].rebuild();
    }
  }
  for (VagBody* b : bodies)
    if (b) b->captureRestState();
  VagBodyUpdateBatch batch(true);
  prepareBodies(&batch);
  batch.setDeferred(false);
  return true;
}

void VagGraphicModel::clearBodyScalings() {
  if (!bodyScaling) return;
  // The saved shape when the model still has it; a model edited since falls
  // back on the reciprocal record.
  if (!_restoreUnscaledShape()) applyBodyScalings(*bodyScaling);
  unscaledShape.clear();
  delete bodyScaling;
  bodyScaling = nullptr;
}
