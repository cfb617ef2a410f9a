// An AMC motion of 100,000 samples of 30 nodes: reading it beside a plain
// strtod scan of the same bytes, and converting it into a system-variable
// motion beside a plain loop that fills the same frames from float arrays.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "bench/NumberScan.h"
#include "interchange/VaAMCData.h"
#include "interchange/VaAMCMotion.h"
#include "interchange/VaASFSkeleton.h"
#include "motion/VaMotion.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Times reading and converting a large generated motion, each beside a simpler loop over the same
// amount of data. The skeleton, the motion text and the parsed motion are built on first use and
// then shared, with the parsed motion made from the text. The two reading benchmarks report bytes
// of that one text, and the two conversion benchmarks report frames, so each pair can be compared
// by rate. A failure while building the shared data aborts the program, while a failure inside a
// benchmark marks only that run.
constexpr int kSamples = 100000;
constexpr int kBones = 29;  // with the root, 30 nodes

const VaASFSkeleton& skeleton() {
  static const VaASFSkeleton s = [] {
    std::string text =
        ":version 1.10\n:name bench\n:units\n  mass 1.0\n  length 1.0\n  angle deg\n"
        ":root\n   axis XYZ\n   order TX TY TZ RX RY RZ\n   position 0 0 0\n   orientation 0 0 "
        "0\n:bonedata\n";
    for (int b = 1; b <= kBones; ++b)
      text += "  begin\n     id " + std::to_string(b) + "\n     name b" + std::to_string(b) +
              "\n     direction 0 1 0\n     length 1\n     axis 0 0 0 XYZ\n    dof rx ry rz\n  end\n";
    // b1 hangs on the root and each later bone on the one before it, so the loop starts at 2 and
    // the skeleton is a single chain 29 bones deep.
    text += ":hierarchy\n  begin\n    root b1\n";
    for (int b = 2; b <= kBones; ++b)
      text += "    b" + std::to_string(b - 1) + " b" + std::to_string(b) + "\n";
    text += "  end\n";
    VaASFSkeleton out;
    std::istringstream in(text);
    if (!out.read(in, "/")) std::abort();
    return out;
  }();
  return s;
}

// Built once from a fixed seed, so every run and both reading benchmarks see the same bytes. The
// bone names must match those written in skeleton().
const std::string& motionText() {
  static const std::string text = [] {
    std::string t = ":fully-specified\n:degrees\n";
    t.reserve(size_t(kSamples) * kBones * 24);
    unsigned seed = 1;
    char buf[64];
    auto next = [&] {
      seed = seed * 1103515245u + 12345u;
      // The shift drops the low bits, which repeat quickly in such a generator, and leaves 24
      // bits, so the int is never negative. The remainder 0..359999 becomes -180.000..179.999.
      return float(int(seed >> 8) % 360000) / 1000.0f - 180.0f;
    };
    for (int s = 1; s <= kSamples; ++s) {
      t += std::to_string(s) + "\nroot";
      // The comma expression formats into buf first and then yields buf for the append. The root
      // has six values and each bone three, matching the skeleton's order and dof lines.
      for (int k = 0; k < 6; ++k) t += (snprintf(buf, sizeof buf, " %.3f", next()), buf);
      t += '\n';
      for (int b = 1; b <= kBones; ++b) {
        t += "b" + std::to_string(b);
        for (int k = 0; k < 3; ++k) t += (snprintf(buf, sizeof buf, " %.3f", next()), buf);
        t += '\n';
      }
    }
    return t;
  }();
  return text;
}

VaAMCData& amc() {
  static VaAMCData d = [] {
    VaAMCData out;
    std::istringstream in(motionText());
    VtGlobalExceptionHandler().clear();
    if (!out.readStream(in, "/", 0, false)) std::abort();
    return out;
  }();
  return d;
}

void BM_AMCRead(benchmark::State& state) {
  // Fetched before the loop, so that generating the text is not timed.
  const std::string& text = motionText();
  for (auto _ : state) {
    // The stream copies the whole text, so each iteration's time includes that copy as well as the
    // parsing.
    std::istringstream in(text);
    VaAMCData d;
    VtGlobalExceptionHandler().clear();
    // The sample count is checked too, so that a read that stops early cannot pass as a fast one.
    if (!d.readStream(in, "/", 0, false) || d.samples.count() != kSamples) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(d.samples.count());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_AMCRead)->Unit(benchmark::kMillisecond);

// Every number of the same text through strtod, words skipped.
void BM_AMCStrtodScan(benchmark::State& state) {
  const std::string& text = motionText();
  // Using the sum keeps the compiler from dropping the scan.
  for (auto _ : state) benchmark::DoNotOptimize(VbSumOfNumbers(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_AMCStrtodScan)->Unit(benchmark::kMillisecond);

void BM_AMCSetFromAMC(benchmark::State& state) {
  // Taken before the loop, so the parsing is not part of the conversion time.
  VaAMCData& d = amc();
  for (auto _ : state) {
    VaMotion motion;
    VtGlobalExceptionHandler().clear();
    motion.setFromAMC(&skeleton(), d, true);
    if (VtGlobalExceptionHandler().hasError() || motion.frameCount() != kSamples)
      state.SkipWithError("failed");
    benchmark::DoNotOptimize(motion.frameCount());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}
BENCHMARK(BM_AMCSetFromAMC)->Unit(benchmark::kMillisecond);

// The same frames from float arrays, without any AMC in between.
void BM_AMCPlainFrameFill(benchmark::State& state) {
  // 6 + 3 * 29 = 93 values, as many as one sample of the AMC text holds.
  const int n = 6 + 3 * kBones;
  VtFloatArray values;
  values.setCount(n);
  for (auto _ : state) {
    VaMotion motion;
    for (int s = 1; s <= kSamples; ++s) {
      for (int i = 0; i < n; ++i) values[i] = float(s + i) * 0.001f;
      // Ids run from 1 to kSamples; the one values array is refilled for each frame, so no array
      // is set up per frame here.
      motion.appendFrame(VaFrame(s, values));
    }
    benchmark::DoNotOptimize(motion.frameCount());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}
BENCHMARK(BM_AMCPlainFrameFill)->Unit(benchmark::kMillisecond);

}  // namespace
