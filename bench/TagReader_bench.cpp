// Reading tagged data files: the tag reader against a plain getline loop
// over the same file, and the float parser against bare strtod.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "testsupport/TempDir.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"
#include "toolkit/VtStr.h"

namespace {

// About 50 MB of three-level blocks: takes holding segments holding markers.
struct TagFile {
  pvtest::TempDir dir;
  std::string path;
  size_t bytes = 0;

  TagFile() {
    path = dir.file("takes.pvt");
    std::ofstream out(path);
    out << "Vyr Project File\nv1.00\n";
    char line[128];
    for (int take = 0; out.tellp() < 50 * 1000 * 1000; ++take) {
      out << "TAKE {\n  NAME: take_" << take << "\n";
      for (int segment = 0; segment < 8; ++segment) {
        out << "  SEGMENT {\n    ID: " << segment << "\n";
        for (int marker = 0; marker < 6; ++marker) {
          snprintf(line, sizeof line, "      POSITION: %.6f %.6f %.6f\n", take * 0.001 + marker,
                   -1.5 * segment, 0.25 * marker);
          out << "    MARKER {\n" << line << "      WEIGHT: 0.75\n      LABEL: M" << marker << "\n    }\n";
        }
        out << "  }\n";
      }
      out << "}\n";
    }
    bytes = size_t(out.tellp());
  }
};

const TagFile& tagFile() {
  static TagFile file;
  return file;
}

// Reads every entry of a stream, re-reading block bodies down to the leaves.
long readEntries(std::istream& in, bool descend) {
  long entries = 0;
  VtStr tag, value;
  bool isValue = false;
  while (VtReadTag(in, tag, value, &isValue) && !in.eof()) {
    ++entries;
    if (descend && !isValue) {
      VtISStream body(value.chars());
      entries += readEntries(body, true);
    }
  }
  return entries;
}

void BM_GetlineLoop(benchmark::State& state) {
  const TagFile& file = tagFile();
  for (auto _ : state) {
    std::ifstream in(file.path);
    std::string line;
    long lines = 0;
    while (std::getline(in, line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.bytes));
}
BENCHMARK(BM_GetlineLoop)->Unit(benchmark::kMillisecond);

// The document after its two header lines, through readEntries.
void readTagFile(benchmark::State& state, bool allLevels) {
  const TagFile& file = tagFile();
  for (auto _ : state) {
    std::ifstream in(file.path);
    std::string header;
    std::getline(in, header);
    std::getline(in, header);
    benchmark::DoNotOptimize(readEntries(in, allLevels));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.bytes));
}

// One pass: the top-level blocks, each body gathered once.
void BM_ReadTagTopLevel(benchmark::State& state) { readTagFile(state, false); }
BENCHMARK(BM_ReadTagTopLevel)->Unit(benchmark::kMillisecond);

// The whole document as a reader sees it: every body read again at each
// nesting level, down to the one-line entries.
void BM_ReadTagAllLevels(benchmark::State& state) { readTagFile(state, true); }
BENCHMARK(BM_ReadTagAllLevels)->Unit(benchmark::kMillisecond);

// What every block costs its reader before any of its text is read: the
// VtISStream over the body (the standard stream's set-up is most of it).
void BM_ISStreamPerBlock(benchmark::State& state) {
  const char* body = "POSITION: 1.000000 -0.000000 0.250000\nWEIGHT: 0.75\nLABEL: M1\n";
  for (auto _ : state) {
    VtISStream in(body);
    benchmark::DoNotOptimize(in.rdbuf());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ISStreamPerBlock);

const int kNumbersPerText = 1000;
const long kCalls = 10 * 1000 * 1000;

std::string numberText(int count) {
  std::string text;
  char number[32];
  for (int i = 0; i < count; ++i) {
    snprintf(number, sizeof number, "%.6f ", (i * 37 % 1000) * 0.123 - 50.0);
    text += number;
  }
  return text;
}

void BM_StrtodLoop(benchmark::State& state) {
  const std::string text = numberText(kNumbersPerText);
  for (auto _ : state) {
    double sum = 0;
    for (long done = 0; done < kCalls;) {
      const char* p = text.c_str();
      for (int k = 0; k < kNumbersPerText; ++k, ++done) {
        char* end;
        sum += strtod(p, &end);
        p = end;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}
BENCHMARK(BM_StrtodLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ParseFloat(benchmark::State& state) {
  const VtStr text(numberText(kNumbersPerText).c_str());
  for (auto _ : state) {
    double sum = 0;
    for (long done = 0; done < kCalls;) {
      VtStr s = text;
      float v;
      for (int k = 0; k < kNumbersPerText; ++k, ++done) {
        s.parseFloat(&v);
        sum += v;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}
BENCHMARK(BM_ParseFloat)->Unit(benchmark::kMillisecond)->Iterations(1);

// Numbers cut off one long text that the string owns alone, as a reader
// does with a block body of many values.
void BM_ParseFloatOwnedText(benchmark::State& state) {
  const std::string text = numberText(int(state.range(0)));
  for (auto _ : state) {
    VtStr s(text.c_str());
    float v;
    double sum = 0;
    for (int64_t k = 0; k < state.range(0); ++k) {
      s.parseFloat(&v);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ParseFloatOwnedText)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000);

}  // namespace
