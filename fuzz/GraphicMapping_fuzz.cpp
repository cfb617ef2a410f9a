// Graphic mapping files from anywhere: the reader must fail cleanly, and a
// file that reads (includes left unresolved: no other files are opened)
// must write and read back to the same mapping, its constants and
// coefficients as the writer's six significant digits give them, and then
// write the same text again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaTransform.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// The mapping as its text must read back: every written combination's
// numbers rounded to six significant digits.
VaGraphicMapping asWritten(const VaGraphicMapping& m) {
  VaGraphicMapping out(m);
  for (VaUnlockedBodyMap* map : out.bodyMaps)
    for (int code = 1; code <= 6; ++code) {
      VaUnlockedTransform* t = map->findTransformForDof(code);
      // The copy is ours: the combination may change.
      VaSysVarComb* c = t ? const_cast<VaSysVarComb*>(VaCombinationOf(*t)) : nullptr;
      if (!c) continue;
      c->constant = pvfuzz::printedFloat("%g", c->constant);
      for (float& k : c->coefficients) k = pvfuzz::printedFloat("%g", k);
    }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text =
      "Vyr Graphic Mapping File\nv1.0\n" + std::string(reinterpret_cast<const char*>(data), size);
  VtGlobalExceptionHandler().clear();
  std::istringstream in(text);
  auto read = [](VaGraphicMapping& m, std::istream& in) { return m.read(in, false); };
  VaGraphicMapping m;
  if (read(m, in)) {
    pvfuzz::checkRewrite(m, read, [](const VaGraphicMapping& doc, const VaGraphicMapping& back) {
      return back.numSysVars == doc.numSysVars && back == asWritten(doc);
    });
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
