// Poses, boxes and mean positions of bodies of several animations in the
// space of one chosen animation, now or at a frame; point and matrix
// conversions along an animation chain; shown bodies and the common
// attachment of animations.
#include <cfloat>
#include <map>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "motion/VaFrame.h"
#include "motion/VaMotion.h"
#include "toolkit/math/VtGeometry.h"

namespace {

VtCoordSystem product(const VtCoordSystem& a, const VtCoordSystem& b) {
  VtCoordSystem out;
  VtCoordSystemMultiply(out, a, b);
  return out;
}

VtCoordSystem affineInverse(const VtCoordSystem& m) {
  VtCoordSystem out;
  out.setAffineInverse(m);
  return out;
}

VtPoint through(const VtPoint& p, const VtCoordSystem& m) {
  VtPoint out;
  VtTransformPoint(out, p, m);
  return out;
}

VagBody* bodyOf(const VagGraphicModel* model, int id) { return model ? model->body(id) : nullptr; }

// The body belongs to the animation's model at its own id.
bool inModel(const VagAnim* a, const VagBody* b) { return a && b && bodyOf(a->model, b->id()) == b; }

const VagAnim* topOf(const VagAnim* a) {
  while (a && a->parent) a = a->parent;
  return a;
}

// The frame of animation a for frame f of the frame animation: f less the
// offsets of a and its ancestors below it.
int frameBelow(const VagAnim* top, const VagAnim* a, int f) {
  for (const VagAnim* x = a; x && x != top; x = x->parent) f -= x->frameOffset;
  return f;
}

// Pair positions grouped by animation, groups in order of first appearance.
std::vector<std::pair<VagAnim*, std::vector<int>>> groupsOf(const VtArray<VagAnimBody_t>& pairs) {
  std::vector<std::pair<VagAnim*, std::vector<int>>> groups;
  std::map<VagAnim*, size_t> where;
  for (int k = 0; k < pairs.count(); ++k) {
    auto found = where.find(pairs[k].anim);
    if (found == where.end()) {
      where[pairs[k].anim] = groups.size();
      groups.push_back({pairs[k].anim, {}});
      found = where.find(pairs[k].anim);
    }
    groups[found->second].second.push_back(k);
  }
  return groups;
}

// The frame a group is posed with; false when the group is skipped.
using FrameChoice = bool (*)(const VagAnim* a, const VagAnim* frameAnim, int frame, const VaFrame*& out);

bool currentFrameOf(const VagAnim* a, const VagAnim*, int, const VaFrame*& out) {
  out = nullptr;
  if (!a->model) return false;
  if (!a->hasMotion()) return true;
  out = a->currentMotionFrame(false);
  return out || !a->graphicMapping;
}

bool frameAtOf(const VagAnim* a, const VagAnim* frameAnim, int f, const VaFrame*& out) {
  out = nullptr;
  if (!a->model) return false;
  if (!a->hasMotion()) return true;
  const int own = frameBelow(frameAnim, a, f);
  if (a->hasMotionFrame(own)) {
    out = a->motionFrame(own);
    return true;
  }
  return !a->graphicMapping;
}

void posesWith(const VagAnim* root, VtDArray<VtCoordSystem>& out, VtDArray<bool>& valid,
               const VtArray<VagAnimBody_t>& pairs, FrameChoice choose, const VagAnim* frameAnim, int f) {
  out.setCount(pairs.count());
  valid.setCount(pairs.count());
  for (int k = 0; k < pairs.count(); ++k) {
    out[k] = VtCoordSystem();
    valid[k] = false;
  }
  const VagAnim* top = topOf(root);
  VtCoordSystem rootChain;
  VagAnim::chainTransform(top, rootChain, root);
  // Animations may carry scale: the affine inverse, not the rigid one.
  const VtCoordSystem fromTop = affineInverse(rootChain);
  for (const auto& group : groupsOf(pairs)) {
    const VagAnim* a = group.first;
    const VaFrame* frame = nullptr;
    if (!a || !choose(a, frameAnim, f, frame)) continue;
    VtDArray<VtCoordSystem> matrices;
    VtDArray<bool> done;
    matrices.resize(a->model->bodies.count());
    done.setCount(a->model->bodies.count(), false);
    for (int k : group.second)
      if (inModel(a, pairs[k].body)) a->modelSpaceMatricesAt(*pairs[k].body, frame, matrices, done);
    VtCoordSystem chain;
    VagAnim::chainTransform(top, chain, a);
    const VtCoordSystem rel = product(chain, fromTop);
    for (int k : group.second) {
      const VagBody* b = pairs[k].body;
      if (!inModel(a, b) || b->id() >= done.count() || !done[b->id()]) continue;
      out[k] = product(matrices[b->id()], rel);
      valid[k] = true;
    }
  }
}

// The 8 corners of the body's box (or of -1..1 without element slots and
// bones) through the pose, appended.
void appendCorners(VtDArray<VtPoint>& out, VagBody& b, const VtCoordSystem& pose) {
  VtDArray<VtPoint> corners;
  if (b.elements.isEmpty() && b.bones.isEmpty()) {
    VtBoxCorners(corners, -1, -1, -1, 1, 1, 1);
  } else {
    if (!b.boundsValid) b.computeBounds();
    VtBoxCorners(corners, b.minX, b.minY, b.minZ, b.maxX, b.maxY, b.maxZ);
  }
  for (const VtPoint& c : corners) out.append(through(c, pose));
}

void cornersWith(const VagAnim* root, VtDArray<VtPoint>& out, const VtArray<VagAnimBody_t>& pairs,
                 FrameChoice choose, const VagAnim* frameAnim, int f) {
  VtDArray<VtCoordSystem> poses;
  VtDArray<bool> valid;
  posesWith(root, poses, valid, pairs, choose, frameAnim, f);
  out.clear();
  for (int k = 0; k < pairs.count(); ++k)
    if (valid[k]) appendCorners(out, *pairs[k].body, poses[k]);
}

}  // namespace

