#pragma once
// The time report of glob finding: process-wide timers in clock ticks, each
// charged with the time since the common mark, which then moves to now.
// The frame loaders and the image processing charge them too.
#include <map>
#include <string>

class GlobTimers {
 public:
  static GlobTimers& get();

  // Every timer to 0 and the mark to now.
  void reset();
  void charge(const char* name);
  double time(const char* name) const;
  // Clock ticks since an arbitrary origin.
  static double now();

 private:
  std::map<std::string, double> timers_;
  double mark_ = 0;
};
