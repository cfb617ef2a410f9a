/*
 * Reads and writes circular masks and reads the aspect through scripted hosts. Masks pass in and
 * out as one list over all cameras in table order, and each host's share is the slice given by its
 * camera count. Bit 1 of a host's capabilities, the value 2, says whether it is asked for masks.
 * The fixture writes counts and capabilities straight into the records, so the tests need no
 * opening exchange, but start must run before the records can be used.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "hosts/VhCameraCodec.h"
#include "hosts/VhIPHost.h"
#include "hosts/VhSocket.h"
#include "hosts/tests/FakeHost.h"
#include "testsupport/ErrorChain.h"

namespace {

using pvtest::FakeHost;
using pvtest::HostScript;
using pvtest::u16;
using pvtest::u32;
typedef VtDArray<VtDArray<VhCircularMask>> Masks;

// Each outer entry is a camera. An empty one still takes up its place, so the cameras after it
// keep their numbers.
Masks masksOf(std::vector<std::vector<VhCircularMask>> m) {
  Masks out(int(m.size()));
  for (size_t i = 0; i < m.size(); ++i)
    for (const VhCircularMask& c : m[i]) out[int(i)].append(c);
  return out;
}

class VhIPHostMasks : public testing::Test {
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
  // The counts and capabilities go to the table entries from index 0 on, and records past the end
  // of a list keep their values. A prefix puts an entry before the fake hosts and shifts them by
  // one: hosts[0] is then ip.hosts()[1].
  void start(std::vector<HostScript> scripts, std::vector<int> counts, std::vector<int> caps,
             const std::string& prefix = "") {
    std::string text = prefix;
    for (auto& s : scripts) {
      hosts.push_back(std::make_unique<FakeHost>(s));
      text += (text.empty() ? "" : ",") + hosts.back()->token();
    }
    ip.setHosts(text.c_str(), 4000);
    for (size_t i = 0; i < counts.size(); ++i) ip.hosts()[int(i)].setCameraCount(counts[i]);
    for (size_t i = 0; i < caps.size(); ++i) ip.hosts()[int(i)].capabilities = caps[i];
  }
  std::vector<std::unique_ptr<FakeHost>> hosts;
  VhIPHost ip;
};

TEST_F(VhIPHostMasks, Aspect) {
  float a = 0, b = 0;
  {
    // No host can be asked in a table of disabled ones, so the defaults 0.5 and 2.0 are given
    // without an error. An empty table does report one.
    VhIPHost disabled;
    disabled.setHosts("2#x,3#y", 4000);
    disabled.aspect(&a, &b, VtGlobalExceptionHandler());
    EXPECT_EQ(a, 0.5f);
    EXPECT_EQ(b, 2.0f);
    VhIPHost empty;
    empty.aspect(&a, &b, VtGlobalExceptionHandler());
    EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"No hosts specified"});
  }
  VtGlobalExceptionHandler().clear();
  // The length is given explicitly because the reply holds zero bytes, at which a plain string
  // literal would end.
  start({HostScript().expect(3).send(std::string("\1\0\2\0", 4))}, {}, {});
  ip.aspect(&a, &b, VtGlobalExceptionHandler());
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 2.0f);
  EXPECT_EQ(hosts[0]->received(0), "cga");
}

TEST_F(VhIPHostMasks, SilentHostGivesNothingForAspect) {
  start({HostScript().expect(3).silent(pvtest::silenceMs())}, {}, {});
  float a = 0, b = 0;
  auto t0 = std::chrono::steady_clock::now();
  ip.aspect(&a, &b, VtGlobalExceptionHandler());
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The lower bound shows that the deadline of one second was really waited out, and the result
  // then falls back to the default 0.5.
  EXPECT_GT(took, 0.9);
  EXPECT_LT(took, pvtest::waitSeconds());
  EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"Received nothing for aspect from " +
                                                         std::string(ip.hosts()[0].name.chars())});
  EXPECT_EQ(a, 0.5f);
}

TEST_F(VhIPHostMasks, GetMasksFillsGlobalOrder) {
  const std::string first =
      VhStoreProtocol::encodeCircularMasks(masksOf({{{1, 2, 3}}, {{4, 5, 6}, {7, 8, 9}}}));
  // The block of the second host holds no section for its second camera.
  const std::string second = VhStoreProtocol::encodeCircularMasks(masksOf({{{10, 11, 12}}}));
  // The counts 2, 2, 1 and 1 give six cameras: 0 and 1 on the first host, 2 and 3 on the second,
  // then 4 and 5. The third host answers with a block of length zero, which means no masks and is
  // no error.
  start({HostScript().expect(3).send(u32(uint32_t(first.size())) + first),
         HostScript().expect(3).send(u32(uint32_t(second.size())) + second),
         HostScript().expect(3).send(u32(0)), HostScript()},
        {2, 2, 1, 1}, {2, 2, 2, 0});
  Masks m;
  ASSERT_TRUE(ip.getMasks(m)) << pvtest::newestMessage();
  ASSERT_EQ(m.count(), 6);
  EXPECT_EQ(m[0].count(), 1);
  EXPECT_EQ(m[1].count(), 2);
  EXPECT_EQ(m[1][1], (VhCircularMask{7, 8, 9}));
  EXPECT_EQ(m[2][0], (VhCircularMask{10, 11, 12}));
  // A camera without a section in its host's block still gets an entry, an empty one, so that
  // later cameras keep their places.
  EXPECT_EQ(m[3].count(), 0);
  EXPECT_EQ(m[4].count(), 0);
  EXPECT_EQ(m[5].count(), 0);
  ip.closeAll();
  EXPECT_EQ(hosts[3]->received(0), "");  // no bit 1: not asked
}

TEST_F(VhIPHostMasks, LyingMaskRepliesFail) {
  // The lengths in turn: ten bytes announced but the connection closed before they come, a length
  // with the top bit set, one of 17 MiB, and one that matches its three bytes, which are not a
  // valid block.
  for (const HostScript& s : {HostScript().expect(3).send(u32(10) + "\0\1c").close(),
                              HostScript().expect(3).send(u32(0x80000000u)).silent(1500),
                              HostScript().expect(3).send(u32(17u << 20)).silent(1500),
                              HostScript().expect(3).send(u32(3) + std::string("\0\1c", 3))}) {
    ip.closeAll();
    hosts.clear();
    start({s}, {1}, {2});
    Masks m;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ip.getMasks(m));
    testing::internal::GetCapturedStderr();
  }
}

TEST_F(VhIPHostMasks, SetMasksSendsEachHostItsOwnCameras) {
  Masks m = masksOf({{{1, 1, 1}}, {}, {{2, 2, 2}}, {{3, 3, 3}}, {{4, 4, 4}}});
  // The disabled entry holds two cameras, so masks 0 and 1 belong to it and are sent to nobody.
  // Mask 2 goes to the first fake host, masks 3 and 4 to the second.
  start({HostScript(), HostScript()}, {}, {}, "2#off");
  ip.hosts()[1].setCameraCount(1);
  ip.hosts()[1].capabilities = 2;
  ip.hosts()[2].setCameraCount(2);
  ip.hosts()[2].capabilities = 2;
  ASSERT_TRUE(ip.setMasks(m)) << pvtest::newestMessage();
  const std::string b1 = VhStoreProtocol::encodeCircularMasks(masksOf({{{2, 2, 2}}}));
  const std::string b2 = VhStoreProtocol::encodeCircularMasks(masksOf({{{3, 3, 3}}, {{4, 4, 4}}}));
  // Each host receives a block that starts again at its own first camera, behind "csm" and the
  // block's length.
  EXPECT_EQ(hosts[0]->received(0), "csm" + u32(uint32_t(b1.size())) + b1);
  EXPECT_EQ(hosts[1]->received(0), "csm" + u32(uint32_t(b2.size())) + b2);
}

TEST_F(VhIPHostMasks, ResetHostFailsTheSaveAndKeepsPendingMessages) {
  // The host waits before its reset, so that the reset cannot race the
  // connection being made.
  start({HostScript().silent(200).reset()}, {1}, {2});
  ASSERT_TRUE(ip.connectAll());
  ASSERT_TRUE(hosts[0]->waitForConnections(1));
  usleep(100000);
  // Set after connecting, since connectAll fails when an error is already pending.
  VtReportError("pending");
  testing::internal::CaptureStderr();
  // Writes over the connection made above. The failure shows only in the result: the pending
  // message is neither lost nor joined by another.
  EXPECT_FALSE(ip.writeMasks(masksOf({{{1, 1, 1}}})));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"pending"});
}

}  // namespace
