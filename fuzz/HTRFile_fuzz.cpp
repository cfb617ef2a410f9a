// HTR files from anywhere: the reader must fail cleanly, and every file that
// reads must be written, read back without error and written again to the
// same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "interchange/VaHTRData.h"
#include "toolkit/VtExceptionHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  VaHTRData htr;
  if (htr.read(in, 0)) {
    std::ostringstream out;
    if (!htr.write(out)) __builtin_trap();
    VaHTRData back;
    std::istringstream again(out.str());
    VtGlobalExceptionHandler().clear();
    std::ostringstream out2;
    if (!back.read(again, 0) || !back.write(out2) || out2.str() != out.str()) {
      std::fprintf(stderr, "written:\n%s\nread back: %s\nwritten again:\n%s\n", out.str().c_str(),
                   VtGlobalExceptionHandler().toStr().chars(), out2.str().c_str());
      __builtin_trap();
    }
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
