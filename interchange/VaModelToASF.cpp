/*
 * Turns the bodies of a graphic model into the roots, bones and dummy bones of ASF skeletons, and
 * separately rewrites root bodies so that the motion alone places them. Building goes from the
 * choice of root bodies, through a check of the whole model and the storing of one root at a time,
 * to a depth-first walk that stores a parent before its children. Success is judged by whether the
 * process-wide chain has gained an error since a mark taken on entry. Dummy bones keep negative
 * ids until the last root is walked, so calling the walk by itself leaves them negative.
 */
#include "interchange/VaModelToASF.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "capture/VhErrorScope.h"
#include "model/description/VaSkinFile.h"
#include "motion/VaBodyMap.h"
#include "motion/VaFrame.h"
#include "motion/VaLocalCoordSystem.h"
#include "motion/VaMotion.h"
#include "motion/VaTransform.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtEuler.h"

namespace {

// Distances below this count as zero.
constexpr float kTolerance = 0.0001f;
// Bones made here are split z, y, x and carry the axis order x, y, z, which
// the skeleton applies as z, y, x again.
constexpr int kSplitOrder[3] = {3, 2, 1};

bool isStray(const VaBody& body) { return body.name() == VaStrayElementBodyName; }

// Reports a bad code itself, so callers just return false.
bool validVersion(int versionCode) {
  if (versionCode >= 1 && versionCode <= 3) return true;
  VtReportError("Invalid ASF version code %d.", versionCode);
  return false;
}

// The split gives one angle per axis, stored as x, y, z to match the 1, 2, 3 that setAxisOrderXYZ
// writes; the two calls belong together.
void setAngles(VtDArray<float>& angles, const VtCoordSystem& cs) {
  float a[3] = {0, 0, 0};
  cs.getEuler(a, kSplitOrder);
  angles.setCount(3);
  for (int i = 0; i < 3; ++i) angles[i] = a[i];
}

void setAxisOrderXYZ(VtDArray<int>& order) {
  order.setCount(3);
  for (int i = 0; i < 3; ++i) order[i] = i + 1;
}

void setDirection(VaASFBone& bone, const VtPoint& unit) {
  bone.direction[0] = unit.x;
  bone.direction[1] = unit.y;
  bone.direction[2] = unit.z;
}

// Needs the stored records, not local ones, since the pointers are kept. firstChild stays with the
// first bone linked, and later siblings just record their parent. A null parent marks a bone that
// hangs straight from the root.
void linkBone(VaASFBone* bone, VaASFRoot* root, VaASFBone* parent) {
  bone->parentRoot = root;
  bone->parentBone = parent;
  if (parent && !parent->firstChild) parent->firstChild = bone;
}

// The array holds pointers, so the result addresses the bone itself and not an array slot that a
// later append could move.
VaASFBone* storeBone(VaASFSkeleton& skeleton, const VaASFBone& bone) {
  skeleton.addBoneCopy(bone);
  return skeleton.bones[skeleton.bones.count() - 1];
}

// "<child>_dummy", or "<child>_dummy<k>" with the first k from 1 that no
// bone of the skeleton and no body of the model bears.
VtStr dummyName(const VaASFSkeleton& skeleton, const VaGraphicModelData& model, const VtStr& child) {
  VtStr name = child + "_dummy";
  // Body names are tested too, because a body not yet visited will store a bone under its own name
  // later. For child "hand" with "hand_dummy" taken, the next try is "hand_dummy1".
  for (int k = 1; skeleton.findBone(name) || model.bodyByName(name.chars()); ++k)
    name.format("%s_dummy%d", child.chars(), k);
  return name;
}

// The bridge from the end of the body's bone (e) to a child's origin (o),
// both in the body's frame whose global system is g.
VaASFBone* addDummyBone(VaASFSkeleton& skeleton, const VaGraphicModelData& model, const VaBody& body,
                        const VaBody& child, const VtCoordSystem& g, const VtPoint& d, VaASFRoot* root,
                        VaASFBone* parentBone) {
  VaASFBone dummy;
  dummy.name = dummyName(skeleton, model, child.name());
  // Negative marks the id as provisional: VaModelToASF looks for ids below 0 and numbers them anew
  // after the last root.
  dummy.id = -child.id();
  const float length = d.length();
  // The caller comes here only with a gap of at least kTolerance, so this never divides by zero. A
  // gap of (0, 3, 4) gives length 5 and unit (0, 0.6, 0.8), which is then turned from the body's
  // frame into global axes.
  VtPoint unit = d / length;
  unit *= g.getRotation();
  setDirection(dummy, unit);
  dummy.length = length;
  if (parentBone) {
    dummy.axis = parentBone->axis;
    dummy.axisOrder = parentBone->axisOrder;
  } else {
    // On a root, orientation holds the angles and axis the order; on a bone, axis holds the angles
    // and axisOrder the order.
    dummy.axis = root->orientation;
    dummy.axisOrder = root->axis;
  }
  VaASFBone* stored = storeBone(skeleton, dummy);
  linkBone(stored, root, parentBone);
  VtReportWarning(
      "The dummy bone \"%s\" was added because body \"%s\" has multiple children that do not have "
      "the same origin.",
      stored->name.chars(), body.name().chars());
  return stored;
}

// The bone record a body's ASF bone follows; false after an error. A leaf
// without bones gets none, and so a bone of length 0.
bool pickBoneRecord(const VaBody& c, const VaBone** record) {
  *record = nullptr;
  if (c.bones.count() >= 2)
    VtReportWarning("Body \"%s\" contains more than one bone.  Disregarding bones not starting at (0,0,0).",
                    c.name().chars());
  // The first bone that starts at the body's origin wins; later ones are not looked at.
  for (const VaBone* b : c.bones)
    if (b && b->first.length() < kTolerance) {
      *record = b;
      return true;
    }
  if (c.bones.count() > 0) {
    VtReportError("No bone begins at (0,0,0) on body %s.", c.name().chars());
    return false;
  }
  if (c.numChildren() > 0) {
    VtReportError("Bodies that are not root or end bodies must contain at least one bone.");
    return false;
  }
  return true;
}

// The bone end moves to the children's common origin, when they share one,
// so that they need no dummy bones.
void moveEndToCommonOrigin(const VaBody& c, VtPoint& b) {
  // The candidate is the mean of the child origins, accepted only if each lies within kTolerance
  // of it. Origins (0, 10, 0) twice move an end at (0, 9, 0) to (0, 10, 0); origins (0, 10, 0) and
  // (2, 10, 0) have their mean 1 away from both, so the end stays and dummy bones follow. A single
  // child always agrees with itself, so the bone then ends at that child.
  const int n = c.numChildren();
  if (n == 0) return;
  VtPoint a;
  for (int i = 0; i < n; ++i) a += c.child(i)->coordSystem().getTranslation();
  a /= float(n);
  for (int i = 0; i < n; ++i)
    if ((c.child(i)->coordSystem().getTranslation() - a).length() >= kTolerance) return;
  if ((b - a).length() < kTolerance) return;
  VtReportWarning(
      "The endpoint of the bone for body '%s' has been moved to prevent extra dummy bones from being "
      "created.",
      c.name().chars());
  b = a;
}

// One body of the walk: its global system, the end of its bone in its own
// frame, its stored bone and the next child to visit.
struct Level {
  const VaBody* body;
  VtCoordSystem global;
  VtPoint end;
  // Null for the body the walk starts from when that is a root.
  VaASFBone* bone;
  // Advanced before the child is pushed, so the walk resumes with the following sibling once the
  // subtree is done.
  int next;
};

}  // namespace

