/*
 * Checks the text dump of markers, the switching of markers on and off, and the offset a marker
 * asks for in its bone's coordinates. Chain builds a small skeleton in which each bone has its own
 * variable. Switching a marker changes its bone's enabled chain; when that chain becomes empty or
 * gains its first marker, neededCount changes from the bone up through its parents, and the
 * variables are selected or dropped to match. Bones own their markers, so destroying the skeleton
 * frees both. The mapping test goes from world to local and back under twist and stretch.
 */
#include "solver/VpMarker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "solver/VpBone.h"
#include "solver/VpRotation.h"
#include "solver/VpVariableSet.h"

namespace {

const char* kRef = "ReferenceSystemZero";
const VpPosVector kZero(0, 0, 0);

void expectNear(const VpPosVector& a, const VpPosVector& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(VpMarker, DumpPairsAndChains) {
  VpFrame f;
  VpBone* r = new VpBone(kRef, kRef, f, nullptr, 0);
  VpBone* b = new VpBone("B", kRef, f, r, 1);
  VpBone* c = new VpBone("C", kRef, f, r, 2);
  auto* real = new VpMarker(7, VpMarkerReal, kZero, b);
  std::ostringstream out;
  // dump prints numbers with a precision of its own and must put back the caller's, here 3, which
  // is checked after the call.
  out.precision(3);
  real->dump(out);
  EXPECT_EQ("Marker Id = 7\nMarker Type = Real\nLocal Coordinates = 0  0  0\nAttached to B\nWeight = 1\n",
            out.str());
  EXPECT_EQ(3, out.precision());
  // A fresh marker's observed and predicted points are defined.
  expectNear(real->measured, kZero, 0);
  expectNear(real->predicted, kZero, 0);
  expectNear(real->direction, kZero, 0);

  auto* dbl = new VpMarker(8, VpMarkerDouble, VpPosVector(1.0 / 3, 0, 0), c, real);
  // Naming real as the partner links both ways: the constructor also sets real->pair.
  EXPECT_EQ(dbl, real->pair);
  std::ostringstream d;
  dbl->dump(d);
  EXPECT_EQ(
      "Marker Id = 8\nMarker Type = Double\nLocal Coordinates = 0.3333333333333333  0  0\nAttached to C\n"
      "Weight = 1\nPair marker Id = 7   attached to body B\n",
      d.str());
  std::ostringstream odd;
  // 12 names no marker type, so the type is printed empty; a null bone is accepted as well.
  VpMarker strange(3, 12, kZero, nullptr);
  strange.dump(odd);
  EXPECT_EQ(0u, odd.str().find("Marker Id = 3\nMarker Type = \nLocal"));

  // Destroying one of a pair leaves the other without it (the bone frees its markers).
  c->markers.remove(c->markers.firstNode());
  c->firstMarker = nullptr;
  delete dbl;
  EXPECT_EQ(nullptr, real->pair);
  std::ostringstream after;
  real->dump(after);
  EXPECT_EQ(std::string::npos, after.str().find("Pair"));

  auto* m2 = new VpMarker(9, VpMarkerReal, kZero, b);
  auto* m3 = new VpMarker(10, VpMarkerFixed, kZero, b);
  EXPECT_EQ(real, b->firstMarker);
  EXPECT_EQ(m2, real->nextOnBone);
  EXPECT_EQ(m3, m2->nextOnBone);
  EXPECT_EQ(nullptr, m3->nextOnBone);
  std::ostringstream table;
  b->printTable(table);
  EXPECT_NE(std::string::npos, table.str().find("Markers Attached\nMarker Id = 7\n"));
  VpDestroySkeleton(r);  // frees the markers with their bones
}

// Chain reference → P → Q → R with one variable each, and a side bone S below P.
struct Chain {
  Chain() {
    VpFrame f;
    ref = new VpBone(kRef, kRef, f, nullptr, 0);
    p = bone("P", kRef, 1);
    q = bone("Q", "P", 2);
    r = bone("R", "Q", 3);
    s = bone("S", "P", 4);
    // Parents are given by name, so relink runs once the bones exist.
    ref->relink();
  }
  ~Chain() { VpDestroySkeleton(ref); }
  VpBone* bone(const char* name, const char* parent, int var) {
    VpBone* b = new VpBone(name, parent, VpFrame(), ref, var);
    // The new transform goes both into the list and into firstTransform, and var is the variable
    // that drives it.
    b->transforms.append(b->firstTransform = new VpTransform(1, 0, var));
    return b;
  }
  // What skeleton preparation sets up: chains, counts, selection and bone lists.
  void prepare() {
    for (VpBone* b = ref->next; b; b = b->next) b->rebuildEnabledChain();
    VpSkeletonCountNeeded(ref);
    VpSkeletonSelectNeeded(ref, vars);
    VpSkeletonBuildVariableBones(ref, vars);
  }
  std::vector<int> counts() const { return {p->neededCount, q->neededCount, r->neededCount, s->neededCount}; }
  std::vector<int> selection() const { return std::vector<int>(vars.selected, vars.selected + 4); }

  VpBone *ref, *p, *q, *r, *s;
  VpVariableSet vars{4};
};

TEST(VpMarkerActivation, SecondMarkerDropsTheChain) {
  Chain c;
  auto* a = new VpMarker(1, VpMarkerReal, kZero, c.r);
  auto* b = new VpMarker(2, VpMarkerReal, kZero, c.r);
  c.prepare();
  // neededCount is the number of bones at or below this one with a marker on their enabled chain.
  // Two markers on R count once, so disabling the first changes nothing, and disabling the second
  // clears P, Q and R.
  EXPECT_EQ((std::vector<int>{1, 1, 1, 0}), c.counts());
  EXPECT_EQ((std::vector<int>{1, 1, 1, 0}), c.selection());
  a->disable(c.vars);
  EXPECT_FALSE(a->enabled);
  EXPECT_EQ((std::vector<int>{1, 1, 1, 0}), c.counts());
  EXPECT_EQ((std::vector<int>{1, 1, 1, 0}), c.selection());
  b->disable(c.vars);
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), c.counts());
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), c.selection());
  EXPECT_EQ(nullptr, c.r->firstEnabledMarker);

  b->enable(c.vars);
  EXPECT_EQ((std::vector<int>{1, 1, 1, 0}), c.counts());
  EXPECT_EQ((std::vector<int>{1, 1, 1, 0}), c.selection());
  EXPECT_EQ(b, c.r->firstEnabledMarker);
}

