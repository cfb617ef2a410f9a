/*
 * Turns a model's bodies into a tree of BVH joints and its motion into rows of channel values. One
 * walk fills the joints and another lists the transforms behind the channels; both must meet
 * bodies and channels in the same order, because a value belongs to its channel only by position.
 * VaAnimationToBVH runs both and then evaluates each listed transform for each chosen frame. End
 * sites can be added afterwards to a tree built from the same model. A joint takes only the
 * translation of a body's base, so VaBakeBaseRotations offers a way to move base rotations into
 * driven variables.
 */
#include "interchange/VaModelToBVH.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "capture/VhErrorScope.h"
#include "model/VaBody.h"
#include "model/VaGraphicModelData.h"
#include "model/VaLine.h"
#include "model/VaVertex.h"
#include "motion/VaBodyMap.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaLocalCoordSystem.h"
#include "motion/VaMotion.h"
#include "motion/VaTransform.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtEuler.h"

namespace {

constexpr float kRadiansToDegrees = 57.295776f;

// Counts on the X, Y and Z channels being consecutive enumerators and on an axis from 0 to 2,
// which VaIsBVHChannel has tested before each call.
VaBVHJoint::Channel channelOf(const VaUnlockedTransform& t) {
  return VaBVHJoint::Channel(t.isRotation() ? VaBVHJoint::Xrotation + t.axis
                                            : VaBVHJoint::Xposition + t.axis);
}

float component(const VtPoint& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// For each rotation axis, whether the map has a rotation channel about it.
void rotationAxesPresent(const VaUnlockedBodyMap* map, bool present[3]) {
  present[0] = present[1] = present[2] = false;
  if (!map) return;
  for (const VaUnlockedTransform* t : *map)
    if (VaIsBVHChannel(*t) && t->isRotation()) present[t->axis] = true;
}

struct PendingBody {
  const VaBody* body;
  VaBVHJoint* joint;
  int level;
};

// The comparison is exact, without tolerance: a diagonal entry of 0.999999 already makes the body
// count as rotated.
bool isIdentity(const VtMatrix3& r) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (r[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

}  // namespace

// The axis test comes first because callers use the axis as an index into three-element arrays. A
// combination counts when it has terms, a plain transform when it has a variable id; others give
// no channel.
bool VaIsBVHChannel(const VaUnlockedTransform& t) {
  if (t.axis < 0 || t.axis > 2) return false;
  if (const VaSysVarComb* c = VaCombinationOf(t)) return c->numTerms() > 0;
  return static_cast<const VaPlainTransform&>(t).sysVarId != 0;
}

bool VaBodyToBVHJoint(VaBVHJoint& joint, const VaBody& body, const VaGraphicMapping& mapping,
                      bool forceRotations, float scale) {
  std::vector<PendingBody> stack{{&body, &joint, 1}};
  while (!stack.empty()) {
    // Copied, since the pop destroys the entry.
    const PendingBody p = stack.back();
    stack.pop_back();
    const VaBody& b = *p.body;
    VaBVHJoint& j = *p.joint;
    if (p.level > VaBVHMaxJointDepth) {
      VtReportError("The body '%s' lies more than %d levels deep, deeper than a BVH hierarchy holds.",
                    b.name().chars(), VaBVHMaxJointDepth);
      return false;
    }
    j.name = b.name();
    j.channels.clear();
    const VaUnlockedBodyMap* map = mapping.bodyMap(b.id());
    if (map)
      for (const VaUnlockedTransform* t : *map)
        if (VaIsBVHChannel(*t)) j.channels.append(channelOf(*t));
    if (forceRotations) {
      bool present[3];
      rotationAxesPresent(map, present);
      // Missing axes follow the map's own channels in X, Y, Z order: a map with only a Z rotation
      // gives Z, X, Y. VaCollectBVHChannels has to add its placeholders in the same way.
      for (int axis = 0; axis < 3; ++axis)
        if (!present[axis]) j.channels.append(VaBVHJoint::Channel(VaBVHJoint::Xrotation + axis));
    }
    j.offset = scale * b.coordSystem().getTranslation();
    j.endSite.setNull();
    // Only a leaf with exactly one bone gets its end here. A zero end leaves the end site null,
    // which lets VaAddBVHEndSites choose one later.
    if (b.numChildren() == 0 && b.bones.count() == 1) {
      const VtPoint end = b.bones[0]->second;
      if (end.x != 0 || end.y != 0 || end.z != 0) j.endSite = scale * end;
    }
    // Sized before any child is filled, so the pointers below stay valid.
    j.children.clear();
    j.children.setCount(b.numChildren());
    for (int i = b.numChildren() - 1; i >= 0; --i) stack.push_back({b.child(i), &j.children[i], p.level + 1});
  }
  return true;
}

// Appends to both lists without clearing them, so that calls for one root after another build a
// single row layout. Entry i of offsets belongs to entry i of transforms.
void VaCollectBVHChannels(VtDArray<const VaUnlockedTransform*>& transforms, VtDArray<float>& offsets,
                          const VaBody& body, const VaGraphicMapping& mapping, bool forceRotations) {
  std::vector<const VaBody*> stack{&body};
  while (!stack.empty()) {
    const VaBody& b = *stack.back();
    stack.pop_back();
    const VaUnlockedBodyMap* map = mapping.bodyMap(b.id());
    const VtPoint own = b.coordSystem().getTranslation();
    if (map)
      for (const VaUnlockedTransform* t : *map)
        if (VaIsBVHChannel(*t)) {
          transforms.append(t);
          // A translation brings the base translation along its axis, which the caller may add to
          // the driven value; a rotation has nothing to add.
          offsets.append(t->isTranslation() ? component(own, t->axis) : 0.0f);
        }
    if (forceRotations) {
      bool present[3];
      rotationAxesPresent(map, present);
      for (int axis = 0; axis < 3; ++axis)
        if (!present[axis]) {
          // Null stands for a forced rotation that nothing drives; its value is 0 in each frame.
          transforms.append(nullptr);
          offsets.append(0.0f);
        }
    }
    // Pushed in reverse so that the stack yields the first child first, which gives the
    // depth-first order of the joint hierarchy.
    for (int i = b.numChildren() - 1; i >= 0; --i) stack.push_back(b.child(i));
  }
}

namespace {

// Tries the end of the longest bone, then the farthest reach of the vertices along the body's
// offset from its parent, then the offset itself. For offset (0, 5, 0) and vertices up to y = 3
// the end is (0, 3, 0); with no vertex on that side it is (0, 5, 0). With no bone length and no
// offset the result is zero.
VtPoint leafEnd(const VaBody& b) {
  const VaBone* longest = nullptr;
  float length = -1;
  for (const VaBone* bone : b.bones) {
    if (!bone) continue;
    const float l = (bone->second - bone->first).length();
    if (l > length) {
      length = l;
      longest = bone;
    }
  }
  if (longest && length > 0) return longest->second;
  const VtPoint offset = b.coordSystem().getTranslation();
  const float offsetLength = offset.length();
  // Written as a negation so that a NaN length ends here as well.
  if (!(offsetLength > 0)) return VtPoint();
  const VtPoint along = offset / offsetLength;
  VtDArray<VaVertex*> vertices;
  b.collectVertices(vertices);
  float reach = 0;
  for (const VaVertex* v : vertices)
    if (v) reach = std::max(reach, v->dot(along));
  return reach > 0 ? reach * along : offset;
}

}  // namespace

// Joints and bodies are paired by child index alone, so the tree must come from this model with
// its children in order, and scale should be the one the offsets were made with. End sites already
// set are kept.
void VaAddBVHEndSites(VaBVHData& bvh, const VaGraphicModelData& model, float scale) {
  const VaBody* zero = model.bodies.count() > 0 ? model.bodies[0] : nullptr;
  if (!zero) return;
  struct Pending {
    const VaBody* body;
    VaBVHJoint* joint;
  };
  std::vector<Pending> stack;
  for (int i = 0; i < zero->numChildren() && i < bvh.roots.count(); ++i)
    stack.push_back({zero->child(i), &bvh.roots[i]});
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    VaBVHJoint& j = *p.joint;
    if (j.children.count() == 0) {
      if (j.endSite.isNull()) {
        const VtPoint end = leafEnd(*p.body);
        if (end.x != 0 || end.y != 0 || end.z != 0) j.endSite = scale * end;
      }
      continue;
    }
    for (int i = 0; i < p.body->numChildren() && i < j.children.count(); ++i)
      stack.push_back({p.body->child(i), &j.children[i]});
  }
}

// Finds the shortest decimal that reads back as the same float and inverts that, so the float's
// rounding error does not enter the frame time. For 29.97f, up to three digits give 30, which
// differs; four give 29.97, so the result is 1 / 29.97. Nine digits are enough to tell any two
// floats apart.
double VaBVHFrameTimeOfRate(float rate) {
  double decimal = rate;
  for (int digits = 1; digits <= 9; ++digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, double(rate));
    const double candidate = std::strtod(text, nullptr);
    if (float(candidate) == rate) {
      decimal = candidate;
      break;
    }
  }
  return 1.0 / decimal;
}

bool VaAnimationToBVH(VaBVHData& bvh, const VaGraphicModelData& model, const VaGraphicMapping& mapping,
                      const VaMotion& motion, bool forceRotations, bool fillGaps, double frameTime,
                      float scale, bool addOffsets) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  const VaBody* zero = model.bodies.count() > 0 ? model.bodies[0] : nullptr;
  if (!zero) {
    VtReportError("The model has no body 0 to hang the BVH joints from.");
    return false;
  }
  // Built aside and moved into bvh at the very end, so a failure leaves bvh as it was.
  VtDArray<VaBVHJoint> roots;
  roots.setCount(zero->numChildren());
  for (int i = 0; i < zero->numChildren(); ++i)
    if (!VaBodyToBVHJoint(roots[i], *zero->child(i), mapping, forceRotations, scale) ||
        VhErrorAddedSince(mark))
      return false;
  VtDArray<const VaUnlockedTransform*> transforms;
  VtDArray<float> offsets;
  for (int i = 0; i < zero->numChildren(); ++i)
    VaCollectBVHChannels(transforms, offsets, *zero->child(i), mapping, forceRotations);

