/*
 * Minimises the skeleton's error over the selected variables with a quasi-Newton, a conjugate
 * gradient or a steepest descent method. All three evaluate error and gradient, search along a
 * direction, move x and evaluate again. The searches measure every step from the shared member
 * base and leave x at their last trial, so the caller rebuilds x from base and the returned step.
 * The gradient, direction and matrix are members too, so one object can run one minimisation at a
 * time, and prepare must have sized them for the variable set. An error that is not finite counts
 * as a rise, and a minimiser that lands on one goes back to its last good point.
 */
#include "solver/VpOptimizer.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "solver/VpBone.h"

namespace {

// Every search loop ends within this many trials whatever the error does;
// halving a step from 1 reaches 0 in fewer.
const int kMaxTrials = 2200;

// A non-finite error counts as a rise.
bool rises(double f, double ref) { return !(f <= ref); }
// False for an error that is no number, so such a trial does not pass as progress. Equal errors
// neither rise nor fall.
bool falls(double f, double ref) { return f < ref; }

}  // namespace

VpOptimizer::VpOptimizer()
    : skeleton(nullptr),
      variables(nullptr),
      initialStep(0.0),
      stepTolerance(0.0),
      gradientTolerance(0.0),
      lineSearchTolerance(0.0),
      maxInnerIterations(0),
      iterationBudget(0),
      limitWeight(0.0),
      base(1),
      gradient(1),
      previousGradient(1),
      direction(1),
      inverseHessian(nullptr),
      finalGradientNorm(0.0),
      updateKind(VpUpdateBFGS),
      lineSearchKind(BracketParabola),
      verbose(0),
      progressCallback(nullptr),
      progressData(nullptr),
      searchCount(0),
      errorCallCount(0),
      concaveUpCount(0),
      concaveUpCallCount(0),
      concaveDownCount(0),
      concaveDownCallCount(0) {}

// Any bone of the skeleton will do, as the list head is looked up from it. stepTolerance and
// iterationBudget stay at 0: the step test then stops only at a step of exactly 0, and no budget
// applies.
VpOptimizer::VpOptimizer(VpBone* bone, VpVariableSet* set) : VpOptimizer() {
  skeleton = bone ? bone->listHead() : nullptr;
  variables = set;
  initialStep = 0.03;
  gradientTolerance = 0.2;
  lineSearchTolerance = 0.00005;
  maxInnerIterations = 100;
  prepare();
}

VpOptimizer::~VpOptimizer() { freeMatrix(); }

// Rows are counted by matrixSize_ and not by variables->count, which may have changed since the
// allocation.
void VpOptimizer::freeMatrix() {
  if (inverseHessian)
    for (unsigned i = 0; i < matrixSize_; ++i) delete[] inverseHessian[i];
  delete[] inverseHessian;
  inverseHessian = nullptr;
  matrixSize_ = 0;
}

// Has to run again when the variable count changes. The sizes follow all variables, not just the
// selected ones, because the matrix is indexed by variable.
void VpOptimizer::prepare() {
  freeMatrix();
  unsigned n = variables ? variables->count : 0;
  base.resize(n);
  gradient.resize(n);
  previousGradient.resize(n);
  direction.resize(n);
  if (n == 0) return;  // a sub-problem without variables: nothing to adjust
  inverseHessian = new double*[n];
  for (unsigned i = 0; i < n; ++i) inverseHessian[i] = new double[n]();
  matrixSize_ = n;
}

double VpOptimizer::evaluate(int mode, const VpVector& x, const VpVector* ref, double prior) {
  return mode == VpMultiRay ? VpBone::evaluateRayError(skeleton, &x, variables, ref, limitWeight, prior)
                            : VpBone::evaluateError(skeleton, &x, variables, ref, limitWeight, prior);
}

// Overwrites the member gradient, so a caller that needs the old one must copy it first.
double VpOptimizer::evaluateWithGradient(int mode, const VpVector& x, const VpVector* ref, double prior) {
  return mode == VpMultiRay
             ? VpBone::evaluateRayErrorAndGradient(skeleton, &x, variables, &gradient, ref, limitWeight,
                                                   prior)
             : VpBone::evaluateErrorAndGradient(skeleton, &x, variables, &gradient, ref, limitWeight, prior);
}

