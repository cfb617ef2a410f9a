/*
 * Plays scripted server conversations over real loopback TCP connections. The builder calls only
 * append steps; one thread later accepts a connection, works through its steps and closes it
 * before accepting the next, so a second client waits in the listen backlog. Received bytes gather
 * in a local string and are published under the mutex when the connection ends, together with the
 * count that waiting tests poll. Waits for input run in slices of at most 50 ms, so that the stop
 * flag set by the destructor is noticed.
 */
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "hosts/tests/FakeHost.h"
#include "testsupport/Loopback.h"

namespace pvtest {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll() takes a negative timeout as a wait without limit. Fractions of a
// millisecond are cut off, so 0.9 ms left counts as none.
int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : int(left);
}

// Reads up to n bytes before the deadline, unless stop turns true; the
// bytes go to out. False when the peer closed or the deadline passed.
bool readSome(int fd, size_t n, std::string& out, Clock::time_point deadline, const std::atomic<bool>& stop) {
  while (n > 0) {
    if (stop) return false;
    pollfd p{fd, POLLIN, 0};
    int left = msLeft(deadline);
    if (left == 0) return false;
    int r = poll(&p, 1, std::min(left, 50));
    if (r <= 0) continue;
    char buf[65536];
    // Asks for no more than n, so bytes meant for a later step stay in the kernel. On failure,
    // what was already read remains in out.
    ssize_t got = recv(fd, buf, std::min(n, sizeof buf), 0);
    if (got <= 0) return false;
    out.append(buf, size_t(got));
    n -= size_t(got);
  }
  return true;
}

bool sendAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    // send() may take only part of the data, hence the loop. Without MSG_NOSIGNAL, a client that
    // has already closed would end the test process with SIGPIPE.
    ssize_t s = send(fd, data, n, MSG_NOSIGNAL);
    if (s <= 0) return false;
    data += s;
    n -= size_t(s);
  }
  return true;
}

}  // namespace

// High byte first, bits above 16 dropped: 258 gives the bytes 1 and 2.
std::string u16(unsigned v) { return std::string{char(v >> 8 & 0xFF), char(v & 0xFF)}; }

std::string u32(uint32_t v) {
  return std::string{char(v >> 24 & 0xFF), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

HostScript& HostScript::send(const std::string& bytes) {
  steps.push_back({Step::Send, bytes, 0, 0});
  return *this;
}
HostScript& HostScript::sendSlowly(const std::string& bytes, int ms) {
  steps.push_back({Step::SendSlowly, bytes, 0, ms});
  return *this;
}
HostScript& HostScript::sendU16(unsigned v) { return send(u16(v)); }
HostScript& HostScript::sendU32(uint32_t v) { return send(u32(v)); }
// The length counts the text alone: "abc" goes out as 0 0 0 3 followed by the three letters, 7
// bytes in all.
HostScript& HostScript::sendBody(const std::string& text) { return send(u32(uint32_t(text.size())) + text); }
HostScript& HostScript::expect(size_t n) {
  steps.push_back({Step::Expect, "", n, 0});
  return *this;
}
HostScript& HostScript::expectBody() {
  // Count 0 marks a framed body: the length comes from the bytes.
  steps.push_back({Step::Expect, "body", 0, 0});
  return *this;
}
HostScript& HostScript::silent(int ms) {
  steps.push_back({Step::Silent, "", 0, ms});
  return *this;
}
HostScript& HostScript::close() {
  steps.push_back({Step::Close, "", 0, 0});
  return *this;
}
HostScript& HostScript::reset() {
  steps.push_back({Step::Reset, "", 0, 0});
  return *this;
}

FakeHost::FakeHost(std::vector<HostScript> scripts) : scripts_(std::move(scripts)) {
  // One empty script keeps size() - 1 in serve from wrapping around; it plays no steps and just
  // reads.
  if (scripts_.empty()) scripts_.emplace_back();
  listener_ = listenOnLoopback(&port_, 16);
  if (listener_ < 0) abort();
  // Started last, once the port is known and all members exist: mutex_ and the records are
  // declared after thread_, so an initializer would start the thread before they are built.
  thread_ = std::thread([this] { run(); });
}

FakeHost::~FakeHost() {
  stop_ = true;
  // The join comes before the close, because run still polls and accepts on the listener until it
  // returns.
  thread_.join();
  ::close(listener_);
}

std::string FakeHost::token() const { return "127.0.0.1:" + std::to_string(port_); }

void FakeHost::run() {
  // The whole host lives longer than its longest silence and a wait beside.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(silenceMs() + 2 * waitMs());
  int index = 0;
  while (!stop_ && Clock::now() < deadline) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) continue;
    {
      // The slot is added at accept, which keeps index equal to the position in received_ and lets
      // connectionCount include a connection still being served.
      std::lock_guard<std::mutex> lock(mutex_);
      received_.emplace_back();
      events_.push_back("accept " + std::to_string(index));
    }
    serve(fd, index);
    ++index;
  }
}

