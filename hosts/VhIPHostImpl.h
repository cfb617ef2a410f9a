/*
 * Breaks connecting, camera counting and threshold fetching into nested step machines that one
 * outer loop drives. InitHostsTask runs the camera count walk, which for each host runs a
 * ConnectCoroutine and then a count request, and afterwards calls the thresholds function. The
 * walk's parts share one VtDescriptorWait, which works because only the innermost active one waits
 * at a time. A driver starts a task, alternates waitForDescriptor with step until finished, and
 * then calls result, which also frees the run. Most pointers here are borrowed, so declaration
 * order and lifetimes matter.
 */
#pragma once
// The host client's coroutines, tasks and function objects. Each coroutine
// takes its clock, sockets and wait record, so a test drives it with fakes.
#include <cstdint>
#include <memory>

#include "hosts/VhIPHost.h"
#include "hosts/VhStoreProtocol.h"
#include "hosts/VtClock.h"
#include "hosts/VtSelector.h"

// The store protocol's read and write over one host record.
class HostReadWrite : public VhStoreProtocol::ReadWriteInterface {
 public:
  explicit HostReadWrite(VhIPHost::Host& host) : host_(host) {}
  int read(void* bytes, int n) override { return host_.read(bytes, n, nullptr); }
  int write(const void* bytes, int n) override { return host_.write(bytes, n, nullptr); }

 private:
  // Borrowed; the host record must outlive this object.
  VhIPHost::Host& host_;
};

// What one coroutine waits for.
struct VtDescriptorWait {
  // Set by waitForDescriptor and cleared by waitFor and reset.
  bool ready = false;
  // While this is negative, waitForDescriptor watches nothing.
  int descriptor = -1;
  int mode = 1;  // 1 writable, other values readable
  bool timedOut = false;
  // Together with 999999 microseconds this stands for no deadline; hasDeadline needs both values
  // to match, so neither default can change alone.
  int64_t deadlineSeconds = INT64_MAX;
  int deadlineMicroseconds = 999999;

  // Drops descriptor, flags and deadline together. Called as soon as a wait ends, so that the next
  // select does not watch a descriptor that may since have been closed.
  void reset() { *this = VtDescriptorWait(); }
  bool hasDeadline() const { return !(deadlineSeconds == INT64_MAX && deadlineMicroseconds == 999999); }
  // Mode and a deadline the given seconds from now.
  void waitFor(int fd, int waitMode, VtClockInterface& clock, int seconds);
};

// One blocking wait step: until the descriptor is ready or the deadline
// has passed.
void waitForDescriptor(VtSystemSelector& selector, VtDescriptorWait& wait, VtClockInterface& clock);

// As a member of VhIPHost, its nested classes may use that class's private parts.
class VhIPHost::Impl {
 public:
  class SocketsInterface {
   public:
    // Returns -1 on failure, which ConnectCoroutine checks before it uses the descriptor.
    virtual int create() = 0;
    virtual void close(int fd) = 0;
    virtual void setNoDelay(int fd, int value) = 0;
    virtual void setNonBlocking(int fd) = 0;
    virtual void setBlocking(int fd) = 0;
    // True when connected or in progress; else the error number (0: the
    // name does not resolve).
    virtual bool connect(int fd, const char* name, int port, int* error) = 0;
    // 0 when the pending connect succeeded, else an error number fit for reportConnectError.
    virtual int socketError(int fd) = 0;

   protected:
    // Protected and not virtual: users borrow these objects and cannot delete them through the
    // interface. The other function interfaces follow the same rule.
    ~SocketsInterface() = default;
  };

  // Run by ConnectCoroutine::fail, so one host that cannot be connected triggers it for the whole
  // VhIPHost.
  class CloseSocketsFunctionInterface {
   public:
    virtual void operator()() = 0;

   protected:
    ~CloseSocketsFunctionInterface() = default;
  };

