#pragma once
// The floor of the motion-text readers' benchmarks: every number of a text
// through strtod, words skipped.
#include <cstdlib>
#include <string>

inline double VbSumOfNumbers(const std::string& text) {
  const char* p = text.c_str();
  double sum = 0;
  while (*p) {
    char* end = nullptr;
    double v = std::strtod(p, &end);
    if (end == p) {
      ++p;
    } else {
      sum += v;
      p = end;
    }
  }
  return sum;
}
