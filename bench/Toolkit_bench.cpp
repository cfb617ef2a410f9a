// Core toolkit containers against their standard counterparts doing the
// same work: growing an array one point at a time, and writing text into a
// memory stream.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "toolkit/VtArray.h"
#include "toolkit/VtSStream.h"
#include "toolkit/VtStr.h"

namespace {

// Plain floats with no constructors, so the two append loops measure growth and copying rather
// than the building of elements.
struct Point3 {
  float x, y, z;
};

const int kPoints = 1000000;

// Each iteration starts empty and reserves nothing, so regrowth on the way to a million points is
// timed, and so is destruction.
void BM_VtDArrayAppendPoints(benchmark::State& state) {
  for (auto _ : state) {
    VtDArray<Point3> points;
    for (int i = 0; i < kPoints; ++i) points.append(Point3{float(i), 1.0f, 2.0f});
    benchmark::DoNotOptimize(points.items());
    // Together with the pointer handed out above, this makes the compiler treat the elements as
    // read; otherwise it could drop the stores.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_VtDArrayAppendPoints)->Unit(benchmark::kMillisecond);

void BM_StdVectorPushBackPoints(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<Point3> points;
    for (int i = 0; i < kPoints; ++i) points.push_back(Point3{float(i), 1.0f, 2.0f});
    benchmark::DoNotOptimize(points.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_StdVectorPushBackPoints)->Unit(benchmark::kMillisecond);

const size_t kStreamBytes = 100u * 1000u * 1000u;

// 100-byte lines, the shape of a document writer's output.
template <class Stream>
void writeLines(Stream& out) {
  // Built on the first call for each stream type and then reused, so later iterations pay only for
  // the writes.
  static const std::string line = std::string(99, 'x') + "\n";
  // The line length divides kStreamBytes exactly: 100,000,000 / 100 gives 1,000,000 writes.
  // Another length could overshoot, and the byte rate the callers report from kStreamBytes would
  // then come out too low.
  for (size_t written = 0; written < kStreamBytes; written += line.size())
    out.write(line.data(), line.size());
}

void BM_VtOSStreamWrite100MB(benchmark::State& state) {
  for (auto _ : state) {
    VtOSStream out;
    writeLines(out);
    benchmark::DoNotOptimize(out.str());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamBytes));
}
BENCHMARK(BM_VtOSStreamWrite100MB)->Unit(benchmark::kMillisecond);

void BM_StdOStringStreamWrite100MB(benchmark::State& state) {
  for (auto _ : state) {
    std::ostringstream out;
    writeLines(out);
    // str() copies the whole buffer here, so the time includes another pass over the 100 MB.
    std::string text = out.str();  // the same terminated text VtOSStream::str gives
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamBytes));
}
BENCHMARK(BM_StdOStringStreamWrite100MB)->Unit(benchmark::kMillisecond);

// Formatted numbers, the other common shape of writer output.
template <class Stream>
void writeNumbers(Stream& out) {
  // Each value and separator is a separate insertion; i = 3 writes 3, a space, 1.5 and a newline.
  for (int i = 0; i < 1000000; ++i) out << i << ' ' << 0.5f * float(i) << '\n';
}

void BM_VtOSStreamNumbers(benchmark::State& state) {
  for (auto _ : state) {
    VtOSStream out;
    writeNumbers(out);
    benchmark::DoNotOptimize(out.str());
  }
}
BENCHMARK(BM_VtOSStreamNumbers)->Unit(benchmark::kMillisecond);

void BM_StdOStringStreamNumbers(benchmark::State& state) {
  for (auto _ : state) {
    std::ostringstream out;
    writeNumbers(out);
    std::string text = out.str();
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_StdOStringStreamNumbers)->Unit(benchmark::kMillisecond);

}  // namespace