  // Closes one record, where the interface above takes none and closes them all.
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
    // Stays null while the connect is pending; finishConnectWait may run only once it is set.
    VtNullable<int> result;  // 1 connected, 0 failed
    int descriptor = -1;
    VtExceptionHandler* handler = nullptr;
    VtDescriptorWait* wait = nullptr;
    SocketsInterface* sockets = nullptr;
    VtClockInterface* clock = nullptr;
    // This and timedOut point into the shared wait record and are set only when a wait begins, not
    // when the connect fails at once.
    bool* ready = nullptr;
    bool* timedOut = nullptr;
  };

  // Connects one host. start already runs the first step, so result may be set when it returns,
  // for example for a disabled host or a name that does not resolve. All objects passed to start
  // are borrowed and must live until the coroutine ends.
  class ConnectCoroutine {
   public:
    void start(Host* host, VtExceptionHandler* handler, CloseSocketsFunctionInterface* closeAll,
               VtNullable<ConnectWait>* connectWait, VtDescriptorWait* wait, SocketsInterface* sockets,
               VtClockInterface* clock);
    // Does nothing useful until the wait record shows ready or timedOut, so calling it too often
    // is harmless.
    void step();

    Host* host = nullptr;
    VtExceptionHandler* handler = nullptr;
    CloseSocketsFunctionInterface* closeAll = nullptr;
    // Storage of the caller, who can tell from a non-null value that a socket is open and not yet
    // in a record.
    VtNullable<ConnectWait>* connectWait = nullptr;
    VtDescriptorWait* wait = nullptr;
    SocketsInterface* sockets = nullptr;
    VtClockInterface* clock = nullptr;
    int state = 0;  // 0 start, 1 waiting for the connection, 2 finished
    // Null until the end. True means the host is usable, which includes a disabled one that has no
    // connection.
    VtNullable<bool> result;
    VtNullable<HostSpec> spec;
    VtNullable<int> port;
    // Holds what create returned, even -1, and keeps it after the end. It therefore does not show
    // by itself that a socket is open, or who has to close it.
    VtNullable<int> descriptor;

   private:
    // Turns the outcome in connectWait into the final result and either hands the socket to the
    // record or closes it.
    void finishConnectWait();
    void fail();
  };

  static void reportConnectError(int code, VtExceptionHandler& handler);

  // ------------------------------------------------ camera counts and init

  class WriteCharToHostFunctionInterface {
   public:
    // False ends the count request without a further message from the coroutine, so the handler is
    // passed along for the writer to use.
    virtual bool operator()(int byte, Host& host, VtExceptionHandler& handler) = 0;

   protected:
    ~WriteCharToHostFunctionInterface() = default;
  };
  class WriteCharToHostFunction : public WriteCharToHostFunctionInterface {
   public:
    bool operator()(int byte, Host& host, VtExceptionHandler& handler) override {
      return host.writeByte(byte, &handler);
    }
  };

  class ReadCameraCountFromHostFunctionInterface {
   public:
    // The caller uses count and capabilities only after a true return.
    virtual bool operator()(Host& host, int* count, int* capabilities) = 0;

   protected:
    ~ReadCameraCountFromHostFunctionInterface() = default;
  };
  // One receive of at most four bytes on a borrowed socket.
  class ReadCameraCountFromHostFunction : public ReadCameraCountFromHostFunctionInterface {
   public:
    bool operator()(Host& host, int* count, int* capabilities) override;
  };

  class RetrieveThresholdsFunctionInterface {
   public:
    virtual bool operator()(VtExceptionHandler& handler) = 0;

   protected:
    ~RetrieveThresholdsFunctionInterface() = default;
  };
  class IPHostRetrieveThresholdsFunction : public RetrieveThresholdsFunctionInterface {
   public:
    explicit IPHostRetrieveThresholdsFunction(VhIPHost& host) : host_(host) {}
    bool operator()(VtExceptionHandler& handler) override { return host_.retrieveThresholds(handler); }

   private:
    VhIPHost& host_;
  };

  // Asks one connected host for its camera count: sends the request bytes, waits for the socket to
  // become readable, then reads the reply. A disabled host succeeds at once.
  class GetCameraCountCoroutine {
   public:
    void start(Host* host, VtExceptionHandler* handler, ReadCameraCountFromHostFunctionInterface* read,
               WriteCharToHostFunctionInterface* write, VtClockInterface* clock, VtDescriptorWait* wait);
    void step();

    Host* host = nullptr;
    VtExceptionHandler* handler = nullptr;
    VtNullable<bool> result;
    ReadCameraCountFromHostFunctionInterface* read = nullptr;
    WriteCharToHostFunctionInterface* write = nullptr;
    VtClockInterface* clock = nullptr;
    VtDescriptorWait* wait = nullptr;
    // Points into the wait record, as timedOut does, so reset clears it too.
    bool* ready = nullptr;
    bool* timedOut = nullptr;
    // Stays at 1 after the end; a non-null result is what marks the coroutine as finished.
    int state = 0;  // 0 start, 1 waiting
  };

  // Tasks: start (with the first step), finished, step, result (which
  // releases the running coroutine).
  class GetCameraCountFromHostTaskInterface {
   public:
    virtual ~GetCameraCountFromHostTaskInterface() = default;
    virtual void start(Host& host, VtExceptionHandler& handler) = 0;
    virtual bool finished() = 0;
    virtual void step() = 0;
    virtual bool result() = 0;
  };
  class IPHostGetCameraCountFromHostTask : public GetCameraCountFromHostTaskInterface {
   public:
    IPHostGetCameraCountFromHostTask(VtClockInterface& clock, VtDescriptorWait& wait)
        : clock_(clock), wait_(wait) {}
    void start(Host& host, VtExceptionHandler& handler) override;
    // False before start and again after result, since there is no run in either case.
    bool finished() override { return running_ && !running_->coroutine.result.isNull(); }
    void step() override {
      if (running_) running_->coroutine.step();
    }
    // Gives false for a run that failed, has not ended or does not exist. A second call gives
    // false as well, because the first one released the run.
    bool result() override;

   private:
    // Keeps the function objects beside the coroutine that points at them. The heap allocation
    // gives them a fixed address and the same lifetime.
    struct Running {
      ReadCameraCountFromHostFunction read;
      WriteCharToHostFunction write;
      GetCameraCountCoroutine coroutine;
    };
    VtClockInterface& clock_;
    VtDescriptorWait& wait_;
    std::unique_ptr<Running> running_;
  };

  struct RetrieveCameraCountsParams {
    VtExceptionHandler* handler = nullptr;
  };
  // What a walk borrows from its surroundings. Copying it copies pointers only, so the objects
  // must outlive each walk started with them.
  struct RetrieveCameraCountsResources {
    VhIPHost* ip = nullptr;
    CloseSocketsFunctionInterface* closeAll = nullptr;
    VtDescriptorWait* wait = nullptr;
    SocketsInterface* sockets = nullptr;
    VtClockInterface* clock = nullptr;
    GetCameraCountFromHostTaskInterface* getCountTask = nullptr;
    CloseHostSocketFunctionInterface* closeHost = nullptr;
  };

  // Connects, asks and closes each host in turn.
  class RetrieveCameraCountsCoroutine : public RetrieveCameraCountsParams,
                                        public RetrieveCameraCountsResources {
   public:
    explicit RetrieveCameraCountsCoroutine(const RetrieveCameraCountsResources& r)
        : RetrieveCameraCountsResources(r) {}
    // A walk deleted while it runs closes what it opened: the socket its
    // connect has not handed to a record yet, or the record it connected.
    virtual ~RetrieveCameraCountsCoroutine();
    // Not copyable, since two copies would each close the same socket when destroyed.
    RetrieveCameraCountsCoroutine(const RetrieveCameraCountsCoroutine&) = delete;
    RetrieveCameraCountsCoroutine& operator=(const RetrieveCameraCountsCoroutine&) = delete;
    void start(VtExceptionHandler& h);
    void step();
    virtual std::unique_ptr<ConnectCoroutine>& connectSlot() { return connect; }

    int state = 0;  // 0 start, 1 connecting, 2 asking
    // 1 when every host was counted, 0 on failure or with an empty host list.
    VtNullable<int> result;
    // Position of the current host; null before start, and equal to the host count once the walk
    // has succeeded.
    VtNullable<int> index;
    // Present only while a host is being connected; released as soon as its result has been read.
    std::unique_ptr<ConnectCoroutine> connect;
    VtNullable<ConnectWait> connectWait;

   private:
    void nextHost();
    void connectCheck();
    void askCheck();
  };

  class RetrieveCameraCountsTaskInterface {
   public:
    virtual ~RetrieveCameraCountsTaskInterface() = default;
    virtual void start(VtExceptionHandler& handler) = 0;
    virtual bool finished() = 0;
    virtual void step() = 0;
    virtual int result() = 0;
  };
  // Over function objects owned by the caller.
  class RetrieveCameraCountsTask : public RetrieveCameraCountsTaskInterface {
   public:
    explicit RetrieveCameraCountsTask(const RetrieveCameraCountsResources& r) : resources_(r) {}
    void start(VtExceptionHandler& handler) override;
    bool finished() override { return running_ && !running_->result.isNull(); }
    void step() override {
      if (running_) running_->step();
    }
    int result() override;

   private:
    RetrieveCameraCountsResources resources_;
    // Replacing or releasing an unfinished walk runs its destructor, which closes the open socket.
    std::unique_ptr<RetrieveCameraCountsCoroutine> running_;
  };
  // Owns its function objects.
  class IPHostRetrieveCameraCountsTask : public RetrieveCameraCountsTaskInterface {
   public:
    IPHostRetrieveCameraCountsTask(VhIPHost& ip, SocketsInterface& sockets, VtClockInterface& clock,
                                   VtDescriptorWait& wait);
    void start(VtExceptionHandler& handler) override { task_.start(handler); }
    bool finished() override { return task_.finished(); }
    void step() override { task_.step(); }
    int result() override { return task_.result(); }

   private:
    // Order matters: task_ comes last because it is built from the addresses of the members above
    // it. It is also destroyed first, and an unfinished walk still calls closeHost_ then.
    IPHostCloseSocketsFunction closeAll_;
    IPHostCloseHostSocketFunction closeHost_;
    IPHostGetCameraCountFromHostTask getCount_;
    RetrieveCameraCountsTask task_;
  };

  // Counts the cameras of all hosts and then, if asked, fetches the thresholds. Only the counting
  // is split into steps; the thresholds function runs to its end within one step.
  class InitHostsCoroutine {
   public:
    void start(bool withThresholds, VtExceptionHandler& handler, RetrieveCameraCountsTaskInterface& counts,
               RetrieveThresholdsFunctionInterface& thresholds);
    void step();

    bool withThresholds = false;
    VtExceptionHandler* handler = nullptr;
    RetrieveCameraCountsTaskInterface* countsTask = nullptr;
    RetrieveThresholdsFunctionInterface* thresholdsFunction = nullptr;
    VtNullable<bool> result;
    int state = 0;  // 0 start, 1 counting
  };

  class InitHostsTaskInterface {
   public:
    virtual ~InitHostsTaskInterface() = default;
    virtual void start(bool withThresholds, VtExceptionHandler& handler) = 0;
    virtual bool finished() = 0;
    virtual void step() = 0;
    virtual bool result() = 0;
  };
  class InitHostsTask : public InitHostsTaskInterface {
   public:
    // Both references are kept, so the counts task and the thresholds function must outlive this
    // task.
    InitHostsTask(RetrieveCameraCountsTaskInterface& counts, RetrieveThresholdsFunctionInterface& thresholds)
        : counts_(counts), thresholds_(thresholds) {}
    void start(bool withThresholds, VtExceptionHandler& handler) override;
    bool finished() override { return running_ && !running_->result.isNull(); }
    void step() override {
      if (running_) running_->step();
    }
    bool result() override;

   private:
    RetrieveCameraCountsTaskInterface& counts_;
    RetrieveThresholdsFunctionInterface& thresholds_;
    std::unique_ptr<InitHostsCoroutine> running_;
  };

  // Runs whichever task the derived class supplies. There is no start method: the first step
  // starts the task, so it must come after construction, when task() can reach the derived class.
  class AbstractInitCoroutine {
   public:
    virtual ~AbstractInitCoroutine() = default;
    virtual InitHostsTaskInterface& task() = 0;
    void step();

    VtExceptionHandler* handler = nullptr;
    VtNullable<bool> result;
    // 0 until the task has been started, 1 while it runs; a set result marks the end.
    int state = 0;
  };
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

// The pending initialisation that a VhIPHost keeps while it runs.
class VhIPHost::InitCoroutine : public VhIPHost::Impl::AbstractInitCoroutine {
 public:
  // Only wires the parts together; startInit makes the first step.
  InitCoroutine(VhIPHost& ip, VtExceptionHandler& h);
  Impl::InitHostsTaskInterface& task() override { return initTask; }

  // The order of these members carries the teardown: destruction runs backwards, so countsTask
  // goes while sockets and wait still exist, and its walk uses both to close an open socket.
  SystemSockets sockets;
  VtSystemClock clock;
  VtDescriptorWait wait;
  Impl::IPHostRetrieveCameraCountsTask countsTask;
  Impl::IPHostRetrieveThresholdsFunction thresholdsFunction;
  Impl::InitHostsTask initTask;
};
