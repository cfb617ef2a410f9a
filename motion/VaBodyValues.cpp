#include "motion/VaBodyValues.h"

#include "model/VaBody.h"
#include "motion/VaBodyMap.h"
#include "motion/VaFrame.h"

void VaDrivenTranslation(const VaFrame& frame, const VaUnlockedTransformList& map, float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  for (const VaUnlockedTransform* t : map)
    if (t->isTranslation() && t->isUnlocked() && t->axis >= 0 && t->axis <= 2) out[t->axis] = t->value(frame);
}

void VaDrivenRotationAngles(VtPoint& out, const VaFrame& frame, const VaUnlockedTransformList& map) {
  out = VtPoint(0, 0, 0);
  for (const VaUnlockedTransform* t : map)
    if (t->isRotation() && t->isUnlocked() && t->axis >= 0 && t->axis <= 2) out[t->axis] = t->value(frame);
}

void VaDrivenRotationMatrix(VtMatrix3& out, const VaFrame& frame, const VaUnlockedTransformList& map) {
  out = VtMatrix3();
  for (const VaUnlockedTransform* t : map) {
    if (!t->isRotation() || !t->isUnlocked()) continue;
    const float a = t->value(frame);
    if (t->axis == 0) out.rotateX(a);
    if (t->axis == 1) out.rotateY(a);
    if (t->axis == 2) out.rotateZ(a);
  }
}

bool VaMapBodyIds(std::map<int, int>& ids, const VaGenericBody& a, const VaGenericBody& b, bool recurse) {
  ids.emplace(b.id(), a.id());
  if (!recurse) return true;
  if (a.numChildren() != b.numChildren()) return false;
  for (int i = 0; i < a.numChildren(); ++i) {
    const VaGenericBody* ca = a.child(i);
    const VaGenericBody* cb = b.child(i);
    if (!ca || !cb || !VaMapBodyIds(ids, *ca, *cb, true)) return false;
  }
  return true;
}

// ------------------------------------------------------------ frame scales

void VaFrame::setScaleValue(int id, float scale) {
  if (id >= 1 && id <= values.count()) values[id - 1].value = scale - 1.0f;
}

bool VaFrame::scaleValue(int id, float* scale) const {
  if (id < 1 || id > values.count()) return false;
  *scale = 1.0f + values[id - 1].value;
  return true;
}

void VaFrame::setScale(const VaUnlockedBodyMap& map, const VtPoint& scale) {
  const int ids[3] = {map.scaleXSysVarId, map.scaleYSysVarId, map.scaleZSysVarId};
  for (int k = 0; k < 3; ++k)
    if (ids[k] > 0) setScaleValue(ids[k], scale[k]);
}

void VaFrame::getScale(const VaUnlockedBodyMap& map, VtPoint& scale) const {
  scale = VtPoint(1, 1, 1);
  const int ids[3] = {map.scaleXSysVarId, map.scaleYSysVarId, map.scaleZSysVarId};
  for (int k = 0; k < 3; ++k)
    if (ids[k] > 0) scaleValue(ids[k], &scale[k]);
}