// Starting from base each time keeps rounding errors from adding up over the trials. x is left at
// the trial point.
double VpOptimizer::trial(int mode, VpVector& x, const VpVector& d, double t, const VpVector* ref,
                          double prior) {
  for (unsigned i = 0; i < x.count; ++i) x.items[i] = base.items[i] + t * d.items[i];
  ++errorCallCount;
  return evaluate(mode, x, ref, prior);
}

// ---- Minimisation ----------------------------------------------------------

double VpOptimizer::minimize(int mode, VpVector& x, const VpVector* ref, double prior) {
  double e = evaluateWithGradient(mode, x, ref, prior);
  // Without variables there is nothing to move, and from a start without a finite error no trial
  // could be compared.
  if (!variables || variables->count == 0 || !std::isfinite(e)) {
    finalGradientNorm = gradient.norm();
    return e;
  }
  double g = gradient.norm();
  // used counts searches over all rounds, limit bounds those of a single round.
  int restarts = 0, used = 0, limit = maxInnerIterations;
  int m = variables->selectedCount;
  const unsigned* list = variables->selectedList;
  double** h = inverseHessian;
  const size_t mm = static_cast<size_t>(m);
  std::vector<double> y(mm), u(mm), hy(mm), gs(mm);
  VpVector lastGood(x);
  double lastE = e;
  // After a search whose point has no finite error: back to the last good point.
  auto keepFinite = [&]() {
    if (std::isfinite(e)) {
      lastGood.assign(x);
      lastE = e;
      return true;
    }
    x.assign(lastGood);
    // This also restores the gradient that belongs to the restored point.
    e = evaluateWithGradient(mode, x, ref, prior);
    if (!std::isfinite(e)) e = lastE;
    g = gradient.norm();
    return false;
  };
  // Each pass restarts with a plain descent step and a fresh matrix, then makes quasi-Newton steps
  // until the round runs out, the gradient is small enough or the direction fails.
  while (g > gradientTolerance) {
    if (iterationBudget != 0 && used >= iterationBudget) break;
    double step = initialStep;
    // Only the upper triangle is written. The matrix is symmetric, and the readers below swap
    // their indexes to stay in that half.
    for (int r = 0; r < m; ++r)
      for (int c = r; c < m; ++c) h[list[r]][list[c]] = r == c ? 0.65 : 0.0;
    previousGradient.assign(gradient);
    direction.assign(gradient);
    direction.scale(-1.0);
    double dn = direction.normalize();
    // Slopes here are twice the dot product of direction and gradient. For the normalised negative
    // gradient that product is −dn, hence −2 · dn.
    lineSearch(mode, x, direction, e, step, -2 * dn, dn, prior, ref);
    // The search reports a step but no error, so error and gradient are computed afresh at the new
    // x.
    e = evaluateWithGradient(mode, x, ref, prior);
    g = gradient.norm();
    step = std::fabs(step);
    if (!keepFinite()) break;
    // With a budget of 150 and 100 inner iterations, the first round may use 100 searches and the
    // second gets 50.
    if (iterationBudget != 0) limit = std::min(limit, iterationBudget - used);
    // A vanishing step along the steepest descent ends everything, since a restart would only try
    // the same direction again.
    if (step <= stepTolerance) break;
    // The descent step above is the round's first search.
    int j = 1;
    while (j < limit && g > gradientTolerance && step > stepTolerance) {
      previousGradient.subtract(gradient);  // −y
      double o = 0, p = 0;
      for (int a = 0; a < m; ++a) {
        unsigned k = list[a];
        // Values are packed by position in the selected list. The sign flips because the
        // difference was taken as old minus new.
        y[size_t(a)] = -previousGradient.items[k];
        u[size_t(a)] = direction.items[k];
        gs[size_t(a)] = gradient.items[k];
        o += u[size_t(a)] * y[size_t(a)];
      }
      // H·y from the upper triangle.
      for (int a = 0; a < m; ++a) {
        double s = 0;
        for (int b = 0; b < m; ++b) {
          // Entry (2, 0), for instance, is read from (0, 2).
          int r = std::min(a, b), c = std::max(a, b);
          s += h[list[r]][list[c]] * y[size_t(b)];
        }
        hy[size_t(a)] = s;
        p += y[size_t(a)] * s;
      }
      // Both updates divide by o. When it is 0 the matrix stays as it was.
      if (o != 0) {
        for (int r = 0; r < m; ++r)
          for (int c = r; c < m; ++c) {
            double& v = h[list[r]][list[c]];
            if (updateKind == VpUpdateDFP) {
              // The displacement is taken as step · u, so one factor of step cancels against the
              // one in the denominator.
              v += step * u[size_t(r)] * u[size_t(c)] / o - hy[size_t(r)] * hy[size_t(c)] / p;
            } else if (updateKind == VpUpdateBFGS) {
              // The same cancellation in the BFGS formula: step 2, o 4 and p 8 give (2 + 2) / 4 =
              // 1.
              double rr = (step + p / o) / o;
              v += rr * u[size_t(r)] * u[size_t(c)] -
                   (u[size_t(r)] * hy[size_t(c)] + hy[size_t(r)] * u[size_t(c)]) / o;
            }
          }
      }
      // The new direction is −H·gradient and uses the matrix just updated.
      for (int a = 0; a < m; ++a) {
        double s = 0;
        for (int b = 0; b < m; ++b) {
          int r = std::min(a, b), c = std::max(a, b);
          s += h[list[r]][list[c]] * gs[size_t(b)];
        }
        direction.items[list[a]] = -s;
      }
      dn = direction.normalize();
      previousGradient.assign(gradient);
      double slope = 2 * direction.dot(gradient);
      // Only a direction that leads downhill is searched. Otherwise, also when the slope is no
      // number, the step of −1 ends this round and the next one starts with a fresh matrix.
      if (slope / g < 0) {
        lineSearch(mode, x, direction, e, step, slope, dn, prior, ref);
        e = evaluateWithGradient(mode, x, ref, prior);
        g = gradient.norm();
        step = std::fabs(step);
        ++j;
        if (!keepFinite()) {
          step = -1;
          restarts = 99;  // ends the minimisation below
          break;
        }
      } else {
        step = -1;
      }
    }
    if (++restarts >= 100) break;
    used += j;
  }
  finalGradientNorm = g;
  return e;
}

