// The animation's alpha override and the state its drawing asks about,
// without GL.
#include "animation/VagAnim.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"

// One source is enough: the model, the override material or, when recursive, a child at any depth.
// Null children are skipped.
bool VagAnim::hasAlphaOverride(bool recursive) const {
  if (model && model->hasAlphaOverride()) return true;
  if (drawOptions.overrideMaterial && !drawOptions.overrideMaterial->alphaOverride().isNull()) return true;
  if (recursive)
    for (const VagAnim* c : children)
      if (c && c->hasAlphaOverride(true)) return true;
  return false;
}

// A null anim counts as having no transparent content, so the recursion can pass children on
// untested. The whole subtree is searched until the first hit.
bool VagAnim::hasTransparentContent(const VagAnim* anim) {
  if (!anim) return false;
  if ((anim->model && anim->model->hasTransparentParts()) || anim->transparentDrawables.count() > 0)
    return true;
  for (const VagAnim* c : anim->children)
    if (hasTransparentContent(c)) return true;
  return false;
}

bool VagAnim::hasHiddenBodies(bool recursive) const {
  for (const VagAnimBodyData_t& r : bodyTable)
    if (r.hidden) return true;
  if (recursive)
    for (const VagAnim* c : children)
      if (c && c->hasHiddenBodies(true)) return true;
  return false;
}

bool VagAnim::materialsValid(bool recursive) const {
  if (model && !model->materialsValid()) return false;
  if (recursive)
    for (const VagAnim* c : children)
      if (c && !c->materialsValid(true)) return false;
  return true;
}

// Only records the level and touches no material; reapplyAlphaOverride later reads it back, taking
// -1 as nothing stored.
void VagAnim::storeAlphaOverride(float value, bool recursive) {
  forcedAlphaLevel = value;
  if (recursive)
    for (VagAnim* c : children)
      if (c) c->storeAlphaOverride(value, true);
}

bool VagAnim::applyAlphaOverride(float value, bool recursive) {
  bool changed = model && model->setAlphaOverride(value);
  // The setter call stands left of || on purpose: with changed first, short-circuiting would skip
  // the remaining materials and children once one had reported a change.
  if (drawOptions.overrideMaterial)
    changed = drawOptions.overrideMaterial->setAlphaOverride(value) || changed;
  for (VagMaterial* m : palette)
    if (m) changed = m->setAlphaOverride(value) || changed;
  if (recursive)
    for (VagAnim* c : children)
      if (c) changed = c->applyAlphaOverride(value, true) || changed;
  return changed;
}

// The first bool is ignored; alpha alone decides what is stored and applied.
bool VagAnim::setAlphaOverrideNoRefresh(bool, bool recursive, float alpha) {
  storeAlphaOverride(alpha, recursive);
  return applyAlphaOverride(alpha, recursive);
}

bool VagAnim::clearMaterialAlphaOverrides(bool recursive) {
  bool changed = model && model->clearAlphaOverrides();
  if (drawOptions.overrideMaterial) changed = drawOptions.overrideMaterial->clearAlphaOverride() || changed;
  // Back to the mark for no stored level, so that a later reapply clears the materials instead of
  // bringing the old level back.
  forcedAlphaLevel = -1.0f;
  if (recursive)
    for (VagAnim* c : children)
      if (c) changed = c->clearMaterialAlphaOverrides(true) || changed;
  return changed;
}

bool VagAnim::setAlphaOverride(bool flag, bool recursive, float alpha) {
  const bool changed = setAlphaOverrideNoRefresh(flag, recursive, alpha);
  // The model's transparency is updated only if some material reported a change, which may have
  // come from a child.
  if (changed && model) model->updateTransparency();
  return changed;
}

bool VagAnim::clearAlphaOverride(bool, bool recursive) {
  const bool changed = clearMaterialAlphaOverrides(recursive);
  if (changed && model) model->updateTransparency();
  return changed;
}

// Both helpers get false because the recursion happens here, letting each anim use its own stored
// level. With 0.5 on the parent and -1 on a child, the parent's materials get 0.5 and the child's
// are cleared.
void VagAnim::reapplyAlphaOverride(bool recursive) {
  if (forcedAlphaLevel != -1.0f)
    applyAlphaOverride(forcedAlphaLevel, false);
  else
    clearMaterialAlphaOverrides(false);
  if (recursive)
    for (VagAnim* c : children)
      if (c) c->reapplyAlphaOverride(true);
}
