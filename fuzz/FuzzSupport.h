#pragma once
// Checks shared by the fuzz targets of the document readers.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

// Where the sanitizers write their reports; present only in sanitized builds.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace pvfuzz {

// The folder for a target's scratch files: $TMPDIR (the replay test sets a
// private one), else /tmp.
inline std::string scratchFolder() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? std::string(t) : std::string("/tmp");
}

// The standard error that a QuietStderr silenced, -1 while none is quiet.
inline int& loudStderr() {
  static int fd = -1;
  return fd;
}

// Gives standard error back (a check that fails under a QuietStderr must
// still print its report), names the failed check and traps.
[[noreturn]] inline void checkFailed(const char* file, int line) {
  fflush(stderr);
  if (loudStderr() >= 0) dup2(loudStderr(), 2);
  std::fprintf(stderr, "fuzz check failed at %s:%d\n", file, line);
  fflush(stderr);
  __builtin_trap();
}

inline void check(bool ok, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (!ok) checkFailed(file, line);
}

// A document that has read must write, read that text back with read(doc,
// stream), be what was written as same(doc, back) judges it field by field,
// and write the same text again.
// On a failure the texts go to standard error first, for whoever
// reproduces it.
template <class Doc, class Read, class Same>
void checkRewrite(Doc& doc, Read read, Same same, const char* file = __builtin_FILE(),
                  int line = __builtin_LINE()) {
  std::ostringstream first;
  check(doc.write(first), file, line);
  auto fail = [&](const std::string& again) {
    fflush(stderr);
    if (loudStderr() >= 0) dup2(loudStderr(), 2);
    std::fprintf(stderr, "written:\n%s\n", first.str().c_str());
    if (!again.empty()) std::fprintf(stderr, "written again:\n%s\n", again.c_str());
    checkFailed(file, line);
  };
  std::istringstream again(first.str());
  Doc back;
  if (!read(back, again) || !same(doc, back)) fail("");
  std::ostringstream second;
  check(back.write(second), file, line);
  if (second.str() != first.str()) fail(second.str());
}

// The same where the two texts alone are compared.
template <class Doc, class Read>
void checkRewrite(Doc& doc, Read read, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  checkRewrite(
      doc, read, [](const Doc&, const Doc&) { return true; }, file, line);
}

// A float as a printf format writes it and the reader takes it back: the
// rounding a writer with a fixed number of digits is allowed ("%g" for six
// significant digits, "%.6f" for six decimals).
inline float printedFloat(const char* format, float v) {
  char text[512];
  std::snprintf(text, sizeof text, format, double(v));
  return float(std::strtod(text, nullptr));
}

// The drivers' equality of numbers: NaN is never equal to itself, so a NaN
// that the format accepts and keeps counts as the same number.
inline bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Whether back is read as what read printed with format reads back as (a
// NaN read, as a NaN).
inline bool readsAsPrinted(const char* format, float read, float back) {
  return sameNumber(back, printedFloat(format, read));
}

// Sends standard error to /dev/null while it lives, for readers and writers
// that trace there, so the fuzzer's own output stays readable. A failing
// check gives the stream back before it traps, and the sanitizers report
// on the saved stream meanwhile.
class QuietStderr {
 public:
  QuietStderr() {
    fflush(stderr);
    saved_ = dup(2);
    outermost_ = loudStderr() < 0;
    if (outermost_) {
      loudStderr() = saved_;
      if (__sanitizer_set_report_fd) __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(saved_)));
    }
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
  }
  ~QuietStderr() {
    fflush(stderr);
    dup2(saved_, 2);
    if (outermost_) {
      loudStderr() = -1;
      if (__sanitizer_set_report_fd) __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(2)));
    }
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
  bool outermost_;
};

}  // namespace pvfuzz