void FakeHost::serve(int fd, int index) {
  // With two scripts, connections 0, 1, 2, 3 play scripts 0, 1, 1, 1.
  const HostScript& script = scripts_[std::min(size_t(index), scripts_.size() - 1)];
  std::string got;
  bool open = true;
  bool peerClosed = false;
  // Called anew for each read, so time spent in earlier steps does not shorten a later one.
  auto deadline = [] { return Clock::now() + std::chrono::milliseconds(waitMs()); };
  for (const HostScript::Step& step : script.steps) {
    if (!open || stop_) break;
    switch (step.kind) {
      case HostScript::Step::Send:
        // The result is ignored: a failed send does not end the script, and the steps after it
        // still run.
        sendAll(fd, step.bytes.data(), step.bytes.size());
        break;
      case HostScript::Step::SendSlowly:
        for (char c : step.bytes) {
          if (stop_ || !sendAll(fd, &c, 1)) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
        }
        break;
      case HostScript::Step::Expect:
        // The text "body" selects the framed form; plain expect() leaves bytes empty. The head is
        // 5 bytes, a type byte that is recorded but not checked, then the length.
        if (step.bytes == "body") {
          std::string head;
          if (!readSome(fd, 5, head, deadline(), stop_)) {
            got += head;
            peerClosed = true;
            open = false;
            break;
          }
          got += head;
          // The uint8_t casts keep a byte of 0x80 or more from being sign-extended where char is
          // signed. Length bytes 0 0 1 2 give 258.
          uint32_t n = uint32_t(uint8_t(head[1])) << 24 | uint32_t(uint8_t(head[2])) << 16 |
                       uint32_t(uint8_t(head[3])) << 8 | uint8_t(head[4]);
          // At most 16 MiB are read, whatever length the client announced.
          if (!readSome(fd, std::min<uint32_t>(n, 1 << 24), got, deadline(), stop_)) peerClosed = true;
        } else if (!readSome(fd, step.count, got, deadline(), stop_)) {
          peerClosed = true;
          open = false;
        }
        break;
      case HostScript::Step::Silent: {
        // Quiet until the time is up or the client has closed: a long
        // silence holds up no test once its client is done. What the client
        // sent meanwhile stays for the steps that follow.
        auto end = Clock::now() + std::chrono::milliseconds(step.ms);
        while (!stop_ && Clock::now() < end) {
          char c;
          // MSG_PEEK leaves the byte queued for the next step and MSG_DONTWAIT returns at once. A
          // result of 0 is an orderly close, while EAGAIN only means nothing has arrived yet.
          const ssize_t r = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
          if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        break;
      }
      case HostScript::Step::Close:
        open = false;
        break;
      case HostScript::Step::Reset: {
        // Lingering for 0 seconds makes the close below drop unsent data and send a reset.
        linger l{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        open = false;
        break;
      }
    }
  }
  if (open && !peerClosed) {
    // Keep the connection until the client closes it.
    while (readSome(fd, 65536, got, Clock::now() + std::chrono::milliseconds(waitMs()), stop_)) {
    }
    if (!stop_) peerClosed = true;
  }
  ::close(fd);
  // The descriptor is closed before ended_ grows, and the record is filled under the same lock, so
  // a test released by waitForConnections finds both finished.
  std::lock_guard<std::mutex> lock(mutex_);
  received_[size_t(index)] = got;
  if (peerClosed) events_.push_back("close " + std::to_string(index));
  events_.push_back("end " + std::to_string(index));
  ++ended_;
}

// The lock is dropped before each sleep so that serve can publish its result.
bool FakeHost::waitForConnections(int n, int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < deadline) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (ended_ >= n) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

int FakeHost::connectionCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return int(received_.size());
}

std::string FakeHost::received(int i) {
  // Connections end in index order, so i + 1 ended ones include connection i. If the wait runs
  // out, the result is empty, even when some bytes have arrived.
  waitForConnections(i + 1);
  std::lock_guard<std::mutex> lock(mutex_);
  return size_t(i) < received_.size() ? received_[size_t(i)] : std::string();
}

std::vector<std::string> FakeHost::events() {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

int closedPort() { return unusedLoopbackPort(); }

std::vector<int> openDescriptors() {
  std::vector<int> fds;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return fds;
  // The listing opens a descriptor of its own, which is left out. Sorting lets two snapshots be
  // compared directly, as readdir promises no order.
  int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    int fd = atoi(e->d_name);
    if (fd != own) fds.push_back(fd);
  }
  closedir(d);
  std::sort(fds.begin(), fds.end());
  return fds;
}

}  // namespace pvtest
