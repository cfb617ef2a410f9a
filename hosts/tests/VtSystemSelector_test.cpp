/*
 * Checks the select() wrapper on local socket pairs, and the clock arithmetic on fixed times. A
 * selector is used in a fixed order: preSelect() collects descriptors and time-outs, select()
 * waits, postSelect() answers what is ready, and reset() prepares the next round. The tests cover
 * the choice of time-out, descriptors outside the sets, expiry, polling and failure.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "hosts/VtClock.h"
#include "hosts/VtSelector.h"

namespace {

struct SocketPair {
  int fd[2];
  // The two ends are connected, so a byte written to fd[1] makes fd[0] readable. The destructor
  // closes both even when an ASSERT leaves the test early.
  SocketPair() { socketpair(AF_UNIX, SOCK_STREAM, 0, fd); }
  ~SocketPair() {
    close(fd[0]);
    close(fd[1]);
  }
};

TEST(VtSystemSelector, KeepsTheShortestTimeoutOffered) {
  VtSystemSelector s;
  // A reference, so the checks below see each change made through s, including the reset.
  const auto& p = s.params();
  EXPECT_EQ(p.timeoutSeconds, INT64_C(9223372036854775807));
  EXPECT_EQ(p.timeoutMicroseconds, 999999u);
  s.preSelect().limitTimeout(5, 0);
  // Seconds are compared first and microseconds break the tie, so 5 s 10 us does not replace 5 s 0
  // us, while 4 s 999999 us does.
  s.preSelect().limitTimeout(5, 10);
  EXPECT_EQ(p.timeoutSeconds, 5);
  EXPECT_EQ(p.timeoutMicroseconds, 0u);
  s.preSelect().limitTimeout(5, 0);
  EXPECT_EQ(p.timeoutMicroseconds, 0u);
  s.preSelect().limitTimeout(4, 999999);
  EXPECT_EQ(p.timeoutSeconds, 4);
  EXPECT_EQ(p.timeoutMicroseconds, 999999u);
  s.reset();
  EXPECT_EQ(p.timeoutSeconds, INT64_C(9223372036854775807));
  EXPECT_EQ(p.timeoutMicroseconds, 999999u);
  EXPECT_EQ(p.count, 0);
}

TEST(VtSystemSelector, CountIsOneMoreThanTheHighestWatched) {
  VtSystemSelector s;
  s.preSelect().watchRead(7);
  s.preSelect().watchWrite(3);
  EXPECT_EQ(s.params().count, 8);
  // Outside the sets: ignored, no bit set anywhere.
  s.preSelect().watchRead(1024);
  s.preSelect().watchWrite(-1);
  s.preSelect().watchRead(5000);
  EXPECT_EQ(s.params().count, 8);
  EXPECT_FALSE(s.postSelect().canRead(1024));
  EXPECT_FALSE(s.postSelect().canWrite(-1));
}

TEST(VtSystemSelector, ExpiredTimeoutReportsNothingReady) {
  SocketPair sp;
  VtSystemSelector s;
  s.preSelect().watchRead(sp.fd[0]);
  s.preSelect().limitTimeout(0, 20000);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(s.select(), 0);
  // The bound lies below the 20 ms asked for, to leave room for timer granularity.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(15));
  EXPECT_EQ(s.postSelect().readyCount(), 0);
  for (int fd = 0; fd < 1024; ++fd) {
    ASSERT_FALSE(s.postSelect().canRead(fd));
    ASSERT_FALSE(s.postSelect().canWrite(fd));
  }
  // The stored time-out survives the selection.
  EXPECT_EQ(s.params().timeoutMicroseconds, 20000u);
}

TEST(VtSystemSelector, ZeroTimeoutPollsAndReportsEachDirectionApart) {
  SocketPair sp;
  VtSystemSelector s;
  // Writable but nothing to read.
  s.preSelect().watchRead(sp.fd[0]);
  s.preSelect().watchWrite(sp.fd[0]);
  s.preSelect().limitTimeout(0, 0);
  // The result counts ready directions, not descriptors: the same socket gives 1 when writable and
  // 2 once it is readable as well.
  EXPECT_EQ(s.select(), 1);
  EXPECT_TRUE(s.postSelect().canWrite(sp.fd[0]));
  EXPECT_FALSE(s.postSelect().canRead(sp.fd[0]));
  // Now both.
  ASSERT_EQ(write(sp.fd[1], "x", 1), 1);
  s.reset();
  s.preSelect().watchRead(sp.fd[0]);
  s.preSelect().watchWrite(sp.fd[0]);
  s.preSelect().limitTimeout(0, 0);
  EXPECT_EQ(s.select(), 2);
  EXPECT_EQ(s.postSelect().readyCount(), 2);
  EXPECT_TRUE(s.postSelect().canWrite(sp.fd[0]));
  EXPECT_TRUE(s.postSelect().canRead(sp.fd[0]));
}

TEST(VtSystemSelector, NoTimeoutWaitsUntilReady) {
  SocketPair sp;
  // The byte is sent first because a selection without a time-out would otherwise block for good.
  ASSERT_EQ(write(sp.fd[1], "x", 1), 1);
  VtSystemSelector s;
  s.preSelect().watchRead(sp.fd[0]);
  EXPECT_EQ(s.select(), 1);
  EXPECT_TRUE(s.postSelect().canRead(sp.fd[0]));
}

TEST(VtSystemSelector, FailedSelectGivesZeroAndEmptySets) {
  // SocketPair is not used here, since its destructor would close the same numbers a second time.
  int fd[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
  close(fd[0]);
  close(fd[1]);
  VtSystemSelector s;
  s.preSelect().watchRead(fd[0]);
  s.preSelect().limitTimeout(0, 0);
  // select() itself fails on a closed descriptor, but the wrapper reports 0, the same as an
  // expired time-out.
  EXPECT_EQ(s.select(), 0);
  EXPECT_EQ(s.postSelect().readyCount(), 0);
  EXPECT_FALSE(s.postSelect().canRead(fd[0]));
}

TEST(VtClock, RemainingBorrowsASecondAndAddKeepsMicrosecondsBelowAMillion) {
  VtClockTime a{10, 900000}, b{12, 100000};
  // 12.1 s minus 10.9 s: one second is borrowed, so 1100000 - 900000 = 200000 us and 12 - 1 - 10 =
  // 1 s. The reverse difference would be negative and is held at zero.
  VtClockTime r = VtClockRemaining(a, b);
  EXPECT_EQ(r.seconds, 1);
  EXPECT_EQ(r.microseconds, 200000u);
  r = VtClockRemaining(b, a);
  EXPECT_EQ(r.seconds, 0);
  EXPECT_EQ(r.microseconds, 0u);
  // 999999 + 1 us carries into the seconds: 5 + 10 + 1 = 16.
  VtClockTime s = VtClockAddSeconds({5, 999999}, 10, 1);
  EXPECT_EQ(s.seconds, 16);
  EXPECT_EQ(s.microseconds, 0u);
  VtClockTime now = VtSystemClock().now();
  EXPECT_LT(now.microseconds, 1000000u);
  EXPECT_GT(now.seconds, 1600000000);
}

}  // namespace
