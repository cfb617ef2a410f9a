// Graphic scaling files from anywhere: the reader must fail cleanly, and a
// file that reads (includes left unresolved: no other files are opened)
// must write and read back to the same scalings and includes, the numbers
// as the writer's six decimals give them (child body ids are not written),
// and then write the same text again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "motion/VaGraphicScaling.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

bool samePoint(const VtPoint& read, const VtPoint& back, bool scale) {
  for (int k = 0; k < 3; ++k) {
    float v = pvfuzz::printedFloat("%.6f", read[k]);
    // The reader raises a scale below a thousandth to one.
    if (scale && std::fabs(v) < 0.001f) v = 0.001f;
    if (!pvfuzz::sameNumber(back[k], v)) return false;
  }
  return true;
}

bool sameScaling(const VaBodyScaling& a, const VaBodyScaling& b) {
  if (a.bodyId != b.bodyId || a.weightedBodyId != b.weightedBodyId) return false;
  for (int r = 0; r < 3; ++r)
    if (!samePoint(a.rotation.row[r], b.rotation.row[r], false)) return false;
  return samePoint(a.scale, b.scale, true) && samePoint(a.otoCorrection, b.otoCorrection, false);
}

bool sameAsWritten(const VaGraphicScaling& a, const VaGraphicScaling& b) {
  if (a.scalings.count() != b.scalings.count() || a.includes.count() != b.includes.count()) return false;
  for (int i = 0; i < a.scalings.count(); ++i) {
    const VaBodyScaling* x = a.scalings[i];
    const VaBodyScaling* y = b.scalings[i];
    if (!x || !y) {
      if (x || y) return false;
      continue;
    }
    if (!sameScaling(*x, *y)) return false;
  }
  for (int i = 0; i < a.includes.count(); ++i)
    if (!(a.includes[i] == b.includes[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text =
      "Vyr Graphic Scaling File\nv1.00\n" + std::string(reinterpret_cast<const char*>(data), size);
  VtGlobalExceptionHandler().clear();
  std::istringstream in(text);
  auto read = [](VaGraphicScaling& s, std::istream& in) { return s.read(in, false); };
  VaGraphicScaling s;
  if (read(s, in)) {
    pvfuzz::checkRewrite(s, read, [](const VaGraphicScaling& doc, const VaGraphicScaling& back) {
      return sameAsWritten(doc, back);
    });
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
