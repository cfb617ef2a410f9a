// Text raw data from anywhere: the whole-file reader and the frame reader
// must fail cleanly, and whatever reads successfully must keep the frame
// table's invariants and survive a write and a second read: the same
// frames, timecodes, cameras and globs, the coordinates to four decimals.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "capture/VhRawData.h"
#include "fuzz/RawDataFuzz.h"
#include "toolkit/VtExceptionHandler.h"

using rawfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  VtGlobalExceptionHandler().clear();
  {
    std::istringstream in(bytes);
    VhRawData d;
    if (d.readText(in)) {
      rawfuzz::checkInvariants(d, true);
      std::ostringstream out;
      check(d.writeText(out));
      std::istringstream again(out.str());
      VhRawData back;
      check(back.readText(again));
      check(rawfuzz::sameAsWrittenText(d, back));
    } else {
      check(d.frames.count() == 0 && d.frameCount == 0);
    }
  }
  VtGlobalExceptionHandler().clear();
  rawfuzz::exerciseFrameReaders(bytes, 3);
  VtGlobalExceptionHandler().clear();
  return 0;
}