TEST(VpMarkerActivation, SideBranchKeepsSharedVariables) {
  Chain c;
  auto* onR = new VpMarker(1, VpMarkerReal, kZero, c.r);
  new VpMarker(2, VpMarkerReal, kZero, c.s);
  c.prepare();
  // P counts R and S, which gives 2. Without R it is still 1, so variable 1 stays selected while
  // those of Q and R are dropped.
  EXPECT_EQ((std::vector<int>{2, 1, 1, 1}), c.counts());
  onR->disable(c.vars);
  EXPECT_EQ((std::vector<int>{1, 0, 0, 1}), c.counts());
  EXPECT_EQ((std::vector<int>{1, 0, 0, 1}), c.selection());
  // Variable 1 now moves only the marked bones P (still needed) and S.
  std::vector<VpBone*> movedBy1;
  for (VpBoneNode* n = c.vars.bones[0]; n; n = n->next) movedBy1.push_back(n->bone);
  std::sort(movedBy1.begin(), movedBy1.end());
  std::vector<VpBone*> want = {c.p, c.s};
  // The order of the node list is not part of the check, so both sides are sorted by address.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, movedBy1);
  EXPECT_EQ(nullptr, c.vars.bones[1]);
}

TEST(VpMarkerActivation, PairsAndDependentsTravelTogether) {
  Chain c;
  auto* onR = new VpMarker(1, VpMarkerReal, kZero, c.r);
  auto* onS = new VpMarker(2, VpMarkerDouble, kZero, c.s, onR);
  auto* dep = new VpMarker(3, VpMarkerReal, kZero, c.q);
  onR->addDependent(dep);
  c.prepare();
  onR->disable(c.vars);
  EXPECT_FALSE(onS->enabled);
  EXPECT_FALSE(dep->enabled);
  EXPECT_EQ((std::vector<int>{1, 1, 0, 0}), c.counts());  // Q still carries its own marker on the chain
  onR->enable(c.vars);
  EXPECT_TRUE(onS->enabled);
  EXPECT_TRUE(dep->enabled);
  // P counts Q, R and S, and Q counts itself and R. onR brings back its pair and its dependent,
  // and the pair must join its chain once although the pair links point both ways.
  EXPECT_EQ((std::vector<int>{3, 2, 1, 1}), c.counts());
  EXPECT_EQ(onS, c.s->firstEnabledMarker);
  EXPECT_EQ(nullptr, onS->nextEnabled);  // pushed once
}

