/*
 * Checks the approximate second-derivative matrix that the evaluator fills beside error and
 * gradient, and the pose-only pass that moves bones without scoring them. Expected matrices come
 * from finite-difference Jacobians, from the closed form of a single hinge and from zeros between
 * sibling branches. The trees with markers built here go through relink, rebuildEnabledChain and
 * VpSkeletonCountNeeded, in that order, before their first curvature evaluation. Variable ids
 * count from 1, while vector and matrix indices count from 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solver/VpBone.h"
#include "solver/VpMarker.h"
#include "solver/VpRotation.h"
#include "solver/VpVariableSet.h"
#include "solver/tests/TestSkeleton.h"

namespace {

const char* kRef = "ReferenceSystemZero";

// Square matrix handed to the evaluator as an array of row pointers. Entries start at 7.0, so one
// that the evaluator leaves unwritten fails a comparison with 0 or 1. Pass it by reference: a
// copied rows vector would still point into the source's data.
struct Matrix {
  explicit Matrix(unsigned n) : n(n), rows(n), data(n, std::vector<double>(n, 7.0)) {
    for (unsigned i = 0; i < n; ++i) rows[i] = data[i].data();
  }
  double** h() { return rows.data(); }
  double operator()(unsigned i, unsigned j) const { return data[i][j]; }
  unsigned n;
  std::vector<double*> rows;
  std::vector<std::vector<double>> data;
};

double curvature(pvtest::TestSkeleton& s, VpVector& x, VpVector& g, Matrix& h, const VpVector* ref = nullptr,
                 double prior = 0.0) {
  return VpBone::evaluateErrorGradientAndCurvature(s.root, &x, &s.vars, &g, h.h(), ref, 100.0, prior);
}

TEST(VpBoneCurvature, TwinValuesAndGaussNewtonBlock) {
  pvtest::TestSkeleton s;
  VpVector x(s.truth), g(7), g2(7);
  Matrix h(7);
  double e = curvature(s, x, g, h);
  // Compared exactly, not within a tolerance: asking for the curvature must not change the error
  // or the gradient by a single rounding.
  EXPECT_EQ(VpBone::evaluateErrorAndGradient(s.root, &x, &s.vars, &g2, nullptr, 100.0, 0.0), e);
  for (unsigned k = 0; k < 7; ++k) EXPECT_EQ(g2[k], g[k]);

  // Measured points on the predictions: H = (1/W)·Σ w̃·JᵀJ with J from finite differences.
  const double h0 = 1e-6;
  size_t nm = s.markers.size();
  std::vector<std::vector<VpPosVector>> jac(7, std::vector<VpPosVector>(nm));
  for (unsigned k = 0; k < 7; ++k) {
    VpVector xp(x), xm(x);
    xp[k] += h0;
    xm[k] -= h0;
    VpBone::evaluatePose(s.root, &xp);
    // Each evaluatePose overwrites predicted in the markers, so the positions at x + h0 are copied
    // out before the pose at x − h0.
    std::vector<VpPosVector> pp;
    for (VpMarker* m : s.markers) pp.push_back(m->predicted);
    VpBone::evaluatePose(s.root, &xm);
    for (size_t i = 0; i < nm; ++i) jac[k][i] = (pp[i] - s.markers[i]->predicted) * (1 / (2 * h0));
  }
  double w = 0;
  for (VpMarker* m : s.markers) w += m->weight;
  for (unsigned i = 0; i < 7; ++i)
    for (unsigned j = 0; j < 7; ++j) {
      double want = 0;
      for (size_t m = 0; m < nm; ++m) want += s.markers[m]->weight * VpDot(jac[i][m], jac[j][m]);
      want /= w;
      EXPECT_NEAR(want, h(i, j), 1e-6) << i << "," << j;
    }

  // Prior and limits on the diagonal; an unselected variable's row and column.
  VpVector ref(7);
  s.vars.limitMode[1] = 1;
  s.vars.upper[1] = -1.0;  // x[1] = −0.2 is above it: stiffness 100
  Matrix hp(7);
  curvature(s, x, g, hp, &ref, 0.5);
  EXPECT_NEAR(h(0, 0) + 0.5, hp(0, 0), 1e-12);
  // The shares add up: 0.5 from the prior and 100.0 from the exceeded upper limit. Entry 0 above
  // gets the prior alone.
  EXPECT_NEAR(h(1, 1) + 0.5 + 100.0, hp(1, 1), 1e-12);
  // Id 3 is index 2. Its row and column must become those of the identity, which decouples it from
  // the other six variables.
  s.vars.deselect(3);
  Matrix hu(7);
  curvature(s, x, g, hu);
  for (unsigned j = 0; j < 7; ++j) {
    EXPECT_EQ(j == 2 ? 1.0 : 0.0, hu(2, j));
    EXPECT_EQ(j == 2 ? 1.0 : 0.0, hu(j, 2));
  }
  EXPECT_EQ(0.0, g[2]);
}

// reference → B (turned about Z by variable 1) carrying one Real marker on its ray.
struct Hinge {
  // With coefficient 0 the angle is variable 1 itself; otherwise it is 0.1 + coefficient·x[0]. The
  // object is ready for entry() once constructed.
  explicit Hinge(double weight, double coefficient = 0, double value = 0.7) : vars(1) {
    root = new VpBone(kRef, kRef, VpFrame(), nullptr, 0);
    bone = new VpBone("B", kRef, VpFrame(VpAxisRotation(0, 0.4), 0.5, -0.2, 1), root, 1);
    VtDoubleLinkedList l;
    if (coefficient != 0) {
      const unsigned ids[] = {1};
      const double coefs[] = {0.1, coefficient};
      // The negative third argument is minus the number of coefficients: here two, the constant
      // 0.1 and the factor of variable 1.
      l.append(new VpTransform(1, 2, -2, ids, coefs));
    } else {
      l.append(new VpTransform(1, 2, 1));
    }
    bone->appendTransforms(l);
    marker = new VpMarker(1, VpMarkerReal, VpPosVector(0.3, 0.2, -0.1), bone);
    marker->weight = weight;
    root->relink();
    bone->rebuildEnabledChain();
    VpSkeletonCountNeeded(root);
    vars.selectAllAdjustable();
    x[0] = value;
    // One ray through the prediction: the refreshed measured point is the prediction.
    VpBone::evaluatePose(root, &x);
    marker->rays.setCount(1);
    marker->rayWeights.setCount(1, 1.0);
    marker->rayPoints.setCount(1, VpPosVector(0, 0, 0));
    VpPosVector eye(4, 3, 2), d = marker->predicted - eye;
    d.normalize();
    marker->rays[0].origin = eye;
    marker->rays[0].direction = d;
    // A ray weight other than 1 that must not show up: the entry expected below is a bare squared
    // length.
    marker->rays[0].weight = 2.5;
  }
  ~Hinge() { VpDestroySkeleton(root); }
  double entry() {
    VpVector g(1);
    double row[1];
    double* h[1] = {row};
    VpBone::evaluateErrorGradientAndCurvature(root, &x, &vars, &g, h, nullptr, 100.0, 0.0);
    return row[0];
  }
  VpBone *root, *bone;
  VpMarker* marker;
  VpVariableSet vars;
  VpVector x{1};
};

TEST(VpBoneCurvature, HingeEntryAndCombinations) {
  // The only marker's weight stands in both the sum and its divisor, w·|c|²/w, so all three
  // weights must give the same entry.
  for (double w : {0.5, 1.0, 3.0}) {
    Hinge hg(w);
    double h = hg.entry();
    const VpTransform* t = hg.bone->firstTransform;
    // The joint's origin: a rotation leaves the bone's origin where it is.
    VpPosVector a = t->axisVector, r = hg.marker->predicted - hg.bone->world.translation;
    // Per radian, a point at offset r from the joint moves by a × r; that is the Jacobian column,
    // and its square is the entry.
    VpPosVector c = VpCross(a, r);
    EXPECT_NEAR(VpDot(c, c), h, 1e-12) << w;
  }
  Hinge plain(1.0), comb(1.0, 0.5, (0.7 - 0.1) / 0.5);  // the same angle through the combination
  double hp = plain.entry(), hc = comb.entry();
  // The combination's value is 1.2, since 0.1 + 0.5·1.2 = 0.7. The factor 0.5 enters both Jacobian
  // columns, hence 0.5² = 0.25.
  EXPECT_NEAR(0.25 * hp, hc, 1e-12);
}

TEST(VpBoneCurvature, BranchesAndTheRootAlone) {
  // reference → A (variable 1) → {B (variable 2), C (variable 3)}.
  VpBone* root = new VpBone(kRef, kRef, VpFrame(), nullptr, 0);
  VpBone* a = new VpBone("A", kRef, VpFrame(0, 0, 1), root, 1);
  VpBone* b = new VpBone("B", "A", VpFrame(0.5, 0, 0), root, 2);
  VpBone* c = new VpBone("C", "A", VpFrame(-0.5, 0, 0), root, 3);
  int var = 1;
  for (VpBone* bn : {a, b, c}) {
    VtDoubleLinkedList l;
    l.append(new VpTransform(1, 2, var++));
    bn->appendTransforms(l);
    VpMarker* m = new VpMarker(var, VpMarkerReal, VpPosVector(0.2, 0.1, 0), bn);
    // With two rays the measured point set below is kept; a single ray would make the evaluation
    // replace it by the foot on that ray.
    m->rays.setCount(2);
    m->rayWeights.setCount(2, 0.5);
    m->rayPoints.setCount(2, VpPosVector(0, 0, 0));
    m->measured.set(1, 1, 1);
  }
  root->relink();
  for (VpBone* bn : {a, b, c}) bn->rebuildEnabledChain();
  VpSkeletonCountNeeded(root);
  VpVariableSet vars(3);
  vars.selectAllAdjustable();
  VpVector x(3), g(3);
  Matrix h(3);
  VpBone::evaluateErrorGradientAndCurvature(root, &x, &vars, &g, h.h(), nullptr, 100.0, 0.0);
  // No marker moves with both B's and C's variable, so their entry is exactly 0, while A moves all
  // the markers and couples with each.
  EXPECT_EQ(0.0, h(1, 2));
  EXPECT_EQ(0.0, h(2, 1));
  EXPECT_NE(0.0, h(0, 1));
  EXPECT_EQ(h(0, 1), h(1, 0));
  EXPECT_NE(0.0, h(0, 2));
  VpDestroySkeleton(root);

  // Only the root: the diagonal of the prior, not mirrored (W = 0).
  VpBone* alone = new VpBone(kRef, kRef, VpFrame(), nullptr, 0);
  alone->relink();
  VpVariableSet two(2);
  two.selectAllAdjustable();
  VpVector y(2), gy(2), ref(2);
  y[0] = 1;
  Matrix hr(2);
  VpBone::evaluateErrorGradientAndCurvature(alone, &y, &two, &gy, hr.h(), &ref, 100.0, 0.5);
  EXPECT_EQ(0.5, hr(0, 0));
  EXPECT_EQ(0.5, hr(1, 1));
  EXPECT_EQ(0.0, hr(0, 1));
  // The gradient is half the derivative of 0.5·(y − ref)², so 0.5·(1 − 0).
  EXPECT_EQ(0.5, gy[0]);
  VpDestroySkeleton(alone);
}

TEST(VpBonePose, PosesWithoutScoring) {
  pvtest::TestSkeleton s;
  VpVector x(s.truth), g(7);
  x[0] += 0.1;
  VpBone::evaluateErrorAndGradient(s.root, &x, &s.vars, &g, nullptr, 100.0, 0.0);
  std::vector<VpPosVector> predicted;
  for (VpMarker* m : s.markers) predicted.push_back(m->predicted);
  VpFrame world = s.c->world;
  VpPosVector axis = s.a->firstTransform->axisVector, force = s.a->forceSum,
              measured = s.markers[0]->measured;
  // A bone without markers below still gets posed; a direction marker ignores translation.
  VpBone* extra = new VpBone("D", "C", VpFrame(0, 0.3, 0), s.root, 9);
  VpMarker* dir = new VpMarker(99, VpMarkerGlobalDirection, VpPosVector(0, 0, 1), s.c);
  s.root->relink();
  s.c->rebuildEnabledChain();
  // Overwrites the earlier results, so the exact matches below can only come from evaluatePose
  // computing them again.
  for (VpMarker* m : s.markers) m->predicted.set(5, 5, 5);
  extra->world.translation.set(9, 9, 9);
  VpBone::evaluatePose(s.root, &x);
  for (size_t i = 0; i < s.markers.size(); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(predicted[i][k], s.markers[i]->predicted[k]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(world.translation[i], s.c->world.translation[i]);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(world.rotation.m[i][j], s.c->world.rotation.m[i][j]);
  }
  EXPECT_NE(9.0, extra->world.translation.x);
  // The transpose of the world rotation takes bone coordinates to world coordinates. C's
  // translation must not enter.
  VpPosVector want = s.c->world.rotation.transposeTimes(VpPosVector(0, 0, 1));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(want[k], dir->predicted[k]);
  // Nothing else is touched.
  x[0] += 0.3;
  // Posed at a different x, so that quantities refreshed by a full evaluation could not keep their
  // saved values by mere repetition.
  VpBone::evaluatePose(s.root, &x);
  EXPECT_EQ(axis.x, s.a->firstTransform->axisVector.x);
  EXPECT_EQ(force.x, s.a->forceSum.x);
  EXPECT_EQ(measured.x, s.markers[0]->measured.x);
}

}  // namespace
