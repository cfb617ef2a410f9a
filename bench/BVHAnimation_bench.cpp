// A 100,000-frame BVH motion of 60 channels (20 joints) into the system's
// model, mapping and motion, and that animation back into BVH frames,
// beside a bare copy of the same values into motion frames.
#include <benchmark/benchmark.h>

#include "interchange/VaBVHData.h"
#include "interchange/VaBVHModel.h"
#include "interchange/VaModelToBVH.h"
#include "model/VaGraphicModelData.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Times the conversion of a synthetic BVH motion in both directions, and a plain copy of its
// values. One static take is built on first use and shared read-only by the three benchmarks; each
// fetches it before its loop, so building it is not timed. All three count the take's values as
// items, which lets their rates be compared directly.
const VaBVHData& source() {
  static const VaBVHData data = [] {
    VaBVHData d;
    VaBVHJoint root;
    root.name = "Hips";
    root.offset = VtPoint(0, 35, 0);
    for (int c = 0; c < 6; ++c) root.channels.append(VaBVHJoint::Channel(c));
    VaBVHJoint* parent = &root;
    // The root's 6 channels and 18 joints of 3 give 6 + 54 = 60 values a frame.
    for (int j = 1; j < 19; ++j) {
      VaBVHJoint child;
      child.name = "Joint";
      child.offset = VtPoint(0, 3, 0);
      for (int c = 3; c < 6; ++c) child.channels.append(VaBVHJoint::Channel(c));
      parent->children.append(child);
      // Joints 5, 10 and 15 each become the parent of the joints after them. The pointer stays
      // valid because nothing more is appended to the list it points into; later children go to
      // the new parent's own list.
      if (j % 5 == 0) parent = &parent->children.last();
    }
    d.roots.append(root);
    d.motion.frameTime = 1.0f / 120;
    const int n = VaBVHTotalChannelCount(d.roots);
    unsigned seed = 1;
    for (int f = 0; f < 100000; ++f) {
      VaBVHFrame frame;
      frame.values.setCount(n);
      for (float& v : frame.values) {
        seed = seed * 1103515245u + 12345u;
        // The shift leaves 24 bits, so the cast cannot go negative and values lie from -180 to
        // 179.999. The first seed becomes 1103527590, which gives 4310654, then 350654 and so
        // 170.654.
        v = float(int(seed >> 8) % 360000) / 1000.0f - 180.0f;
      }
      d.motion.frames.append(frame);
    }
    return d;
  }();
  return data;
}

int64_t valueCount() {
  return int64_t(source().motion.frames.count()) * source().motion.frames[0].values.count();
}

void BM_BVHToAnimation(benchmark::State& state) {
  const VaBVHData& bvh = source();
  for (auto _ : state) {
    VaGraphicModelData model;
    VaGraphicMapping mapping;
    VaMotion motion;
    VtGlobalExceptionHandler().clear();
    VaBVHToAnimation(model, mapping, motion, bvh, true, 1);
    if (motion.frameCount() != bvh.motion.frames.count()) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(motion.frameCount());
  }
  state.SetItemsProcessed(state.iterations() * valueCount());
}
BENCHMARK(BM_BVHToAnimation)->Unit(benchmark::kMillisecond);

void BM_AnimationToBVH(benchmark::State& state) {
  const VaBVHData& bvh = source();
  VaGraphicModelData model;
  VaGraphicMapping mapping;
  VaMotion motion;
  // Converted once before the loop, so only the way back is timed.
  VaBVHToAnimation(model, mapping, motion, bvh, true, 1);
  for (auto _ : state) {
    VaBVHData out;
    if (!VaAnimationToBVH(out, model, mapping, motion, false, false, 1.0f / 120, 1, true))
      state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(out.motion.frames.count());
  }
  state.SetItemsProcessed(state.iterations() * valueCount());
}
BENCHMARK(BM_AnimationToBVH)->Unit(benchmark::kMillisecond);

// The values alone copied into frames of a motion: the floor of the first.
void BM_BVHValuesIntoFrames(benchmark::State& state) {
  const VaBVHData& bvh = source();
  for (auto _ : state) {
    VaMotion motion;
    VtDArray<VaVar> values;
    for (int i = 0; i < bvh.motion.frames.count(); ++i) {
      const VtDArray<float>& v = bvh.motion.frames[i].values;
      values.setCount(v.count());
      for (int k = 0; k < v.count(); ++k) values[k] = v[k];
      motion.appendFrame(VaFrame(i + 1, values));
    }
    benchmark::DoNotOptimize(motion.frameCount());
  }
  state.SetItemsProcessed(state.iterations() * valueCount());
}
BENCHMARK(BM_BVHValuesIntoFrames)->Unit(benchmark::kMillisecond);

}  // namespace
