// F-curve files from anywhere: the reader must fail cleanly, and a curve
// that reads must write and read back to the same name and keys, the times,
// values and slopes as their six significant digits give them, and then
// write the same text again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtFCurveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  auto read = [](VtFCurveFile& f, std::istream& in) { return f.read(in); };
  VtFCurveFile f;
  if (read(f, in)) {
    std::ostringstream text;
    pvfuzz::check(f.write(text));
    std::istringstream again(text.str());
    VtFCurveFile back;
    pvfuzz::check(back.read(again));
    pvfuzz::check(back.name() == f.name());
    std::vector<VtFCurveFileKey> expected = f.keys();
    for (VtFCurveFileKey& k : expected) {
      k.time = pvfuzz::printedFloat("%g", k.time);
      k.value = pvfuzz::printedFloat("%g", k.value);
      k.tangents.inValue = pvfuzz::printedFloat("%g", k.tangents.inValue);
      k.tangents.outValue = pvfuzz::printedFloat("%g", k.tangents.outValue);
    }
    VtFCurveFile rounded;
    rounded.setKeys(expected);
    pvfuzz::check(back == rounded);
    pvfuzz::checkRewrite(back, read);
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
