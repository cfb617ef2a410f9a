// Opening an animation with a scaling: a 40-body model of 200,000 vertices,
// a tenth of them with flex or flex2 effects, against a plain loop that
// multiplies every vertex by its body's scaling transform.
#include <benchmark/benchmark.h>

#include <random>

#include "model/VaGraphicModelData.h"
#include "motion/VaGraphicScaling.h"

namespace {

// Builds one chain of 40 scaled bodies carrying 2,000 polygons, then times two ways of scaling the
// vertices. Both benchmarks share a setup that is built once; each iteration scales a fresh copy
// of its model, made while the timer is paused, so no iteration starts from vertices already
// scaled. The plain loop takes its transforms from the same body scalings.
const int kBodies = 40;
const int kVertices = 200000;

struct ScalingSetup {
  VaGraphicModelData model;
  VaGraphicScaling scaling;
  ScalingSetup() {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-1, 1);
    model.createBody(0, -1, "world", VtCoordSystem());
    for (int i = 1; i <= kBodies; ++i) {
      VtCoordSystem cs;
      cs.m[3][1] = 1;
      model.createBody(i, i == 1 ? 0 : i - 1, "b", cs);
      VaBodyScaling s(i, 0);
      s.scale = VtPoint(1.1f, 0.9f, 1.0f);
      s.otoCorrection = VtPoint(0, 1.05f, 0);
      scaling.addBodyScaling(s);
    }
    scaling.numScalings = kBodies;
    const int perPolygon = 100;
    for (int p = 0; p < kVertices / perPolygon; ++p) {
      VaPolygon polygon;
      // Polygons go round the bodies in turn, so each of the 40 bodies gets 50 of them, or 5,000
      // vertices.
      polygon.bodyId = 1 + p % kBodies;
      for (int k = 0; k < perPolygon; ++k) {
        VaVertex v(coordinate(random), coordinate(random), coordinate(random));
        // Ten of the 100 vertices get an effect, flex at k = 0, 20, 40 and so on, flex2 at k = 10,
        // 30, 50 and so on. The flex2 body lies three further round the cycle: polygon 38 is on
        // body 39 and names body 2.
        if (k % 10 == 0) {
          if (k % 20 == 0)
            v.addEffect(new VaVertexFlexEffect(0.5f));
          else
            v.addEffect(new VaVertexFlex2Effect(0.3f, 1 + (p + 3) % kBodies));
        }
        polygon.vertices.append(v);
      }
      model.addPolygon(polygon.bodyId, polygon);
    }
  }
};

ScalingSetup& setup() {
  static ScalingSetup* s = new ScalingSetup;
  return *s;
}

void BM_ApplyScaling(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    VaGraphicModelData copy(setup().model);
    state.ResumeTiming();
    copy.applyScaling(setup().scaling);
    benchmark::DoNotOptimize(copy.polygons.count());
  }
}
BENCHMARK(BM_ApplyScaling)->Unit(benchmark::kMillisecond);

// Every vertex times its body's scaling transform, nothing else.
void BM_PlainScalingLoop(benchmark::State& state) {
  // Indexed by body id; polygons use ids from 1, so slot 0 is not read.
  VtDArray<VtCoordSystem> transforms(kBodies + 1);
  for (int i = 1; i <= kBodies; ++i) setup().scaling.bodyScaling(i)->transform(transforms[i]);
  for (auto _ : state) {
    state.PauseTiming();
    VaGraphicModelData copy(setup().model);
    state.ResumeTiming();
    for (VaPolygon* p : copy.polygons)
      for (VaVertex& v : p->vertices) v *= transforms[p->bodyId];
    benchmark::DoNotOptimize(copy.polygons.count());
  }
}
BENCHMARK(BM_PlainScalingLoop)->Unit(benchmark::kMillisecond);

}  // namespace
