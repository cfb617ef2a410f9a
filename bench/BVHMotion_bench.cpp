// Reading a 100,000-frame BVH motion of 60 channels from memory, beside a
// tokenizer over the same bytes that converts every number as the reader
// does; the ratio of their rates is the reader's cost over bare tokenizing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "bench/NumberScan.h"
#include "interchange/VaBVHData.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

const std::string& motionText() {
  static const std::string text = [] {
    VaBVHData d;
    VaBVHJoint root;
    root.name = "Hips";
    for (int c = 0; c < 6; ++c) root.channels.append(VaBVHJoint::Channel(c));
    VaBVHJoint* parent = &root;
    for (int j = 1; j < 20; ++j) {
      VaBVHJoint child;
      child.name = "Joint";
      for (int c = 3; c < 6; ++c) child.channels.append(VaBVHJoint::Channel(c));
      parent->children.append(child);
      if (j % 5 == 0) parent = &parent->children.last();
    }
    d.roots.append(root);
    d.motion.frameTime = 1.0f / 120;
    unsigned seed = 1;
    for (int f = 0; f < 100000; ++f) {
      VaBVHFrame frame;
      frame.values.setCount(VaBVHTotalChannelCount(d.roots));
      for (float& v : frame.values) {
        seed = seed * 1103515245u + 12345u;
        v = float(int(seed >> 8) % 360000) / 1000.0f - 180.0f;
      }
      d.motion.frames.append(frame);
    }
    std::ostringstream out;
    d.writeStream(out);
    return out.str();
  }();
  return text;
}

void BM_BVHRead(benchmark::State& state) {
  const std::string& text = motionText();
  for (auto _ : state) {
    std::istringstream in(text);
    VaBVHData d;
    VtGlobalExceptionHandler().clear();
    if (!d.readStream(in) || d.motion.frames.count() != 100000) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(d.motion.frames.count());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_BVHRead)->Unit(benchmark::kMillisecond);

// The motion text split into tokens and every number converted, as the
// reader must, nothing else: the floor of the first.
void BM_BVHTokenScan(benchmark::State& state) {
  const std::string& text = motionText();
  for (auto _ : state) benchmark::DoNotOptimize(VbSumOfTokens(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_BVHTokenScan)->Unit(benchmark::kMillisecond);

}  // namespace
