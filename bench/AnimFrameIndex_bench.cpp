// Building an animation's frame index on a 100,000-frame motion with every
// tenth id missing, beside a plain copy of the motion's frame ids into an
// int array (the least a pass over the frames costs).
#include <benchmark/benchmark.h>

#include "animation/VagAnim.h"
#include "motion/VaFrame.h"
#include "motion/VaMotion.h"

namespace {

const VaMotion& gappedMotion() {
  static VaMotion motion;
  if (motion.frameCount() == 0)
    for (int id = 1; motion.frameCount() < 100000; ++id)
      if (id % 10 != 0) motion.appendFrame(VaFrame(id, 1));
  return motion;
}

void BM_AnimSetMotionFrameIndex(benchmark::State& state) {
  VaMotion& motion = const_cast<VaMotion&>(gappedMotion());
  VagAnim anim;
  for (auto _ : state) {
    anim.setMotion(&motion);
    benchmark::DoNotOptimize(anim.frameIndex.items());
  }
  state.SetItemsProcessed(state.iterations() * motion.frameCount());
}
BENCHMARK(BM_AnimSetMotionFrameIndex)->Unit(benchmark::kMicrosecond);

void BM_AnimFrameIdsCopy(benchmark::State& state) {
  const VaMotion& motion = gappedMotion();
  VtDArray<int> ids;
  for (auto _ : state) {
    ids.clear();
    ids.setCount(motion.frameCount());
    for (int i = 0; i < motion.frameCount(); ++i) ids[i] = motion.frameAt(i)->id;
    benchmark::DoNotOptimize(ids.items());
  }
  state.SetItemsProcessed(state.iterations() * motion.frameCount());
}
BENCHMARK(BM_AnimFrameIdsCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
