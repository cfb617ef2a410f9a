#pragma once
// The clock that the host client's waits read their deadlines from, behind an
// interface so that a test can drive a wait with a clock of its own.
#include <cstdint>

struct VtClockTime {
  int64_t seconds = 0;
  uint32_t microseconds = 0;  // 0 to 999999
};

class VtClockInterface {
 public:
  virtual VtClockTime now() = 0;

 protected:
  ~VtClockInterface() = default;
};

// gettimeofday().
class VtSystemClock : public VtClockInterface {
 public:
  VtClockTime now() override;
};

// a is earlier than b (seconds first, microseconds on equal seconds).
inline bool VtClockBefore(const VtClockTime& a, const VtClockTime& b) {
  return a.seconds < b.seconds || (a.seconds == b.seconds && a.microseconds < b.microseconds);
}
// t plus whole seconds, microseconds kept below 1,000,000.
VtClockTime VtClockAddSeconds(const VtClockTime& t, int64_t seconds, uint32_t microseconds = 0);
// t plus a duration in seconds.
VtClockTime VtClockAfter(const VtClockTime& t, double seconds);
// later - earlier, borrowing a second when the microseconds would go
// negative; (0, 0) when later is not after earlier.
VtClockTime VtClockRemaining(const VtClockTime& earlier, const VtClockTime& later);
