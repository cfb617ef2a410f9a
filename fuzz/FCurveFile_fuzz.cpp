// F-curve files from anywhere: the reader must fail cleanly, and a curve
// that reads must write and read back to the same keys, the times, values
// and the slopes of fixed sides as their six significant digits give them,
// and then write the same text again (the name included: a value of several
// lines loses its empty lines when written, so the first read may hold
// more).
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
    // Times and values with six significant digits; a slope only for a
    // fixed side, the only side that writes one.
    const std::vector<VtFCurveFileKey>& a = f.keys();
    const std::vector<VtFCurveFileKey>& b = back.keys();
    pvfuzz::check(a.size() == b.size());
    auto slope = [](int type, float v) { return type == 2 ? pvfuzz::printedFloat("%g", v) : 0.0f; };
    for (size_t i = 0; i < a.size(); ++i) {
      const VtTangentSpec& s = a[i].tangents;
      const VtTangentSpec& t = b[i].tangents;
      pvfuzz::check(pvfuzz::readsAsPrinted("%g", a[i].time, b[i].time) &&
                    pvfuzz::readsAsPrinted("%g", a[i].value, b[i].value) && t.unified == s.unified &&
                    t.inType == s.inType && t.inValue == slope(s.inType, s.inValue));
      if (!s.unified) pvfuzz::check(t.outType == s.outType && t.outValue == slope(s.outType, s.outValue));
    }
    pvfuzz::checkRewrite(back, read);
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
