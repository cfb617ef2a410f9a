// Search parameters files from anywhere: the reader must fail cleanly, and
// the four values of a file that reads must come back from the written text
// as the six decimals the format writes give them.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "capture/VhSearchData.h"
#include "fuzz/FuzzSupport.h"
#include "toolkit/VtExceptionHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  VhSearchData s;
  s.read(in);
  if (!VtHasError()) {
    std::ostringstream first;
    s.write(first);
    pvfuzz::check(!VtHasError());
    VhSearchData back;
    std::istringstream again(first.str());
    back.read(again);
    pvfuzz::check(!VtHasError());
    for (int line = 1; line <= 4; ++line)
      pvfuzz::check(pvfuzz::readsAsPrinted("%.6f", s.value(line), back.value(line)));
    std::ostringstream second;
    back.write(second);
    pvfuzz::check(second.str() == first.str());
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
