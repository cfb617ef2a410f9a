/*
 * Books elapsed clock ticks on named timers: charging a name at the end of a phase gives it the
 * time since the previous charge or reset().
 */
#include "mainwindow/images/GlobTimers.h"

#include <sys/times.h>

GlobTimers& GlobTimers::get() {
  static GlobTimers timers;
  return timers;
}

void GlobTimers::reset() {
  timers_.clear();
  mark_ = now();
}

void GlobTimers::charge(const char* name) {
  const double t = now();
  timers_[name] += t - mark_;
  mark_ = t;
}

double GlobTimers::time(const char* name) const {
  const auto it = timers_.find(name);
  return it == timers_.end() ? 0.0 : it->second;
}

double GlobTimers::now() {
  struct tms unused;
  return double(times(&unused));
}
