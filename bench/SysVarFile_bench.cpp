// The motion a user opens: 100,000 frames x 60 system variables (and 10,000
// frames, to see that reading stays linear), in text and binary, against the
// plain cost of getting or making the same bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/NumberScan.h"
#include "motion/VaMotion.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Sets the width of the generated motion and also the per-frame stride in BM_WriteMemcpyValues, so
// the two stay in step.
const int kVars = 60;

// One generated motion held in four forms: the object, its text and binary bytes in memory, and
// both as files on disk. The readers and the baselines beside them thus work on identical data.
// The dir member comes first because the constructor body writes through it.
struct MotionFiles {
  pvtest::TempDir dir;
  VaMotion motion;
  std::string text, binary;  // file contents
  std::string textPath, binaryPath;

  explicit MotionFiles(int frames) : motion(kVars, frames) {
    // The fixed seed gives the same angles on each run, so timings from separate runs compare like
    // with like.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f);
    for (VaFrame* f : motion.frames)
      for (VaVar& v : f->values) v = angle(random);
    motion.setFrameRate(120);
    VtExceptionHandler h;
    std::ostringstream t, b;
    // The kind field selects the format that write() produces, so it has to be set before each
    // call. It is left as binary afterwards.
    motion.kind = VA_MOTION_FILE_TEXT;
    motion.write(t, h);
    text = t.str();
    motion.kind = VA_MOTION_FILE_BINARY;
    motion.write(b, h);
    binary = b.str();
    textPath = dir.write("m.sv", text);
    binaryPath = dir.write("b.sv", binary);
  }
};

// Google Benchmark may call a benchmark function several times while it settles on an iteration
// count, so each size is built once and kept for the life of the process. Callers fetch it before
// their timed loop, which keeps generation out of the measurement.
MotionFiles& files(int frames) {
  static std::map<int, MotionFiles*> cache;
  // For a new size, operator[] inserts a null pointer; holding it by reference lets the assignment
  // below fill the map slot itself.
  MotionFiles*& f = cache[frames];
  if (!f) f = new MotionFiles(frames);
  return *f;
}

// The two flags together yield elapsed seconds / (frames x iterations). For example, 50 ms per
// iteration over 100,000 frames is 5e-7 s, which the console shows as 500n. Linear reading shows
// up as a similar figure for both frame counts.
void perFrame(benchmark::State& state, int frames) {
  state.counters["ns_per_frame"] = benchmark::Counter(
      double(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TextRead(benchmark::State& state) {
  MotionFiles& f = files(int(state.range(0)));
  for (auto _ : state) {
    // Copying the text into the stream is part of the timed work, as is destroying m at the end of
    // each pass.
    std::istringstream in(f.text);
    VaMotion m;
    if (!m.read(in)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(m.frames.count());
  }
  perFrame(state, int(state.range(0)));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
}
BENCHMARK(BM_TextRead)->Arg(100000)->Unit(benchmark::kMillisecond);

// The text split into tokens and every number converted, as the reader
// must, nothing else: the floor of the text read.
void BM_TextTokenScan(benchmark::State& state) {
  MotionFiles& f = files(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(VbSumOfTokens(f.text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
}
BENCHMARK(BM_TextTokenScan)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BinaryReadFile(benchmark::State& state) {
  MotionFiles& f = files(int(state.range(0)));
  for (auto _ : state) {
    // Allocated on the heap so that its destruction can be placed inside the paused section.
    VaMotion* m = new VaMotion;
    if (!m->readFile(f.binaryPath.c_str())) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(m->frames.count());
    // Opening is what the user waits for; freeing the motion is timed apart.
    state.PauseTiming();
    delete m;
    state.ResumeTiming();
  }
  perFrame(state, int(state.range(0)));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.binary.size()));
}
BENCHMARK(BM_BinaryReadFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same file's bytes through read() alone.
void BM_BinaryPlainRead(benchmark::State& state) {
  MotionFiles& f = files(int(state.range(0)));
  // Allocated once outside the loop, so the timing covers opening, reading and closing but not
  // getting memory.
  std::vector<char> buffer(f.binary.size());
  for (auto _ : state) {
    const int fd = open(f.binaryPath.c_str(), O_RDONLY);
    size_t done = 0;
    // read() may return fewer bytes than asked for, so each call continues at done. The loop ends
    // when the buffer is full, or on 0 (end of file) or -1 (error).
    for (ssize_t n; done < buffer.size() && (n = ::read(fd, buffer.data() + done, buffer.size() - done)) > 0;)
      done += size_t(n);
    close(fd);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.binary.size()));
}
BENCHMARK(BM_BinaryPlainRead)->Arg(100000)->Unit(benchmark::kMillisecond);

// Goes through the path, whereas BM_TextRead parses the same text from memory.
void BM_TextReadFile(benchmark::State& state) {
  MotionFiles& f = files(int(state.range(0)));
  for (auto _ : state) {
    VaMotion m;
    if (!m.readFile(f.textPath.c_str())) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(m.frames.count());
  }
  perFrame(state, int(state.range(0)));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
}
BENCHMARK(BM_TextReadFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The argument picks the format, 0 for text and 1 for binary; the frame count is fixed at 100,000.
void BM_Write(benchmark::State& state) {
  MotionFiles& f = files(100000);
  // Works on a copy because the cached motion is shared and setting kind would change it for other
  // benchmarks.
  VaMotion m(f.motion);
  m.kind = state.range(0) ? VA_MOTION_FILE_BINARY : VA_MOTION_FILE_TEXT;
  for (auto _ : state) {
    std::ostringstream out;
    VtExceptionHandler h;
    m.write(out, h);
    benchmark::DoNotOptimize(out.tellp());
  }
  state.SetLabel(state.range(0) ? "binary" : "text");
}
BENCHMARK(BM_Write)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every value through snprintf("%.8g"), the least a text writer does.
void BM_WriteSnprintfValues(benchmark::State& state) {
  MotionFiles& f = files(100000);
  // Large enough for any double under "%.8g": the longest finite form, such as -1.2345678e-308,
  // takes 15 characters plus the terminator.
  char buffer[32];
  for (auto _ : state) {
    size_t total = 0;
    for (const VaFrame* fr : f.motion.frames)
      for (const VaVar& v : fr->values)
        total += size_t(std::snprintf(buffer, sizeof buffer, "%.8g", double(v.value)));
    // Using the summed lengths keeps the formatting calls from being discarded as dead work.
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_WriteSnprintfValues)->Unit(benchmark::kMillisecond);

// Every value copied into one buffer, the least a binary writer does.
void BM_WriteMemcpyValues(benchmark::State& state) {
  MotionFiles& f = files(100000);
  // 100,000 frames x 60 values x 4 bytes = 24,000,000 bytes. The count is widened to size_t first,
  // so the whole product is computed in that type.
  std::vector<char> buffer(size_t(f.motion.frameCount()) * kVars * 4);
  for (auto _ : state) {
    char* p = buffer.data();
    for (const VaFrame* fr : f.motion.frames) {
      // Copies 240 bytes per frame in one block, which relies on the values lying contiguously at
      // 4 bytes each.
      std::memcpy(p, fr->values.items(), size_t(kVars) * 4);
      p += kVars * 4;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_WriteMemcpyValues)->Unit(benchmark::kMillisecond);

}  // namespace
