// Segments of a posed model: a driven body with the undriven bodies below
// it. Finding them, hiding and showing them as groups, their pivot, the
// tests for free segments, and the moves of segments over frame ranges,
// also over animation trees and motion-group trees.
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "motion/VaMotionGroupRef.h"

namespace {

// The factor order matters: callers build chains such as inverse(t), x, t from left to right, and
// swapping a and b would give a different move whenever rotation is involved.
VtCoordSystem product(const VtCoordSystem& a, const VtCoordSystem& b) {
  VtCoordSystem out;
  VtCoordSystemMultiply(out, a, b);
  return out;
}

// Bodies carry scale: the affine inverse.
VtCoordSystem inverse(const VtCoordSystem& m) {
  VtCoordSystem out;
  out.setAffineInverse(m);
  return out;
}

VtCoordSystem translation(const VtPoint& t) {
  VtCoordSystem m;
  m.setTranslation(t);
  return m;
}

// The first of the list that is the body itself (by id) or one of its
// ancestors.
VagBody* firstCovering(const VtDArray<VagBody*>& roots, const VagBody* body) {
  // List order decides, not closeness: if two entries both cover the body, the earlier one is
  // returned. The body itself is matched by id but its ancestors by pointer, so an ancestor match
  // needs a body from the same model as the list. Null entries are skipped, and no match gives
  // null.
  for (VagBody* r : roots) {
    if (!r) continue;
    if (r->id() == body->id()) return r;
    for (const VagBody* b = body->parentBody; b; b = b->parentBody)
      if (b == r) return r;
  }
  return nullptr;
}

// The translation of a local transform of the body at frame f.
bool localTranslation(const VagAnim* a, const VagBody& body, int f, VtPoint& out) {
  // Both the frame data and the mapping are needed to pose a body. When either is missing the
  // result is false and out keeps its old value, so callers must test the result before using the
  // point.
  const VaFrame* frame = a->motionFrame(f);
  if (!frame || !a->graphicMapping) return false;
  VtCoordSystem local;
  VagAnim::bodyLocalTransform(local, *frame, *a->graphicMapping, body);
  out = local.getTranslation();
  return true;
}

// A null axes pointer keeps all three components. Otherwise it must point to three flags: (2, 3,
// 4) with true, false, true becomes (2, 0, 4).
VtPoint masked(const VtPoint& p, const bool* axes) {
  if (!axes) return p;
  return VtPoint(axes[0] ? p.x : 0, axes[1] ? p.y : 0, axes[2] ? p.z : 0);
}

}  // namespace

// ---- finding segments ----

VtDArray<VagBody*> VagAnim::drivenRoots() const {
  // The search starts from body 0. A missing model, body 0 or mapping gives an empty list, which
  // callers treat as nothing to move.
  VtDArray<VagBody*> out;
  const VagBody* root = model ? model->body(0) : nullptr;
  if (root && graphicMapping) collectDrivenBelow(root, out, false);
  return out;
}

// With a mapping, the driven bodies are the roots. Without one, the non-null children of body 0
// stand in, so an unmapped model still has segments to hide or count; skipHidden has no effect in
// that case.
VtDArray<VagBody*> VagAnim::segmentRoots(bool skipHidden) const {
  if (graphicMapping) return drivenBodies(skipHidden);
  VtDArray<VagBody*> out;
  if (const VagBody* root = model ? model->body(0) : nullptr)
    for (VagBody* c : root->children)
      if (c) out.append(c);
  return out;
}

VagBody* VagAnim::segmentRootOf(const VagBody& body) const {
  return firstCovering(segmentRoots(false), &body);
}

// Unlike segmentRootOf, this has no fallback to the children of body 0: without a mapping the
// result is null, and the segment moves below then do nothing.
VagBody* VagAnim::drivenRootOf(const VagBody& body) const { return firstCovering(drivenRoots(), &body); }

int VagAnim::drivenRootCount() const { return graphicMapping ? drivenRoots().count() : 0; }

// Appends to the list without clearing it, so several segments can be gathered in one list. The
// root goes in last, after its descendants. An unknown body id adds nothing.
void VagAnim::segmentBodies(VtList<VagBody*>& list, int bodyId) const {
  VagBody* body = model ? model->body(bodyId) : nullptr;
  if (!body) return;
  VagBody* root = segmentRootOf(*body);
  if (!root) root = body;  // a body without a root stands for itself
  for (VagBody* b : bodyDescendants(root)) list.append(b);
  list.append(root);
}