// Posed bones of each twist-and-stretch kind: world → local → world.
TEST(VpMarkerTargets, BoneMapsAreInverses) {
  VpFrame f;
  VpBone* ref = new VpBone(kRef, kRef, f, nullptr, 0);
  VpBone* b = new VpBone("B", kRef, f, ref, 1);
  VpPosVector axis(1, 2, 2);
  axis.normalize();
  b->bodyAxis = axis;
  b->twistVariable = 1;
  b->stretchVariable = 2;
  b->foreArmLength = 1.5;
  b->stretchLength = 2.0;
  VpMatrix3 rot = VpRotationFromVector(VpPosVector(0.3, -0.2, 0.9));
  VpFrame world(rot, 1, -2, 0.5);
  // The third point lies on the axis, where a twist leaves it in place. A stretch of -0.5 over
  // length 2 gives the factor 1 - 0.25 = 0.75, which stays above 0, so the map can be inverted.
  const VpPosVector points[] = {VpPosVector(0.4, -1, 2), VpPosVector(-3, 0.5, 0.1), axis * 0.7};
  const double twists[] = {0.0, 0.6, -1.3};
  const double stretches[] = {0.0, 0.4, -0.5};
  for (int type : {1, 2, 3})
    for (double tw : twists)
      for (double st : stretches)
        for (const VpPosVector& p : points) {
          b->bodyType = type;
          VpVector x(2);
          x[0] = tw;
          x[1] = st;
          VpPosVector w = VpBoneLocalToWorld(world, b, x, p);
          expectNear(VpBoneWorldToLocal(world, b, x, w), p, 1e-12);
          expectNear(VpBoneLocalToWorld(world, b, x, VpBoneWorldToLocal(world, b, x, w)), w, 1e-12);
        }

  // Twist 0 on a ForeArm body is the plain inverse; a Stretch body divides the axial part.
  b->bodyType = 1;
  VpVector x(2);
  VpPosVector w(2, 3, -1), plain;
  VpFrame::toLocal(plain, world, w);
  expectNear(VpBoneWorldToLocal(world, b, x, w), plain, 1e-15);
  b->bodyType = 2;
  x[1] = 0.5;
  double d = 1.2;
  // An all-zero x makes this the plain mapping and places the point at 1.2 * 1.25 = 1.5 along the
  // axis. With stretch 0.5 over length 2 the inverse then divides by 1.25 and returns 1.2.
  VpPosVector onAxis = VpBoneLocalToWorld(world, b, VpVector(2), axis * (d * (1 + 0.5 / 2.0)));
  expectNear(VpBoneWorldToLocal(world, b, x, onAxis), axis * d, 1e-14);
  VpDestroySkeleton(ref);
}

TEST(VpMarkerTargets, LocalOffsetByType) {
  VpFrame f;
  VpBone* ref = new VpBone(kRef, kRef, f, nullptr, 0);
  VpBone* b = new VpBone("B", kRef, f, ref, 1);
  VpFrame world(VpAxisRotation(2, 0.5), 1, 0, 0);
  VpVector x(1);

  auto* real = new VpMarker(1, VpMarkerReal, VpPosVector(0.5, 0, 0), b);
  // The 9s show that a marker without rays or a pair keeps its old offset.
  real->localOffset.set(9, 9, 9);
  real->updateLocalOffset(world, x);  // no rays, no pair
  expectNear(real->localOffset, VpPosVector(9, 9, 9), 0);
  real->rays.resize(2);
  real->measured = VpBoneLocalToWorld(world, b, x, VpPosVector(1, 2, 3));
  real->updateLocalOffset(world, x);
  // The offset is the measured point in bone coordinates minus local: (1, 2, 3) - (0.5, 0, 0).
  expectNear(real->localOffset, VpPosVector(0.5, 2, 3), 1e-14);

  auto* d1 = new VpMarker(2, VpMarkerDirectionPair, VpPosVector(0, 1, 0), b);
  auto* d2 = new VpMarker(3, VpMarkerDirectionPair, kZero, b, d1);
  // The two predicted vectors are opposite and cancel, which leaves minus d1's own local, (0, -1,
  // 0).
  d1->predicted.set(1, 2, 3);
  d2->predicted.set(-1, -2, -3);
  d1->updateLocalOffset(world, x);
  expectNear(d1->localOffset, VpPosVector(0, -1, 0), 0);

  auto* g = new VpMarker(4, VpMarkerGlobalDirection, kZero, b);
  // The frame's origin (1, 0, 0) must not enter the result, since a direction has no position.
  g->measured.set(0, 1, 0);
  g->updateLocalOffset(world, x);  // rotation only
  expectNear(g->localOffset, world.rotation.times(VpPosVector(0, 1, 0)), 1e-15);

  auto* one = new VpMarker(5, VpMarkerOneGlobalComponent, kZero, b);
  one->reference = real;
  one->direction.set(0, 0, 1);
  one->predicted.set(4, 5, 6);
  one->updateLocalOffset(world, x);
  // Along direction, here z, the reference's measured value replaces the predicted one; x and y
  // keep the predicted 4 and 5.
  VpPosVector target(4, 5, real->measured.z);
  expectNear(VpBoneLocalToWorld(world, b, x, one->localOffset), target, 1e-14);
  real->rays.resize(0);
  one->localOffset.set(7, 7, 7);
  one->updateLocalOffset(world, x);  // the reference is unseen
  expectNear(one->localOffset, VpPosVector(7, 7, 7), 0);

  auto* sc = new VpMarker(6, VpMarkerScaling, kZero, b);
  sc->localOffset.set(1, 1, 1);
  sc->updateLocalOffset(world, x);
  expectNear(sc->localOffset, VpPosVector(1, 1, 1), 0);
  VpDestroySkeleton(ref);
}

}  // namespace