// ---- Line searches -----------------------------------------------------------

void VpOptimizer::lineSearch(int mode, VpVector& x, const VpVector& d, double f0, double& step, double slope,
                             double directionNorm, double prior, const VpVector* ref) {
  // An unknown kind is counted as a search but leaves x and step unchanged.
  ++searchCount;
  if (lineSearchKind < 0 || lineSearchKind > 5) return;
  // Must come before the first trial, because the trials overwrite x.
  base.assign(x);
  double s = step;
  switch (lineSearchKind) {
    case GoldenSection:
      s = goldenSection(mode, x, d, f0, step, ref, prior);
      break;
    case BracketParabola:
      s = bracketParabola(mode, x, d, f0, step, ref, prior);
      break;
    case Parabola:
      s = parabola(mode, x, d, f0, step, ref, prior);
      break;
    case SlopeParabola:
      s = slopeParabola(mode, x, d, f0, step, slope, ref, prior);
      break;
    case Brent:
      s = brent(mode, x, d, f0, step, ref, prior);
      break;
    case Backtracking:
      s = backtracking(mode, x, d, f0, slope, directionNorm, ref, prior);
      break;
  }
  // A step that is no number stays at the start, whose error is finite.
  if (!std::isfinite(s)) s = 0.0;
  // The last trial need not be the chosen step, so x is set once more.
  for (unsigned i = 0; i < x.count; ++i) x.items[i] = base.items[i] + s * d.items[i];
  step = s;
}

// Halves the step until the error falls below f0, then refines it with a parabola. f1 is the error
// at the s passed in, which becomes the far point.
double VpOptimizer::shrink(int mode, VpVector& x, const VpVector& d, double f0, double s, double f1,
                           const VpVector* ref, double prior, bool count) {
  double tau = stepTolerance / 3;
  // slopeParabola has already counted the case and passes false.
  if (count) ++concaveUpCount;
  s = s / 2;
  double fNear = trial(mode, x, d, s, ref, prior);
  if (count) ++concaveUpCallCount;
  double fFar = f1;
  // fFar stays the error at twice the current s, as the parabola below requires.
  for (int n = 0; !falls(fNear, f0) && s > tau && n < kMaxTrials; ++n) {
    fFar = fNear;
    s = s / 2;
    fNear = trial(mode, x, d, s, ref, prior);
    if (count) ++concaveUpCallCount;
  }
  if (falls(fNear, f0) && s > tau) {
    // Lowest point of the parabola through 0, s and 2s. Errors 4, 1 and 6 with s = 1 give (9 + 5)
    // / (2 · 8) = 0.875. The near error is below both others, so the curve opens upwards.
    double v = s * (3 * (f0 - fNear) + (fFar - fNear)) / (2 * ((fFar - fNear) + (f0 - fNear)));
    // With a far error that is no number the nearer trial is the best known point.
    return std::isfinite(v) ? v : s;
  }
  // No useful decrease was found. Half of a step that is at most tau lies below stepTolerance,
  // which lets the minimisers stop.
  return s / 2;
}

