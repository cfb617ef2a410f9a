// Capture projects (".prj") from anywhere: the reader must fail cleanly,
// and a project that reads must write, read back and write the same text
// again (numbers are written with six significant digits, so the first read
// may hold more).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "capture/VhProject.h"
#include "fuzz/FuzzSupport.h"
#include "toolkit/VtExceptionHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  // Section notes go to standard error.
  pvfuzz::QuietStderr quiet;
  auto read = [](VhProject& p, std::istream& in) { return p.read(in); };
  VhProject p;
  if (read(p, in)) pvfuzz::checkRewrite(p, read);
  VtGlobalExceptionHandler().clear();
  return 0;
}
