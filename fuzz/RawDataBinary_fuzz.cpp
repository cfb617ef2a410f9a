// Binary raw data from anywhere. Inputs that start with a zero byte are
// taken as they are; others get the magic and version lines in front, so
// that the search spends its time on the records. Whatever reads must
// keep the table's invariants and come back unchanged from a second trip
// (binary coordinates are already quantised), unless it is text that the
// binary writer refuses with its reason. Frame numbers and camera
// counts are bounded (RawDataFuzz.h).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "capture/VhRawData.h"
#include "fuzz/RawDataFuzz.h"
#include "toolkit/VtExceptionHandler.h"

using rawfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes;
  if (size > 0 && data[0] == 0)
    bytes.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  else
    bytes = std::string("Vyr Raw Data File Binary\nv1.00\n") +
            std::string(reinterpret_cast<const char*>(data), size);
  VtGlobalExceptionHandler().clear();
  if (!rawfuzz::withinBounds(bytes)) return 0;
  VtGlobalExceptionHandler().clear();
  {
    std::istringstream in(bytes);
    VhRawData d;
    if (d.read(in)) {
      rawfuzz::checkInvariants(d, false);
      // The reader also takes text raw data, whose pixel counts the binary
      // form does not hold (they read back as 1): only binary input must
      // come back equal, any input from the second trip on.
      const bool binary = bytes.compare(0, 25, "Vyr Raw Data File Binary\n") == 0;
      std::ostringstream out;
      VtGlobalExceptionHandler().clear();
      if (!d.writeBinary(out)) {
        // The binary writer refuses, with its reason, what its fields cannot
        // hold (positions off its 512 pixels, more cameras or globs than it
        // counts), which only text input can give.
        check(!binary && VtGlobalExceptionHandler().hasError());
        VtGlobalExceptionHandler().clear();
        rawfuzz::exerciseFrameReaders(bytes, 2);
        VtGlobalExceptionHandler().clear();
        return 0;
      }
      std::istringstream again(out.str());
      VhRawData back;
      check(back.readBinary(again));
      if (binary) check(back == d);
      std::ostringstream twice;
      check(back.writeBinary(twice));
      check(twice.str() == out.str());
      std::istringstream third(twice.str());
      VhRawData again2;
      check(again2.readBinary(third));
      check(again2 == back);
    } else {
      check(d.frames.count() == 0 && d.frameCount == 0);
    }
  }
  VtGlobalExceptionHandler().clear();
  rawfuzz::exerciseFrameReaders(bytes, 2);
  VtGlobalExceptionHandler().clear();
  return 0;
}
