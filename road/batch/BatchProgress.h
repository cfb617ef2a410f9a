#pragma once
// The progress of the run: the live block of the running takes on a
// terminal, the lines written outside one, and each take's log.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "road/batch/BatchJobs.h"

struct BatchOptions;

namespace batch {

// Writes to the standard output that a closed reader (head) does not end:
// SIGPIPE is ignored, and once a write failed nothing more is written, so
// the takes go on and the summary is still written.
class Output {
 public:
  static bool& lost() {
    static bool gone = false;
    return gone;
  }
  static void put(FILE* stream, const std::string& text) {
    if (stream == stdout && lost()) return;
    if (fputs(text.c_str(), stream) < 0 || fflush(stream) != 0) {
      if (stream == stdout) lost() = true;
      clearerr(stream);
    }
  }
};

// The live block of the running takes, redrawn in place on a terminal at
// most ten times a second, with the permanent lines above it.
class Display {
 public:
  Display(const BatchOptions& options, std::vector<Take>& takes) : options_(options), takes_(takes) {}

  // A permanent line, above the live block on a terminal.
  void line(const std::string& text);
  void error(const std::string& text);
  void redraw();
  void done();

 private:
  void clearBlock();
  void drawBlock();

  const BatchOptions& options_;
  std::vector<Take>& takes_;
  int shown_ = 0;
  std::chrono::steady_clock::time_point lastDrawn_;
};

// One line of the take's log; a log that cannot be written is closed and
// its reason kept for the run's end.
void logLine(Take& take, const std::string& text);

// What lies at a log's path, when it is not a file the run may replace:
// a link would be followed to a file the run did not make, a pipe would
// stop the run.
std::string notALog(const std::string& path);
// A new log made beside its path and renamed over it, so that nothing
// planted there meanwhile is written through.
FILE* openLog(const std::string& path, std::string& why);
// One line from the take's job: a step's start, progress or end, a
// message, or the take's report.
void handleLine(Take& take, const std::string& line, const BatchOptions& options, Display& display);

}  // namespace batch
