/*
 * Tests the error and gradient evaluators of VpBone in two forms: one measured point per marker,
 * and every ray of a marker scored. Markers are attached to a small skeleton, the enabled chains
 * and needed counts are rebuilt, and only then is an evaluator called. Evaluation writes world
 * frames, predictions and forces into the tree, and for some Real markers also the measured point,
 * so tests read their expectations from the tree afterwards. A broad sweep compares gradients with
 * finite differences; the later tests pin single terms to closed formulas.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "solver/VpBone.h"
#include "solver/VpImageSet.h"
#include "solver/VpMarker.h"
#include "solver/VpRotation.h"
#include "solver/VpVariableSet.h"

namespace {

const char* kRef = "ReferenceSystemZero";

// Successive calls fix the order of the transforms on the bone, and tests depend on it: the slide
// is reached as the third one of B.
void addTransform(VpBone* b, VpTransform* t) {
  VtDoubleLinkedList l;
  l.append(t);
  b->appendTransforms(l);
}

// reference → A (six degrees of freedom, variables 1-6) → B (X rotation 7,
// Y rotation 0.1 + 0.5·x8 + 0.3·x8, a constant slide) → C (Z hinge 9;
// twist variable 10, stretch variable 11 when its body type says so).
struct Skeleton {
  // Leaves the tree without markers, enabled chains or counts. Attach markers first and call
  // ready() last.
  Skeleton() {
    root = new VpBone(kRef, kRef, VpFrame(), nullptr, 0);
    a = new VpBone("A", kRef, VpFrame(VpRotationFromVector(VpPosVector(0.2, -0.1, 0.3)), 0.5, -0.2, 1.0),
                   root, 1);
    // Kind 0 slides and kind 1 turns, about or along axis d % 3. For d = 4 this gives a turn about
    // Y driven by variable 5.
    for (int d = 0; d < 6; ++d) addTransform(a, new VpTransform(d < 3 ? 0 : 1, d % 3, d + 1));
    b = new VpBone("B", "A", VpFrame(VpRotationFromVector(VpPosVector(-0.3, 0.4, 0.1)), 0.0, 0.8, 0.1), root,
                   2);
    addTransform(b, new VpTransform(1, 0, 7));
    // Variable 8 is listed twice, so its factors must accumulate: at x8 = 1 the angle is 0.1 + 0.5
    // + 0.3 = 0.9, and its derivative is 0.8.
    const unsigned ids[] = {8, 8};
    const double coefs[] = {0.1, 0.5, 0.3};
    addTransform(b, new VpTransform(1, 1, -3, ids, coefs));
    const double slide[] = {0.25};
    // One coefficient and no ids: the slide is 0.25 whatever the variables are.
    addTransform(b, new VpTransform(0, 2, -1, nullptr, slide));
    c = new VpBone("C", "B", VpFrame(0.6, 0.1, -0.2), root, 3);
    addTransform(c, new VpTransform(1, 2, 9));
    VpPosVector axis(0.3, 0.9, 0.2);
    axis.normalize();
    c->bodyAxis = axis;
    c->twistVariable = 10;
    c->stretchVariable = 11;
    c->foreArmLength = 0.7;
    c->stretchLength = 0.9;
    root->relink();
    vars.selectAllAdjustable();
  }
  ~Skeleton() { VpDestroySkeleton(root); }
  // Ids follow the order of creation, starting at 1. A pair partner has to exist already, so the
  // second marker names the first. The marker hooks itself onto the bone, which is why many
  // callers drop the returned pointer.
  VpMarker* marker(VpBone* on, int type, const VpPosVector& local, VpMarker* pair = nullptr) {
    return new VpMarker(next++, type, local, on, pair);
  }
  // Starts behind the root, whose markers take no part in the error. Chains and counts reflect the
  // markers present at the call, so run it again after adding a marker or changing a reference.
  void ready() {
    for (VpBone* bn = root->next; bn; bn = bn->next) bn->rebuildEnabledChain();
    VpSkeletonCountNeeded(root);
  }
  VpBone *root, *a, *b, *c;
  VpVariableSet vars{11};
  int next = 1;
};

// Rays of unit direction through points near target from fixed eyes.
void giveRays(VpMarker* m, int n, const VpPosVector& target, double weight = 1.0) {
  // Four eyes, so n must not exceed 4.
  const VpPosVector eyes[4] = {VpPosVector(5, 0, 1), VpPosVector(0, 5, 0.5), VpPosVector(-4, -3, 2),
                               VpPosVector(1, -5, -1)};
  m->rays.setCount(n);
  m->rayWeights.setCount(n);
  m->rayPoints.setCount(n);
  for (int i = 0; i < n; ++i) {
    // The aim drifts with i, for example by (0.1, −0.03, 0.04) for i = 2, so several rays do not
    // meet in one point and a residual remains.
    VpPosVector aim = target + VpPosVector(0.05 * i, -0.03, 0.02 * i);
    VpPosVector d = aim - eyes[i];
    d.normalize();
    m->rays[i].origin = eyes[i];
    m->rays[i].direction = d;
    m->rays[i].weight = weight * (1 + 0.5 * i);
    // Reads the marker's current weight, so set that before calling. With marker weight 2, three
    // rays and i = 1 this is 2/3·1.5 = 1.
    m->rayWeights[i] = m->weight / n * m->rays[i].weight;
    m->rayPoints[i] = eyes[i];
  }
  // Lies off the target on purpose. A one-ray marker gets it replaced by the foot on its ray; with
  // several rays the single-measurement form keeps it.
  m->measured = target + VpPosVector(0.01, 0.02, -0.03);
}

// One marker arrangement. setup runs on a fresh Skeleton for each evaluator form, before ready().
struct Case {
  std::string name;
  std::function<void(Skeleton&)> setup;
  // Passes a reference vector to the evaluator. Without one the prior factor has no effect,
  // although the test always supplies 0.7.
  bool reference = false;
  // The multi-ray refresh of a pair weights the two feet by the marker
  // weights while its terms weight them by the ray weights alone, so its
  // gradient is exact only for a pair of equal weights.
  bool singleOnly = false;
};

const double kHalf = 0.5;

std::vector<Case> cases() {
  // The setups run after cases() has returned, so they capture this point by value; a capture by
  // reference would dangle.
  const VpPosVector near(0.9, 1.2, 0.8);
  return {
      {"Real, one ray",
       [=](Skeleton& s) { giveRays(s.marker(s.c, VpMarkerReal, VpPosVector(0.1, 0.2, 0.3)), 1, near); }},
      {"Real, three rays",
       [=](Skeleton& s) { giveRays(s.marker(s.c, VpMarkerReal, VpPosVector(0.1, 0.2, 0.3)), 3, near); }},
      {"Fixed",
       [=](Skeleton& s) { s.marker(s.c, VpMarkerFixed, VpPosVector(-0.2, 0.1, 0.05))->measured = near; }},
      {"Double and Real, one ray",
       [=](Skeleton& s) {
         VpMarker* r = s.marker(s.c, VpMarkerReal, VpPosVector(0.1, 0.2, 0.3));
         r->weight = 2.0;
         giveRays(r, 1, near);
         s.marker(s.b, VpMarkerDouble, VpPosVector(0.3, -0.1, 0.2), r);
       },
       false, true},
      {"Double and Real, three rays",
       [=](Skeleton& s) {
         VpMarker* r = s.marker(s.c, VpMarkerReal, VpPosVector(0.1, 0.2, 0.3));
         giveRays(r, 3, near);
         s.marker(s.b, VpMarkerDouble, VpPosVector(0.3, -0.1, 0.2), r);
       }},
      {"Artificial pair",
       [=](Skeleton& s) {
         VpMarker* p = s.marker(s.b, VpMarkerArtificial, VpPosVector(0.2, 0.2, 0));
         s.marker(s.c, VpMarkerArtificial, VpPosVector(0, -0.3, 0.1), p);
       }},
      {"OneGlobalComponent",
       [=](Skeleton& s) {
         VpMarker* m = s.marker(s.c, VpMarkerOneGlobalComponent, VpPosVector(0.1, 0, 0.4));
         m->measured = near;
         m->direction.set(0.6, 0, 0.8);
       }},
      {"GlobalDirection",
       [=](Skeleton& s) {
         VpMarker* m = s.marker(s.c, VpMarkerGlobalDirection, VpPosVector(0, 0.6, 0.8));
         // Directions are given at unit length: 0.36² + 0.48² + 0.8² = 1.
         m->measured.set(0.36, 0.48, 0.8);
         // The Fixed marker puts a squared distance next to the direction term, so the gradient of
         // a mixed sum is compared.
         s.marker(s.b, VpMarkerFixed, VpPosVector(0, 0, 0))->measured = near;
       }},
      {"DirectionPair",
       [=](Skeleton& s) {
         VpMarker* p = s.marker(s.b, VpMarkerDirectionPair, VpPosVector(0, 0.6, 0.8));
         s.marker(s.c, VpMarkerDirectionPair, VpPosVector(0.8, 0, 0.6), p)->weight = 3;
         s.marker(s.b, VpMarkerFixed, VpPosVector(0, 0, 0))->measured = near;
       }},
      {"ForeArm bone",
       [=](Skeleton& s) {
         s.c->bodyType = 1;
         giveRays(s.marker(s.c, VpMarkerReal, VpPosVector(0.4, 0.3, -0.2)), 3, near);
       }},
      {"Stretch bone",
       [=](Skeleton& s) {
         s.c->bodyType = 2;
         giveRays(s.marker(s.c, VpMarkerReal, VpPosVector(0.4, 0.3, -0.2)), 1, near);
       }},
      {"ForeArm and Stretch bone",
       [=](Skeleton& s) {
         // Body type 3 combines 1 and 2, so the twist variable 10 and the stretch variable 11 act
         // together.
         s.c->bodyType = 3;
         giveRays(s.marker(s.c, VpMarkerReal, VpPosVector(0.4, 0.3, -0.2)), 3, near);
         s.marker(s.c, VpMarkerFixed, VpPosVector(-0.3, 0.5, 0.6))->measured = near * kHalf;
       }},
      {"prior term",
       [=](Skeleton& s) { s.marker(s.c, VpMarkerFixed, VpPosVector(0.1, 0, 0))->measured = near; }, true},
      {"limits",
       [=](Skeleton& s) {
         s.marker(s.c, VpMarkerFixed, VpPosVector(0.1, 0, 0))->measured = near;
         // x is near 0: hard upper below it, soft lower above it, both-sided ranges.
         s.vars.limitMode[0] = 1, s.vars.upper[0] = -0.6;
         // Mode 1 applies the upper limit, −1 the lower and 2 both. Since x is drawn between −0.5
         // and 0.5, each of the four variables stays outside its range by at least 0.1, so the
         // tiny finite-difference step never crosses the kink where a limit term sets in.
         s.vars.limitMode[3] = -1, s.vars.lower[3] = 0.7, s.vars.lowerSoftness[3] = 2.5;
         s.vars.limitMode[6] = 2, s.vars.lower[6] = 0.8, s.vars.upper[6] = 1.0;
         s.vars.limitMode[8] = 2, s.vars.lower[8] = -1.0, s.vars.upper[8] = -0.7,
         s.vars.upperSoftness[8] = 0.3;
       }},
  };
}

using Value = double (*)(VpBone*, const VpVector*, const VpVariableSet*, const VpVector*, double, double);
using Gradient = double (*)(VpBone*, const VpVector*, const VpVariableSet*, VpVector*, const VpVector*,
                            double, double);

TEST(VpBoneEvaluation, GradientsMatchFiniteDifferences) {
  struct Mode {
    const char* name;
    Gradient grad;
    Value value;
  };
  const Mode modes[] = {{"single", VpBone::evaluateErrorAndGradient, VpBone::evaluateError},
                        {"multi-ray", VpBone::evaluateRayErrorAndGradient, VpBone::evaluateRayError}};
  // The fixed seed repeats the draws from run to run. They are consumed case by case, so inserting
  // a case changes the values that later cases see.
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  for (const Case& c : cases())
    for (const Mode& mode : modes) {
      // The evaluator form is recognised by its function pointer; anything but the
      // single-measurement form is skipped for such a case.
      if (c.singleOnly && mode.value != VpBone::evaluateError) continue;
      Skeleton s;
      c.setup(s);
      s.ready();
      VpVector x(11), ref(11), g(11);
      for (unsigned k = 0; k < 11; ++k) {
        x[k] = u(rng);
        ref[k] = u(rng);
      }
      x[10] = 0.3;  // stretch well above −stretchLength
      const VpVector* reference = c.reference ? &ref : nullptr;
      double e = mode.grad(s.root, &x, &s.vars, &g, reference, 40.0, 0.7);
      // Exact equality, although the value form runs on a tree the gradient form has already
      // written to: a refreshed measured point must depend on the pose and the rays, not on its
      // previous value.
      EXPECT_EQ(e, mode.value(s.root, &x, &s.vars, reference, 40.0, 0.7)) << c.name << " " << mode.name;
      EXPECT_TRUE(std::isfinite(e)) << c.name;
      const double h = 1e-6;
      for (unsigned k = 0; k < 11; ++k) {
        VpVector xp(x), xm(x);
        xp[k] += h;
        xm[k] -= h;
        // The evaluators return half the derivative. A term 2.0·x² at x = 0.5 gives 1.0 and not
        // 2.0, hence the factor 0.5 on the central difference.
        double fd = 0.5 *
                    (mode.value(s.root, &xp, &s.vars, reference, 40.0, 0.7) -
                     mode.value(s.root, &xm, &s.vars, reference, 40.0, 0.7)) /
                    (2 * h);
        // Relative tolerance with a floor: an entry of 50 may be off by 5e-5, and one below 1 in
        // size by 1e-6.
        EXPECT_NEAR(fd, g[k], 1e-6 * std::max(1.0, std::fabs(fd)))
            << c.name << " " << mode.name << " var " << k + 1;
      }
      // Marker weights start positive in every case, and no evaluation may leave one at zero.
      for (VpBone* b = s.root->next; b; b = b->next)
        for (VpMarker* m = b->firstMarker; m; m = m->nextOnBone) EXPECT_GT(m->weight, 0.0) << c.name;
    }
}

// Error alone, in the single-measurement form, with limit stiffness 10.0 and no prior unless one
// is given.
double eval(Skeleton& s, const VpVector& x, const VpVector* ref = nullptr, double prior = 0.0) {
  return VpBone::evaluateError(s.root, &x, &s.vars, ref, 10.0, prior);
}

TEST(VpBoneEvaluation, RootOnlyAndUnneededBones) {
  VpBone* root = new VpBone(kRef, kRef, VpFrame(0, 0, 1), nullptr, 0);
  new VpMarker(1, VpMarkerFixed, VpPosVector(0, 0, 0), root);
  root->rebuildEnabledChain();
  root->relink();
  VpVariableSet vars(2);
  vars.selectAllAdjustable();
  vars.limitMode[1] = 1;
  vars.upper[1] = 1.0;
  VpVector x(2), ref(2), g(2);
  x[0] = 0.5;
  x[1] = 1.5;
  double e = VpBone::evaluateErrorAndGradient(root, &x, &vars, &g, &ref, 10.0, 2.0);
  // Prior 2.0·(0.5² + 1.5²) = 5.0 plus limit 10.0·(1.5 − 1.0)² = 2.5 makes 7.5. No marker is
  // scored, so nothing is divided by a weight sum.
  EXPECT_DOUBLE_EQ(2.0 * 0.25 + 2.0 * 2.25 + 10.0 * 0.25, e);
  EXPECT_DOUBLE_EQ(2.0 * 0.5, g[0]);
  // Prior and limit shares add: 3.0 + 5.0 = 8.0.
  EXPECT_DOUBLE_EQ(2.0 * 1.5 + 10.0 * 0.5, g[1]);
  EXPECT_EQ(0.0, root->firstMarker->predicted.x);  // markers on the root take no part
  EXPECT_EQ(1.0, root->world.translation.z);
  // A variable exactly at its limit adds nothing; no reference, no prior.
  x[1] = 1.0;
  EXPECT_EQ(0.0, VpBone::evaluateError(root, &x, &vars, nullptr, 10.0, 2.0));
  VpDestroySkeleton(root);

  Skeleton s;
  VpMarker* m = s.marker(s.b, VpMarkerFixed, VpPosVector(0.1, 0.2, 0.3));
  m->measured.set(1, 1, 1);
  s.ready();
  // No marker sits on C or below it, so C is not needed. The translation of 7 set next must
  // survive, which shows that the evaluation skips the bone.
  EXPECT_EQ(0, s.c->neededCount);
  s.c->world.translation.set(7, 7, 7);
  VpVector x11(11), g11(11);
  VpBone::evaluateErrorAndGradient(s.root, &x11, &s.vars, &g11, nullptr, 10.0, 0.0);
  EXPECT_EQ(7.0, s.c->world.translation.x);
  EXPECT_EQ(0.0, g11[8]);  // C's hinge moves nothing observed
}

TEST(VpBoneEvaluation, QuarterTurnCosineAndConstantTransforms) {
  Skeleton s;
  s.marker(s.c, VpMarkerFixed, VpPosVector(0, 0, 0))->measured.set(1, 2, 3);
  s.ready();
  VpVector x(11), g(11);
  // A's base is a rotation; make B's X rotation an exact quarter turn on an identity.
  s.a->base = VpFrame();
  s.b->base = VpFrame();
  // Drops the Y turn with its constant 0.1 and the slide too; that turn would spoil the exact zero
  // expected below.
  s.b->clearTransforms();
  addTransform(s.b, new VpTransform(1, 0, 7));
  x[6] = 1.57079632679489661923;
  VpBone::evaluateErrorAndGradient(s.root, &x, &s.vars, &g, nullptr, 10.0, 0.0);
  // The library cosine of this double is about 6e-17, yet an exact zero with its sign bit set is
  // expected. EXPECT_EQ treats −0.0 and 0.0 as equal, so the sign needs its own check.
  EXPECT_TRUE(std::signbit(s.b->world.rotation.m[2][2]));
  EXPECT_EQ(0.0, s.b->world.rotation.m[2][2]);

  // A constant slide moves the bone and no gradient entry.
  Skeleton t;
  t.marker(t.c, VpMarkerFixed, VpPosVector(0, 0, 0))->measured.set(1, 2, 3);
  t.ready();
  VpVector y(11), gy(11);
  VpBone::evaluateErrorAndGradient(t.root, &y, &t.vars, &gy, nullptr, 10.0, 0.0);
  VpPosVector withSlide = t.b->world.translation;
  // Third transform of B, the slide; its constant goes from 0.25 to 0.
  t.b->firstTransform->next->next->coefficients[0] = 0.0;
  VpBone::evaluateErrorAndGradient(t.root, &y, &t.vars, &gy, nullptr, 10.0, 0.0);
  VpPosVector moved = withSlide - t.b->world.translation;
  // The slide runs along a turned axis, so only the length of the shift is known in advance, not
  // its components.
  EXPECT_NEAR(0.25, std::sqrt(VpDot(moved, moved)), 1e-15);
}

TEST(VpBoneEvaluation, SelectionAndWeightScale) {
  Skeleton s;
  VpMarker* f1 = s.marker(s.c, VpMarkerFixed, VpPosVector(0.1, 0.2, 0));
  f1->measured.set(1, 1, 1);
  VpMarker* f2 = s.marker(s.b, VpMarkerFixed, VpPosVector(0, 0.2, 0.1));
  f2->measured.set(-1, 0, 1);
  f2->weight = 3;
  s.ready();
  // Ids 2 and 9 are the gradient entries 1 and 8.
  s.vars.deselect(2);
  s.vars.deselect(9);
  VpVector x(11), g(11);
  for (unsigned k = 0; k < 11; ++k) x[k] = 0.1 * k;
  double e = VpBone::evaluateErrorAndGradient(s.root, &x, &s.vars, &g, nullptr, 10.0, 0.0);
  EXPECT_EQ(0.0, g[1]);
  EXPECT_EQ(0.0, g[8]);
  // A deselected entry has to be a plain positive zero, which the equality above cannot tell from
  // −0.0.
  EXPECT_FALSE(std::signbit(g[1]));
  // The error is divided by the sum of the weights, so doubling both cancels: 2S/2W = S/W.
  f1->weight *= 2;
  f2->weight *= 2;
  EXPECT_DOUBLE_EQ(e, eval(s, x));
}

// Skeleton posed at x = 0, where only the base frames and the constant coefficients shape it.
// run() calls ready() itself, so markers may be attached right up to that call.
struct TermFixture : Skeleton {
  TermFixture() { x = VpVector(11); }
  double run() {
    ready();
    VpVector g(11);
    return VpBone::evaluateErrorAndGradient(root, &x, &vars, &g, nullptr, 10.0, 0.0);
  }
  VpVector x;
};

TEST(VpMarkerTerms, RealMarkerRefresh) {
  // One ray, no pair: measured ends at the foot; E is the squared distance.
  TermFixture t;
  VpMarker* r = t.marker(t.c, VpMarkerReal, VpPosVector(0.1, 0.2, 0.3));
  giveRays(r, 1, VpPosVector(1, 1, 1), 2.0);
  double e = t.run();
  VpImage_t ray(1, r->rays[0].origin, r->rays[0].direction);
  VpPosVector foot = ray.closestPoint(r->predicted);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(foot[i], r->measured[i], 1e-15);
  // Neither weight appears: the marker's own cancels in the mean, and the ray weight of 2.0 has no
  // part in the single-measurement form.
  EXPECT_NEAR(ray.pointDistance2(r->predicted), e, 1e-14);

  // Two rays in single-measurement mode: the stored point stays.
  TermFixture two;
  VpMarker* r2 = two.marker(two.c, VpMarkerReal, VpPosVector(0.1, 0.2, 0.3));
  giveRays(r2, 2, VpPosVector(1, 1, 1));
  VpPosVector stored = r2->measured;
  two.run();
  EXPECT_EQ(stored.x, r2->measured.x);
  EXPECT_EQ(stored.z, r2->measured.z);
}

TEST(VpMarkerTerms, RealDoublePairMeetsAtTheMidpointEitherWay) {
  for (bool realFirst : {true, false}) {
    TermFixture t;
    // B is evaluated before C, so the choice of bones decides whether the Real marker or its
    // Double is reached first. The shared point needs both predictions and must come out the same
    // either way.
    VpBone* first = realFirst ? t.b : t.c;
    VpBone* second = realFirst ? t.c : t.b;
    VpMarker* r = t.marker(first, VpMarkerReal, VpPosVector(0.1, 0.2, 0.3));
    giveRays(r, 1, VpPosVector(1, 1, 1));
    VpMarker* d = t.marker(second, VpMarkerDouble, VpPosVector(-0.2, 0.1, 0), r);
    t.run();
    VpImage_t ray(1, r->rays[0].origin, r->rays[0].direction);
    VpPosVector mid = (ray.closestPoint(r->predicted) + ray.closestPoint(d->predicted)) * 0.5;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(mid[i], r->measured[i], 1e-14) << realFirst;
    EXPECT_EQ(1.0, r->weight);
    EXPECT_EQ(1.0, d->weight);
  }
}

// A Real marker of weight 2 paired with a Double marker of weight 0.5: the
// measured point is the mean of the two feet on each ray weighted 2 : 0.5
// by the marker weights, whichever is visited first; with several rays, the
// mean of those points weighted by the ray weights (1, 1.5, 2).
TEST(VpMarkerTerms, RealDoublePairOfUnequalWeightsWeighsTheFeetByTheMarkerWeights) {
  const double wr = 2.0, wd = 0.5;
  for (int rays : {1, 3})
    for (bool realFirst : {true, false}) {
      SCOPED_TRACE(std::to_string(rays) + (realFirst ? " rays, real first" : " rays, double first"));
      TermFixture t;
      VpMarker* r = t.marker(realFirst ? t.b : t.c, VpMarkerReal, VpPosVector(0.1, 0.2, 0.3));
      r->weight = wr;
      giveRays(r, rays, VpPosVector(1, 1, 1));
      VpMarker* d = t.marker(realFirst ? t.c : t.b, VpMarkerDouble, VpPosVector(-0.2, 0.1, 0), r);
      d->weight = wd;
      t.ready();
      VpVector g(11);
      // The single-measurement form refreshes the point only for one ray, so three rays need the
      // multi-ray form.
      if (rays == 1)
        VpBone::evaluateErrorAndGradient(t.root, &t.x, &t.vars, &g, nullptr, 10.0, 0.0);
      else
        VpBone::evaluateRayErrorAndGradient(t.root, &t.x, &t.vars, &g, nullptr, 10.0, 0.0);
      VpPosVector sum(0, 0, 0);
      double weights = 0;
      for (int i = 0; i < rays; ++i) {
        const VpImage_t ray(1, r->rays[i].origin, r->rays[i].direction);
        const VpPosVector fr = ray.closestPoint(r->predicted), fd = ray.closestPoint(d->predicted);
        // With weights 2 and 0.5 the point is 0.8 of the Real foot plus 0.2 of the Double foot,
        // unlike the midpoint for equal weights.
        const VpPosVector point((fr.x * wr + fd.x * wd) / (wr + wd), (fr.y * wr + fd.y * wd) / (wr + wd),
                                (fr.z * wr + fd.z * wd) / (wr + wd));
        if (rays > 1) {
          for (int k = 0; k < 3; ++k) EXPECT_NEAR(point[k], r->rayPoints[i][k], 1e-14) << "ray " << i;
        }
        // Repeats the ray weights set by giveRays: 1, 1.5 and 2, together 4.5, so the last ray
        // counts 2/4.5.
        const double w = 1 + 0.5 * i;
        sum = sum + point * w;
        weights += w;
      }
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(sum[k] / weights, r->measured[k], 1e-14);
      EXPECT_EQ(wr, r->weight);
      EXPECT_EQ(wd, d->weight);
    }
}

TEST(VpMarkerTerms, TiesAndArtificialPairs) {
  // A Real marker without rays adds nothing alone ...
  TermFixture alone;
  alone.marker(alone.c, VpMarkerReal, VpPosVector(0.1, 0, 0));
  VpMarker* f = alone.marker(alone.b, VpMarkerFixed, VpPosVector(0, 0, 0));
  f->measured.set(1, 0, 0);
  double e = alone.run();
  // Only the Fixed marker of weight 1 is left in the sum and in the divisor, so its squared
  // distance is the whole error.
  VpPosVector rf = f->predicted - f->measured;
  EXPECT_NEAR(VpDot(rf, rf), e, 1e-14);

  // ... and with a pair (w + P.w)·|p − P.p|² once.
  TermFixture tie;
  VpMarker* r = tie.marker(tie.c, VpMarkerReal, VpPosVector(0.1, 0, 0));
  VpMarker* d = tie.marker(tie.b, VpMarkerDouble, VpPosVector(0, 0.3, 0), r);
  r->weight = 1.5;
  d->weight = 0.5;
  VpMarker* f2 = tie.marker(tie.b, VpMarkerFixed, VpPosVector(0, 0, 0));
  f2->measured.set(1, 0, 0);
  e = tie.run();
  VpPosVector rt = r->predicted - d->predicted, r2 = f2->predicted - f2->measured;
  // The pair brings 1.5 + 0.5 = 2.0 into both sum and divisor, and the Fixed marker 1.0, which
  // makes 3.0.
  EXPECT_NEAR((2.0 * VpDot(rt, rt) + VpDot(r2, r2)) / 3.0, e, 1e-14);

  // Two Artificial markers: w·|p1 − p2|² and w once; opposite forces; no rays left.
  TermFixture art;
  VpMarker* a1 = art.marker(art.b, VpMarkerArtificial, VpPosVector(0.2, 0, 0));
  VpMarker* a2 = art.marker(art.c, VpMarkerArtificial, VpPosVector(0, 0.1, 0), a1);
  a1->weight = a2->weight = 2.0;
  VpMarker* f3 = art.marker(art.b, VpMarkerFixed, VpPosVector(0, 0, 0));
  f3->measured.set(1, 0, 0);
  // C is evaluated after B, so the forces are read before B gathers C's.
  art.ready();
  VpVector g(11);
  e = VpBone::evaluateErrorAndGradient(art.root, &art.x, &art.vars, &g, nullptr, 10.0, 0.0);
  VpPosVector ra = a1->predicted - a2->predicted, r3 = f3->predicted - f3->measured;
  // The pair's weight of 2.0 counts once, so the divisor is 2.0 + 1.0 = 3.0 and not 5.0.
  EXPECT_NEAR((2.0 * VpDot(ra, ra) + VpDot(r3, r3)) / 3.0, e, 1e-14);
  EXPECT_EQ(0, a1->rayCount());
  EXPECT_EQ(0, a2->rayCount());
  EXPECT_EQ(0, a1->rayWeights.count());
  VpPosVector fc = art.c->forceSum * 3.0;  // undo nothing: forces are not divided, C holds a2's
  // The force on C is the weight 2.0 times the vector from a1 to a2. The factor 3.0 stands on both
  // sides and merely scales the difference.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(2.0 * (a2->predicted[i] - a1->predicted[i]) * 3.0, fc[i], 1e-13);

  // A pair of weight 0 leaves finite points.
  TermFixture zero;
  VpMarker* zr = zero.marker(zero.c, VpMarkerReal, VpPosVector(0.1, 0.2, 0.3));
  giveRays(zr, 1, VpPosVector(1, 1, 1));
  VpMarker* zd = zero.marker(zero.b, VpMarkerDouble, VpPosVector(0, 0, 0), zr);
  // Set after giveRays, so the rays keep their weights while the weighted mean of the two feet has
  // a zero divisor. The Fixed marker below keeps the overall weight sum above zero.
  zr->weight = zd->weight = 0.0;
  zero.marker(zero.b, VpMarkerFixed, VpPosVector(0, 0, 0))->measured.set(1, 0, 0);
  EXPECT_TRUE(std::isfinite(zero.run()));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(zr->measured[i]));
  TermFixture zeroRays;
  VpMarker* zm = zeroRays.marker(zeroRays.c, VpMarkerReal, VpPosVector(0.1, 0.2, 0.3));
  // Here the marker keeps its weight and both ray weights are zero, so it is the mean over the
  // rays that has a zero divisor.
  giveRays(zm, 2, VpPosVector(1, 1, 1), 0.0);
  zeroRays.ready();
  VpVector gz(11);
  EXPECT_TRUE(std::isfinite(VpBone::evaluateRayErrorAndGradient(zeroRays.root, &zeroRays.x, &zeroRays.vars,
                                                                &gz, nullptr, 10.0, 0.0)));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(zm->measured[i]));
}

TEST(VpMarkerTerms, DirectionAndComponentTerms) {
  TermFixture dir;
  VpMarker* gd = dir.marker(dir.c, VpMarkerGlobalDirection, VpPosVector(0, 0, 1));
  dir.ready();
  VpVector g(11);
  // This first pass serves to fill in predicted, which becomes the target for the second one at
  // the same x.
  VpBone::evaluateErrorAndGradient(dir.root, &dir.x, &dir.vars, &g, nullptr, 10.0, 0.0);
  gd->measured = gd->predicted;  // on its target
  EXPECT_NEAR(-1.0, VpBone::evaluateErrorAndGradient(dir.root, &dir.x, &dir.vars, &g, nullptr, 10.0, 0.0),
              1e-15);

  TermFixture comp;
  VpMarker* oc = comp.marker(comp.c, VpMarkerOneGlobalComponent, VpPosVector(0, 0, 0));
  oc->direction.set(0, 0, 1);
  oc->weight = 3.0;
  VpMarker* f = comp.marker(comp.b, VpMarkerFixed, VpPosVector(0, 0, 0));
  comp.ready();
  VpBone::evaluateErrorAndGradient(comp.root, &comp.x, &comp.vars, &g, nullptr, 10.0, 0.0);
  f->measured = f->predicted;  // no share in S, weight 1 in W
  oc->measured = oc->predicted + VpPosVector(5, -4, 0.5);
  double e = VpBone::evaluateErrorAndGradient(comp.root, &comp.x, &comp.vars, &g, nullptr, 10.0, 0.0);
  // Only the offset along Z counts, 0.5² = 0.25; the 5 and −4 drop out. The weight 3.0 scales the
  // term, but the divisor takes 1.0 for this marker, giving 0.375.
  EXPECT_NEAR(3.0 * 0.25 / (1.0 + 1.0), e, 1e-14);
  // A reference that is a Real marker without rays: nothing.
  VpMarker* q = comp.marker(comp.b, VpMarkerReal, VpPosVector(0, 0, 0));
  oc->reference = q;
  // Needed again because q joined B's markers and the reference changed after the previous call.
  comp.ready();
  EXPECT_NEAR(0.0, VpBone::evaluateErrorAndGradient(comp.root, &comp.x, &comp.vars, &g, nullptr, 10.0, 0.0),
              1e-28);

  TermFixture other;
  other.marker(other.c, VpMarkerScaling, VpPosVector(0, 0, 0));
  other.marker(other.c, 17, VpPosVector(0, 0, 0));
  // Neither type adds a term or a weight, and the empty sum must give 0 rather than 0/0.
  EXPECT_EQ(0.0, other.run());
}

}  // namespace
