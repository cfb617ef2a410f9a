/*
 * Copies the motion of a body, and on request of its descendants, from one motion into another
 * whose mapping may differ. VaChangeBodyMotion first decides between copying whole local poses and
 * copying single variables, which it pairs by usage or, failing that, by the order of transforms.
 * It then walks both frame lists in step and writes each matching target frame. With a base
 * motion, the copied values are treated as an offset and laid over the base frame. The offset
 * functions come in pairs, one taking the difference of two poses and one applying it, and both
 * must be given the same mode.
 */
#include "motion/VaBodyMotionCopy.h"

#include <algorithm>
#include <set>

#include "model/VaBody.h"
#include "motion/VaBodyValues.h"
#include "motion/VaFrame.h"
#include "motion/VaLocalCoordSystem.h"
#include "motion/VaMotion.h"
#include "motion/VtCatmullRomSpline.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

const VaSetFrameOptions kOptions{false, true, 0.1f};
const float kTranslationTolerance = 0.1f;

// An empty selection selects nothing.
bool selected(const VtDArray<int>& selection, int index) {
  for (int s : selection)
    if (s == index) return true;
  return false;
}

// 0-2 translation by axis, 3-5 rotation by axis.
int selectionIndex(const VaUnlockedTransform& t) { return t.isTranslation() ? t.axis : t.axis + 3; }

// Two rotations about the same axis count once, so all of x, y and z must be driven. The offset
// functions use this to choose between a relative matrix and plain angle differences.
bool threeDrivenRotations(const VaUnlockedTransformList& map) {
  bool driven[3] = {false, false, false};
  for (const VaUnlockedTransform* t : map)
    if (t->isRotation() && t->isUnlocked() && t->axis >= 0 && t->axis <= 2) driven[t->axis] = true;
  return driven[0] && driven[1] && driven[2];
}

void localRT(const VaUnlockedTransformList& map, const VaFrame& f, VtMatrix3& r, VtPoint& t) {
  VaLocalRotationTranslation(r, t, f, map);
}

// The point stands to the left of the matrix, as a row vector, so undoing this product takes the
// transposed rotation on the same side.
VtPoint rowTimes(const VtPoint& p, const VtMatrix3& m) {
  VtPoint out;
  VtMultiply(out, p, m);
  return out;
}

}  // namespace

// Children are paired by position, and the walk stops at the first mismatch, so one message is
// reported at most. Without descendants the counts are not looked at.
bool VaCheckChildCounts(const VaGenericBody& source, const VaGenericBody& target, bool withDescendants) {
  if (!withDescendants) return true;
  if (source.numChildren() != target.numChildren()) {
    VtReportError(
        "The number of children (%d) of body %s does not match the number of children (%d) of body %s.",
        source.numChildren(), source.name().chars(), target.numChildren(), target.name().chars());
    return false;
  }
  for (int i = 0; i < source.numChildren(); ++i)
    if (!VaCheckChildCounts(*source.child(i), *target.child(i), true)) return false;
  return true;
}

// Records, under each variable id, which body and degree of freedom it drives and with what
// coefficient. A plain y rotation of body 7 driven by variable 12 adds {12, 1, 1.0, 7} to entry
// 12, 1 being the canonical index of ry.
void VaCollectVariableUsage(VaVariableUsageTable& table, const VaGenericBody& body,
                            const VaGraphicMapping& mapping, const VaLockedVariables* locks,
                            const VtDArray<int>& selection, bool withDescendants) {
  if (const VaUnlockedBodyMap* m = mapping.bodyMap(body.id())) {
    const VaFrame zeros(1, mapping.numSysVars);
    for (const VaUnlockedTransform* t : *m) {
      if (!t->isUnlocked() || !selected(selection, selectionIndex(*t))) continue;
      const int plainId = t->isCombination() ? 0 : static_cast<const VaPlainTransform*>(t)->sysVarId;
      // A plain transform with a free variable is recorded directly; combinations and plain
      // transforms with a locked variable go through the folding below.
      if (plainId && !(locks && locks->isLocked(plainId))) {
        table[plainId].push_back(VaVariableUsage{plainId, t->canonicalIndex(), 1.0f, body.id()});
        continue;
      }
      const VaWritableBodyMapWrapper w(m, locks);
      // Translations pass through here too: the result just carries the terms, of which the ids
      // and coefficients are read.
      const VaCombRotation folded = VaLockedCombRotation(*t, w, zeros);
      for (int k = 0; k < folded.numTerms(); ++k)
        table[folded.sysVarIds[k]].push_back(
            VaVariableUsage{folded.sysVarIds[k], t->canonicalIndex(), folded.coefficients[k], body.id()});
    }
  }
  if (withDescendants)
    for (int i = 0; i < body.numChildren(); ++i)
      if (const VaGenericBody* c = body.child(i))
        VaCollectVariableUsage(table, *c, mapping, locks, selection, true);
}

