/*
 * Turns a frame's values into coordinate systems, and a desired pose back into frame values. Local
 * poses apply a body's transforms in list order to a fresh system; global poses multiply local and
 * base systems from the body up through its parents, appending each factor on the right. The table
 * gets its products from the top down by reusing the parent's stored pose, so a parent has to be
 * stored before its children. The setting direction takes Euler angles from the rotation, writes
 * them to the frame, derives the translations from them and can read the frame back to compare.
 */
#include "motion/VaLocalCoordSystem.h"

#include <cmath>
#include <cstdio>

#include "model/VaBody.h"
#include "motion/VaBodyValues.h"
#include "motion/VaFrame.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtEuler.h"
#include "toolkit/math/VtQuaternion.h"

// ------------------------------------------------------------ local poses

void VaComputeLocalCoordSystem(VtCoordSystem& out, const VaFrame& frame,
                               const VaUnlockedTransformList& list) {
  // Each transform works on what out already holds, so out must be reset first, and the list order
  // decides the pose.
  out = VtCoordSystem();
  for (const VaUnlockedTransform* t : list) t->apply(frame, out);
}

void VaComputeLocalCoordSystem(VtCoordSystem& out, const VaFrame& frame,
                               const VaWritableBodyMapWrapper& map) {
  // A wrapper without a body map gives the unmoved system, so callers can multiply the result in
  // without a check of their own.
  if (map.bodyMap)
    VaComputeLocalCoordSystem(out, frame, *map.bodyMap);
  else
    out = VtCoordSystem();
}

void VaComputeLocalCoordSystem(VtCoordSystem& out, const VaFrame& frame, const VaGenericBody& body,
                               const VaLoadedMapping& mapping) {
  const VaUnlockedBodyMap* m = mapping.bodyMap(body.id());
  if (m)
    VaComputeLocalCoordSystem(out, frame, *m);
  else
    out = VtCoordSystem();
}

void VaLocalRotationTranslation(VtMatrix3& rotation, VtPoint& translation, const VaFrame& frame,
                                const VaUnlockedTransformList& list) {
  VtCoordSystem cs;
  VaComputeLocalCoordSystem(cs, frame, list);
  cs.getRotation(rotation);
  cs.getTranslation(translation);
}

// ------------------------------------------------------------ global poses

namespace {

// Whether the walk up the parents goes on from this body.
bool walksOn(const VaGenericBody* b) { return b && b->id() != 0; }

// The next body up, bounded so that a damaged hierarchy cannot loop.
const VaGenericBody* up(const VaGenericBody* b, int& steps) {
  // The counter belongs to the caller and must start at 0 for each walk. A null result, from this
  // bound or from a missing parent, ends the loop through walksOn.
  return ++steps > VaMaxBodyId + 1 ? nullptr : b->parent();
}

}  // namespace

void VaBodyRestGlobalCoordSystem(VtCoordSystem& out, const VaGenericBody& body) {
  // Builds base(body) * base(parent) * ... with one factor per step. The loop ends before body 0,
  // so that body's own base is not part of the result.
  out = VtCoordSystem();
  int steps = 0;
  for (const VaGenericBody* b = &body; walksOn(b); b = up(b, steps)) {
    VtCoordSystem base;
    b->coordSystem(base);
    out *= base;
  }
}

void VaBodyRestGlobalPosition(VtPoint& out, const VaGenericBody& body) {
  VtCoordSystem cs;
  VaBodyRestGlobalCoordSystem(cs, body);
  cs.getTranslation(out);
}

void VaComputeGlobalCoordSystem(VtCoordSystem& out, const VaGenericBody& body,
                                const VaGraphicMapping& mapping, const VaFrame& frame) {
  out = VtCoordSystem();
  int steps = 0;
  for (const VaGenericBody* b = &body; walksOn(b); b = up(b, steps)) {
    // The local pose goes in before the base because factors are appended from the body outwards:
    // local * base * parent's local * parent's base, and so on. A body without a map adds just its
    // base.
    if (const VaUnlockedBodyMap* m = mapping.bodyMap(b->id())) {
      VtCoordSystem local;
      VaComputeLocalCoordSystem(local, frame, *m);
      out *= local;
    }
    VtCoordSystem base;
    b->coordSystem(base);
    out *= base;
  }
}

