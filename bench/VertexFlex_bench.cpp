// Tolerance flexing runs over a whole model at once: 10k and 100k vertices
// over 2k bodies, and at 10k a naive all-pairs search that makes the same
// effects, for the ratio.
#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <vector>

#include "model/VaGraphicModelData.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// 2000 bodies in a chain, each a run of triangles along x whose last vertex
// lies where the next body's first vertex lies.
void buildModel(VaGraphicModelData& m, int vertices) {
  const int bodies = 2000;
  const int perBody = (vertices / bodies + 1) / 3 * 3;  // whole triangles, nearest count
  m.addReferenceSystemZero();
  for (int b = 1; b <= bodies; ++b) {
    m.createBody(b, b - 1, ("b" + std::to_string(b)).c_str(), VtCoordSystem());
    VaPolygon p;
    p.bodyId = b;
    const float step = 1.0f / float(perBody - 1);
    for (int t = 0; t < perBody / 3; ++t) {
      VtDArray<VaVertex> v(3);
      for (int k = 0; k < 3; ++k) {
        const int i = 3 * t + k;
        v[k] = VaVertex(float(b) + float(i) * step, float(k) * 0.01f, 0);
      }
      p.setVertices(v);
      m.addPolygon(b, p);
    }
  }
}

void BM_FlexVertices(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    VaGraphicModelData m;
    buildModel(m, int(state.range(0)));
    state.counters["vertices"] = m.numVertices();
    state.ResumeTiming();
    VaFlexVertices(m, m.bodies[0], {}, 0.001f);
    benchmark::DoNotOptimize(m.polygons.items());
  }
  VtGlobalExceptionHandler().clear();
}
BENCHMARK(BM_FlexVertices)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every pair of vertices of different bodies compared; coincident ones
// flex toward each other's bodies with 1 / (bodies at the place).
void naiveFlex(VaGraphicModelData& m, float tol) {
  struct R {
    VaVertex* v;
    int body;
  };
  std::vector<R> all;
  for (VaPolygon* p : m.polygons)
    for (VaVertex& v : p->vertices) all.push_back({&v, p->bodyId});
  std::vector<std::set<int>> near(all.size());
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      if (all[i].body == all[j].body) continue;
      const VtPoint d = *all[i].v - *all[j].v;
      if (d.dot(d) <= tol * tol) {
        near[i].insert(all[j].body);
        near[j].insert(all[i].body);
      }
    }
  for (size_t i = 0; i < all.size(); ++i) {
    if (near[i].empty()) continue;
    const float w = 1.0f / float(near[i].size() + 1);
    all[i].v->effects.clear();
    const VaBody* b = m.bodies[all[i].body];
    for (int other : near[i]) all[i].v->addFlexToBody(other, b->parent() ? b->parent()->id() : -1, w);
  }
}

void BM_NaiveAllPairsFlex(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    VaGraphicModelData m;
    buildModel(m, int(state.range(0)));
    state.ResumeTiming();
    naiveFlex(m, 0.001f);
    benchmark::DoNotOptimize(m.polygons.items());
  }
}
BENCHMARK(BM_NaiveAllPairsFlex)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
