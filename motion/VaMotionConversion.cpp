/*
 * Carries a motion to another model or mapping along two routes and supplies small helpers for
 * them. The pose route computes the global poses of the source bodies for a frame, then walks the
 * target tree from the root and solves each mapped body's variables to reach the matching source
 * pose. The mapping route ignores geometry and copies variable values between transforms at the
 * same position in the two body maps. Both hand their frames to the target by update or else
 * insert, so a frame id already there is overwritten. They return nothing: failures go on the
 * process-wide exception chain, which the caller must test.
 */
#include "motion/VaMotionConversion.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "capture/VhErrorScope.h"
#include "model/VaBody.h"
#include "model/VaGraphicModelData.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// The conversions return void, so this test is how a failure deep in the body tree stops the
// recursion and the frame loop above it.
bool newestIsError() { return VtGlobalExceptionHandler().hasError(); }

VtCoordSystem rigidInverse(const VtCoordSystem& cs) {
  VtCoordSystem out;
  out.setRigidInverse(cs);
  return out;
}

// A body without an entry in the table yields identity, so callers need no separate check. The
// fallback is static because the result is returned by reference.
const VtCoordSystem& entryOf(const VaGlobalCoordSystemTable& table, int id) {
  static const VtCoordSystem identity;
  if (id < 0 || id >= table.indexOfBody.count() || table.indexOfBody[id] < 0) return identity;
  return table.systems[table.indexOfBody[id]];
}

VtStr pointText(const VtPoint& p) {
  std::ostringstream out;
  out << p;
  return VtStr(out.str().c_str());
}

}  // namespace

void VaFillWritableMaps(VtDArray<VtWrapperPtr<VaWritableBodyMapWrapper>>& maps,
                        const VaLoadedMapping& mapping) {
  // Maps are visited in order, so if two name the same body id, the later one replaces the
  // earlier.
  for (const VaUnlockedBodyMap* m : mapping.bodyMaps)
    if (m->bodyId >= 0 && m->bodyId < maps.count())
      maps[m->bodyId].reset(new VaWritableBodyMapWrapper(m, &mapping.lockedVariables));
}

// Prepares what stays the same for all frames, so that a frame's conversion only looks things up
// by target body id. Bodies are paired by name; a target body without a namesake gets a null
// source and is not solved.
VaPoseConversionContext::VaPoseConversionContext(const VaGraphicModelData& target,
                                                 const VaGraphicModelData& source,
                                                 const VaLoadedMapping& targetMapping)
    : targetRest(target.bodies.count()) {
  sourceBodyOfTarget.setCount(target.bodies.count(), nullptr);
  for (int i = 0; i < target.bodies.count(); ++i)
    if (target.bodies[i]) sourceBodyOfTarget[i] = source.bodyByName(target.bodies[i]->name().chars());
  targetMaps.setCount(target.bodies.count());
  VaFillWritableMaps(targetMaps, targetMapping);
  if (target.bodies.count() && target.bodies[0]) targetRest.addRestTree(*target.bodies[0]);
}

// Compares each frame with the first one exactly, without a tolerance, and stops at the first
// difference. An unmapped body or an empty motion counts as still.
bool VaBodyHasMotion(int bodyId, const VaGraphicMapping& mapping, const VaMotion& motion) {
  const VaUnlockedBodyMap* m = mapping.bodyMap(bodyId);
  if (!m || motion.isEmpty()) return false;
  VtDArray<int> ids;
  m->sysVarIds(ids);
  const VaFrame& first = *motion.frames[0];
  for (int id : ids) {
    // Variable ids start at 1 while the array starts at 0: id 3 reads values[2]. An id outside the
    // first frame is skipped, as is a later frame too short to hold it.
    if (id < 1 || id > first.values.count()) continue;
    const float v0 = first.values[id - 1].value;
    for (const VaFrame* f : motion.frames) {
      if (id > f->values.count()) continue;
      const float v = f->values[id - 1].value;
      if (!(v == v0)) return true;  // a NaN counts as a difference
    }
  }
  return false;
}

