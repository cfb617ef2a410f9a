// Body definitions from anywhere, each against the problem definition that
// comes before it in the input (the body definition starts at its header
// line): the readers must fail cleanly (includes left unexpanded: no other
// file is opened), and a body definition that reads must write and read
// back to the same camera count, bodies, markers and includes, the base
// matrix, vector length and direction as the writer's six decimals and the
// marker positions as its six significant digits give them, and write the
// same text again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "problem/VhBodyDefData.h"
#include "problem/VhProbDefData.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

bool six(float read, float back) { return pvfuzz::readsAsPrinted("%.6f", read, back); }

// The elements the file does not hold (the matrix's last column, the
// length and direction of an untyped body) keep the defaults on both sides.
bool sameBody(const VhBDBody& a, const VhBDBody& b) {
  if (a.name != b.name || !six(a.typeOneLength, b.typeOneLength) || !six(a.direction.x, b.direction.x) ||
      !six(a.direction.y, b.direction.y) || !six(a.direction.z, b.direction.z))
    return false;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!six(a.baseMatrix.m[i][j], b.baseMatrix.m[i][j])) return false;
  return true;
}

bool sameMarkers(const VtArray<VhBDMarker*>& a, const VtArray<VhBDMarker*>& b) {
  auto sig = [](float read, float back) { return pvfuzz::readsAsPrinted("%g", read, back); };
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i) {
    const VhBDMarker& x = *a[i];
    const VhBDMarker& y = *b[i];
    if (x.id != y.id || !sig(x.x, y.x) || !sig(x.y, y.y) || !sig(x.z, y.z)) return false;
  }
  return true;
}

bool sameAsWritten(const VhBodyDefData& a, const VhBodyDefData& b) {
  if (b.cameraCount != a.cameraCount || a.bodies.count() != b.bodies.count()) return false;
  for (int i = 0; i < a.bodies.count(); ++i)
    if (!sameBody(*a.bodies[i], *b.bodies[i])) return false;
  return sameMarkers(a.realMarkers, b.realMarkers) && sameMarkers(a.fixMarkers, b.fixMarkers) &&
         sameMarkers(a.doubleMarkers, b.doubleMarkers) &&
         sameMarkers(a.artificialMarkers, b.artificialMarkers) &&
         VhBodyDefData::includesEqual(a.includes, b.includes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t split = bytes.find("Vyr Model File", 1);
  if (split == std::string::npos) return 0;
  VtGlobalExceptionHandler().clear();
  std::istringstream problemText(bytes.substr(0, split));
  VhProbDefData problem;
  if (problem.read(problemText, false)) {
    std::istringstream in(bytes.substr(split));
    auto read = [&problem](VhBodyDefData& d, std::istream& in) { return d.read(in, problem, false); };
    auto write = [&problem](const VhBodyDefData& d, std::ostream& out) { return d.write(out, problem); };
    VhBodyDefData d;
    if (read(d, in)) {
      std::ostringstream first;
      pvfuzz::check(write(d, first));
      std::istringstream again(first.str());
      VhBodyDefData back;
      pvfuzz::check(read(back, again));
      pvfuzz::check(sameAsWritten(d, back));
      std::ostringstream second;
      pvfuzz::check(write(back, second));
      pvfuzz::check(second.str() == first.str());
    }
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
