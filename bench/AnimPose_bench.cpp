// Posing and deforming an animation's model every frame, beside posing the
// tree and one plain 4x3 transform per vertex; and the model-space
// matrices of every body in one pass, beside a walk to the root per body.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagVertex.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"

namespace {

constexpr int kBodies = 60;
constexpr int kVerticesPerBody = 50000 / kBodies;
constexpr int kFlexEvery = 5;  // 10,000 flex vertices of 50,000

// A chain of 60 bodies under body 0, each turning about z by its own
// variable, with 833 vertices of which every fifth follows its parent by
// half.
struct Scene {
  VagGraphicModel model;
  VaLoadedMapping mapping;
  VaMotion motion;
  VagAnim anim;
  std::vector<std::vector<VtPoint>> rest;

  Scene() {
    VtFloatArray values;
    for (int id = 0; id <= kBodies; ++id) {
      auto* b = new VagBody;
      b->bodyId = id;
      if (id > 0) {
        b->parentBody = model.bodies[id - 1];
        b->storedParentId = id - 1;
        model.bodies[id - 1]->children.append(b);
        b->restLocal.setTranslation(VtPoint(0, 1, 0));
        mapping.addBodyMap(
            VaUnlockedBodyMap(id, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 0, 0, id}));
        values.append(0.01f * float(id));
      }
      model.bodies.append(b);
    }
    rest.resize(kBodies + 1);
    for (int id = 1; id <= kBodies; ++id) {
      VagBody* b = model.bodies[id];
      for (int i = 0; i < kVerticesPerBody; ++i) {
        auto* v = new VagVertex;
        v->x = float(i % 29) * 0.01f, v->y = float(i % 31) * 0.01f, v->z = float(i % 37) * 0.01f;
        if (i % kFlexEvery == 0) v->addEffect(new VagVertexFlexEffect(0.5f));
        b->vertices.append(v);
        rest[id].push_back(*v);
      }
      b->buildEffectVertexTable();
    }
    motion.appendFrame(VaFrame(1, values));
    anim.model = &model;
    anim.setMapping(&mapping);
    anim.setMotion(&motion);
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_PoseAndDeformAll(benchmark::State& state) {
  Scene& s = scene();
  const VaFrame* frame = s.motion.frame(1);
  for (auto _ : state) {
    s.anim.poseAndDeformAll(frame);
    benchmark::DoNotOptimize(s.model.bodies[kBodies]->vertices[0]->x);
  }
}
BENCHMARK(BM_PoseAndDeformAll)->Unit(benchmark::kMicrosecond);

// The floor: the same posing, and one 4x3 transform of every vertex by its
// body's pose.
void BM_PoseTreeAndPlainVertexLoop(benchmark::State& state) {
  Scene& s = scene();
  const VaFrame* frame = s.motion.frame(1);
  for (auto _ : state) {
    s.anim.poseBodyTree(s.model.bodies[0], frame);
    for (int id = 1; id <= kBodies; ++id) {
      VagBody* b = s.model.bodies[id];
      const VtCoordSystem& m = b->poseWorld;
      const std::vector<VtPoint>& r = s.rest[id];
      for (int i = 0; i < b->vertices.count(); ++i) {
        const VtPoint& p = r[i];
        VagVertex* v = b->vertices[i];
        v->x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
        v->y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
        v->z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
      }
    }
    benchmark::DoNotOptimize(s.model.bodies[kBodies]->vertices[0]->x);
  }
}
BENCHMARK(BM_PoseTreeAndPlainVertexLoop)->Unit(benchmark::kMicrosecond);

void BM_ModelSpaceMatricesOfEveryBody(benchmark::State& state) {
  Scene& s = scene();
  const VaFrame* frame = s.motion.frame(1);
  VtDArray<VtCoordSystem> matrices;
  VtDArray<bool> done;
  for (auto _ : state) {
    for (int i = 0; i < done.count(); ++i) done[i] = false;
    for (int id = 1; id <= kBodies; ++id)
      s.anim.modelSpaceMatricesAt(*s.model.bodies[id], frame, matrices, done);
    benchmark::DoNotOptimize(matrices[kBodies].m[3][0]);
  }
}
BENCHMARK(BM_ModelSpaceMatricesOfEveryBody)->Unit(benchmark::kMicrosecond);

void BM_BodyTransformAtPerBody(benchmark::State& state) {
  Scene& s = scene();
  const VaFrame* frame = s.motion.frame(1);
  VtCoordSystem out;
  for (auto _ : state) {
    for (int id = 1; id <= kBodies; ++id) {
      VagAnim::bodyTransformAt(out, frame, &s.mapping, *s.model.bodies[id]);
      benchmark::DoNotOptimize(out.m[3][0]);
    }
  }
}
BENCHMARK(BM_BodyTransformAtPerBody)->Unit(benchmark::kMicrosecond);

}  // namespace
