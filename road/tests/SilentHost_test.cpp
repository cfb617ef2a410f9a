// A camera host that accepts and then says nothing: the first fetch waits
// its deadline, and the rest of the step asks that host no more, so the
// camera fails once with its message instead of once per frame.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/sample/SampleProject.h"
#include "hosts/VhSocket.h"
#include "road/Batch.h"
#include "road/HeadlessController.h"
#include "road/RoadSteps.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Listens on 127.0.0.1 (an ephemeral port), counts the connections and
// never writes a byte.
class SilentHost {
 public:
  SilentHost() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) continue;
        ++connections;
        held_.push_back(fd);
      }
    });
  }
  ~SilentHost() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : held_) close(fd);
    if (listener_ >= 0) close(listener_);
  }
  int port() const { return port_; }
  std::atomic<int> connections{0};

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<int> held_;
  std::thread thread_;
};

TEST(SilentHost, FailsItsCameraOncePerStep) {
  SilentHost host;
  ASSERT_GT(host.port(), 0);
  const double deadline = VhHostDeadlineSeconds();
  VhSetHostDeadlineSeconds(0.3);
  pvtest::TempDir dir;
  SampleSettings s;
  s.cameras = 2;
  s.frames = 6;
  s.width = 160;
  s.height = 120;
  ASSERT_TRUE(writeSampleProject(dir.path().c_str(), s));
  // Camera 1's channel is fetched from the host.
  std::string take = pvtest::TempDir::read(dir.file(kSampleTakeFile));
  const size_t at = take.find("  PATH: cam1.chn\n");
  ASSERT_NE(at, std::string::npos) << take;
  take.insert(at, "  HOST: 127.0.0.1:" + std::to_string(host.port()) + "\n");
  dir.write(kSampleTakeFile, take);

  testing::internal::CaptureStderr();
  HeadlessController c;
  VtGlobalExceptionHandler().clear();
  c.openProject(dir.file(kSampleProjectFile).c_str());
  ASSERT_TRUE(c.cameraSets.current);
  c.takeMessages();
  const int opened = host.connections;
  road::generateRawData(c, {1, 6}, c.processingOperation, nullptr);
  const int first = host.connections - opened;
  const std::vector<std::string> messages = c.takeMessages();
  road::generateRawData(c, {1, 6}, c.processingOperation, nullptr);
  const int second = host.connections - opened - first;
  testing::internal::GetCapturedStderr();
  VhSetHostDeadlineSeconds(deadline);

  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  int hostMessages = 0;
  std::string all;
  for (const std::string& m : messages) {
    all += m + "\n";
    hostMessages += m.find("host 127.0.0.1:" + std::to_string(host.port())) != std::string::npos;
  }
  EXPECT_EQ(hostMessages, 1) << all;
  EXPECT_NE(all.find("frames of camera"), std::string::npos) << all;
}

// The batch's take of such a host: a step asks the host for frame 1 once at
// most, and neither the opening nor the parent's estimate asks it.
TEST(SilentHost, ABatchStepAsksItOnce) {
  SilentHost host;
  ASSERT_GT(host.port(), 0);
  const double deadline = VhHostDeadlineSeconds();
  VhSetHostDeadlineSeconds(0.3);
  pvtest::TempDir dir;
  SampleSettings s;
  s.cameras = 2;
  s.frames = 6;
  s.width = 160;
  s.height = 120;
  ASSERT_TRUE(writeSampleProject(dir.path().c_str(), s));
  std::string take = pvtest::TempDir::read(dir.file(kSampleTakeFile));
  const size_t at = take.find("  PATH: cam1.chn\n");
  ASSERT_NE(at, std::string::npos) << take;
  take.insert(at, "  HOST: 127.0.0.1:" + std::to_string(host.port()) + "\n");
  dir.write(kSampleTakeFile, take);

  testing::internal::CaptureStderr();
  // The parent's estimate of the take asks nothing.
  const int estimated = host.connections;
  EXPECT_GT(estimateBatchTake(dir.file(kSampleProjectFile), 1).bytes, 0u);
  EXPECT_EQ(host.connections, estimated);
  BatchOptions options;
  for (const std::vector<std::string>& steps :
       {std::vector<std::string>{"generate"}, std::vector<std::string>{"generate", "generate"}}) {
    options.steps = steps;
    const int before = host.connections;
    const BatchTakeReport report =
        runBatchTake(dir.file(kSampleProjectFile), "sample", options, nullptr, nullptr);
    // Never more than once a step; the opening asks nothing.
    const int asked = host.connections - before;
    EXPECT_GE(asked, 1) << steps.size() << " steps";
    EXPECT_LE(asked, int(steps.size())) << steps.size() << " steps";
    EXPECT_FALSE(report.steps.empty());
  }
  testing::internal::GetCapturedStderr();
  VhSetHostDeadlineSeconds(deadline);
}

}  // namespace
