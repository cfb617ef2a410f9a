// The analytic error gradient of the benchmark skeleton (40 bodies, 60
// variables, 50 markers of eight rays) beside a central finite-difference
// gradient of the same error at the same values. The finite-difference run
// reports the largest relative difference of the two gradients as
// "maxRelDiff".
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "bench/SolverSkeleton.h"

namespace {

VpVector startValues(const pvbench::BenchSkeleton& s) {
  VpVector x(s.truth);
  for (unsigned k = 0; k < x.count; ++k) x[k] += 0.05 * std::sin(3.0 * k);
  return x;
}

void finiteDifferenceGradient(pvbench::BenchSkeleton& s, const VpVector& x, VpVector& g) {
  const double h = 1e-6;
  VpVector xp(x);
  for (unsigned k = 0; k < x.count; ++k) {
    xp[k] = x[k] + h;
    double ep = VpBone::evaluateError(s.root, &xp, &s.vars, nullptr, 100.0, 0.0);
    xp[k] = x[k] - h;
    double em = VpBone::evaluateError(s.root, &xp, &s.vars, nullptr, 100.0, 0.0);
    xp[k] = x[k];
    g[k] = 0.5 * (ep - em) / (2 * h);  // the gradient members give half the derivative
  }
}

void BM_SolverGradientAnalytic(benchmark::State& state) {
  pvbench::BenchSkeleton s;
  VpVector x = startValues(s), g(unsigned(x.count));
  for (auto _ : state)
    benchmark::DoNotOptimize(VpBone::evaluateErrorAndGradient(s.root, &x, &s.vars, &g, nullptr, 100.0, 0.0));
}
BENCHMARK(BM_SolverGradientAnalytic);

void BM_SolverGradientFiniteDifference(benchmark::State& state) {
  pvbench::BenchSkeleton s;
  VpVector x = startValues(s), g(x.count), fd(x.count);
  VpBone::evaluateErrorAndGradient(s.root, &x, &s.vars, &g, nullptr, 100.0, 0.0);
  finiteDifferenceGradient(s, x, fd);
  double worst = 0, scale = 0;
  for (unsigned k = 0; k < x.count; ++k) scale = std::max(scale, std::fabs(fd[k]));
  for (unsigned k = 0; k < x.count; ++k) worst = std::max(worst, std::fabs(g[k] - fd[k]) / scale);
  for (auto _ : state) finiteDifferenceGradient(s, x, fd);
  state.counters["maxRelDiff"] = worst;
}
BENCHMARK(BM_SolverGradientFiniteDifference);

}  // namespace
