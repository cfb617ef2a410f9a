/*
 * Checks the host table by itself, with no host to talk to: how a host list is split and parsed,
 * who owns a descriptor, and how camera numbers map to hosts. Camera numbers run through the hosts
 * in table order, each host taking as many as its camera count. Pipe ends take the place of
 * sockets, so that fcntl can tell whether a descriptor is still open.
 */
#include "hosts/VhIPHost.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"

namespace {

std::vector<std::string> names(const VhIPHost& h) {
  std::vector<std::string> out;
  for (const VhIPHost::Host& r : h.hosts()) out.push_back(r.name.chars());
  return out;
}

class VhIPHostTable : public testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

// Repeats are found without regard to case, and the first spelling stays. Blanks are not trimmed,
// so "a, b" gives a host named " b".
TEST_F(VhIPHostTable, SetHostsSplitsOnCommasAndDropsRepeats) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      {"a,,b,", {"a", "b"}}, {"a,A", {"a"}}, {"a, b", {"a", " b"}}, {"", {}}, {",,", {}},
  };
  for (const Case& c : cases) {
    VhIPHost h;
    h.setHosts(c.text, 4000);
    EXPECT_EQ(names(h), c.names) << c.text;
    for (const VhIPHost::Host& r : h.hosts()) EXPECT_EQ(r.port, 4000);
  }
}

TEST_F(VhIPHostTable, ReplacingRecordsLeavesDescriptorsOpen) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  VhIPHost h;
  h.setHosts("a", 4000);
  h.hosts()[0].descriptor = fds[0];
  h.setHosts("b", 4000);
  // fcntl fails on a closed descriptor, so success means that setHosts left it open. A caller who
  // wants it closed has to do so before replacing the table.
  EXPECT_GE(fcntl(fds[0], F_GETFD), 0);
  close(fds[0]);
  close(fds[1]);
}

// A copy takes over counts and capabilities but starts with descriptor -1. If both tables held the
// number, the first to go would close it under the other.
TEST_F(VhIPHostTable, CopiesNeverShareDescriptors) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  VhIPHost h;
  h.setHosts("a,b", 4000);
  h.hosts()[0].descriptor = fds[0];
  h.hosts()[0].setCameraCount(3);
  h.hosts()[0].capabilities = 5;
  {
    VhIPHost copy(h);
    ASSERT_EQ(copy.hosts().count(), 2);
    EXPECT_EQ(copy.hosts()[0].descriptor, -1);
    EXPECT_EQ(copy.hosts()[0].cameraCount(), 3);
    EXPECT_EQ(copy.hosts()[0].capabilities, 5);
    VhIPHost other;
    other.assignHosts(h);
    EXPECT_EQ(other.hosts()[0].descriptor, -1);
  }
  // The copies' destructors closed nothing of ours.
  EXPECT_GE(fcntl(fds[0], F_GETFD), 0);
  // Only the table that holds the number closes it.
  h.closeAll();
  EXPECT_LT(fcntl(fds[0], F_GETFD), 0);
  close(fds[1]);
}

// A "#" marks the host as disabled even if the count before it is bad, in which case the count is
// 0. A bad port is reported for an enabled host but passed over for a disabled one, as in
// "4#cam2:x". The "%s%n" token shows that a host's text is never used as a format string.
TEST_F(VhIPHostTable, ParseHostSpec) {
  struct Case {
    const char* token;
    std::string name;
    bool disabled;
    int count;
    int port;  // -1: none
    std::vector<std::string> errors;
  } cases[] = {
      {"cam1", "cam1", false, 0, -1, {}},
      {"cam1:4005", "cam1", false, 0, 4005, {}},
      {"4#cam2", "cam2", true, 4, -1, {}},
      {"4#cam2:x", "cam2", true, 4, -1, {}},
      {"2#x:99", "x", true, 2, 99, {}},
      {"cam3:x", "cam3", false, 0, -1, {"Invalid port number for host cam3:x."}},
      {"abc#x", "x", true, 0, -1, {"Invalid format for disabled host abc#x."}},
      {"%s%n:y", "%s%n", false, 0, -1, {"Invalid port number for host %s%n:y."}},
      // Counts and ports at the ends of their ranges, and one past them; a
      // count from a take file sizes the host's thresholds.
      {"4096#big", "big", true, VhIPHost::kMaxHostCameras, -1, {}},
      {"4097#big", "big", true, 0, -1, {"Invalid format for disabled host 4097#big."}},
      {"0#none", "none", true, 0, -1, {}},
      {"-1#none", "none", true, 0, -1, {"Invalid format for disabled host -1#none."}},
      {"2000000000#huge", "huge", true, 0, -1, {"Invalid format for disabled host 2000000000#huge."}},
      {"cam4:65535", "cam4", false, 0, VhIPHost::kMaxPort, {}},
      {"cam4:65536", "cam4", false, 0, -1, {"Invalid port number for host cam4:65536."}},
      {"cam4:1", "cam4", false, 0, 1, {}},
      {"cam4:0", "cam4", false, 0, -1, {"Invalid port number for host cam4:0."}},
  };
  for (const Case& c : cases) {
    VtExceptionHandler eh;
    VhIPHost::HostSpec s = VhIPHost::parseHostSpec(c.token, eh);
    EXPECT_EQ(s.name, c.name.c_str()) << c.token;
    EXPECT_EQ(s.disabled, c.disabled) << c.token;
    // Without a "#" the token gives no count, so there is nothing to compare.
    if (c.disabled) {
      EXPECT_EQ(s.cameraCount, c.count) << c.token;
    }
    EXPECT_EQ(s.port.isNull() ? -1 : s.port.value(), c.port) << c.token;
    EXPECT_EQ(pvtest::messages(eh), c.errors) << c.token;
  }
}

