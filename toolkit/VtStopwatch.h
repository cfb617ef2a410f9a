#pragma once
// Clock readings and timing traces.
//
// All counters are 64-bit so that long runs do not wrap.
#include <sys/time.h>

#include <cstdint>
#include <iosfwd>

#include "toolkit/VtStr.h"

// The current time of day (gettimeofday): seconds and microseconds.
struct timeval VtTimeOfDay();

// Microseconds since the whole second of the first call.
int64_t VtMicroseconds();
// The reading VtMicroseconds gives at `now` for the base second `base`.
int64_t VtMicrosecondsSince(int64_t base, const struct timeval& now);

// "<label> time: <seconds>s\n" for two VtMicroseconds readings.
void VtPrintElapsed(std::ostream& os, const char* label, int64_t start, int64_t end);
void VtPrintElapsed(const char* label, int64_t start, int64_t end);

// Clock ticks (times()) per second.
int64_t VtClockTicksPerSecond();

// One entry of a linked list of profiling counters.
struct VtProfileCounter {
  const char* name = nullptr;
  unsigned int calls = 0;
  int64_t ticks = 0;
  VtProfileCounter* next = nullptr;

  // "<name>:\t<calls> calls \ttotal time=<seconds> seconds.\n" on stderr.
  void print() const;
};

// Prints the list from its last counter back to the first.
void VtPrintProfileCounters(const VtProfileCounter* first);

// A nested stopwatch used as a local object: it starts on construction and
// prints, indented by its nesting depth, the time since its start at every
// step and at the end.
class VtStopwatch {
 public:
  explicit VtStopwatch(bool quiet = false);
  ~VtStopwatch();
  VtStopwatch(const VtStopwatch&) = delete;
  VtStopwatch& operator=(const VtStopwatch&) = delete;

  // Prints the time since the start under the step's name.
  void report(const VtStr& name);
  // Prints the time since the start under "total" and stops the watch.
  void finish();

  // Ticks since the start (frozen once stopped).
  int64_t elapsedTicks();

  void setQuiet(bool quiet) { quiet_ = quiet; }
  bool isQuiet() const { return quiet_; }
  bool isStopped() const { return stopped_; }

  void printLine(const VtStr& text) const;
  void printTime(const VtStr& name, int64_t ticks) const;

  // Number of stopwatches alive now.
  static int nestingDepth();

 private:
  int64_t accumulated_ = 0;
  int64_t start_ = 0;
  bool stopped_ = false;
  bool quiet_ = false;
};
