#pragma once
// Checks shared by the fuzz targets of the document readers.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace pvfuzz {

// The folder for a target's scratch files: $TMPDIR (the replay test sets a
// private one), else /tmp.
inline std::string scratchFolder() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? std::string(t) : std::string("/tmp");
}

inline void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A document that has read must write, read that text back with read(doc,
// stream) and write the same text again.
template <class Doc, class Read>
void checkRewrite(Doc& doc, Read read) {
  std::ostringstream first;
  check(doc.write(first));
  std::istringstream again(first.str());
  Doc back;
  check(read(back, again));
  std::ostringstream second;
  check(back.write(second));
  check(second.str() == first.str());
}

// Sends standard error to /dev/null while it lives, for readers and writers
// that trace there, so the fuzzer's own output stays readable; the stream is
// restored for its reports.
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
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

}  // namespace pvfuzz
