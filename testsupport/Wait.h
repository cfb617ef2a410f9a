#pragma once
// How long a test waits for what it waits for. A passing test returns as
// soon as its condition holds, so the bound costs nothing then; it only has
// to outlast a machine whose every core is busy. PV_TEST_WAIT_SCALE (a
// number of at least 1) multiplies every bound: scripts/test raises it for
// the sanitizer run. Header-only.
#include <chrono>
#include <cstdlib>

namespace pvtest {

inline double waitScale() {
  static const double scale = [] {
    const char* text = std::getenv("PV_TEST_WAIT_SCALE");
    const double v = text ? std::strtod(text, nullptr) : 1.0;
    return v >= 1.0 && v <= 1000.0 ? v : 1.0;
  }();
  return scale;
}

// The default bound of every wait: 30 s, scaled.
inline int waitMs() { return int(30000 * waitScale()); }
inline double waitSeconds() { return waitMs() / 1000.0; }
inline std::chrono::steady_clock::time_point waitDeadline() {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs());
}

// A peer that stays quiet "for ever": longer than any wait, so that a wait
// which ends has ended by its own deadline, never by the peer's.
inline int silenceMs() { return 2 * waitMs() + 10000; }

}  // namespace pvtest
