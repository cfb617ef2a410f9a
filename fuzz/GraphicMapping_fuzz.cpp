// Graphic mapping files from anywhere: the reader must fail cleanly, and a
// file that reads (includes left unresolved: no other files are opened)
// must write, read back and write the same text again (numbers are written
// with six significant digits, so the first read may hold more).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "motion/VaGraphicMapping.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text =
      "Vyr Graphic Mapping File\nv1.0\n" + std::string(reinterpret_cast<const char*>(data), size);
  VtGlobalExceptionHandler().clear();
  std::istringstream in(text);
  VaGraphicMapping m;
  if (m.read(in, false)) {
    std::ostringstream first;
    check(m.write(first));
    std::istringstream again(first.str());
    VaGraphicMapping back;
    check(back.read(again, false));
    std::ostringstream second;
    check(back.write(second));
    check(second.str() == first.str());
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
