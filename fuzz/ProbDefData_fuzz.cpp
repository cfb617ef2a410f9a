// Problem definitions from anywhere: the reader must fail cleanly (includes
// left unresolved: no other file is opened), and a definition that reads
// must write (or refuse to write, when a name would not read back), read
// back to the same variables, bodies, markers and includes, the marker
// weights as the writer's three decimals and the mapping constants and
// coefficients as its six decimals give them, and write the same text
// again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "problem/VhProbDefData.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

template <class Marker>
void roundWeights(VtArray<Marker*>& markers) {
  for (Marker* m : markers)
    if (m) m->weight = pvfuzz::printedFloat("%.3f", m->weight);
}

// The definition as its text must read back.
VhProbDefData asWritten(const VhProbDefData& d) {
  VhProbDefData out(d);
  roundWeights(out.realMarkers);
  roundWeights(out.fixMarkers);
  roundWeights(out.doubleMarkers);
  roundWeights(out.artificialMarkers);
  for (VhPDDBodyMap* b : out.bodyMaps) {
    if (!b) continue;
    // Only a combination writes its constant and coefficients.
    for (VhPDDMapping& m : b->mappings) {
      if (!m.isCombination()) continue;
      m.constant = pvfuzz::printedFloat("%.6f", m.constant);
      m.forEachTerm(
          [](VhPDDMapping::Term& t) { t.coefficient = pvfuzz::printedFloat("%.6f", t.coefficient); });
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  auto read = [](VhProbDefData& d, std::istream& in) { return d.read(in, false); };
  VhProbDefData d;
  // A definition whose names the file could not give back is not written.
  std::ostringstream first;
  if (read(d, in) && d.write(first)) {
    std::istringstream again(first.str());
    VhProbDefData back;
    pvfuzz::check(read(back, again));
    pvfuzz::check(back == asWritten(d));
    pvfuzz::checkRewrite(d, read);
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
