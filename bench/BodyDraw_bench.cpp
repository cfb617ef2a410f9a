// One frame of a model of 50 bodies and 20,000 triangles (posing, deforming
// 5,000 effect vertices, the opaque and transparent passes) in a 640x480
// pbuffer, beside a bare glDrawArrays of the same triangles from one array;
// and one pick pass of that frame beside one ordinary draw.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "drawing/VagBody.h"
#include "drawing/VagGraphicModel.h"
#include "drawing/VagMaterial.h"
#include "drawing/VagVertex.h"
#include "drawing/Vag_BodyElement.h"
#include "graphics/VgGL.h"
#include "graphics/VgxContext.h"
#include "scene/VagPickContext.h"
#include "testsupport/XvfbDisplay.h"

namespace {

const int kW = 640, kH = 480;
const int kBodies = 50, kTriangles = 400, kEffectVertices = 100;

struct Surface {
  std::unique_ptr<pvtest::XvfbDisplay> server;
  Display* display = nullptr;
  GLXContext cell = nullptr;
  VgxPBuffer area;
  bool ok = false;
  Surface() {
    server = std::make_unique<pvtest::XvfbDisplay>();
    if (!server->ok()) return;
    display = XOpenDisplay(server->name().c_str());
    ok = display && area.setUp(display, kW, kH, &cell);
    if (!ok) return;
    area.beginDrawing();
    glViewport(0, 0, kW, kH);
    VgMatrixMode(VG_PROJECTION);
    VgLoadIdentity();
    VgOrtho(-30, 30, -5, 55, -100, 100);
    VgMatrixMode(VG_MODELVIEW);
    VgLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
  }
};

Surface& surface() {
  static Surface s;
  return s;
}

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
      for (int t = 0; t < kTriangles + 2; ++t) {
        auto* v = new VagVertex;
        const float a = 6.2831853f * float(t) / float(kTriangles + 1);
        v->x = t == 0 ? 0 : 10 * std::cos(a);
        v->y = 0.5f;
        v->z = t == 0 ? 0 : 10 * std::sin(a);
        if (t >= 1 && t <= kEffectVertices) v->addEffect(new VagVertexFlexEffect(0.5f));
        b->vertices.append(v);
      }
      for (int t = 0; t < kTriangles; ++t) {
        auto* p = new VagPolygon;
        p->setVertices(VtDArray<VagVertex*>{b->vertices[0], b->vertices[t + 1], b->vertices[t + 2]});
        p->material = material;
        b->addElement(p);
      }
      b->computeVertexNormals();
      b->buildEffectVertexTable();
      b->updateMainMaterial();
    }
    root->updateRestWorld();
    root->classifyTree();
  }
  ~Model() {
    model.bodies.deleteAll();
    delete material;
  }
  void frame(float angle) {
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
        positions.insert(positions.end(), {v->x, v->y + float(id), v->z});
        normals.insert(normals.end(), {v->normal.x, v->normal.y, v->normal.z});
      }
  }
  VagMaterial::endCurrent();
  m.material->build();
  m.material->apply();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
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
    m.frame(0.5f);
    pick.endPick();
    glFinish();
  }
}
BENCHMARK(BM_BodyTreePickPass)->Unit(benchmark::kMillisecond);

}  // namespace
