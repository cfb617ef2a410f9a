#include "hosts/VtSocket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hosts/tests/FakeHost.h"

namespace {

using pvtest::FakeHost;
using pvtest::HostScript;
using Clock = std::chrono::steady_clock;

int connectTo(const FakeHost& host) {
  int fd = VtSocketCreate();
  EXPECT_GE(fd, 0);
  EXPECT_EQ(VtSocketConnect(fd, "127.0.0.1", host.port()), 1);
  return fd;
}

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

TEST(VtSocketFloat, WritesLengthAndTextAndReadsItBack) {
  FakeHost host(
      HostScript().expect(5).send(std::string("\0\3"
                                              "1.5",
                                              5)));
  int fd = connectTo(host);
  EXPECT_EQ(VtSocketWriteFloat(fd, 1.5f), 3);
  EXPECT_FLOAT_EQ(VtSocketReadFloat(fd), 1.5f);
  EXPECT_EQ(VtSocketLastFailed(), 0);
  VtSocketClose(fd);
  EXPECT_EQ(host.received(0), std::string("\0\3"
                                          "1.5",
                                          5));
}

TEST(VtSocketFloat, OverlongLengthIsSkippedAndFails) {
  // 500 bytes would overrun the text buffer; the byte after them must be
  // the next thing read.
  FakeHost host(HostScript().send(pvtest::u16(500) + std::string(500, '7') + "Z"));
  int fd = connectTo(host);
  EXPECT_EQ(VtSocketReadFloat(fd), -1.0f);
  EXPECT_EQ(VtSocketLastFailed(), 1);
  EXPECT_EQ(VtSocketReadByte(fd), 'Z');
  VtSocketClose(fd);
}

TEST(VtSocketString, AlwaysTerminatedWithinMaximum) {
  FakeHost host(HostScript().send("abcdefgh"));
  int fd = connectTo(host);
  char buf[5];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(VtSocketReadString(fd, buf, 4), buf);
  EXPECT_EQ(VtSocketLastFailed(), 1);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(buf[4], 'x');
  VtSocketClose(fd);
}

TEST(VtSocketReceive, TimedReceiveOnSilentHostRestoresTheOldTimeout) {
  FakeHost host(HostScript().silent(pvtest::silenceMs()));
  int fd = connectTo(host);
  SetSocketTimeout(fd, 3.0f);
  char buf[8];
  testing::internal::CaptureStderr();
  auto t0 = Clock::now();
  EXPECT_EQ(VtSocketReceiveTimed(fd, buf, 8, 0.5f), -1);
  double took = secondsSince(t0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_GE(took, 0.45);
  // Ended by its own time-out, not the old one nor the host's silence.
  EXPECT_LT(took, pvtest::waitSeconds());
  EXPECT_FLOAT_EQ(VtSocketGetReceiveTimeout(fd), 3.0f);
  VtSocketClose(fd);
}

TEST(VtSocketReceive, OrderlyCloseAndEmptyNonBlockingSocket) {
  FakeHost host(std::vector<HostScript>{HostScript().silent(300).close()});
  int fd = connectTo(host);
  VtSocketMakeNonBlocking(fd);
  EXPECT_EQ(VtSocketIsNonBlocking(fd), 1);
  char buf[8];
  EXPECT_EQ(VtSocketReceive(fd, buf, 8), 0);
  VtSocketMakeBlocking(fd);
  EXPECT_EQ(VtSocketIsNonBlocking(fd), 0);
  EXPECT_EQ(VtSocketReceive(fd, buf, 8), -1);
  VtSocketClose(fd);
}

TEST(VtSocketReadTimed, ShortReadSetsTimedOut) {
  struct Case {
    std::string sent;
    int result;
  } cases[] = {{"abc", 3}, {"", -1}};
  for (const Case& c : cases) {
    FakeHost host(HostScript().send(c.sent).silent(2000));
    int fd = connectTo(host);
    char buf[8];
    int timedOut = 0;
    EXPECT_EQ(VtSocketReadTimed(fd, buf, 8, &timedOut, 0.3f), c.result) << c.sent;
    EXPECT_EQ(timedOut, 1);
    EXPECT_FLOAT_EQ(VtSocketGetReceiveTimeout(fd), 0.0f);
    VtSocketClose(fd);
  }
}

TEST(VtSocketReadAll, ShortCountWhenHostClosesAndReadIntFails) {
  {
    FakeHost host(HostScript().send("abc").close());
    int fd = connectTo(host);
    char buf[8];
    EXPECT_EQ(VtSocketReadAll(fd, buf, 8), 3);
    EXPECT_EQ(VtSocketLastFailed(), 0);
    VtSocketClose(fd);
  }
  {
    FakeHost host(HostScript().send("ab").close());
    int fd = connectTo(host);
    EXPECT_EQ(VtSocketReadInt(fd), -1);
    EXPECT_EQ(VtSocketLastFailed(), 1);
    VtSocketClose(fd);
  }
}

TEST(VtSocketSend, ResetPeerGivesMinusOneWithoutSigpipe) {
  FakeHost host(HostScript().reset());
  int fd = connectTo(host);
  ASSERT_TRUE(host.waitForConnections(1));
  testing::internal::CaptureStderr();
  int r = 0;
  // The first send may still be taken before the reset arrives.
  for (int i = 0; i < 50 && r >= 0; ++i) {
    r = VtSocketSend(fd, "hello", 5);
    if (r >= 0) usleep(10000);
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, -1);
  EXPECT_EQ(err.rfind("send: ", 0), 0u) << err;
  VtSocketClose(fd);
}

void customAlarm(int) {}

TEST(VtSocketRead, AlarmEndsReadOnSilentHostAndRestoresTheAction) {
  FakeHost host(HostScript().silent(pvtest::silenceMs()));
  int fd = connectTo(host);
  struct sigaction mine {};
  mine.sa_handler = customAlarm;
  struct sigaction before;
  sigaction(SIGALRM, &mine, &before);
  VtSocketSetReadAlarm(1);
  char buf[4];
  auto t0 = Clock::now();
  EXPECT_EQ(VtSocketRead(fd, buf, 4), -1);
  EXPECT_LT(secondsSince(t0), pvtest::waitSeconds());
  VtSocketSetReadAlarm(0);
  struct sigaction after;
  sigaction(SIGALRM, &before, &after);
  EXPECT_EQ(after.sa_handler, &customAlarm);
  VtSocketClose(fd);
}

TEST(VtSocketServer, PortInUseLeavesNoDescriptor) {
  int first = VtSocketOpenServerNoReuse(0, 4);
  ASSERT_GE(first, 0);
  int port = VtSocketGetSockPort(first);
  std::vector<int> before = pvtest::openDescriptors();
  EXPECT_EQ(VtSocketOpenServer(port, 4, 0), -1);
  EXPECT_EQ(pvtest::openDescriptors(), before);
  VtSocketClose(first);
}

TEST(VtSocketOptions, TimeoutSplitsSecondsAndMicroseconds) {
  int fd = VtSocketCreate();
  SetSocketTimeout(fd, 2.25f);
  timeval tv{};
  socklen_t len = sizeof tv;
  ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, &len), 0);
  EXPECT_EQ(tv.tv_sec, 2);
  // The kernel may round up to its tick.
  EXPECT_GE(tv.tv_usec, 250000);
  EXPECT_LT(tv.tv_usec, 260000);
  VtSocketClose(fd);
}

