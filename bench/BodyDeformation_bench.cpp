// One frame of posing and deforming a model of 50 bodies, 20,000 triangles
// and 5,000 effect vertices, beside a plain loop applying one 4x3 transform
// to every effect vertex of the same data, for the ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"

namespace {

const int kBodies = 50;
const int kTrianglesPerBody = 400;
const int kEffectVerticesPerBody = 100;

// A chain of bodies, each a fan of triangles; the first vertices of each
// body carry a flex effect, every fourth of them a flex2 effect as well.
struct Model {
  Model() {
    auto* root = new VagBody;
    root->bodyId = 0;
    root->model = &model;
    model.bodies.append(root);
    for (int id = 1; id <= kBodies; ++id) {
      auto* b = new VagBody;
      b->bodyId = id;
      b->parentBody = model.bodies[id - 1];
      model.bodies[id - 1]->children.append(b);
      b->restLocal.postTranslate(0, 1, 0);
      b->drawMatrix = b->restLocal;
      model.bodies.append(b);
      for (int t = 0; t < kTrianglesPerBody + 2; ++t) {
        auto* v = new VagVertex;
        v->x = std::cos(0.01f * float(t));
        v->y = 0.002f * float(t);
        v->z = std::sin(0.01f * float(t));
        v->normal = VtPoint(v->x, 0, v->z);
        if (t < kEffectVerticesPerBody) {
          v->addEffect(new VagVertexFlexEffect(0.5f));
          if (t % 4 == 0 && id > 1) v->addEffect(new VagVertexFlex2Effect(0.25f, id - 1));
        }
        b->vertices.append(v);
      }
      for (int t = 0; t < kTrianglesPerBody; ++t) {
        auto* p = new VagPolygon;
        p->setVertices(VtDArray<VagVertex*>{b->vertices[0], b->vertices[t + 1], b->vertices[t + 2]});
        b->addElement(p);
      }
      b->buildEffectVertexTable();
    }
    model.bodies[0]->updateRestWorld();
  }

  void frame(float angle) {
    VtCoordSystem pose;
    pose.rotateZ(angle);
    model.bodies[0]->setPoseMatrix(VtCoordSystem::identity);
    for (int id = 1; id <= kBodies; ++id) model.bodies[id]->setPoseMatrix(pose);
    for (int id = 1; id <= kBodies; ++id) model.bodies[id]->deformAllVertices(&pose);
  }

  VagGraphicModel model;
};

void BM_PoseAndDeformFrame(benchmark::State& state) {
  Model m;
  float angle = 0;
  for (auto _ : state) {
    m.frame(angle += 0.01f);
    benchmark::DoNotOptimize(m.model.bodies[kBodies]->vertices[0]->x);
  }
  state.SetItemsProcessed(state.iterations() * kBodies * kEffectVerticesPerBody);
}
BENCHMARK(BM_PoseAndDeformFrame);

// The floor: every effect vertex of the same model through one 4x3
// transform, from its rest position.
void BM_PlainTransformOfEffectVertices(benchmark::State& state) {
  Model m;
  float angle = 0;
  for (auto _ : state) {
    VtCoordSystem t;
    t.rotateZ(angle += 0.01f);
    for (int id = 1; id <= kBodies; ++id)
      for (VagBody_EffectVertex& e : m.model.bodies[id]->effectVertices) {
        const float* p = e.restPosition;
        VagVertex& v = *e.vertex;
        v.x = p[0] * t.m[0][0] + p[1] * t.m[1][0] + p[2] * t.m[2][0] + t.m[3][0];
        v.y = p[0] * t.m[0][1] + p[1] * t.m[1][1] + p[2] * t.m[2][1] + t.m[3][1];
        v.z = p[0] * t.m[0][2] + p[1] * t.m[1][2] + p[2] * t.m[2][2] + t.m[3][2];
      }
    benchmark::DoNotOptimize(m.model.bodies[kBodies]->vertices[0]->x);
  }
  state.SetItemsProcessed(state.iterations() * kBodies * kEffectVerticesPerBody);
}
BENCHMARK(BM_PlainTransformOfEffectVertices);

}  // namespace