void VagAnim::firstSegmentRoot(const VagAnim* anim, VagBody*& out) {
  out = nullptr;
  if (!anim) return;
  const VtDArray<VagBody*> roots = anim->segmentRoots(false);
  if (!roots.isEmpty()) out = roots[0];
}

// Walks the tree depth first with its own stack and stops at the first animation that has a
// segment root. Both outputs are cleared first, so null in both means nothing was found. A null
// start or null child is dropped when popped.
void VagAnim::findFirstSegment(VagAnim* anim, VagAnim*& outAnim, VagBody*& outBody) {
  outAnim = nullptr;
  outBody = nullptr;
  std::vector<VagAnim*> stack{anim};
  while (!stack.empty()) {
    VagAnim* a = stack.back();
    stack.pop_back();
    if (!a) continue;
    VagBody* root = nullptr;
    if (a->model) firstSegmentRoot(a, root);
    if (root) {
      outAnim = a;
      outBody = root;
      return;
    }
    // Pushed in reverse so that the first child is popped next: children A, B go on as B, A, and A
    // with its whole subtree is searched before B.
    for (auto it = a->children.rbegin(); it != a->children.rend(); ++it) stack.push_back(*it);
  }
}

// An animation without a model of its own can still answer true through its children.
bool VagAnim::hasSegments() const {
  if (model && !segmentRoots(false).isEmpty()) return true;
  for (const VagAnim* c : children)
    if (c && c->hasSegments()) return true;
  return false;
}

// ---- group hiding ----

void VagAnim::hideBodies(const VtList<VagBody*>& list) {
  for (VtDLListReadRange r(list); r.begin() != r.end(); r.begin().next())
    if (VagBody* b = *VtList<VagBody*>::item(r.begin())) hideBody(b->id());
  // Done once after the loop, since the summary state depends on all the single changes; null
  // entries in the list are passed over.
  updateAllBodiesHidden();
}

void VagAnim::unhideBodies(const VtList<VagBody*>& list) {
  for (VtDLListReadRange r(list); r.begin() != r.end(); r.begin().next())
    if (VagBody* b = *VtList<VagBody*>::item(r.begin())) unhideBody(b->id());
  updateAllBodiesHidden();
}

void VagAnim::unhideBodyAndDescendants(int bodyId) {
  unhideBodyAndUpdate(bodyId);
  if (VagBody* body = model ? model->body(bodyId) : nullptr)
    for (VagBody* b : bodyDescendants(body)) unhideBody(b->id());
  updateAllBodiesHidden();
}

void VagAnim::hideBodyAndDescendants(int bodyId) {
  hideBodyAndUpdate(bodyId);
  if (VagBody* body = model ? model->body(bodyId) : nullptr)
    for (VagBody* b : bodyDescendants(body)) hideBody(b->id());
  updateAllBodiesHidden();
}

void VagAnim::hideBodyAndAncestors(int bodyId) {
  VagBody* body = model ? model->body(bodyId) : nullptr;
  if (!body) return;
  VtList<VagBody*> list;
  // The climb stops before body 0, so hiding a limb does not hide the top body above it.
  for (VagBody* b = body; b && b->id() != 0; b = b->parentBody) list.append(b);
  // Needed when the body is body 0 itself, for which the loop adds nothing. For other bodies it is
  // a repeat of the first entry.
  list.append(body);
  hideBodies(list);
}

void VagAnim::unhideSegment(int bodyId) {
  VtList<VagBody*> list;
  segmentBodies(list, bodyId);
  unhideBodies(list);
}

void VagAnim::hideSegment(int bodyId) {
  VtList<VagBody*> list;
  segmentBodies(list, bodyId);
  hideBodies(list);
}

void VagAnim::hideDescendantsOfSelected() {
  VtDArray<VagBody*> selected;
  selectedBodies(selected);
  // The loop hides what lies below each selected body. A selected body is itself hidden here just
  // when it also lies below another selected one.
  for (VagBody* s : selected)
    if (s)
      for (VagBody* b : bodyDescendants(s)) hideBody(b->id());
  updateAllBodiesHidden();
}

