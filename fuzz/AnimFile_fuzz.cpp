// Animation files from anywhere: the reader must fail cleanly, and a file
// that reads without an error must write, read back to the same entries,
// and from then on write the same text. (User-value key paths are taken
// by the key tree's rules, trailing digits as an index, so the first
// write may name them differently from the input.)
#include <cstddef>
#include <cstdint>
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
      // The audio offset travels as the FRAME_OFFSET user value.
      a.audioOffset.setNull();
      // Audio settings are written with a sound file only: without one
      // there is nothing they could apply to.
      if (a.audioFile.path.isNull()) {
        a.audioEnabled = b.audioEnabled;
        a.audioTimecodeRate = b.audioTimecodeRate;
      }
      // Notes in a block always end with a line end.
      // Notes in a block always end with a line end; continued notes lose the blanks at their end.
      if (!a.notes.isNull() && !b.notes.isNull()) {
        VtStr x = a.notes, y = b.notes;
        x.trimRight();
        y.trimRight();
        if (x == y) a.notes = b.notes;
      }
      check(b.equals(a, false, true, false, false, false));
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