namespace {

// Solves one target body and then its children, depth first. The order matters: a child's
// variables are expressed relative to its parent's pose, so the parent must be settled first. In
// these products the local system stands on the left and the parent on the right, with the
// translation in row 3.
void placeTargetBody(VaFrame& frame, const VaBody& b, const VtCoordSystem& parentPose,
                     const VaGlobalCoordSystemTable& sourcePoses, const VaGlobalCoordSystemTable& sourceRest,
                     const VaPoseConversionContext& c, float scale, bool align, VaSetFrameOptions options,
                     float tolerance) {
  const int id = b.id();
  const VaBody* s = id < c.sourceBodyOfTarget.count() ? c.sourceBodyOfTarget[id] : nullptr;
  const VaWritableBodyMapWrapper* w = id < c.targetMaps.count() ? c.targetMaps[id].get() : nullptr;
  if (s && w) {
    VtCoordSystem g = entryOf(sourcePoses, s->id());
    // Only the origin is scaled; the rotation rows stay as they are. With scale 2 an origin of (1,
    // 0, 3) becomes (2, 0, 6).
    for (int k = 0; k < 3; ++k) g.m[3][k] *= scale;
    VtCoordSystem o;
    if (align) {
      // The offset is the source rest orientation times the inverse of the target's. Taking it off
      // the source pose below makes a source body at rest give the target's own rest orientation.
      // Its translation is cleared so that the origin still follows the source.
      VtCoordSystemMultiply(o, entryOf(sourceRest, s->id()), rigidInverse(entryOf(c.targetRest, id)));
      o.m[3][0] = o.m[3][1] = o.m[3][2] = 0;
    }
    VtCoordSystem baseP;
    // This is where the body would stand if its own variables had no effect. The wanted pose
    // equals l times baseP, so l is found by multiplying with the inverse of baseP on the right.
    VtCoordSystemMultiply(baseP, b.coordSystem(), parentPose);
    VtCoordSystem l, tmp;
    VtCoordSystemMultiply(tmp, rigidInverse(o), g);
    VtCoordSystemMultiply(l, tmp, rigidInverse(baseP));
    // Taken before the solver runs, so that the downgrade below reaches the solver's own messages
    // as well as the one added here.
    const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
    if (!VaSetFrameFromCoordSystem(l, frame, *w, nullptr, options, tolerance)) {
      VtReportError("Couldn't accurately set the position of body %s", b.name().chars());
      if (options.stopOnInaccuracy) return;
      // Tolerated: the details under the context become warnings with it.
      VtDowngradeErrorsSince(mark);
    }
  }
  VtCoordSystem local;
  // The pose is rebuilt from the values now in the frame, not from the wanted one, so the children
  // are placed against what the solver really reached. An unmapped body adds no local movement but
  // still passes its pose on.
  if (w) VaComputeLocalCoordSystem(local, frame, *w);
  VtCoordSystem pose, tmp;
  VtCoordSystemMultiply(tmp, local, b.coordSystem());
  VtCoordSystemMultiply(pose, tmp, parentPose);
  for (int i = 0; i < b.numChildren(); ++i) {
    const VaBody* child = dynamic_cast<const VaBody*>(b.child(i));
    if (!child) continue;
    placeTargetBody(frame, *child, pose, sourcePoses, sourceRest, c, scale, align, options, tolerance);
    if (newestIsError()) return;
  }
}

}  // namespace

// Both sourceRest and context are looked up by body id, so they must have been built from the same
// models as those given here. Variables that no solved body drives keep the values the frame came
// with.
void VaConvertFrameByPose(VaFrame& frame, const VaGraphicModelData& sourceModel,
                          const VaLoadedMapping& sourceMapping, const VaFrame& sourceFrame,
                          const VaGraphicModelData& targetModel, const VaLoadedMapping& /*targetMapping*/,
                          float scale, const VaGlobalCoordSystemTable& sourceRest,
                          const VaPoseConversionContext& context, bool alignRestPoses,
                          VaSetFrameOptions options, float tolerance) {
  VaGlobalCoordSystemTable poses(sourceModel.bodies.count());
  VtDArray<VtWrapperPtr<VaReadOnlyBodyMapWrapper>> maps(sourceModel.bodies.count());
  for (const VaUnlockedBodyMap* m : sourceMapping.bodyMaps)
    if (m->bodyId >= 0 && m->bodyId < maps.count()) maps[m->bodyId].reset(new VaReadOnlyBodyMapWrapper{m});
  if (sourceModel.bodies.count() && sourceModel.bodies[0])
    poses.addFrameTree(*sourceModel.bodies[0], maps, sourceFrame);
  if (targetModel.bodies.count() && targetModel.bodies[0])
    placeTargetBody(frame, *targetModel.bodies[0], VtCoordSystem(), poses, sourceRest, context, scale,
                    alignRestPoses, options, tolerance);
}