  // The frames to write, in order.
  std::vector<const VaFrame*> chosen;
  const int count = motion.frameCount();
  if (count > 0) {
    // With gaps filled, the output starts at frame 1, or earlier if the motion does. The 64-bit
    // type keeps the count below from overflowing.
    const long long first = fillGaps && motion.firstFrameId() < 1 ? motion.firstFrameId() : 1;
    const long long total = fillGaps ? motion.lastFrameId() - first + 1 : count;
    // Tested before the list is built, so widely spaced frame ids cannot make it huge.
    if (total > VaBVHMaxFrames) {
      VtReportError("The motion gives %lld BVH frames, more than the %d a BVH file holds.", total,
                    VaBVHMaxFrames);
      return false;
    }
    if (!fillGaps) {
      for (int i = 0; i < count; ++i) chosen.push_back(motion.frameAt(i));
    } else {
      // Each output frame repeats the latest motion frame with an id not above it, and those
      // before the first repeat the first. Ids 3, 4, 6 give the six rows 3, 3, 3, 4, 4, 6. This
      // needs the frames in ascending id order.
      const VaFrame* recent = nullptr;
      int next = 0;
      for (long long w = first; w <= motion.lastFrameId(); ++w) {
        while (next < count && motion.frameAt(next)->id <= w) recent = motion.frameAt(next++);
        chosen.push_back(recent ? recent : motion.frameAt(0));
      }
    }
  }

