#include "hosts/VtClock.h"

#include <sys/time.h>

VtClockTime VtSystemClock::now() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  VtClockTime t;
  t.seconds = int64_t(tv.tv_sec);
  t.microseconds = uint32_t(tv.tv_usec);
  return t;
}

VtClockTime VtClockAddSeconds(const VtClockTime& t, int64_t seconds, uint32_t microseconds) {
  VtClockTime r;
  uint64_t us = uint64_t(t.microseconds) + microseconds;
  r.seconds = t.seconds + seconds + int64_t(us / 1000000u);
  r.microseconds = uint32_t(us % 1000000u);
  return r;
}

VtClockTime VtClockRemaining(const VtClockTime& earlier, const VtClockTime& later) {
  VtClockTime r;
  if (!VtClockBefore(earlier, later)) return r;
  r.seconds = later.seconds - earlier.seconds;
  if (later.microseconds >= earlier.microseconds) {
    r.microseconds = later.microseconds - earlier.microseconds;
  } else {
    r.seconds -= 1;
    r.microseconds = later.microseconds + 1000000u - earlier.microseconds;
  }
  return r;
}

VtClockTime VtClockAfter(const VtClockTime& t, double seconds) {
  if (seconds < 0) seconds = 0;
  int64_t whole = int64_t(seconds);
  return VtClockAddSeconds(t, whole, uint32_t((seconds - double(whole)) * 1e6));
}
