/*
 * Checks the requests that set up hosts: enabling message kinds, fetching settings, choosing
 * cameras and searching for them. A host's capability number decides how it is asked: bit 2, value
 * 4, stands for JSON commands and bit 0, value 1, for the older three-byte request "cgs". Each
 * fake host has a list of scripts, one for each connection it will get, because some calls connect
 * several times. Tests that let the call under test make its own connections start the fakes
 * without connecting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "hosts/VhCameraCodec.h"
#include "hosts/VhIPHost.h"
#include "hosts/VhRealtimeMessages.h"
#include "hosts/VhSocket.h"
#include "hosts/tests/FakeHost.h"
#include "hosts/tests/HostFakes.h"
#include "testsupport/ErrorChain.h"

namespace {

using pvtest::FakeHost;
using pvtest::HostScript;
using pvtest::u16;
using pvtest::u32;

// The prefix is 'C' for a config command and 'm' for a message sent in realtime mode; both are
// followed by a four-byte length and the text.
std::string body(char prefix, const std::string& text) { return prefix + u32(uint32_t(text.size())) + text; }

class VhIPHostConfig : public testing::Test {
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
  void start(std::vector<std::vector<HostScript>> scripts, std::vector<int> caps, bool connect = true) {
    std::string text;
    for (auto& s : scripts) {
      hosts.push_back(std::make_unique<FakeHost>(s));
      text += (text.empty() ? "" : ",") + hosts.back()->token();
    }
    ip.setHosts(text.c_str(), 4000);
    // The capabilities can only be set once setHosts has made the table entries. The list may be
    // shorter than the table or empty, and then the remaining hosts keep what they have.
    for (size_t i = 0; i < caps.size(); ++i) ip.hosts()[int(i)].capabilities = caps[i];
    if (connect) {
      ASSERT_TRUE(ip.connectAll());
    }
  }
  std::string name(int i) { return ip.hosts()[i].name.chars(); }
  std::vector<std::unique_ptr<FakeHost>> hosts;
  VhIPHost ip;
};

// A refusal is no failure: the call returns true, and the refusing host simply stays disabled. A
// reply that is neither "ok" nor an error is logged and then treated like a refusal, which is why
// host 2 appears on two lines.
TEST_F(VhIPHostConfig, EnableRealtimeMessagesReplies) {
  const std::string request = body('C', "\"enable_realtime_messages\"");
  start({{HostScript().expectBody().sendBody("\"ok\"")},
         {HostScript().expectBody().sendBody("[\"error\",\"unsupported\"]")},
         {HostScript().expectBody().sendBody("\"maybe\"")},
         {HostScript()}},
        {4, 4, 4, 1});
  testing::internal::CaptureStderr();
  EXPECT_TRUE(ip.enableRealtimeMessages());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Host: " + name(1) +
                     " does not support realtime messages.\nUnknown response: \"maybe\"\nHost: " + name(2) +
                     " does not support realtime messages.\n");
  EXPECT_TRUE(ip.hosts()[0].realtimeEnabled);
  EXPECT_FALSE(ip.hosts()[1].realtimeEnabled);
  ip.closeAll();
  EXPECT_EQ(hosts[0]->received(0), request);
  EXPECT_EQ(hosts[3]->received(0), "");  // no bit 2: not asked
}

// Unlike a refusal, a host that does not answer makes the whole call fail, and the hosts after it
// are not asked: the second one receives nothing.
TEST_F(VhIPHostConfig, SilentHostEndsEnableWithinTheDeadline) {
  start({{HostScript().expectBody().silent(pvtest::silenceMs())}, {HostScript()}}, {4, 4});
  testing::internal::CaptureStderr();
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(ip.enableLivefeatMessages());
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), pvtest::waitSeconds());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Socket error reading response\n");
  ip.closeAll();
  EXPECT_EQ(hosts[1]->received(0), "");
}

// With capabilities 0 there is nothing to ask, so names are made up without a connection. The
// numbers start again at 1 for each host, so "camera_1" appears twice.
TEST_F(VhIPHostConfig, CameraSettingsNamesPlainAndDisabledCameras) {
  start({{HostScript()}, {HostScript()}}, {0, 0}, false);
  ip.hosts()[0].setCameraCount(2);
  ip.hosts()[1].setCameraCount(1);
  VtVec<VhCameraSettings> out;
  ASSERT_TRUE(ip.collectCameraSettings(out, VtGlobalExceptionHandler()));
  std::vector<std::string> names;
  for (const auto& c : out) names.push_back(c.name.chars());
  EXPECT_EQ(names, (std::vector<std::string>{"camera_1", "camera_2", "camera_1"}));
  ip.hosts()[1].disabled = true;
  ASSERT_TRUE(ip.collectCameraSettings(out, VtGlobalExceptionHandler()));
  // A disabled host keeps its places in the list, so the positions of other cameras do not shift.
  // Finding the entry at index 2 also shows that the second call replaced the old list instead of
  // adding to it.
  EXPECT_EQ(out[2].name, "disabled");
  ip.hosts()[1].disabled = false;
}

TEST_F(VhIPHostConfig, CameraSettingsThroughTheByteChannel) {
  start({{HostScript().expect(3).sendBody("[{\"name\":\"front\"}]")}, {HostScript().expect(3).close()}},
        {1, 1}, false);
  ip.hosts()[1].setCameraCount(1);
  VtNullable<VtDArray<VtVec<VhCameraSettings>>> all = ip.cameraSettings(VtGlobalExceptionHandler());
  // One failing host voids the whole result, even though the first host had already sent valid
  // settings.
  EXPECT_TRUE(all.isNull());
  EXPECT_EQ(pvtest::newestMessage(), "Could not get settings from host " + name(1));
  EXPECT_EQ(hosts[0]->received(0), "cgs");
  VtVec<VhCameraSettings> out;
  EXPECT_FALSE(ip.collectCameraSettings(out, VtGlobalExceptionHandler()));
}

// Named cameras need the JSON commands. This host has bit 0 alone, so the read fails instead of
// falling back to "cgs", which has no room for names.
TEST_F(VhIPHostConfig, NamedRecordWithoutConfigFails) {
  start({{HostScript()}}, {1});
  ip.hosts()[0].setCameraNames(VtArray<VtStr>{"a"});
  VtVec<VhCameraSettings> out;
  VhStoreProtocol::CameraSettingsArrayBuilder b(&out);
  EXPECT_FALSE(ip.hosts()[0].readSettings(b, VtGlobalExceptionHandler()));
  EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"Could not get settings from host " + name(0)});
}

// Camera numbers run from 1 across both hosts with two cameras each. Camera 3 becomes position 0
// and camera 4 position 1 on the second host, and 5 is past the end and gives false.
TEST_F(VhIPHostConfig, CameraMessagesGoToTheHoldingHost) {
  start({{HostScript()}, {HostScript()}}, {4, 4});
  ip.hosts()[0].setCameraCount(2);
  ip.hosts()[1].setCameraCount(2);
  const VtStr m = "[\"change_setting\",\"gain\",2]";
  // A message held back because the host has livefeat off still counts as success, so true does
  // not mean that anything was sent.
  EXPECT_TRUE(ip.sendCameraMessage(true, 3, m));  // livefeat off: nothing sent
  ip.hosts()[1].livefeatEnabled = true;
  EXPECT_TRUE(ip.sendCameraMessageChecked(3, m));
  EXPECT_TRUE(ip.sendCameraMessageAlways(4, m));
  EXPECT_FALSE(ip.sendCameraMessage(false, 5, m));
  ip.closeAll();
  EXPECT_EQ(hosts[0]->received(0), "");
  EXPECT_EQ(hosts[1]->received(0), body('m', "[\"camera\",0," + std::string(m.chars()) + "]") +
                                       body('m', "[\"camera\",1," + std::string(m.chars()) + "]"));
}

TEST_F(VhIPHostConfig, RequestNamedCameras) {
  start({{HostScript().expectBody().sendBody("[\"error\",\"Invalid camera 'x'\"]")}}, {4});
  // An empty table has no one to ask and succeeds.
  EXPECT_TRUE(VhIPHost().requestNamedCameras(VtGlobalExceptionHandler()));
  ip.hosts()[0].setCameraNames(VtArray<VtStr>{"x"});
  EXPECT_FALSE(ip.requestNamedCameras(VtGlobalExceptionHandler()));
  // The newest message names the host, and the text from the host's own error reply stands below
  // it as the cause.
  EXPECT_EQ(pvtest::messages(),
            (std::vector<std::string>{"Error requesting cameras from " + name(0), "Invalid camera 'x'"}));
}

TEST_F(VhIPHostConfig, ChangeDefaultCameras) {
  {
    VhIPHost two;
    two.setHosts("a,b", 4000);
    // Defaults can be changed for a single host only, and two table entries are enough to be
    // refused.
    EXPECT_FALSE(two.changeDefaultCameras(VtArray<VtStr>{"a"}, VtGlobalExceptionHandler()));
    EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"Can't change defaults for mulltiple hosts."});
  }
  const std::string request = "[\"change_default_cameras\",[\"a\",\"b\"]]";
  struct Case {
    const char* reply;
    bool ok;
    std::vector<std::string> messages;
  } cases[] = {
      {"\"ok\"", true, {}},
      {"[\"error\",\"unsupported\"]", false, {"Unable to change default cameras.", "Not supported."}}};
  for (Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    ip.closeAll();
    hosts.clear();
    // Counts, thresholds, then the request.
    start(
        {{HostScript().expect(3).send(u16(2) + u16(4)), HostScript().expect(3).send(u16(2) + u16(1) + u16(2)),
          HostScript().expectBody().sendBody(c.reply)}},
        {}, false);
    // Taken after the fakes are up and before the call, so a difference at the end can only come
    // from descriptors opened since.
    std::vector<int> before = pvtest::openDescriptors();
    // The call makes three connections in turn. The first reply gives two cameras and capabilities
    // 4, which allows the JSON request; the second gives the count 2 and the thresholds 1 and 2;
    // the third carries the request itself.
    EXPECT_EQ(ip.changeDefaultCameras(VtArray<VtStr>{"a", "b"}, VtGlobalExceptionHandler()), c.ok) << c.reply;
    EXPECT_EQ(pvtest::messages(), c.messages) << c.reply;
    EXPECT_EQ(ip.hosts()[0].descriptor, -1);
    // The fake has to have seen all three connections before the bytes of the third can be looked
    // up.
    ASSERT_TRUE(hosts[0]->waitForConnections(3));
    EXPECT_EQ(hosts[0]->received(2), body('C', request));
    EXPECT_EQ(pvtest::openDescriptors(), before);
  }
}

// The two hosts are asked in different ways, one by a JSON command and one by the three-byte
// request, and their names end up in one list in table order. The second host is scripted for two
// connections, the first of them without data.
TEST_F(VhIPHostConfig, FinderOverTheHostTable) {
  start({{HostScript().expectBody().sendBody("[\"result\",[\"a\",\"b\"]]")},
         {HostScript(), HostScript().expect(3).sendBody("[{\"name\":\"c\"}]")}},
        {4, 1}, false);
  VhAvailableCameraFinder& f = ip.cameraFinder();
  VtSystemClock clock;
  f.start();
  auto t0 = std::chrono::steady_clock::now();
  while (f.isRunning() && std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(pvtest::waitMs())) f.step(clock);
  EXPECT_EQ(std::string(f.errorMessage().chars()), "");
  std::vector<std::string> names;
  for (const VtStr& n : f.availableCameras()) names.push_back(n.chars());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
  // The search must leave no connection behind in the table it borrowed.
  for (const VhIPHost::Host& h : ip.hosts()) EXPECT_EQ(h.descriptor, -1);
}

// Records the frame rate alone; the other events are overridden because the interface requires it,
// and they do nothing.
struct Realtime : RealtimeClientEventHandler {
  void frameRateChanged(float r) override { rate = r; }
  void timecodeRateChanged(float) override {}
  void rectangularMasksChanged(const VhStoreProtocol::RectangularMaskLists&) override {}
  void onlineStatesChanged(const VhStoreProtocol::OnlineStates&) override {}
  void settingChanged(int, const VtStr&, double) override {}
  void thresholdChanged(int, int) override {}
  void messageNotUnderstood(const VtStr&) override {}
  float rate = 0;
};

// The first call handles the one message that was sent. The second finds nothing and has to give
// up with false within the deadline, although the connection is still open.
TEST_F(VhIPHostConfig, ReadRealtimeInputDispatchesOneItem) {
  start({{HostScript().send(body('m', "[\"frame_rate\",60]")).silent(pvtest::silenceMs())}}, {4});
  Realtime r;
  EXPECT_TRUE(ip.hosts()[0].readRealtimeInput(r));
  EXPECT_EQ(r.rate, 60.0f);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(ip.hosts()[0].readRealtimeInput(r));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), pvtest::waitSeconds());
}

}  // namespace
