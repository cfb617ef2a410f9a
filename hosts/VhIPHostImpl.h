#pragma once
// The host client's coroutines, tasks and function objects. Each coroutine
// takes its clock, sockets and wait record, so a test drives it with fakes.
#include <cstdint>

#include "hosts/VhIPHost.h"
#include "hosts/VtClock.h"
#include "hosts/VtSelector.h"

// What one coroutine waits for.
struct VtDescriptorWait {
  bool ready = false;
  int descriptor = -1;
  int mode = 1;  // 1 writable, other values readable
  bool timedOut = false;
  int64_t deadlineSeconds = INT64_MAX;
  int deadlineMicroseconds = 999999;

  void reset() { *this = VtDescriptorWait(); }
  bool hasDeadline() const { return !(deadlineSeconds == INT64_MAX && deadlineMicroseconds == 999999); }
  // Mode and a deadline the given seconds from now.
  void waitFor(int fd, int waitMode, VtClockInterface& clock, int seconds);
};

// One blocking wait step: until the descriptor is ready or the deadline
// has passed.
void waitForDescriptor(VtSystemSelector& selector, VtDescriptorWait& wait, VtClockInterface& clock);

class VhIPHost::Impl {
 public:
  class SocketsInterface {
   public:
    virtual int create() = 0;
    virtual void close(int fd) = 0;
    virtual void setNoDelay(int fd, int value) = 0;
    virtual void setNonBlocking(int fd) = 0;
    virtual void setBlocking(int fd) = 0;
    // True when connected or in progress; else the error number (0: the
    // name does not resolve).
    virtual bool connect(int fd, const char* name, int port, int* error) = 0;
    virtual int socketError(int fd) = 0;

   protected:
    ~SocketsInterface() = default;
  };

  class CloseSocketsFunctionInterface {
   public:
    virtual void operator()() = 0;

   protected:
    ~CloseSocketsFunctionInterface() = default;
  };

  class CloseHostSocketFunctionInterface {
   public:
    virtual void operator()(Host& host) = 0;

   protected:
    ~CloseHostSocketFunctionInterface() = default;
  };

  class IPHostCloseSocketsFunction : public CloseSocketsFunctionInterface {
   public:
    explicit IPHostCloseSocketsFunction(VhIPHost& host) : host_(host) {}
    void operator()() override { host_.closeAll(); }

   private:
    VhIPHost& host_;
  };

  class IPHostCloseHostSocketFunction : public CloseHostSocketFunctionInterface {
   public:
    explicit IPHostCloseHostSocketFunction(VhIPHost& host) : host_(host) {}
    void operator()(Host& record) override { host_.closeHost(record); }

   private:
    VhIPHost& host_;
  };

  // The non-blocking connect of one descriptor.
  struct ConnectWait {
    VtNullable<int> result;  // 1 connected, 0 failed
    int descriptor = -1;
    VtExceptionHandler* handler = nullptr;
    VtDescriptorWait* wait = nullptr;
    SocketsInterface* sockets = nullptr;
    VtClockInterface* clock = nullptr;
    bool* ready = nullptr;
    bool* timedOut = nullptr;
  };

  class ConnectCoroutine {
   public:
    void start(Host* host, VtExceptionHandler* handler, CloseSocketsFunctionInterface* closeAll,
               VtNullable<ConnectWait>* connectWait, VtDescriptorWait* wait, SocketsInterface* sockets,
               VtClockInterface* clock);
    void step();

    Host* host = nullptr;
    VtExceptionHandler* handler = nullptr;
    CloseSocketsFunctionInterface* closeAll = nullptr;
    VtNullable<ConnectWait>* connectWait = nullptr;
    VtDescriptorWait* wait = nullptr;
    SocketsInterface* sockets = nullptr;
    VtClockInterface* clock = nullptr;
    int state = 0;  // 0 start, 1 waiting for the connection, 2 finished
    VtNullable<bool> result;
    VtNullable<HostSpec> spec;
    VtNullable<int> port;
    VtNullable<int> descriptor;

   private:
    void finishConnectWait();
    void fail();
  };

  static void reportConnectError(int code, VtExceptionHandler& handler);
};

class SystemSockets : public VhIPHost::Impl::SocketsInterface {
 public:
  int create() override;
  void close(int fd) override;
  void setNoDelay(int fd, int value) override;
  void setNonBlocking(int fd) override;
  void setBlocking(int fd) override;
  bool connect(int fd, const char* name, int port, int* error) override;
  int socketError(int fd) override;
};
