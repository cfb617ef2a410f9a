// Binary raw data from anywhere. Inputs that start with a zero byte are
// taken as they are; others get the magic and version lines in front, so
// that the search spends its time on the records. Whatever reads must
// keep the table's invariants and come back unchanged from a second trip
// (binary coordinates are already quantised).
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
    for (int c = 0; c < f->cameras.count(); ++c) check(f->cameras[c] != nullptr);
  }
  check(present == d.frameCount);
  check(d.frames.count() == 0 || d.frames[d.frames.count() - 1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes;
  if (size > 0 && data[0] == 0)
    bytes.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  else
    bytes = std::string("Vyr Raw Data File Binary\nv1.00\n") +
            std::string(reinterpret_cast<const char*>(data), size);
  VtGlobalExceptionHandler().clear();
  {
    std::istringstream in(bytes);
    VhRawData d;
    if (d.read(in)) {
      checkInvariants(d);
      std::ostringstream out;
      check(d.writeBinary(out));
      std::istringstream again(out.str());
      VhRawData back;
      check(back.readBinary(again));
      check(back == d);
      std::ostringstream twice;
      check(back.writeBinary(twice));
      check(twice.str() == out.str());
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
    VhReadRawDataFrame(scan, 2, f);
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
