// The progress on screen and in the logs: the live block redrawn in place
// on a terminal, a long step's line every tenth of the way outside one, and
// the logs made safely beside their paths.
#include "road/batch/BatchProgress.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "road/batch/BatchCommandLine.h"
#include "road/batch/BatchNames.h"
#include "road/batch/BatchTake.h"
#include "toolkit/VtPath.h"

namespace {

int terminalColumns() {
  winsize size;
  if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

namespace batch {

void Display::line(const std::string& text) {
  clearBlock();
  Output::put(stdout, text + "\n");
  drawBlock();
}

void Display::error(const std::string& text) {
  clearBlock();
  fflush(stdout);
  Output::put(stderr, text + "\n");
  drawBlock();
}

void Display::redraw() {
  if (!options_.terminal) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDrawn_ < std::chrono::milliseconds(100)) return;
  clearBlock();
  drawBlock();
}

void Display::done() {
  clearBlock();
  fflush(stdout);
}

void Display::clearBlock() {
  if (!options_.terminal || shown_ == 0) return;
  char buf[32];
  snprintf(buf, sizeof buf, "\x1b[%dF\x1b[J", shown_);
  Output::put(stdout, buf);
  shown_ = 0;
}

void Display::drawBlock() {
  if (!options_.terminal) return;
  // A line as wide as the terminal or wider wraps, and the next redraw,
  // which moves up one row a line, would leave its rows behind.
  const size_t width = size_t(std::max(20, terminalColumns() - 1));
  std::string block;
  for (const Take& t : takes_) {
    if (t.pid < 0 || t.finished) continue;
    const int barWidth = width >= 100 ? 24 : 12;
    const int filled = t.total > 0 ? int(int64_t(barWidth) * t.done / t.total) : 0;
    std::string bar(size_t(filled), '#');
    bar.resize(size_t(barWidth), '-');
    std::string left = "";
    const double spent = secondsSince(t.stepStarted);
    if (t.done > 0 && t.total > t.done) {
      char buf[32];
      snprintf(buf, sizeof buf, "%.1f s left", spent / t.done * (t.total - t.done));
      left = buf;
    }
    char buf[512];
    snprintf(buf, sizeof buf, "%-20.20s %-14.14s [%s] %d/%d %s", t.name.c_str(), t.step.c_str(), bar.c_str(),
             t.done, t.total, left.c_str());
    std::string text = buf;
    if (text.size() > width) text.resize(width);
    block += text + "\x1b[K\n";
    ++shown_;
  }
  Output::put(stdout, block);
  lastDrawn_ = std::chrono::steady_clock::now();
}

void logLine(Take& take, const std::string& text) {
  if (!take.log) return;
  if (fputs((text + "\n").c_str(), take.log) < 0 || fflush(take.log) != 0) {
    // A full disk: the log stops here, and the run says so at its end.
    take.logError = strerror(errno);
    fclose(take.log);
    take.log = nullptr;
  }
}

std::string notALog(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (S_ISFIFO(st.st_mode)) return "it is a named pipe";
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  return "it is not a regular file";
}

FILE* openLog(const std::string& path, std::string& why) {
  why = notALog(path);
  if (!why.empty()) return nullptr;
  const VtStr base = VtBaseName(VtStr(path.c_str()));
  std::string tmpl = folderOf(path) + "/." + (base.chars() ? base.chars() : "") + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    why = strerror(errno);
    return nullptr;
  }
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  if (rename(name.data(), path.c_str()) != 0) {
    why = strerror(errno);
    close(fd);
    unlink(name.data());
    return nullptr;
  }
  FILE* log = fdopen(fd, "w");
  if (!log) {
    why = strerror(errno);
    close(fd);
  }
  return log;
}

void handleLine(Take& take, const std::string& line, const BatchOptions& options, Display& display) {
  if (line.size() < 2) return;
  const char kind = line[0];
  const std::string rest = line.substr(2);
  std::istringstream in(rest);
  int step = 0;
  if (kind == 'S') {
    in >> step;
    take.step = options.steps[size_t(step)];
    take.done = 0;
    take.total = 0;
    take.reportedTenth = 0;
    take.stepStarted = std::chrono::steady_clock::now();
    take.lineWritten = take.stepStarted;
  } else if (kind == 'P') {
    in >> step >> take.done >> take.total;
    // Outside a terminal a long step (half a second and more) says how far
    // it is every tenth of the way or every 30 seconds, whichever comes
    // first; a quick one has its line at its end only.
    const auto now = std::chrono::steady_clock::now();
    const int tenth = take.total > 0 ? int(int64_t(take.done) * 10 / take.total) : 0;
    if (take.done < take.total && now - take.stepStarted >= std::chrono::milliseconds(500) &&
        (tenth > take.reportedTenth || now - take.lineWritten >= std::chrono::seconds(30))) {
      take.reportedTenth = tenth;
      take.lineWritten = now;
      char buf[256];
      snprintf(buf, sizeof buf, "%s: %s: %d%%, %d of %d, %.1f s", take.name.c_str(), take.step.c_str(),
               take.total > 0 ? int(int64_t(take.done) * 100 / take.total) : 0, take.done, take.total,
               secondsSince(take.stepStarted));
      if (!options.terminal) display.line(buf);
      logLine(take, buf);
    }
  } else if (kind == 'E') {
    int ok = 0, frames = 0, stopped = 0;
    double seconds = 0;
    in >> step >> ok >> frames >> seconds >> stopped;
    char buf[256];
    snprintf(buf, sizeof buf, "%s: %s: %s, %d frames, %.2f s", take.name.c_str(),
             options.steps[size_t(step)].c_str(),
             stopped ? "stopped"
             : ok    ? "done"
                     : "failed",
             frames, seconds);
    if (!options.terminal) display.line(buf);
    logLine(take, buf);
  } else if (kind == 'M') {
    take.messages.push_back(rest);
    logLine(take, take.name + ": " + rest);
  } else if (kind == 'J') {
    take.json = rest;
  }
}

}  // namespace batch
