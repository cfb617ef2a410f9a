// Graphic model files from anywhere, through the stream reader (version 1
// records, or version 2 through the model description with its includes
// off): a read must fail cleanly or give a model whose saved form reads
// back and saves again to the same text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "model/VaGraphicModelData.h"
#include "toolkit/VtExceptionHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A version-2 text could name include files; keep the run in memory.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.find("INCLUDE") != std::string::npos || bytes.find("include") != std::string::npos) return 0;
  std::istringstream in(bytes);
  auto read = [](VaGraphicModelData& m, std::istream& in) { return m.readStream(in, VtStr()); };
  VaGraphicModelData model;
  if (read(model, in))
    pvfuzz::checkRewrite(model, read);
  else
    pvfuzz::check(model.isEmpty());
  VtGlobalExceptionHandler().clear();
  return 0;
}
