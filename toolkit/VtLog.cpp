/*
 * Keeps the log's settings in one shared state and writes entries to the file. VtLog makes sure
 * the file exists, rotates it if it is too big, formats the text and hands it to VtAppendLogEntry,
 * which opens the file anew for each line, so no descriptor stays open between entries.
 */
#include "toolkit/VtLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "toolkit/VtDate.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtProcess.h"

namespace {

struct LogState {
  VtStr prefix;
  VtStr path = VtTempDir() + "/default.log";
  VtStr lastPath = VtTempDir() + "/default.last_log";
  int64_t maxSize = 100000;
};

LogState& state() {
  // Built on first use, so an initializer in another source file can already log.
  static LogState s;
  return s;
}

// Set up before main, as the temporary folder was at start.
[[maybe_unused]] const LogState& initialState = state();

VtStr prefixPart() {
  const VtStr& prefix = state().prefix;
  // Just a null prefix counts as absent; an empty one still gives ": ".
  return prefix.isNull() ? VtStr("") : prefix + ": ";
}

void tellError(const char* text) { std::cerr << prefixPart() << text << std::flush; }

// Opens the log for writing without following a link and without waiting on
// a planted pipe; only a regular file is accepted.
int openLog(int flags) {
  int fd = open(state().path.chars(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags, 0600);
  if (fd < 0) return -1;
  struct stat st;
  // A pipe that has a reader opens without error, so the kind is checked as well, on the
  // descriptor and thus on the very file that was opened.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool writeAll(int fd, const char* text, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, text, n);
    if (w <= 0) return false;
    text += w;
    n -= size_t(w);
  }
  return true;
}

}  // namespace

void VtSetLogPrefix(const VtStr& prefix) { state().prefix = prefix; }
// Opens and moves nothing; the next entry goes to the new path.
void VtSetLogPath(const VtStr& path) { state().path = path; }
VtStr VtLogPath() { return state().path; }
void VtSetLastLogPath(const VtStr& path) { state().lastPath = path; }
VtStr VtLastLogPath() { return state().lastPath; }
void VtSetLogMaxSize(int64_t bytes) { state().maxSize = bytes; }

void VtRemoveLogs() {
  remove(state().lastPath.chars());
  remove(state().path.chars());
}

bool VtCreateLogFile() {
  int fd = openLog(O_TRUNC);
  if (fd >= 0) {
    // The mode passed to open applies just to a file it creates; this also resets the mode of a
    // log that already existed.
    fchmod(fd, 0600);
    close(fd);
    if (VtFileExists(state().path.chars())) return true;
  }
  std::cerr << prefixPart() << "Unable to create \"" << state().path << "\".\n" << std::flush;
  return false;
}

void VtAppendLogEntry(const char* text) {
  int fd = openLog(O_APPEND);
  if (fd < 0) {
    tellError("Unable to open log file.\n");
    return;
  }
  struct tm now;
  VtLocalTimeNow(&now);
  char stamp[80];
  strftime(stamp, sizeof stamp, "%m/%d/%Y %T", &now);
  VtStr line = prefixPart() + "(" + stamp + ") " + text + "\n";
  // One write, so that a line from another process cannot cut into it.
  writeAll(fd, line.chars(), size_t(line.length()));
  close(fd);
}

void VtLog(const char* format, ...) {
  LogState& s = state();
  if (!VtFileExists(s.path.chars()) && !VtCreateLogFile()) {
    tellError("Unable to create log file.\n");
    return;
  }
  // Tested before the new line is added, so the log can pass the limit by that line: at exactly
  // 100000 bytes it still grows, and the next call rotates it.
  if (VtFileSize(s.path.chars()) > s.maxSize) {
    if (VtFileExists(s.lastPath.chars())) remove(s.lastPath.chars());
    bool renamed = rename(s.path.chars(), s.lastPath.chars()) == 0;
    bool created = VtCreateLogFile();
    // If the rename alone fails, VtCreateLogFile has emptied the old log in place and the entry is
    // still written; without a file the entry is dropped.
    if (!renamed || !created) tellError("Unable to rename log file.\n");
    if (!created) return;
  }
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  VtAppendLogEntry(text);
}
