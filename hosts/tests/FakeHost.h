#pragma once
// A scripted acquisition host for the client tests: a server on 127.0.0.1
// with an ephemeral port, run on a thread. Each accepted connection plays
// the next script (the last one repeats), records every byte it received
// and, once its script is done, keeps reading until the client closes.
// Every wait has a deadline, so a test never hangs on it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/Wait.h"

namespace pvtest {

class HostScript {
 public:
  struct Step {
    enum Kind { Send, Expect, Silent, Close, Reset, SendSlowly } kind;
    std::string bytes;
    size_t count = 0;
    int ms = 0;
  };

  HostScript& send(const std::string& bytes);
  // Bytes sent one at a time with a pause between them.
  HostScript& sendSlowly(const std::string& bytes, int ms);
  HostScript& sendU16(unsigned v);
  HostScript& sendU32(uint32_t v);
  // A store-protocol body: u32 length and the text.
  HostScript& sendBody(const std::string& text);
  // Reads n bytes (within the tests' wait) before going on.
  HostScript& expect(size_t n);
  // Reads a store-protocol request: 'C' or 'm', u32 length and the text.
  HostScript& expectBody();
  HostScript& silent(int ms);
  HostScript& close();
  // Closes with a reset instead of an orderly end.
  HostScript& reset();

  std::vector<Step> steps;
};

std::string u16(unsigned v);
std::string u32(uint32_t v);

class FakeHost {
 public:
  explicit FakeHost(std::vector<HostScript> scripts);
  explicit FakeHost(const HostScript& script) : FakeHost(std::vector<HostScript>{script}) {}
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:<port>"
  std::string token() const;
  // Waits (up to the deadline) until n connections have ended.
  bool waitForConnections(int n, int ms = waitMs());
  int connectionCount();
  // What connection i received (all of it, once it has ended).
  std::string received(int i);
  // Every event, in order: "accept i", "close i" (the client closed), "end i".
  std::vector<std::string> events();

 private:
  void run();
  void serve(int fd, int index);

  std::vector<HostScript> scripts_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> received_;
  std::vector<std::string> events_;
  int ended_ = 0;
};

// A listening socket on 127.0.0.1 that never accepts: its port is free to
// be refused once it is closed.
int closedPort();

// The descriptors open in this process (/proc/self/fd).
std::vector<int> openDescriptors();

}  // namespace pvtest
