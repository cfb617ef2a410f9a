/*
 * Checks microsecond readings, the printing of elapsed times, nested stopwatches and the list of
 * profile counters. The nesting depth is shared by the live stopwatches and sets the indentation
 * of their lines, so a watch left alive elsewhere would change the expected text. Output goes to
 * stderr, and each capture has to be collected before the next one begins.
 */
#include "toolkit/VtStopwatch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "toolkit/VtExceptionHandler.h"

namespace {

class VtStopwatchTest : public ::testing::Test {
 protected:
  // The global handler outlives a test, so messages of an earlier one are dropped first.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

TEST_F(VtStopwatchTest, MicrosecondsAreSixtyFourBitAndIncrease) {
  // The operand of sizeof is not evaluated; only the return type is checked.
  static_assert(sizeof(VtMicroseconds()) == 8, "64-bit readings");
  const int64_t a = VtMicroseconds();
  usleep(2000);
  const int64_t b = VtMicroseconds();
  EXPECT_GE(b - a, 2000);
  EXPECT_GE(a, 0);
  // The readings count from a whole second, so they agree with the clock.
  const struct timeval now = VtTimeOfDay();
  EXPECT_GT(now.tv_sec, 0);
  EXPECT_LT(now.tv_usec, 1000000);
}

TEST_F(VtStopwatchTest, ElapsedBeyondHalfAnHourDoesNotWrap) {
  struct timeval later;
  later.tv_sec = 1700000000 + 3000;
  later.tv_usec = 250;
  // 3000 seconds are 3000000000 microseconds, beyond the signed 32-bit limit of 2147483647. The
  // cast makes the expected product 64-bit before it is multiplied.
  EXPECT_EQ(VtMicrosecondsSince(1700000000, later), int64_t(3000) * 1000000 + 250);
  std::ostringstream os;
  VtPrintElapsed(os, "load", 0, 1500000);
  EXPECT_EQ(os.str(), "load time: 1.5s\n");
  std::ostringstream longRun;
  VtPrintElapsed(longRun, "run", 0, int64_t(3000) * 1000000);
  EXPECT_EQ(longRun.str(), "run time: 3000s\n");
}

TEST_F(VtStopwatchTest, NestedLinesAreIndented) {
  VtStopwatch outer;
  VtStopwatch middle;
  VtStopwatch inner;
  EXPECT_EQ(VtStopwatch::nestingDepth(), 3);
  testing::internal::CaptureStderr();
  inner.printLine("step");
  inner.printTime("load", 0);
  // Three live watches give four blanks of indentation.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "    step\n    load: 0s\n");

  testing::internal::CaptureStderr();
  outer.printLine("top");
  inner.setQuiet(true);
  inner.printLine("hidden");
  inner.report("hidden");
  // The outer watch is indented like the inner one: the number of live watches counts, not the
  // place of the one that prints. Quiet silences both lines of the inner watch.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "    top\n");
}

TEST_F(VtStopwatchTest, ReportsAreCumulativeAndFinishStops) {
  const int before = VtStopwatch::nestingDepth();
  {
    VtStopwatch watch;
    EXPECT_EQ(VtStopwatch::nestingDepth(), before + 1);
    testing::internal::CaptureStderr();
    watch.report("first");
    watch.finish();
    const std::string text = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can only match at the start, which leaves the measured
    // time free to vary.
    EXPECT_EQ(text.rfind("first: ", 0), 0u) << text;
    EXPECT_NE(text.find("\ntotal: "), std::string::npos) << text;
    EXPECT_TRUE(watch.isStopped());
    const int64_t frozen = watch.elapsedTicks();
    // A stopped watch repeats its reading instead of following the clock.
    EXPECT_EQ(watch.elapsedTicks(), frozen);
  }
  EXPECT_EQ(VtStopwatch::nestingDepth(), before);
}

TEST_F(VtStopwatchTest, ProfileCountersPrintInReverse) {
  // The counters are declared last to first, so that each can point at its successor. Printing
  // begins at the far end of the chain, and c1, the head, comes last. Its ticks are two seconds'
  // worth and print as 2.
  VtProfileCounter c3{"three", 3, 0, nullptr};
  VtProfileCounter c2{"two", 2, 0, &c3};
  VtProfileCounter c1{"one", 1, VtClockTicksPerSecond() * 2, &c2};
  testing::internal::CaptureStderr();
  VtPrintProfileCounters(&c1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "three:\t3 calls \ttotal time=0 seconds.\n"
            "two:\t2 calls \ttotal time=0 seconds.\n"
            "one:\t1 calls \ttotal time=2 seconds.\n");
  testing::internal::CaptureStderr();
  VtPrintProfileCounters(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