void VagAnim::hideSegmentsOfSelected(VagAnim* anim) {
  if (!anim) return;
  VtDArray<VagBody*> selected;
  anim->selectedBodies(selected);
  for (VagBody* s : selected) {
    if (!s) continue;
    // The driven root is used here, so a selected body without one, as in an unmapped model, hides
    // nothing.
    if (VagBody* root = anim->drivenRootOf(*s)) {
      VtDArray<VagBody*> subtree;
      appendBodySubtree(subtree, root);
      for (VagBody* b : subtree) anim->hideBody(b->id());
      anim->updateAllBodiesHidden();
    }
    for (VagAnim* c : anim->children) hideSegmentsOfSelected(c);
  }
}

// ---- collectors and pivot ----

void VagAnim::collectSegments(VtList<VagBody*>& bodies, VtList<VagAnim*>& anims, bool skipHidden) {
  std::vector<VagAnim*> stack{this};
  while (!stack.empty()) {
    VagAnim* a = stack.back();
    stack.pop_back();
    if (a->model)
      for (VagBody* root : a->segmentRoots(skipHidden)) {
        bodies.append(root);
        anims.append(a);
      }
    for (auto it = a->children.rbegin(); it != a->children.rend(); ++it)
      if (*it) stack.push_back(*it);
  }
}

// Same walk and same pairing as collectSegments, but unmapped animations contribute nothing,
// because the children of body 0 are no substitute where driven motion is needed. Hidden bodies
// are included.
void VagAnim::collectDrivenSegments(VtList<VagBody*>& bodies, VtList<VagAnim*>& anims) {
  std::vector<VagAnim*> stack{this};
  while (!stack.empty()) {
    VagAnim* a = stack.back();
    stack.pop_back();
    if (a->model && a->graphicMapping)
      for (VagBody* root : a->drivenBodies(false)) {
        bodies.append(root);
        anims.append(a);
      }
    for (auto it = a->children.rbegin(); it != a->children.rend(); ++it)
      if (*it) stack.push_back(*it);
  }
}

int VagAnim::segmentCount(VagAnim* anim) {
  if (!anim) return 0;
  VtList<VagBody*> bodies;
  VtList<VagAnim*> anims;
  anim->collectSegments(bodies, anims, false);
  return bodies.count();
}

int VagAnim::drivenSegmentCount(VagAnim* anim) {
  if (!anim) return 0;
  VtList<VagBody*> bodies;
  VtList<VagAnim*> anims;
  anim->collectDrivenSegments(bodies, anims);
  return bodies.count();
}

// Averages the centres of the collected segments in the coordinates of anim, then carries that
// point up to root. If no centre is found the result is false and out is not written.
bool VagAnim::segmentPivot(const VagAnim* root, VtPoint& out, VagAnim* anim, bool skipHidden,
                           const std::set<VtStr>* excluded) {
  if (!anim) return false;
  VtList<VagBody*> bodies;
  VtList<VagAnim*> anims;
  anim->collectSegments(bodies, anims, skipHidden);
  VtList<VagBody*> keptBodies;
  VtList<VagAnim*> keptAnims;
  VtDLListReadCursor b(bodies), a(anims);
  for (; !b.atEnd() && !a.atEnd(); b.next(), a.next()) {
    VagBody* body = *VtList<VagBody*>::item(b);
    // Exclusion goes by body name, so one name drops the matching roots of every animation in the
    // tree. Body and animation are skipped together to keep the two lists in step.
    if (excluded && body && excluded->count(body->bodyName)) continue;
    keptBodies.append(body);
    keptAnims.append(*VtList<VagAnim*>::item(a));
  }
  VtPoint centre;
  bool found = false;
  averageBodyCentre(anim, centre, keptAnims, keptBodies, found);
  if (!found) return false;
  pointToAncestor(root, out, anim, centre);
  return true;
}

void VagAnim::meanSegmentOriginAt(VagAnim* anim, VtPoint& out, int frame, bool& found) {
  // Cleared before the null test, so a null animation reports not found instead of leaving the
  // caller's old flag.
  found = false;
  if (!anim) return;
  VtList<VagBody*> bodies;
  VtList<VagAnim*> anims;
  anim->collectDrivenSegments(bodies, anims);
  averageBodyOriginAt(anim, out, anims, bodies, frame, found);
}

// ---- free segments ----

