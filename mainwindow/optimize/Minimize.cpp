/*
 * Lowers an error by trial evaluations alone. The line search walks outward from the current
 * parameters until a lowest trial lies between two worse ones, then fits a parabola through the
 * three to place a better step. The direction-set method runs that search along each direction in
 * turn, and after each pass that moved far enough swaps the direction that travelled furthest for
 * the pass's overall displacement. The error is passed from search to search by reference, so it
 * has to match the parameters whenever a search starts.
 */
#include "mainwindow/optimize/Minimize.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace {

const float kMaxStep = 1000.0f;
// Serves both as the bracket width below which refinement stops and as the travel below which a
// direction counts as not having moved.
const double kTolerance = 0.0001;
// One improvement ends the refinement; this bounds the rounds without one.
const int kMaxRefinements = 100;

// A non-finite error is worse than any finite one, so that NaN trials
// cannot keep a bracket open.
float rank(float error) { return std::isfinite(error) ? error : std::numeric_limits<float>::infinity(); }

// Holds the parameters by reference as the origin of every step, so they must stay unchanged until
// the search is over. A direction shorter than the parameters leaves the remaining ones where they
// are.
struct Trial {
  VtArray<float>& parameters;
  const VtArray<float>& direction;
  Function& function;
  VtArray<float> point;

  Trial(VtArray<float>& p, const VtArray<float>& d, Function& f) : parameters(p), direction(d), function(f) {}
  void at(float step) {
    point.setCount(parameters.count());
    for (int i = 0; i < parameters.count(); ++i)
      point[i] = (i < direction.count() ? direction[i] : 0.0f) * step + parameters[i];
  }
  float evaluate(float step) {
    at(step);
    const float e = function.evaluate(point);
    std::cerr << "step=" << step << ", error=" << e << "\n";
    return e;
  }
};

}  // namespace

float lineMinimize(float& error, VtArray<float>& parameters, const VtArray<float>& direction,
                   Function& function, float initialStep) {
  // A step of 0 stays 0 however often it is multiplied, and NaN never compares above the bound, so
  // neither would end the loops below.
  if (initialStep == 0.0f || !std::isfinite(initialStep)) return 0.0f;
  Trial trial(parameters, direction, function);
  const float entryError = error;
  float step2 = 0.0f, error2 = error;
  float current = 0.0f;
  float step1 = 0.0f, error1 = error;
  auto noMinimum = [&]() {
    std::cerr << "No minimum found.\n";
    // No point was moved to: the error stays the one the parameters have.
    error = entryError;
    return 0.0f;
  };

  float s = initialStep;
  // Goal is step2 < current < step1 with the lowest error at current. An equal trial changes
  // nothing and the step just grows. From 1, a flat objective is tried at 1, 1.5, 2.25 and so on
  // up to about 1478, which is evaluated before the bound ends the search.
  do {
    const float e = trial.evaluate(s);
    if (std::fabs(s) > kMaxStep) return noMinimum();
    if (rank(e) > rank(error)) {
      step1 = s;
      error1 = e;
    } else if (rank(e) < rank(error)) {
      step2 = current;
      error2 = error;
      current = s;
      error = e;
    }
    s *= 1.5f;
  } while (!(current < step1 && rank(error) < rank(error1)));

  s = -initialStep;
  // Skipped when the forward walk improved on its way, as step2 then already holds a worse point.
  // For (p + 2)² from 0 with step 1, the trial at 1 is worse, so this walks -1, -1.5, -2.25 and
  // closes at -3.375.
  while (step2 >= current || rank(error) >= rank(error2)) {
    const float e = trial.evaluate(s);
    if (std::fabs(s) > kMaxStep) return noMinimum();
    if (rank(e) > rank(error)) {
      step2 = s;
      error2 = e;
    } else if (rank(e) < rank(error)) {
      step1 = current;
      error1 = error;
      current = s;
      error = e;
    }
    s *= 1.5f;
  }

  for (int round = 0; double(step1) - double(step2) > kTolerance && round < kMaxRefinements; ++round) {
    std::cerr << "step2=" << step2 << ", error2=" << error2 << "\n";
    std::cerr << "current_step=" << current << ", current_error=" << error << "\n";
    std::cerr << "step1=" << step1 << ", error1=" << error1 << "\n";
    const float x0 = step2, f0 = error2, x1 = current, f1 = error, x2 = step1, f2 = error1;
    const float a = x2 - x1, b = x0 - x1;
    s = x1 + (a * a * (f0 - f1) - b * b * (f2 - f1)) / (2.0f * (a * (f0 - f1) - b * (f2 - f1)));
    if (!std::isfinite(s)) {
      // A side that is not a number gives no parabola: halve the wider side.
      s = step1 - current > current - step2 ? 0.5f * (current + step1) : 0.5f * (current + step2);
    }
    const float e = trial.evaluate(s);
    if (rank(e) < rank(error)) {
      current = s;
      error = e;
      break;
    }
    if (rank(e) == rank(error)) break;
    if (current < s) {
      step1 = s;
      error1 = e;
    } else {
      step2 = s;
      error2 = e;
    }
  }

  // The last trial may have been a worse one, so the point is rebuilt from the best step.
  trial.at(current);
  parameters = trial.point;
  return current;
}

void directionSetMinimize(VtArray<float>& parameters, const VtArray<float>& steps, Function& function,
                          const PassCheck& stop) {
  VtArray<float> step = steps;
  const int n = parameters.count();
  VtDArray<VtArray<float>> directions;
  for (int k = 0; k < n; ++k) {
    VtArray<float> d(n, 0.0f);
    d[k] = 1.0f;
    directions.append(d);
  }
  float error = function.evaluate(parameters);
  std::cerr << "Starting error = " << error << "\n";
  for (;;) {
    if (stop && stop()) return;
    const VtArray<float> start = parameters;
    float largest = 0.0f;
    int largestIndex = -1;
    for (int k = 0; k < n; ++k) {
      const float travel = std::fabs(lineMinimize(error, parameters, directions[k], function, step[k]));
      std::cerr << "Direction " << k << " travel = " << travel << "\n";
      // A step of 0 would make the next search along this direction return at once, so it is kept
      // at the tolerance or above.
      step[k] = travel < kTolerance ? float(kTolerance) : travel;
      if (travel > largest) {
        largest = travel;
        largestIndex = k;
      }
    }
    std::cerr << "max travel = " << largest << "\n";
    // Also covers an empty set or a pass without travel, where largestIndex is still -1.
    if (double(largest) < kTolerance) return;

    const VtArray<float> discarded = directions[largestIndex];
    for (int k = largestIndex; k + 1 < n; ++k) {
      directions[k] = directions[k + 1];
      step[k] = step[k + 1];
    }
    VtArray<float>& last = directions[n - 1];
    double squares = 0.0;
    for (int i = 0; i < n; ++i) {
      last[i] = parameters[i] - start[i];
      squares += double(last[i]) * double(last[i]);
    }
    const float length = float(std::sqrt(squares));
    if (double(length) < kTolerance) {
      // The pass came back to where it began: a unit direction cannot be
      // made from it, so the set keeps the one it would have dropped.
      last = discarded;
      continue;
    }
    for (int i = 0; i < n; ++i) last[i] *= 1.0f / length;
    // With a unit direction, steps are distances, so the first trial repeats the pass's whole
    // displacement.
    const float travel = std::fabs(lineMinimize(error, parameters, last, function, length));
    step[n - 1] = travel < kTolerance ? float(kTolerance) : travel;
    std::cerr << "Final travel = " << step[n - 1] << "\n";
  }
}