void VaComputeScaledGlobalCoordSystem(VtCoordSystem& out, const VaFrame& frame,
                                      const VaGraphicMapping& mapping, const VaGenericBody& body) {
  out = VtCoordSystem();
  int steps = 0;
  for (const VaGenericBody* b = &body; walksOn(b); b = up(b, steps)) {
    // The scale multiplies what has been gathered so far, before this body's own local and base
    // come in. A body's scale therefore leaves its own offset alone but stretches those of its
    // descendants. With scale 3 under a parent of scale 2, the body's points grow 6 times, while
    // its offset from the parent grows 2 times.
    const float s = b->scale();
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 3; ++j) out.m[i][j] *= s;
    if (const VaUnlockedBodyMap* m = mapping.bodyMap(b->id())) {
      VtCoordSystem local;
      VaComputeLocalCoordSystem(local, frame, *m);
      out *= local;
    }
    VtCoordSystem base;
    b->coordSystem(base);
    out *= base;
  }
  out.m[3][3] = 1.0f;
}

// ------------------------------------------------------------------ tables

void VaGlobalCoordSystemTable::restGlobalOf(VtCoordSystem& out, const VaGenericBody& body) const {
  // The body's own base times the parent's stored system. Without a parent, or with one that has
  // no index entry, the base stands alone. In a table filled by addFrameTree the stored parent is
  // the posed one, so the result already carries the parent's motion.
  body.coordSystem(out);
  const VaGenericBody* parent = body.parent();
  if (!parent) return;
  const int p = parent->id();
  if (p < 0 || p >= indexOfBody.count() || indexOfBody[p] < 0) return;
  out *= systems[indexOfBody[p]];
}

void VaGlobalCoordSystemTable::store(const VaGenericBody& body, const VtCoordSystem& cs) {
  // A body whose id is outside 0 to VaMaxBodyId still gets a place in systems but no index entry,
  // so its children find no parent pose. Storing an id again appends another system and moves the
  // index to it. An index of -1 means not stored.
  systems.append(cs);
  const int id = body.id();
  if (id >= 0 && id <= VaMaxBodyId) {
    if (id >= indexOfBody.count()) indexOfBody.setCount(id + 1, -1);
    indexOfBody[id] = systems.count() - 1;
  }
}

void VaGlobalCoordSystemTable::addRestTree(const VaGenericBody& root) {
  VtCoordSystem cs;
  // The root has to be stored before the recursion, since each child looks its parent up in the
  // table. Unlike the upward walks, this includes body 0's base when body 0 is in the tree.
  restGlobalOf(cs, root);
  store(root, cs);
  for (int i = 0; i < root.numChildren(); ++i)
    if (const VaGenericBody* c = root.child(i)) addRestTree(*c);
}

void VaGlobalCoordSystemTable::addFrameTree(const VaGenericBody& root,
                                            const VtDArray<VtWrapperPtr<VaReadOnlyBodyMapWrapper>>& maps,
                                            const VaFrame& frame) {
  VtCoordSystem rest;
  restGlobalOf(rest, root);
  const int id = root.id();
  VtCoordSystem cs = rest;
  if (id >= 0 && id < maps.count() && maps[id] && maps[id]->bodyMap) {
    // This overwrites cs with the local pose, and rest is then appended, giving local * base * the
    // parent's posed system, the same order as in VaComputeGlobalCoordSystem.
    VaComputeLocalCoordSystem(cs, frame, *maps[id]->bodyMap);
    cs *= rest;
  }
  store(root, cs);
  for (int i = 0; i < root.numChildren(); ++i)
    if (const VaGenericBody* c = root.child(i)) addFrameTree(*c, maps, frame);
}

void VaDrivenTransformsByDof(const VaUnlockedTransform* out[6], const VaUnlockedTransformList* list) {
  // Every slot is written, even for a null list, so callers need not clear out. Slot k answers for
  // code k + 1.
  for (int k = 0; k < 6; ++k) {
    out[k] = nullptr;
    if (!list) continue;
    const VaUnlockedTransform* t = list->findTransformForDof(k + 1);
    if (t && t->isUnlocked()) out[k] = t;
  }
}

// ----------------------------------------------------------------- setting

