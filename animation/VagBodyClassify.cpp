// A body's classification of its elements into opaque and transparent ones,
// its colour and material overrides and its materials' transparency: what
// the drawing reads, kept without GL.
#include <map>

#include "animation/VagBody.h"
#include "animation/VagMaterial.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/Vag_BodyElement.h"
#include "animation/VgColorOverride.h"
#include "model/VaMaterial.h"

namespace {

// The override colour's alpha after the program-wide colour override.
int overrideAlpha(unsigned colour) { return int(VgApplyColorOverride(colour) >> 24); }

}  // namespace

// An override colour puts every element in the opaque list. Otherwise the override material, or
// the element's own when there is none, must report itself transparent before its alpha or a
// texture flag counts.
void VagBody::classifyElements(VagBodyUpdateBatch* batch) {
  transparentElements.clear();
  opaqueElements.clear();
  for (int i = 0; i < elementCount && i < elements.count(); ++i) {
    Vag_BodyElement* e = elements[i];
    if (!e) continue;
    bool transparent = false;
    VagMaterial* m = overrideMaterial ? overrideMaterial : e->material;
    if (overrideColour.isNull() && m && m->transparent()) {
      float a = 1;
      if (const auto* alpha = dynamic_cast<const VaMatAlphaAttr*>(m->findAttribute(VA_ALPHA_SLOT)))
        a = alpha->value;
      // This value beats the attribute: an attribute of 0.4 with an override of 1 gives a = 1, and
      // the element is then transparent only through the flag of its textured form.
      if (!m->alphaOverride().isNull()) a = m->alphaOverride().value();
      transparent = a < 1 ||
                    (e->kind == VAG_TEXTURED_POLYGON && static_cast<VagTexturedPolygon*>(e)->transparent) ||
                    (e->kind == VAG_TEXTURED_TMESH && static_cast<VagTexturedTMesh*>(e)->transparent != 0);
    }
    (transparent ? transparentElements : opaqueElements).append(e);
  }
  rebuildRenderData(batch);
}

// Each child is classified before its flag is read, so hasTransparentParts covers the elements and
// bones of the whole subtree.
void VagBody::classifyTree(VagBodyUpdateBatch* batch) {
  classifyElements(batch);
  bool any = !transparentElements.isEmpty();
  for (VagBody* c : children) {
    if (!c) continue;
    c->classifyTree(batch);
    any = any || c->hasTransparentParts;
  }
  hasTransparentParts = any || hasTransparentBones();
}

void VagBody::setOverrideColour(unsigned colour) {
  overrideColour = colour;
  // Bones hold their own copy of the colour. The elements are classified again because a set
  // colour changes which list they belong in.
  for (VagBone& b : bones) b.colour = colour;
  classifyElements();
}

void VagBody::clearOverrideColour() {
  if (overrideColour.isNull()) return;
  overrideColour.setNull();
  for (VagBone& b : bones) b.colour.setNull();
  classifyElements();
}

void VagBody::setOverrideMaterial(VagMaterial* material, bool alsoBones, bool noReclassify) {
  if (material == overrideMaterial) return;
  VagMaterial* previous = overrideMaterial;
  bool changed = false;
  if (!noReclassify) {
    const bool now = material && material->transparent();
    // Must be worked out before the assignment below. The new flag is compared with the previous
    // override's or, without one, with whether the body uses a transparent material.
    changed = previous ? previous->transparent() != now : hasTransparentMaterial() != now;
  }
  overrideMaterial = material;
  if (alsoBones)
    for (VagBone& b : bones) b.overrideMaterial = material;
  if (changed) classifyElements();
}

void VagBody::clearOverrideMaterial(bool noReclassify) {
  if (!overrideMaterial) return;
  const bool changed = !noReclassify && hasTransparentMaterial() != overrideMaterial->transparent();
  overrideMaterial = nullptr;
  for (VagBone& b : bones) b.overrideMaterial = nullptr;
  if (changed) classifyElements();
}

void VagBody::update(VagBodyUpdateBatch* batch) {
  computeBounds();
  rebuildRenderData(batch);
}

void VagBody::updateMainMaterial() {
  std::map<VagMaterial*, int> uses;
  VagMaterial* best = nullptr;
  int bestCount = 0;
  for (int i = 0; i < elementCount && i < elements.count(); ++i)
    if (elements[i] && elements[i]->material) ++uses[elements[i]->material];
  // The first to appear wins among equals: walk in element order.
  for (int i = 0; i < elementCount && i < elements.count(); ++i) {
    if (!elements[i] || !elements[i]->material) continue;
    const int n = uses[elements[i]->material];
    // Strictly greater, so a tie stays with the earlier material: A, B, B, A counts two each and
    // gives A. Without materials the result is null.
    if (n > bestCount) {
      best = elements[i]->material;
      bestCount = n;
    }
  }
  mainMaterial = best;
}

bool VagBody::hasTransparentMaterial() const {
  VtDArray<VagMaterial*> materials;
  collectMaterials(materials);
  for (const VagMaterial* m : materials)
    if (m && m->transparent()) return true;
  return false;
}

// The override material decides first, then the override colour, then the bone's own material. A
// colour of 0x80FFFFFF, if VgApplyColorOverride leaves it unchanged, has alpha 128 and makes the
// bone transparent, although classifyElements lists elements under an override colour as opaque.
bool VagBody::isBoneTransparent(const VagBone& bone) const {
  if (overrideMaterial) return overrideMaterial->transparent();
  if (overrideColour.isNull()) return bone.material && bone.material->transparent();
  return overrideAlpha(overrideColour.value()) != 255;
}

bool VagBody::hasTransparentBones() const {
  for (const VagBone& b : bones)
    if (isBoneTransparent(b)) return true;
  return false;
}
