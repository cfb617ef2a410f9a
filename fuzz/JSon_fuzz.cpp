// Hosts send JSON texts: the reader must fail cleanly on any of them, and a
// value it reads must print and read back as the same value (numbers as
// printed, to the six digits the dialect writes).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/VtJSon.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The dialect has no text for an infinity or a NaN.
bool finite(const VtJSonValue& v) {
  if (v.isNumber()) return std::isfinite(v.number());
  if (v.isArray())
    for (const VtJSonValue& e : v.array())
      if (!finite(e)) return false;
  if (v.isObject())
    for (const auto& m : v.object())
      if (!finite(m.second)) return false;
  return true;
}

// The value as its text must read back: every number as "%g" writes it.
void roundAsPrinted(VtJSonValue& v) {
  if (v.isNumber()) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", v.number());
    v.setNumber(std::strtod(text, nullptr));
  } else if (v.isArray()) {
    for (VtJSonValue& e : v.array()) roundAsPrinted(e);
  } else if (v.isObject()) {
    for (VtJSonObject::Member& m : v.object()) roundAsPrinted(m.second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  VtJSonParser::IgnoreErrorHandler ignore;
  VtJSonParser parser(text.c_str(), &ignore);
  VtJSonValue value;
  if (!parseJSonValue(parser, value) || !finite(value)) return 0;
  check(parser.position >= text.c_str() && parser.position <= text.c_str() + text.size());
  bool ok = false;
  std::string printed = VtJSonText(value, &ok);
  // Read strings never hold '"' or a zero byte, so they always print.
  check(ok);
  VtJSonParser again(printed.c_str(), &ignore);
  VtJSonValue back;
  check(parseJSonValue(again, back));
  check(*again.position == 0);
  VtJSonValue expected(value);
  roundAsPrinted(expected);
  check(back == expected);
  check(VtJSonText(back) == printed);
  return 0;
}
