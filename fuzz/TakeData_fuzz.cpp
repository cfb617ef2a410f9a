// Take files from the acquisition side: a read must fail cleanly, and a
// take that reads must write and read back to the same range and groups.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "setup/TakeData.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool sameText(const VtStr& a, const VtStr& b) { return a.isNull() == b.isNull() && a == b; }

bool same(const TakeData& a, const TakeData& b) {
  if (a.firstFrame != b.firstFrame || a.lastFrame != b.lastFrame || a.hosts.count() != b.hosts.count())
    return false;
  for (int g = 0; g < a.hosts.count(); ++g) {
    const HostChannels& x = a.hosts[g];
    const HostChannels& y = b.hosts[g];
    if (!sameText(x.host, y.host) || x.channels.count() != y.channels.count()) return false;
    for (int c = 0; c < x.channels.count(); ++c)
      if (!sameText(x.channels[c].name, y.channels[c].name) ||
          !sameText(x.channels[c].path, y.channels[c].path))
        return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  TakeData take;
  if (take.read(in)) {
    std::ostringstream out;
    // Values with bytes that a value line cannot carry are refused.
    if (!take.write(out)) {
      check(VtGlobalExceptionHandler().hasError());
      VtGlobalExceptionHandler().clear();
      return 0;
    }
    std::istringstream again(out.str());
    TakeData back;
    check(back.read(again));
    check(same(take, back));
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
