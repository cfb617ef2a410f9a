/*
 * Checks the realtime message code from both ends: two parsers that turn server text into handler
 * calls, the builders that produce such text, and the reader that consumes messages ahead of a
 * frame. The parser tests run tables of texts through a Recorder and compare its whole call list,
 * so a missing, extra or reordered call fails. The builder test compares exact JSON text and
 * collects sent messages in a sink. The last two tests feed raw bytes to waitForFrame, first over
 * a local socket pair and then from scripted hosts that never deliver a frame.
 */
#include "hosts/VhRealtimeMessages.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/VtSocket.h"
#include "hosts/tests/FakeHost.h"

namespace {

using namespace VhStoreProtocol;
using pvtest::FakeHost;
using pvtest::HostScript;

// Keeps a null list apart from an empty one: one null and one empty list give "2:null;0;", where
// the leading 2 counts the lists.
std::string masks(const RectangularMaskLists& lists) {
  std::ostringstream out;
  out << lists.count() << ":";
  for (const auto& l : lists) out << (l.isNull() ? "null" : std::to_string(l.value().count())) << ";";
  return out.str();
}

// Records every call as text.
struct Recorder : RealtimeClientEventHandler, LiveFeatClientEventHandler {
  // std::to_string prints six decimals, so the expected texts are built with the same call on a
  // float (59.94f) rather than written out by hand.
  void frameRateChanged(float r) override { calls.push_back("frameRate " + std::to_string(r)); }
  void timecodeRateChanged(float r) override { calls.push_back("timecodeRate " + std::to_string(r)); }
  void rectangularMasksChanged(const RectangularMaskLists& l) override {
    calls.push_back("masks " + masks(l));
  }
  void onlineStatesChanged(const OnlineStates& s) override {
    std::string t = "online";
    // Three states are told apart: null is unknown, and only a known value reads as on or off.
    for (const auto& v : s) t += v.isNull() ? " unknown" : v.value() ? " on" : " off";
    calls.push_back(t);
  }
  void settingChanged(int c, const VtStr& n, double v) override {
    std::ostringstream out;
    // The stream prints a whole double without decimals, so 3.0 is recorded as "setting 2 gain 3";
    // std::to_string would give 3.000000.
    out << "setting " << c << " " << n.chars() << " " << v;
    calls.push_back(out.str());
  }
  void thresholdChanged(int c, int t) override {
    calls.push_back("threshold " + std::to_string(c) + " " + std::to_string(t));
  }
  void messageNotUnderstood(const VtStr& t) override {
    calls.push_back(std::string("not understood ") + t.chars());
  }
  std::vector<std::string> calls;
};

TEST(VhRealtimeMessages, RealtimeParser) {
  // A message is either delivered or reported back whole and unchanged as not understood. Camera
  // numbers must be whole and fit an int, so 1.5 and 3e10 are refused. A "_threshold" setting
  // arrives as thresholdChanged, cut toward zero (128.9 gives 128), and 1e300 is refused because
  // no int can hold it.
  struct Case {
    const char* text;
    std::vector<std::string> calls;
  } cases[] = {
      {"[\"frame_rate\",59.94]", {"frameRate " + std::to_string(59.94f)}},
      {"[\"frame_rate\",\"x\"]", {"not understood [\"frame_rate\",\"x\"]"}},
      {"[\"timecode_rate\",30]", {"timecodeRate " + std::to_string(30.0f)}},
      {"[\"online_states\",[1,0,null]]", {"online on off unknown"}},
      {"[\"rectangular_masks\",[null,[]]]", {"masks 2:null;0;"}},
      {"[\"camera\",1.5,[\"setting_changed\",\"gain\",2]]",
       {"not understood [\"camera\",1.5,[\"setting_changed\",\"gain\",2]]"}},
      {"[\"camera\",1,[\"setting_changed\",\"_threshold\",128.9]]", {"threshold 1 128"}},
      {"[\"camera\",2,[\"setting_changed\",\"gain\",3]]", {"setting 2 gain 3"}},
      {"[\"camera\",3e10,[\"setting_changed\",\"gain\",3]]",
       {"not understood [\"camera\",3e10,[\"setting_changed\",\"gain\",3]]"}},
      {"[\"camera\",1,[\"setting_changed\",\"_threshold\",1e300]]",
       {"not understood [\"camera\",1,[\"setting_changed\",\"_threshold\",1e300]]"}},
      {"nonsense", {"not understood nonsense"}},
  };
  for (const Case& c : cases) {
    Recorder r;
    parseRealtimeMessageFromServer(c.text, r);
    EXPECT_EQ(r.calls, c.calls) << c.text;
  }
}

TEST(VhRealtimeMessages, LiveFeatParser) {
  // Unlike the single changes in the realtime table, the first row carries two changes in one
  // camera message, and they must arrive as two calls in the order written. The camera number 3e9
  // is refused because it lies above the largest 32-bit int, 2147483647.
  struct Case {
    const char* text;
    std::vector<std::string> calls;
  } cases[] = {
      {"[\"camera\",2,[\"setting_changed\",\"gain\",3],[\"setting_changed\",\"_threshold\",90]]",
       {"setting 2 gain 3", "threshold 2 90"}},
      {"[\"rectangular_masks\",[null]]", {"masks 1:null;"}},
      {"[\"hello\"]", {"not understood [\"hello\"]"}},
      {"[\"hello\",1]", {"not understood [\"hello\",1]"}},
      {"[\"camera\",1.5,[\"setting_changed\",\"gain\",3]]",
       {"not understood [\"camera\",1.5,[\"setting_changed\",\"gain\",3]]"}},
      {"[\"camera\",3e9,[\"setting_changed\",\"gain\",3]]",
       {"not understood [\"camera\",3e9,[\"setting_changed\",\"gain\",3]]"}},
      {"[\"camera\",1,[\"x\"]]", {"not understood [\"camera\",1,[\"x\"]]"}},
  };
  for (const Case& c : cases) {
    Recorder r;
    parseLiveFeatMessageFromServer(c.text, r);
    EXPECT_EQ(r.calls, c.calls) << c.text;
  }
}

// Keeps the sent texts in order, so the test can check which positions were addressed as well as
// what was sent.
struct Collect : MessageSink {
  void send(const VtStr& t) override { sent.push_back(t.chars()); }
  std::vector<std::string> sent;
};

TEST(VhRealtimeMessages, HostBuilders) {
  // Only entry 0 is filled; entry 1 stays null. The index array picks the source for each output
  // place: with {2, 0}, place 0 asks for entry 2, which is past the end and gives null, and place
  // 1 gets the one mask of entry 0.
  RectangularMaskLists lists(2);
  lists[0] = VtDArray<VhRectangularMask>{{0, 0, 1, 1}};
  EXPECT_EQ(rectangularMasksMessage(lists, VtArray<int>{2, 0}),
            "[\"rectangular_masks\",[null,[{\"x1\":0,\"y1\":0,\"x2\":1,\"y2\":1}]]]");
  OnlineStates states(2);
  states[0] = true;
  // Place 0 takes the unset state 1 and becomes null; place 1 takes state 0, whose true is written
  // as 1.
  EXPECT_EQ(onlineStatesMessage(states, VtArray<int>{1, 0}), "[\"online_states\",[null,1]]");
  // Kinds 1, 2 and 3 have names of their own, while 0 and the unlisted 7 both come out as
  // frame_rate.
  struct Case {
    int kind;
    const char* text;
  } kinds[] = {{1, "[\"timecode_rate\",2]"},
               {2, "[\"rectangular_masks\",2]"},
               {3, "[\"camera_status\",2]"},
               {7, "[\"frame_rate\",2]"},
               {0, "[\"frame_rate\",2]"}};
  for (const Case& c : kinds) EXPECT_EQ(monitorValueMessage(c.kind, 2.0), c.text);
  EXPECT_EQ(settingChangedMessage("_threshold", 90), "[\"setting_changed\",\"_threshold\",90]");
  // A quote in the name gives a null text rather than an escaped one, so callers must expect null.
  EXPECT_TRUE(settingChangedMessage("a\"", 1).isNull());
  Collect sink;
  // Camera 3 sits at places 0 and 2 of the array, so the first call sends two messages carrying
  // those places. Without an array the camera number itself is used, which gives the third
  // message.
  VtArray<int> indexes{3, 1, 3};
  sendToCameraPositions(3, &indexes, "m", sink);
  sendToCameraPositions(3, nullptr, "m", sink);
  EXPECT_EQ(sink.sent,
            (std::vector<std::string>{"[\"camera\",0,m]", "[\"camera\",2,m]", "[\"camera\",3,m]"}));
}

struct Messages : MessageHandler {
  void handle(const VtStr& t) override { got.push_back(t.chars()); }
  std::vector<std::string> got;
};

TEST(VhRealtimeMessages, PrefixReaderDeliversMessagesUntilAFrame) {
  int fd[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
  // A complete message, one unknown byte and then a frame prefix. The unknown byte must be
  // reported and skipped without ending the wait, and the "f" is what makes waitForFrame return
  // true.
  const std::string bytes = "m" + pvtest::u32(2) + "[]" + "x" + "f" + pvtest::u32(16);
  ASSERT_EQ(write(fd[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  VhSystemSocket s(fd[0]);
  Messages m;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(waitForFrame(s, m));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Reading frame prefix: unknown character 'x'\n");
  EXPECT_EQ(m.got, std::vector<std::string>{"[]"});
  s.close();
  close(fd[1]);
}

TEST(VhRealtimeMessages, PrefixReaderEndsWithinTheReadTimeout) {
  // Sent with 2 ms gaps, these 2000 bytes last about 4 s. Each arrives well inside the 1 s read
  // timeout, so only a limit on the whole wait can end it in time; a timeout renewed by each byte
  // would not.
  std::string junk(2000, 'x');
  struct Case {
    const char* what;
    HostScript script;
  } cases[] = {
      {"closes inside a message", HostScript().send("m" + pvtest::u32(9) + "[1").close()},
      {"silent", HostScript().silent(pvtest::silenceMs())},
      {"keeps sending unknown bytes", HostScript().sendSlowly(junk, 2)},
  };
  for (Case& c : cases) {
    FakeHost host(c.script);
    int fd = VtSocketCreate();
    ASSERT_EQ(VtSocketConnect(fd, "127.0.0.1", host.port()), 1);
    VhSystemSocket s(fd);
    s.setReadTimeout(1.0f);
    Messages m;
    // Captured only to keep reports about the unknown bytes out of the test output; the text is
    // dropped without a check.
    testing::internal::CaptureStderr();
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(waitForFrame(s, m)) << c.what;
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    testing::internal::GetCapturedStderr();
    EXPECT_LT(took, pvtest::waitSeconds()) << c.what;
    s.close();
  }
}

}  // namespace
