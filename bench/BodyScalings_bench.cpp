// Setting body scalings on a drawable model when an animation with a
// scaling opens, or when AMC asf-scale sections change: a 60-body model of
// 100,000 vertices, a tenth of them with flex or flex2 effects. Read beside
// VaGraphicModelData::applyScaling of the same model data and scaling, the
// work the model-data road does for the same result; the drawable road also
// keeps the unscaled shape for the undo and rebuilds the render data.
#include <benchmark/benchmark.h>

#include <random>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "model/VaGraphicModelData.h"
#include "motion/VaGraphicScaling.h"

namespace {

const int kBodies = 60;
const int kVertices = 100000;
const int kPerPolygon = 10;

struct Setup {
  VaGraphicModelData data;
  VaGraphicScaling scaling;
  VagGraphicModel model;
  Setup() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1, 1);
    data.addReferenceSystemZero();
    for (int i = 1; i <= kBodies; ++i) {
      VtCoordSystem cs;
      cs.m[3][1] = 1;
      data.createBody(i, i == 1 ? 0 : i - 1, ("b" + std::to_string(i)).c_str(), cs);
      VaBodyScaling s(i, 0);
      s.scale = VtPoint(1.1f, 0.9f, 1.0f);
      s.otoCorrection = VtPoint(0, 1.05f, 0);
      scaling.addBodyScaling(s);
    }
    scaling.numScalings = kBodies;
    for (int p = 0; p < kVertices / kPerPolygon; ++p) {
      VaPolygon polygon;
      polygon.bodyId = 1 + p % kBodies;
      for (int k = 0; k < kPerPolygon; ++k) {
        VaVertex v(coordinate(random), coordinate(random), coordinate(random));
        if (k == 0) v.addEffect(new VaVertexFlexEffect(0.5f));
        if (k == 5) v.addEffect(new VaVertexFlex2Effect(0.3f, 1 + (p + 3) % kBodies));
        polygon.vertices.append(v);
      }
      data.addPolygon(polygon.bodyId, polygon);
    }
    model.buildFromModelData(data);
  }
};

Setup& setup() {
  static Setup* s = new Setup;
  return *s;
}

void BM_SetBodyScalings(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    state.PauseTiming();
    s.model.clearBodyScalings();
    state.ResumeTiming();
    s.model.setBodyScalings(s.scaling);
  }
  s.model.clearBodyScalings();
  int vertices = 0;
  for (const VagBody* b : s.model.bodies)
    if (b) vertices += b->vertices.count();
  state.counters["vertices"] = vertices;
}
BENCHMARK(BM_SetBodyScalings)->Unit(benchmark::kMillisecond);

void BM_ModelDataApplyScalingSameModel(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    state.PauseTiming();
    VaGraphicModelData copy(s.data);
    state.ResumeTiming();
    copy.applyScaling(s.scaling);
    benchmark::DoNotOptimize(copy.polygons.count());
  }
}
BENCHMARK(BM_ModelDataApplyScalingSameModel)->Unit(benchmark::kMillisecond);

}  // namespace