// Walks outward with doubling gaps, to s, 3s, 7s, 15s and so on, until the minimum of a fitted
// parabola lies before the last trial.
double VpOptimizer::grow(int mode, VpVector& x, const VpVector& d, double f0, double s, double f1,
                         const VpVector* ref, double prior, bool countCalls) {
  ++concaveDownCount;
  double inc = 2 * s;
  double sb = s;
  s = 3 * s;
  double fa = f0, fb = f1, fc = trial(mode, x, d, s, ref, prior);
  if (countCalls) ++concaveDownCallCount;
  // The test compares the last two changes. While it holds, the parabola through the three points
  // has its minimum at or beyond the last one, or has none, so the walk goes on.
  for (int n = 0; std::isfinite(fc) && 4 * (fb - fa) >= 5 * (fc - fb) && n < kMaxTrials; ++n) {
    inc = 2 * inc;
    sb = s;
    s = s + inc;
    double f = trial(mode, x, d, s, ref, prior);
    if (countCalls) ++concaveDownCallCount;
    fa = fb;
    fb = fc;
    fc = f;
  }
  if (!std::isfinite(fc)) return sb;  // the last point whose error was finite
  double a = fa - fb, b = fc - fb;
  // The formula relies on the last gap, inc, being twice the one before it. Errors 4, 1 and 4 at
  // 0, 1 and 3 give a = b = 3 and 3 − 0.5 · 27 / 9 = 1.5, halfway between the equal ends.
  double v = s - 0.25 * inc * (4 * a + 5 * b) / (2 * a + b);
  return std::isfinite(v) ? v : sb;
}

double VpOptimizer::bracketParabola(int mode, VpVector& x, const VpVector& d, double f0, double s,
                                    const VpVector* ref, double prior) {
  // The first trial reaches half as far again as the last accepted step, so steps can grow from
  // search to search.
  s = 1.5 * s;
  double f1 = trial(mode, x, d, s, ref, prior);
  if (rises(f1, f0)) return shrink(mode, x, d, f0, s, f1, ref, prior, true);
  return grow(mode, x, d, f0, s, f1, ref, prior, true);
}

double VpOptimizer::goldenSection(int mode, VpVector& x, const VpVector& d, double f0, double s,
                                  const VpVector* ref, double prior) {
  // Q equals both R · R and 1 − R, so an inner point kept from one interval sits where the next,
  // shorter one needs it.
  const double R = 0.618034, Q = 0.381966;
  double tol = lineSearchTolerance;
  double f1 = trial(mode, x, d, s, ref, prior);
  double a, fa, w;
  if (falls(f1, f0)) {
    w = s / R;
    if (w <= tol) {
      a = 0;
      fa = f0;
    } else {
      a = s;
      fa = f1;
      for (int n = 0; n < kMaxTrials; ++n) {
        // The width grows by the factor 1.618 for as long as the error keeps falling.
        w = w * (1 / Q - 1);
        if (!(w > tol)) break;
        double t = a + R * w;
        double ft = trial(mode, x, d, t, ref, prior);
        if (!falls(ft, fa)) break;
        a = t;
        fa = ft;
      }
    }
  } else if (rises(f1, f0)) {
    // The interval now starts at 0, with s as its left inner point. The loop shrinks it until that
    // inner point no longer rises above f0.
    w = s / Q;
    a = s;
    fa = f1;
    bool found = !(w > tol);
    for (int n = 0; w > tol && n < kMaxTrials; ++n) {
      w = Q * w;
      double t = Q * w;
      double ft = trial(mode, x, d, t, ref, prior);
      if (!rises(ft, f0)) {
        a = t;
        fa = ft;
        found = true;
        break;
      }
    }
    if (!found) {
      a = 0;
      fa = f0;
    }
  } else {
    a = s;
    fa = f1;
    w = s / Q;
  }
  // The state is an interval of width w from a − Q · w to a + R · w, with the inner points a and
  // c.
  double c = a + (R - Q) * w;
  double fc = trial(mode, x, d, c, ref, prior);
  for (int n = 0; w > tol && n < kMaxTrials; ++n) {
    w = R * w;
    // The part beyond the worse inner point is cut off. The other inner point takes over its role,
    // so each round costs one trial.
    if (rises(fc, fa)) {
      double dd = a - (R - Q) * w;
      c = a;
      fc = fa;
      a = dd;
      fa = trial(mode, x, d, a, ref, prior);
    } else {
      double e = c + (R - Q) * w;
      a = c;
      fa = fc;
      c = e;
      fc = trial(mode, x, d, c, ref, prior);
    }
  }
  return std::isfinite(fa) ? a : 0.0;
}

