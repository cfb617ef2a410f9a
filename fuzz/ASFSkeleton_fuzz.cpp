// ASF skeletons from anywhere: the reader must fail cleanly, and every
// skeleton that reads must be written and read back to an equal skeleton:
// names, structure, ids and texts exact, bone directions and masses exactly
// as their nine decimals give them, other numbers within the rounding of the
// written text and the unit conversions.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "interchange/VaASFSkeleton.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

std::string textOf(const VaASFSkeleton& s) {
  std::ostringstream out;
  check(s.write(out));
  return out.str();
}

bool isNumber(const std::string& t, double* v) {
  char* end = nullptr;
  *v = std::strtod(t.c_str(), &end);
  return !t.empty() && *end == 0;
}

// Token by token; numbers may differ by the rounding of nine decimals and
// of the unit conversions.
std::string spaced(std::string t) {
  for (char& c : t)
    if (c == '(' || c == ')' || c == ',') c = ' ';
  return t;
}

bool sameText(const std::string& a, const std::string& b) {
  std::istringstream x(spaced(a)), y(spaced(b));
  std::string s, t;
  for (;;) {
    const bool more = bool(x >> s);
    if (more != bool(y >> t)) return false;
    if (!more) return true;
    if (s == t) continue;
    double p, q;
    if (!isNumber(s, &p) || !isNumber(t, &q)) return false;
    if (std::fabs(p - q) > 1e-6 + 1e-4 * std::fmax(std::fabs(p), std::fabs(q))) return false;
  }
}

bool sameStructure(const VaASFSkeleton& a, const VaASFSkeleton& b) {
  if (a.version != b.version || a.name != b.name || a.documentation != b.documentation ||
      a.roots.count() != b.roots.count() || a.bones.count() != b.bones.count() ||
      a.skins.count() != b.skins.count())
    return false;
  for (int i = 0; i < a.roots.count(); ++i)
    if (a.roots[i]->name != b.roots[i]->name || a.roots[i]->id != b.roots[i]->id) return false;
  for (int i = 0; i < a.bones.count(); ++i) {
    const VaASFBone& p = *a.bones[i];
    const VaASFBone& q = *b.bones[i];
    if (p.name != q.name || p.id != q.id || p.dofs.count() != q.dofs.count() ||
        p.constants.count() != q.constants.count() || p.attributes.count() != q.attributes.count())
      return false;
    if ((p.parentBone ? p.parentBone->name : VtStr()) != (q.parentBone ? q.parentBone->name : VtStr()))
      return false;
    if ((p.parentRoot ? p.parentRoot->name : VtStr()) != (q.parentRoot ? q.parentRoot->name : VtStr()))
      return false;
  }
  return true;
}

// Numbers that pass through no unit conversion, written with nine
// decimals, come back exactly as those decimals give them: the bone
// directions and the masses (when written: a body mass above 0, a centre of
// mass that is set).
bool nine(float read, float back) { return pvfuzz::readsAsPrinted("%.9f", read, back); }

bool sameMasses(const VaASFNode& a, const VaASFNode& b) {
  return (!(a.bodyMass > 0) || nine(a.bodyMass, b.bodyMass)) &&
         (a.cofMass == -FLT_MAX || nine(a.cofMass, b.cofMass));
}

bool sameUnconvertedNumbers(const VaASFSkeleton& a, const VaASFSkeleton& b) {
  for (int i = 0; i < a.roots.count(); ++i)
    if (!sameMasses(*a.roots[i], *b.roots[i])) return false;
  for (int i = 0; i < a.bones.count(); ++i) {
    const VaASFBone& p = *a.bones[i];
    const VaASFBone& q = *b.bones[i];
    if (!sameMasses(p, q)) return false;
    for (int k = 0; k < 3; ++k)
      if (!nine(p.direction[k], q.direction[k])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  VaASFSkeleton asf;
  if (asf.read(in, "/base")) {
    const std::string text = textOf(asf);
    VaASFSkeleton back;
    std::istringstream again(text);
    const bool reread = back.read(again, "/base");
    if (!reread || !sameStructure(asf, back) || !sameUnconvertedNumbers(asf, back) ||
        !sameText(text, textOf(back))) {
      // What differs, for whoever reproduces the failure.
      std::fprintf(stderr, "written:\n%s\n", text.c_str());
      if (reread)
        std::fprintf(stderr, "written again:\n%s\n", textOf(back).c_str());
      else
        std::fprintf(stderr, "read back:\n%s\n", VtGlobalExceptionHandler().toStr().chars());
      __builtin_trap();
    }
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
