// One body's scaling on drawable geometry: its record, the saved origin
// translation, and the scaling of its vertices, listed children and
// deforming rest positions.
#include <cstdio>

#include "animation/VagBody.h"
#include "animation/VagVertex.h"
#include "motion/VaGraphicScaling.h"

namespace {

// A factor of 0 has no reciprocal; it counts as 1.
float reciprocal(float f) { return f == 0 ? 1.0f : 1.0f / f; }
VtPoint reciprocal(const VtPoint& s) { return VtPoint(reciprocal(s.x), reciprocal(s.y), reciprocal(s.z)); }

// Rᵀ·S·R for row vectors: into the scaling's axes, scaled, and back.
VtCoordSystem axesScale(const VtMatrix3& r, const VtPoint& s) {
  // The transpose of a rotation is its inverse, and with row vectors the left factor acts first.
  // With an identity rotation and the scale (2, 1, 1), the point (3, 4, 5) becomes (6, 4, 5).
  VtMatrix3 rt = r;
  rt.transpose();
  VtCoordSystem m(rt, VtPoint());
  m.postScale(s.x, s.y, s.z);
  VtCoordSystem back(r, VtPoint());
  m *= back;
  return m;
}

// R·S·Rᵀ: the children's translations move by this one.
VtCoordSystem childScale(const VtMatrix3& r, const VtPoint& s) {
  VtCoordSystem m(r, VtPoint());
  m.postScale(s.x, s.y, s.z);
  VtMatrix3 rt = r;
  rt.transpose();
  VtCoordSystem back(rt, VtPoint());
  m *= back;
  return m;
}

VtPoint times(const VtPoint& p, const VtCoordSystem& m) {
  VtPoint q = p;
  q *= m;
  return q;
}

void setTranslation(VtCoordSystem& m, const VtPoint& t) {
  // With row vectors the translation sits in row 3; the rotation part above it is left alone.
  m.m[3][0] = t.x;
  m.m[3][1] = t.y;
  m.m[3][2] = t.z;
  m.m[3][3] = 1;
}

// The body's own vertices and its listed children, apply or undo.
void scaleGeometry(VagBody& body, const VaBodyScaling& s, const VtArray<VagBody*>& table, bool undo) {
  const VtPoint factors = undo ? reciprocal(s.scale) : s.scale;
  const VtCoordSystem own = axesScale(s.rotation, factors);
  // The cast assigns the point part alone, so the vertex keeps its normal and effects.
  for (VagVertex* v : body.vertices) static_cast<VtPoint&>(*v) = times(*v, own);
  const VtCoordSystem children = childScale(s.rotation, factors);
  for (int id : *s.childBodyIds) {
    // The table is indexed by body id. Ids outside it and empty slots are skipped.
    VagBody* child = id >= 0 && id < table.count() ? table[id] : nullptr;
    if (!child) continue;
    // Only the child's translation is scaled, not its rotation. updateRestWorld() has to come
    // after the change to restLocal.
    setTranslation(child->restLocal, times(child->restLocal.getTranslation(), children));
    child->drawMatrix = child->restLocal;
    child->updateRestWorld();
    for (VagVertex* v : child->vertices) static_cast<VtPoint&>(*v) = times(*v, children);
  }
  body.boundsValid = false;
}

}  // namespace

void VagBody::makeScalingRecord(const VaBodyScaling& s, VaBodyScaling& out) const {
  out.bodyId = s.bodyId;
  out.weightedBodyId = s.weightedBodyId;
  *out.childBodyIds = *s.childBodyIds;
  out.rotation = s.rotation;
  out.scale = reciprocal(s.scale);
  out.otoCorrection = drawMatrix.getTranslation();
}

void VagBody::setScalingTranslation(const VaBodyScaling& s) {
  // Saved before it is overwritten. There is room for one translation only, so a second apply
  // without an undo in between loses the first.
  savedTranslation = restLocal.getTranslation();
  setTranslation(restLocal, s.otoCorrection);
  setTranslation(drawMatrix, s.otoCorrection);
  updateRestWorld();
}

void VagBody::restoreScalingTranslation() {
  setTranslation(restLocal, savedTranslation);
  setTranslation(drawMatrix, savedTranslation);
}

void VagBody::applyBodyScaling(const VaBodyScaling& s, const VtArray<VagBody*>& table, bool undo) {
  resetAllEffectVertices();
  scaleGeometry(*this, s, table, undo);
  if (undo)
    restoreScalingTranslation();
  else
    setScalingTranslation(s);
  captureRestState();
  update();
}

void VagBody::applyBodyScaling(const VaBodyScaling& s, const VtArray<VagBody*>& table,
                               const VaBodyScaling& parent, bool undo) {
  resetAllEffectVertices();
  scaleGeometry(*this, s, table, undo);
  if (undo) {
    // Both branches scale the rest positions before the translation is replaced, because the
    // calculation reads restLocal as it was and takes the target translation as t. In an undo,
    // restLocal still holds the scaled translation and savedTranslation is the target.
    scaleEffectRestPositions(reciprocal(s.scale), s.rotation, savedTranslation, reciprocal(parent.scale),
                             parent.rotation);
    restoreScalingTranslation();
  } else {
    scaleEffectRestPositions(s.scale, s.rotation, s.otoCorrection, parent.scale, parent.rotation);
    setScalingTranslation(s);
  }
  captureRestState();
  update();
}

// Places the deforming vertices anew from their rest positions, blending q, scaled by this body,
// with h, scaled by the parent. With weight 0.25, q.x = 8 and h.x = 4, the result is 8 + 0.25 * (4
// - 8) = 7. Weight 0 leaves q and weight 1 gives h.
int VagBody::scaleEffectRestPositions(const VtPoint& ownScale, const VtMatrix3& ownRotation, const VtPoint& t,
                                      const VtPoint& parentScale, const VtMatrix3& parentRotation) {
  const VtCoordSystem own = axesScale(ownRotation, ownScale);
  const VtCoordSystem parent = axesScale(parentRotation, parentScale);
  // Leads from the parent's frame back into the body's, using the target translation instead of
  // the present one.
  VtCoordSystem back = restLocal;
  setTranslation(back, t);
  back.invertRigid();
  for (VagBody_EffectVertex& e : effectVertices) {
    const VtPoint r(e.restPosition[0], e.restPosition[1], e.restPosition[2]);
    const VtPoint q = times(r, own);
    VagVertex& v = *e.vertex;
    // Assigned, not multiplied, so it replaces whatever scaleGeometry has already done to this
    // vertex.
    static_cast<VtPoint&>(v) = q;
    for (const Vag_VertexEffect* effect : v.effects) {
      if (effect->type == VA_FLEX2_EFFECT) {
        std::fputs("Flex2 scaling not implemented!\n", stderr);
        continue;
      }
      if (effect->type != VA_FLEX_EFFECT) continue;
      const float w = static_cast<const VagVertexFlexEffect*>(effect)->weight;
      const VtPoint h = times(times(times(r, restLocal), parent), back);
      static_cast<VtPoint&>(v) += (h - q) * w;
    }
  }
  return effectVertices.count();
}