double VpOptimizer::parabola(int mode, VpVector& x, const VpVector& d, double f0, double s,
                             const VpVector* ref, double prior) {
  double fA = trial(mode, x, d, s, ref, prior);
  double fB = trial(mode, x, d, 2 * s, ref, prior);
  // The same parabola through 0, s and 2s as in shrink: errors 4, 1 and 0 with s = 1 give 0.5 · (9
  // − 1) / (3 − 1) = 2.
  double v = 0.5 * s * (3 * (f0 - fA) + (fB - fA)) / ((f0 - fA) + (fB - fA));
  if (std::isfinite(v)) return v;
  // Equal spacing without curvature leaves no minimum, so the first trial is taken if it improved,
  // else no step at all.
  return std::isfinite(fA) && fA < f0 ? s : 0.0;
}

double VpOptimizer::slopeParabola(int mode, VpVector& x, const VpVector& d, double f0, double s, double slope,
                                  const VpVector* ref, double prior) {
  double f1 = trial(mode, x, d, s, ref, prior);
  double r;
  if (!std::isfinite(f1)) {
    ++concaveUpCount;
    r = shrink(mode, x, d, f0, s, f1, ref, prior, false);
  } else {
    double dd = f1 - f0;
    // Positive when the parabola fixed by f0, the slope and f1 has its minimum before s. Otherwise
    // the search continues outward.
    if (dd - slope * s / 2 > 0) {
      ++concaveUpCount;
      // With f0 = 4, slope −4, s = 3 and f1 = 1 this gives −3 · (−6) / (−3 + 12) = 2.
      r = -s * (slope * s / 2) / (dd - slope * s);
    } else {
      r = grow(mode, x, d, f0, s, f1, ref, prior, true);
    }
  }
  return std::max(r, 1e-14);
}