// The two arrays run in parallel: entry i of targetIds lists the targets that receive the variable
// in entry i of sourceIds.
void VaAddVariablePair(VaVariablePairs& pairs, int sourceId, int targetId) {
  pairs.sourceIds.append(sourceId);
  VtDArray<int> one;
  one.append(targetId);
  pairs.targetIds.append(one);
}

// Pairs a source variable with the target variables that do the same job: same matched body, same
// degree of freedom and exactly the same coefficient. False means the match is undecided or the
// bodies could not be mapped, and pairs may then be partly filled. True does not promise any
// pairs, since a source variable without a counterpart is skipped.
bool VaMatchVariablesByUsage(VaVariablePairs& pairs, const VaGenericBody& source,
                             const VaGraphicMapping& sourceMapping, const VaGenericBody& target,
                             const VaLoadedMapping& targetMapping, const VtDArray<int>& selection,
                             bool withDescendants) {
  // The source is collected with an empty lock set, the target with the locks of its own mapping.
  VaLockedVariables noLocks;
  noLocks.active = true;
  VaVariableUsageTable sourceTable, targetTable;
  VaCollectVariableUsage(sourceTable, source, sourceMapping, &noLocks, selection, withDescendants);
  VaCollectVariableUsage(targetTable, target, targetMapping, &targetMapping.lockedVariables, selection,
                         withDescendants);
  std::map<int, int> targetOfSource;  // VaMapBodyIds pairs (key: second body)
  // The target body is passed first because the map is keyed by the second body, which makes it a
  // lookup from source id to target id.
  if (!VaMapBodyIds(targetOfSource, target, source, withDescendants)) return false;
  // Target variables already handed out; no later source variable may take them, so two sources
  // never write the same target.
  std::set<int> given;
  for (const auto& entry : sourceTable) {
    std::set<int> chosen;
    std::vector<std::set<int>> ambiguities;
    for (const VaVariableUsage& u : entry.second) {
      auto it = targetOfSource.find(u.bodyId);
      const int targetBody = it == targetOfSource.end() ? 0 : it->second;
      std::set<int> s;
      for (const auto& t : targetTable)
        for (const VaVariableUsage& tu : t.second)
          if (tu.bodyId == targetBody && tu.canonicalIndex == u.canonicalIndex &&
              tu.coefficient == u.coefficient && !given.count(t.first))
            s.insert(t.first);
      // One candidate settles the usage. Several are put aside until all usages of this variable
      // are seen, because another usage may settle them.
      if (s.size() == 1)
        chosen.insert(*s.begin());
      else if (s.size() > 1)
        ambiguities.push_back(s);
    }
    for (const std::set<int>& a : ambiguities) {
      int shared = 0;
      for (int id : a) shared += int(chosen.count(id));
      // Exactly one candidate must already be chosen. If one usage settled on 8, the set {8, 9} is
      // resolved by it, while {9, 10} shares nothing and the whole match fails.
      if (shared != 1) return false;
    }
    given.insert(chosen.begin(), chosen.end());
    if (chosen.empty()) continue;
    pairs.sourceIds.append(entry.first);
    VtDArray<int> ids;
    for (int id : chosen) ids.append(id);
    pairs.targetIds.append(ids);
  }
  return true;
}

