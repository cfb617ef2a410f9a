/*
 * Checks the texts exchanged with a camera host, first as plain strings and then over a
 * connection. The table tests pin the exact JSON of requests and replies and how replies are
 * parsed, including malformed ones. The fixture tests connect a VhIPHost to a scripted FakeHost,
 * wrap the resulting descriptor in a config protocol and run whole request and reply exchanges.
 * Where no reply is wanted, a stub protocol stands in for the host. The fixture shortens the host
 * deadline before each test and restores it afterwards.
 */
#include "hosts/VhStoreMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "hosts/VhConfigProtocol.h"
#include "hosts/VhIPHost.h"
#include "hosts/tests/FakeHost.h"
#include "testsupport/ErrorChain.h"

namespace {

using namespace VhStoreProtocol;
using pvtest::FakeHost;
using pvtest::HostScript;

// Makes a null text visible in comparisons, so that "no request" cannot pass for an empty one.
std::string s(const VtStr& v) { return v.isNull() ? "<null>" : v.chars(); }

TEST(VhStoreMessages, RequestTexts) {
  // Texts are compared byte for byte. cameraMessage inserts its inner message as it stands, so the
  // space in ["x", 1] survives. The monitor requests are bare JSON strings rather than arrays, and
  // the unlisted kind 7 falls back to the frame rate monitor like kind 0.
  struct Case {
    VtStr text;
    const char* expected;
  } cases[] = {
      {wantCamerasRequest(VtArray<VtStr>{"a", "b"}), "[\"want_cameras\",[\"a\",\"b\"]]"},
      {wantCamerasRequest(VtArray<VtStr>()), "[\"want_cameras\",[]]"},
      {changeDefaultCamerasRequest(VtArray<VtStr>{"a", "b"}), "[\"change_default_cameras\",[\"a\",\"b\"]]"},
      {changeSettingMessage("gain", 2), "[\"change_setting\",\"gain\",2]"},
      {cameraMessage(1, "[\"x\", 1]"), "[\"camera\",1,[\"x\", 1]]"},
      {addRectangularMaskMessage({0, 0, 1, 1}),
       "[\"add_rectangular_mask\",{\"x1\":0,\"y1\":0,\"x2\":1,\"y2\":1}]"},
      {deleteRectangularMaskMessage({0, 0.5f, 1, 2}),
       "[\"delete_rectangular_mask\",{\"x1\":0,\"y1\":0.5,\"x2\":1,\"y2\":2}]"},
      {monitorRequest(0), "\"enable_frame_rate_monitor\""},
      {monitorRequest(1), "\"enable_timecode_rate_monitor\""},
      {monitorRequest(2), "\"enable_rectangular_masks_monitor\""},
      {monitorRequest(3), "\"enable_camera_online_states_monitor\""},
      {monitorRequest(7), "\"enable_frame_rate_monitor\""},
      {findAvailableCamerasRequest(), "[\"find_available_cameras\"]"},
      {getThresholdsRequest(), "[\"get_thresholds\"]"},
      {enableLiveFeatMessagesRequest(), "\"enable_livefeat_messages\""},
      // Names the dialect cannot hold give no request at all.
      {wantCamerasRequest(VtArray<VtStr>{"a\"b"}), "<null>"},
      {changeDefaultCamerasRequest(VtArray<VtStr>{"a\"b"}), "<null>"},
      {changeSettingMessage("g\"", 2), "<null>"},
      {cameraMessage(0, VtStr()), "<null>"},
  };
  for (const Case& c : cases) EXPECT_EQ(s(c.text), c.expected);
}

TEST(VhStoreMessages, ReplyTexts) {
  // The two resultReply forms differ in input: this value is written out as JSON, while the VtStr
  // form takes text that is already JSON and inserts it without quotes.
  VtJSonValue list;
  list.setArray().append(VtJSonValue("a"));
  struct Case {
    VtStr text;
    const char* expected;
  } cases[] = {
      {okReply(), "\"ok\""},
      {errorReply("x"), "[\"error\",\"x\"]"},
      {searchingReply(), "[\"status\",\"searching\"]"},
      {invalidCameraReply("c"), "[\"error\",\"Invalid camera 'c'\"]"},
      {resultReply(list), "[\"result\",[\"a\"]]"},
      {resultReply(VtStr("[1,2]")), "[\"result\",[1,2]]"},
      {unknownCommandReply(), "[\"error\",\"unknown_command\"]"},
      {errorReply("a\"b"), "<null>"},
  };
  for (const Case& c : cases) EXPECT_EQ(s(c.text), c.expected);
}

TEST(VhStoreMessages, ReplyTestsAndParsers) {
  // The spaces inside the brackets matter here: isUnsupportedReply does not recognise this
  // spelling, although errorReplyText reads the same reply and finds "unsupported".
  EXPECT_FALSE(isUnsupportedReply("[ \"error\",\"unsupported\" ]"));
  EXPECT_EQ(s(errorReplyText("[ \"error\",\"unsupported\" ]")), "unsupported");
  // Null stands for both an error whose text is not a string and input that is not JSON at all.
  EXPECT_EQ(s(errorReplyText("[\"error\",3]")), "<null>");
  EXPECT_EQ(s(errorReplyText("nonsense")), "<null>");
  EXPECT_TRUE(isOkReply("\"ok\""));

  // Entries that are not numbers or do not fit an int are dropped, not replaced, so later ones
  // move up: 200 goes from place 2 to place 1. Fractions are cut (12.7 gives 12) and negative
  // values are kept.
  auto t = parseThresholdsReply("[\"result\",[12.7,\"x\",200,3e12,-1]]");
  ASSERT_FALSE(t.isNull());
  EXPECT_EQ(t.value().count(), 3);
  EXPECT_EQ(t.value()[0], 12);
  EXPECT_EQ(t.value()[1], 200);
  EXPECT_EQ(t.value()[2], -1);
  EXPECT_TRUE(parseThresholdsReply("[\"error\",\"x\"]").isNull());

  // Null means the reply was an error or unreadable. A search still under way is a valid reply
  // with finished false and no names, so a caller can keep asking; a result without a list counts
  // as finished and empty.
  struct Case {
    const char* reply;
    bool isNull, finished;
    std::vector<std::string> names;
  } cases[] = {
      {"[\"status\",\"searching\"]", false, false, {}},
      {"[\"result\",[\"a\",\"b\"]]", false, true, {"a", "b"}},
      {"[\"result\"]", false, true, {}},
      {"[\"error\",\"unsupported\"]", true, false, {}},
      {"not json", true, false, {}},
  };
  for (const Case& c : cases) {
    VtNullable<AvailableCameras> r = parseFindAvailableCamerasReply(c.reply);
    EXPECT_EQ(r.isNull(), c.isNull) << c.reply;
    // A null reply has no value to look at, so the finished flag in those rows is not compared.
    if (r.isNull()) continue;
    EXPECT_EQ(r.value().finished, c.finished) << c.reply;
    std::vector<std::string> names;
    for (const VtStr& n : r.value().names) names.push_back(n.chars());
    EXPECT_EQ(names, c.names) << c.reply;
  }
}

TEST(VhStoreMessages, ChangeDefaultCamerasReplyCheck) {
  // Three different error words lead to the same "Not supported." message, any other error text is
  // passed on as it is ("busy"), and a reply that is neither ok nor an error gives "Unknown
  // response". A null message in a row means the handler must stay empty.
  struct Case {
    VtStr reply;
    bool ok;
    const char* message;
  } cases[] = {
      {VtStr(), false, "No response"},
      {"\"ok\"", true, nullptr},
      {"[\"error\",\"unsupported\"]", false, "Not supported."},
      {"[\"error\",\"bad_command\"]", false, "Not supported."},
      {"[\"error\",\"unknown_command\"]", false, "Not supported."},
      {"[\"error\",\"busy\"]", false, "busy"},
      {"42", false, "Unknown response"},
  };
  for (const Case& c : cases) {
    VtExceptionHandler h;
    EXPECT_EQ(checkChangeDefaultCamerasReply(c.reply, h), c.ok) << s(c.reply);
    std::vector<std::string> expected;
    if (c.message) expected.push_back(c.message);
    EXPECT_EQ(pvtest::messages(h), expected) << s(c.reply);
  }
}

TEST(VhStoreMessages, CameraSettingsReplyFillsTheBuilder) {
  VtVec<VhCameraSettings> v;
  // The builder writes through this pointer, so the vector is declared first and outlives it.
  CameraSettingsArrayBuilder b(&v);
  EXPECT_TRUE(parseCameraSettingsReply("[\"result\",[{\"name\":\"a\"}]]", b));
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].name, "a");
  // A result without a list and a name that is not a string must both make the parse fail.
  EXPECT_FALSE(parseCameraSettingsReply("[\"result\"]", b));
  EXPECT_FALSE(parseCameraSettingsReply("[\"result\",[{\"name\":1}]]", b));
}