bool VagAnim::segmentTranslates(const VagAnim* anim, const VagBody& body) {
  if (!anim || !anim->graphicMapping || !anim->playedMotion) return false;
  const VagBody* root = anim->drivenRootOf(body);
  const VaUnlockedBodyMap* map = root ? anim->graphicMapping->bodyMap(root->id()) : nullptr;
  return map && map->hasUnlockedTranslationX() && map->hasUnlockedTranslationY() &&
         map->hasUnlockedTranslationZ();
}

bool VagAnim::segmentMovesFreely(const VagAnim* anim, const VagBody& body) {
  if (!anim || !anim->model || !segmentTranslates(anim, body)) return false;
  // No null tests are needed here: segmentTranslates has just returned true, which proves that the
  // mapping, the driven root and its body map exist. Keep that call first.
  const VaUnlockedBodyMap* map = anim->graphicMapping->bodyMap(anim->drivenRootOf(body)->id());
  return map->hasUnlockedRotationX() && map->hasUnlockedRotationY() && map->hasUnlockedRotationZ();
}

bool VagAnim::hasTranslatingSegment() const {
  if (!model || !graphicMapping || !playedMotion) return false;
  for (VagBody* r : segmentRoots(false))
    if (r && segmentTranslates(this, *r)) return true;
  return false;
}

bool VagAnim::hasFreeSegment() const {
  if (!model || !graphicMapping || !playedMotion || !hasCompleteAnimTree()) return false;
  for (VagBody* r : segmentRoots(false))
    if (r && segmentMovesFreely(this, *r)) return true;
  return false;
}

namespace {

// Runs a test over the animation and body pairs of the tree and stops at the first success. An
// incomplete tree gives false before anything is collected.
template <class Test>
bool anyPair(VagAnim* anim, Test test) {
  if (!anim || !anim->hasCompleteAnimTree()) return false;
  VtList<VagBody*> bodies;
  VtList<VagAnim*> anims;
  anim->collectSegments(bodies, anims, false);
  VtDLListReadCursor b(bodies), a(anims);
  for (; !b.atEnd() && !a.atEnd(); b.next(), a.next())
    if (test(*VtList<VagAnim*>::item(a), **VtList<VagBody*>::item(b))) return true;
  return false;
}

}  // namespace

bool VagAnim::treeHasTranslatingSegment(VagAnim* anim) { return anyPair(anim, segmentTranslates); }

bool VagAnim::treeHasFreeSegment(VagAnim* anim) { return anyPair(anim, segmentMovesFreely); }

// ---- segment moves ----

void VagAnim::moveSegmentToPose(VagAnim* anim, const VagBody& a, int frameA, const VagBody& b, int frameB,
                                int first, int last) {
  VagBody* root = anim ? anim->drivenRootOf(b) : nullptr;
  if (!root) return;
  VtCoordSystem ta, tb;
  anim->bodyTransform(ta, a, frameA);
  anim->bodyTransform(tb, b, frameB);
  anim->postTransformBodyMotion(*root, product(inverse(tb), ta), first, last, true);
}

void VagAnim::transformSegmentInBody(VagAnim* anim, const VagBody& body, const VtCoordSystem& x, int frame,
                                     int first, int last) {
  VagBody* root = anim ? anim->drivenRootOf(body) : nullptr;
  if (!root) return;
  VtCoordSystem t;
  anim->bodyTransform(t, body, frame);
  // Wrapping x between inverse(t) and t makes it act in the body's own axes at the given frame. If
  // the body sits at (4, 0, 0) and x is a rotation, the chain shifts by -4, turns, and shifts back
  // by 4, so the turn is about the body's origin. The same matrix serves the whole range.
  anim->postTransformBodyMotion(*root, product(product(inverse(t), x), t), first, last, true);
}

// Pins point p, given in the body's coordinates, to target by shifting the driven root separately
// on each frame with data. Rotations are left as they are. Returns the first data frame after
// last, or -1 when there is no root or no further data.
int VagAnim::dragSegmentPoint(VagAnim* anim, const VagBody& body, const VtPoint& p, const VtPoint& target,
                              int first, int last) {
  VagBody* root = anim ? anim->drivenRootOf(body) : nullptr;
  if (!root) return -1;
  // A first frame without data: start at the next one with data.
  int f = anim->hasMotionFrame(first) ? first : anim->nextOwnFrame(first);
  if (f == -1) return -1;
  do {
    VtCoordSystem t;
    anim->bodyTransform(t, body, f);
    VtPoint q;
    VtTransformPoint(q, p, t);
    // The shift is worked out afresh per frame, hence the one-frame range: p at (1, 2, 0) with
    // target (4, 2, 0) needs (3, 0, 0) here, and perhaps another value on the next frame.
    anim->postTransformBodyMotion(*root, translation(target - q), f, f, true);
    f = anim->nextOwnFrame(f);
  } while (f != -1 && f <= last);
  return f;
}

