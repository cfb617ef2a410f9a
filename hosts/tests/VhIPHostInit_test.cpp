/*
 * Runs the opening exchange with scripted hosts, in which a host is asked for its camera count
 * with "cgc" and, on a second connection, for its thresholds with "cgt". The results end up in the
 * host records, and the tests read them back from there along with the bytes and events the fake
 * hosts saw. The fixture's start has to come first, since it creates the fake hosts and points the
 * table at them. A walk over the table stops with a failed result when a host fails, but keeps the
 * counts already stored for earlier hosts. One test builds the walk from its parts to control the
 * clock, and others cover cameras chosen by name and a restarted walk.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "hosts/VhIPHostImpl.h"
#include "hosts/VhSocket.h"
#include "hosts/tests/FakeHost.h"
#include "hosts/tests/HostFakes.h"
#include "testsupport/ErrorChain.h"

namespace {

using pvtest::FakeHost;
using pvtest::HostScript;
using pvtest::u16;

// Builds the reply to "cgt": the number of thresholds, then the thresholds, as 16-bit values. {7,
// 8} gives 2, 7, 8, which is six bytes.
std::string thresholds(std::vector<int> t) {
  std::string s = u16(unsigned(t.size()));
  for (int v : t) s += u16(unsigned(v));
  return s;
}

class VhIPHostInit : public testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    // One second keeps tests with a host that does not answer short. The setting outlives the
    // test, so TearDown puts ten seconds back.
    VhSetHostDeadlineSeconds(1.0);
  }
  void TearDown() override {
    ip.closeAll();
    VhSetHostDeadlineSeconds(10.0);
    VtGlobalExceptionHandler().clear();
  }
  // Each outer entry becomes one fake host, and its inner list holds one script for each
  // connection, in the order they are accepted. The text in extra adds table entries that have no
  // fake host behind them.
  void start(std::vector<std::vector<HostScript>> scripts, const std::string& extra = "") {
    std::string text;
    for (auto& s : scripts) {
      hosts.push_back(std::make_unique<FakeHost>(s));
      text += (text.empty() ? "" : ",") + hosts.back()->token();
    }
    // With no scripts the text starts with a comma, as in ",3#cam". That does no harm, because
    // setHosts drops empty pieces.
    if (!extra.empty()) text += "," + extra;
    ip.setHosts(text.c_str(), 4000);
  }
  std::string name(int i) { return ip.hosts()[i].name.chars(); }

  // Declared before the table and so destroyed after it: the fake hosts are still there when the
  // table goes.
  std::vector<std::unique_ptr<FakeHost>> hosts;
  VhIPHost ip;
};

TEST_F(VhIPHostInit, CountsCapabilitiesAndThresholdsHostByHost) {
  // The first host answers "cgc" with two values, 4 cameras and capabilities 5. The second sends
  // the count alone, and its capabilities then read 0.
  start(
      {{HostScript().expect(3).send(u16(4) + u16(5)), HostScript().expect(3).send(thresholds({1, 2, 3, 4}))},
       {HostScript().expect(3).send(u16(2)), HostScript().expect(3).send(thresholds({7, 8}))}});
  std::vector<int> before = pvtest::openDescriptors();
  EXPECT_TRUE(ip.runInit(VtGlobalExceptionHandler())) << pvtest::newestMessage();
  EXPECT_EQ(ip.hosts()[0].cameraCount(), 4);
  EXPECT_EQ(ip.hosts()[0].capabilities, 5);
  EXPECT_EQ(ip.hosts()[1].cameraCount(), 2);
  EXPECT_EQ(ip.hosts()[1].capabilities, 0);
  EXPECT_EQ(ip.totalCameraCount(), 6);
  VtArray<int> all;
  ip.allThresholds(all);
  // Thresholds are joined in table order, four from the first host and two from the second.
  EXPECT_EQ(std::vector<int>(all.begin(), all.end()), (std::vector<int>{1, 2, 3, 4, 7, 8}));
  for (const VhIPHost::Host& h : ip.hosts()) EXPECT_EQ(h.descriptor, -1);
  for (auto& h : hosts) {
    ASSERT_TRUE(h->waitForConnections(2));
    EXPECT_EQ(h->received(0), "cgc");
    EXPECT_EQ(h->received(1), "cgt");
    // The first connection is closed and over before the second is accepted, so a host never has
    // to serve two at once.
    EXPECT_EQ(h->events(),
              (std::vector<std::string>{"accept 0", "close 0", "end 0", "accept 1", "close 1", "end 1"}));
  }
  EXPECT_EQ(pvtest::openDescriptors(), before);
}

TEST_F(VhIPHostInit, DisabledHostIsNeverContacted) {
  start({}, "3#cam");
  EXPECT_TRUE(ip.runInit(VtGlobalExceptionHandler()));
  // With no host to ask, each of the three cameras gets the threshold 170.
  EXPECT_EQ(std::vector<int>(ip.hosts()[0].thresholds.begin(), ip.hosts()[0].thresholds.end()),
            (std::vector<int>{170, 170, 170}));
  // Connecting marks the record as disabled and closing clears the mark, so it is false again
  // after the walk.
  EXPECT_FALSE(ip.hosts()[0].disabled);
}

TEST_F(VhIPHostInit, WalkFailures) {
  // In the first case the second host sends one byte where a count takes two, so the reply is
  // invalid. In the second case its count arrives and the walk fails on the thresholds.
  struct Case {
    const char* what;
    std::vector<HostScript> second;
    std::vector<std::string> messages;  // newest first, "H" the second host's name
  } cases[] = {
      {"one byte",
       {HostScript().expect(3).send("\1")},
       {"Failed to get camera count from H.", "Invalid response"}},
      {"cgt fails",
       {HostScript().expect(3).send(u16(1)), HostScript().expect(3).send("\0").close()},
       {"Unable to init host."}},
  };
  for (Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    // The old connections are closed while the table still knows them: setHosts, called by start,
    // replaces the records without closing their descriptors.
    ip.closeAll();
    hosts.clear();
    start({{HostScript().expect(3).send(u16(2)), HostScript().expect(3).send(thresholds({5, 6}))}, c.second});
    // Whatever the failing walk writes to stderr is caught and dropped, to keep it out of the test
    // output; it is not compared.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ip.runInit(VtGlobalExceptionHandler())) << c.what;
    testing::internal::GetCapturedStderr();
    std::vector<std::string> expected;
    for (std::string m : c.messages) {
      // The host's name is known only once the fake host runs, so the "H" after the blank is
      // replaced here. Messages without " H." stay as they are.
      auto at = m.find(" H.");
      if (at != std::string::npos) m.replace(at + 1, 1, name(1));
      expected.push_back(m);
    }
    EXPECT_EQ(pvtest::messages(), expected) << c.what;
    EXPECT_EQ(ip.hosts()[0].cameraCount(), 2) << c.what;
    for (const VhIPHost::Host& h : ip.hosts()) EXPECT_EQ(h.descriptor, -1) << c.what;
  }
}

TEST_F(VhIPHostInit, SilentHostEndsTheWalkWithoutWaiting) {
  // A deadline longer than the test waits: only the clock can end it.
  VhSetHostDeadlineSeconds(2 * pvtest::waitSeconds());
  start({{HostScript().expect(3).send(u16(2))}, {HostScript().expect(3).silent(pvtest::silenceMs())}});
  VtSystemSelector selector;
  pvtest::OffsetClock clock;
  VtDescriptorWait wait;
  SystemSockets sockets;
  VhIPHost::Impl::IPHostCloseSocketsFunction closeAll(ip);
  VhIPHost::Impl::IPHostCloseHostSocketFunction closeHost(ip);
  // The count task and the walk share one clock and one wait, so the loop below can drive both
  // through that single wait.
  VhIPHost::Impl::IPHostGetCameraCountFromHostTask getCount(clock, wait);
  // The walk gets pointers to its helpers, all of them locals declared above it, so that they
  // outlive the task.
  VhIPHost::Impl::RetrieveCameraCountsResources r;
  r.ip = &ip;
  r.closeAll = &closeAll;
  r.wait = &wait;
  r.sockets = &sockets;
  r.clock = &clock;
  r.getCountTask = &getCount;
  r.closeHost = &closeHost;
  VhIPHost::Impl::RetrieveCameraCountsTask task(r);
  auto t0 = std::chrono::steady_clock::now();
  task.start(VtGlobalExceptionHandler());
  // The clock must not jump too early. Mode 0 on the second host's descriptor means that its reply
  // is awaited, while a connect waits with mode 1; a jump before that could make another step time
  // out and change the messages.
  while (!task.finished()) {
    // Once the second host has been asked, the clock reads past the deadline.
    if (wait.mode == 0 && wait.descriptor >= 0 && wait.descriptor == ip.hosts()[1].descriptor)
      clock.offsetSeconds = int64_t(2 * pvtest::waitSeconds()) + 1;
    waitForDescriptor(selector, wait, clock);
    task.step();
  }
  EXPECT_EQ(task.result(), 0);
  // The deadline is twice waitSeconds, so ending within one waitSeconds shows that the shifted
  // clock ended the walk and not time passing.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), pvtest::waitSeconds());
  EXPECT_EQ(pvtest::messages(),
            (std::vector<std::string>{"Failed to get camera count from " + name(1) + ".", "No response"}));
  EXPECT_EQ(ip.hosts()[0].cameraCount(), 2);
  EXPECT_EQ(ip.hosts()[1].descriptor, -1);
}

TEST_F(VhIPHostInit, EmptyTable) {
  EXPECT_EQ(ip.retrieveCameraCounts(VtGlobalExceptionHandler()), 0);
  EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"No hosts specified"});
  // A handler of its own shows that the message goes to the handler passed in, not to the global
  // one.
  VtExceptionHandler h;
  EXPECT_FALSE(ip.retrieveThresholds(h));
  EXPECT_EQ(pvtest::messages(h), std::vector<std::string>{"No hosts specified"});
}

// With camera names set, a single connection carries two framed messages: first the wanted names,
// then the request for thresholds. A refusal is reported with the host's own text, while silence
// after the "ok" fails without a message.
TEST_F(VhIPHostInit, NamedCamerasAskByName) {
  const std::string want = "[\"want_cameras\",[\"a\",\"b\"]]", get = "[\"get_thresholds\"]";
  struct Case {
    const char* what;
    HostScript script;
    bool ok;
    std::vector<std::string> messages;
  } cases[] = {
      {"ok",
       HostScript().expectBody().sendBody("\"ok\"").expectBody().sendBody("[\"result\",[100,120]]"),
       true,
       {}},
      {"refused",
       HostScript().expectBody().sendBody("[\"error\",\"Invalid camera 'b'\"]"),
       false,
       {"Unable to use named cameras.", "Invalid camera 'b'"}},
      {"silent thresholds",
       HostScript().expectBody().sendBody("\"ok\"").expectBody().silent(pvtest::silenceMs()),
       false,
       {}},
  };
  for (Case& c : cases) {
    VtExceptionHandler h;
    ip.closeAll();
    hosts.clear();
    start({{c.script}});
    // Names are set after start, because setHosts builds new records.
    ip.hosts()[0].setCameraNames(VtArray<VtStr>{"a", "b"});
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(ip.retrieveHostThresholds(ip.hosts()[0], h), c.ok) << c.what;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), pvtest::waitSeconds()) << c.what;
    EXPECT_EQ(pvtest::messages(h), c.messages) << c.what;
    std::string sent = hosts[0]->received(0);
    // A message is "C", a four-byte length and the text. The first text has 26 characters, so this
    // compares 31 bytes, and the second message starts right after them.
    EXPECT_EQ(sent.substr(0, 5 + want.size()), "C" + pvtest::u32(uint32_t(want.size())) + want) << c.what;
    if (c.ok) {
      EXPECT_EQ(sent.substr(5 + want.size()), "C" + pvtest::u32(uint32_t(get.size())) + get);
      EXPECT_EQ(std::vector<int>(ip.hosts()[0].thresholds.begin(), ip.hosts()[0].thresholds.end()),
                (std::vector<int>{100, 120}));
    }
  }
}

TEST_F(VhIPHostInit, SecondStartDiscardsTheFirstWalk) {
  // The first walk is still connecting when it is discarded.
  start({{HostScript(), HostScript().expect(3).send(u16(1)), HostScript().expect(3).send(thresholds({9}))}});
  std::vector<int> before = pvtest::openDescriptors();
  ip.startInit(VtGlobalExceptionHandler());
  ip.startInit(VtGlobalExceptionHandler());
  VtSystemSelector selector;
  ip.waitForInit(selector);
  EXPECT_TRUE(ip.initFinished());
  // Taking the result ends the pending walk. Until then it counts as finished but is still held.
  EXPECT_TRUE(ip.takeInitResult()) << pvtest::newestMessage();
  EXPECT_FALSE(ip.hasPendingInit());
  ip.closeAll();
  EXPECT_EQ(ip.hosts()[0].thresholds.count(), 1);
  // The third connection shows that the abandoned connect did reach the host, and the empty first
  // record shows that nothing was sent on it.
  ASSERT_TRUE(hosts[0]->waitForConnections(3));
  EXPECT_EQ(hosts[0]->received(0), "");
  EXPECT_EQ(pvtest::openDescriptors(), before);
}

}  // namespace