// Accepts and counts each request but answers with a null reply, which shows both whether
// something was sent and how a caller copes with no answer.
struct NoReplyProtocol : HostClientConfigProtocolInterface {
  bool sendRequest(const VtStr&) override {
    ++sends;
    return true;
  }
  VtStr receiveReply(float) override { return VtStr(); }
  int sends = 0;
};

class VhStoreMessagesHost : public testing::Test {
 protected:
  void SetUp() override {
    // The handler and the deadline are global, so both are set here to keep one test from
    // affecting the next. The 1 s deadline keeps cases with a silent host short.
    VtGlobalExceptionHandler().clear();
    VhSetHostDeadlineSeconds(1.0);
  }
  void TearDown() override {
    ip.closeAll();
    VhSetHostDeadlineSeconds(10.0);
  }
  // Returns the descriptor of the only host. The connection stays with ip, so tests end it through
  // closeAll and not by closing the descriptor themselves.
  int connect(FakeHost& host) {
    ip.setHosts(host.token().c_str(), 4000);
    EXPECT_TRUE(ip.connectAll());
    return ip.hosts()[0].descriptor;
  }
  VhIPHost ip;
  NormalClientConfigProtocol normal;
};

TEST_F(VhStoreMessagesHost, RequestWantedCameras) {
  // A host error is passed to the handler word for word, while silence fails without any message,
  // so callers cannot rely on a message being there after false.
  struct Case {
    HostScript script;
    bool ok;
    std::vector<std::string> messages;
  } cases[] = {
      {HostScript().expectBody().sendBody("\"ok\""), true, {}},
      {HostScript().expectBody().sendBody("[\"error\",\"Duplicate camera 'a'\"]"),
       false,
       {"Duplicate camera 'a'"}},
      {HostScript().expectBody().silent(pvtest::silenceMs()), false, {}},
  };
  for (Case& c : cases) {
    VtExceptionHandler h;
    FakeHost host(c.script);
    HostClientConfigProtocolWrapper w(normal, connect(host));
    auto t0 = std::chrono::steady_clock::now();
    // The duplicate name is sent unchanged; refusing it is left to the host, as the second row
    // shows.
    EXPECT_EQ(requestWantedCameras(w, VtArray<VtStr>{"a", "a"}, h), c.ok);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), pvtest::waitSeconds());
    EXPECT_EQ(pvtest::messages(h), c.messages);
    ip.closeAll();
    const std::string request = "[\"want_cameras\",[\"a\",\"a\"]]";
    // On the wire a request is the byte C, a four-byte length and the text, here 26 bytes long.
    EXPECT_EQ(host.received(0), "C" + pvtest::u32(uint32_t(request.size())) + request);
  }
  // Nothing is sent for a name with a quote.
  NoReplyProtocol none;
  VtExceptionHandler h;
  EXPECT_FALSE(requestWantedCameras(none, VtArray<VtStr>{"a\"b"}, h));
  EXPECT_EQ(none.sends, 0);
  EXPECT_FALSE(h.hasMessages());
}