void VagAnim::transformSegmentAbout(VagAnim* anim, const VagBody& body, const VtCoordSystem& m,
                                    const VtPoint& pivot, int first, int last) {
  VagBody* root = anim ? anim->drivenRootOf(body) : nullptr;
  if (!root) return;
  VtCoordSystem about;
  aboutPivot(about, m, pivot);
  anim->postTransformBodyMotion(*root, about, first, last, true);
}

// The pivot is the local translation of the driven root, not of the body passed in. It is read at
// one frame and kept for the range, so the root turns about a fixed point even if it travels. No
// data at that frame means no change.
void VagAnim::transformSegmentAboutOrigin(VagAnim* anim, const VagBody& body, const VtCoordSystem& m,
                                          int first, int last, int frame) {
  VagBody* root = anim ? anim->drivenRootOf(body) : nullptr;
  VtPoint pivot;
  if (!root || !localTranslation(anim, *root, frame, pivot)) return;
  VtCoordSystem about;
  aboutPivot(about, m, pivot);
  anim->postTransformBodyMotion(*root, about, first, last, true);
}

bool VagAnim::meanDrivenRootPosition(VtPoint& out, const VagAnim* anim, int frame) {
  out = VtPoint(0, 0, 0);
  if (!anim) return false;
  const VtDArray<VagBody*> roots = anim->drivenRoots();
  VtPoint sum(0, 0, 0);
  int n = 0;
  for (VagBody* r : roots) {
    VtPoint t;
    // Roots without data at this frame are left out of both the sum and the count, so they do not
    // pull the mean towards zero.
    if (!r || !localTranslation(anim, *r, frame, t)) continue;
    sum += t;
    ++n;
  }
  // Without driven roots (or frame data) there is no mean: (0, 0, 0).
  if (n == 0) return false;
  out = sum / float(n);
  return true;
}

void VagAnim::transformDrivenRoots(VagAnim* anim, const VtCoordSystem& m, int first, int last,
                                   bool useReference) {
  if (!anim) return;
  for (VagBody* r : anim->drivenRoots())
    if (r) anim->transformBodyMotionInModel(*r, m, first, last, useReference);
}

// Roots with a locked axis are left alone, since they could not take up a general move. The test
// also needs a played motion, so without one nothing changes.
void VagAnim::transformFreeRoots(VagAnim* anim, const VtCoordSystem& m, int first, int last,
                                 bool useReference) {
  if (!anim) return;
  for (VagBody* r : anim->drivenRoots())
    if (r && segmentMovesFreely(anim, *r)) anim->transformBodyMotionInModel(*r, m, first, last, useReference);
}

// Shifts the given motion so that the position at frame to lands on the position at frame from.
// With from at x = 3 and to at x = 10, every frame in the range moves by -7 in x. The position is
// that of the body, or the mean of the driven roots when body is null.
void VagAnim::offsetMotion(VagAnim* anim, VaMotion* motion, int first, int last, int to, int from,
                           const bool* axes, const VagBody* body) {
  if (!anim || !motion) return;
  VtPoint pFrom, pTo;
  if (body) {
    VtCoordSystem tf, tt;
    anim->bodyTransform(tf, *body, from);
    anim->bodyTransform(tt, *body, to);
    pFrom = tf.getTranslation();
    pTo = tt.getTranslation();
  } else if (!meanDrivenRootPosition(pFrom, anim, from) || !meanDrivenRootPosition(pTo, anim, to)) {
    return;  // no driven roots: nothing to move
  }
  const VtCoordSystem m = translation(masked(pFrom - pTo, axes));
  VaMotion* own = anim->playedMotion;
  // The transforms work on playedMotion, so the given motion is put in its place for the call and
  // the own one restored after. The swap must follow the measuring above, which reads the
  // animation's own motion.
  anim->playedMotion = motion;
  transformDrivenRoots(anim, m, first, last, true);
  anim->playedMotion = own;
}

