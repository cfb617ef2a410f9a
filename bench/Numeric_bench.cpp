// The auction assignment of one camera image's globs to predicted markers,
// beside the O(n³) Hungarian method on the same costs; and the tolerance
// smoothing of long point tracks, whose time should grow linearly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "toolkit/math/VtAuctionAssignment.h"
#include "toolkit/math/VtToleranceSmooth.h"

namespace {

// 60 predicted markers in the 512 x 440 image, a glob near each, and 140
// clutter globs; a glob's candidates are the markers within R, at the cost
// d² - R².
struct GlobImage {
  static const int kGlobs = 200, kMarkers = 60;
  VtArray<VtDArray<int>> candidates{kGlobs};
  VtArray<VtDArray<float>> costs{kGlobs};
  std::vector<std::vector<double>> square;  // globs x (markers + dummies), 0 where no candidate

  explicit GlobImage(float radius) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> ux(0, 512), uy(0, 440);
    std::normal_distribution<float> jitter(0, 1.5f);
    std::vector<float> mx(kMarkers), my(kMarkers), gx(kGlobs), gy(kGlobs);
    for (int j = 0; j < kMarkers; ++j) mx[j] = ux(rng), my[j] = uy(rng);
    for (int i = 0; i < kGlobs; ++i) {
      if (i < kMarkers) {
        gx[i] = mx[i] + jitter(rng), gy[i] = my[i] + jitter(rng);
      } else {
        gx[i] = ux(rng), gy[i] = uy(rng);
      }
    }
    const float r2 = radius * radius;
    square.assign(kGlobs, std::vector<double>(kGlobs, 0.0));
    for (int i = 0; i < kGlobs; ++i) {
      for (int j = 0; j < kMarkers; ++j) {
        const float d2 = (gx[i] - mx[j]) * (gx[i] - mx[j]) + (gy[i] - my[j]) * (gy[i] - my[j]);
        if (d2 >= r2) continue;
        candidates[i].append(j);
        costs[i].append(d2 - r2);
        square[i][j] = d2 - r2;
      }
      candidates[i].append(-1);
    }
  }
};

// Least-cost perfect matching of a square matrix (potentials and shortest
// augmenting paths, O(n³)).
double hungarian(const std::vector<std::vector<double>>& a) {
  const int n = int(a.size());
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> u(n + 1), v(n + 1), minv(n + 1);
  std::vector<int> p(n + 1), way(n + 1);
  std::vector<char> used(n + 1);
  for (int i = 1; i <= n; ++i) {
    p[0] = i;
    int j0 = 0;
    std::fill(minv.begin(), minv.end(), inf);
    std::fill(used.begin(), used.end(), 0);
    do {
      used[j0] = 1;
      const int i0 = p[j0];
      double delta = inf;
      int j1 = 0;
      for (int j = 1; j <= n; ++j) {
        if (used[j]) continue;
        const double cur = a[i0 - 1][j - 1] - u[i0] - v[j];
        if (cur < minv[j]) minv[j] = cur, way[j] = j0;
        if (minv[j] < delta) delta = minv[j], j1 = j;
      }
      for (int j = 0; j <= n; ++j) {
        if (used[j]) {
          u[p[j]] += delta;
          v[j] -= delta;
        } else {
          minv[j] -= delta;
        }
      }
      j0 = j1;
    } while (p[j0] != 0);
    do {
      const int j1 = way[j0];
      p[j0] = p[j1];
      j0 = j1;
    } while (j0);
  }
  double total = 0;
  for (int j = 1; j <= n; ++j) total += a[p[j] - 1][j - 1];
  return total;
}

float auction(const GlobImage& image, VtDArray<int>& assignment) {
  VtAuctionAssignment solver(GlobImage::kGlobs, GlobImage::kMarkers);
  assignment.setCount(GlobImage::kGlobs);
  return solver.solve(assignment, image.costs, image.candidates);
}

// Both methods must agree within rows · eps before either is timed.
bool agree(const GlobImage& image, benchmark::State& state) {
  VtDArray<int> assignment;
  const double a = auction(image, assignment), h = hungarian(image.square);
  state.counters["total"] = a;
  if (std::fabs(a - h) > 0.01 + 1e-6 * std::fabs(h)) {
    state.SkipWithError("auction and Hungarian totals differ");
    return false;
  }
  return true;
}

void BM_AuctionGlobs(benchmark::State& state) {
  const GlobImage image(float(state.range(0)));
  if (!agree(image, state)) return;
  VtDArray<int> assignment;
  for (auto _ : state) benchmark::DoNotOptimize(auction(image, assignment));
}
BENCHMARK(BM_AuctionGlobs)->Arg(20)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_HungarianGlobs(benchmark::State& state) {
  const GlobImage image(float(state.range(0)));
  if (!agree(image, state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(hungarian(image.square));
}
BENCHMARK(BM_HungarianGlobs)->Arg(20)->Arg(60)->Unit(benchmark::kMicrosecond);

// One coordinate of a noisy track of n frames, tolerance 10, the fixed ends
// and the fidelity weight of a camera-optimisation track.
void BM_ToleranceSmoothTrack(benchmark::State& state) {
  const int n = int(state.range(0));
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> noise(-25, 25);
  std::vector<double> x(n), y(n), values(n), slopes(n);
  std::vector<int> states(n), allowed(n, 1);
  for (int k = 0; k < n; ++k) {
    x[k] = k;
    y[k] = 100 * std::sin(k / 40.0) + noise(rng);
  }
  for (auto _ : state) {
    VtToleranceSmoother smoother(n);
    smoother.stopWhenLinear = 0;
    benchmark::DoNotOptimize(smoother.smooth(x.data(), y.data(), states.data(), allowed.data(), values.data(),
                                             10, 10.0 / (50.0 * 50.0), slopes.data(), 100, 20, 0, 2, 2));
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ToleranceSmoothTrack)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
