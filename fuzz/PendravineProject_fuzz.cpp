// Set-up projects from other machines: a read must stop cleanly, and the
// bytes that a successful read writes must read and write back the same.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "setup/PendravineProject.h"
#include "toolkit/VtExceptionHandler.h"

using pvfuzz::check;
using pvfuzz::QuietStderr;  // the writer traces trackers on standard error

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  PendravineProject p;
  if (p.read(in)) {
    std::ostringstream first;
    bool wrote;
    {
      QuietStderr quiet;
      wrote = p.write(first);
    }
    // Animation entries are the animation description's own text, which
    // does not come back the same from every input (its reader merges
    // repeated user entries, and not every text it accepts reads again):
    // projects with animations, their own or a camera set's, are left out
    // of the comparison.
    bool animations = !p.animations.isEmpty();
    for (const PendravineProject::CameraSet& set : p.cameraSets)
      animations = animations || !set.animations.isEmpty();
    if (wrote && !animations) {
      std::istringstream again(first.str());
      PendravineProject back;
      check(back.read(again));
      std::ostringstream second;
      {
        QuietStderr quiet;
        check(back.write(second));
      }
      check(first.str() == second.str());
    }
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
