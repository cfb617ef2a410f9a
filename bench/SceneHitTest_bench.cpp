// The screen-rectangle hit test over one 100,000-triangle mesh: a one-pixel
// and a 200 x 200 pixel rectangle (of 640 x 480), a rectangle beside the
// body with and without the bounding-box pre-test, beside a plain loop that
// projects every vertex and tests it against the rectangle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "scene/VagScene.h"

namespace {

const int kSide = 224;  // 2 x 223 x 223 = 99,458 triangles

struct Mesh {
  VagGraphicModel model;
  VagAnim anim;
  VagBody* body = nullptr;

  Mesh() {
    auto* root = new VagBody;
    root->bodyId = 0;
    model.bodies.append(root);
    body = new VagBody;
    body->bodyId = 1;
    body->parentBody = root;
    root->children.append(body);
    model.bodies.append(body);
    // A grid over device x and y in [-0.8, 0.8], gently waved in z.
    VtArray<VagVertex*> grid;
    for (int j = 0; j < kSide; ++j)
      for (int i = 0; i < kSide; ++i) {
        auto* v = new VagVertex;
        v->x = -0.8f + 1.6f * float(i) / float(kSide - 1);
        v->y = -0.8f + 1.6f * float(j) / float(kSide - 1);
        v->z = 0.1f * std::sin(float(i + j) * 0.05f);
        body->vertices.append(v);
        grid.append(v);
      }
    // One strip per row.
    for (int j = 0; j + 1 < kSide; ++j) {
      VtArray<VagVertex*> strip;
      for (int i = 0; i < kSide; ++i) {
        strip.append(grid[j * kSide + i]);
        strip.append(grid[(j + 1) * kSide + i]);
      }
      auto* mesh = new VagTMesh;
      mesh->setVertices(strip, VtArray<int>());
      mesh->computeStripNormals();
      body->addElement(mesh);
    }
    body->computeBounds();
    anim.setModel(&model);
  }
};

Mesh& mesh() {
  static Mesh* m = new Mesh;
  return *m;
}

void countFace(const VagScene::HitFaceData_t&, void* context) { ++*static_cast<long*>(context); }

// Rectangles in device coordinates of a 640 x 480 view.
struct Rect {
  float x0, y0, x1, y1;
};
const Rect kPixel = {1 / 640.0f, 1 / 480.0f, 1 / 640.0f, 1 / 480.0f};
const Rect kLarge = {-100 / 320.0f, -100 / 240.0f, 100 / 320.0f, 100 / 240.0f};
const Rect kBeside = {0.85f, 0.85f, 0.95f, 0.95f};

void runHitTest(benchmark::State& state, const Rect& r, bool preTest) {
  Mesh& m = mesh();
  // A body that deforms at draw time skips the box pre-test.
  m.body->effectVertices.clear();
  if (!preTest) m.body->effectVertices.setCount(1);
  long faces = 0;
  for (auto _ : state) {
    faces = 0;
    VagScene::hitTestAnimation(&m.anim, false, false, false, VtCoordSystem(), countFace, r.x0, r.y0, r.x1,
                               r.y1, nullptr, &faces);
    benchmark::DoNotOptimize(faces);
  }
  m.body->effectVertices.clear();
  state.counters["faces"] = double(faces);
}

void BM_HitTestOnePixel(benchmark::State& state) { runHitTest(state, kPixel, true); }
void BM_HitTestLargeRectangle(benchmark::State& state) { runHitTest(state, kLarge, true); }
void BM_HitTestBesideWithBoxPreTest(benchmark::State& state) { runHitTest(state, kBeside, true); }
void BM_HitTestBesideWithoutBoxPreTest(benchmark::State& state) { runHitTest(state, kBeside, false); }

// The floor of what any test must do: every vertex projected once and
// compared with the rectangle.
void BM_ProjectEveryVertex(benchmark::State& state) {
  Mesh& m = mesh();
  const VtCoordSystem matrix;
  const Rect r = kLarge;
  for (auto _ : state) {
    long inside = 0;
    for (VagVertex* v : m.body->vertices) {
      VtPoint q;
      VagScene::projectPoint(q, *v, matrix);
      inside += q.x >= r.x0 && q.x <= r.x1 && q.y >= r.y0 && q.y <= r.y1;
    }
    benchmark::DoNotOptimize(inside);
  }
}

BENCHMARK(BM_HitTestOnePixel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitTestLargeRectangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitTestBesideWithBoxPreTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitTestBesideWithoutBoxPreTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectEveryVertex)->Unit(benchmark::kMillisecond);

}  // namespace
