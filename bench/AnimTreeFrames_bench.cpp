// One playback step over a tree of 20 animations with 10,000-frame motions
// (every seventh id missing) at different offsets, beside asking each
// animation for its own next frame in a loop; and counting the frames with
// data over 10,000 frames of that tree.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "animation/VagAnim.h"
#include "motion/VaFrame.h"
#include "motion/VaMotion.h"

namespace {

struct AnimTree {
  AnimTree() {
    for (int i = 0; i < 20; ++i) {
      motions.push_back(std::make_unique<VaMotion>());
      for (int id = 1; motions.back()->frameCount() < 10000; ++id)
        if ((id + i) % 7 != 0) motions.back()->appendFrame(VaFrame(id, 1));
      anims.push_back(std::make_unique<VagAnim>());
      VagAnim* a = anims.back().get();
      a->setMotion(motions.back().get());
      a->frameOffset = 3 * i;
      // Two levels: five groups of four.
      if (i % 4 == 0)
        root.addChild(a);
      else
        anims[size_t(i - i % 4)]->addChild(a);
    }
  }
  ~AnimTree() {
    for (auto& a : anims) a->children.clear();
    root.children.clear();
  }
  VagAnim root;
  std::vector<std::unique_ptr<VaMotion>> motions;
  std::vector<std::unique_ptr<VagAnim>> anims;
};

AnimTree& tree() {
  static AnimTree t;
  return t;
}

void BM_AnimTreeStepFrame(benchmark::State& state) {
  AnimTree& t = tree();
  int f = 1;
  for (auto _ : state) {
    f = t.root.stepFrame(f, 1);
    if (f == -1 || f > 9000) f = 1;
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_AnimTreeStepFrame);

void BM_AnimTreeOwnNextFrames(benchmark::State& state) {
  AnimTree& t = tree();
  int f = 1;
  for (auto _ : state) {
    int best = -1;
    for (auto& a : t.anims) {
      const int n = a->nextOwnFrame(f);
      if (n != -1 && (best == -1 || n < best)) best = n;
    }
    f = best == -1 || best > 9000 ? 1 : best;
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_AnimTreeOwnNextFrames);

void BM_AnimTreeCountFrames(benchmark::State& state) {
  AnimTree& t = tree();
  for (auto _ : state) benchmark::DoNotOptimize(t.root.countFramesWithData(1, 10000));
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_AnimTreeCountFrames)->Unit(benchmark::kMillisecond);

}  // namespace
