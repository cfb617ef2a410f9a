#pragma once
// Writing a value of a tagged text entry so that the tag reader gives it
// back: inner line ends continued with a backslash, and a blank after a last
// backslash (trimmed on reading) so that it does not swallow the next line.
#include <ostream>

#include "toolkit/VtStr.h"

inline void VaWriteTaggedValue(std::ostream& out, const VtStr& value) {
  const char* s = value.chars();
  for (; *s; ++s) {
    if (*s == '\n') out << '\\';
    out << *s;
  }
  if (s > value.chars() && s[-1] == '\\') out << ' ';
}
