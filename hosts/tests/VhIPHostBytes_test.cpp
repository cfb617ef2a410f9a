/*
 * Checks the client's host table against scripted fake hosts, mostly by comparing the exact bytes
 * sent and the chain of error messages left behind. The fixture starts the fakes, connects to them
 * in table order and shortens the deadline for replies to one second, so that a silent host fails
 * quickly. The error handler and the deadline are global, and both are reset around each test.
 * Timed tests compare elapsed time with a generous limit, not with the deadline itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "hosts/VhChannelFrame.h"
#include "hosts/VhIPHost.h"
#include "hosts/VhSocket.h"
#include "hosts/tests/FakeHost.h"
#include "testsupport/ErrorChain.h"

namespace {

using pvtest::FakeHost;
using pvtest::HostScript;
using pvtest::u16;
using pvtest::u32;

// 'G' and 'c', then the length 9 of what follows: "p" and "c1", each with its zero byte, and the
// number 0 in four bytes. That makes 2 + 2 + 9 = 13 bytes, the count the scripts wait for before
// they reply.
const std::string kRequest = std::string("Gc\0\x09p\0c1\0\0\0\0\0", 13);

// An empty buffer may have a null start, which must not reach the std::string constructor.
std::string block(const VtByteBuffer& b) { return std::string(b.start ? b.start : "", b.size()); }

class VhIPHostBytes : public testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    VhSetHostDeadlineSeconds(1.0);
  }
  void TearDown() override {
    ip.closeAll();
    VhSetHostDeadlineSeconds(10.0);
    VtGlobalExceptionHandler().clear();
  }
  // Fake hosts, connected in table order.
  void start(std::vector<HostScript> scripts) {
    // The tokens are joined with commas in the order of the scripts, so hosts[i] and ip.hosts()[i]
    // are the same host. The fakes are appended, so a test that starts several times has to clear
    // hosts first.
    std::string text;
    for (const HostScript& s : scripts) {
      hosts.push_back(std::make_unique<FakeHost>(s));
      text += (text.empty() ? "" : ",") + hosts.back()->token();
    }
    ip.setHosts(text.c_str(), 4000);
    ASSERT_TRUE(ip.connectAll());
  }
  std::string H() { return hosts[0]->token(); }
  bool fetch(VtByteBuffer& header, VtByteBuffer& frame) {
    return ip.fetchChannelFrame(H().c_str(), "p", "c1", 0, header, frame);
  }

  // Members are destroyed in reverse order, so the client goes away before the fakes it talks to.
  std::vector<std::unique_ptr<FakeHost>> hosts;
  VhIPHost ip;
};

TEST_F(VhIPHostBytes, ChannelFrameGivesBothBlocks) {
  const std::string header("ic\0\2\0\2", 6), frame("0123456789AB");
  const std::string reply = VhEncodeChannelFrameReply(header, frame);
  start({HostScript().expect(13).send("c" + u32(uint32_t(reply.size())) + reply)});
  VtByteBuffer h, f;
  ASSERT_TRUE(fetch(h, f)) << pvtest::newestMessage();
  EXPECT_EQ(block(h), header);
  EXPECT_EQ(block(f), frame);
  // The connection is closed before the comparison, so no further bytes can join the request.
  ip.closeAll();
  EXPECT_EQ(hosts[0]->received(0), kRequest);
}

// Each reply breaks one rule of the format: 'c', a length N, then 't' with a two-byte length T and
// 'f' with a four-byte length F. In "F beyond the reply", F claims 100 bytes where one is left of
// the 9. Rows with a bad N expect no "Socket read error", so such a length is refused before any
// attempt to read that much.
TEST_F(VhIPHostBytes, ChannelFrameFailures) {
  struct Case {
    const char* what;
    std::string reply;
    std::vector<std::string> messages;  // newest first; the suffix is added
  } cases[] = {
      {"missing channel", "x", {"Couldn't find channel"}},
      {"not 't'", "c" + u32(3) + "abc", {"Communication error."}},
      {"F top bit", "c" + u32(12) + "t" + u16(0) + "f" + u32(0x80000001u) + "xxxx", {"Communication error"}},
      {"F beyond the reply", "c" + u32(9) + "t" + u16(0) + "f" + u32(100) + "x", {"Communication error"}},
      {"T beyond the reply", "c" + u32(4) + "t" + u16(50) + "x", {"Communication error"}},
      {"N = 2^31", "c" + u32(0x80000000u), {"Communication error"}},
      {"N above the cap", "c" + u32(65u << 20), {"Communication error"}},
      {"closes inside the reply", "c" + u32(100) + "t", {"Communication error", "Socket read error"}},
      {"silent", "", {"Communication error", "Socket read error"}},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    ip.closeAll();
    hosts.clear();
    // The silence after the reply keeps the connection open, so a bad length has to be noticed
    // from its value and not from the end of the stream.
    start({HostScript().expect(13).send(c.reply).silent(pvtest::silenceMs())});
    VtByteBuffer h, f;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(fetch(h, f)) << c.what;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), pvtest::waitSeconds()) << c.what;
    std::vector<std::string> expected = c.messages;
    // Only the newest message names the channel, host and path; an older one below it gives the
    // cause.
    expected[0] += ": channel c1 host " + H() + " path p.";
    EXPECT_EQ(pvtest::messages(), expected) << c.what;
    EXPECT_EQ(h.size(), 0u);
  }
}

// The answer 'x' is a complete reply of one byte. Reading past it would swallow bytes of whatever
// comes next on this connection.
TEST_F(VhIPHostBytes, MissingChannelReadsNothingMore) {
  start({HostScript().expect(13).send("xrest")});
  VtByteBuffer h, f;
  EXPECT_FALSE(fetch(h, f));
  char rest[4];
  EXPECT_EQ(ip.hosts()[0].read(rest, 4, nullptr), 4);
  EXPECT_EQ(std::string(rest, 4), "rest");
}

TEST_F(VhIPHostBytes, UnknownHostName) {
  start({HostScript()});
  VtByteBuffer h, f;
  EXPECT_FALSE(ip.fetchChannelFrame("H", "p", "c1", 0, h, f));
  EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"Host H not found in current acquire hosts."});
}

// Cameras count from 1 across the table, so 5 is the first camera of the second host: 5 - 4 - 1 =
// 0. The other host is sent 0xFFFF for no camera, and selecting 0 sends that to both.
TEST_F(VhIPHostBytes, SelectCameraAddressesTheHoldingHost) {
  start({HostScript(), HostScript()});
  ip.hosts()[0].setCameraCount(4);
  ip.hosts()[1].setCameraCount(4);
  EXPECT_TRUE(ip.selectCamera(5));
  EXPECT_TRUE(ip.selectCamera(0));
  ip.closeAll();
  // The literal is split because a 'c' directly after \xFF would be read as another hex digit.
  EXPECT_EQ(hosts[0]->received(0), std::string("c\xFF\xFF"
                                               "c\xFF\xFF",
                                               6));
  EXPECT_EQ(hosts[1]->received(0), std::string("c\0\0"
                                               "c\xFF\xFF",
                                               6));
}

// Camera 6 is position 1 on the second host, and 200 is 0x00C8. The new value also replaces the
// stored 2, so threshold() returns it without the host having answered, and the first host is sent
// nothing.
TEST_F(VhIPHostBytes, SetThresholdSendsAndStores) {
  start({HostScript(), HostScript()});
  ip.hosts()[0].setCameraCount(4);
  ip.hosts()[1].setCameraCount(4);
  ip.hosts()[1].setThresholds(VtArray<int>{1, 2, 3, 4});
  ip.setThreshold(6, 200, &VtGlobalExceptionHandler());
  EXPECT_EQ(ip.threshold(6), 200);
  ip.closeAll();
  EXPECT_EQ(hosts[0]->received(0), "");
  EXPECT_EQ(hosts[1]->received(0), std::string("t\0\1\0\xC8", 5));
}

TEST_F(VhIPHostBytes, HostsMustAgreeOnCommonValues) {
  start({HostScript().send(u16(640)), HostScript().send(u16(320))});
  EXPECT_EQ(ip.readCommonU16(), -1);
  // The value of the later host comes first in the message.
  EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"Host data mismatch.  320 vs. 640\n"});
}

TEST_F(VhIPHostBytes, DescriptorHostUsesPlainReadAndWrite) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  VhIPHost d;
  d.setDescriptorHost("file", fds[0]);
  ASSERT_EQ(write(fds[1], "ab", 2), 2);
  // With the write end closed, the read of 4 meets the end of the data after 2 bytes; an open one
  // would leave it waiting for more.
  close(fds[1]);
  char buf[4];
  EXPECT_EQ(d.hosts()[0].read(buf, 4, &VtGlobalExceptionHandler()), 2);
  EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"File read error"});
  // The end of the data counts as input, because a read would return at once.
  EXPECT_TRUE(d.hosts()[0].hasInput());
  VtGlobalExceptionHandler().clear();
  // The descriptor is the read end of the pipe, so the write has to fail.
  EXPECT_EQ(d.hosts()[0].write("x", 1, &VtGlobalExceptionHandler()), -1);
  EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"File write error"});
  d.closeAll();
}

TEST_F(VhIPHostBytes, SilentHostGivesShortReadWithinTheDeadline) {
  start({HostScript().send("a").silent(pvtest::silenceMs())});
  char buf[4];
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(ip.hosts()[0].read(buf, 4, &VtGlobalExceptionHandler()), 1);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The lower bound shows that the read really waited for the missing bytes. The one byte that
  // came is still counted in the result.
  EXPECT_GT(took, 0.9);
  EXPECT_LT(took, pvtest::waitSeconds());
  EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"Socket read error"});
  EXPECT_EQ(ip.hosts()[0].readU16(), -1);
}

}  // namespace

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A host that sends each part of its reply (the answer byte, the length,
// the blocks) in time for the read of that part still meets the one
// deadline of the whole reply: a deadline per read would take it.
TEST_F(VhIPHostBytes, TheWholeReplyHasOneDeadline) {
  const std::string reply = VhEncodeChannelFrameReply(std::string("ic\0\1\0\1", 6), "abc");
  // 0.6 s before each part, 1.8 s in all, against a deadline of 1 s.
  const int gap = 600;
  const struct {
    const char* name;
    HostScript script;
  } cases[] = {
      {"each part in time for its read",
       HostScript().expect(13).silent(gap).send("c").silent(gap).send(u32(uint32_t(reply.size()))).silent(gap).send(
           reply)},
      {"half replying",
       HostScript().expect(13).send(("c" + u32(uint32_t(reply.size())) + reply).substr(0, 8)).silent(
           pvtest::silenceMs())},
      {"silent", HostScript().expect(13).silent(pvtest::silenceMs())},
  };
  for (const auto& h : cases) {
    VtGlobalExceptionHandler().clear();
    start({h.script});
    VtByteBuffer header, frame;
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_FALSE(fetch(header, frame)) << h.name;
    EXPECT_LT(secondsSince(begun), pvtest::waitSeconds()) << h.name;
    EXPECT_EQ(pvtest::newestMessage(), "Communication error: channel c1 host " + H() + " path p.") << h.name;
    // The client lets go before the fakes are destroyed, and the next round needs an empty list
    // because H() looks at hosts[0].
    ip.closeAll();
    hosts.clear();
  }
}

// A fetch that another thread stops ends at once, long before its deadline.
TEST_F(VhIPHostBytes, ACancelDescriptorEndsTheWaitAtOnce) {
  // The deadline is twice the limit checked below, so a fetch that merely ran out of time would
  // fail the test.
  VhSetHostDeadlineSeconds(2 * pvtest::waitSeconds());
  start({HostScript().expect(13).silent(pvtest::silenceMs())});
  int cancel[2];
  ASSERT_EQ(pipe(cancel), 0);
  ip.setCancelDescriptor(cancel[0]);
  std::thread stopper([&] {
    // The pause gives the fetch time to send its request and start waiting before the pipe becomes
    // readable.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(write(cancel[1], "x", 1), 1);
  });
  VtByteBuffer header, frame;
  const auto begun = std::chrono::steady_clock::now();
  EXPECT_FALSE(fetch(header, frame));
  EXPECT_LT(secondsSince(begun), pvtest::waitSeconds());
  // The thread must be done writing before the pipe is closed under it.
  stopper.join();
  close(cancel[0]);
  close(cancel[1]);
}

}  // namespace
