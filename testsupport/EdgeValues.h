#pragma once
// The edge values that the document probes write into real files' fields,
// and the small steps every probe takes with them: the value put in its
// place, the document with CR LF line ends, and a case's name short enough
// to read. Header-only.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace pvtest {

// Numbers at the edges of float, double and int: the largest float order,
// a negative zero, the smallest denormal float, 2^31, 2^53+1, 17 digits and
// one below INT_MIN. The first is a plain value the field takes.
inline std::vector<std::string> edgeNumbers(const std::string& plain = "3") {
  return {plain,        "1e38", "-0", "1e-45", "2147483648", "9007199254740993", "0.12345678901234567",
          "-2147483649"};
}

// Texts a line-based format finds hard: a NUL, a '$' (environment
// variables), a backslash at the line's end, a 4,096-byte name and bytes
// that are not UTF-8. The first is a plain value the field takes.
inline std::vector<std::string> edgeTexts(const std::string& plain = "plain") {
  using namespace std::string_literals;
  return {plain, "a\0b"s, "a$b", "a\\", std::string(4096, 'n'), "caf\xe9\xff"};
}

// The text with every LF preceded by a CR.
inline std::string withCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The document with every '@' replaced by the value (a name may stand in
// more than one place), and CR LF line ends when asked.
inline std::string edgeDocument(std::string document, const std::string& value, bool crLf) {
  for (size_t at = 0; (at = document.find('@', at)) != std::string::npos; at += value.size())
    document.replace(at, 1, value);
  return crLf ? withCrLf(document) : document;
}

// "field = value" for a failure message, a long value by its size.
inline std::string edgeCase(const std::string& field, const std::string& value, bool crLf) {
  const std::string shown =
      value.size() > 40 ? std::to_string(value.size()) + " bytes" : testing::PrintToString(value);
  return field + " = " + shown + (crLf ? " CR LF" : "");
}

// The same number, a NaN the same as a NaN and -0 apart from 0.
inline bool sameNumber(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace pvtest