// Pairs variables by position in the two transform lists, then does the same for the children,
// again by position. Each failure reports an error, which is how VaChangeBodyMotion learns of it;
// pairs found before the failure stay in the list. When neither body has a map, the walk just goes
// on to the children.
bool VaMatchVariablesByStructure(VaVariablePairs& pairs, const VaGenericBody& source,
                                 const VaGraphicMapping& sourceMapping, const VaGenericBody& target,
                                 const VaLoadedMapping& targetMapping, const VtDArray<int>& selection,
                                 bool withDescendants) {
  const VaUnlockedBodyMap* tm = targetMapping.bodyMap(target.id());
  const VaUnlockedBodyMap* sm = sourceMapping.bodyMap(source.id());
  const char* tn = target.name().chars();
  const char* sn = source.name().chars();
  if (!tm && sm) {
    VtReportError("Destination body '%s' has no transformations, but the source body '%s' does.", tn, sn);
    return false;
  }
  if (tm && !sm) {
    VtReportError("Source body '%s' has no transformations, but the destination body '%s' does.", sn, tn);
    return false;
  }
  if (tm && sm) {
    // Completes the "a%s" of the messages below, so axis 0 reads "an x rotation" and axis 1 "a y
    // rotation".
    static const char* const kAxis[3] = {"n x", " y", " z"};
    for (int i = 0; i < sm->count(); ++i) {
      const VaUnlockedTransform* s = (*sm)[i];
      // Combined and undriven source transforms are passed over, but they still take up a
      // position, so the target must keep its matching transform at the same index.
      if (s->isCombination() || !s->isUnlocked()) continue;
      const VaUnlockedTransform* t = i < tm->count() ? (*tm)[i] : nullptr;
      const bool rotation = s->isRotation();
      const bool sameKind = t && !t->isCombination() && t->isRotation() == rotation && t->axis == s->axis;
      const int tid = sameKind ? static_cast<const VaPlainTransform*>(t)->sysVarId : 0;
      // The order is checked before the selection, so a mismatch in an unselected transform fails
      // too. A locked target variable is reported in the same way as a wrong order.
      if (!sameKind || (tid && targetMapping.lockedVariables.isLocked(tid))) {
        VtReportError(
            rotation ? "The transformation order for the source body '%s' and the destination body '%s' do "
                       "not match."
                     : "The transformation order for source body '%s' and destination body '%s' do not "
                       "match.",
            sn, tn);
        return false;
      }
      if (!selected(selection, selectionIndex(*s))) continue;
      if (tid == 0) {
        VtReportError(rotation ? "The destination body '%s' does not have a%s rotation."
                               : "The destination body '%s' does not have a%s translation.",
                      tn, kAxis[s->axis]);
        return false;
      }
      VaAddVariablePair(pairs, static_cast<const VaPlainTransform*>(s)->sysVarId, tid);
    }
  }
  if (!withDescendants) return true;
  if (source.numChildren() != target.numChildren()) {
    VtReportError("Source body '%s' and destination body '%s' have a different number of children.", sn, tn);
    return false;
  }
  for (int i = 0; i < source.numChildren(); ++i)
    if (!VaMatchVariablesByStructure(pairs, *source.child(i), sourceMapping, *target.child(i), targetMapping,
                                     selection, true))
      return false;
  return true;
}

// Carries over the local pose and not the variables, so the two maps may use different ids or
// rotation orders. A body without a map on either side is skipped, yet its children are still
// visited; surplus children of either body are ignored.
void VaCopyBodyPose(const VaGenericBody& source, const VaGraphicMapping& sourceMapping,
                    const VaFrame& sourceFrame, const VaGenericBody& target,
                    const VaLoadedMapping& targetMapping, VaFrame& destination, bool withDescendants) {
  const VaUnlockedBodyMap* sm = sourceMapping.bodyMap(source.id());
  const VaUnlockedBodyMap* tm = targetMapping.bodyMap(target.id());
  if (sm && tm) {
    VtCoordSystem pose;
    VaComputeLocalCoordSystem(pose, sourceFrame, *sm);
    VaSetFrameFromCoordSystem(pose, destination, VaWritableBodyMapWrapper(tm, &targetMapping.lockedVariables),
                              nullptr, kOptions, kTranslationTolerance);
  }
  if (withDescendants)
    for (int i = 0; i < source.numChildren() && i < target.numChildren(); ++i)
      VaCopyBodyPose(*source.child(i), sourceMapping, sourceFrame, *target.child(i), targetMapping,
                     destination, true);
}

