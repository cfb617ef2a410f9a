// The store protocol's JSON: reading a 5 MB array of 100k small objects
// into a generic value against a plain strtod pass over its numbers, and
// writing 100k numbers against snprintf("%g").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "bench/NumberScan.h"
#include "hosts/VtJSon.h"

namespace {

// Each operation runs beside a baseline doing the same job by hand. The two reading benchmarks
// share one static text, built on the first call, so their bytes per second compare directly. The
// writing pair forms the same 100,000 numbers, i * 1.37, one from a value filled before its loop,
// the other straight into a string.
const std::string& document() {
  static const std::string text = [] {
    std::string s = "[";
    char item[128];
    for (int i = 0; i < 100000; ++i) {
      // The longest item, for i = 99999, is about 74 characters, well inside the 128, so n is the
      // length written and not a truncated one. For i = 4 the item is a comma, then value 1,
      // minimum -4 and maximum 12.
      int n =
          snprintf(item, sizeof item, "%s{\"name\":\"camera_%d\",\"value\":%g,\"minimum\":%d,\"maximum\":%d}",
                   i ? "," : "", i, i * 0.25, -i, i * 3);
      s.append(item, size_t(n));
    }
    return s + "]";
  }();
  return text;
}

void BM_JSonParseValue(benchmark::State& state) {
  const std::string& text = document();
  VtJSonParser::IgnoreErrorHandler ignore;
  for (auto _ : state) {
    VtJSonParser parser(text.c_str(), &ignore);
    VtJSonValue v;
    if (!parseJSonValue(parser, v)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(v.count());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JSonParseValue)->Unit(benchmark::kMillisecond);

// Scans the bytes and converts every number with strtod.
void BM_JSonPlainScan(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) benchmark::DoNotOptimize(VbSumOfNumbersAtDigits(text, std::strtod));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JSonPlainScan)->Unit(benchmark::kMillisecond);

void BM_JSonWriteNumbers(benchmark::State& state) {
  VtJSonValue v;
  VtJSonValue::ArrayType& a = v.setArray();
  // Filled outside the loop, so that only making the text is timed and not the building of the
  // array.
  for (int i = 0; i < 100000; ++i) a.append(VtJSonValue(i * 1.37));
  for (auto _ : state) {
    std::string s = VtJSonText(v);
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_JSonWriteNumbers)->Unit(benchmark::kMillisecond);

void BM_SnprintfNumbers(benchmark::State& state) {
  for (auto _ : state) {
    std::string s = "[";
    char text[32];
    for (int i = 0; i < 100000; ++i) {
      // The comma goes before every number but the first: i = 0 gives "0" and i = 1 gives ",1.37".
      int n = snprintf(text, sizeof text, i ? ",%g" : "%g", i * 1.37);
      s.append(text, size_t(n));
    }
    s += "]";
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_SnprintfNumbers)->Unit(benchmark::kMillisecond);

}  // namespace
