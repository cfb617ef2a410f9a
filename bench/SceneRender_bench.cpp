// One frame of a scene of four animations (60 bodies, about 20,000
// triangles) with the floor and the default light at 640 x 480, beside the
// same animations drawn by drawNormalPass without a scene, and with shadow
// mode 2 from one world light; the frame with
// showHiddenBodies and one hidden body beside the plain frame; and a 5 x 5
// GL selection pick beside one drawScene.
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
#include "graphics/VgGLConfig.h"
#include "graphics/VgxContext.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "scene/MWScene.h"
#include "scene/VagPickContext.h"
#include "scene/VagSceneLights.h"

namespace {

const int kW = 640, kH = 480;
const int kAnims = 4, kBodies = 15, kTriangles = 333, kMaterials = 10;

using Surface = pvbench::GLSurface;

Surface& surface() {
  static Surface s(kW, kH, pvbench::OrthoBox{-60, 60, -5, 85, -200, 200}, true);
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
    for (int i = 0; i < kAnims; ++i) {
      members[i]->anim.transform.setTranslation(VtPoint(float(i * 25 - 40), 0, 0));
      scene.addChild(&members[i]->anim);
      members[i]->anim.currentFrame = 1;
    }
    scene.setFrame(1);
  }
  ~Tree() {
    for (int i = 0; i < kAnims; ++i) scene.removeChild(&members[i]->anim);
  }
  MWScene scene;
};

void BM_SceneFrame(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  Tree t;
  VgGLConfig view;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    t.scene.render(view, nullptr, nullptr);
    glFinish();
  }
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond);

// The same animations without a scene: the floor of the scene's frame.
void BM_AnimationsNormalPassWithoutScene(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  Tree t;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (auto& m : t.members) m->anim.drawNormalPass(true);
    glFinish();
  }
}
BENCHMARK(BM_AnimationsNormalPassWithoutScene)->Unit(benchmark::kMillisecond);

// Shadow mode 2 from one world light, in a perspective view.
void BM_SceneFrameWithShadows(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  Tree t;
  VgGLConfig view;
  view.left = -0.1f, view.right = 0.1f, view.bottom = -0.075f, view.top = 0.075f, view.closest = 1;
  view.farthest = 10000;
  VgMatrixMode(VG_PROJECTION);
  VgLoadIdentity();
  VgFrustum(-0.1f, 0.1f, -0.075f, 0.075f, 1, 10000);
  VgMatrixMode(VG_MODELVIEW);
  t.scene.transform.postTranslate(0, -40, -600);
  VagLight* light = VagNewDefaultLight();
  light->eyeFixed = false;
  static_cast<VaLightPosAttr*>(light->positionAttr())->set(50, 300, 100, 1);
  light->castsShadows = true;
  const int slot = t.scene.lights()->placeInFreeSlot(light);
  t.scene.setShadowMode(2);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    t.scene.render(view, nullptr, nullptr);
    glFinish();
  }
  t.scene.setShadowMode(0);
  t.scene.deleteLight(slot);
  VgMatrixMode(VG_PROJECTION);
  VgLoadIdentity();
  VgOrtho(-60, 60, -5, 85, -200, 200);
  VgMatrixMode(VG_MODELVIEW);
}
BENCHMARK(BM_SceneFrameWithShadows)->Unit(benchmark::kMillisecond);

// Two display-list rebuilds per frame while a hidden body is shown.
void BM_SceneFrameWithHiddenBody(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  Tree t;
  VgGLConfig view;
  t.scene.showHiddenBodies = true;
  t.members[0]->anim.hideBodyAndUpdate(3);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    t.scene.render(view, nullptr, nullptr);
    glFinish();
  }
}
BENCHMARK(BM_SceneFrameWithHiddenBody)->Unit(benchmark::kMillisecond);

void BM_ScenePickFiveByFive(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  Tree t;
  VtDArray<VagPickAnimBody> hits;
  for (auto _ : state) {
    t.scene.pick(hits, false, 318, 238, 322, 242);
    benchmark::DoNotOptimize(hits.count());
  }
}
BENCHMARK(BM_ScenePickFiveByFive)->Unit(benchmark::kMillisecond);

void BM_SceneDrawScene(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  Tree t;
  VgGLConfig view;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    t.scene.drawScene(view, nullptr, nullptr);
    glFinish();
  }
}
BENCHMARK(BM_SceneDrawScene)->Unit(benchmark::kMillisecond);

}  // namespace