  VtDArray<VaBVHFrame> frames;
  frames.setCount(int(chosen.size()));
  for (size_t f = 0; f < chosen.size(); ++f) {
    const VaFrame& frame = *chosen[f];
    VtDArray<float>& values = frames[int(f)].values;
    values.setCount(transforms.count());
    for (int c = 0; c < transforms.count(); ++c) {
      // A translation of 2 with offset 10 and scale 0.1 is written as 1.2 with addOffsets and as
      // 0.2 without. Rotations are turned from radians into degrees and are not scaled.
      const VaUnlockedTransform* t = transforms[c];
      if (!t)
        values[c] = 0.0f;
      else if (t->isTranslation())
        values[c] = (t->value(frame) + (addOffsets ? offsets[c] : 0.0f)) * scale;
      else
        values[c] = t->value(frame) * kRadiansToDegrees;
    }
  }
  bvh.roots = std::move(roots);
  bvh.motion.frameTime = frameTime;
  bvh.motion.frames = std::move(frames);
  return true;
}

namespace {

// How one body's new variables get their values in each frame.
struct BakeJob {
  const VaBody* body = nullptr;
  const VaUnlockedBodyMap* source = nullptr;  // null: the body has no map
  bool rotated = false;
  // rotated: the ids of the new translations X, Y, Z (0 when undriven) and
  // rotations X, Y, Z.
  int translationIds[3] = {0, 0, 0};
  int rotationIds[3] = {0, 0, 0};
  // not rotated: each driven source transform and its new variable.
  std::vector<std::pair<const VaUnlockedTransform*, int>> carried;
};

// Ids count from 1, so id 0, the mark of an undriven transform, is dropped here and callers need
// no test of their own.
void setValue(VaFrame& frame, int id, float v) {
  if (id >= 1 && id <= frame.values.count()) frame.values[id - 1] = v;
}

// An unrotated body has its driven values copied to their new ids. A rotated one gets its map's
// transforms combined with the base rotation; the base translation is left out because it stays
// with the body as its offset.
void bakeFrame(const BakeJob& job, const VaFrame& source, VaFrame& out) {
  if (!job.rotated) {
    for (const auto& c : job.carried) setValue(out, c.second, c.first->value(source));
    return;
  }
  VtCoordSystem local;
  if (job.source) VaComputeLocalCoordSystem(local, source, *job.source);
  const VtMatrix3 base = job.body->coordSystem().getRotation();
  VtPoint t;
  VtMultiply(t, local.getTranslation(), base);
  VtMatrix3 r;
  VtMatrix3Multiply(r, local.getRotation(), base);
  // Must match the Z, Y, X order in which VaBakeBaseRotations appends the rotations to the new
  // map.
  static const int kZYX[3] = {3, 2, 1};
  float angles[3] = {0, 0, 0};
  VtMatrixToEuler(angles, kZYX, r);
  for (int axis = 0; axis < 3; ++axis) {
    setValue(out, job.translationIds[axis], component(t, axis));
    setValue(out, job.rotationIds[axis], angles[axis]);
  }
}

}  // namespace

