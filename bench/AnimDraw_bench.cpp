// One frame of a tree of six animations (60 bodies, 24,000 triangles and 10
// materials each) drawn by drawNormalPass into a 640x480 pbuffer, beside
// posing each model and drawing it directly with a bare context; and the
// pick pass of the same tree beside the normal pass.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/FanChain.h"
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
#include "scene/VagPickContext.h"

namespace {

const int kW = 640, kH = 480;
const int kAnims = 6, kBodies = 60, kTriangles = 400, kMaterials = 10;

using Surface = pvbench::GLSurface;

Surface& surface() {
  static Surface s(kW, kH, pvbench::OrthoBox{-60, 60, -5, 85, -200, 200});
  return s;
}

// kBodies bodies, each a fan of kTriangles triangles, each turning about y
// by its own variable.
struct Member : pvbench::FanChainAnim {
  Member() : FanChainAnim(kBodies, kTriangles, kMaterials) {}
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