double VpOptimizer::brent(int mode, VpVector& x, const VpVector& d, double f0, double s, const VpVector* ref,
                          double prior) {
  const double cgold = 0.381966, zeps = 1e-10;
  // Bracket (lo, mid, hi) with f(mid) below both ends.
  double lo = 0, g = s / 2, fg = trial(mode, x, d, g, ref, prior), hi;
  if (falls(fg, f0)) {
    double prev = 0, c = 2 * g, fc = trial(mode, x, d, c, ref, prior);
    // Doubles until the error truly rises; an equal error continues the walk. The three last
    // points then form the bracket.
    for (int n = 0; !rises(fc, fg) && n < kMaxTrials; ++n) {
      prev = g;
      g = c;
      fg = fc;
      c = 2 * g;
      fc = trial(mode, x, d, c, ref, prior);
    }
    lo = prev;
    hi = c;
  } else {
    // Halving until the error falls below f0; bounded: a step that
    // underflows to 0 (or the trial bound) leaves the search at its start.
    double c = g;
    g = c / 2;
    fg = trial(mode, x, d, g, ref, prior);
    for (int n = 0; !falls(fg, f0) && n < kMaxTrials; ++n) {
      if (g == 0.0) return 0.0;
      c = g;
      g = c / 2;
      fg = trial(mode, x, d, g, ref, prior);
    }
    if (!falls(fg, f0)) return 0.0;
    // The lower end stays 0, and c is the last step that did not improve on f0.
    hi = c;
  }
  double a = std::min(lo, hi), b = std::max(lo, hi);
  // xb is the best point so far, w the second best and v the one before w. e remembers the step
  // before the last one.
  double xb = g, w = g, v = g, fx = fg, fw = fg, fv = fg, e = 0, dstep = 0;
  // At most nine refinements, each costing one trial.
  for (int it = 0; it < 9; ++it) {
    double xm = 0.5 * (a + b);
    double tol1 = 0.0002 * std::fabs(xb) + zeps, tol2 = 2 * tol1;
    // Ends when both bracket ends are within tol2 of the best point.
    if (std::fabs(xb - xm) <= tol2 - 0.5 * (b - a)) break;
    if (std::fabs(e) > tol1) {
      double r = (xb - w) * (fx - fv), q = (xb - v) * (fx - fw), p = (xb - v) * q - (xb - w) * r;
      q = 2 * (q - r);
      // The sign moves into p so that q is not negative, which the comparisons below depend on.
      if (q > 0) p = -p;
      q = std::fabs(q);
      double etemp = e;
      e = dstep;
      // The parabola's step is refused unless it is less than half the step before last and lands
      // inside the bracket. The golden section of the larger side replaces it.
      if (std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - xb) || p >= q * (b - xb)) {
        e = xb >= xm ? a - xb : b - xb;
        dstep = cgold * e;
      } else {
        dstep = p / q;
        double uu = xb + dstep;
        // A trial too close to a bracket end is replaced by a minimal step towards the middle.
        if (uu - a < tol2 || b - uu < tol2) dstep = xm - xb >= 0 ? tol1 : -tol1;
      }
    } else {
      e = xb >= xm ? a - xb : b - xb;
      dstep = cgold * e;
    }
    // Trials keep at least tol1 away from xb, since closer errors could hardly be told apart.
    double uu = std::fabs(dstep) >= tol1 ? xb + dstep : xb + (dstep >= 0 ? tol1 : -tol1);
    double fu = trial(mode, x, d, uu, ref, prior);
    // An equal error also moves the best point. The former best then becomes a bracket end.
    if (!rises(fu, fx)) {
      if (uu >= xb)
        a = xb;
      else
        b = xb;
      v = w, fv = fw, w = xb, fw = fx, xb = uu, fx = fu;
    } else {
      if (uu < xb)
        a = uu;
      else
        b = uu;
      if (!rises(fu, fw) || w == xb) {
        v = w, fv = fw, w = uu, fw = fu;
      } else if (!rises(fu, fv) || v == xb || v == w) {
        v = uu, fv = fu;
      }
    }
  }
  return std::max(xb, 1e-14);
}

double VpOptimizer::backtracking(int mode, VpVector& x, const VpVector& d, double f0, double slope,
                                 double norm, const VpVector* ref, double prior) {
  double tau = stepTolerance / 3;
  // The first trial is at most 0.1 long, however large the direction was before normalising.
  // lambda is the fraction of this length being tried.
  double len = std::min(norm, 0.1);
  double lambda = 1.0, lambda2 = 0.0, f2 = 0.0;
  double a = slope * len;  // the slope along the trial length
  for (int n = 0; n < kMaxTrials; ++n) {
    // A step that underflows to 0 ends the search, also for a tolerance of 0.
    if (len * lambda < tau || lambda == 0.0) return len * lambda;
    double f = trial(mode, x, d, len * lambda, ref, prior);
    // A trial is accepted when it gains at least 0.0001 of what the slope promises. A merely lower
    // error is not enough.
    if (f <= f0 + 0.0001 * lambda * a) return len * lambda;
    double next;
    if (!std::isfinite(f)) {
      next = 0.1 * lambda;
    } else if (n == 0) {
      // Minimum of the parabola through f0 with slope a and f at lambda 1. With f0 = 1, a = −0.5
      // and f = 1.25 it is 0.5 / (2 · 0.75) = 1/3.
      next = -a / (2 * (f - f0 - a));
    } else {
      // From the second trial on, a cubic is fitted to f0, the slope and the last two trials. ca
      // and cb are its cubic and quadratic coefficients.
      double r1 = f - f0 - lambda * a, r2 = f2 - f0 - lambda2 * a;
      double ca = (r1 / (lambda * lambda) - r2 / (lambda2 * lambda2)) / (lambda - lambda2);
      double cb =
          (-lambda2 * r1 / (lambda * lambda) + lambda * r2 / (lambda2 * lambda2)) / (lambda - lambda2);
      if (ca == 0) {
        next = -a / (2 * cb);
      } else {
        // A negative value means the cubic has no turning point. The two root formulas below are
        // equivalent, and the sign of cb picks the one that does not subtract nearly equal
        // numbers.
        double disc = cb * cb - 3 * ca * a;
        if (disc < 0)
          next = 0.1 * lambda;
        else if (cb <= 0)
          next = (-cb + std::sqrt(disc)) / (3 * ca);
        else
          next = -a / (cb + std::sqrt(disc));
      }
      if (next > 0.5 * lambda) next = 0.5 * lambda;
    }
    // Also covers a previous trial without a finite error, which spoils the cubic's coefficients.
    if (!std::isfinite(next)) next = 0.1 * lambda;
    lambda2 = lambda;
    f2 = f;
    // Together with the cap of one half, each new fraction lies between 0.1 and 0.5 of the last.
    lambda = std::max(next, 0.1 * lambda);
  }
  return 0.0;
}