// Codes are 1 to 3 for translations, 4 to 6 for rotations and 8 to 10 for scales, by axis. A map
// driven in the order tx, ty, tz, rz, ry, rx gives 1, 2, 3, 4, 5, 6, since the rotations are read
// backwards. Locked transforms add nothing, and a body without a map gets an empty list.
void VaBodyDofCodes(VtDArray<int>& list, const VaGraphicMapping& mapping, const VaBody& body) {
  list.clear();
  const VaUnlockedBodyMap* map = mapping.bodyMap(body.id());
  if (!map) return;
  for (int i = 0; i < map->count(); ++i) {
    const VaUnlockedTransform* t = (*map)[i];
    if (t && t->isTranslation() && t->isUnlocked()) list.append(t->axis + 1);
  }
  for (int i = map->count() - 1; i >= 0; --i) {
    const VaUnlockedTransform* t = (*map)[i];
    if (t && t->isRotation() && t->isUnlocked()) list.append(t->axis + 4);
  }
  if (map->scaleXSysVarId > 0) list.append(8);
  if (map->scaleYSysVarId > 0) list.append(9);
  if (map->scaleZSysVarId > 0) list.append(10);
}

bool VaBodiesToASFBones(VaASFSkeleton& skeleton, const VaGraphicModelData& model,
                        const VaGraphicMapping& mapping, const VaBody& body, const VtCoordSystem& bodyGlobal,
                        int rootIndex, const VtPoint& boneEnd, VaASFRoot* root, VaASFBone* parentBone) {
  (void)rootIndex;  // the root is passed itself
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  std::vector<Level> stack;
  stack.push_back(Level{&body, bodyGlobal, boneEnd, parentBone, 0});
  while (!stack.empty()) {
    // This reference points into the vector and is dead after the push_back at the end of the loop
    // body, so nothing may use it past that point.
    Level& level = stack.back();
    if (level.next >= level.body->numChildren()) {
      stack.pop_back();
      continue;
    }
    const VaBody* c = level.body->child(level.next++);
    if (!c || isStray(*c)) continue;
    // Both points are in the parent body's frame. With the parent's bone ending at (0, 10, 0) and
    // the child starting at (2, 10, 0), d is (2, 0, 0) and a dummy of length 2 becomes the child's
    // parent.
    const VtPoint d = c->coordSystem().getTranslation() - level.end;
    VaASFBone* parent = level.bone;
    if (d.length() >= kTolerance)
      parent = addDummyBone(skeleton, model, *level.body, *c, level.global, d, root, level.bone);
    const VaBone* record = nullptr;
    if (!pickBoneRecord(*c, &record)) return false;
    VtCoordSystem w;
    // The child's own system is applied first, then its parent's global one; swapping the two
    // would place the bone wrongly.
    VtCoordSystemMultiply(w, c->coordSystem(), level.global);
    VtPoint b = record ? record->second : VtPoint();
    moveEndToCommonOrigin(*c, b);

    VaASFBone bone;
    bone.id = c->id();
    bone.name = c->name();
    const float length = b.length();
    if (length >= kTolerance) {
      VtPoint unit = b;
      unit *= w.getRotation();
      setDirection(bone, unit / length);
      bone.length = length;
    } else {
      // Without a length there is nothing to normalize, so a fixed unit vector stands in for the
      // direction.
      setDirection(bone, VtPoint(1, 0, 0));
      bone.length = 0;
    }
    setAxisOrderXYZ(bone.axisOrder);
    setAngles(bone.axis, w);
    VtDArray<int> codes;
    VaBodyDofCodes(codes, mapping, *c);
    bone.dofs.setDofs(codes);
    VaASFBone* stored = storeBone(skeleton, bone);
    // Linked before the subtree is walked: a failure below leaves a tree
    // whose every bone has its parent.
    linkBone(stored, root, parent);
    if (VhErrorAddedSince(mark)) return false;
    stack.push_back(Level{c, w, b, stored, 0});
  }
  return !VhErrorAddedSince(mark);
}

