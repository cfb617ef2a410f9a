// Motion edits through an animation on long motions, each beside one plain
// copy of the same motion, at 5,000 and 10,000 frames to show they stay
// linear.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"

namespace {

// Times smoothing, gap filling, splicing and blending on a generated 60-body motion, with a plain
// copy of the motion as the yardstick. Each benchmark takes its scene from a shared store keyed by
// length and gaps, so building a scene costs no measured time. Smoothing, filling and splicing
// write to a fresh output motion, while blending edits the scene's motion in place and has to
// restore it before each round.
constexpr int kBodies = 60;

// A chain of 60 bodies, each turning about z and moving along x by its own
// two variables; frames 1..n (every third missing when asked).
struct Scene {
  VagGraphicModel model;
  VaLoadedMapping mapping;
  VaMotion motion;
  // Holds pointers to the three members above; declared last, it is destroyed before them.
  VagAnim anim;

  Scene(int frames, bool gaps) {
    // Body 0 is the root without a parent or mapping, which makes 61 bodies. Ids equal positions
    // in model.bodies, and the parent lookup and the benchmarks index by them.
    for (int id = 0; id <= kBodies; ++id) {
      auto* b = new VagBody;
      b->bodyId = id;
      if (id > 0) {
        b->parentBody = model.bodies[id - 1];
        model.bodies[id - 1]->children.append(b);
        // Body 1 reads variables 1 and 2 and body 60 reads 119 and 120, so a frame needs exactly 2
        // * kBodies values.
        mapping.addBodyMap(
            VaUnlockedBodyMap(id, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{2 * id - 1, 0, 0, 0, 0, 2 * id}));
      }
      model.bodies.append(b);
    }
    for (int f = 1; f <= frames; ++f) {
      // Leaves out ids 2, 5, 8 and so on, so frame 1 is present and each gap is one frame long.
      // With 5,000 frames the last id kept is 4999; with 10,000 it is 10000.
      if (gaps && f % 3 == 2) continue;
      VtFloatArray values;
      // Repeatable values from 0 to 0.099: frame 1 starts with 0.007 and 0.020.
      for (int v = 0; v < 2 * kBodies; ++v) values.append(0.001f * float((f * 7 + v * 13) % 100));
      motion.appendFrame(VaFrame(f, values));
    }
    anim.model = &model;
    anim.setMapping(&mapping);
    anim.setMotion(&motion);
  }
};

// Each scene is built on first request and kept on the heap, because its animation points into the
// scene itself and the address must not change.
Scene& scene(int frames, bool gaps) {
  static std::map<std::pair<int, bool>, std::unique_ptr<Scene>> scenes;
  auto& s = scenes[{frames, gaps}];
  if (!s) s.reset(new Scene(frames, gaps));
  return *s;
}

void BM_PlainMotionCopy(benchmark::State& state) {
  Scene& s = scene(int(state.range(0)), false);
  for (auto _ : state) {
    VaMotion copy(s.motion);
    benchmark::DoNotOptimize(copy.frames.items());
  }
}
BENCHMARK(BM_PlainMotionCopy)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SmoothMotionThreePasses(benchmark::State& state) {
  Scene& s = scene(int(state.range(0)), false);
  for (auto _ : state) {
    VaMotion out;
    s.anim.smoothMotion(out, 1, int(state.range(0)), 3, nullptr, nullptr);
    benchmark::DoNotOptimize(out.frames.items());
  }
}
BENCHMARK(BM_SmoothMotionThreePasses)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FillMotionGaps(benchmark::State& state) {
  Scene& s = scene(int(state.range(0)), true);
  for (auto _ : state) {
    VaMotion out;
    s.anim.fillMotionGaps(1, int(state.range(0)), out, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(out.frames.items());
  }
}
BENCHMARK(BM_FillMotionGaps)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SpliceMotions(benchmark::State& state) {
  const int n = int(state.range(0));
  Scene& s = scene(n, false);
  for (auto _ : state) {
    VaMotion out;
    // The range is the middle half of the motion, 1250 to 3750 for 5,000 frames. The same motion
    // serves as both sources, and no animation object is needed, only the mapping.
    VagAnim::spliceMotions(s.motion, n / 4, n / 4 + n / 2, s.motion, 1, &s.mapping, out, nullptr, nullptr,
                           nullptr, nullptr);
    benchmark::DoNotOptimize(out.frames.items());
  }
}
BENCHMARK(BM_SpliceMotions)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BlendEditedFrames(benchmark::State& state) {
  const int n = int(state.range(0));
  Scene& s = scene(n, false);
  const VaMotion other(s.motion);
  VtDArray<VagBody*> edited;
  // Picks ids 1, 7, ... 55, ten of the 60 bodies.
  for (int id = 1; id <= kBodies; id += 6) edited.append(s.model.bodies[id]);
  // Over 1,000 frames of every 10,000 (500 of 5,000).
  const VtDArray<int> keys{1, n / 20, n / 10};
  for (auto _ : state) {
    state.PauseTiming();
    // The blend changes s.motion, so it is put back from the copy with the clock stopped.
    // motionChanged() must follow, since the assignment replaced the frames behind the animation's
    // back.
    s.motion = other;
    s.anim.motionChanged();
    state.ResumeTiming();
    s.anim.blendEditedFrames(other, keys, edited, 0);
  }
}
BENCHMARK(BM_BlendEditedFrames)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
