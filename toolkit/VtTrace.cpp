/*
 * Picks standard error or a discarding stream from one environment test, which both output forms
 * repeat on each call.
 */
#include "toolkit/VtTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace {

class NullBuffer : public std::streambuf {
 protected:
  // Reports success even for eof, since a failure here would set the shared stream's error state.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

bool VtTraceEnabled() {
  const char* value = getenv("PENDRAVINE_TRACE");
  return value && *value && strcmp(value, "0") != 0;
}

std::ostream& VtTrace() {
  static NullBuffer nothing;
  // Static because callers keep the reference; declared after its buffer, which must outlive it.
  static std::ostream dropped(&nothing);
  return VtTraceEnabled() ? std::cerr : dropped;
}

void VtTracef(const char* format, ...) {
  if (!VtTraceEnabled()) return;
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
}
