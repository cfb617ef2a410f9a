// One frame of a tree of six animations (60 bodies, 24,000 triangles and 10
// materials each) drawn by drawNormalPass into a 640x480 pbuffer, beside
// posing each model and drawing it directly with a bare context; and the
// pick pass of the same tree beside the normal pass.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "drawing/VagAnim.h"
#include "drawing/VagBody.h"
#include "drawing/VagGraphicModel.h"
#include "drawing/VagMaterial.h"
#include "drawing/VagVertex.h"
#include "drawing/Vag_BodyElement.h"
#include "graphics/VgGL.h"
#include "graphics/VgxContext.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "scene/VagPickContext.h"
#include "testsupport/XvfbDisplay.h"

namespace {

const int kW = 640, kH = 480;
const int kAnims = 6, kBodies = 60, kTriangles = 400, kMaterials = 10;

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
    VgOrtho(-60, 60, -5, 85, -200, 200);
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

// A chain of 60 bodies, each a fan of 400 triangles, each body turning about
// y by its own variable.
struct Member {
  VagGraphicModel model;
  VaLoadedMapping mapping;
  VaMotion motion;
  VagAnim anim;
  std::vector<std::unique_ptr<VagMaterial>> materials;

  Member() {
    for (int m = 0; m < kMaterials; ++m) materials.emplace_back(VagPrimaryMaterial(m % 3));
    auto* root = new VagBody;
    root->bodyId = 0;
    root->model = &model;
    model.bodies.append(root);
    VtFloatArray values;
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
        b->vertices.append(v);
      }
      for (int t = 0; t < kTriangles; ++t) {
        auto* p = new VagPolygon;
        p->setVertices(VtDArray<VagVertex*>{b->vertices[0], b->vertices[t + 1], b->vertices[t + 2]});
        p->material = materials[size_t(id % kMaterials)].get();
        b->addElement(p);
      }
      b->computeVertexNormals();
      b->buildEffectVertexTable();
      b->updateMainMaterial();
      mapping.addBodyMap(VaUnlockedBodyMap(id, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 0, id, 0}));
      values.append(0.01f * float(id));
    }
    model.bodyCount = kBodies;
    root->updateRestWorld();
    root->classifyTree();
    motion.appendFrame(VaFrame(1, values));
    anim.setModel(&model);
    anim.setMapping(&mapping);
    anim.setMotion(&motion);
    anim.currentFrame = 1;
    anim.compileDisplayLists(false);
  }
  ~Member() { model.bodies.deleteAll(); }
};

struct Tree {
  std::vector<std::unique_ptr<Member>> members;
  Tree() {
    for (int i = 0; i < kAnims; ++i) members.emplace_back(new Member);
    for (int i = 1; i < kAnims; ++i) {
      members[i]->anim.transform.setTranslation(VtPoint(float(i * 15 - 45), 0, 0));
      members[0]->anim.addChild(&members[i]->anim);
      members[i]->anim.currentFrame = 1;
    }
  }
  ~Tree() {
    for (int i = 1; i < kAnims; ++i) members[0]->anim.removeChild(&members[i]->anim);
  }
};

bool showSkin(VagBody* body, VagBodyDrawContext*, VtCoordSystem&, void*) {
  body->showSkin = true;
  return false;
}

void BM_AnimTreeNormalPass(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  Tree t;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The children are the root's drawables: one call draws the tree.
    t.members[0]->anim.drawNormalPass(true);
    glFinish();
  }
}
BENCHMARK(BM_AnimTreeNormalPass)->Unit(benchmark::kMillisecond);

// The floor: each model posed and drawn with a bare context.
void BM_PoseAndModelDrawDirectly(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  Tree t;
  VagBodyDrawContext context;
  context.preDraw = showSkin;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (auto& m : t.members) {
      m->anim.poseBodyTree(m->model.body(0), m->motion.frame(1));
      const int depth = VgPushMatrix();
      VgMultMatrix(m->anim.transform.data());
      m->model.draw(&context);
      VgPopMatrix(depth);
    }
    glFinish();
  }
}
BENCHMARK(BM_PoseAndModelDrawDirectly)->Unit(benchmark::kMillisecond);

void BM_AnimTreePickPass(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  Tree t;
  VagPickContext& pick = VagProgramPickContext();
  for (auto _ : state) {
    pick.resetEntries();
    pick.beginPick(320, 240);
    t.members[0]->anim.drawNormalPass(true);
    pick.endPick();
  }
}
BENCHMARK(BM_AnimTreePickPass)->Unit(benchmark::kMillisecond);

}  // namespace
