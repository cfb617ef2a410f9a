// Graphic scaling files from anywhere: the reader must fail cleanly, and a
// file that reads (includes left unresolved: no other files are opened)
// must write, read back and write the same text again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "motion/VaGraphicScaling.h"
#include "toolkit/VtExceptionHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text =
      "Vyr Graphic Scaling File\nv1.00\n" + std::string(reinterpret_cast<const char*>(data), size);
  VtGlobalExceptionHandler().clear();
  std::istringstream in(text);
  auto read = [](VaGraphicScaling& s, std::istream& in) { return s.read(in, false); };
  VaGraphicScaling s;
  if (read(s, in)) pvfuzz::checkRewrite(s, read);
  VtGlobalExceptionHandler().clear();
  return 0;
}
