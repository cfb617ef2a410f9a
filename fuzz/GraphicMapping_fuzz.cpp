// Graphic mapping files from anywhere: the reader must fail cleanly, and a
// file that reads (includes left unresolved: no other files are opened)
// must write, read back and write the same text again (numbers are written
// with six significant digits, so the first read may hold more).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "motion/VaGraphicMapping.h"
#include "toolkit/VtExceptionHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text =
      "Vyr Graphic Mapping File\nv1.0\n" + std::string(reinterpret_cast<const char*>(data), size);
  VtGlobalExceptionHandler().clear();
  std::istringstream in(text);
  auto read = [](VaGraphicMapping& m, std::istream& in) { return m.read(in, false); };
  VaGraphicMapping m;
  if (read(m, in)) pvfuzz::checkRewrite(m, read);
  VtGlobalExceptionHandler().clear();
  return 0;
}
