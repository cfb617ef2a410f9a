#pragma once
// An object view of one stream descriptor. In the host client it is nearly
// always a short-lived wrapper borrowed on a host record's descriptor: built,
// used, its descriptor set to -1 and destroyed again without closing.
#include <cstddef>
#include <string>

#include "hosts/VtClock.h"

// The deadline of every read from and write to an acquisition host, and of
// every configuration reply as a whole: 10 seconds (the connect deadline).
// Tests may shorten it.
double VhHostDeadlineSeconds();
void VhSetHostDeadlineSeconds(double seconds);

class VhSocketInterface {
 public:
  virtual ~VhSocketInterface() = default;
  virtual bool hasInput() = 0;
  virtual int read(void* buf, size_t size) = 0;
  virtual int write(const void* data, size_t size) = 0;
  virtual void close() = 0;
  virtual void abort() = 0;
  virtual bool isOpen() = 0;
  virtual void setSocketOption() = 0;
  virtual void setNonBlocking(bool on) = 0;
  virtual bool isNonBlocking() = 0;
  virtual std::string peerName() = 0;
  virtual int localPort() = 0;
};

class VhSystemSocket : public VhSocketInterface {
 public:
  explicit VhSystemSocket(int fd);
  // Warns when the descriptor is still set; never closes it.
  ~VhSystemSocket() override;
  VhSystemSocket(const VhSystemSocket&) = delete;
  VhSystemSocket& operator=(const VhSystemSocket&) = delete;

  bool hasInput() override;
  // With a read time-out above 0, one receive that waits at most that long
  // (-1 on time-out, read-failed untouched); else one receive.
  int read(void* buf, size_t size) override;
  int write(const void* data, size_t size) override;
  void close() override;
  void abort() override;
  bool isOpen() override;
  void setSocketOption() override;
  void setNonBlocking(bool on) override;
  bool isNonBlocking() override;
  std::string peerName() override;
  int localPort() override;

  float readTimeout() const { return readTimeout_; }
  void setReadTimeout(float seconds) { readTimeout_ = seconds; }
  // An absolute time after which every read gives -1 as a time-out does;
  // reads before it wait at most until then.
  void setReadDeadline(const VtClockTime& deadline) {
    deadline_ = deadline;
    hasDeadline_ = true;
  }
  void clearReadDeadline() { hasDeadline_ = false; }
  bool hasReadDeadline() const { return hasDeadline_; }
  // Gives the descriptor back to its owner: the wrapper no longer holds it.
  void release() { descriptor = -1; }

  int descriptor;
  bool writeFailed = false;
  bool readFailed = false;
  bool aborted = false;
  bool nonBlocking = false;

 private:
  float readTimeout_ = 0.0f;
  VtClockTime deadline_;
  bool hasDeadline_ = false;
};

// Borrows a descriptor for one exchange with the given read time-out and
// gives it back, unclosed, at the end of the scope.
class VhBorrowedSocket {
 public:
  VhBorrowedSocket(int fd, float readTimeout) : socket(fd) { socket.setReadTimeout(readTimeout); }
  ~VhBorrowedSocket() { socket.release(); }
  VhBorrowedSocket(const VhBorrowedSocket&) = delete;
  VhBorrowedSocket& operator=(const VhBorrowedSocket&) = delete;
  VhSystemSocket socket;
};
