// Text raw data from anywhere: the whole-file reader and the frame reader
// must fail cleanly, and whatever reads successfully must keep the frame
// table's invariants and survive a write and a second read.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "capture/VhRawData.h"
#include "capture/VhRawDataReader.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void checkInvariants(const VhRawData& d) {
  int present = 0;
  for (int i = 0; i < d.frames.count(); ++i) {
    const VhRDFrame* f = d.frames[i];
    if (!f) continue;
    ++present;
    check(f->number == i + 1);
    check(f->cameras.count() == d.cameraCount);
    for (int c = 0; c < f->cameras.count(); ++c) check(f->cameras[c] && f->cameras[c]->number == c + 1);
  }
  check(present == d.frameCount);
  check(d.frames.count() == 0 || d.frames[d.frames.count() - 1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  VtGlobalExceptionHandler().clear();
  {
    std::istringstream in(bytes);
    VhRawData d;
    if (d.readText(in)) {
      checkInvariants(d);
      std::ostringstream out;
      check(d.writeText(out));
      std::istringstream again(out.str());
      VhRawData back;
      check(back.readText(again));
      check(back.frames.count() == d.frames.count() && back.frameCount == d.frameCount);
    } else {
      check(d.frames.count() == 0 && d.frameCount == 0);
    }
  }
  VtGlobalExceptionHandler().clear();
  {
    std::istringstream in(bytes);
    VhRawDataReader reader(in);
    if (reader.buildIndex()) {
      VhRDFrame f;
      for (int n = 0; n <= reader.index.count() + 1 && n < 64; ++n) reader.readFrame(n, f);
    }
    std::istringstream scan(bytes);
    VhRDFrame f;
    VhReadRawDataFrame(scan, 3, f);
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