TEST(VtSocketReceiveStamped, TimestampIsNow) {
  // Each byte comes only after the option is on: the host answers each byte
  // it is sent. The system may turn its receive stamps on a moment after
  // the option (it does so from deferred work), so the first answers may
  // come unstamped; one must come stamped within the wait.
  const int rounds = 400;
  HostScript script;
  for (int i = 0; i < rounds; ++i) script.expect(1).send("x");
  FakeHost host(script);
  int fd = connectTo(host);
  VtSocketSetTimestamps(fd, 1);
  double when = -1;
  const auto end = pvtest::waitDeadline();
  for (int i = 0; i < rounds && when < 0 && std::chrono::steady_clock::now() < end; ++i) {
    ASSERT_EQ(VtSocketSend(fd, "?", 1), 1);
    char buf[4];
    ASSERT_EQ(VtSocketReceiveStamped(fd, buf, 4, &when), 1);
    if (when < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  timeval now;
  gettimeofday(&now, nullptr);
  ASSERT_GE(when, 0.0) << "no answer came stamped";
  EXPECT_NEAR(when, double(now.tv_sec) + now.tv_usec / 1e6, pvtest::waitSeconds());
  VtSocketClose(fd);
}

TEST(VtSocketPeer, AddressAndPort) {
  FakeHost host{HostScript()};
  int fd = connectTo(host);
  char text[17];
  EXPECT_STREQ(VtSocketGetPeerAddress(fd, text), "127.0.0.1");
  EXPECT_GT(VtSocketGetSockPort(fd), 0);
  VtSocketClose(fd);
}

TEST(VtSocketWait, RepeatedSelectFailureEndsTheWait) {
  int fd = VtSocketCreate();
  testing::internal::CaptureStderr();
  // A negative microsecond count is refused on every attempt.
  EXPECT_EQ(VtSocketWaitReadable(fd, 0, -1), -1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("select"), std::string::npos);
  VtSocketClose(fd);
}

// Descriptors above 1023 do not fit a select() set; the waits watch them
// all the same: a pipe there, with a byte in it, is readable and writable,
// alone and beside a low one. A new socket still never lies there.
TEST(VtSocketWait, DescriptorsAbove1023AreWaitedFor) {
  rlimit lim;
  getrlimit(RLIMIT_NOFILE, &lim);
  if (lim.rlim_max < 1100) GTEST_SKIP() << "descriptor limit too low";
  rlimit raised = lim;
  raised.rlim_cur = 1100;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(dup2(p[0], 1050), 1050);
  ASSERT_EQ(dup2(p[1], 1060), 1060);
  EXPECT_EQ(VtSocketWaitReadable(1050, 0, 0), 0);
  EXPECT_EQ(VtSocketCanWrite(1060), 1);
  ASSERT_EQ(write(1060, "x", 1), 1);
  EXPECT_EQ(VtSocketWaitReadable(1050, 0, 0), 1);
  EXPECT_EQ(VtSocketHasInput(1050), 1);
  int q[2];
  ASSERT_EQ(pipe(q), 0);
  const int fds[2] = {q[0], 1050};
  int ready[2] = {-1, -1};
  EXPECT_EQ(VtSocketWaitReadableSet(fds, ready, 2, 1, 0), 1);
  EXPECT_EQ(ready[0], 0);
  EXPECT_EQ(ready[1], 1);
  for (int fd : {p[0], p[1], q[0], q[1], 1050, 1060}) close(fd);
  // A closed descriptor is refused, not waited for.
  EXPECT_EQ(VtSocketWaitReadable(1050, 0, 0), -1);
  // Fill every descriptor below 1024: a new socket would lie beyond.
  int fd = VtSocketCreate();
  std::vector<int> filler;
  for (int d = 0; d < 1024; ++d)
    if (fcntl(d, F_GETFD) < 0 && dup2(fd, d) == d) filler.push_back(d);
  std::vector<int> before = pvtest::openDescriptors();
  EXPECT_EQ(VtSocketCreate(), -1);
  EXPECT_EQ(pvtest::openDescriptors(), before);
  for (int d : filler) close(d);
  VtSocketClose(fd);
  setrlimit(RLIMIT_NOFILE, &lim);
}

// A signal that interrupts a wait (a handler without SA_RESTART, as the
// program's alarms are installed; select, poll and a recv with a time-out
// are never restarted) neither ends the wait early nor starts it afresh:
// the wait goes on for the time it had left. Each wait is given 500 ms; a
// signal comes every 50 ms until it ends, so that a wait started afresh at
// each would last as long as the signals, a whole test wait; the peer sends
// at 300 ms or never.
TEST(VtSocketWait, AnInterruptedWaitGoesOnForTheTimeLeft) {
  struct sigaction quiet = {}, old = {};
  quiet.sa_handler = [](int) {};
  sigemptyset(&quiet.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &quiet, &old), 0);
  enum Wait { kWaitReadable, kReceiveTimed };
  const struct Case {
    const char* name;
    Wait wait;
    bool peerSends;
    int result;      // 1 readable or a byte received; 0 nothing by the time out, -1 the receive's time out
    double earliest;  // seconds
  } cases[] = {
      {"wait, the peer sends", kWaitReadable, true, 1, 0.25},
      {"wait, the peer is silent", kWaitReadable, false, 0, 0.45},
      {"timed receive, the peer sends", kReceiveTimed, true, 1, 0.25},
      {"timed receive, the peer is silent", kReceiveTimed, false, -1, 0.45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fd[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
    const pthread_t waiter = pthread_self();
    std::atomic<bool> done{false};
    const auto t0 = Clock::now();
    std::thread signaller([&] {
      const auto until = t0 + std::chrono::milliseconds(pvtest::waitMs());
      while (!done && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!done) pthread_kill(waiter, SIGUSR1);
      }
    });
    std::thread peer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (c.peerSends && write(fd[1], "y", 1) != 1) ADD_FAILURE() << "peer write";
    });
    char byte = 0;
    const int r = c.wait == kWaitReadable ? VtSocketWaitReadable(fd[0], 0, 500000)
                                          : VtSocketReceiveTimed(fd[0], &byte, 1, 0.5f);
    const double took = secondsSince(t0);
    done = true;
    signaller.join();
    peer.join();
    EXPECT_EQ(r, c.result);
    EXPECT_GE(took, c.earliest);
    EXPECT_LT(took, pvtest::waitSeconds());
    if (c.wait == kReceiveTimed && c.peerSends) {
      EXPECT_EQ(byte, 'y');
    }
    close(fd[0]);
    close(fd[1]);
  }
  sigaction(SIGUSR1, &old, nullptr);
}

}  // namespace
