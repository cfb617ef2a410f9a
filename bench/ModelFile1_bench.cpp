// The 3-D view reads the project's model as a version-1 file: a 200k-vertex
// model, plain and gzipped, beside a bare strtof tokenizer over the same
// bytes (the floor of any reader of this text).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/NumberScan.h"
#include "bench/RemoveAtExit.h"
#include "model/VaGraphicModelData.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// 20 bodies of a 100 x 100 grid: 200k distinct vertices in 392k triangles,
// saved once as plain and gzipped version-1 files.
struct Files {
  pvtest::TempDir dir;
  std::string plain, gz, text;
  Files() {
    VaGraphicModelData m;
    m.addReferenceSystemZero();
    VaMaterial skin;
    skin.id = 1;
    skin.name = "skin";
    m.addMaterial(skin);
    const int n = 100;
    for (int b = 1; b <= 20; ++b) {
      m.createBody(b, b - 1, ("body" + std::to_string(b)).c_str(), VtCoordSystem());
      VaPolygon p;
      p.bodyId = b;
      p.materialId = 1;
      auto at = [b](int i, int j) { return VaVertex{float(i) * 0.5f, float(j) * 0.25f, float(b)}; };
      for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
          p.setVertices(VtDArray<VaVertex>{at(i, j), at(i + 1, j), at(i + 1, j + 1)});
          m.addPolygon(b, p);
          p.setVertices(VtDArray<VaVertex>{at(i, j), at(i + 1, j + 1), at(i, j + 1)});
          m.addPolygon(b, p);
        }
    }
    plain = dir.file("model.vgm");
    gz = dir.file("model_gz.vgm.gz");
    m.writeFile(plain.c_str());
    m.writeFile(gz.c_str());
    text = pvtest::TempDir::read(plain);
  }
};

Files& files() {
  static Files* f = pvbench::madeForTheRun<Files>();
  return *f;
}

void readModel(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    VaGraphicModelData m;
    if (!m.readFile(path.c_str())) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(m.polygons.items());
  }
  VtGlobalExceptionHandler().clear();
  state.SetBytesProcessed(int64_t(state.iterations() * files().text.size()));
}

void BM_ReadVersion1Model(benchmark::State& state) { readModel(state, files().plain); }
BENCHMARK(BM_ReadVersion1Model)->Unit(benchmark::kMillisecond);

void BM_ReadVersion1ModelGz(benchmark::State& state) { readModel(state, files().gz); }
BENCHMARK(BM_ReadVersion1ModelGz)->Unit(benchmark::kMillisecond);

void BM_StrtofTokenizeVersion1Text(benchmark::State& state) {
  const std::string& text = files().text;
  for (auto _ : state) benchmark::DoNotOptimize(VbSumOfNumbersAtDigits(text, std::strtof));
  state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_StrtofTokenizeVersion1Text)->Unit(benchmark::kMillisecond);

}  // namespace
