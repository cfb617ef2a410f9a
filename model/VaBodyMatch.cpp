/*
 * Pairs the bodies of two models whose rest poses and body maps agree, and carries a motion from
 * one model to another with different rest systems. Matching starts at body 0 and goes down child
 * by child, building a name map that reaches the caller only after a full match; where neither
 * model has an unlocked transform below a pair, it looks no deeper. Rebasing pairs bodies by id
 * instead. Its new mapping and new motion belong together, because the mapping refers to the
 * motion's variables by number.
 */
#include "model/VaBodyMatch.h"

#include <cmath>
#include <vector>

#include "model/VaGraphicModelData.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaLocalCoordSystem.h"
#include "motion/VaMotion.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtEuler.h"

namespace {

// Largest accepted difference per matrix element: 0.0005 passes and 0.002 does not.
constexpr float kRestTolerance = 0.001f;

// A map whose transforms are all locked counts as not driving, the same as no map.
bool drivesBody(const VaUnlockedBodyMap* map) {
  return map && (map->hasUnlockedTranslation() || map->hasUnlockedRotation());
}

const VaBody* bodyZero(const VaGraphicModelData& model) {
  return model.bodies.count() > 0 ? model.bodies[0] : nullptr;
}

// The id is used as the slot, so an empty slot and an id out of range, such as the default parent
// id -1, both give null.
const VaBody* bodyWithId(const VaGraphicModelData& model, int id) {
  return id >= 0 && id < model.bodies.count() ? model.bodies[id] : nullptr;
}

// G(x) of the rebasing: the global rest system with body 0 as the identity,
// the identity for a missing body.
VtCoordSystem globalOf(const VaGraphicModelData& model, int id) {
  const VaBody* body = bodyWithId(model, id);
  return body ? VaBodyGlobalCoordSystem(*body) : VtCoordSystem();
}

VtCoordSystem affineInverse(const VtCoordSystem& m) {
  VtCoordSystem out;
  out.setGeneralAffineInverse(m);
  return out;
}

// The body maps' operator== also asks for the same body id, which two
// models' matching bodies need not share: transforms pairwise and the
// attributes by name and type decide here.
bool sameTransforms(const VaUnlockedBodyMap& a, const VaUnlockedBodyMap& b) {
  // Order counts: the same transforms listed differently do not match.
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i)
    if (!(*a[i] == *b[i])) return false;
  return true;
}

// Exact, without kRestTolerance, and blind to the translation row.
bool rotationIsIdentity(const VtCoordSystem& m) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

}  // namespace

bool VaSameBodyRotation(const VaBodyObj& a, const VaBodyObj& b) {
  const VtCoordSystem& ca = a.coordSystem();
  const VtCoordSystem& cb = b.coordSystem();
  // The negated <= makes a NaN element fail the comparison; a plain > would let it pass.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!(std::fabs(ca.m[i][j] - cb.m[i][j]) <= kRestTolerance)) return false;
  return true;
}

// Row 3 of the matrix is the translation, relative to each body's own parent.
bool VaSameBodyTranslation(const VaBodyObj& a, const VaBodyObj& b) {
  const VtCoordSystem& ca = a.coordSystem();
  const VtCoordSystem& cb = b.coordSystem();
  for (int j = 0; j < 3; ++j)
    if (!(std::fabs(ca.m[3][j] - cb.m[3][j]) <= kRestTolerance)) return false;
  return true;
}

bool VaBodyMapsEquivalent(const VaGraphicMapping&, const VaGraphicMapping&, const VaUnlockedBodyMap& a,
                          const VaUnlockedBodyMap& b) {
  // Attributes are compared by position, so the same ones in another order do not match.
  if (a.attributes.count() != b.attributes.count()) return false;
  for (int i = 0; i < a.attributes.count(); ++i)
    if (a.attributes[i].name != b.attributes[i].name || a.attributes[i].type != b.attributes[i].type)
      return false;
  return true;
}

// The body itself is not examined, only what lies below it.
bool VaHasDrivenDescendant(const VaBodyObj& body, const VaGraphicMapping& mapping) {
  for (int i = 0; i < body.numChildren(); ++i) {
    const VaBodyObj* child = body.child(i);
    if (drivesBody(mapping.bodyMap(child->id())) || VaHasDrivenDescendant(*child, mapping)) return true;
  }
  return false;
}

