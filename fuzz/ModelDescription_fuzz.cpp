// Version-2 model files from anywhere, read from memory with no directory
// and includes off: a read must fail cleanly or give a description whose
// written form reads back and writes again to the same text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "model/description/VaModelDescription.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  VaModelDescription d;
  if (d.readWithHeader(in, VtStr(), false)) {
    std::ostringstream first;
    check(d.write(first));
    std::istringstream again(first.str());
    VaModelDescription back;
    check(back.readWithHeader(again, VtStr(), false));
    std::ostringstream second;
    check(back.write(second));
    check(first.str() == second.str());
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
