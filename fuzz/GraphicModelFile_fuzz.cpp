// Graphic model files from anywhere, through the stream reader (version 1
// records, or version 2 through the model description with its includes
// off): a read must fail cleanly or give a model whose saved form reads
// back and saves again to the same text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "model/VaGraphicModelData.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A version-2 text could name include files; keep the run in memory.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.find("INCLUDE") != std::string::npos || bytes.find("include") != std::string::npos) return 0;
  std::istringstream in(bytes);
  VaGraphicModelData model;
  if (model.readStream(in, VtStr())) {
    std::ostringstream first;
    check(model.write(first));
    std::istringstream again(first.str());
    VaGraphicModelData back;
    check(back.readStream(again, VtStr()));
    std::ostringstream second;
    check(back.write(second));
    check(first.str() == second.str());
  } else {
    check(model.isEmpty());
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
