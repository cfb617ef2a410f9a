// AMC motions from anywhere: the reader must fail cleanly, opening no path
// that the input names (the :asf file is left unread; an embedded reference
// is still read), and every motion that reads must be written and read back
// with no header difference but the six-digit rounding of the unit factors,
// and equal samples, each number as the writer's digits for its kind give it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "interchange/VaAMCData.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// A number as a printf format writes it, read back as a double.
double printed(const char* format, double v) {
  char text[512];
  std::snprintf(text, sizeof text, format, v);
  return std::strtod(text, nullptr);
}

// The number a value must read back with: a float with its nine digits, a
// double with VtWriteDouble's sixteen, an int rounded half up, a bool as 0
// or 1; texts and unknown values keep theirs.
double writtenNumber(const VaAMCChannelValue& v) {
  if (v.unknown) return v.number;
  switch (v.kind) {
    case VaAMCFloat:
      return printed("%.9g", double(float(v.number)));
    case VaAMCDouble:
      return printed("%.16g", v.number);
    case VaAMCInt:
      return std::floor(v.number + 0.5);
    case VaAMCBool:
      return v.number == 0 ? 0 : 1;
    default:
      return v.number;
  }
}

bool sameValue(const VaAMCChannelValue& a, const VaAMCChannelValue& b) {
  if (a.kind != b.kind || a.unknown != b.unknown || !(a.name == b.name) || !(a.text == b.text)) return false;
  return b.number == writtenNumber(a);
}

bool sameSamples(const VaAMCData& a, const VaAMCData& b) {
  if (a.samples.count() != b.samples.count() || a.boneIndex.names.count() != b.boneIndex.names.count())
    return false;
  for (int i = 0; i < a.samples.count(); ++i) {
    const VaAMCSample& s = a.samples[i];
    const VaAMCSample& t = b.samples[i];
    if (s.number != t.number || s.groups.count() != t.groups.count() ||
        s.timecodes.count() != t.timecodes.count() || s.attributes != t.attributes) {
      std::fprintf(stderr, "sample %d: number %d/%d groups %d/%d\n", i, s.number, t.number, s.groups.count(),
                   t.groups.count());
      return false;
    }
    for (int g = 0; g < s.groups.count(); ++g) {
      if (s.groups[g].values.count() != t.groups[g].values.count()) {
        std::fprintf(stderr, "sample %d group %d: values %d/%d\n", i, g, s.groups[g].values.count(),
                     t.groups[g].values.count());
        return false;
      }
      for (int v = 0; v < s.groups[g].values.count(); ++v) {
        const VaAMCChannelValue& x = s.groups[g].values[v];
        const VaAMCChannelValue& y = t.groups[g].values[v];
        if (!sameValue(x, y)) {
          std::fprintf(stderr, "sample %d group %d value %d: kind %d/%d text [%s]/[%s] number %.17g/%.17g\n",
                       i, g, v, x.kind, y.kind, x.text.chars(), y.text.chars(), x.number, y.number);
          return false;
        }
      }
    }
  }
  return true;
}

// The unit factors are written with six significant digits, as the format
// has them: the header as it must read back.
VaAMCHeader sixDigitUnits(const VaAMCHeader& h) {
  VaAMCHeader out(h);
  for (VaASFUnit* u : {&out.mass, &out.length, &out.angle}) {
    char six[32];
    std::snprintf(six, sizeof six, "%g", double(u->factor));
    u->factor = float(std::strtod(six, nullptr));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  VaAMCData amc;
  if (amc.readStream(in, "/base", 0, false)) {
    std::ostringstream out;
    VtExceptionHandler handler;
    VtExceptionHandler check;
    // Values the writer refuses (not finite) make no file to read back.
    if (amc.checkValues(check) && amc.write(out, handler)) {
      VaAMCData back;
      std::istringstream again(out.str());
      VtGlobalExceptionHandler().clear();
      const bool reread = back.readStream(again, "/base", 0, false);
      VtDArray<int> differences;
      if (reread) back.header.differences(sixDigitUnits(amc.header), differences);
      if (!reread || differences.count() || !sameSamples(amc, back)) {
        std::fprintf(stderr, "written:\n%s\nread back: %s\ndifferences: %d first %d\n", out.str().c_str(),
                     VtGlobalExceptionHandler().toStr().chars(), differences.count(),
                     differences.count() ? differences[0] : -1);
        __builtin_trap();
      }
    }
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
