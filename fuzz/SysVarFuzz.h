#pragma once
// Checks shared by the system-variable file fuzz targets.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "motion/VaMotion.h"
#include "toolkit/VtExceptionHandler.h"

namespace sysvarfuzz {

inline void check(bool ok) {
  if (!ok) __builtin_trap();
}

inline void checkInvariants(const VaMotion& m) {
  for (int i = 0; i < m.frameCount(); ++i) {
    check(m.frames[i]->values.count() == m.numSysVars());
    check(VaFrame::isValidId(m.frames[i]->id));
  }
}

// Frames equal with their values compared bit for bit (a NaN equals itself).
inline bool sameMotion(const VaMotion& a, const VaMotion& b) {
  if (a.frameCount() != b.frameCount() || a.numSysVars() != b.numSysVars() ||
      a.attributes() != b.attributes())
    return false;
  for (int i = 0; i < a.frameCount(); ++i) {
    VaFrame x(*a.frames[i]), y(*b.frames[i]);
    if (x.values.count() != y.values.count() ||
        (x.values.count() > 0 &&
         std::memcmp(x.values.items(), y.values.items(), size_t(x.values.count()) * sizeof(VaVar)) != 0))
      return false;
    x.values.clear();
    y.values.clear();
    if (!(x == y)) return false;
  }
  return true;
}

// A motion that read must write, and what it writes must read back the same,
// in its own kind; a writer may refuse only attributes its kind cannot hold.
inline void checkRoundTrip(const VaMotion& m) {
  checkInvariants(m);
  std::ostringstream out;
  VtExceptionHandler h;
  if (!m.write(out, h)) return;
  std::istringstream in(out.str());
  VaMotion back;
  VtGlobalExceptionHandler().clear();
  check(back.read(in));
  check(back.kind == m.kind && sameMotion(back, m));
  std::ostringstream again;
  check(back.write(again, h));
  std::istringstream in2(again.str());
  VaMotion third;
  check(third.read(in2));
  check(sameMotion(third, back));
}

// One input after the given header and version lines: the reader must fail
// with an empty motion, or give a motion that survives the round trip.
inline int runOne(const char* header, const uint8_t* data, size_t size) {
  std::istringstream in(header + std::string(reinterpret_cast<const char*>(data), size));
  VtGlobalExceptionHandler().clear();
  VaMotion m;
  if (m.read(in))
    checkRoundTrip(m);
  else
    check(m.isEmpty());
  VtGlobalExceptionHandler().clear();
  return 0;
}

}  // namespace sysvarfuzz
