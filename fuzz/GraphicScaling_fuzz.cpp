// Graphic scaling files from anywhere: the reader must fail cleanly, and a
// file that reads (includes left unresolved: no other files are opened)
// must write, read back and write the same text again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "motion/VaGraphicScaling.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text =
      "Vyr Graphic Scaling File\nv1.00\n" + std::string(reinterpret_cast<const char*>(data), size);
  VtGlobalExceptionHandler().clear();
  std::istringstream in(text);
  VaGraphicScaling s;
  if (s.read(in, false)) {
    std::ostringstream first;
    check(s.write(first));
    std::istringstream again(first.str());
    VaGraphicScaling back;
    check(back.read(again, false));
    std::ostringstream second;
    check(back.write(second));
    check(second.str() == first.str());
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
