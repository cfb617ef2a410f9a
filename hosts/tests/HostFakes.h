#pragma once
// Fakes for driving the host client's coroutines without a network: a clock
// that reads a scripted sequence of times and sockets that record calls.
#include <unistd.h>

#include <string>
#include <vector>

#include "hosts/VhIPHostImpl.h"

namespace pvtest {

// Reads the times in order, then keeps reading the last one.
class FakeClock : public VtClockInterface {
 public:
  explicit FakeClock(std::vector<VtClockTime> times) : times_(std::move(times)) {}
  VtClockTime now() override {
    ++reads;
    if (next_ < times_.size()) return times_[next_++];
    return times_.empty() ? VtClockTime() : times_.back();
  }
  int reads = 0;

 private:
  std::vector<VtClockTime> times_;
  size_t next_ = 0;
};

class FakeSockets : public VhIPHost::Impl::SocketsInterface {
 public:
  int create() override {
    calls.push_back("create");
    return createResult;
  }
  void close(int fd) override { calls.push_back("close " + std::to_string(fd)); }
  void setNoDelay(int fd, int value) override {
    calls.push_back("nodelay " + std::to_string(fd) + " " + std::to_string(value));
  }
  void setNonBlocking(int fd) override { calls.push_back("nonblocking " + std::to_string(fd)); }
  void setBlocking(int fd) override { calls.push_back("blocking " + std::to_string(fd)); }
  bool connect(int fd, const char* name, int port, int* error) override {
    calls.push_back("connect " + std::to_string(fd) + " " + name + " " + std::to_string(port));
    *error = connectError;
    return connectResult;
  }
  int socketError(int) override { return pendingError; }

  FakeSockets() {
    // A descriptor number that was just closed: select() fails on it at once.
    createResult = dup(0);
    ::close(createResult);
  }
  int createResult;
  bool connectResult = true;
  int connectError = 0;
  int pendingError = 0;
  std::vector<std::string> calls;
};

class CountingCloseAll : public VhIPHost::Impl::CloseSocketsFunctionInterface {
 public:
  void operator()() override { ++calls; }
  int calls = 0;
};

}  // namespace pvtest

namespace pvtest {

// The system clock moved on by an offset the test may change at any time.
class OffsetClock : public VtClockInterface {
 public:
  VtClockTime now() override { return VtClockAddSeconds(VtSystemClock().now(), offsetSeconds); }
  int64_t offsetSeconds = 0;
};

}  // namespace pvtest
