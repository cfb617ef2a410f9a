/*
 * Drives the connection to a host, partly through whole-table calls and partly by stepping the
 * connect coroutine by hand, and checks the wait it asks for, the messages it leaves and the
 * descriptors it closes. The hand-driven runs follow one order: start fills in the wait, the
 * caller satisfies that wait, step resumes, and this repeats until the result is no longer null.
 * The first tests use real sockets; the later ones put in fake sockets and a fake clock, so that a
 * failure can be reached by setting a few values. Whole-table calls report to the global handler,
 * which the fixture therefore clears around each test.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "hosts/VhIPHostImpl.h"
#include "hosts/VtSocket.h"
#include "hosts/tests/FakeHost.h"
#include "hosts/tests/HostFakes.h"
#include "testsupport/ErrorChain.h"

namespace {

using pvtest::FakeHost;
using pvtest::HostScript;

class VhIPHostConnect : public testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
};

// Counts the steps of a connect over real sockets.
struct CountingRun {
  // Stays 0 when start alone already brings a result.
  int waits = 0;
  // The coroutine gets pointers to these locals, so they all stay in this frame until the result
  // has been read.
  bool run(VhIPHost& ip, VhIPHost::Host& host) {
    VtSystemSelector selector;
    VtSystemClock clock;
    SystemSockets sockets;
    VhIPHost::Impl::IPHostCloseSocketsFunction closeAll(ip);
    VtDescriptorWait wait;
    VtNullable<VhIPHost::Impl::ConnectWait> cw;
    VhIPHost::Impl::ConnectCoroutine co;
    co.start(&host, &VtGlobalExceptionHandler(), &closeAll, &cw, &wait, &sockets, &clock);
    while (co.result.isNull()) {
      waitForDescriptor(selector, wait, clock);
      ++waits;
      co.step();
    }
    return co.result.value();
  }
};

TEST_F(VhIPHostConnect, AcceptingHostTakesOneWaitAndGetsNoDelay) {
  FakeHost host{HostScript()};
  VhIPHost ip;
  ip.setHosts(host.token().c_str(), 4000);
  CountingRun r;
  ASSERT_TRUE(r.run(ip, ip.hosts()[0]));
  EXPECT_EQ(r.waits, 1);
  int fd = ip.hosts()[0].descriptor;
  ASSERT_GE(fd, 0);
  // Starts at 0, so a getsockopt call that fails also fails the check below.
  int on = 0;
  socklen_t len = sizeof on;
  getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &len);
  EXPECT_NE(on, 0);
  // The finished connection is handed over in blocking mode.
  EXPECT_EQ(VtSocketIsNonBlocking(fd), 0);
  EXPECT_TRUE(ip.isConnected());
  ip.closeAll();
  EXPECT_EQ(ip.hosts()[0].descriptor, -1);
}

TEST_F(VhIPHostConnect, RefusedPortNamesThePortUsed) {
  int port = pvtest::closedPort();
  // In the first case the port in the text must win over the default 4000; in the second the text
  // names no port, so the default is used. Both end at the same closed port and must give the same
  // messages.
  struct Case {
    std::string text;
    int defaultPort;
  } cases[] = {{"127.0.0.1:" + std::to_string(port), 4000}, {"127.0.0.1", port}};
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VhIPHost ip;
    ip.setHosts(c.text.c_str(), c.defaultPort);
    EXPECT_FALSE(ip.connectAll());
    // Messages are listed newest first: the line naming host and port is added after the cause,
    // "Connection refused.".
    EXPECT_EQ(pvtest::messages(), (std::vector<std::string>{"Could not connect to host 127.0.0.1 on port " +
                                                                std::to_string(port) + ".",
                                                            "Connection refused."}));
    EXPECT_EQ(ip.hosts()[0].descriptor, -1);
  }
}

TEST_F(VhIPHostConnect, DisabledTokenConnectsWithoutTraffic) {
  VhIPHost ip;
  ip.setHosts("3#cam2", 4000);
  CountingRun r;
  EXPECT_TRUE(r.run(ip, ip.hosts()[0]));
  // No wait at all: start finished by itself. The 3 before the "#" became the camera count, and no
  // socket was opened.
  EXPECT_EQ(r.waits, 0);
  EXPECT_EQ(ip.hosts()[0].cameraCount(), 3);
  EXPECT_EQ(ip.hosts()[0].descriptor, -1);
}

TEST_F(VhIPHostConnect, EmptyTableAndPendingError) {
  VhIPHost ip;
  EXPECT_FALSE(ip.connectAll());
  EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"No hosts specified"});
  VtGlobalExceptionHandler().clear();
  FakeHost host{HostScript()};
  ip.setHosts(host.token().c_str(), 4000);
  // An error that is already pending makes connectAll fail. The old message stays alone in the
  // handler and the host's descriptor is still -1.
  VtReportError("earlier");
  EXPECT_FALSE(ip.connectAll());
  EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"earlier"});
  EXPECT_EQ(ip.hosts()[0].descriptor, -1);
}

TEST_F(VhIPHostConnect, FailureOnThirdHostClosesTheFirstTwo) {
  FakeHost a{HostScript()}, b{HostScript()};
  // The closed port comes last, so two connections are already open when the failure happens and
  // have to be undone.
  std::string text = a.token() + "," + b.token() + ",127.0.0.1:" + std::to_string(pvtest::closedPort());
  VhIPHost ip;
  ip.setHosts(text.c_str(), 4000);
  // Taken after the fake hosts are built, so only descriptors opened later and left open can make
  // the two lists differ.
  std::vector<int> before = pvtest::openDescriptors();
  EXPECT_FALSE(ip.connectAll());
  for (const VhIPHost::Host& h : ip.hosts()) EXPECT_EQ(h.descriptor, -1);
  // Both hosts saw their client go.
  EXPECT_TRUE(a.waitForConnections(1));
  EXPECT_TRUE(b.waitForConnections(1));
  EXPECT_EQ(pvtest::openDescriptors(), before);
}

// With fake sockets and a fake clock: no network, no waiting.
TEST_F(VhIPHostConnect, FakeSocketsGiveEachFailureItsText) {
  // The values steer the fakes. A connect that returns false with error 0 reads as "Host not
  // found.". For the timeout the clock first reads 100.5 s, which puts the deadline at 110.5 s,
  // and then 111.5 s, which is past it. In the last case the connect starts well and error 111
  // only shows up on the socket afterwards.
  struct Case {
    const char* what;
    bool connectResult;
    int connectError;
    int pendingError;
    std::vector<VtClockTime> times;
    std::vector<std::string> messages;
  } cases[] = {
      {"not found",
       false,
       0,
       0,
       {{100, 0}},
       {"Could not connect to host cam on port 4000.", "Host not found."}},
      {"timed out",
       true,
       0,
       0,
       {{100, 500000}, {111, 500000}},
       {"Could not connect to host cam on port 4000.", "Timed out."}},
      {"pending error",
       true,
       0,
       111,
       {{100, 0}},
       {"Could not connect to host cam on port 4000.", "Connection refused."}},
  };
  for (const Case& c : cases) {
    VtExceptionHandler eh;
    VhIPHost ip;
    ip.setHosts("cam", 4000);
    pvtest::FakeSockets sockets;
    sockets.connectResult = c.connectResult;
    sockets.connectError = c.connectError;
    sockets.pendingError = c.pendingError;
    pvtest::FakeClock clock(c.times);
    pvtest::CountingCloseAll closeAll;
    VtDescriptorWait wait;
    VtNullable<VhIPHost::Impl::ConnectWait> cw;
    VhIPHost::Impl::ConnectCoroutine co;
    co.start(&ip.hosts()[0], &eh, &closeAll, &cw, &wait, &sockets, &clock);
    VtSystemSelector selector;
    // At most three rounds, so a coroutine that never finishes fails the assertion below instead
    // of hanging the test.
    for (int i = 0; i < 3 && co.result.isNull(); ++i) {
      // The fake descriptor gives nothing real to wait for, so readiness is set by hand to let the
      // coroutine go on and find the pending error.
      if (c.pendingError)
        wait.ready = true;
      else
        waitForDescriptor(selector, wait, clock);
      co.step();
    }
    ASSERT_FALSE(co.result.isNull()) << c.what;
    EXPECT_FALSE(co.result.value()) << c.what;
    EXPECT_EQ(pvtest::messages(eh), c.messages) << c.what;
    // The closer is only a counter here, so closing the new socket itself has to show up
    // separately, as the last call on the fake sockets.
    EXPECT_EQ(closeAll.calls, 1) << c.what;
    EXPECT_EQ(sockets.calls.back(), "close " + std::to_string(sockets.createResult)) << c.what;
    EXPECT_TRUE(cw.isNull()) << c.what;
  }
}

TEST_F(VhIPHostConnect, DeadlineIsExactlyTenSecondsLater) {
  VhIPHost ip;
  ip.setHosts("cam:77", 4000);
  pvtest::FakeSockets sockets;
  // One microsecond short of a full second, so a carry or a rounding would show: 1000.999999 must
  // become 1010.999999.
  pvtest::FakeClock clock({{1000, 999999}});
  pvtest::CountingCloseAll closeAll;
  VtDescriptorWait wait;
  VtNullable<VhIPHost::Impl::ConnectWait> cw;
  VhIPHost::Impl::ConnectCoroutine co;
  VtExceptionHandler eh;
  co.start(&ip.hosts()[0], &eh, &closeAll, &cw, &wait, &sockets, &clock);
  // start has run up to its first wait and stopped there, which makes the wait it filled in
  // readable.
  EXPECT_EQ(co.state, 1);
  EXPECT_EQ(wait.deadlineSeconds, 1010);
  EXPECT_EQ(wait.deadlineMicroseconds, 999999);
  EXPECT_EQ(wait.mode, 1);
  const std::string fd = std::to_string(sockets.createResult);
  EXPECT_EQ(wait.descriptor, sockets.createResult);
  // Port 77 from the token is used, not the default 4000. Two other socket calls come before the
  // connect.
  EXPECT_EQ(sockets.calls[2], "connect " + fd + " cam 77");
  wait.ready = true;
  co.step();
  EXPECT_TRUE(co.result.value());
  EXPECT_EQ(ip.hosts()[0].descriptor, sockets.createResult);
  EXPECT_EQ(sockets.calls.back(), "nodelay " + fd + " 1");
  EXPECT_EQ(wait.descriptor, -1);
  // The number came from the fake sockets and is no descriptor of this test, so it is taken out of
  // the record before cleanup could close it.
  ip.hosts()[0].descriptor = -1;
}

TEST_F(VhIPHostConnect, ReportConnectErrorTexts) {
  // The codes are Linux errno values, apart from 0, which stands for a name that was not found. A
  // code without a text of its own is put into the message as a number, as with 42.
  struct Case {
    int code;
    const char* text;
  } cases[] = {{0, "Host not found."},     {100, "Network down."},       {101, "Network unreachable."},
               {110, "Timeout occurred."}, {111, "Connection refused."}, {113, "Host unreachable."},
               {42, "Unknown error (42)."}};
  for (const Case& c : cases) {
    VtExceptionHandler eh;
    VhIPHost::Impl::reportConnectError(c.code, eh);
    EXPECT_EQ(pvtest::messages(eh), std::vector<std::string>{c.text});
  }
}

}  // namespace