// -------------------------------------------------------------- offsets

void VaRelativeRotationTranslation(VtMatrix3& rotation, VtPoint& translation,
                                   const VaUnlockedTransformList& map, const VaFrame& a, const VaFrame& b,
                                   int mode) {
  // In mode 1 the rotation is rb transposed times ra, so rb times it gives ra again; otherwise it
  // is ra times rb transposed, so it times rb gives ra.
  VtMatrix3 ra, rb, rbt;
  VtPoint ta, tb;
  localRT(map, a, ra, ta);
  localRT(map, b, rb, tb);
  VtMatrix3Transpose(rbt, rb);
  // Equal rotations are given the identity outright, because multiplying a matrix by its own
  // transpose can leave rounding errors that would show up as a small offset.
  bool same = true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (ra[i][j] != rb[i][j]) same = false;
  if (same)
    rotation = VtMatrix3();
  else if (mode == 1)
    VtMatrix3Multiply(rotation, rbt, ra);
  else
    VtMatrix3Multiply(rotation, ra, rbt);
  translation = VtPoint(ta.x - tb.x, ta.y - tb.y, ta.z - tb.z);
  // Mode 2 expresses the difference in the frame of b, which the applying side turns back by
  // multiplying with the base rotation.
  if (mode == 2) translation = rowTimes(translation, rbt);
}

void VaSetFrameFromRelative(VaFrame& frame, const VaWritableBodyMapWrapper& map, const VtMatrix3& rel,
                            const VtPoint& relT, const VaFrame& base, int mode) {
  if (!map.bodyMap) return;
  VtMatrix3 rb, r;
  VtPoint tb, t;
  localRT(*map.bodyMap, base, rb, tb);
  // The factors stand in the order that undoes mode 1 of VaRelativeRotationTranslation. The
  // translation is simply added: an offset of (3, 0, 0) on a base at (10, 0, 0) gives (13, 0, 0).
  if (mode == 1) {
    VtMatrix3Multiply(r, rb, rel);
    t = VtPoint(tb.x + relT.x, tb.y + relT.y, tb.z + relT.z);
  } else {
    VtMatrix3Multiply(r, rel, rb);
    const VtPoint rotated = rowTimes(relT, rb);
    t = VtPoint(tb.x + rotated.x, tb.y + rotated.y, tb.z + rotated.z);
  }
  VaSetFrameFromRotationTranslation(r, t, frame, map, nullptr, kOptions, kTranslationTolerance);
}

// Stores the difference of pose a from pose b as variable values in offset, written through the
// same body map, so that VaApplyBodyOffset can read it back as a pose.
void VaComputeBodyOffset(VaFrame& offset, const VaWritableBodyMapWrapper& map, const VaFrame& a,
                         const VaFrame& b, int mode) {
  if (!map.bodyMap) return;
  VtMatrix3 rel;
  VtPoint relT;
  VaRelativeRotationTranslation(rel, relT, *map.bodyMap, a, b, mode);
  const bool all = threeDrivenRotations(*map.bodyMap);
  // With an axis undriven, a relative rotation generally cannot be expressed by the remaining
  // ones, so the matrix is set aside and angles are subtracted instead: 30 in a and 10 in b store
  // 20.
  if (!all) rel = VtMatrix3();
  VaSetFrameFromRotationTranslation(rel, relT, offset, map, nullptr, kOptions, kTranslationTolerance);
  if (!all) {
    VtPoint pa, pb;
    VaDrivenRotationAngles(pa, a, *map.bodyMap);
    VaDrivenRotationAngles(pb, b, *map.bodyMap);
    // Must follow the pose write above, which sets rotations as well and would otherwise overwrite
    // these angles.
    VaSetRotationValues(offset, map, VtPoint(pa.x - pb.x, pa.y - pb.y, pa.z - pb.z));
  }
}

