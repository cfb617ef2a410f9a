// Prediction files from anywhere: the frame reader must fail cleanly, and the
// frame it reads must survive a text save and a second read.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/SysVarFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  VtGlobalExceptionHandler().clear();
  double version;
  if (VaReadPredictionHeader(in, &version)) {
    VaFrame f;
    if (f.readPredictionText(in)) {
      VaMotion m;
      m.appendFrame(f);
      sysvarfuzz::checkRoundTrip(m);
    }
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