bool VaModelToASF(VaASFSkeleton& skeleton, const char* name, const VaGraphicModelData& model,
                  const VaGraphicMapping& mapping, const VtArray<int>& rootBodyIds, const int& versionCode) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  skeleton = VaASFSkeleton();
  if (!validVersion(versionCode)) return false;
  skeleton.version = versionCode;
  skeleton.name = name;
  // Checked before any root is stored, so the skeleton is still without bones on this error. Body
  // 0 is skipped, and its direct children are exempt because a root needs no bone, as are leaves,
  // which may become bones of length 0.
  for (int i = 1; i < model.bodies.count(); ++i) {
    const VaBody* b = model.bodies[i];
    if (!b || b->bones.count() > 0 || isStray(*b) || b->parentId() == 0 || b->numChildren() == 0) continue;
    VtReportError("Body '%s' does not have an associated bone.", b->name().chars());
    return false;
  }
  for (int i = 0; i < rootBodyIds.count(); ++i) {
    const int id = rootBodyIds[i];
    // Body ids serve as indices into model.bodies, hence the range test.
    const VaBody* body = id >= 0 && id < model.bodies.count() ? model.bodies[id] : nullptr;
    if (!body) {
      VtReportError("Cannot locate root body in model.");
      return false;
    }
    VaASFRoot root;
    if (versionCode >= 2) root.name = body->name();
    root.id = body->id();
    const VtPoint p = body->coordSystem().getTranslation();
    root.position[0] = p.x;
    root.position[1] = p.y;
    root.position[2] = p.z;
    setAxisOrderXYZ(root.axis);
    setAngles(root.orientation, body->coordSystem());
    VtDArray<int> codes;
    VaBodyDofCodes(codes, mapping, *body);
    root.dofs.setDofs(codes);
    skeleton.addRootCopy(root);
    // The bones link to this stored root, so the walk must get its address and not that of the
    // local record.
    VaASFRoot* stored = skeleton.roots[skeleton.roots.count() - 1];
    // A root has no bone of its own here, so its end is the origin and a child placed elsewhere
    // gets a dummy bone.
    if (!VaBodiesToASFBones(skeleton, model, mapping, *body, body->coordSystem(), i, VtPoint(), stored,
                            nullptr))
      return false;
  }
  // Dummies take the ids after every body's, in the order they were made.
  int next = std::max(skeleton.maxRootId(), skeleton.maxBoneId()) + 1;
  // Done after the last root so that no later body can claim the same id. With 20 as the highest
  // id, dummies stored as -5 and -9 become 21 and 22.
  for (VaASFBone* b : skeleton.bones)
    if (b->id < 0) b->id = next++;
  return !VhErrorAddedSince(mark);
}