void VaApplyBodyOffset(VaFrame& frame, const VaWritableBodyMapWrapper& map, const VaFrame& offset,
                       const VaFrame& base, int mode) {
  if (!map.bodyMap) return;
  VtMatrix3 rel;
  VtPoint relT;
  localRT(*map.bodyMap, offset, rel, relT);
  // The same test on the same map as in VaComputeBodyOffset, so an offset stored as angle
  // differences is also applied as angles: a base of 10 and an offset of 20 give 30.
  const bool all = threeDrivenRotations(*map.bodyMap);
  if (!all) rel = VtMatrix3();
  VaSetFrameFromRelative(frame, map, rel, relT, base, mode);
  if (!all) {
    VtPoint pb, po;
    VaDrivenRotationAngles(pb, base, *map.bodyMap);
    VaDrivenRotationAngles(po, offset, *map.bodyMap);
    VaSetRotationValues(frame, map, VtPoint(pb.x + po.x, pb.y + po.y, pb.z + po.z));
  }
}

// All bodies write into the one frame. A body without a map is left out, but its children are
// still handled.
void VaApplyBodyOffsetTree(VaFrame& frame, const VaGenericBody& body, const VaLoadedMapping& mapping,
                           const VaFrame& offset, const VaFrame& base, int mode, bool withDescendants) {
  if (const VaUnlockedBodyMap* m = mapping.bodyMap(body.id()))
    VaApplyBodyOffset(frame, VaWritableBodyMapWrapper(m, &mapping.lockedVariables), offset, base, mode);
  if (withDescendants)
    for (int i = 0; i < body.numChildren(); ++i)
      if (const VaGenericBody* c = body.child(i))
        VaApplyBodyOffsetTree(frame, *c, mapping, offset, base, mode, true);
}

// Recomputes the frames between the keys from a spline through the key poses; the key frames
// themselves are not written. An empty key list or a missing body map succeeds without doing
// anything.
bool VaSmoothBodyOffsets(VaMotion& motion, const VtDArray<int>& keys, const VaWritableBodyMapWrapper& map) {
  if (!map.bodyMap || keys.count() == 0) return true;
  // Strict ascent also refuses duplicate keys, which would give the spline two poses at one
  // parameter. The check runs over all keys before any frame is changed.
  for (int i = 0; i < keys.count(); ++i)
    if (!motion.frame(keys[i]) || (i > 0 && keys[i] <= keys[i - 1])) {
      VtReportError("The key frames for smoothing must be frames of the motion in ascending order.");
      return false;
    }
  VtDArray<float> parameters;
  VtDArray<VtCoordSystem> poses;
  for (int id : keys) {
    // The frame id is the parameter, so unevenly spaced keys such as 10, 20 and 50 keep their
    // spacing in time.
    parameters.append(float(id));
    VtCoordSystem cs;
    VaComputeLocalCoordSystem(cs, *motion.frame(id), *map.bodyMap);
    poses.append(cs);
  }
  const VtCatmullRomSpline<VtCoordSystem> spline(parameters, &poses);
  const std::set<int> keySet(keys.begin(), keys.end());
  const VaFrame* previous = motion.frame(keys[0]);
  for (int id = keys[0]; id <= keys.last(); ++id) {
    VaFrame* f = motion.frame(id);
    // Ids between the keys that have no frame are skipped, and previous stays at the last frame
    // that exists.
    if (!f) continue;
    if (!keySet.count(id)) {
      VtCoordSystem cs;
      spline.evaluate(cs, float(id));
      // The frame before this one, already smoothed or a key, goes along as the previous frame,
      // which is why the ids are visited in ascending order.
      VaSetFrameFromCoordSystem(cs, *f, map, previous, kOptions, kTranslationTolerance);
    }
    previous = f;
  }
  return true;
}

// ------------------------------------------------------------- the copy

