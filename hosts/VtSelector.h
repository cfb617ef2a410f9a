#pragma once
// The one place where the host client blocks: every network job waits here
// between two of its steps until its descriptor is ready or its deadline has
// passed. A wait allocates nothing.
#include <cstdint>

class VtPreSelectInterface {
 public:
  virtual void watchWrite(int fd) = 0;
  virtual void watchRead(int fd) = 0;
  // Keeps the shorter of the stored and the offered time-out.
  virtual void limitTimeout(int64_t seconds, uint32_t microseconds) = 0;

 protected:
  ~VtPreSelectInterface() = default;
};

class VtPostSelectInterface {
 public:
  virtual bool canWrite(int fd) = 0;
  virtual bool canRead(int fd) = 0;
  virtual int readyCount() = 0;

 protected:
  ~VtPostSelectInterface() = default;
};

// Never deleted through this base: a selector is always a local or member
// object of the job that waits in it.
class VtSelector {
 public:
  virtual void reset() = 0;
  virtual VtPreSelectInterface& preSelect() = 0;
  virtual int select() = 0;
  virtual VtPostSelectInterface& postSelect() = 0;

 protected:
  ~VtSelector() = default;
};

// The system's descriptor set: descriptor d is bit d % 64 of word d / 64;
// only descriptors 0 to 1023 fit.
struct SystemSelectSet {
  static constexpr int kSize = 1024;
  uint64_t words[16];

  void clear() {
    for (uint64_t& w : words) w = 0;
  }
  static bool fits(int fd) { return fd >= 0 && fd < kSize; }
  void set(int fd) { words[fd / 64] |= uint64_t(1) << (fd % 64); }
  bool isSet(int fd) const { return fits(fd) && (words[fd / 64] >> (fd % 64) & 1u) != 0; }
};

constexpr int64_t kVtNoTimeoutSeconds = INT64_MAX;
constexpr uint32_t kVtNoTimeoutMicroseconds = 999999;

template <class Set>
class VtSelectParams final : public VtPreSelectInterface, public VtPostSelectInterface {
 public:
  VtSelectParams() { reset(); }

  void reset() {
    count = 0;
    writeSet.clear();
    readSet.clear();
    exceptionSet.clear();
    timeoutSeconds = kVtNoTimeoutSeconds;
    timeoutMicroseconds = kVtNoTimeoutMicroseconds;
  }

  // A descriptor outside the set is ignored: there is no room for it.
  void watchWrite(int fd) override { watch(writeSet, fd); }
  void watchRead(int fd) override { watch(readSet, fd); }
  void limitTimeout(int64_t seconds, uint32_t microseconds) override {
    if (seconds < timeoutSeconds || (seconds == timeoutSeconds && microseconds < timeoutMicroseconds)) {
      timeoutSeconds = seconds;
      timeoutMicroseconds = microseconds;
    }
  }
  bool canWrite(int fd) override { return writeSet.isSet(fd); }
  bool canRead(int fd) override { return readSet.isSet(fd); }
  int readyCount() override { return count; }

  // Before a selection one more than the highest watched descriptor; after
  // it the number of ready descriptors.
  int count;
  Set writeSet;
  Set readSet;
  Set exceptionSet;  // handed to select(), never filled
  // A relative duration; (kVtNoTimeoutSeconds, kVtNoTimeoutMicroseconds) is none.
  int64_t timeoutSeconds;
  uint32_t timeoutMicroseconds;

 private:
  void watch(Set& set, int fd) {
    if (!Set::fits(fd)) return;
    set.set(fd);
    if (fd >= count) count = fd + 1;
  }
};

class VtSystemSelector : public VtSelector {
 public:
  VtSystemSelector();
  ~VtSystemSelector();
  VtSystemSelector(const VtSystemSelector&) = delete;
  VtSystemSelector& operator=(const VtSystemSelector&) = delete;

  void reset() override;
  VtPreSelectInterface& preSelect() override;
  // One select(); a failure (an interruption included) empties the sets and
  // gives 0. The stored time-out is not changed.
  int select() override;
  VtPostSelectInterface& postSelect() override;

  const VtSelectParams<SystemSelectSet>& params() const { return *params_; }

 private:
  VtSelectParams<SystemSelectSet>* params_;
};