void VagAnim::bodyPoses(const VagAnim* root, VtDArray<VtCoordSystem>& out, VtDArray<bool>& valid,
                        const VtArray<VagAnimBody_t>& pairs) {
  posesWith(root, out, valid, pairs, currentFrameOf, nullptr, 0);
}

void VagAnim::bodyPosesAt(const VagAnim* root, VtDArray<VtCoordSystem>& out, VtDArray<bool>& valid,
                          const VtArray<VagAnimBody_t>& pairs, const VagAnim* frameAnim, int frame) {
  posesWith(root, out, valid, pairs, frameAtOf, frameAnim, frame);
}

void VagAnim::bodyBoxCorners(const VagAnim* root, VtDArray<VtPoint>& out,
                             const VtArray<VagAnimBody_t>& pairs) {
  cornersWith(root, out, pairs, currentFrameOf, nullptr, 0);
}

void VagAnim::bodyBoxCornersAt(const VagAnim* root, VtDArray<VtPoint>& out,
                               const VtArray<VagAnimBody_t>& pairs, const VagAnim* frameAnim, int frame) {
  cornersWith(root, out, pairs, frameAtOf, frameAnim, frame);
}

bool VagAnim::bodiesBoxAt(const VagAnim* root, VtDArray<VtPoint>& out, const VtArray<VagAnimBody_t>& pairs,
                          const VagAnim* frameAnim, int frame) {
  if (out.count() != 8) out.resize(8);
  VtDArray<VtPoint> corners;
  bodyBoxCornersAt(root, corners, pairs, frameAnim, frame);
  if (corners.isEmpty()) return false;
  VtPoint lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  for (const VtPoint& c : corners)
    for (int i = 0; i < 3; ++i) {
      if (c[i] < lo[i]) lo[i] = c[i];
      if (c[i] > hi[i]) hi[i] = c[i];
    }
  VtBoxCorners(out, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
  return true;
}

// ---- chains ----

void VagAnim::chainPointToAncestor(const VagAnim* ancestor, VtPoint& out, const VagAnim* descendant,
                                   const VtPoint& in) {
  VtCoordSystem m;
  chainTransform(ancestor, m, descendant);
  out = through(in, m);
}

void VagAnim::chainPointFromAncestor(const VagAnim* ancestor, VtPoint& out, const VagAnim* descendant,
                                     const VtPoint& in) {
  VtCoordSystem m;
  chainTransform(ancestor, m, descendant);
  out = through(in, affineInverse(m));
}

void VagAnim::chainTransformBetween(const VagAnim* ancestor, VtCoordSystem& out, const VagAnim* from,
                                    const VagAnim* to) {
  VtCoordSystem a, b;
  chainTransform(ancestor, a, from);
  chainTransform(ancestor, b, to);
  out = product(a, affineInverse(b));
}

void VagAnim::chainTransformAt(const VagAnim* ancestor, VtCoordSystem& out, const VagAnim* descendant,
                               int frame, const VaMotion* motion) {
  out = VtCoordSystem();
  for (const VagAnim* node = descendant; node && node != ancestor; node = node->parent) {
    VtCoordSystem up;
    node->toParentTransformAtFrame(up, frame, motion);
    out = product(out, up);
    frame += node->frameOffset;
  }
}

void VagAnim::chainPointToAncestorAt(const VagAnim* ancestor, VtPoint& out, const VagAnim* descendant,
                                     const VtPoint& in, int frame) {
  VtCoordSystem m;
  chainTransformAt(ancestor, m, descendant, frame, nullptr);
  out = through(in, m);
}

void VagAnim::chainPointFromAncestorAt(const VagAnim* ancestor, VtPoint& out, const VagAnim* descendant,
                                       const VtPoint& in, int frame, const VaMotion* motion) {
  VtCoordSystem m;
  chainTransformAt(ancestor, m, descendant, frame, motion);
  out = through(in, affineInverse(m));
}

void VagAnim::parentBodyTransformNow(VtCoordSystem& out) const {
  parentBodyTransformAtFrame(out, frame(), nullptr);
}

// ---- averages ----

namespace {

enum class Where { Origin, Centre };

VtPoint placeIn(VagBody& b, Where where) {
  if (where == Where::Origin) return VtPoint(0, 0, 0);
  if (!b.boundsValid) b.computeBounds();
  return VtPoint((b.minX + b.maxX) * 0.5f, (b.minY + b.maxY) * 0.5f, (b.minZ + b.maxZ) * 0.5f);
}

template <class Position>
void average(VtPoint& out, const VtList<VagAnim*>& anims, const VtList<VagBody*>& bodies, bool& found,
             Position position) {
  int n = bodies.count();
  found = false;
  if (n < 1) return;
  VtPoint sum(0, 0, 0);
  VtDLListReadCursor a(anims), b(bodies);
  for (; !a.atEnd() && !b.atEnd(); a.next(), b.next()) {
    VagAnim* anim = *VtList<VagAnim*>::item(a);
    VagBody* body = *VtList<VagBody*>::item(b);
    VtPoint p;
    if (!anim || !body || !position(anim, *body, p)) {
      --n;
      continue;
    }
    sum += p;
  }
  if (n < 1) return;
  out = sum / float(n);
  found = true;
}

}  // namespace

void VagAnim::averageBodyOrigin(const VagAnim* root, VtPoint& out, const VtList<VagAnim*>& anims,
                                const VtList<VagBody*>& bodies, bool& found) {
  averageNow(root, out, anims, bodies, found, false);
}

void VagAnim::averageBodyCentre(const VagAnim* root, VtPoint& out, const VtList<VagAnim*>& anims,
                                const VtList<VagBody*>& bodies, bool& found) {
  averageNow(root, out, anims, bodies, found, true);
}

void VagAnim::averageNow(const VagAnim* root, VtPoint& out, const VtList<VagAnim*>& anims,
                         const VtList<VagBody*>& bodies, bool& found, bool centre) {
  const Where where = centre ? Where::Centre : Where::Origin;
  average(out, anims, bodies, found, [&](VagAnim* a, VagBody& b, VtPoint& p) {
    if (!a->model) return false;
    const VaFrame* frame = a->hasMotion() ? a->currentMotionFrame(false) : nullptr;
    if (a->graphicMapping && a->hasMotion() && !frame) return false;
    VtCoordSystem m;
    bodyTransformAt(m, frame, a->graphicMapping, b);
    VtPoint inModel = through(placeIn(b, where), m);
    pointToAncestor(root, p, a, inModel);
    return true;
  });
}

void VagAnim::averageBodyOriginAt(const VagAnim* root, VtPoint& out, const VtList<VagAnim*>& anims,
                                  const VtList<VagBody*>& bodies, int frame, bool& found) {
  averageAt(root, out, anims, bodies, frame, found, false);
}

void VagAnim::averageBodyCentreAt(const VagAnim* root, VtPoint& out, const VtList<VagAnim*>& anims,
                                  const VtList<VagBody*>& bodies, int frame, bool& found) {
  averageAt(root, out, anims, bodies, frame, found, true);
}

void VagAnim::averageAt(const VagAnim* root, VtPoint& out, const VtList<VagAnim*>& anims,
                        const VtList<VagBody*>& bodies, int f, bool& found, bool centre) {
  const Where where = centre ? Where::Centre : Where::Origin;
  average(out, anims, bodies, found, [&](VagAnim* a, VagBody& b, VtPoint& p) {
    const int own = frameBelow(root, a, f);
    const VaFrame* frame = a->playedMotion ? a->playedMotion->frame(own) : nullptr;
    if (a->model && a->graphicMapping && a->playedMotion && !frame) return false;
    VtPoint inModel;
    if (frame && a->graphicMapping)
      pointFromBodyAt(inModel, *frame, *a->graphicMapping, b, placeIn(b, where));
    else
      pointFromRestBody(inModel, b, placeIn(b, where));
    chainPointToAncestorAt(root, p, a, inModel, own);
    return true;
  });
}

// ---- shown bodies and attachment ----

void VagAnim::collectShownBodies(const VagAnim* anim, VtList<VagAnimBody_t>& list, bool recursive) {
  if (!anim) return;
  std::vector<const VagAnim*> stack{anim};
  while (!stack.empty()) {
    const VagAnim* a = stack.back();
    stack.pop_back();
    if (a->hidden) continue;  // and its children with it
    for (const VagAnimBodyData_t& record : a->bodyTable) {
      VagBody* body = bodyOf(a->model, record.bodyId);
      if (!body) continue;
      const bool shown = !record.hidden && ((a->showSkin && !body->elements.isEmpty()) ||
                                            (a->showBones && !body->bones.isEmpty()));
      if (record.selected || shown) list.append(VagAnimBody_t{const_cast<VagAnim*>(a), body});
    }
    if (!recursive) break;
    for (auto it = a->children.rbegin(); it != a->children.rend(); ++it)
      if (*it) stack.push_back(*it);
  }
}

void VagAnim::shownBodies(const VagAnim* anim, VtDArray<VagAnimBody_t>& out, bool recursive) {
  VtList<VagAnimBody_t> list;
  collectShownBodies(anim, list, recursive);
  out.clear();
  for (VtDLListReadRange r(list); r.begin() != r.end(); r.begin().next())
    out.append(*VtList<VagAnimBody_t>::item(r.begin()));
}

void VagAnim::commonAttachment(VagAnimBody_t& out, const VtList<VagAnim*>& anims) {
  // All attachment paths compared at once from the top; for two this is
  // the pairwise comparison, and a body all of them hang on survives a
  // third one hanging on it too.
  std::vector<VtDArray<VagAnimBody_t>> paths;
  for (VtDLListReadRange r(anims); r.begin() != r.end(); r.begin().next()) {
    paths.emplace_back();
    attachmentPath(paths.back(), *VtList<VagAnim*>::item(r.begin()));
  }
  out = VagAnimBody_t();
  if (paths.empty()) return;
  for (int i = 0;; ++i) {
    bool sameAnim = true, sameBody = true;
    for (const auto& p : paths) {
      if (i >= p.count() || p[i].anim != paths[0][i].anim) {
        sameAnim = false;
        break;
      }
      sameBody = sameBody && p[i].body == paths[0][i].body;
    }
    if (!sameAnim) return;
    out.anim = paths[0][i].anim;
    if (!sameBody) {
      out.body = nullptr;
      return;
    }
    out.body = paths[0][i].body;
  }
}

void VagAnim::commonAttachmentOfSet(VagAnimBody_t& out, const std::set<VagAnim*>& anims) {
  VtList<VagAnim*> list;
  for (VagAnim* a : anims) list.append(a);
  commonAttachment(out, list);
}