bool VaModelToASF(VaASFSkeleton& skeleton, const char* name, const VaGraphicModelData& model,
                  const VaGraphicMapping& mapping, int rootBodyId, const int& versionCode) {
  VtDArray<int> ids;
  ids.append(rootBodyId);
  return VaModelToASF(skeleton, name, model, mapping, ids, versionCode);
}

bool VaModelToASFSkeletons(const VaGraphicModelData& model, const VaGraphicMapping& mapping,
                           const VtStr& name, const VtStr& rootBodyName, const int& versionCode,
                           VtDArray<VaASFSkeleton>& skeletons, VtArray<int>* rootIds) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  skeletons.clear();
  if (!validVersion(versionCode)) return false;
  if (!rootBodyName.isNull() && !rootBodyName.isEmpty()) {
    const VaBody* body = model.bodyByName(rootBodyName.chars());
    if (!body) {
      VtReportError("Root body name '%s' not found in model file.", rootBodyName.chars());
      return false;
    }
    skeletons.setCount(1);
    return VaModelToASF(skeletons[0], name.chars(), model, mapping, body->id(), versionCode);
  }
  VtDArray<int> roots;
  const VaBody* zero = model.bodies.count() > 0 ? model.bodies[0] : nullptr;
  for (int i = 0; zero && i < zero->numChildren(); ++i) {
    const VaBody* c = zero->child(i);
    // The holder of loose elements hangs from body 0 but is no skeleton.
    if (c && !isStray(*c)) roots.append(c->id());
  }
  if (roots.count() == 0) {
    VtReportError("There are no root bodies in the given mdl/dof data.");
    return false;
  }
  if (rootIds) {
    // Filled before any skeleton is built, so the ids are there even if building fails.
    rootIds->setCount(roots.count());
    for (int i = 0; i < roots.count(); ++i) (*rootIds)[i] = roots[i];
  }
  if (versionCode >= 2) {
    skeletons.setCount(1);
    return VaModelToASF(skeletons[0], name.chars(), model, mapping, roots, versionCode);
  }
  // Sized once: a skeleton moved by a growing array would be copied, and
  // copies relink bones by name.
  skeletons.setCount(roots.count());
  for (int i = 0; i < roots.count(); ++i) {
    if (!VaModelToASF(skeletons[i], name.chars(), model, mapping, roots[i], versionCode)) {
      // The failed skeleton stays as the last entry with what was built of it: if the third of
      // five fails, three remain.
      skeletons.setCount(i + 1);
      break;
    }
  }
  return !VhErrorAddedSince(mark);
}

