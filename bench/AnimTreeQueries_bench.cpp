// Poses of every body of a tree of six animations in the root's space, in
// one grouped walk beside each pair on its own; and the enclosing box of
// them all.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"

namespace {

constexpr int kBodies = 60;
constexpr int kAnims = 6;

// One animation: a chain of 60 bodies turning about z, a one-frame motion.
struct Member {
  VagGraphicModel model;
  VaLoadedMapping mapping;
  VaMotion motion;
  VagAnim anim;

  Member() {
    VtFloatArray values;
    for (int id = 0; id <= kBodies; ++id) {
      auto* b = new VagBody;
      b->bodyId = id;
      if (id > 0) {
        b->parentBody = model.bodies[id - 1];
        model.bodies[id - 1]->children.append(b);
        b->restLocal.setTranslation(VtPoint(0, 1, 0));
        mapping.addBodyMap(
            VaUnlockedBodyMap(id, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 0, 0, id}));
        values.append(0.01f * float(id));
      }
      model.bodies.append(b);
    }
    motion.appendFrame(VaFrame(1, values));
    anim.setModel(&model);
    anim.setMapping(&mapping);
    anim.setMotion(&motion);
    anim.currentFrame = 1;
  }
};

// A root with two children, each with two children of their own on a body
// (two levels deep); every body of every animation as a pair. The children
// are hung through the tree's own calls, so that each one freed leaves its
// parent's lists and the root freed first unlinks its children.
struct Tree {
  std::vector<std::unique_ptr<Member>> members;
  VtDArray<VagAnimBody_t> pairs;

  Tree() {
    for (int i = 0; i < kAnims; ++i) members.emplace_back(new Member);
    auto hang = [&](int child, int parent, int bodyId) {
      VagAnim& c = members[child]->anim;
      VagAnim& p = members[parent]->anim;
      if (!(bodyId >= 0 ? p.addChildToBody(bodyId, &c) : p.addChild(&c))) std::abort();
      c.transform.setTranslation(VtPoint(float(child), 0, 0));
    };
    hang(1, 0, -1);
    hang(2, 0, 30);
    hang(3, 1, 10);
    hang(4, 2, 20);
    hang(5, 2, -1);
    for (auto& m : members)
      for (int id = 1; id <= kBodies; ++id) pairs.append(VagAnimBody_t{&m->anim, m->model.bodies[id]});
  }
};

Tree& tree() {
  static Tree t;
  return t;
}

void BM_BodyPosesGrouped(benchmark::State& state) {
  Tree& t = tree();
  VtDArray<VtCoordSystem> out;
  VtDArray<bool> valid;
  for (auto _ : state) {
    VagAnim::bodyPoses(&t.members[0]->anim, out, valid, t.pairs);
    benchmark::DoNotOptimize(out[out.count() - 1].m[3][0]);
  }
}
BENCHMARK(BM_BodyPosesGrouped)->Unit(benchmark::kMicrosecond);

void BM_BodyPosesPairByPair(benchmark::State& state) {
  Tree& t = tree();
  const VagAnim* root = &t.members[0]->anim;
  VtCoordSystem body, chain, out;
  for (auto _ : state) {
    for (const VagAnimBody_t& p : t.pairs) {
      VagAnim::bodyTransformAt(body, p.anim->currentMotionFrame(false), p.anim->graphicMapping, *p.body);
      VagAnim::chainTransform(root, chain, p.anim);
      VtCoordSystemMultiply(out, body, chain);
      benchmark::DoNotOptimize(out.m[3][0]);
    }
  }
}
BENCHMARK(BM_BodyPosesPairByPair)->Unit(benchmark::kMicrosecond);

void BM_BodiesBoxAt(benchmark::State& state) {
  Tree& t = tree();
  VtDArray<VtPoint> box;
  for (auto _ : state) {
    VagAnim::bodiesBoxAt(&t.members[0]->anim, box, t.pairs, &t.members[0]->anim, 1);
    benchmark::DoNotOptimize(box[7].x);
  }
}
BENCHMARK(BM_BodiesBoxAt)->Unit(benchmark::kMicrosecond);

}  // namespace
