// BVH motions from anywhere: the reader must fail cleanly, and every motion
// that reads must be written, read back without error and written again to
// the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "interchange/VaBVHData.h"
#include "toolkit/VtExceptionHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  VaBVHData bvh;
  if (bvh.readStream(in)) {
    std::ostringstream out;
    if (!bvh.writeStream(out)) __builtin_trap();
    VaBVHData back;
    std::istringstream again(out.str());
    VtGlobalExceptionHandler().clear();
    std::ostringstream out2;
    if (!back.readStream(again) || !back.writeStream(out2) || out2.str() != out.str()) {
      std::fprintf(stderr, "written:\n%s\nread back: %s\nwritten again:\n%s\n", out.str().c_str(),
                   VtGlobalExceptionHandler().toStr().chars(), out2.str().c_str());
      __builtin_trap();
    }
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
