/*
 * Checks the optimizer's line searches, minimizers, staged solve and restart search on skeletons
 * small enough to work out by hand and on a seven-variable fixture. Line reduces the problem to a
 * one-variable parabola, while configure and perturbed start the larger solves a known distance
 * from the true pose. Hand-built skeletons are relinked before an optimizer uses them, and it
 * works on the caller's skeleton and variable set through pointers, so both must outlive the
 * solve. Searches at risk of not ending run through within.
 */
#include "solver/VpOptimizer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <limits>

#include "solver/VpBone.h"
#include "solver/VpLimits.h"
#include "solver/VpMarker.h"
#include "solver/tests/TestSkeleton.h"

namespace {

const char* kRef = "ReferenceSystemZero";

// Runs f on its own thread; a search that never ends fails the test and
// ends the process instead of hanging the run.
template <class F>
void within(double seconds, F f) {
  // The async policy matters: a deferred task would never become ready, so wait_for would count as
  // a failure without f having run.
  auto done = std::async(std::launch::async, f);
  if (done.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready) {
    ADD_FAILURE() << "did not end within " << seconds << " s";
    // Returning here would block, since the future of std::async waits for its task when
    // destroyed. _Exit skips destructors and ends the stuck thread with the process.
    std::_Exit(1);
  }
  done.get();
}

// One slide along X (variable 1) and a Fixed marker at `target`: along the
// unit direction (1) the error is (t − target)².
struct Line {
  // x starts at 0 and d at 1, so a step length equals the slide position t in the examples below.
  explicit Line(double target) : vars(1), x(1), d(1) {
    root = new VpBone(kRef, kRef, VpFrame(), nullptr, 0);
    VpBone* a = new VpBone("A", kRef, VpFrame(), root, 1);
    VtDoubleLinkedList l;
    l.append(new VpTransform(0, 0, 1));
    a->appendTransforms(l);
    VpMarker* m = new VpMarker(1, VpMarkerFixed, VpPosVector(0, 0, 0), a);
    m->measured.set(target, 0, 0);
    root->relink();
    a->rebuildEnabledChain();
    VpSkeletonCountNeeded(root);
    vars.selectAllAdjustable();
    opt.skeleton = root;
    opt.variables = &vars;
    opt.prepare();
    d[0] = 1.0;
  }
  ~Line() { VpDestroySkeleton(root); }
  // Goes straight to the bone evaluator with its own vector, so x stays put and opt.errorCallCount
  // leaves out start errors computed here.
  double error(double t) {
    VpVector p(1);
    p[0] = t;
    return VpBone::evaluateError(root, &p, &vars, nullptr, opt.limitWeight, 0.0);
  }
  VpBone* root;
  VpVariableSet vars;
  VpOptimizer opt;
  VpVector x, d;
};

TEST(VpOptimizerLineSearch, BracketParabolaExamples) {
  // (t − 0.8)² from 4/3: the trial at 2 rises, the one at 1 falls; the vertex is 0.8.
  Line up(0.8);
  double step = 4.0 / 3;
  // The slope −1.6 is the derivative 2 · (0 − 0.8). The errors at 0, 1 and 2 are 0.64, 0.04 and
  // 1.44, and their parabola has its vertex at 1 − 0.8/4 = 0.8. It is taken without evaluation, so
  // just the two trials are counted.
  up.opt.lineSearch(VpSingleMeasurement, up.x, up.d, up.error(0), step, -1.6, 1.0, 0.0, nullptr);
  EXPECT_NEAR(0.8, step, 1e-15);
  EXPECT_NEAR(0.8, up.x[0], 1e-15);
  EXPECT_EQ(2, up.opt.errorCallCount);
  EXPECT_EQ(1, up.opt.concaveUpCount);
  EXPECT_EQ(1, up.opt.concaveUpCallCount);
  EXPECT_EQ(1, up.opt.searchCount);

  // (t − 2)² from 2/3: trials at 1 and 3, no growth, the vertex is 2.
  Line down(2.0);
  step = 2.0 / 3;
  // The slope is 2 · (0 − 2) = −4. Errors of 4, 1 and 1 at 0, 1 and 3 put the vertex midway
  // between the two equal trials, at 2.
  down.opt.lineSearch(VpSingleMeasurement, down.x, down.d, down.error(0), step, -4, 1.0, 0.0, nullptr);
  EXPECT_NEAR(2.0, step, 1e-14);
  EXPECT_EQ(2, down.opt.errorCallCount);
  EXPECT_EQ(1, down.opt.concaveDownCount);
  EXPECT_EQ(1, down.opt.concaveDownCallCount);
}

TEST(VpOptimizerLineSearch, HalvingEndsWhenTheStepUnderflows) {
  Line away(0.8);
  away.d[0] = -1.0;  // every step raises the error
  double step = 0.5;
  within(20, [&] {
    // Along −1 the error is (t + 0.8)² with slope +1.6 at 0, so no positive step lowers it.
    // Halving 0.5 for 1074 times gives exactly 0 in double arithmetic, which is why the results
    // are compared without tolerance.
    away.opt.lineSearch(VpSingleMeasurement, away.x, away.d, away.error(0), step, 1.6, 1.0, 0.0, nullptr);
  });
  EXPECT_EQ(0.0, step);
  EXPECT_EQ(0.0, away.x[0]);
}

// Up to the limit the error falls from 0.64 at 0 to 0.09 at 0.5, so descent leads straight to the
// non-finite region. Infinity and NaN are both tried because an infinite error still compares as
// larger, while ordering comparisons with NaN are false.
TEST(VpOptimizerLineSearch, EveryKindStopsBeforeNonFiniteErrors) {
  // The minimum at 0.8 lies beyond a limit at 0.5 whose stiffness is not finite.
  for (double stiffness : {std::numeric_limits<double>::infinity(), std::nan("")})
    for (int kind = 0; kind <= 5; ++kind) {
      Line l(0.8);
      // Mode 1 goes with an upper limit, −1 with a lower one and 2 with both, as the settings in
      // these tests show.
      l.vars.limitMode[0] = 1;
      l.vars.upper[0] = 0.5;
      l.vars.upperSoftness[0] = stiffness;
      l.opt.lineSearchKind = kind;
      l.opt.initialStep = 0.3;
      l.opt.gradientTolerance = 1e-9;
      l.opt.lineSearchTolerance = 1e-6;
      l.opt.maxInnerIterations = 50;
      double e = 0;
      within(20, [&] { e = l.opt.minimize(VpSingleMeasurement, l.x, nullptr, 0.0); });
      EXPECT_TRUE(std::isfinite(e)) << "kind " << kind;
      EXPECT_TRUE(std::isfinite(l.x[0])) << "kind " << kind;
      EXPECT_LE(l.x[0], 0.5) << "kind " << kind;
      // 0.64 is the error at the start, (0 − 0.8)², so the search must make progress and not just
      // stay finite.
      EXPECT_LT(e, 0.64) << "kind " << kind;
      // A direct search from a start whose neighbourhood is all non-finite.
      l.x[0] = 0.5;
      double step = 0.1;
      within(20, [&] {
        // d is still 1, so a positive step from 0.5 crosses the limit. The slope given is 2 · (0.5
        // − 0.8) = −0.6.
        l.opt.lineSearch(VpSingleMeasurement, l.x, l.d, l.error(0.5), step, -0.6, 1.0, 0.0, nullptr);
      });
      EXPECT_TRUE(std::isfinite(l.x[0])) << "kind " << kind;
    }
  // A start whose error is not finite returns at once.
  Line bad(0.8);
  // The start 0 lies below the lower limit 1, so the infinite stiffness applies from the first
  // evaluation.
  bad.vars.limitMode[0] = -1;
  bad.vars.lower[0] = 1.0;
  bad.vars.lowerSoftness[0] = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(std::isfinite(bad.opt.minimize(VpSingleMeasurement, bad.x, nullptr, 0.0)));
  EXPECT_EQ(0.0, bad.x[0]);
}

// Binds the optimizer to the fixture by address, so a later change to s.vars, such as deselecting
// a variable, reaches it.
void configure(VpOptimizer& o, pvtest::TestSkeleton& s) {
  o.skeleton = s.root;
  o.variables = &s.vars;
  o.initialStep = 0.03;
  o.gradientTolerance = 1e-9;
  o.stepTolerance = 0.0;
  o.lineSearchTolerance = 1e-8;
  o.maxInnerIterations = 200;
  // Direct calls to evaluateError pass the same 2000; with another weight their start errors could
  // not be compared with what minimize returns.
  o.limitWeight = 2000.0;
  o.prepare();
}

// Moves even indices by +by and odd ones by −by, so 0.1 shifts x[2] up and x[5] down.
VpVector perturbed(const VpVector& truth, double by) {
  VpVector x(truth);
  for (unsigned k = 0; k < x.count; ++k) x[k] += by * (k % 2 ? -1 : 1);
  return x;
}

TEST(VpOptimizerMinimize, RecoversAKnownPose) {
  pvtest::TestSkeleton s;
  VpOptimizer o;
  configure(o, s);
  VpVector x = perturbed(s.truth, 0.15);
  double e = o.minimize(VpSingleMeasurement, x, nullptr, 0.0);
  EXPECT_LT(e, 1e-10);
  for (unsigned k = 0; k < 7; ++k) EXPECT_NEAR(s.truth[k], x[k], 1e-4) << k;

  struct Kind {
    int update, search;
  };
  const Kind kinds[] = {{VpUpdateDFP, BracketParabola}, {VpUpdateBFGS, GoldenSection},
                        {VpUpdateBFGS, Parabola},       {VpUpdateBFGS, SlopeParabola},
                        {VpUpdateBFGS, Brent},          {VpUpdateBFGS, Backtracking}};
  for (const Kind& k : kinds) {
    VpOptimizer p;
    configure(p, s);
    p.updateKind = k.update;
    p.lineSearchKind = k.search;
    // With 30 inner iterations and a budget of 60 a pair need not converge, so the check only asks
    // for a lower error.
    p.maxInnerIterations = 30;
    p.iterationBudget = 60;
    VpVector y = perturbed(s.truth, 0.15);
    double start = VpBone::evaluateError(s.root, &y, &s.vars, nullptr, 2000.0, 0.0);
    double end = 0;
    within(30, [&] { end = p.minimize(VpSingleMeasurement, y, nullptr, 0.0); });
    EXPECT_LT(end, start) << k.update << " " << k.search;
  }
}

TEST(VpOptimizerMinimize, StopsAndBudgets) {
  pvtest::TestSkeleton s;
  VpOptimizer o;
  configure(o, s);
  // At the solution the gradient is below the tolerance: first error, x unchanged.
  o.gradientTolerance = 0.2;
  VpVector x(s.truth);
  // Exact equality holds because no search runs: the value returned is the error at the untouched
  // start.
  EXPECT_EQ(VpBone::evaluateError(s.root, &x, &s.vars, nullptr, 2000.0, 0.0),
            o.minimize(VpSingleMeasurement, x, nullptr, 0.0));
  for (unsigned k = 0; k < 7; ++k) EXPECT_EQ(s.truth[k], x[k]);
  EXPECT_EQ(0, o.searchCount);

  VpOptimizer b;
  configure(b, s);
  b.iterationBudget = 5;
  VpVector y = perturbed(s.truth, 0.3);
  b.minimize(VpSingleMeasurement, y, nullptr, 0.0);
  EXPECT_LE(b.searchCount, 5);

  // One search per restart and no tolerance: it returns after 100 restarts.
  VpOptimizer r;
  configure(r, s);
  r.gradientTolerance = 0.0;
  r.maxInnerIterations = 1;
  r.initialStep = 1e-4;
  VpVector z = perturbed(s.truth, 0.3);
  within(30, [&] { r.minimize(VpSingleMeasurement, z, nullptr, 0.0); });
  EXPECT_LE(r.searchCount, 100);
  // A positive norm against a tolerance of 0 shows that the run ended without converging.
  EXPECT_GT(r.finalGradientNorm, 0.0);

  // Unselected variables keep their values.
  VpOptimizer u;
  configure(u, s);
  // Variable numbers start at 1, so 3 and 6 are x[2] and x[5]. s.vars stays reduced afterwards, so
  // this case follows those that use all seven.
  s.vars.deselect(3);
  s.vars.deselect(6);
  VpVector w = perturbed(s.truth, 0.1);
  u.minimize(VpSingleMeasurement, w, nullptr, 0.0);
  EXPECT_EQ(s.truth[2] + 0.1, w[2]);
  EXPECT_EQ(s.truth[5] - 0.1, w[5]);
}

TEST(VpOptimizerMinimize, SubProblemWithoutVariables) {
  VpBone* root = new VpBone(kRef, kRef, VpFrame(), nullptr, 0);
  VpBone* prop = new VpBone("Prop", kRef, VpFrame(1, 2, 3), root, 1);
  VpMarker* m = new VpMarker(1, VpMarkerFixed, VpPosVector(0, 0, 0), prop);
  // The marker sits at (1, 2, 3) and is measured at (1, 2, 4), so the squared error is exactly 1.
  m->measured.set(1, 2, 4);
  root->relink();
  prop->rebuildEnabledChain();
  VpSkeletonCountNeeded(root);
  VpVariableSet vars(0);
  VpOptimizer o(root, &vars);
  VpVector x(0);
  EXPECT_EQ(1.0, o.minimize(VpSingleMeasurement, x, nullptr, 0.0));
  EXPECT_EQ(1.0, o.minimizeStaged(VpSingleMeasurement, x));
  EXPECT_EQ(1.0, o.restartSearch(VpSingleMeasurement, x, -2, 3, 1e-4));
  EXPECT_EQ(nullptr, o.inverseHessian);
  VpDestroySkeleton(root);
}

TEST(VpOptimizerMinimize, PrintStatistics) {
  VpOptimizer o;
  o.searchCount = 3;
  o.errorCallCount = 12;
  o.concaveUpCount = 1;
  o.concaveUpCallCount = 4;
  o.concaveDownCount = 2;
  o.concaveDownCallCount = 5;
  testing::internal::CaptureStderr();
  o.printStatistics();
  EXPECT_EQ(
      "1D searches:              3\n"
      "mean square error calls:  12\n"
      "concave up occurances:    1\n"
      "concave up mse calls:     4\n"
      "concave down occurances:  2\n"
      "concave down mse calls:   5\n",
      testing::internal::GetCapturedStderr());
  // Printing also resets the counters, so a later report covers just the searches since. As counts
  // are not negative, a zero sum means that each is zero.
  EXPECT_EQ(0, o.searchCount + o.errorCallCount + o.concaveUpCount + o.concaveUpCallCount +
                   o.concaveDownCount + o.concaveDownCallCount);
}

TEST(VpOptimizerMinimize, OtherFamilyMembersLowerTheError) {
  pvtest::TestSkeleton s;
  for (int which = 0; which < 2; ++which) {
    VpOptimizer o;
    configure(o, s);
    o.maxInnerIterations = 50;
    VpVector x = perturbed(s.truth, 0.15);
    double start = VpBone::evaluateError(s.root, &x, &s.vars, nullptr, 2000.0, 0.0);
    double e = 0;
    within(30, [&] {
      e = which == 0 ? o.minimizeConjugateGradient(VpSingleMeasurement, x, nullptr, 0.0)
                     : o.minimizeSteepestDescent(VpSingleMeasurement, x, nullptr, 0.0);
    });
    EXPECT_LT(e, start) << which;
  }
}

// Holds the limits of the first variable, one pair for each progress call.
struct StageLimits {
  std::vector<std::pair<double, double>> seen;
};

TEST(VpOptimizerStaged, LimitsWidenStageByStage) {
  // A chain of four bones, each turned by one variable with limits [−1, 2].
  VpBone* root = new VpBone(kRef, kRef, VpFrame(), nullptr, 0);
  const char* names[4] = {"B1", "B2", "B3", "B4"};
  const char* parent = kRef;
  VpBone* last = nullptr;
  for (int i = 0; i < 4; ++i) {
    last = new VpBone(names[i], parent, VpFrame(0.3, 0, 0), root, i + 1);
    VtDoubleLinkedList l;
    l.append(new VpTransform(1, 2, i + 1));
    last->appendTransforms(l);
    parent = names[i];
  }
  VpMarker* m = new VpMarker(1, VpMarkerFixed, VpPosVector(0.3, 0, 0), last);
  m->measured.set(0.5, 0.8, 0);
  root->relink();
  last->rebuildEnabledChain();
  VpSkeletonCountNeeded(root);
  VpVariableSet vars(4);
  vars.selectAllAdjustable();
  for (unsigned k = 0; k < 4; ++k) {
    vars.limitMode[k] = 2;
    vars.lower[k] = -1;
    vars.upper[k] = 2;
  }
  VpOptimizer o(root, &vars);
  StageLimits seen;
  o.progressData = &seen;
  // The lambda captures nothing and gets its record through data, so it can be reused below with
  // another one. Reading the limits through opt shows the set in force during the stage.
  o.progressCallback = [](VpOptimizer* opt, void* data, double) {
    static_cast<StageLimits*>(data)->seen.push_back({opt->variables->lower[0], opt->variables->upper[0]});
  };
  VpVector x(4);
  o.minimizeStaged(VpSingleMeasurement, x);
  ASSERT_EQ(4u, seen.seen.size());
  // A depth of four gives four stages. The first scales the limits by 1/4, so −1 becomes −0.25 and
  // 2 becomes 0.5; the last uses the full range.
  EXPECT_DOUBLE_EQ(-0.25, seen.seen[0].first);
  EXPECT_DOUBLE_EQ(0.5, seen.seen[0].second);
  EXPECT_DOUBLE_EQ(-1.0, seen.seen[3].first);
  EXPECT_DOUBLE_EQ(2.0, seen.seen[3].second);
  EXPECT_EQ(&vars, o.variables);

  // Only the reference bone: nothing to stage.
  VpBone* alone = new VpBone(kRef, kRef, VpFrame(), nullptr, 0);
  alone->relink();
  VpVariableSet none(2);
  VpOptimizer a(alone, &none);
  VpVector y(2);
  y[0] = 0.5;
  // No marker contributes an error and no bone uses the two variables, so the result is 0 and y
  // keeps its values.
  EXPECT_EQ(0.0, a.minimizeStaged(VpSingleMeasurement, y));
  EXPECT_EQ(0.5, y[0]);
  VpDestroySkeleton(alone);
  VpDestroySkeleton(root);

  // Depth 1: one stage with the full limits.
  Line one(0.8);
  one.vars.limitMode[0] = 2;
  one.vars.lower[0] = -3;
  one.vars.upper[0] = 3;
  StageLimits oneSeen;
  one.opt.progressData = &oneSeen;
  one.opt.progressCallback = o.progressCallback;
  one.opt.gradientTolerance = 1e-9;
  one.opt.initialStep = 0.1;
  one.opt.maxInnerIterations = 20;
  one.opt.minimizeStaged(VpSingleMeasurement, one.x);
  ASSERT_EQ(1u, oneSeen.seen.size());
  EXPECT_EQ(-3.0, oneSeen.seen[0].first);
  EXPECT_NEAR(0.8, one.x[0], 1e-6);
}

TEST(VpOptimizerRestart, CandidatesAndCriticalVariables) {
  VpCandidate* list = nullptr;
  VpVector a(1), b(1), out(1);
  a[0] = 1;
  b[0] = 2;
  // New candidates go to the head, so the returned pointer must replace list. Indices count from
  // there: b is 0, a is 1, and one past the end gives null.
  list = VpNewCandidate(list, a);
  list->setResult(a, 0.5);
  list = VpNewCandidate(list, b);
  list->setResult(b, 0.5);
  EXPECT_EQ(0.5, VpPickBest(list, out));
  EXPECT_EQ(2.0, out[0]);  // the newer wins a tie
  EXPECT_EQ(1.0, VpCandidateAt(list, 1)->start[0]);
  EXPECT_EQ(nullptr, VpCandidateAt(list, 2));
  VpFreeCandidates(list);

  pvtest::TestSkeleton s;
  VpSkeletonBuildVariableBones(s.root, s.vars);
  // Variable 5 drives B (depth 2), variable 4 drives A (depth 1).
  VpVariableSet critical(7), adjust(7);
  critical.select(5);
  critical.select(4);
  testing::internal::CaptureStderr();
  // The critical variable nearer the root wins: 4 at depth 1 beats 5 at depth 2. The adjusted set
  // then runs from its bone to the root, variables 1 to 4.
  EXPECT_EQ(4, VpChooseCriticalVariable(s.vars, critical, adjust, 1));
  EXPECT_EQ("Variable 4 critical.\nVariables being adjusted include :   1  2  3  4\n",
            testing::internal::GetCapturedStderr());
  VpVariableSet onB(7);
  onB.select(5);
  EXPECT_EQ(5, VpChooseCriticalVariable(s.vars, onB, adjust, 0));
  EXPECT_EQ(6, adjust.selectedCount);  // B's and A's: every variable from B to the root
  // 0 can stand for no critical variable because numbering starts at 1.
  EXPECT_EQ(0, VpChooseCriticalVariable(s.vars, VpVariableSet(7), adjust, 0));

  // No variable at a limit: the restart search returns the better start.
  VpOptimizer o;
  configure(o, s);
  o.gradientTolerance = 1e-6;
  // y is a copy, so tryStarts and restartSearch begin from the same pose and their best errors can
  // match exactly.
  VpVector x = perturbed(s.truth, 0.2), y(x);
  VpCandidate* starts = o.tryStarts(VpSingleMeasurement, y, nullptr, -2, 1e-4);
  ASSERT_NE(nullptr, starts->next);
  EXPECT_EQ(nullptr, starts->next->next);
  double best = std::min(starts->error, starts->next->error);
  VpFreeCandidates(starts);
  EXPECT_EQ(best, o.restartSearch(VpSingleMeasurement, x, -2, 3, 1e-4));
  EXPECT_EQ(&s.vars, o.variables);
}

}  // namespace
