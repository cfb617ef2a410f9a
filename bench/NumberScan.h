#pragma once
// The floors of the text readers' benchmarks: every number of a text
// through the C library's conversion, nothing else.
#include <cstdlib>
#include <string>

// Every number of a text through strtod, words skipped.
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

// The numbers that start at a digit or '-', through convert (strtod or
// strtof); a '-' that starts none is stepped over.
template <class Real>
Real VbSumOfNumbersAtDigits(const std::string& text, Real (*convert)(const char*, char**)) {
  const char* p = text.c_str();
  Real sum = 0;
  while (*p) {
    if ((*p >= '0' && *p <= '9') || *p == '-') {
      char* end;
      sum += convert(p, &end);
      p = end > p ? end : p + 1;
    } else {
      ++p;
    }
  }
  return sum;
}
