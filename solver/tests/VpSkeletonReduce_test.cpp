/*
 * Checks that bones with constant motion, or with no marker at or below them, are merged into
 * their parents and later restored exactly. The reduction tests build named bones on the reference
 * bone's list, relink them, select variables and call VpSkeletonPrepare, or VpSkeletonSnapshot and
 * then VpSkeletonReduce. A merged bone turns inactive, leaves the list and moves to its new
 * parent's graphicChildren, while its children hang from that parent. Restoring undoes the merges
 * and brings back the variable selection.
 */
#include <gtest/gtest.h>

#include <vector>

#include "solver/VpBone.h"
#include "solver/VpMarker.h"
#include "solver/VpRotation.h"
#include "solver/VpVariableSet.h"

namespace {

const char* kRef = "ReferenceSystemZero";
const VpPosVector kZero(0, 0, 0);

// Compares without tolerance: a restore that multiplied by an inverse frame could leave rounding
// differences, whereas saved values come back exactly.
bool sameFrame(const VpFrame& a, const VpFrame& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (a.rotation.m[i][j] != b.rotation.m[i][j]) return false;
  return a.translation.x == b.translation.x && a.translation.y == b.translation.y &&
         a.translation.z == b.translation.z && a.hasRotation == b.hasRotation;
}

// Owns the whole skeleton through its reference bone, so tests create bones and markers with new
// and do not delete them.
struct Skeleton {
  Skeleton() { ref = new VpBone(kRef, kRef, VpFrame(), nullptr, 0); }
  ~Skeleton() { VpDestroySkeleton(ref); }
  VpBone* bone(const char* name, const char* parent, const VpFrame& base) {
    return new VpBone(name, parent, base, ref, 0);
  }
  VpBone* ref;
};

void addTransform(VpBone* b, VpTransform* t) {
  VtDoubleLinkedList l;
  l.append(t);
  b->appendTransforms(l);
}

// Builds a transform driven by no variable: the variable number is −1 and the value stays at v.
VpTransform* constant(int kind, int axis, double v) {
  const double c[] = {v};
  return new VpTransform(kind, axis, -1, nullptr, c);
}

TEST(VpSkeletonReduce, ConstantBoneMergesAndRestores) {
  Skeleton s;
  VpBone* a = s.bone("A", kRef, VpFrame(VpAxisRotation(0, 0.4), 1, 2, 3));
  addTransform(a, constant(1, 2, 0.3));
  addTransform(a, constant(0, 0, 0.5));
  VpBone* b = s.bone("B", "A", VpFrame(VpAxisRotation(1, -0.2), 0, 1, 0));
  addTransform(b, new VpTransform(1, 1, 1));
  VpBone* d = s.bone("D", "B", VpFrame(0, 0, 1));
  addTransform(d, new VpTransform(0, 2, 2));
  new VpMarker(1, VpMarkerReal, kZero, d);
  s.ref->relink();

  VpVector x(2);
  x[0] = 0.7;
  x[1] = -0.3;
  VpSkeletonPose(s.ref, x);
  // Kept as a copy, since posing the merged skeleton overwrites d->world.
  VpFrame dWorld = d->world;
  std::vector<VpFrame> bases = {a->base, b->base, d->base};

  VpVariableSet vars(2);
  // The new set has nothing selected, so inverting it selects both variables.
  vars.invert();
  VpSkeletonPrepare(s.ref, vars);
  EXPECT_EQ(0, a->active);
  // For solving, B now hangs from the reference bone, but graphicChildren still record the chain
  // through A.
  EXPECT_EQ(s.ref, b->parent);
  EXPECT_STREQ(kRef, b->parentName);
  ASSERT_EQ(1, s.ref->graphicChildren.count());
  EXPECT_EQ(a, s.ref->graphicChildren[0]);
  ASSERT_EQ(1, a->graphicChildren.count());
  EXPECT_EQ(b, a->graphicChildren[0]);
  EXPECT_EQ(1, b->active);
  EXPECT_EQ(1, d->active);
  EXPECT_EQ(3, s.ref->listLength());
  EXPECT_EQ(2, vars.selectedCount);
  EXPECT_EQ(d, d->firstEnabledMarker->bone);
  // Variable 1 moves B and D, variable 2 only D.
  ASSERT_NE(nullptr, vars.bones[0]);
  EXPECT_EQ(d, vars.bones[0]->bone);
  EXPECT_EQ(b, vars.bones[0]->next->bone);
  EXPECT_EQ(d, vars.bones[1]->bone);

  // The merged skeleton poses D where the full one did.
  VpSkeletonPose(s.ref, x);
  // The merged base is a product of frames and carries rounding, hence a tolerance here but none
  // for the restored bases.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(dWorld.translation[i], d->world.translation[i], 1e-14);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(dWorld.rotation.m[i][j], d->world.rotation.m[i][j], 1e-14);
  }

