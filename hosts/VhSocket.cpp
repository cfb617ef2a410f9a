#include "hosts/VhSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "hosts/VtSocket.h"

namespace {
double gHostDeadline = 10.0;
}

double VhHostDeadlineSeconds() { return gHostDeadline; }

void VhSetHostDeadlineSeconds(double seconds) { gHostDeadline = seconds; }

VhSystemSocket::VhSystemSocket(int fd) : descriptor(fd) {
  nonBlocking = fd >= 0 && VtSocketIsNonBlocking(fd) != 0;
}

VhSystemSocket::~VhSystemSocket() {
  if (descriptor >= 0) fprintf(stderr, "Socket %p is still open!\n", static_cast<void*>(this));
}

bool VhSystemSocket::hasInput() {
  if (aborted) return true;
  return VtSocketHasInput(descriptor) > 0;
}

int VhSystemSocket::read(void* buf, size_t size) {
  if (aborted) {
    readFailed = true;
    return -1;
  }
  int n = size > 0x7fffffff ? 0x7fffffff : int(size);
  float timeout = readTimeout_;
  if (hasDeadline_) {
    VtClockTime left = VtClockRemaining(VtSystemClock().now(), deadline_);
    float rest = float(left.seconds) + float(left.microseconds) / 1e6f;
    // A time-out of zero would mean none at all.
    if (rest < 1e-3f) return -1;
    if (timeout <= 0.0f || rest < timeout) timeout = rest;
  }
  if (timeout > 0.0f) return VtSocketReceiveTimed(descriptor, buf, n, timeout);
  int r = VtSocketReceive(descriptor, buf, n);
  if (r < 0) readFailed = true;
  return r;
}

int VhSystemSocket::write(const void* data, size_t size) {
  if (aborted) {
    writeFailed = true;
    return -1;
  }
  int n = size > 0x7fffffff ? 0x7fffffff : int(size);
  int r = VtSocketSend(descriptor, data, n);
  if (r < 0) writeFailed = true;
  return r;
}

void VhSystemSocket::close() {
  if (!aborted && descriptor >= 0) VtSocketClose(descriptor);
  descriptor = -1;
}

void VhSystemSocket::abort() {
  fprintf(stderr, "Aborting socket\n");
  if (!aborted && descriptor >= 0) VtSocketAbort(descriptor);
  aborted = true;
}

bool VhSystemSocket::isOpen() { return descriptor >= 0; }

void VhSystemSocket::setSocketOption() { VtSocketSetNoDelay(descriptor, 1); }

void VhSystemSocket::setNonBlocking(bool on) {
  nonBlocking = on;
  if (!aborted) VtSocketSetNonBlocking(descriptor, on ? 1 : 0);
}

bool VhSystemSocket::isNonBlocking() { return nonBlocking; }

std::string VhSystemSocket::peerName() {
  if (aborted) return "";
  char text[17];
  const char* name = VtSocketGetPeerAddress(descriptor, text);
  return name ? std::string(name) : std::string();
}

int VhSystemSocket::localPort() {
  if (aborted) return 0;
  return VtSocketGetSockPort(descriptor);
}
