// One frame of a model of 50 bodies and 20,000 triangles (posing, deforming
// 5,000 effect vertices, the opaque and transparent passes) in a 640x480
// pbuffer, beside a bare glDrawArrays of the same triangles from one array;
// and one pick pass of that frame beside one ordinary draw.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "graphics/VgGL.h"
#include "graphics/VgxContext.h"
#include "scene/VagPickContext.h"
#include "bench/FanChain.h"

namespace {

// Times a posed, deformed frame, a plain array draw and a pick pass over the same fan chain. The
// benchmarks share one surface, made on first use, and each builds its own Model, whose frame()
// walks the body tree from body 0 once per pass and poses bodies through the showSkin hook. The
// array benchmark instead flattens the model's triangles before its timing loop. Each timed
// iteration ends in glFinish, so the figures cover the finished GL work and not just the queuing
// of commands.
const int kW = 640, kH = 480;
const int kBodies = 50, kTriangles = 400, kEffectVertices = 100;

using Surface = pvbench::GLSurface;

Surface& surface() {
  static Surface s(kW, kH, pvbench::OrthoBox{-30, 30, -5, 55, -100, 100});
  // The y range of -5 to 55 takes in the whole chain, since body 50 has its origin at height 50.
  return s;
}

// Runs as the context's preDraw hook, with data pointing at the Model's pose. The same matrix goes
// back through pose and onto the current GL matrix, so the two agree.
bool showSkin(VagBody* body, VagBodyDrawContext*, VtCoordSystem& pose, void* data) {
  body->showSkin = true;
  pose = *static_cast<const VtCoordSystem*>(data);
  VgMultMatrix(pose.data());
  return true;
}

// A chain of bodies, each a fan of triangles whose outer vertices near the
// start carry a flex effect.
struct Model {
  Model() {
    material = VagPrimaryMaterial(0);
    pvbench::buildFanChain(model, kBodies, kTriangles, [&](int) { return material; },
                           [](VagVertex* v, int t) {
                             // Vertex 0 gets no effect; t from 1 to 100 gives 100 per body, 5,000
                             // over 50 bodies.
                             if (t >= 1 && t <= kEffectVertices) v->addEffect(new VagVertexFlexEffect(0.5f));
                           });
  }
  ~Model() {
    // The bodies were built with this material, so they go before it.
    model.bodies.deleteAll();
    delete material;
  }
  void frame(float angle) {
    // Starting from a fresh matrix makes angle absolute: a call with 0.03 turns by 0.03, whatever
    // the frame before did.
    pose = VtCoordSystem();
    pose.rotateY(angle);
    VagBodyDrawContext context;
    context.preDraw = showSkin;
    context.preDrawData = &pose;
    model.bodies[0]->drawTree(&context, true);
    context.transparentPass = true;
    model.bodies[0]->drawTree(&context, true);
  }
  VagGraphicModel model;
  VagMaterial* material = nullptr;
  VtCoordSystem pose;
};

void BM_BodyTreeFrame(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  Model m;
  float angle = 0;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m.frame(angle += 0.01f);
    glFinish();
  }
}
BENCHMARK(BM_BodyTreeFrame)->Unit(benchmark::kMillisecond);

void BM_BareDrawArraysOfTheSameTriangles(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  Model m;
  std::vector<float> positions, normals;
  for (int id = 1; id <= kBodies; ++id) {
    const VagBody& b = *m.model.bodies[id];
    for (int i = 0; i < b.elementCount; ++i)
      for (const VagVertex* v : static_cast<const VagPolygon*>(b.elements[i])->vertices) {
        // Vertices are local to their body and each body rests one unit above its parent, so
        // adding the id gives the rest position in the model: body 3 moves up by 3. Shared fan
        // vertices are repeated, giving 50 x 400 x 3 = 60,000 entries.
        positions.insert(positions.end(), {v->x, v->y + float(id), v->z});
        normals.insert(normals.end(), {v->normal.x, v->normal.y, v->normal.z});
      }
  }
  VagMaterial::endCurrent();
  m.material->build();
  m.material->apply();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  // GL keeps the bare pointers and reads through them at each draw, so neither vector may grow or
  // go away until the arrays are disabled.
  glVertexPointer(3, GL_FLOAT, 0, positions.data());
  glNormalPointer(GL_FLOAT, 0, normals.data());
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(positions.size() / 3));
    glFinish();
  }
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  VagMaterial::endCurrent();
}
BENCHMARK(BM_BareDrawArraysOfTheSameTriangles)->Unit(benchmark::kMillisecond);

void BM_BodyTreePickPass(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  Model m;
  VagPickContext& pick = VagProgramPickContext();
  for (auto _ : state) {
    pick.resetEntries();
    pick.beginPick(kW / 2, kH / 2);
    // The angle is fixed, so each pass picks at the window's centre against the same pose.
    m.frame(0.5f);
    pick.endPick();
    glFinish();
  }
}
BENCHMARK(BM_BodyTreePickPass)->Unit(benchmark::kMillisecond);

}  // namespace
