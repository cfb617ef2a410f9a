// A channel frame fetched from an acquisition host on a thread of its own
// while the calling thread waits and goes on reporting to its own chain, as
// the main window does while it handles its events: the fetch reports to a
// chain of its own, handed to the caller's once the wait is over.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/FrameLoad.h"
#include "hosts/VhChannelFrame.h"
#include "setup/TakeData.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/Loopback.h"
#include "testsupport/Wait.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string u32(uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

// The window has made its report: the host may answer.
std::atomic<bool> windowReported{false};

// A host on 127.0.0.1 that takes one request and answers it once the
// window has made its report (however long the machine takes to get there)
// with a 16 x 16 intensity frame, every pixel 'a'.
class LateHost {
 public:
  LateHost() {
    listener_ = pvtest::listenOnLoopback(&port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~LateHost() {
    thread_.join();
    close(listener_);
  }
  std::string token() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  static bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, pvtest::waitMs()) > 0;
  }
  void serve() {
    if (!readable(listener_)) return;
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    char buf[512];
    if (readable(fd) && read(fd, buf, sizeof buf) > 0) {
      for (const auto end = pvtest::waitDeadline(); !windowReported && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const std::string body =
          VhEncodeChannelFrameReply(std::string("ib\0\x10\0\x10", 6), std::string(256, 'a'));
      const std::string reply = "c" + u32(uint32_t(body.size())) + body;
      if (write(fd, reply.data(), reply.size()) != ssize_t(reply.size())) ADD_FAILURE() << "reply";
      // Until the client has gone.
      if (readable(fd) && read(fd, buf, sizeof buf) > 0) ADD_FAILURE() << "a second request";
    }
    close(fd);
  }
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

const char* const kOwn = "The window's own report";

// Reports an error of its own to the calling thread's chain 100 ms into the
// wait, while the host still holds its reply, as an event handler of the
// window may; notes whatever else shows up on that chain meanwhile.
class ReportingWaiter : public HostFetchWaiter {
 public:
  bool wait(int wake, const std::function<bool()>& finished) override {
    const Clock::time_point start = Clock::now(), end = start + std::chrono::milliseconds(pvtest::waitMs());
    bool reported = false;
    while (!finished() && Clock::now() < end) {
      if (!reported && Clock::now() - start >= std::chrono::milliseconds(100)) {
        VtReportError("%s", kOwn);
        reported = true;
        windowReported = true;
      }
      pollfd p{wake, POLLIN, 0};
      poll(&p, 1, 5);
      for (const std::string& m : pvtest::messages())
        if (m != kOwn) foreign.push_back(m);
    }
    return finished();
  }
  std::vector<std::string> foreign;
};

// The fetch judges its success by its own reports only: an error the
// window reports meanwhile neither fails the fetch nor is taken, cleared
// or doubled by it.
TEST(HostFetchChain, TheWindowsReportsDuringTheWaitNeitherFailTheFetchNorGo) {
  windowReported = false;
  LateHost host;
  TakeData take;
  take.groupOf(VtStr(host.token().c_str()))
      .channels.append(HostChannels::ChannelInfo{"cam1", "/take/cam1.chn"});
  ReportingWaiter waiter;
  setHostFetchWaiter(&waiter);
  VtGlobalExceptionHandler().clear();
  FrameSourceImage image;
  const bool read = readFrameSource(FrameLoadJob::takeChannel(take, VtStr("cam1"), 0), image);
  setHostFetchWaiter(nullptr);
  EXPECT_TRUE(read) << pvtest::newestMessage();
  EXPECT_EQ(image.width, 16);
  EXPECT_EQ(image.height, 16);
  if (image.owned) delete[] image.pixels;
  EXPECT_TRUE(waiter.foreign.empty()) << waiter.foreign.front();
  EXPECT_EQ(pvtest::messages(), std::vector<std::string>{kOwn});
  VtGlobalExceptionHandler().clear();
}

}  // namespace