// Stops at the first driven body on each path: with A undriven, B driven below it and C driven
// below B, only B is appended.
void VaCollectDrivenBodies(VtList<const VaBodyObj*>& out, const VaBodyObj& body,
                           const VaGraphicMapping& mapping) {
  for (int i = 0; i < body.numChildren(); ++i) {
    const VaBodyObj* child = body.child(i);
    if (drivesBody(mapping.bodyMap(child->id())))
      out.append(child);
    else
      VaCollectDrivenBodies(out, *child, mapping);
  }
}

void VaCollectDrivenBodiesFromRoot(VtList<const VaBodyObj*>& out, const VaGraphicModelData& model,
                                   const VaGraphicMapping& mapping) {
  // Body 0 itself is not appended, even when driven; a model without one leaves out unchanged.
  if (const VaBody* root = bodyZero(model)) VaCollectDrivenBodies(out, *root, mapping);
}

bool VaMatchChildBodies(const VaBodyObj& a, const VaBodyObj& b, const VaGraphicMapping& mappingA,
                        const VaGraphicMapping& mappingB, VaBodyNameMap& names,
                        bool allowDrivenTranslationOffsets) {
  // With nothing driven below either body the subtrees match whatever their shape, and their
  // bodies get no entry in names.
  if (!VaHasDrivenDescendant(a, mappingA) && !VaHasDrivenDescendant(b, mappingB)) return true;
  if (a.numChildren() != b.numChildren()) return false;
  if (a.numChildren() == 0) return true;

  std::vector<bool> taken(b.numChildren(), false);
  for (int i = 0; i < a.numChildren(); ++i) {
    const VaBodyObj* ca = a.child(i);
    const VaUnlockedBodyMap* mapA = mappingA.bodyMap(ca->id());
    // Looking at the first model's map is enough, since a candidate's transforms must equal it.
    const bool offsetsAllowed = allowDrivenTranslationOffsets && mapA && mapA->hasUnlockedTranslation();
    int only = -1, named = -1, candidates = 0;
    for (int j = 0; j < b.numChildren(); ++j) {
      const VaBodyObj* cb = b.child(j);
      const VaUnlockedBodyMap* mapB = mappingB.bodyMap(cb->id());
      if ((mapA == nullptr) != (mapB == nullptr)) continue;
      if (mapA && !(VaBodyMapsEquivalent(mappingA, mappingB, *mapA, *mapB) && sameTransforms(*mapA, *mapB)))
        continue;
      if (!VaSameBodyRotation(*ca, *cb)) continue;
      if (!offsetsAllowed && !VaSameBodyTranslation(*ca, *cb)) continue;
      // The pairs of a candidate that is not chosen are overwritten or
      // harmless: the caller only keeps the map of a full match.
      if (!VaMatchChildBodies(*ca, *cb, mappingA, mappingB, names, allowDrivenTranslationOffsets)) continue;
      ++candidates;
      only = j;
      if (cb->name() == ca->name()) {
        // Two candidates that both carry the child's name cannot be told apart, so the match
        // fails.
        if (named >= 0) return false;
        named = j;
      }
    }
    // A single candidate wins whatever its name; among several only the one sharing the child's
    // name can. With candidates arm and arm2, a child arm gets arm, while a child leg gets nothing
    // and the match fails. Choices are not revised, so picking a body already taken fails too.
    const int chosen = candidates == 1 ? only : named;
    if (chosen < 0 || taken[chosen]) return false;
    taken[chosen] = true;
    names[ca->name()] = b.child(chosen)->name();
  }
  for (bool t : taken)
    if (!t) return false;
  return true;
}

bool VaMatchBodyHierarchies(const VaGraphicModelData& modelA, const VaGraphicMapping& mappingA,
                            const VaGraphicModelData& modelB, const VaGraphicMapping& mappingB,
                            VaBodyNameMap* names, bool allowDrivenTranslationOffsets) {
  const VaBody* a = bodyZero(modelA);
  const VaBody* b = bodyZero(modelB);
  if (!a || !b) return false;
  // Of the two roots only the rest transforms are compared, not their body maps; their names are
  // paired even when they differ.
  if (!VaSameBodyRotation(*a, *b) || !VaSameBodyTranslation(*a, *b)) return false;
  VaBodyNameMap fresh;
  fresh[a->name()] = b->name();
  if (!VaMatchChildBodies(*a, *b, mappingA, mappingB, fresh, allowDrivenTranslationOffsets)) return false;
  // Written only here, so a failed match leaves the caller's map as it was.
  if (names) *names = fresh;
  return true;
}

