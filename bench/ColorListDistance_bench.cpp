// The colour-match table of glob finding: a 64 x 64 x 64 grid filled with
// the colour-list distance against 500 colours, beside a plain loop over the
// same colours unpacked once into three int arrays (the same sums and the
// same minimum).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "windows/VtColorListDistance.h"

namespace {

constexpr int kGrid = 64;
constexpr int kColors = 500;

const VtDArray<unsigned long>& colors() {
  static const VtDArray<unsigned long> list = [] {
    VtDArray<unsigned long> l;
    unsigned seed = 12345;
    for (int i = 0; i < kColors; ++i) {
      seed = seed * 1103515245u + 12345u;
      l.append((seed & 0xFFFFFF00u) | 0xFFu);
    }
    return l;
  }();
  return list;
}

// Grid point i stands for the colour value i * 255 / 63.
int level(int i) { return i * 255 / (kGrid - 1); }

void BM_ColorTableWithListDistance(benchmark::State& state) {
  const VtDArray<unsigned long>& list = colors();
  std::vector<int> table(size_t(kGrid) * kGrid * kGrid);
  for (auto _ : state) {
    size_t k = 0;
    for (int r = 0; r < kGrid; ++r)
      for (int g = 0; g < kGrid; ++g)
        for (int b = 0; b < kGrid; ++b) table[k++] = VtColorListDistance(level(r), level(g), level(b), list);
    benchmark::DoNotOptimize(table.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(table.size()) * kColors);
}

void BM_ColorTablePlainUnpackedLoop(benchmark::State& state) {
  const VtDArray<unsigned long>& list = colors();
  std::vector<int> reds, greens, blues;
  for (unsigned long c : list) {
    reds.push_back(int((c >> 24) & 0xff));
    greens.push_back(int((c >> 16) & 0xff));
    blues.push_back(int((c >> 8) & 0xff));
  }
  const int n = int(reds.size());
  std::vector<int> table(size_t(kGrid) * kGrid * kGrid);
  for (auto _ : state) {
    size_t k = 0;
    for (int r = 0; r < kGrid; ++r)
      for (int g = 0; g < kGrid; ++g)
        for (int b = 0; b < kGrid; ++b) {
          const int red = level(r), green = level(g), blue = level(b);
          int best = 65025;
          for (int i = 0; i < n; ++i) {
            const int dr = reds[size_t(i)] - red, dg = greens[size_t(i)] - green,
                      db = blues[size_t(i)] - blue;
            const int d = dr * dr + dg * dg + db * db;
            if (d < best) best = d;
          }
          table[k++] = best;
        }
    benchmark::DoNotOptimize(table.data());
  }
  // The same table as the distance gives.
  size_t k = 0;
  for (int r = 0; r < kGrid; ++r)
    for (int g = 0; g < kGrid; ++g)
      for (int b = 0; b < kGrid; ++b)
        if (table[k++] != VtColorListDistance(level(r), level(g), level(b), list)) std::abort();
  state.SetItemsProcessed(state.iterations() * int64_t(table.size()) * kColors);
}

}  // namespace

BENCHMARK(BM_ColorTableWithListDistance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorTablePlainUnpackedLoop)->Unit(benchmark::kMillisecond);
