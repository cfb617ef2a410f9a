#pragma once
// The yardstick beside the list benchmarks: the same labels in a
// std::vector, copied, sorted and matched.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/VtStrMatcher.h"

namespace pvbench {

inline void sortAndMatch(const std::vector<std::string>& source, const VtStrMatcher& matcher) {
  std::vector<std::string> v(source);
  std::sort(v.begin(), v.end());
  int hits = 0;
  for (const std::string& s : v) hits += matcher.matches(s.c_str());
  benchmark::DoNotOptimize(hits);
}

}  // namespace pvbench
