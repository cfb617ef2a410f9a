/*
 * Turns a BVH joint tree and its frames into bodies, body maps and motion frames. The model walk
 * and the mapping walk share pushChildren and take their running ids by reference, so the
 * numbering carries on from one root to the next. No table ties the three results together, so a
 * change to the visiting order or the numbering in one walk has to be made in the other as well.
 * The motion step relies on the same order, since it copies each frame's values straight across.
 */
#include "interchange/VaBVHModel.h"

#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "capture/VhErrorScope.h"
#include "model/VaBody.h"
#include "model/VaGraphicModelData.h"
#include "model/VaLine.h"
#include "motion/VaBodyMap.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "motion/VaTransform.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtCoordSystem.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// A joint waiting on the walk's stack with the id of the body it hangs from.
struct PendingJoint {
  // Points into the caller's document, so the joint tree must not change while a walk is running.
  const VaBVHJoint* joint;
  int parentId;
};

// Pushes the children so that they come off the stack in their order.
void pushChildren(std::vector<PendingJoint>& stack, const VaBVHJoint& joint, int parentId) {
  // Children 0, 1, 2 are pushed as 2, 1, 0, which leaves child 0 on top; its whole subtree is then
  // finished before child 1 comes off.
  for (int i = joint.children.count() - 1; i >= 0; --i) stack.push_back({&joint.children[i], parentId});
}

// "Left Arm" becomes "Left_Arm". This can make two different joint names equal, which is one
// reason the names are made unique after the walk.
std::string bodyName(const VtStr& jointName) {
  std::string name = jointName.chars();
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}

float component(const VtPoint& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// The transform of one channel driven by variable v; null for a channel
// code outside the six (its value still takes the variable).
VaUnlockedTransform* channelTransform(int channel, int v, const VtPoint& offset, bool subtractOffsets,
                                      float scale) {
  // Subtracting Xrotation turns the channel into an axis from 0 to 2: Yrotation is 4, so its axis
  // is 1.
  if (channel >= VaBVHJoint::Xrotation && channel <= VaBVHJoint::Zrotation)
    return new VaCombRotation(channel - VaBVHJoint::Xrotation, VtArray<float>{kDegreesToRadians},
                              VtArray<int>{v}, 0.0f);
  if (channel < VaBVHJoint::Xposition || channel > VaBVHJoint::Zposition) return nullptr;
  const int axis = channel;
  // The offset is scaled like the variable, so the result is scale × (v − offset): with scale 2
  // and offset 5, a value of 8 gives 16 − 10 = 6.
  const float c = subtractOffsets ? scale * component(offset, axis) : 0.0f;
  if (c != 0 || scale != 1) return new VaCombTranslation(axis, VtArray<float>{scale}, VtArray<int>{v}, -c);
  return new VaTranslation(axis, v);
}

}  // namespace

bool VaBVHJointToBody(VaGraphicModelData& model, const VaBVHJoint& joint, int materialId, int parentId,
                      int& nextBodyId, float scale) {
  std::vector<PendingJoint> stack{{&joint, parentId}};
  while (!stack.empty()) {
    // Taken by value because the entry is popped at once and pushChildren may reallocate the
    // stack.
    const PendingJoint p = stack.back();
    stack.pop_back();
    const VaBVHJoint& j = *p.joint;
    const VtCoordSystem cs(VtMatrix3(), scale * j.offset);
    const VaBody* body = model.createBody(nextBodyId, p.parentId, bodyName(j.name).c_str(), cs);
    if (!body) return false;
    // Advanced only once the body exists, so a refused body leaves its id unused.
    ++nextBodyId;
    if (!j.endSite.isNull() &&
        !model.addBone(VaBone(body->id(), materialId, VtPoint(), scale * j.endSite.value())))
      return false;
    pushChildren(stack, j, body->id());
  }
  return true;
}

void VaBVHToModel(VaGraphicModelData& model, const VaBVHData& bvh, float scale) {
  if (!model.addReferenceSystemZero()) return;
  const int m = model.firstFreeMaterialId();
  model.addBoneMaterial(m);
  int nextBodyId = 1;
  // A refusal leaves without the connecting bones and the renaming; the bodies made so far stay in
  // the model.
  for (const VaBVHJoint& root : bvh.roots)
    if (!VaBVHJointToBody(model, root, m, 0, nextBodyId, scale)) return;
  model.addBones(0, m, false, false);
  VaMakeBodyNamesUnique(model);
}