void VaChangeBodyMotion(const VaGenericBody& targetBody, const VaLoadedMapping& targetMapping,
                        VaMotion& targetMotion, const VaGenericBody& sourceBody,
                        const VaGraphicMapping& sourceMapping, const VaMotion& sourceMotion,
                        int firstTargetId, int lastTargetId, int firstSourceId, bool withDescendants,
                        const VaMotion* offsetBase, int offsetMode, const VtDArray<int>* selection) {
  // Remembers where the error list stands, so that errors reported before this call do not stop
  // the copy.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VaVariablePairs pairs;
  bool wholePoses = selection == nullptr;
  if (wholePoses) {
    VaCheckChildCounts(sourceBody, targetBody, withDescendants);
  } else if (!VaMatchVariablesByUsage(pairs, sourceBody, sourceMapping, targetBody, targetMapping, *selection,
                                      withDescendants)) {
    // The failed match may have left some pairs behind, which would otherwise be copied along with
    // the ones found by structure.
    pairs.clear();
    VaMatchVariablesByStructure(pairs, sourceBody, sourceMapping, targetBody, targetMapping, *selection,
                                withDescendants);
  } else if (pairs.sourceIds.count() == 0) {
    // No variable could be paired, yet nothing contradicted a match. If all six channels, 0 to 5,
    // are selected, whole poses serve instead; with fewer, no pairs remain and no variable is
    // copied.
    std::set<int> all(selection->begin(), selection->end());
    bool six = true;
    for (int i = 0; i < 6; ++i) six = six && all.count(i);
    if (six) wholePoses = true;
  }
  const VtExceptionHandler::Entry* newest = VtGlobalExceptionHandler().newestEntry();
  // The checks above return their result as bool too, but the handler is what decides here: just a
  // new newest entry that is an error ends the copy, before any frame is touched.
  if (newest != mark && newest && newest->isError()) {
    VtReportError("Unable to change the motion of body '%s'%s.", targetBody.name().chars(),
                  withDescendants ? " and descendants" : "");
    return;
  }
  VaFrame temporary(1, targetMotion.numSysVars());
  int si, ti;
  sourceMotion.findFrame(firstSourceId, &si);
  // A first frame that does not exist moves the index to the end, so the loop below does not run;
  // the same holds for the target.
  if (!sourceMotion.frame(firstSourceId)) si = sourceMotion.frameCount();
  targetMotion.findFrame(firstTargetId, &ti);
  if (!targetMotion.frame(firstTargetId)) ti = targetMotion.frameCount();
  // With a first target id of 100 and a first source id of 1 the shift is 99, so source frame 5
  // belongs to target frame 104.
  const int shift = firstTargetId - firstSourceId;
  while (si < sourceMotion.frameCount() && ti < targetMotion.frameCount()) {
    VaFrame* target = targetMotion.frames[ti];
    if (target->id > lastTargetId) break;
    const VaFrame& source = *sourceMotion.frames[si];
    const int expected = source.id + shift;
    // Whichever side is behind moves on, so gaps in either motion are allowed. With shift 99,
    // source ids 1, 2, 3 and target ids 100, 102 pair 1 with 100, skip 2, and pair 3 with 102.
    // This relies on both frame lists being in ascending id order.
    if (target->id != expected) {
      if (target->id < expected)
        ++ti;
      else
        ++si;
      continue;
    }
    // The base is looked up by the target's id, not the source's.
    const VaFrame* base = offsetBase ? offsetBase->frame(expected) : nullptr;
    // A base motion without this frame leaves the target frame as it is.
    if (!offsetBase || base) {
      VaFrame& destination = offsetBase ? temporary : *target;
      // Starts from the target's values, so variables the copy does not reach hold the target's
      // own values and not those left from the previous round.
      if (offsetBase) temporary.values = target->values;
      if (wholePoses) {
        VaCopyBodyPose(sourceBody, sourceMapping, source, targetBody, targetMapping, destination,
                       withDescendants);
      } else {
        for (int p = 0; p < pairs.sourceIds.count(); ++p) {
          const int sid = pairs.sourceIds[p];
          // Pairs whose ids lie outside either frame are skipped one by one; the other pairs are
          // still copied.
          if (sid < 1 || sid > source.values.count()) continue;
          for (int tid : pairs.targetIds[p])
            if (tid >= 1 && tid <= destination.values.count())
              destination.values[tid - 1] = source.values[sid - 1];
        }
      }
      // The temporary frame now holds the source motion in the target's variables; it is read as
      // an offset, and the target receives the base pose with that offset applied.
      if (offsetBase)
        VaApplyBodyOffsetTree(*target, targetBody, targetMapping, temporary, *base, offsetMode,
                              withDescendants);
    }
    ++si;
    ++ti;
  }
}