TEST_F(VhStoreMessagesHost, CheckRealtimeWantCamerasKeepsItsResultWithoutReply) {
  NoReplyProtocol none;
  // The return value says whether an answer came, and result holds the answer. With no reply the
  // call returns false and result stays null; with "no" it returns true and result becomes false.
  VtNullable<bool> result;
  EXPECT_FALSE(checkRealtimeWantCameras(result, none));
  EXPECT_TRUE(result.isNull());
  FakeHost host(HostScript().expectBody().sendBody("\"no\""));
  HostClientConfigProtocolWrapper w(normal, connect(host));
  EXPECT_TRUE(checkRealtimeWantCameras(result, w));
  ASSERT_FALSE(result.isNull());
  EXPECT_FALSE(result.value());
}

TEST_F(VhStoreMessagesHost, RequestCameraSettings) {
  FakeHost host(HostScript().expectBody().sendBody("[\"result\",[{\"name\":\"a\"},{\"name\":\"b\"}]]"));
  HostClientConfigProtocolWrapper w(normal, connect(host));
  VtVec<VhCameraSettings> v;
  CameraSettingsArrayBuilder b(&v);
  EXPECT_TRUE(requestCameraSettings(w, b));
  // Both entries of the reply must arrive, in the order the host listed them.
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1].name, "b");
}

}  // namespace
