// System-variable limits files from anywhere, in either format: the reader
// must fail cleanly (includes left unexpanded: no other file is opened),
// and a set that reads must write, read back and write the same text again
// (bounds are written with six significant digits and weights with four
// decimals, so the first read may hold more).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "problem/VhSysVarLimits.h"
#include "toolkit/VtExceptionHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  auto read = [](VhLimitData& s, std::istream& in) { return s.read(in, false); };
  VhLimitData s;
  if (read(s, in)) pvfuzz::checkRewrite(s, read);
  VtGlobalExceptionHandler().clear();
  return 0;
}
