#pragma once
// Standard error sent to /dev/null while a benchmark measures: what the
// program tells there (glob counts, the loop's messages) goes where a
// program started from a desktop sends it, not to the bench's report.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace pvbench {

struct QuietStderr {
  QuietStderr() : saved(dup(2)) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
  }
  ~QuietStderr() {
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;
  int saved;
};

}  // namespace pvbench
