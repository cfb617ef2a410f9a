/*
 * Pins the byte layout of the store protocol and the way its readers behave on short, oversized,
 * slow and missing input. Pair gives each wire test a wrapped socket and a raw end, so bytes can
 * be checked or supplied without a server. Stub interfaces cover short reads and the order of send
 * and receive in requestReply. JSonReceiver is driven step by step through its length and body
 * states, and the last test runs receiveJSon against scripted hosts under a shortened deadline.
 */
#include "hosts/VhStoreProtocol.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "hosts/VtSocket.h"
#include "hosts/tests/FakeHost.h"

namespace {

using pvtest::FakeHost;
using pvtest::HostScript;
using namespace VhStoreProtocol;

// One end wrapped, the other read raw.
struct Pair {
  int fd[2];
  VhSystemSocket* socket;
  Pair() {
    socketpair(AF_UNIX, SOCK_STREAM, 0, fd);
    socket = new VhSystemSocket(fd[0]);
  }
  ~Pair() {
    // Must come before the delete: a VhSystemSocket destroyed while it still holds a descriptor
    // prints a warning and leaves that descriptor open.
    socket->close();
    delete socket;
    close(fd[1]);
  }
  std::string drain() {
    std::string out;
    char buf[256];
    // The zero wait takes only what has already arrived, so drain returns an empty string when
    // nothing was sent instead of blocking.
    while (VtSocketWaitReadable(fd[1], 0, 0) > 0) {
      ssize_t n = read(fd[1], buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, size_t(n));
    }
    return out;
  }
  void feed(const std::string& bytes) {
    // A fatal assertion only leaves feed itself; the calling test carries on after a failure here.
    ASSERT_EQ(write(fd[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
};

TEST(VhStoreProtocolWire, FramesAndHeaders) {
  Pair p;
  EXPECT_TRUE(sendMessage(*p.socket, "\"ok\""));
  // The explicit size is needed because the length bytes contain zeros, which would end a plain
  // literal. Here 9 is one type byte, four length bytes with the highest first, and four bytes of
  // text.
  EXPECT_EQ(p.drain(), std::string("m\0\0\0\4\"ok\"", 9));
  EXPECT_TRUE(sendConfigRequest(*p.socket, "[]"));
  EXPECT_EQ(p.drain(), std::string("C\0\0\0\2[]", 7));
  // The expected literal is split before the last "1" because "\1" followed directly by 1 would be
  // read as the single octal escape "\11". The stream form puts three bytes in front of the usual
  // message.
  EXPECT_TRUE(sendStreamMessage(*p.socket, "1"));
  EXPECT_EQ(p.drain(), std::string("\xFF\xFF\x01m\0\0\0\1"
                                   "1",
                                   9));
  // Width and height are 16-bit values with the high byte first: 640 is 0x0280 and 480 is 0x01E0.
  EXPECT_TRUE(writeImageHeader(*p.socket, 640, 480));
  EXPECT_EQ(p.drain(), std::string("i\x02\x80\x01\xE0", 5));
  // A null text is never sent.
  EXPECT_FALSE(sendMessage(*p.socket, VtStr()));
  EXPECT_EQ(p.drain(), "");
}

TEST(VhStoreProtocolWire, ReadUInt16PairTakesOneRead) {
  // Two bytes are enough for success, with second at 0, so a true result does not prove that both
  // numbers were sent. A single byte fails and leaves both at 0.
  struct Case {
    std::string bytes;
    bool ok;
    int first, second;
  } cases[] = {{std::string("\0\4", 2), true, 4, 0},
               {std::string("\0\4\0\5", 4), true, 4, 5},
               {std::string("\7", 1), false, 0, 0}};
  for (const Case& c : cases) {
    Pair p;
    p.feed(c.bytes);
    int first = 0, second = 0;
    EXPECT_EQ(readUInt16Pair(*p.socket, &first, &second), c.ok) << c.bytes.size();
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
  }
}

// Claims two bytes on each read, whatever was asked for.
struct ShortReader : ReadWriteInterface {
  int read(void*, int) override { return 2; }
  int write(const void*, int n) override { return n; }
};

TEST(VhStoreProtocolWire, ShortReadExactlyComplains) {
  ShortReader r;
  char buf[4];
  testing::internal::CaptureStderr();
  // Two bytes out of four count as failure at once; a second read to collect the rest would have
  // reached four and succeeded.
  EXPECT_FALSE(readExactly(buf, 4, r));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "readExactly()\n  Requested 4 bytes, but received 2.\n");
  EXPECT_EQ(readUInt32Exactly(r), -1);
}

// Logs texts and timeouts separately, so a test can tell a request that was sent from one whose
// reply was also awaited.
struct RecordingProtocol : HostClientConfigProtocolInterface {
  bool sendRequest(const VtStr& text) override {
    sent.push_back(text.chars());
    return sendResult;
  }
  VtStr receiveReply(float timeout) override {
    timeouts.push_back(timeout);
    return "\"ok\"";
  }
  bool sendResult = true;
  std::vector<std::string> sent;
  std::vector<float> timeouts;
};

TEST(VhStoreProtocolWire, RequestReplyWaitsTheHostDeadline) {
  RecordingProtocol p;
  EXPECT_EQ(requestReply(p, "[\"x\"]"), "\"ok\"");
  // Relies on the deadline being 10 s at this point, the value the fixtures put back in TearDown.
  EXPECT_EQ(p.timeouts, std::vector<float>{10.0f});
  // Nothing is sent for a null request; a failed send gives no reply.
  EXPECT_TRUE(requestReply(p, VtStr()).isNull());
  p.sendResult = false;
  EXPECT_TRUE(requestReply(p, "1").isNull());
  // The null request left no trace, while the failed send was recorded but never went on to
  // receiveReply, hence two texts and one timeout.
  EXPECT_EQ(p.sent.size(), 2u);
  EXPECT_EQ(p.timeouts.size(), 1u);
}

TEST(VhStoreProtocolReceiver, LengthsAndPolling) {
  // A length of 0 is a valid, empty text and not null. Lengths with the top bit set, or one past
  // 16 MiB, give null.
  struct Case {
    std::string bytes;
    bool isNull;
    std::string text;
  } cases[] = {
      {pvtest::u32(0), false, ""},
      {pvtest::u32(3) + "abc", false, "abc"},
      {pvtest::u32(0x80000000u), true, ""},
      {pvtest::u32((16u << 20) + 1), true, ""},
  };
  for (const Case& c : cases) {
    Pair p;
    p.feed(c.bytes);
    p.socket->setReadTimeout(1.0f);
    VtStr text = receiveJSon(*p.socket);
    EXPECT_EQ(text.isNull(), c.isNull) << c.bytes.size();
    if (!c.isNull) {
      EXPECT_EQ(text, c.text.c_str());
    }
  }
  Pair p;
  JSonReceiver r(*p.socket);
  r.restart(true);
  // With no input yet, step has to return and stay in state 0, since this same thread supplies the
  // bytes afterwards. The length moves it to state 1, and the complete body ends the run.
  r.step();
  EXPECT_EQ(r.state, 0);
  EXPECT_TRUE(r.isRunning());
  p.feed(pvtest::u32(2));
  r.step();
  EXPECT_EQ(r.state, 1);
  EXPECT_EQ(r.expectedLength, 2);
  p.feed("[]");
  r.step();
  EXPECT_FALSE(r.isRunning());
  EXPECT_EQ(r.text, "[]");
  r.restart(false);
  // A restart drops the previous text and length, so an old message cannot be taken for a new one.
  EXPECT_TRUE(r.text.isNull());
  EXPECT_EQ(r.expectedLength, -1);
}

// The longest text a length prefix may announce is taken and waited for;
// one byte more ends the receive at once, before anything is sized.
TEST(VhStoreProtocolReceiver, LengthsAtTheLimitAreTakenAndOnePastEndTheReceive) {
  struct Case {
    int64_t length;
    bool taken;
  } cases[] = {{kMaxJSonLength, true}, {kMaxJSonLength + 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Pair p;
    JSonReceiver r(*p.socket);
    r.restart(true);
    // Only the length is sent, so the accepted case is still running and its text is still null.
    p.feed(pvtest::u32(uint32_t(c.length)));
    r.step();
    EXPECT_EQ(r.isRunning(), c.taken);
    EXPECT_EQ(r.expectedLength, c.taken ? c.length : -1);
    EXPECT_TRUE(r.text.isNull());
  }
}

class VhStoreProtocolHostile : public testing::Test {
 protected:
  // Shortens the global host deadline for these tests; TearDown must restore 10 s because other
  // tests expect it.
  void SetUp() override { VhSetHostDeadlineSeconds(1.0); }
  void TearDown() override { VhSetHostDeadlineSeconds(10.0); }
};

TEST_F(VhStoreProtocolHostile, EveryReceiveEndsWithinItsDeadline) {
  struct Case {
    const char* what;
    HostScript script;
  } cases[] = {
      {"silent", HostScript().silent(pvtest::silenceMs())},
      {"2^31 prefix", HostScript().sendU32(0x80000000u).silent(pvtest::silenceMs())},
      {"closes inside the body", HostScript().sendU32(10).send("abc").close()},
      // Each receive gets a byte in time; the body as a whole does not.
      {"trickles", HostScript().sendU32(8).sendSlowly("abcdefgh", 300)},
  };
  for (const Case& c : cases) {
    FakeHost host(c.script);
    int fd = VtSocketCreate();
    ASSERT_EQ(VtSocketConnect(fd, "127.0.0.1", host.port()), 1);
    VhSystemSocket s(fd);
    s.setReadTimeout(1.0f);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(receiveJSon(s).isNull()) << c.what;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), pvtest::waitSeconds()) << c.what;
    s.close();
  }
}

}  // namespace