// Checks all bodies before converting anything, so a failed check leaves the target untouched. A
// failure during conversion leaves the frames already converted in the target.
void VaConvertMotionByPose(VaMotion& target, const VaGraphicModelData& sourceModel,
                           const VaLoadedMapping& sourceMapping, const VaMotion& source,
                           const VaGraphicModelData& targetModel, const VaLoadedMapping& targetMapping,
                           float scale, bool alignRestPoses, bool onlyMovingBodies, VaSetFrameOptions options,
                           float tolerance, bool tolerateMissingBodies) {
  for (const VaUnlockedBodyMap* m : sourceMapping.bodyMaps) {
    const int id = m->bodyId;
    if (id >= sourceModel.bodies.count()) {
      VtReportError("The source dof specifies a body id (%d) that doesn't exist in the source model.", id);
      return;
    }
    const VaBody* s = sourceModel.bodies[id];
    if (!s) continue;
    const char* name = s->name().chars();
    const VaBody* t = targetModel.bodyByName(name);
    if (!t) {
      const bool moving = VaBodyHasMotion(id, sourceMapping, source);
      // A still body may be absent from the target when only moving bodies matter. One that moves
      // is an error, or a warning if missing bodies are tolerated.
      if (onlyMovingBodies && !moving) continue;
      VtStr text;
      text.format(onlyMovingBodies ? "Body %s has motion in the source but does not exist in the target."
                                   : "Body %s exists in the source but does not exist in the target.",
                  name);
      if (tolerateMissingBodies) {
        VtReportWarningStr(text);
        continue;
      }
      VtReportErrorStr(text);
      return;
    }
    if (t->id() >= targetModel.bodies.count()) {
      // The target mapping names bodies the target model lacks.
      VtReportError("The target dof specifies a body id (%d) that doesn't exist in the target model.",
                    t->id());
      return;
    }
    if (!targetMapping.bodyMap(t->id())) {
      if (!onlyMovingBodies) {
        VtReportError("Body %s is mapped in the source but is not mapped in the target.", name);
        return;
      }
      if (VaBodyHasMotion(id, sourceMapping, source)) {
        VtReportError("Body %s has motion in the source but is not mapped in the target.", name);
        return;
      }
    }
    // Alignment corrects orientation only, so the rest origins must already agree once the source
    // is scaled. With scale 2, a source origin at (1, 0, 0) and a target origin at (2, 0, 0.5) are
    // 0.5 apart, which fails a tolerance of 0.1.
    if (alignRestPoses) {
      VtPoint p, q;
      VaBodyRestGlobalPosition(p, *s);
      p = VtPoint(p.x * scale, p.y * scale, p.z * scale);
      VaBodyRestGlobalPosition(q, *t);
      const VtPoint d(q.x - p.x, q.y - p.y, q.z - p.z);
      if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > tolerance) {
        VtReportError(
            "The source body has a global position of %s, but the target body has a global position of %s\n",
            pointText(p).chars(), pointText(q).chars());
        VtReportError("The origin of body %s is not in the same position in the source and target models.",
                      name);
        return;
      }
    }
  }
  for (const VaUnlockedBodyMap* m : targetMapping.bodyMaps)
    if (m->bodyId >= targetModel.bodies.count() || m->bodyId < 0) {
      VtReportError("The target dof specifies a body id (%d) that doesn't exist in the target model.",
                    m->bodyId);
      return;
    }
  if (newestIsError()) return;
  VaGlobalCoordSystemTable sourceRest(sourceModel.bodies.count());
  if (sourceModel.bodies.count() && sourceModel.bodies[0]) sourceRest.addRestTree(*sourceModel.bodies[0]);
  VaPoseConversionContext context(targetModel, sourceModel, targetMapping);
  // Dropping the map makes the placement skip the body, leaving its variables at the new frame's
  // initial values. This is limited to bodies without children, because the pose of an inner body
  // feeds the placement of those below it.
  if (onlyMovingBodies) {
    for (int i = 0; i < context.targetMaps.count(); ++i) {
      const VaBody* t = targetModel.bodies[i];
      const VaBody* s = context.sourceBodyOfTarget[i];
      if (context.targetMaps[i] && t && t->numChildren() == 0 && s &&
          !VaBodyHasMotion(s->id(), sourceMapping, source))
        context.targetMaps[i].reset();
    }
  }
  for (const VaFrame* f : source.frames) {
    VaFrame frame(f->id, targetMapping.numSysVars);
    VaConvertFrameByPose(frame, sourceModel, sourceMapping, *f, targetModel, targetMapping, scale, sourceRest,
                         context, alignRestPoses, options, tolerance);
    if (newestIsError()) {
      VtReportError("Could not convert frame %d", f->id);
      return;
    }
    frame.masterTimecode = f->masterTimecode;
    frame.subframe = f->subframe;
    frame.attributes.assign(f->attributes, true);
    // A doubled id would make the saved motion unreadable.
    if (!target.updateFrame(frame)) target.insertFrame(frame);
  }
}

