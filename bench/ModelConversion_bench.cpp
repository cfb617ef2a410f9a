// Opening a version-2 model converts its description into graphic model
// data, and saving one converts back; both are measured beside a deep copy
// of the same model, the cheapest thing that touches every vertex.
#include <benchmark/benchmark.h>

#include "model/VaGraphicModelData.h"
#include "model/description/VaModelDescription.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// 20 bodies of a 100 x 100 vertex grid each: 200k vertices, 392k triangles.
const VaGraphicModelData& bigModel() {
  // Built on first use and kept for the whole run. Each benchmark fetches its input before its
  // loop, so this work is never timed.
  static VaGraphicModelData* model = [] {
    auto* m = new VaGraphicModelData;
    m->addReferenceSystemZero();
    VaMaterial skin;
    skin.id = 1;
    skin.name = "skin";
    skin.setAttribute(VaMatDiffuseAttr(0.8f, 0.6f, 0.5f));
    m->addMaterial(skin);
    const int n = 100;
    for (int b = 1; b <= 20; ++b) {
      m->createBody(b, b - 1, ("body " + std::to_string(b)).c_str(), VtCoordSystem());
      VaPolygon p;
      p.bodyId = b;
      p.materialId = 1;
      auto at = [b](int i, int j) {
        VaVertex v{float(i), float(j), float(b)};
        // Gives the vertices of one grid edge an effect object of their own, so that copies and
        // conversions meet vertices with more than coordinates. The edge fills 297 triangle
        // corners in each body, 5,940 in all.
        if (i == 0) v.addEffect(new VaVertexFlexEffect(0.5f));
        return v;
      };
      for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
          // Each grid cell becomes two triangles sharing the diagonal from (i, j) to (i + 1, j +
          // 1), so 99 * 99 * 2 * 20 = 392,040 polygons. Corners are passed by value, and an inner
          // grid point is repeated in six triangles.
          p.setVertices(VtDArray<VaVertex>{at(i, j), at(i + 1, j), at(i + 1, j + 1)});
          m->addPolygon(b, p);
          p.setVertices(VtDArray<VaVertex>{at(i, j), at(i + 1, j + 1), at(i, j + 1)});
          m->addPolygon(b, p);
        }
    }
    return m;
  }();
  return *model;
}

const VaModelDescription& bigDescription() {
  static VaModelDescription* d = [] {
    auto* out = new VaModelDescription;
    // The same call, with the same flag, that BM_FromGraphicModel times; here it only prepares the
    // input of BM_ToGraphicModel.
    out->fromGraphicModel(bigModel(), true);
    return out;
  }();
  return *d;
}

void BM_ModelAssign(benchmark::State& state) {
  const VaGraphicModelData& source = bigModel();
  for (auto _ : state) {
    // A new target on every pass, destroyed inside the timing; the two conversions do likewise, so
    // the three times compare.
    VaGraphicModelData copy;
    copy = source;
    benchmark::DoNotOptimize(copy.polygons.items());
  }
}
BENCHMARK(BM_ModelAssign)->Unit(benchmark::kMillisecond);

void BM_ToGraphicModel(benchmark::State& state) {
  const VaModelDescription& d = bigDescription();
  for (auto _ : state) {
    VaGraphicModelData m;
    d.toGraphicModel(m);
    benchmark::DoNotOptimize(m.polygons.items());
  }
  // Drops whatever the conversions left in the global handler, so that nothing carries over into
  // the next benchmark.
  VtGlobalExceptionHandler().clear();
}
BENCHMARK(BM_ToGraphicModel)->Unit(benchmark::kMillisecond);

void BM_FromGraphicModel(benchmark::State& state) {
  const VaGraphicModelData& m = bigModel();
  for (auto _ : state) {
    VaModelDescription d;
    d.fromGraphicModel(m, true);
    benchmark::DoNotOptimize(d.vertices.items());
  }
}
BENCHMARK(BM_FromGraphicModel)->Unit(benchmark::kMillisecond);

}  // namespace
