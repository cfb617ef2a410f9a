#pragma once
// What the drawing benchmarks share: a pbuffer on a private display with an
// orthographic view, and a chain of bodies each made of a fan of triangles.
#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "graphics/VgGL.h"
#include "graphics/VgxContext.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "testsupport/XvfbDisplay.h"

namespace pvbench {

// The visible box of the orthographic view.
struct OrthoBox {
  float left, right, bottom, top, closest, farthest;
};

// A current GL context on a w x h pbuffer, depth test and light 0 on.
struct GLSurface {
  std::unique_ptr<pvtest::XvfbDisplay> server;
  Display* display = nullptr;
  GLXContext cell = nullptr;
  VgxPBuffer area;
  bool ok = false;

  GLSurface(int w, int h, const OrthoBox& box, bool stencil = false) {
    server = std::make_unique<pvtest::XvfbDisplay>();
    if (!server->ok()) return;
    display = XOpenDisplay(server->name().c_str());
    if (stencil) area.setStencil(true);
    ok = display && area.setUp(display, w, h, &cell);
    if (!ok) return;
    area.beginDrawing();
    glViewport(0, 0, w, h);
    VgMatrixMode(VG_PROJECTION);
    VgLoadIdentity();
    VgOrtho(box.left, box.right, box.bottom, box.top, box.closest, box.farthest);
    VgMatrixMode(VG_MODELVIEW);
    VgLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
  }
};

// Appends `bodies` bodies to `model` after a root of id 0, each one unit above
// its parent and made of a fan of `triangles` triangles of radius 10;
// `material(id)` gives each body's material, `vertex(v, t)` may decorate the
// t-th vertex of a fan (0 is its centre).
inline void buildFanChain(VagGraphicModel& model, int bodies, int triangles,
                          const std::function<VagMaterial*(int id)>& material,
                          const std::function<void(VagVertex*, int t)>& vertex = {}) {
  auto* root = new VagBody;
  root->bodyId = 0;
  root->model = &model;
  model.bodies.append(root);
  for (int id = 1; id <= bodies; ++id) {
    auto* b = new VagBody;
    b->bodyId = id;
    b->parentBody = model.bodies[id - 1];
    model.bodies[id - 1]->children.append(b);
    b->restLocal.postTranslate(0, 1, 0);
    b->drawMatrix = b->restLocal;
    model.bodies.append(b);
    for (int t = 0; t < triangles + 2; ++t) {
      auto* v = new VagVertex;
      const float a = 6.2831853f * float(t) / float(triangles + 1);
      v->x = t == 0 ? 0 : 10 * std::cos(a);
      v->y = 0.5f;
      v->z = t == 0 ? 0 : 10 * std::sin(a);
      if (vertex) vertex(v, t);
      b->vertices.append(v);
    }
    for (int t = 0; t < triangles; ++t) {
      auto* p = new VagPolygon;
      p->setVertices(VtDArray<VagVertex*>{b->vertices[0], b->vertices[t + 1], b->vertices[t + 2]});
      p->material = material(id);
      b->addElement(p);
    }
    b->computeVertexNormals();
    b->buildEffectVertexTable();
    b->updateMainMaterial();
  }
  model.bodyCount = bodies;
  root->updateRestWorld();
  root->classifyTree();
}

// A fan chain posed by an animation of one frame: each body turns about y
// by a variable of its own, materials taken in turn from `materials`
// primary ones; display lists compiled.
struct FanChainAnim {
  VagGraphicModel model;
  VaLoadedMapping mapping;
  VaMotion motion;
  VagAnim anim;
  std::vector<std::unique_ptr<VagMaterial>> materials;

  FanChainAnim(int bodies, int triangles, int materialCount) {
    for (int m = 0; m < materialCount; ++m) materials.emplace_back(VagPrimaryMaterial(m % 3));
    buildFanChain(model, bodies, triangles,
                  [&](int id) { return materials[size_t(id % materialCount)].get(); });
    VtFloatArray values;
    for (int id = 1; id <= bodies; ++id) {
      mapping.addBodyMap(VaUnlockedBodyMap(id, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 0, id, 0}));
      values.append(0.01f * float(id));
    }
    motion.appendFrame(VaFrame(1, values));
    anim.setModel(&model);
    anim.setMapping(&mapping);
    anim.setMotion(&motion);
    anim.currentFrame = 1;
    anim.compileDisplayLists(false);
  }
  ~FanChainAnim() { model.bodies.deleteAll(); }
  FanChainAnim(const FanChainAnim&) = delete;
  FanChainAnim& operator=(const FanChainAnim&) = delete;
};

}  // namespace pvbench