  VpSkeletonRestore(s.ref, vars);
  EXPECT_EQ(1, a->active);
  EXPECT_EQ(a, b->parent);
  EXPECT_STREQ("A", b->parentName);
  EXPECT_TRUE(sameFrame(bases[0], a->base));
  EXPECT_TRUE(sameFrame(bases[1], b->base));
  EXPECT_TRUE(sameFrame(bases[2], d->base));
  EXPECT_EQ(0, s.ref->graphicChildren.count());
  EXPECT_EQ(4, s.ref->listLength());
}

TEST(VpSkeletonReduce, UnobservedVariableBonesMergeMarkedOnesNever) {
  Skeleton s;
  VpBone* seen = s.bone("Seen", kRef, VpFrame(1, 0, 0));
  addTransform(seen, new VpTransform(1, 0, 1));
  new VpMarker(1, VpMarkerReal, kZero, seen);
  VpBone* blind = s.bone("Blind", "Seen", VpFrame(0, 1, 0));
  addTransform(blind, new VpTransform(1, 1, 2));
  VpBone* off = s.bone("Off", "Seen", VpFrame(0, 0, 1));
  addTransform(off, new VpTransform(1, 2, 3));
  (new VpMarker(2, VpMarkerReal, kZero, off))->enabled = false;
  s.ref->relink();
  VpVariableSet vars(3);
  vars.invert();
  // The snapshot has to precede the reduction, because VpSkeletonRestore returns to the state
  // before it, including the selection that the reduction narrows.
  VpSkeletonSnapshot(s.ref);
  VpSkeletonReduce(s.ref, vars);
  // Blind turns with variable 2, but no marker sees it, so the bone is merged and the variable
  // deselected. Off is kept by its marker, yet as that marker is disabled, variable 3 is
  // deselected as well.
  EXPECT_EQ(0, blind->active);
  EXPECT_EQ(0, vars.selected[1]);
  EXPECT_EQ(1, off->active);  // a disabled marker still keeps the bone
  EXPECT_EQ(0, off->neededCount);
  EXPECT_EQ(0, vars.selected[2]);
  EXPECT_EQ(1, vars.selected[0]);
  VpSkeletonRestore(s.ref, vars);
  EXPECT_EQ(1, blind->active);
  EXPECT_EQ(3, vars.selectedCount);
}

TEST(VpSkeletonReduce, MergesUndoneInReverseOrder) {
  Skeleton s;
  VpBone* p = s.bone("P", kRef, VpFrame(0, 0, 1));
  addTransform(p, new VpTransform(1, 0, 1));
  new VpMarker(1, VpMarkerReal, kZero, p);
  VpBone* xb = s.bone("X", "P", VpFrame(VpAxisRotation(2, 0.5), 1, 0, 0));
  VpBone* yb = s.bone("Y", "X", VpFrame(0, 2, 0));
  VpBone* leaf = s.bone("Z", "Y", VpFrame(0, 0, 3));
  addTransform(leaf, new VpTransform(1, 1, 2));
  new VpMarker(2, VpMarkerReal, kZero, leaf);
  s.ref->relink();
  std::vector<VpFrame> bases = {xb->base, yb->base, leaf->base};
  VpVariableSet vars(2);
  vars.invert();
  VpSkeletonPrepare(s.ref, vars);
  ASSERT_EQ(2, p->graphicChildren.count());
  EXPECT_EQ(xb, p->graphicChildren[0]);
  EXPECT_EQ(yb, p->graphicChildren[1]);
  EXPECT_EQ(p, leaf->parent);
  // X cannot come back before Y.
  EXPECT_FALSE(xb->unmerge());
  EXPECT_TRUE(yb->unmerge());
  EXPECT_TRUE(xb->unmerge());
  EXPECT_EQ(yb, leaf->parent);
  EXPECT_EQ(xb, yb->parent);
  EXPECT_TRUE(sameFrame(bases[0], xb->base));
  EXPECT_TRUE(sameFrame(bases[1], yb->base));
  EXPECT_TRUE(sameFrame(bases[2], leaf->base));
  // Both merges were already undone by hand, so restoring must cope with none left: the list holds
  // the reference bone, P, X, Y and Z.
  VpSkeletonRestore(s.ref, vars);
  EXPECT_EQ(5, s.ref->listLength());
}

TEST(VpSkeletonReduce, EnableMarkersSetsFlagsAndChains) {
  Skeleton s;
  VpBone* a = s.bone("A", kRef, VpFrame());
  auto* m1 = new VpMarker(1, VpMarkerReal, kZero, a);
  auto* m2 = new VpMarker(2, VpMarkerReal, kZero, a);
  s.ref->relink();
  m1->enabled = m2->enabled = false;
  VpMarker* both[] = {m2, m1};
  VpEnableMarkers(s.ref, 2, both);
  // The chain runs from m1 to m2 although the array names m2 first, so the order of the array does
  // not decide it.
  EXPECT_EQ(m1, a->firstEnabledMarker);
  EXPECT_EQ(m2, m1->nextEnabled);
}

}  // namespace