TEST_F(VhIPHostTable, CamerasMapToHostsInTableOrder) {
  VhIPHost h;
  h.setHosts("a,b", 4000);
  h.hosts()[0].setCameraCount(2);
  h.hosts()[1].setCameraCount(3);
  VhIPHost::Host* host = nullptr;
  int local = 0;
  // Host a has cameras 0 and 1, host b has 2 to 4. Camera 3 is therefore number 3 - 2 = 1 on b.
  h.hostForCamera(3, &host, &local);
  EXPECT_EQ(host, &h.hosts()[1]);
  EXPECT_EQ(local, 1);
  // Past the end there is no host, and the local number is what remains: 6 - 2 - 3 = 1.
  h.hostForCamera(6, &host, &local);
  EXPECT_EQ(host, nullptr);
  EXPECT_EQ(local, 1);
  EXPECT_EQ(h.totalCameraCount(), 5);
  // Thresholds never read: nothing is indexed outside the arrays.
  h.setThresholdValue(4, 7);
  EXPECT_EQ(h.threshold(4), 0);
  h.hosts()[1].setThresholds(VtArray<int>{10, 20, 30});
  // The same call as before now takes effect: camera 4 is number 2 on b, and b has three
  // thresholds.
  h.setThresholdValue(4, 7);
  EXPECT_EQ(h.threshold(4), 7);
  // Names replace the thresholds.
  h.hosts()[1].setCameraNames(VtArray<VtStr>{"x", "y"});
  EXPECT_EQ(h.hosts()[1].cameraCount(), 2);
  // Camera 3 is number 1 on b, which has two names but no thresholds left, so the value is
  // dropped.
  h.setThresholdValue(3, 9);
  EXPECT_EQ(h.threshold(3), 0);
  VtArray<int> all;
  h.allThresholds(all);
  // Cameras without thresholds still count: two for a and two for b.
  EXPECT_EQ(all.count(), 4);
}

TEST_F(VhIPHostTable, QueriesOnEmptyAndDisabledTables) {
  VhIPHost empty;
  // An empty table is not connected, yet the questions about all hosts are true of it, as no host
  // speaks against them.
  EXPECT_FALSE(empty.isConnected());
  EXPECT_TRUE(empty.allHostsDisabled());
  EXPECT_TRUE(empty.allHostsHaveMasks());
  EXPECT_EQ(empty.waitForInput(), 0);

  VhIPHost h;
  h.setHosts("3#cam", 4000);
  EXPECT_TRUE(h.connectAll());
  EXPECT_TRUE(h.isConnected());
  EXPECT_TRUE(h.hosts()[0].disabled);
  EXPECT_EQ(h.hosts()[0].cameraCount(), 3);
  // Closing takes the disabled mark away but leaves the camera count from the token.
  h.closeHost(h.hosts()[0]);
  EXPECT_FALSE(h.hosts()[0].disabled);
  EXPECT_EQ(h.hosts()[0].cameraCount(), 3);
  // The whole token is compared, with its count and without regard to case; a beginning such as
  // "3#ca" is no match.
  EXPECT_TRUE(h.hasHost("3#CAM"));
  EXPECT_FALSE(h.hasHost("3#ca"));
}

}  // namespace
