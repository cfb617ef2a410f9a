#pragma once
// Writing a value of a tagged text entry so that the tag reader gives it
// back: inner line ends continued with a backslash, and a blank after a last
// backslash (trimmed on reading) so that it does not swallow the next line.
#include <ostream>

#include "toolkit/VtStr.h"

inline void VaWriteTaggedValue(std::ostream& out, const VtStr& text) {
  // The reader trims a value's ends; so does the writer, so the text reads back as written.
  VtStr value = text;
  value.trimRight();
  const char* s = value.chars();
  for (; *s; ++s) {
    if (*s == '\n') out << '\\';
    out << *s;
  }
  if (s > value.chars() && s[-1] == '\\') out << ' ';
}