// Builds the full table of sources before touching the target, so incompatible mappings add no
// frames.
void VaConvertMotionByMapping(VaMotion& target, const VaMotion& source, const VaLoadedMapping& sourceMapping,
                              const VaLoadedMapping& targetMapping) {
  const int n = targetMapping.numSysVars > 0 ? targetMapping.numSysVars : 0;
  // Entry k lists the source variable ids that feed target variable k + 1. A list is needed
  // because several transforms may share one target variable.
  std::vector<std::vector<int>> feeds(static_cast<size_t>(n));
  // Only errors raised after this point count, so older entries on the chain don't make the
  // mappings look incompatible.
  VhErrorMark mark;
  for (const VaUnlockedBodyMap* tm : targetMapping.bodyMaps) {
    const VaUnlockedBodyMap* sm = sourceMapping.bodyMap(tm->bodyId);
    if (!sm) {
      VtReportError("Could not find mapping for body id %d.", tm->bodyId);
      break;
    }
    if (sm->count() == 0) continue;
    // Transforms are paired by index, so the target needs at least as many as the source. Extra
    // ones at its end receive nothing.
    if (tm->count() < sm->count()) {
      VtReportError("The body maps for body %d do not match.", tm->bodyId);
      break;
    }
    bool ok = true;
    for (int i = 0; i < sm->count() && ok; ++i) {
      const VaUnlockedTransform* t = (*tm)[i];
      const VaUnlockedTransform* s = (*sm)[i];
      const int tid = t->isCombination() ? 0 : static_cast<const VaPlainTransform*>(t)->sysVarId;
      // A target transform that is a combination, has variable id 0 or is locked takes no value,
      // so its source partner is not checked either.
      if (t->isCombination() || tid == 0 || targetMapping.lockedVariables.isLocked(tid)) continue;
      const int sid = s->isCombination() ? 0 : static_cast<const VaPlainTransform*>(s)->sysVarId;
      // A target that does take a value needs a plain, unlocked source variable, and rotation may
      // only feed rotation.
      if (s->isCombination() || sid == 0 || sourceMapping.lockedVariables.isLocked(sid) ||
          s->isRotation() != t->isRotation()) {
        VtReportError("The body maps for body %d do not match.", tm->bodyId);
        ok = false;
        break;
      }
      if (tid >= 1 && tid <= n) feeds[size_t(tid - 1)].push_back(sid);
    }
    if (!ok) break;
  }
  if (mark.errorSince()) {
    VtReportError("Body mappings are incompatible.");
    VtReportError("Unable to convert motion.");
    return;
  }
  for (const VaFrame* f : source.frames) {
    VaFrame frame(f->id, n);
    for (int k = 0; k < n; ++k) {
      if (feeds[size_t(k)].empty()) continue;
      // Several feeds are averaged: if source variables 3 and 9 hold 10 and 20 and both feed
      // target variable 5, values[4] becomes 15. Ids beyond the source frame are left out of the
      // mean, and with none left the initial value stays.
      double sum = 0;
      int count = 0;
      for (int sid : feeds[size_t(k)])
        if (sid >= 1 && sid <= f->values.count()) {
          sum += f->values[sid - 1].value;
          ++count;
        }
      if (count) frame.values[k] = float(sum / count);
    }
    frame.masterTimecode = f->masterTimecode;
    frame.subframe = f->subframe;
    frame.attributes.assign(f->attributes, true);
    if (!target.updateFrame(frame)) target.insertFrame(frame);
  }
}

// Codes 1 to 3 are translations, 4 to 6 rotations and 8 to 10 scales, so 5 gives "Y Rotation".
// Codes 0, 7 and those out of range give an empty string.
VtStr VaDofName(int code) {
  static const char* const kNames[11] = {nullptr,      "X Translation", "Y Translation", "Z Translation",
                                         "X Rotation", "Y Rotation",    "Z Rotation",    nullptr,
                                         "X Scale",    "Y Scale",       "Z Scale"};
  if (code < 0 || code > 10 || !kNames[code]) return VtStr();
  return VtStr(kNames[code]);
}

// A stream with no flag, because used is the shorter array, is treated as unused.
void VaUpdateUnusedStreams(VaMotion& motion, const VtDArray<VtStr>& streams, const VtDArray<bool>& used) {
  for (int i = 0; i < streams.count(); ++i)
    if (i >= used.count() || !used[i]) motion.restripeSubframes(streams[i]);
}
