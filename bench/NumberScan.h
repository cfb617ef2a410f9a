#pragma once
// The floors of the text readers' benchmarks: every number of a text
// through the C library's conversion, nothing else; and the tokenizer that
// any reader of a text of numbers must run at least: the bytes split at
// white space and every numeric token converted with std::from_chars, the
// conversion the readers use.
#include <charconv>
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

// Every white-space separated token of the text that converts wholly or in
// part as a number, through std::from_chars (double); ':' separates too,
// as in a timecode. Other tokens are stepped over.
inline double VbSumOfTokens(const std::string& text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  double sum = 0;
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ':')) ++p;
    const char* token = p;
    while (p < end && !(*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ':')) ++p;
    double v = 0;
    if (token < p && std::from_chars(token, p, v).ec == std::errc()) sum += v;
  }
  return sum;
}