namespace {

bool isLocked(const VaWritableBodyMapWrapper& map, int id) {
  // Without a lock table nothing counts as locked, and neither does an id of 0 or below.
  return map.lockedVariables && id > 0 && map.lockedVariables->isLocked(id);
}

template <class Comb>
Comb lockedComb(const VaUnlockedTransform& t, const VaWritableBodyMapWrapper& map, const VaFrame& frame) {
  // A combination is rebuilt through a view that carries the map's locks. Anything else becomes a
  // combination without variables whose constant is its value in this frame, whether its variable
  // is locked or not; that is why setValues handles plain transforms itself.
  if (const VaSysVarComb* c = VaCombinationOf(t)) {
    const VaTransformWrapper view(&t, map.lockedVariables);
    const VaSysVarComb folded(view, *c, frame);
    return Comb(t.axis, folded.coefficients, folded.sysVarIds, folded.constant);
  }
  return Comb(t.axis, VtDArray<float>(), VtDArray<int>(), t.value(frame));
}

// The transforms of one kind take their values by axis, locks honoured.
void setValues(VaFrame& frame, const VaWritableBodyMapWrapper& map, const float values[3], bool rotations) {
  if (!map.bodyMap) return;
  for (const VaUnlockedTransform* t : *map.bodyMap) {
    if (t->isRotation() != rotations || t->axis < 0 || t->axis > 2) continue;
    // Values are indexed by axis, not by list position, so two transforms of one kind about the
    // same axis both receive the same value.
    const float v = values[t->axis];
    if (t->isCombination()) {
      if (rotations)
        lockedComb<VaCombRotation>(*t, map, frame).setValue(frame, v);
      else
        lockedComb<VaCombTranslation>(*t, map, frame).setValue(frame, v);
    } else {
      // The cast relies on a transform that is not a combination being a plain one. With variable
      // id 0 or a locked variable the write is skipped and the frame keeps its value.
      const int id = static_cast<const VaPlainTransform*>(t)->sysVarId;
      if (id != 0 && !isLocked(map, id)) t->setValue(frame, v);
    }
  }
}

// The rotation order of the list, completed with missing axes in X, Y, Z
// order; false for more than three rotations or two about one axis.
bool rotationOrder(const VaUnlockedTransformList& list, int order[3], bool driven[3]) {
  // The order holds axis numbers from 1, while seen and driven are indexed from 0. A list with Z
  // and then X gives 3, 1, and the missing Y completes it to 3, 1, 2. A rotation with an axis
  // outside 0 to 2 also fails.
  int n = 0;
  bool seen[3] = {false, false, false};
  driven[0] = driven[1] = driven[2] = false;
  for (const VaUnlockedTransform* t : list) {
    if (!t->isRotation()) continue;
    if (t->axis < 0 || t->axis > 2 || n == 3 || seen[t->axis]) return false;
    seen[t->axis] = true;
    if (t->isUnlocked()) driven[t->axis] = true;
    order[n++] = t->axis + 1;
  }
  for (int a = 0; a < 3; ++a)
    if (!seen[a]) order[n++] = a + 1;
  return true;
}

void rotateAbout(VtMatrix3& m, int axis, float a) {
  if (axis == 0) m.rotateX(a);
  if (axis == 1) m.rotateY(a);
  if (axis == 2) m.rotateZ(a);
}

}  // namespace

VaCombTranslation VaLockedCombTranslation(const VaUnlockedTransform& t, const VaWritableBodyMapWrapper& map,
                                          const VaFrame& frame) {
  return lockedComb<VaCombTranslation>(t, map, frame);
}

VaCombRotation VaLockedCombRotation(const VaUnlockedTransform& t, const VaWritableBodyMapWrapper& map,
                                    const VaFrame& frame) {
  return lockedComb<VaCombRotation>(t, map, frame);
}

void VaSetRotationValues(VaFrame& frame, const VaWritableBodyMapWrapper& map, const float angles[3]) {
  setValues(frame, map, angles, true);
}

void VaSetRotationValues(VaFrame& frame, const VaWritableBodyMapWrapper& map, const VtPoint& angles) {
  const float a[3] = {angles.x, angles.y, angles.z};
  setValues(frame, map, a, true);
}

void VaSetTranslationValues(VaFrame& frame, const VaWritableBodyMapWrapper& map, const float values[3]) {
  setValues(frame, map, values, false);
}

