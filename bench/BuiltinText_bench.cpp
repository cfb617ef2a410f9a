// Work a user waits for when a view first needs a font or a flip book
// loads a sequence: decoding a built-in font into memory, and finding the
// numbered frames of a folder.
#include <benchmark/benchmark.h>

#include <string>

#include "testsupport/TempDir.h"
#include "toolkit/VtBuiltinText.h"
#include "toolkit/VtByteBuffer.h"
#include "toolkit/VtFrameFiles.h"

namespace {

void BM_DecodeBuiltinFont(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    VtByteBuffer buffer;
    VtStr name;
    VtDecodeBuiltinText(VtBuiltinFontText(VT_FONT_REGULAR, false), buffer, name);
    bytes = buffer.size();
    benchmark::DoNotOptimize(buffer.start);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_DecodeBuiltinFont)->Unit(benchmark::kMicrosecond);

void BM_FindFrameFiles(benchmark::State& state) {
  pvtest::TempDir dir;
  const int frames = int(state.range(0));
  for (int i = 1; i <= frames; ++i) dir.write("shot." + std::to_string(i) + ".jpg", "");
  dir.write("notes.txt", "");
  for (auto _ : state) {
    VtDArray<VtStr> names;
    VtDArray<int> numbers;
    benchmark::DoNotOptimize(VtFindFrameFiles(dir.path().c_str(), "shot.#.jpg", -1, -1, 1, &names, &numbers));
  }
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_FindFrameFiles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
