// Converting a motion between two models by pose: 10,000 frames of a 30-body
// chain with three driven rotations and three translations per body, against
// building the source frames' global pose tables alone.
#include <benchmark/benchmark.h>

#include <cmath>

#include "model/VaGraphicModelData.h"
#include "motion/VaMotionConversion.h"

namespace {

// Times the conversion of a motion by pose, with one model and mapping serving as both source and
// target, and then the source frames' global pose tables alone. Both benchmarks read one setup,
// built on first use and kept for the whole run; the conversion writes to a new, empty motion in
// each iteration.
const int kBodies = 30;
const int kFrames = 10000;

struct ConversionSetup {
  VaGraphicModelData model;
  VaLoadedMapping mapping;
  VaMotion motion;
  ConversionSetup() : motion(6 * kBodies, kFrames) {
    model.createBody(0, -1, "world", VtCoordSystem());
    for (int b = 1; b <= kBodies; ++b) {
      VtCoordSystem cs;
      cs.m[3][1] = 1;
      VtStr name;
      name.format("body%d", b);
      model.createBody(b, b - 1, name.chars(), cs);
      // Each body takes six consecutive value numbers, counted from 1: body 2 has base 6 and gets
      // 7 to 12, and body 30 ends at 180, the motion's value count.
      const int base = 6 * (b - 1);
      mapping.addBodyMap(
          VaUnlockedBodyMap(b, VtIntArray{1, 2, 3, 4, 5, 6},
                            VtIntArray{base + 1, base + 2, base + 3, base + 4, base + 5, base + 6}));
    }
    model._linkParents();
    for (VaFrame* f : motion.frames)
      for (int k = 0; k < 6 * kBodies; ++k) f->values[k] = 0.5f * std::sin(0.01f * float(f->id) + float(k));
  }
};

ConversionSetup& setup() {
  static ConversionSetup* s = new ConversionSetup;
  return *s;
}

void BM_ConvertByPose(benchmark::State& state) {
  ConversionSetup& s = setup();
  for (auto _ : state) {
    VaMotion target;
    VaConvertMotionByPose(target, s.model, s.mapping, s.motion, s.model, s.mapping, 1, false, false,
                          VaSetFrameOptions(), 0.1f, false);
    benchmark::DoNotOptimize(target.frameCount());
  }
}
BENCHMARK(BM_ConvertByPose)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SourcePoseTables(benchmark::State& state) {
  ConversionSetup& s = setup();
  // Indexed by body id, hence one slot more than there are mapped bodies; body 0 has no map, so
  // its slot stays empty.
  VtDArray<VtWrapperPtr<VaReadOnlyBodyMapWrapper>> maps(kBodies + 1);
  for (const VaUnlockedBodyMap* m : s.mapping.bodyMaps)
    maps[m->bodyId].reset(new VaReadOnlyBodyMapWrapper{m});
  for (auto _ : state) {
    for (const VaFrame* f : s.motion.frames) {
      VaGlobalCoordSystemTable table(kBodies + 1);
      table.addFrameTree(*s.model.bodies[0], maps, *f);
      benchmark::DoNotOptimize(table.systems.count());
    }
  }
}
BENCHMARK(BM_SourcePoseTables)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
