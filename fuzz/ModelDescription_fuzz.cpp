// Version-2 model files from anywhere, read from memory with no directory
// and includes off: a read must fail cleanly or give a description whose
// written form reads back and writes again to the same text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "model/description/VaModelDescription.h"
#include "toolkit/VtExceptionHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  auto read = [](VaModelDescription& d, std::istream& in) { return d.readWithHeader(in, VtStr(), false); };
  VaModelDescription d;
  if (read(d, in)) pvfuzz::checkRewrite(d, read);
  VtGlobalExceptionHandler().clear();
  return 0;
}
