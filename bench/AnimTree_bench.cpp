// Opening an animation of ten sub-animations builds a tree of documents; the
// tree's own work (chains set aside, children hung on bodies) should cost
// little beside calling the four readers on the same files.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "model/VaAnimTreeNode.h"
#include "model/VaGraphicModelData.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaGraphicScaling.h"
#include "motion/VaMotion.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Compares opening an animation file as a tree with reading the documents it names one by one. A
// set of files is written once into a temporary directory: a model, a mapping, a motion, a
// scaling, and an animation file that names those four in each of its ten blocks. Both benchmarks
// therefore read each document file ten times per iteration, and both free what they read inside
// the timed loop. What the tree benchmark costs beyond the other is the tree's own work.
constexpr int kBodies = 60;
constexpr int kFrames = 10000;
constexpr int kSubAnimations = 10;

// A chain of 60 bodies, each turning about three axes: 180 variables.
struct Files {
  // Declared first, so it exists before the constructor body writes into it and is destroyed after
  // the paths.
  pvtest::TempDir dir;
  std::string model, mapping, motion, scaling, animation;

  Files() {
    VaGraphicModelData m;
    // Body 0 has parent -1 and is the root; the loop below hangs body 1 on it and each later body
    // on the one before.
    m.createBody(0, -1, "world", VtCoordSystem());
    for (int id = 1; id <= kBodies; ++id) {
      VtCoordSystem cs;
      // Row 3 holds the translation, so each body sits one unit along y from its parent.
      cs.m[3][1] = 1;
      m.createBody(id, id - 1, ("body" + std::to_string(id)).c_str(), cs);
    }
    model = dir.file("chain.vgm");
    m.writeFile(model.c_str());

    std::ostringstream map;
    map << "Vyr Graphic Mapping File\nv1.0\n" << 3 * kBodies << "\n" << kBodies << "\n";
    // The order 4 5 6 1 2 3 puts the three rotations first, and the zeros leave the translations
    // without a variable. Body 1 uses variables 1 to 3 and body 60 uses 178 to 180, which fits the
    // 180 declared in the header.
    for (int id = 1; id <= kBodies; ++id)
      map << id << "\n4 5 6 1 2 3\n" << 3 * id - 2 << "\n" << 3 * id - 1 << "\n" << 3 * id << "\n0\n0\n0\n";
    mapping = dir.write("chain.map", map.str());

    // This constructor makes all 10,000 frames of 180 values up front, so the loop below fills
    // them by index instead of appending.
    VaMotion motionData(3 * kBodies, kFrames);
    motionData.kind = VA_MOTION_FILE_BINARY;
    for (int f = 0; f < kFrames; ++f)
      for (int k = 0; k < 3 * kBodies; ++k) motionData.frames[f]->values[k] = float((f + k) % 90) * 0.01f;
    motionData.setFrameRate(120);
    motion = dir.file("chain.sv");
    VtExceptionHandler handler;
    motionData.writeFile(motion.c_str(), handler);

    std::ostringstream scale;
    scale << "Vyr Graphic Scaling File\nv1.00\n";
    for (int id = 1; id <= kBodies; ++id)
      scale << "0 0 " << id << "\n0\n1 0 0\n0 1 0\n0 0 1\n1.1 1.1 1.1\n0\n";
    for (int id = 1; id <= kBodies; ++id) scale << "0 " << id << "\n0 0 0\n";
    scaling = dir.write("chain.scl", scale.str());

    std::ostringstream anim;
    anim << "Vyr Animation File\nv1.00\n";
    // Every block names the same four paths, so the files are few but each sub-animation still has
    // its own documents to load.
    for (int i = 0; i < kSubAnimations; ++i)
      anim << "ANIMATION {\n  MODEL: " << model << "\n  MAPPING: " << mapping << "\n  MOTION: " << motion
           << "\n  SCALING: " << scaling << "\n}\n";
    animation = dir.write("ten.anim", anim.str());
  }
};

const Files& files() {
  static Files f;
  return f;
}

void BM_AnimTreeCreateFromFile(benchmark::State& state) {
  // Fetched before the loop, so writing the files is not timed.
  const Files& f = files();
  for (auto _ : state) {
    VaAnimTreeNode* root = VaAnimTreeNode::createFromFile(f.animation.c_str(), true);
    if (!root || root->children.count() != kSubAnimations) state.SkipWithError("build failed");
    // Marking the run as failed does not leave the loop body, so a null root still gets here.
    if (root) {
      // The nodes' destructor is not relied on for the documents: they are freed first, while the
      // tree still leads to them.
      root->deleteDocuments();
      delete root;
    }
  }
  // Leaves no error behind in the global handler for the benchmarks that run later in the same
  // program.
  VtGlobalExceptionHandler().clear();
}
BENCHMARK(BM_AnimTreeCreateFromFile)->Unit(benchmark::kMillisecond);

// The same documents through the readers alone.
void BM_AnimTreeReadersDirectly(benchmark::State& state) {
  const Files& f = files();
  for (auto _ : state) {
    for (int i = 0; i < kSubAnimations; ++i) {
      auto model = std::make_unique<VaGraphicModelData>();
      auto mapping = std::make_unique<VaLoadedMapping>();
      auto motion = std::make_unique<VaMotion>();
      auto scaling = std::make_unique<VaGraphicScaling>();
      // The chain stops at the first reader that fails, so a failed round does less work; it is
      // marked as an error and not reported as a time.
      const bool ok = model->readFile(f.model.c_str()) && mapping->readFile(f.mapping.c_str(), true) &&
                      motion->readFile(f.motion.c_str()) && scaling->readFile(f.scaling.c_str(), true);
      if (!ok) state.SkipWithError("read failed");
      // Applies the scaling to the model, so this side covers that step as well as the four reads.
      model->applyScaling(*scaling);
      benchmark::DoNotOptimize(motion->frameCount());
    }
  }
  VtGlobalExceptionHandler().clear();
}
BENCHMARK(BM_AnimTreeReadersDirectly)->Unit(benchmark::kMillisecond);

}  // namespace