// Resets the counters after printing, so each report covers the searches since the one before.
// Evaluations with a gradient are not in the call count.
void VpOptimizer::printStatistics() {
  std::cerr << "1D searches:              " << searchCount << "\n";
  std::cerr << "mean square error calls:  " << errorCallCount << "\n";
  std::cerr << "concave up occurances:    " << concaveUpCount << "\n";
  std::cerr << "concave up mse calls:     " << concaveUpCallCount << "\n";
  std::cerr << "concave down occurances:  " << concaveDownCount << "\n";
  std::cerr << "concave down mse calls:   " << concaveDownCallCount << "\n";
  searchCount = errorCallCount = concaveUpCount = concaveUpCallCount = concaveDownCount =
      concaveDownCallCount = 0;
}

double VpOptimizer::minimizeConjugateGradient(int mode, VpVector& x, const VpVector* ref, double prior) {
  double e = evaluateWithGradient(mode, x, ref, prior);
  if (!variables || variables->count == 0 || !std::isfinite(e)) return e;
  double g = gradient.norm();
  direction.assign(gradient);
  direction.scale(-1.0);
  double step = initialStep;
  // Bounded by maxInnerIterations searches: the method has no bound of its own.
  for (int it = 0; g > gradientTolerance && it < maxInnerIterations; ++it) {
    double dn = direction.normalize();
    VpVector good(x);
    base.assign(x);
    ++searchCount;
    double s = brent(mode, x, direction, e, step, ref, prior);
    if (!std::isfinite(s)) s = 0;
    for (unsigned i = 0; i < x.count; ++i) x.items[i] = base.items[i] + s * direction.items[i];
    // The floor gives the next bracket search a step to start from even when this one did not
    // move.
    step = std::max(std::fabs(s), 1e-14);
    double gp = g;
    double ne = evaluateWithGradient(mode, x, ref, prior);
    if (!std::isfinite(ne)) {
      // g has not been updated yet, so it still belongs to the restored point.
      x.assign(good);
      e = evaluateWithGradient(mode, x, ref, prior);
      break;
    }
    e = ne;
    g = gradient.norm();
    (void)dn;
    // The Fletcher-Reeves ratio: a gradient norm falling from 4 to 2 gives 0.25.
    double beta = (g * g) / (gp * gp);
    for (unsigned i = 0; i < x.count; ++i) direction.items[i] = direction.items[i] * beta - gradient.items[i];
  }
  finalGradientNorm = g;
  return e;
}

double VpOptimizer::minimizeSteepestDescent(int mode, VpVector& x, const VpVector* ref, double prior) {
  double e = evaluateWithGradient(mode, x, ref, prior);
  if (!variables || variables->count == 0 || !std::isfinite(e)) return e;
  double step = initialStep;
  double g = gradient.norm();
  for (int it = 0; it < maxInnerIterations && g > gradientTolerance && step > stepTolerance; ++it) {
    // The gradient member itself serves as the search direction. That works because the trials
    // evaluate the error alone and do not overwrite it.
    gradient.scale(-1.0);
    gradient.normalize();
    VpVector good(x);
    base.assign(x);
    ++searchCount;
    double s = parabola(mode, x, gradient, e, step, ref, prior);
    if (!std::isfinite(s)) s = 0;
    for (unsigned i = 0; i < x.count; ++i) x.items[i] = base.items[i] + s * gradient.items[i];
    // The accepted length is the next search's first trial, and once it is down to stepTolerance
    // the loop ends.
    step = std::fabs(s);
    double ne = evaluateWithGradient(mode, x, ref, prior);
    if (!std::isfinite(ne)) {
      x.assign(good);
      e = evaluateWithGradient(mode, x, ref, prior);
      break;
    }
    e = ne;
    g = gradient.norm();
  }
  finalGradientNorm = g;
  return e;
}
