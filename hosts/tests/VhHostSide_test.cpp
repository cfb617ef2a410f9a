/*
 * Checks the host's half of the camera protocol by comparing replies and output byte for byte.
 * Config requests first go straight to the command handler, then through the loop that reads them
 * from a socket; the connection state carries what one request sets over to the next, so the order
 * of requests matters. The realtime tests queue the client's bytes in a socket pair and then step
 * the protocol object on the same thread, since a step reads what is already there. The last two
 * tests join host code to the client's own code, once over loopback TCP and once over a socket
 * pair.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/VhIPHost.h"
#include "hosts/VhRealtimeMessages.h"
#include "hosts/VhSocket.h"
#include "hosts/VtSocket.h"
#include "hosts/tests/FakeHost.h"
#include "hosts/tests/HostSide_support.h"
#include "hosts/tests/SocketPair.h"

namespace {

using namespace VhStoreProtocol;
using pvtest::FakeConfig;
using pvtest::u32;

// Runs one request against the caller's config and state, so successive calls act like one
// connection. The reply kind is handed back only when asked for, as it matters just to the search,
// which answers in two parts.
std::string ask(const char* request, FakeConfig& config, ConfigConnectionState& state, bool liveFeat = false,
                int* kind = nullptr) {
  Reply r = handleConfigCommand(request, config, state, liveFeat, "127.0.0.1", 4000);
  if (kind) *kind = r.kind;
  return r.text.chars();
}

// The rows share one state and must stay in this order. Thresholds are refused until a
// want_cameras request succeeds, and an empty list counts as success. A failed want_cameras also
// drops the earlier choice: after the duplicate 'a' the thresholds are refused again, although "c"
// and "a" had been accepted before.
TEST(VhHostConfigRequests, RequestsAndReplies) {
  FakeConfig config({"a", "b", "c"});
  ConfigConnectionState state;
  struct Case {
    const char* request;
    const char* reply;
  } cases[] = {
      {"[\"get_thresholds\"]", "[\"error\",\"no_wanted_cameras\"]"},
      {"[\"change_setting\",\"gain\",2]", "[\"error\",\"bad_command\"]"},
      {"\"enable_livefeat_messages\"", "[\"error\",\"unsupported\"]"},
      {"\"hello\"", "[\"error\",\"unknown_command\"]"},
      {"[]", "[\"error\",\"bad_command\"]"},
      {"", "[\"error\",\"bad_command\"]"},
      {"[\"want_cameras\",[]]", "\"ok\""},
      {"[\"get_thresholds\"]", "[\"result\",[]]"},
      {"[\"want_cameras\",[\"c\",\"a\"]]", "\"ok\""},
      {"[\"get_thresholds\"]", "[\"result\",[100,100]]"},
      {"[\"get_camera_settings\"]",
       "[\"result\",[{\"name\":\"c\",\"number_settings\":[]},{\"name\":\"a\","
       "\"number_settings\":[]}]]"},
      {"[\"change_setting\",\"gain\",2]", "\"ok\""},
      {"[\"want_cameras\",[\"a\",\"a\"]]", "[\"error\",\"Duplicate camera 'a'\"]"},
      {"[\"get_thresholds\"]", "[\"error\",\"no_wanted_cameras\"]"},
      {"[\"want_cameras\",[\"zz\"]]", "[\"error\",\"Unknown camera 'zz'\"]"},
      {"\"check_realtime_want_cameras\"", "\"ok\""},
      {"[\"nonsense\"]", "[\"error\",\"bad_command\"]"},
  };
  for (const Case& c : cases) EXPECT_EQ(ask(c.request, config, state), c.reply) << c.request;
  // The wanted cameras "c" and "a" are entries 2 and 0 of the config, and the setting reaches them
  // in the order requested. The change sent before any camera was chosen left no call behind.
  EXPECT_EQ(config.calls, (std::vector<std::string>{"set 2 gain 2", "set 0 gain 2"}));
  EXPECT_EQ(ask("\"enable_realtime_messages\"", config, state), "\"ok\"");
  EXPECT_TRUE(state.realtimeEnabled);
  // The same request was answered "unsupported" in the table, where liveFeat was false; the flag
  // comes from the caller and not from the state.
  EXPECT_EQ(ask("\"enable_livefeat_messages\"", config, state, true), "\"ok\"");
  EXPECT_TRUE(state.liveFeatEnabled);
}

// A search needs two identical requests: the first gives a Progress reply and the second the Final
// one with the names. Both must use the same state, which is what tells them apart.
TEST(VhHostConfigRequests, SearchAndDefaultCameras) {
  FakeConfig config({"a", "b"});
  ConfigConnectionState state;
  int kind = -1;
  EXPECT_EQ(ask("[\"find_available_cameras\"]", config, state, false, &kind), "[\"status\",\"searching\"]");
  EXPECT_EQ(kind, Reply::Progress);
  EXPECT_EQ(ask("[\"find_available_cameras\"]", config, state, false, &kind), "[\"result\",[\"a\",\"b\"]]");
  EXPECT_EQ(kind, Reply::Final);
  config.canFind = false;
  EXPECT_EQ(ask("[\"find_available_cameras\"]", config, state), "[\"error\",\"unsupported\"]");
  struct Case {
    int code;
    const char* reply;
  } codes[] = {{0, "\"ok\""},
               {1, "[\"error\",\"unsupported\"]"},
               {2, "[\"error\",\"camera busy\"]"},
               {7, "[\"error\",\"bad result\"]"}};
  // Result codes 0, 1 and 2 have replies of their own; 7 stands for a code outside that set and
  // must still give a well-formed error.
  for (const Case& c : codes) {
    config.changeCode = c.code;
    EXPECT_EQ(ask("[\"change_default_cameras\",[\"b\"]]", config, state), c.reply);
  }
  EXPECT_EQ(ask("[\"change_default_cameras\",3]", config, state), "[\"error\",\"bad_command\"]");
}

// The camera number in a message is a position in the list of wanted cameras, not an index into
// the config. Position 1 is out of range for the list {1}, but with {1, 0} it leads to config
// camera 0, whose mask is then deleted.
TEST(VhHostConfigRequests, CameraMessages) {
  FakeConfig config({"a", "b"});
  config.addRectangularMask(0, {0, 0, 1, 1});
  const VtStr m = "[\"camera\",1,[\"delete_rectangular_mask\",{\"x1\":0,\"y1\":0,\"x2\":1,\"y2\":1}]]";
  EXPECT_FALSE(handleCameraMessage(m, config, VtArray<int>{1}));
  EXPECT_TRUE(handleCameraMessage(m, config, VtArray<int>{1, 0}));
  EXPECT_EQ(config.masks[0].value().count(), 0);
  EXPECT_EQ(config.calls, std::vector<std::string>{"delete 0"});
  // Numbers arrive as JSON doubles, so the range has to be checked before conversion: turning
  // 1e300 into an int is undefined in C++. A fraction is accepted and cut off, so 0.7 means
  // position 0; rounded to 1 it would miss this one-entry list.
  EXPECT_FALSE(handleCameraMessage("[\"camera\",-1,[\"change_setting\",\"g\",1]]", config, VtArray<int>{1}));
  EXPECT_FALSE(
      handleCameraMessage("[\"camera\",1e300,[\"change_setting\",\"g\",1]]", config, VtArray<int>{1}));
  EXPECT_TRUE(handleCameraMessage("[\"camera\",0.7,[\"change_setting\",\"g\",1]]", config, VtArray<int>{1}));
  EXPECT_FALSE(handleCameraMessage("[\"camera\",0,[\"zoom\",1]]", config, VtArray<int>{1}));
}

using Pair = pvtest::SocketPair;

TEST(VhHostConfigRequests, ServeConfigCommandsReturnsTheFirstOtherByte) {
  FakeConfig config({"a"});
  ConfigConnectionState state;
  Pair p;
  // A config command on the wire is 'C', a four-byte length and the JSON text.
  auto body = [](const std::string& t) { return "C" + u32(uint32_t(t.size())) + t; };
  p.send(body("\"bad\"") + body("[\"want_cameras\",[]]") + "x");
  std::ostringstream log;
  // An unknown command is answered with an error and the loop goes on to the next one. The first
  // byte that is not 'C' ends it and is returned, so that the caller can act on a byte already
  // taken from the socket.
  EXPECT_EQ(serveConfigCommands(*p.host, config, state, false, log), 'x');
  const std::string unknown = "[\"error\",\"unknown_command\"]";
  // Replies carry a length but no leading letter. The "ok" reply counts 4 bytes because its quotes
  // are part of the JSON.
  EXPECT_EQ(p.drain(), u32(uint32_t(unknown.size())) + unknown + u32(4) + "\"ok\"");
  // A body that cannot be read ends the loop.
  p.send("C" + u32(10) + "[");
  close(p.fd[1]);
  // The old number could by now belong to another descriptor, while closing -1 merely fails.
  p.fd[1] = -1;
  EXPECT_EQ(serveConfigCommands(*p.host, config, state, false, log), 0);
  // The log holds this single line after both calls, so the unknown command in the first call was
  // not logged.
  EXPECT_EQ(log.str(), "unable to read command\n");
}

struct Unknown : MessageHandler {
  void handle(const VtStr& t) override { got.push_back(t.chars()); }
  std::vector<std::string> got;
};

class VhRealtimeProtocolTest : public testing::Test {
 protected:
  FakeConfig config{{"a", "b"}};
  // The client's first camera is config camera 1 and its second is config camera 0. The reversal
  // makes a mix-up of the two numberings show in the results.
  VtDArray<int> indexes{1, 0};
  Unknown unknown;
  Pair p;
};

// A single step takes the whole option string. In "ft1" the letters set compact and the timecode
// query, and the final byte picks the rate: 1 gives 60, while x leaves 30.
TEST_F(VhRealtimeProtocolTest, OptionBytes) {
  struct Case {
    const char* bytes;
    int compact, query, rate;
  } cases[] = {{"ft1", 1, 1, 60}, {"x", 0, 0, 30}, {"1", 0, 0, 60}};
  for (const Case& c : cases) {
    Pair pair;
    RealtimeProtocol rt(pair.host, &config, &indexes, true, &unknown);
    pair.send(c.bytes);
    rt.step();
    EXPECT_EQ(rt.options().compact, c.compact) << c.bytes;
    EXPECT_EQ(rt.timecodeQueryRequested(), c.query != 0) << c.bytes;
    EXPECT_EQ(rt.rate(), c.rate) << c.bytes;
  }
}

// Walks through the handshake in its required order: options, timecode question, ready, go. The
// client asked for timecodes but answers '0', so they stay off and the frame carries none, even
// though sendFrame is given four values.
TEST_F(VhRealtimeProtocolTest, TimecodeAnsweredNoThenReadyAndGo) {
  RealtimeProtocol rt(p.host, &config, &indexes, true, &unknown);
  p.send("t1");
  rt.step();  // stage 1; stage 2 writes 't' and waits for the answer
  p.send("0");
  rt.step();
  EXPECT_TRUE(rt.isWaitingForReady());
  EXPECT_TRUE(rt.sendReady());
  EXPECT_TRUE(rt.isWaitingForGo());
  p.send("g");
  rt.step();
  EXPECT_STREQ(rt.stateName(), "go_ahead");
  EXPECT_EQ(rt.options().timecodes, 0);
  EXPECT_EQ(p.drain(), "tr");
  pvtest::FakeFrame frame;
  frame.cameras.resize(2);
  pvtest::FakeMasks masks;
  const int tc[4] = {1, 2, 3, 4};
  ASSERT_TRUE(rt.sendFrame(frame, tc, masks));
  // After 'f' comes the body length 4, high byte first, then a two-byte glob count of zero for
  // each of the two cameras. The explicit size 9 is needed because the literal would otherwise end
  // at its first zero byte.
  EXPECT_EQ(p.drain(), std::string("f\0\0\0\4\0\0\0\0", 9));
}

// A threshold command is 't', a two-byte camera position and a two-byte value. The first one holds
// 0x0100, or 256, and is refused; the second sets 0x50, or 80, for position 1, which is "camera 2"
// in the log and config camera 0 in the result. Bad values and stray bytes are reported without
// leaving go_ahead.
TEST_F(VhRealtimeProtocolTest, ThresholdsAndUnexpectedBytes) {
  RealtimeProtocol rt(p.host, &config, &indexes, true, &unknown);
  rt.goAhead();
  testing::internal::CaptureStderr();
  p.send(std::string("t\0\1\1\0", 5));
  rt.step();
  p.send(std::string("t\0\1\0\x50", 5));
  rt.step();
  p.send("x");
  rt.step();
  p.send(std::string("t\0\7\0\1", 5));
  rt.step();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "Invalid threshold\nchanging camera 2 threshold to 80\nUnexpected 'x' from client\n"
            "Invalid camera number\n  Tried to change to camera 8, but there are only 2 cameras.\n");
  EXPECT_EQ(config.thresholds, (std::vector<int>{80, 100}));
  EXPECT_STREQ(rt.stateName(), "go_ahead");
  // A client that closes inside a threshold command ends the connection.
  p.send(std::string("t\0", 2));
  close(p.fd[1]);
  p.fd[1] = -1;
  rt.step();
  rt.step();
  EXPECT_STREQ(rt.stateName(), "exited");
  EXPECT_FALSE(rt.isRunning());
}

TEST_F(VhRealtimeProtocolTest, MessagesAndMonitors) {
  config.frameRate = 59.94f;
  RealtimeProtocol rt(p.host, &config, &indexes, true, &unknown);
  rt.goAhead();
  const std::string monitor = "\"enable_frame_rate_monitor\"";
  const std::string other = "[\"hello\"]";
  p.send("m" + u32(uint32_t(monitor.size())) + monitor + "m" + u32(uint32_t(other.size())) + other);
  rt.step();
  rt.step();
  EXPECT_TRUE(rt.isMonitorEnabled(0));
  EXPECT_FALSE(rt.isMonitorEnabled(2));
  EXPECT_EQ(unknown.got, std::vector<std::string>{other});
  const std::string rate = "[\"frame_rate\",59.94]";
  EXPECT_EQ(p.drain(), "m" + u32(uint32_t(rate.size())) + rate);
}

// Without the message framing chosen by the constructor's fourth argument, a frame starts directly
// with its glob count. Here 2501 globs are cut to 2000, which is 0x07D0, and the compact form
// spends four bytes on each.
TEST_F(VhRealtimeProtocolTest, FrameGlobs) {
  RealtimeProtocol rt(p.host, &config, &indexes, false, &unknown);
  RealtimeOptions o;
  o.compact = 1;
  rt.startWithOptions(o);
  pvtest::FakeFrame frame;
  frame.cameras.resize(1);
  for (int i = 0; i < 2500; ++i) frame.cameras[0].globs.push_back({10.25f, 20.0f + float(i % 100)});
  frame.cameras[0].globs.push_back({700.0f, 1.0f});
  pvtest::FakeMasks masks;
  masks.circles.append({0, 0, 5});
  ASSERT_TRUE(rt.sendFrame(frame, nullptr, masks));
  std::string out = p.drain();
  ASSERT_EQ(out.size(), 2u + 4u * 2000u);
  EXPECT_EQ(out.substr(0, 2), std::string("\x07\xD0", 2));
  // Compact coordinates are fixed point in steps of 1/128: 10.25 * 128 = 1312, or 0x0520.
  EXPECT_EQ(out.substr(2, 2), std::string("\x05\x20", 2));
  EXPECT_EQ(RealtimeProtocol::toFixedPoint(10.25f, 0).x, 1312);
  // Full form: x, y and size, ten bytes.
  RealtimeProtocol full(p.host, &config, &indexes, false, &unknown);
  full.goAhead();
  frame.cameras[0].globs.assign(1, {1.0f, 2.0f});
  masks.circles.clear();
  ASSERT_TRUE(full.sendFrame(frame, nullptr, masks));
  // The count 1 is followed by 1.0f as 3F800000, 2.0f as 40000000 and the size 7 in two bytes.
  EXPECT_EQ(p.drain(), std::string("\0\1\x3F\x80\0\0\x40\0\0\0\0\7", 12));
}

// End to end: the client's named-camera thresholds against the host side.
TEST(VhHostSideEndToEnd, NamedCamerasGetTheConfigurationsThresholds) {
  VhSetHostDeadlineSeconds(2.0);
  // Port 0 lets the system pick a free port, which is then read back for the client's token.
  int listener = VtSocketOpenServerNoReuse(0, 4);
  ASSERT_GE(listener, 0);
  const int port = VtSocketGetSockPort(listener);
  FakeConfig config({"x", "y", "z"});
  config.thresholds = {11, 22, 33};
  std::thread host([&] {
    // The wait is bounded so that the join below returns even if no client ever connects.
    if (VtSocketWaitReadable(listener, 5, 0) <= 0) return;
    int fd = VtSocketAccept(listener);
    VhSystemSocket s(fd);
    s.setReadTimeout(2.0f);
    ConfigConnectionState state;
    std::ostringstream log;
    serveConfigCommands(s, config, state, false, log);
    s.close();
  });
  VhIPHost ip;
  std::string token = "127.0.0.1:" + std::to_string(port);
  ip.setHosts(token.c_str(), 4000);
  ip.hosts()[0].setCameraNames(VtArray<VtStr>{"z", "x"});
  VtExceptionHandler h;
  // A non-fatal check is needed here: a fatal one would leave the test before the join, and
  // destroying a joinable thread ends the process.
  EXPECT_TRUE(ip.retrieveHostThresholds(ip.hosts()[0], h));
  host.join();
  VtSocketClose(listener);
  // The client asked for "z" and then "x", so the values come back in that order and not in the
  // config's.
  EXPECT_EQ(std::vector<int>(ip.hosts()[0].thresholds.begin(), ip.hosts()[0].thresholds.end()),
            (std::vector<int>{33, 11}));
  VhSetHostDeadlineSeconds(10.0);
}

struct Got : MessageHandler {
  void handle(const VtStr& t) override { got.push_back(t.chars()); }
  std::vector<std::string> got;
};

TEST(VhHostSideEndToEnd, ClientWaitsThroughTheHostsMessagesForItsFrame) {
  FakeConfig config({"a"});
  VtDArray<int> indexes{0};
  int fd[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
  VhSystemSocket hostSide(fd[0]);
  VhSystemSocket clientSide(fd[1]);
  clientSide.setReadTimeout(1.0f);
  RealtimeProtocol rt(&hostSide, &config, &indexes, true, nullptr);
  rt.goAhead();
  // Both messages and the frame are written before the client reads anything. They fit in the
  // socket's buffer, so one thread can play both sides.
  ASSERT_TRUE(rt.sendMessage("[\"frame_rate\",30]"));
  ASSERT_TRUE(rt.sendMessage("[\"timecode_rate\",30]"));
  pvtest::FakeFrame frame;
  frame.cameras.resize(1);
  pvtest::FakeMasks masks;
  ASSERT_TRUE(rt.sendFrame(frame, nullptr, masks));
  Got got;
  // The wait hands each message to the handler in order of arrival and stops at the frame. One
  // camera without globs then leaves a body of two bytes, its zero count.
  EXPECT_TRUE(waitForFrame(clientSide, got));
  EXPECT_EQ(got.got, (std::vector<std::string>{"[\"frame_rate\",30]", "[\"timecode_rate\",30]"}));
  char body[2];
  EXPECT_EQ(clientSide.read(body, 2), 2);  // the frame body follows
  hostSide.close();
  clientSide.close();
}

}  // namespace