bool VaSetFrameFromRotationTranslation(const VtMatrix3& rotation, const VtPoint& translation, VaFrame& frame,
                                       const VaWritableBodyMapWrapper& map, const VaFrame* reference,
                                       VaSetFrameOptions options, float translationTolerance) {
  if (!map.bodyMap) return false;
  const VaUnlockedTransformList& list = *map.bodyMap;
  int order[3];
  bool driven[3];
  if (!rotationOrder(list, order, driven)) return false;

  float angles[3];
  VtMatrixToEuler(angles, order, rotation);
  // Without a reference, the Euler angles are chosen nearest to zero.
  VtPoint ref(0, 0, 0);
  if (reference) VaDrivenRotationAngles(ref, *reference, list);
  const float refAngles[3] = {ref.x, ref.y, ref.z};
  float desired[3];
  VtEulerNearest(desired, refAngles, angles, order);
  const float kHalfPi = 1.5707964f, kPi = 3.1415927f;
  // The same rotation has a second triple: first and third angle plus pi, middle angle pi minus
  // itself. It is taken when an undriven axis is beyond a quarter turn, because that axis is set
  // to 0 next. In order X, Y, Z with Z undriven, 3.0, 2.9, 3.1 becomes 6.14, 0.24, 6.24; dropping
  // Z then loses about 0.04 short of a full turn instead of 3.1. A second swap would undo the
  // first, hence the break.
  for (int a = 0; a < 3; ++a)
    if (!driven[a] && std::fabs(desired[a]) > kHalfPi) {
      desired[order[0] - 1] += kPi;
      desired[order[1] - 1] = kPi - desired[order[1] - 1];
      desired[order[2] - 1] += kPi;
      break;
    }
  float modified[3];
  // Undriven axes go to 0 both in the frame and in the matrix below, so the translations are
  // worked out for the rotation asked of the frame, not for the full desired one.
  for (int a = 0; a < 3; ++a) modified[a] = driven[a] ? desired[a] : 0.0f;
  VaSetRotationValues(frame, map, modified);

  VtMatrix3 m;
  float values[3] = {0, 0, 0};
  int translations = 0;
  for (const VaUnlockedTransform* t : list) {
    if (translations == 3) break;
    if (t->axis < 0 || t->axis > 2) continue;
    if (t->isTranslation()) {
      const VtPoint& r = m.row[t->axis];
      // The component of the desired translation along this axis as turned by the unlocked
      // rotations earlier in the list; later ones play no part. With the row 0, 1, 0 and the
      // translation 5, 7, 9 the value is 7.
      values[t->axis] = r.x * translation.x + r.y * translation.y + r.z * translation.z;
      ++translations;
    } else if (t->isUnlocked()) {
      rotateAbout(m, t->axis, modified[t->axis]);
    }
  }
  VaSetTranslationValues(frame, map, values);
  // The frame is already written here. The checks below report a miss but restore nothing.
  if (!options.verify) return true;

  bool ok = true;
  VtPoint achieved;
  // The angles are read back because locks and combinations can keep the frame from taking what
  // was asked. The desired rotation times the transpose of the achieved one is the identity on a
  // match, so the length of its rotation vector is the remaining angle in radians.
  VaDrivenRotationAngles(achieved, frame, list);
  const float achievedAngles[3] = {achieved.x, achieved.y, achieved.z};
  VtMatrix3 a, at, residual;
  VtEulerToMatrix(a, achievedAngles, order);
  VtMatrix3Transpose(at, a);
  VtMatrix3Multiply(residual, rotation, at);
  VtPoint log;
  VtMatrixToRotationVector(residual, log);
  const float w = std::sqrt(log.x * log.x + log.y * log.y + log.z * log.z);
  if (w > options.rotationTolerance) {
    VtStr text;
    text.format("Desired angles = %g,%g,%g\nModified angles = %g,%g,%g\n", double(desired[0]),
                double(desired[1]), double(desired[2]), double(modified[0]), double(modified[1]),
                double(modified[2]));
    VtReportErrorStr(text);
    VtReportError("Rotation would be off by %g radians.\n", double(w));
    // No return yet, so that a translation miss is reported by the same call.
    ok = false;
  }
  float done[3];
  VaDrivenTranslation(frame, list, done);
  // Compared with the values asked of the translation transforms, which differ from the desired
  // translation when a rotation comes before them in the list.
  const float dx = done[0] - values[0], dy = done[1] - values[1], dz = done[2] - values[2];
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (d > translationTolerance) {
    VtReportError("Translation would be off by %g inches.", double(d));
    VtReportError("Desired translation: %g,%g,%g\nActual translation: %g,%g,%g", double(values[0]),
                  double(values[1]), double(values[2]), double(done[0]), double(done[1]), double(done[2]));
    return false;
  }
  return ok;
}

bool VaSetFrameFromCoordSystem(const VtCoordSystem& desired, VaFrame& frame,
                               const VaWritableBodyMapWrapper& map, const VaFrame* reference,
                               VaSetFrameOptions options, float translationTolerance) {
  VtMatrix3 r;
  VtPoint t;
  desired.getRotation(r);
  desired.getTranslation(t);
  return VaSetFrameFromRotationTranslation(r, t, frame, map, reference, options, translationTolerance);
}