bool VaRebaseMotion(VaGraphicMapping& newMapping, VaMotion& newMotion, const VaGraphicModelData& source,
                    const VaGraphicModelData& target, const VaGraphicMapping& sourceMapping,
                    const VaMotion& sourceMotion) {
  // Both outputs are emptied before the sources are read, so they must be separate objects. If a
  // target body is missing they stay empty.
  newMapping.clear();
  newMotion.clear();
  // Every source body needs its target before anything is written.
  for (int s = 0; s < source.bodies.count(); ++s) {
    const VaBody* r = source.bodies[s];
    if (r && !bodyWithId(target, r->id())) {
      VtReportError("The target model has no body %d.", r->id());
      return false;
    }
  }

  newMotion = sourceMotion;
  // The copy supplies the frames; the values are written anew, body by body, under the new
  // numbering.
  newMotion.setNumSysVars(0);
  int h = 0;
  static const int kZYX[3] = {3, 2, 1};
  for (int s = 0; s < source.bodies.count(); ++s) {
    const VaBody* r = source.bodies[s];
    if (!r) continue;
    const VaBody* t = bodyWithId(target, r->id());

    // m leads from the source body's rest system to the target's. Each side uses its own parent
    // id, since the hierarchies may differ. Equal rest systems give the identity, up to rounding.
    VtCoordSystem m = r->coordSystem();
    m *= globalOf(source, r->parentId());
    m *= affineInverse(globalOf(target, t->parentId()));
    m *= affineInverse(t->coordSystem());

    const VaUnlockedBodyMap* sourceMap = sourceMapping.bodyMap(r->id());
    // A body skipped here uses no variables, so h does not advance.
    if (!sourceMap && rotationIsIdentity(m)) continue;

    VaExtBodyMap map;
    map.bodyId = r->id();
    const VaUnlockedTransform* d[6];
    VaDrivenTransformsByDof(d, sourceMap);
    // h is the last variable used. A first body with a driven translation takes 1 to 3 for it and
    // 4 to 6 for its rotations; a following body with rotations only takes 7 to 9 and has 0 for
    // its translations. One driven axis claims all three, because the change of basis can spread a
    // move over the others.
    if (d[0] || d[1] || d[2]) {
      for (int k = 0; k < 3; ++k) map.appendTransform(VA_DOF_TX + k, h + 1 + k);
      h += 3;
    } else {
      for (int k = 0; k < 3; ++k) map.appendTransform(VA_DOF_TX + k, 0);
    }
    map.appendTransform(VA_DOF_RZ, h + 1);
    map.appendTransform(VA_DOF_RY, h + 2);
    map.appendTransform(VA_DOF_RX, h + 3);
    h += 3;

    const VaUnlockedTransform* e[6];
    VaDrivenTransformsByDof(e, &map);
    // Makes room for this body's variables before the frame loop writes to them.
    newMotion.setNumSysVars(h);
    const VtCoordSystem mInverse = affineInverse(m);
    for (int i = 0; i < sourceMotion.frameCount(); ++i) {
      const VaFrame* frame = sourceMotion.frameAt(i);
      VaFrame* out = newMotion.frameAt(i);
      if (!frame || !out) continue;
      VtCoordSystem p;
      if (sourceMap) VaComputeLocalCoordSystem(p, *frame, *sourceMap);
      // Change of basis: k is inverse(m) times p times m, which gives the body the same move in
      // model space as in the source. With m the identity, k is simply p.
      VtCoordSystem j = p;
      j *= m;
      VtCoordSystem k = mInverse;
      k *= j;
      // Testing e[0] covers all three translations, since they were given variables together or
      // not at all.
      if (e[0]) {
        e[0]->setValue(*out, k.m[3][0]);
        e[1]->setValue(*out, k.m[3][1]);
        e[2]->setValue(*out, k.m[3][2]);
      }
      float angles[3] = {0, 0, 0};
      VtMatrixToEuler(angles, kZYX, k.getRotation());
      e[3]->setValue(*out, angles[0]);
      e[4]->setValue(*out, angles[1]);
      e[5]->setValue(*out, angles[2]);
    }
    newMapping.addBodyMap(map);
  }
  return true;
}
