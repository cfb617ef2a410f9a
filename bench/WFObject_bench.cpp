// A large OBJ mesh (about 500k vertices, 1M triangles with texture and
// normal indices) read by the OBJ reader, beside a plain strtod/strtol scan
// of the same bytes that stores nothing but the numbers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/description/VaWFObject.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

const int kSide = 708;  // kSide^2 vertices, 2 (kSide - 1)^2 triangles

const std::string& meshText() {
  static const std::string text = [] {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> jitter(-0.01f, 0.01f);
    std::string s;
    s.reserve(size_t(70) * 1024 * 1024);
    char line[160];
    s += "# mesh\nmtllib skin.mtl\ng body\n";
    for (int j = 0; j < kSide; ++j)
      for (int i = 0; i < kSide; ++i) {
        std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", i * 0.01 + jitter(random),
                      j * 0.01 + jitter(random), double(jitter(random)));
        s += line;
      }
    s += "vt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nusemtl skin\n";
    for (int j = 0; j + 1 < kSide; ++j)
      for (int i = 0; i + 1 < kSide; ++i) {
        const int a = j * kSide + i + 1, b = a + 1, c = a + kSide, d = c + 1;
        std::snprintf(line, sizeof line, "f %d/1/1 %d/2/1 %d/3/1\nf %d/2/1 %d/3/1 %d/1/1\n", a, b, c, b, d,
                      c);
        s += line;
      }
    return s;
  }();
  return text;
}

void BM_WFObjectParse(benchmark::State& state) {
  const std::string& text = meshText();
  for (auto _ : state) {
    state.PauseTiming();
    VaWFObject* obj = new VaWFObject;
    std::istringstream in(text);  // the copy into the stream is not the reader's
    state.ResumeTiming();
    if (!obj->parse(in, false)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(obj->elements.count());
    state.PauseTiming();
    delete obj;
    VtGlobalExceptionHandler().clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

// The floor: every number of the same bytes converted with strtod and
// strtol, kept in two flat arrays.
void BM_WFObjectPlainScan(benchmark::State& state) {
  const std::string& text = meshText();
  for (auto _ : state) {
    std::vector<double> coordinates;
    std::vector<long> indices;
    const char* p = text.c_str();
    while (*p) {
      const char* eol = std::strchr(p, '\n');
      if (!eol) eol = p + std::strlen(p);
      if (p[0] == 'v' && p[1] == ' ') {
        char* end = const_cast<char*>(p + 1);
        for (int k = 0; k < 3; ++k) coordinates.push_back(std::strtod(end, &end));
      } else if (p[0] == 'f' && p[1] == ' ') {
        char* end = const_cast<char*>(p + 1);
        while (end < eol) {
          long v = std::strtol(end, &end, 10);
          if (*end == '/') v += std::strtol(end + 1, &end, 10);
          if (*end == '/') v += std::strtol(end + 1, &end, 10);
          indices.push_back(v);
          while (*end == ' ') ++end;
        }
      }
      p = *eol ? eol + 1 : eol;
    }
    benchmark::DoNotOptimize(coordinates.data());
    benchmark::DoNotOptimize(indices.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

}  // namespace

BENCHMARK(BM_WFObjectParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WFObjectPlainScan)->Unit(benchmark::kMillisecond);
