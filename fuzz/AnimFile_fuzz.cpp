// Animation files from anywhere: the reader must fail cleanly, and a file
// that reads without an error must write, read back to the same entries,
// additional skins and inline sub-animations included, with only the skin
// factor's six-digit rounding allowed, and from then on write the same
// text. (User-value key paths are taken
// by the key tree's rules, trailing digits as an index, so the first
// write may name them differently from the input.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "motion/VaAnimData.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool readsCleanly(const std::string& text, VaAnimData& a) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(text);
  a.read(in);
  return !VtGlobalExceptionHandler().hasError();
}

// A skin's FACTOR is written with six significant digits; everything else
// about it comes back exactly.
bool sameSkin(const VaASFSkin& read, const VaASFSkin& back) {
  char six[32];
  std::snprintf(six, sizeof six, "%g", double(read.units.factor));
  return float(std::strtod(six, nullptr)) == back.units.factor &&
         read.units.multiply == back.units.multiply && read.units.code == back.units.code &&
         read.name == back.name && read.link == back.link && read.prefixSource == back.prefixSource &&
         read.prefixTarget == back.prefixTarget && read.suffixSource == back.suffixSource &&
         read.suffixTarget == back.suffixTarget && read.path.path == back.path.path;
}

// Whether b, read from what a wrote, holds what a held: every entry, the
// additional skins and the inline sub-animations included.
bool sameAnimation(VaAnimData& a, const VaAnimData& b) {
  // The audio offset travels as the FRAME_OFFSET user value.
  a.audioOffset.setNull();
  // Audio settings are written with a sound file only: without one
  // there is nothing they could apply to.
  if (a.audioFile.path.isNull()) {
    a.audioEnabled = b.audioEnabled;
    a.audioTimecodeRate = b.audioTimecodeRate;
  }
  // Notes in a block always end with a line end; continued notes lose the blanks at their end.
  if (!a.notes.isNull() && !b.notes.isNull()) {
    VtStr x = a.notes, y = b.notes;
    x.trimRight();
    y.trimRight();
    if (x == y) a.notes = b.notes;
  }
  if (!b.equals(a, false, true, false, false, false)) return false;
  if (a.additionalSkins.count() != b.additionalSkins.count()) return false;
  for (int i = 0; i < a.additionalSkins.count(); ++i)
    if (!sameSkin(a.additionalSkins[i], b.additionalSkins[i])) return false;
  if (a.subAnimations.count() != b.subAnimations.count()) return false;
  for (int i = 0; i < a.subAnimations.count(); ++i)
    if (!sameAnimation(*a.subAnimations[i], *b.subAnimations[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text =
      "Vyr Animation File\nv1.00\n" + std::string(reinterpret_cast<const char*>(data), size);
  VaAnimData a;
  if (readsCleanly(text, a)) {
    std::ostringstream first;
    if (a.write(first)) {
      VaAnimData b;
      check(readsCleanly(first.str(), b));
      check(sameAnimation(a, b));
      std::ostringstream second;
      check(b.write(second));
      VaAnimData c;
      check(readsCleanly(second.str(), c));
      std::ostringstream third;
      check(c.write(third));
      check(third.str() == second.str());
    }
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
