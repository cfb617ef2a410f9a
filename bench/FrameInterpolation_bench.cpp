// A cross-fade frame: VaFrame::interpolate over a 100-body mapping with three
// driven rotations per body (a 60 Hz frame period is 16,667 us).
#include <benchmark/benchmark.h>

#include <random>

#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"

namespace {

const int kBodies = 100;

void BM_CrossFadeFrame(benchmark::State& state) {
  VaLoadedMapping mapping;
  for (int b = 1; b <= kBodies; ++b) {
    const int base = 3 * (b - 1);
    mapping.addBodyMap(VaUnlockedBodyMap(b, VtIntArray{1, 2, 3, 4, 5, 6},
                                         VtIntArray{0, 0, 0, base + 1, base + 2, base + 3}));
  }
  std::mt19937 random(9);
  std::uniform_real_distribution<float> angle(-3, 3);
  VaFrame a(1, 3 * kBodies), b(2, 3 * kBodies);
  for (int k = 0; k < 3 * kBodies; ++k) {
    a.values[k] = angle(random);
    b.values[k] = angle(random);
  }
  VaFrame out(a);
  for (auto _ : state) {
    out.interpolate(a, b, mapping, 0, 0.37f);
    benchmark::DoNotOptimize(out.values.items());
  }
}
BENCHMARK(BM_CrossFadeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
