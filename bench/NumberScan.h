#pragma once
// The floors of the text readers' benchmarks: every number of a text
// through the C library's conversion, nothing else; and the tokenizer that
// any reader of a text of numbers must run at least: the bytes split at
// white space and every numeric token converted, a plain decimal by the
// exact quotient the raw-data reader takes (no reader converts faster),
// any other through std::from_chars.
#include <charconv>
#include <cstdint>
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

// A token that is a plain decimal (a sign, at most 19 digits with or
// without a point, nothing else) of a mantissa below 2^53, as the quotient
// of two exact doubles, which division rounds correctly; false otherwise.
inline bool VbPlainDecimal(const char* p, const char* end, double* value) {
  static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  uint64_t mantissa = 0;
  int digits = 0, decimals = 0;
  for (; p < end && *p >= '0' && *p <= '9' && digits < 19; ++p, ++digits)
    mantissa = mantissa * 10 + unsigned(*p - '0');
  if (p < end && *p == '.')
    for (++p; p < end && *p >= '0' && *p <= '9' && digits < 19; ++p, ++digits, ++decimals)
      mantissa = mantissa * 10 + unsigned(*p - '0');
  if (digits == 0 || p != end || mantissa > (uint64_t(1) << 53)) return false;
  const double v = double(mantissa) / kPowers[decimals];
  *value = negative ? -v : v;
  return true;
}

// Every white-space separated token of the text that converts wholly or in
// part as a number: a plain decimal as above, any other through
// std::from_chars (double); ':' separates too, as in a timecode. Other
// tokens are stepped over.
inline double VbSumOfTokens(const std::string& text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  double sum = 0;
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ':')) ++p;
    const char* token = p;
    while (p < end && !(*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ':')) ++p;
    double v = 0;
    if (token < p && (VbPlainDecimal(token, p, &v) || std::from_chars(token, p, v).ec == std::errc()))
      sum += v;
  }
  return sum;
}
