// Marker path export of a long take: 40 markers x 10,000 frames written to
// and read back from the Tovera marker file's text, against a plain
// snprintf of the same numbers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "problem/VhMarkerDef.h"
#include "problem/VhToveraMarkerFile.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtSStream.h"

namespace {

const int kMarkers = 40;
const int kFrames = 10000;

// Appends to d, so d must start empty to end with exactly kMarkers paths. Frames run from 1 to
// kFrames inclusive, matching firstFrame and lastFrame. With m = 2, frame 3 is at (0.75, 102,
// -1.5).
void fill(VtMDData& d) {
  for (int m = 0; m < kMarkers; ++m) {
    VtMDUnboundPath path;
    path.name = "marker";
    path.firstFrame = 1;
    path.lastFrame = kFrames;
    for (int f = 1; f <= kFrames; ++f) path.addPosition(f, 0.25f * f, 100.0f + m, -0.5f * f);
    d.unboundPaths.append(path);
  }
}

// The text is made once, on the first call. BM_ReadMarkerPaths calls this before its timing loop,
// which keeps the writing out of the read time.
const std::string& fileText() {
  static const std::string text = [] {
    VtMDData d;
    fill(d);
    std::ostringstream out;
    d.write(out);
    return out.str();
  }();
  return text;
}

void BM_WriteMarkerPaths(benchmark::State& state) {
  VtMDData d;
  fill(d);
  for (auto _ : state) {
    std::ostringstream out;
    d.write(out);
    benchmark::DoNotOptimize(out.str().size());
  }
  // iterations() is 64 bits wide and comes first, so the product is not formed in int.
  state.SetItemsProcessed(state.iterations() * kMarkers * kFrames);
}
BENCHMARK(BM_WriteMarkerPaths)->Unit(benchmark::kMillisecond);

void BM_ReadMarkerPaths(benchmark::State& state) {
  const std::string& text = fileText();
  for (auto _ : state) {
    // The handler is global, so it is cleared to keep anything one read records from carrying into
    // the next.
    VtGlobalExceptionHandler().clear();
    VtMDData d;
    VtISStream in(text.c_str());
    d.read(in);
    benchmark::DoNotOptimize(d.unboundPaths.count());
  }
  state.SetItemsProcessed(state.iterations() * kMarkers * kFrames);
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_ReadMarkerPaths)->Unit(benchmark::kMillisecond);

// The floor: formatting the same position lines into one string.
void BM_FormatPositionsOnly(benchmark::State& state) {
  for (auto _ : state) {
    std::string out;
    char line[128];
    for (int m = 0; m < kMarkers; ++m)
      for (int f = 1; f <= kFrames; ++f) {
        // The longest line, at frame 10,000, is 46 characters, well under 128. This matters
        // because snprintf returns the untruncated length: after a cut line the append would read
        // past the buffer.
        int n = std::snprintf(line, sizeof line, "    %d %.6f %.6f %.6f\n", f, double(0.25f * f),
                              double(100.0f + m), double(-0.5f * f));
        out.append(line, size_t(n));
      }
    benchmark::DoNotOptimize(out.size());
  }
  state.SetItemsProcessed(state.iterations() * kMarkers * kFrames);
}
BENCHMARK(BM_FormatPositionsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
