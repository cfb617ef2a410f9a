#include "toolkit/VtStopwatch.h"

#include <sys/times.h>
#include <unistd.h>

#include <iostream>
#include <vector>

namespace {

int64_t gMicrosecondBase = 0;
int gStopwatchDepth = 0;

int64_t ticksNow() {
  struct tms unused;
  return int64_t(times(&unused));
}

void indent(std::ostream& os) {
  for (int i = 1; i < gStopwatchDepth; ++i) os << "  ";
}

}  // namespace

struct timeval VtTimeOfDay() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return now;
}

int64_t VtMicroseconds() {
  const struct timeval now = VtTimeOfDay();
  if (gMicrosecondBase == 0) gMicrosecondBase = int64_t(now.tv_sec);
  return VtMicrosecondsSince(gMicrosecondBase, now);
}

int64_t VtMicrosecondsSince(int64_t base, const struct timeval& now) {
  return (int64_t(now.tv_sec) - base) * 1000000 + int64_t(now.tv_usec);
}

void VtPrintElapsed(std::ostream& os, const char* label, int64_t start, int64_t end) {
  os << label << " time: " << float(double(end - start) / 1e6) << "s\n";
}

void VtPrintElapsed(const char* label, int64_t start, int64_t end) {
  VtPrintElapsed(std::cerr, label, start, end);
}

int64_t VtClockTicksPerSecond() {
  const long rate = sysconf(_SC_CLK_TCK);
  return rate > 0 ? rate : 100;
}

void VtProfileCounter::print() const {
  std::cerr << (name ? name : "") << ":\t" << calls << " calls "
            << "\t"
            << "total time=" << float(double(ticks) / double(VtClockTicksPerSecond())) << " seconds.\n";
}

void VtPrintProfileCounters(const VtProfileCounter* first) {
  // Walked into a list first: a long chain must not exhaust the stack.
  std::vector<const VtProfileCounter*> chain;
  for (const VtProfileCounter* c = first; c; c = c->next) chain.push_back(c);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->print();
}

VtStopwatch::VtStopwatch(bool quiet) : quiet_(quiet) {
  ++gStopwatchDepth;
  start_ = ticksNow();
}

VtStopwatch::~VtStopwatch() { --gStopwatchDepth; }

int64_t VtStopwatch::elapsedTicks() {
  if (!stopped_) {
    const int64_t now = ticksNow();
    accumulated_ += now - start_;
    start_ = now;
  }
  return accumulated_;
}

void VtStopwatch::report(const VtStr& name) { printTime(name, elapsedTicks()); }

void VtStopwatch::finish() {
  printTime("total", elapsedTicks());
  stopped_ = true;
}

void VtStopwatch::printLine(const VtStr& text) const {
  if (quiet_) return;
  indent(std::cerr);
  std::cerr << text.chars() << "\n";
}

void VtStopwatch::printTime(const VtStr& name, int64_t ticks) const {
  if (quiet_) return;
  indent(std::cerr);
  std::cerr << name.chars() << ": " << float(double(ticks) / double(VtClockTicksPerSecond())) << "s\n";
}

int VtStopwatch::nestingDepth() { return gStopwatchDepth; }
