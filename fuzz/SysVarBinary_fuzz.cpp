// Binary system-variable files from anywhere: the reader must fail
// cleanly with an empty motion, and a motion that reads must survive a
// write and a second read.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/SysVarFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string header = "Vyr System Variable File Binary\nv1.00\n";
  std::istringstream in(header + std::string(reinterpret_cast<const char*>(data), size));
  VtGlobalExceptionHandler().clear();
  VaMotion m;
  if (m.read(in))
    sysvarfuzz::checkRoundTrip(m);
  else
    sysvarfuzz::check(m.isEmpty());
  VtGlobalExceptionHandler().clear();
  return 0;
}