void VaBakeBaseRotations(VaGraphicMapping& outMapping, VaMotion& outMotion, const VaGraphicModelData& model,
                         const VaGraphicMapping& mapping, const VaMotion& motion) {
  // The outputs may be the inputs themselves.
  std::unique_ptr<VaGraphicMapping> mappingCopy(&outMapping == &mapping ? new VaGraphicMapping(mapping)
                                                                        : nullptr);
  std::unique_ptr<VaMotion> motionCopy(&outMotion == &motion ? new VaMotion(motion) : nullptr);
  const VaGraphicMapping& sourceMapping = mappingCopy ? *mappingCopy : mapping;
  const VaMotion& sourceMotion = motionCopy ? *motionCopy : motion;

  // Keeps the frames but drops their old values, as ids are handed out afresh from 1.
  outMotion = sourceMotion;
  outMotion.setNumSysVars(0);
  outMapping.clear();
  int next = 0;
  std::vector<BakeJob> jobs;
  std::vector<VaExtBodyMap> maps;
  for (int id = 1; id < model.bodies.count(); ++id) {
    const VaBody* body = model.bodies[id];
    if (!body) continue;
    const bool rotated = !isIdentity(body->coordSystem().getRotation());
    const VaUnlockedBodyMap* source = sourceMapping.bodyMap(id);
    if (!rotated && !source) continue;
    BakeJob job;
    job.body = body;
    // Points into the source mapping, which must stay unchanged until the frames are baked; if the
    // output is the same object, the copy above provides that.
    job.source = source;
    job.rotated = rotated;
    VaExtBodyMap map;
    map.bodyId = id;
    if (rotated) {
      bool translated = false;
      if (source)
        for (const VaUnlockedTransform* t : *source)
          if (t->isTranslation() && t->isUnlocked()) translated = true;
      // One driven translation makes all three driven, because the base rotation mixes the axes:
      // under a base turned 90 degrees about Z, a movement along X comes out along Y.
      for (int axis = 0; axis < 3; ++axis) {
        job.translationIds[axis] = translated ? ++next : 0;
        map.appendTransform(VA_DOF_TX + axis, job.translationIds[axis]);
      }
      // The first rotated body with a driven translation gets ids 1 to 3 for X, Y, Z and 4 to 6
      // for the rotations Z, Y, X; without one, the translations get 0 and the rotations 1 to 3.
      for (int axis = 2; axis >= 0; --axis) {
        job.rotationIds[axis] = ++next;
        map.appendTransform(VA_DOF_RX + axis, job.rotationIds[axis]);
      }
    } else {
      for (const VaUnlockedTransform* t : *source) {
        if (t->axis < 0 || t->axis > 2) continue;
        // A locked transform stays in the map with id 0, and a combination of variables becomes a
        // single new one that holds its evaluated result.
        const int newId = t->isUnlocked() ? ++next : 0;
        if (newId) job.carried.emplace_back(t, newId);
        map.appendTransform(t->dofCode(), newId);
      }
    }
    jobs.push_back(std::move(job));
    maps.push_back(std::move(map));
  }
  // Has to precede the baking, since setValue ignores ids beyond a frame's size.
  outMotion.setNumSysVars(next);
  for (int f = 0; f < sourceMotion.frameCount() && f < outMotion.frameCount(); ++f)
    for (const BakeJob& job : jobs) bakeFrame(job, *sourceMotion.frameAt(f), *outMotion.frameAt(f));
  for (const VaExtBodyMap& map : maps) outMapping.addBodyMapCopy(map);
  outMapping.updateNumSysVars();
}