void VagAnim::rotateRootsAboutMean(VagAnim* anim, const VtCoordSystem& m, int first, int last, int frame) {
  VtPoint mean;
  // This also covers a null animation, for which no mean exists.
  if (!meanDrivenRootPosition(mean, anim, frame)) return;
  VtCoordSystem about;
  aboutPivot(about, m, mean);
  transformDrivenRoots(anim, about, first, last, true);
}

// ---- trees ----

void VagAnim::applyTransformToTree(const VtCoordSystem& m, int first, int last) {
  if (playedMotion) transformDrivenRoots(this, m, first, last, true);
  for (VagAnim* c : children) {
    if (!c) continue;
    // A child's frames run behind its parent's by its frameOffset: a range of 30 to 50 with an
    // offset of 10 becomes 20 to 40. The recursion repeats this at each level, so offsets add up.
    c->applyTransformToTree(product(m, inverse(c->transform)), first - c->frameOffset, last - c->frameOffset);
  }
}

// Shifts the motions in group so that the position at frame a lands on the one at frame b, along
// the chosen axes. Positions come from the motions now in the tree, not from group. Frames are
// counted in the time of this animation.
void VagAnim::alignMotionTree(VaMotionGroupRef& group, int first, int last, int a, int b, const bool* axes,
                              VagAnim* anim, const VagBody* body) {
  VtPoint pA, pB;
  if (body && anim) {
    int shift = 0;
    // Adds up the offsets from anim to just below this animation: with 10 and 5, frame 100 here is
    // frame 85 in anim.
    for (const VagAnim* x = anim; x && x != this; x = x->parent) shift += x->frameOffset;
    VtCoordSystem ta, tb, chain;
    anim->bodyTransform(ta, *body, a - shift);
    anim->bodyTransform(tb, *body, b - shift);
    // Both points are carried into the coordinates of this animation, where the shift is applied;
    // differences taken in a rotated child would point the wrong way.
    chainTransform(this, chain, anim);
    VtTransformPoint(pA, ta.getTranslation(), chain);
    VtTransformPoint(pB, tb.getTranslation(), chain);
  } else {
    VtList<VagBody*> bodies;
    VtList<VagAnim*> anims;
    collectDrivenSegments(bodies, anims);
    bool foundA = false, foundB = false;
    averageBodyCentreAt(this, pA, anims, bodies, a, foundA);
    averageBodyCentreAt(this, pB, anims, bodies, b, foundB);
    // With either mean missing, equal points give a zero shift instead of a jump based on one
    // position.
    if (!foundA || !foundB) pA = pB = VtPoint(0, 0, 0);
  }
  const VtCoordSystem m = translation(masked(pB - pA, axes));
  // The tree can transform just the motions it holds, so group is installed, transformed and read
  // back, and then the live motions return. Saving live must come first, or they would be lost.
  VaMotionGroupRef live;
  motionsToGroup(live);
  setMotionsFromGroup(group);
  applyTransformToTree(m, first, last);
  motionsToGroup(group);
  setMotionsFromGroup(live);
}

// Builds a stitched motion in group while leaving the tree with the motions it had. The source
// part is first shifted so that its pose at sourceStart meets the position at first, then spliced
// in. With x = 8 at sourceStart and x = 3 at first, the source frames move by -5.
bool VagAnim::stitchMotionTree(VagAnim* anim, VaMotionGroupRef& group, int first, int last, int sourceStart,
                               const bool* axes, VagAnimCallback callback, void* data,
                               const VtInterpCurve* easing, VagAnim* bodyAnim, const VagBody* body,
                               VtList<VagSpliceRecord>* log) {
  if (!anim) return false;
  VaMotionGroupRef live;
  anim->motionsToGroup(live);
  {
    VaMotionGroupRef shifted(live);
    anim->alignMotionTree(shifted, sourceStart, anim->lastFrameWithData(), sourceStart, first, axes, bodyAnim,
                          body);
    anim->setMotionsFromGroup(shifted);
  }
  const bool ok = anim->spliceOwnMotionTree(first, last, sourceStart, callback, data, easing, log);
  // The result is read out before live is put back. This happens whether or not the splice
  // succeeded, so callers must check the return value before using group.
  anim->motionsToGroup(group);
  anim->setMotionsFromGroup(live);
  return ok;
}