// Works in three passes: gather the old placements and reserve ids, compute each frame, then reset
// bodies and maps. The last pass destroys what the second reads, so their order matters.
void VaAbsoluteRoots(VaGraphicModelData& model, VaGraphicMapping& mapping, VaMotion& motion) {
  const VaBody* zero = model.bodies.count() > 0 ? model.bodies[0] : nullptr;
  if (!zero) return;
  struct Root {
    VaBody* body;
    VtCoordSystem base;
    std::unique_ptr<VaUnlockedBodyMap> source;
    int first;  // the id of its new tx; ty, tz, rz, ry, rx follow
  };
  std::vector<Root> roots;
  int next = motion.numSysVars();
  for (int i = 0; i < zero->numChildren(); ++i) {
    VaBody* body = model.bodies[zero->child(i)->id()];
    if (!body || body->name() == VaStrayElementBodyName) continue;
    Root r;
    r.body = body;
    r.base = body->coordSystem();
    if (const VaUnlockedBodyMap* map = mapping.bodyMap(body->id()))
      r.source.reset(new VaUnlockedBodyMap(*map));
    // Ids count from 1. With 60 variables before, the first root takes 61 to 66 and the second 67
    // to 72, which are values[60] to values[71].
    r.first = next + 1;
    next += 6;
    roots.push_back(std::move(r));
  }
  if (roots.empty()) return;
  // The frames must have room for the new ids before the loop below writes to them.
  motion.setNumSysVars(next);
  static const int kZYX[3] = {3, 2, 1};
  for (int f = 0; f < motion.frameCount(); ++f) {
    VaFrame& frame = *motion.frameAt(f);
    for (const Root& r : roots) {
      VtCoordSystem local;
      // Without a map, local keeps its default and the placement is the base alone.
      if (r.source) VaComputeLocalCoordSystem(local, frame, *r.source);
      // The body's placement: its map's transforms, then its base.
      VtPoint t;
      VtMultiply(t, local.getTranslation(), r.base.getRotation());
      t += r.base.getTranslation();
      VtMatrix3 rotation;
      VtMatrix3Multiply(rotation, local.getRotation(), r.base.getRotation());
      float angles[3] = {0, 0, 0};
      VtMatrixToEuler(angles, kZYX, rotation);
      // The angles are indexed by axis but stored as Z, Y, X, the same order as the codes given to
      // the new map below.
      const float values[6] = {t.x, t.y, t.z, angles[2], angles[1], angles[0]};
      for (int k = 0; k < 6; ++k) frame.values[r.first - 1 + k] = values[k];
    }
  }
  for (const Root& r : roots) {
    // The base is now part of the frame values, so leaving it on the body would apply it twice.
    r.body->setCoordSystem(VtCoordSystem());
    mapping.removeBodyMap(r.body->id());
    VaExtBodyMap map;
    map.bodyId = r.body->id();
    const int codes[6] = {VA_DOF_TX, VA_DOF_TY, VA_DOF_TZ, VA_DOF_RZ, VA_DOF_RY, VA_DOF_RX};
    for (int k = 0; k < 6; ++k) map.appendTransform(codes[k], r.first + k);
    mapping.addBodyMapCopy(map);
  }
  mapping.updateNumSysVars();
}