bool VaBVHJointToBodyMap(VaGraphicMapping& mapping, const VaBVHJoint& joint, int& nextSysVarId,
                         int& nextBodyId, bool subtractOffsets, float scale) {
  // The parent id is a filler here: body maps are found by body id alone, and this walk never
  // reads it.
  std::vector<PendingJoint> stack{{&joint, 0}};
  while (!stack.empty()) {
    const VaBVHJoint& j = *stack.back().joint;
    stack.pop_back();
    VaExtBodyMap map;
    for (VaBVHJoint::Channel channel : j.channels) {
      // The number is used up even when no transform results; otherwise each later channel would
      // read its neighbour's value.
      const int v = nextSysVarId++;
      if (VaUnlockedTransform* t = channelTransform(channel, v, j.offset, subtractOffsets, scale))
        map.append(t);
    }
    map.completeDofs();
    map.bodyId = nextBodyId++;
    // Counted once at the end: a recount per map would make a large tree slow.
    if (!mapping.addBodyMapCopy(map)) {
      mapping.updateNumSysVars();
      return false;
    }
    pushChildren(stack, j, 0);
  }
  mapping.updateNumSysVars();
  return true;
}

void VaBVHToMapping(VaGraphicMapping& mapping, const VaBVHData& bvh, bool subtractOffsets, float scale) {
  int nextSysVarId = 1, nextBodyId = 1;
  for (const VaBVHJoint& root : bvh.roots)
    if (!VaBVHJointToBodyMap(mapping, root, nextSysVarId, nextBodyId, subtractOffsets, scale)) return;
}

void VaBVHToMotion(VaMotion& motion, const VaBVHData& bvh) {
  const VtDArray<VaBVHFrame>& frames = bvh.motion.frames;
  // Without frames the motion is left untouched, its frame rate included.
  if (frames.count() == 0) return;
  const int n = frames[0].values.count();
  bool shortSeen = false;
  VtDArray<VaVar> values;
  for (int i = 0; i < frames.count(); ++i) {
    const VtDArray<float>& source = frames[i].values;
    // A frame longer than the first is cut to n values without a warning.
    const int have = source.count() < n ? source.count() : n;
    if (have < n && !shortSeen) {
      shortSeen = true;
      VtReportWarning("BVH frame %d holds %d values where the first holds %d; the missing values are 0.",
                      i + 1, source.count(), n);
    }
    // The buffer serves all frames; the two loops below overwrite all n entries, so nothing
    // carries over from the frame before.
    values.setCount(n);
    for (int k = 0; k < have; ++k) values[k] = source[k];
    for (int k = have; k < n; ++k) values[k] = 0.0f;
    motion.insertFrame(VaFrame(i + 1, values));
  }
  // A frame time of 0 (or too small to invert) gives no rate at all rather
  // than an infinite one.
  const float rate = float(1.0 / bvh.motion.frameTime);
  // A negative frame time ends in the else branch too, as its rate is below 0.
  if (std::isfinite(rate) && rate > 0)
    motion.setFrameRate(rate);
  else
    motion.removeFrameRate();
}

void VaBVHToAnimation(VaGraphicModelData& model, VaGraphicMapping& mapping, VaMotion& motion,
                      const VaBVHData& bvh, bool subtractOffsets, float scale) {
  // Errors may already be on the chain, so only those added after this entry stop the conversion.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VaBVHToModel(model, bvh, scale);
  if (VhErrorAddedSince(mark)) return;
  VaBVHToMapping(mapping, bvh, subtractOffsets, scale);
  if (VhErrorAddedSince(mark)) return;
  VaBVHToMotion(motion, bvh);
}

// Works in two passes: the first collects all names, the second renames. With bodies Hip, Hip and
// Hip1, the first Hip finds Hip1 taken and becomes Hip2, the second becomes Hip3, and Hip1 stays
// as it is.
void VaMakeBodyNamesUnique(VaGraphicModelData& model) {
  // Names in order of their second bearer, and the bearers of each in id order.
  std::vector<std::string> repeated;
  std::unordered_map<std::string, std::vector<int>> bearers;
  std::unordered_set<std::string> taken;
  for (int id = 0; id < model.bodies.count(); ++id) {
    const VaBody* b = model.bodies[id];
    if (!b) continue;
    const std::string name = b->name().chars();
    taken.insert(name);
    std::vector<int>& ids = bearers[name];
    ids.push_back(id);
    // Testing for exactly 2 lists a name once, however many bodies bear it.
    if (ids.size() == 2) repeated.push_back(name);
  }
  for (const std::string& name : repeated) {
    int counter = 1;
    for (int id : bearers[name]) {
      if (id == 0) continue;  // the reference body's name is relied on elsewhere
      std::string candidate;
      do candidate = name + std::to_string(counter++);
      while (taken.count(candidate));
      // Recorded so that a later repeated name can't arrive at the same result.
      taken.insert(candidate);
      model.bodies[id]->setName(VtStr(candidate.c_str()));
    }
  }
}
