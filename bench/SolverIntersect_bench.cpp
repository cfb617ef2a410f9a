// Least-squares points of 2, 3, 4 and 8 camera rays: the solver's closed
// forms beside the same weighted point from the toolkit's float SVD
// (pseudo-inverse of the stacked rows √w·(I − ddᵀ)). One iteration is a
// batch of 1000 ray sets; the SVD run reports the largest distance between
// the two points as "maxDistance".
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "solver/VpIntersect.h"
#include "toolkit/math/VtSVD.h"

namespace {

const int kBatch = 1000;

std::vector<VpImage_t> raySets(int n) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1, 1), w(0.5, 2);
  std::vector<VpImage_t> rays(size_t(kBatch) * n);
  for (int b = 0; b < kBatch; ++b) {
    VpPosVector target(u(rng), u(rng), u(rng));
    for (int i = 0; i < n; ++i) {
      VpPosVector eye(6 * std::cos(i * 0.9), 6 * std::sin(i * 0.9), 2 * u(rng));
      // Aim a little off the target, as measured rays do.
      VpPosVector d = target + VpPosVector(u(rng), u(rng), u(rng)) * 0.003 - eye;
      d.normalize();
      rays[size_t(b) * n + i] = VpImage_t(w(rng), eye, d);
    }
  }
  return rays;
}

VpPosVector solverPoint(const VpImage_t* r, int n) {
  VpPosVector p;
  switch (n) {
    case 2:
      VpIntersect2(p, r[0], r[1]);
      break;
    case 3:
      VpIntersect3(p, r[0], r[1], r[2]);
      break;
    case 4:
      VpIntersect4(p, r[0], r[1], r[2], r[3]);
      break;
    default:
      VpIntersectN(p, r, n);
  }
  return p;
}

VpPosVector svdPoint(const VpImage_t* r, int n) {
  VtFloatMatrix a(uint64_t(3 * n), 3);
  std::vector<double> rhs(size_t(3 * n));
  for (int i = 0; i < n; ++i) {
    const VpPosVector& d = r[i].direction;
    double s = std::sqrt(r[i].weight);
    for (int row = 0; row < 3; ++row) {
      double acc = 0;
      for (int col = 0; col < 3; ++col) {
        double m = s * ((row == col ? 1.0 : 0.0) - d[row] * d[col]);
        a.at(uint64_t(3 * i + row), uint64_t(col)) = float(m);
        acc += m * r[i].origin[col];
      }
      rhs[size_t(3 * i + row)] = acc;
    }
  }
  VtSVD svd(a, true, true, true);
  VtFloatMatrix pinv = svd.pseudoInverse(true);
  VpPosVector p(0, 0, 0);
  for (int row = 0; row < 3; ++row)
    for (int k = 0; k < 3 * n; ++k) p[row] += pinv.at(uint64_t(row), uint64_t(k)) * rhs[size_t(k)];
  return p;
}

void BM_SolverIntersect(benchmark::State& state) {
  int n = int(state.range(0));
  std::vector<VpImage_t> rays = raySets(n);
  for (auto _ : state)
    for (int b = 0; b < kBatch; ++b) benchmark::DoNotOptimize(solverPoint(&rays[size_t(b) * n], n));
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SolverIntersect)->Arg(2)->Arg(3)->Arg(4)->Arg(8);

void BM_SolverIntersectSvd(benchmark::State& state) {
  int n = int(state.range(0));
  std::vector<VpImage_t> rays = raySets(n);
  double worst = 0;
  for (int b = 0; b < kBatch; ++b) {
    VpPosVector d = solverPoint(&rays[size_t(b) * n], n) - svdPoint(&rays[size_t(b) * n], n);
    worst = std::max(worst, std::sqrt(VpDot(d, d)));
  }
  for (auto _ : state)
    for (int b = 0; b < kBatch; ++b) benchmark::DoNotOptimize(svdPoint(&rays[size_t(b) * n], n));
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["maxDistance"] = worst;
}
BENCHMARK(BM_SolverIntersectSvd)->Arg(2)->Arg(3)->Arg(4)->Arg(8);

}  // namespace
