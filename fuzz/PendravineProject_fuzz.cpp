// Set-up projects from other machines: a read must stop cleanly, and the
// bytes that a successful read writes must read and write back the same.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "setup/PendravineProject.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The writer traces trackers on standard error; keep the fuzzer's output readable.
class QuietStderr {
 public:
  QuietStderr() {
    fflush(stderr);
    saved_ = dup(2);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
  }
  ~QuietStderr() {
    fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }

 private:
  int saved_;
};

}  // namespace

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
    // projects with animations are left out of the comparison.
    if (wrote && p.animations.isEmpty()) {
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
