// Opening a version-2 model parses its whole text; measured beside a bare
// strtod scan of the same numbers, at two sizes to show the cost is linear.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "bench/NumberScan.h"
#include "model/description/VaModelDescription.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// A grid of side n: n*n vertices and 2(n-1)^2 triangles; n = 447 gives
// 200k vertices and 397k polygons.
const std::string& gridFile(int n) {
  static std::map<int, std::string> files;
  std::string& text = files[n];
  if (!text.empty()) return text;
  std::ostringstream out;
  out << "Vyr Graphic Model File\nv2.00\n"
      << "BODY {\n  NAME: grid\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  "
         "}\n"
      << "  PARENT_NAME: GLOBAL\n}\nMATERIAL {\n  NAME: skin\n  DIFFUSE: 0.8 0.6 0.5\n}\n"
      << "VERTICES {\n  NAME: grid_vertices\n  COORDINATES {\n";
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      out << "    " << i * 0.125 << ' ' << j * 0.25 << ' ' << (i + j) * 0.0625 << '\n';
  out << "  }\n}\nGEOMETRY {\n  BODY: grid\n  VERTICES: grid_vertices\n  MATERIAL_GROUP {\n    MATERIAL: "
         "skin\n"
      << "    POLYGONS {\n";
  for (int i = 0; i + 1 < n; ++i)
    for (int j = 0; j + 1 < n; ++j) {
      const int a = i * n + j + 1, b = a + n;
      out << "      " << a << ' ' << b << ' ' << b + 1 << '\n'
          << "      " << a << ' ' << b + 1 << ' ' << a + 1 << '\n';
    }
  out << "    }\n  }\n}\n";
  text = out.str();
  return text;
}

void BM_ReadVersion2Model(benchmark::State& state) {
  const std::string& text = gridFile(int(state.range(0)));
  for (auto _ : state) {
    std::istringstream in(text);
    VaModelDescription d;
    if (!d.readWithHeader(in, VtStr(), false)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(d.vertices.items());
  }
  VtGlobalExceptionHandler().clear();
  state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadVersion2Model)->Arg(224)->Arg(447)->Unit(benchmark::kMillisecond);

// Every number of the same text through strtod, the floor of any reader.
void BM_StrtodScanVersion2Text(benchmark::State& state) {
  const std::string& text = gridFile(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(VbSumOfNumbersAtDigits(text, std::strtod));
  state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_StrtodScanVersion2Text)->Arg(224)->Arg(447)->Unit(benchmark::kMillisecond);

}  // namespace
