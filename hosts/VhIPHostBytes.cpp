/*
 * Moves bytes between the client and its hosts, and builds the camera, threshold and channel-frame
 * commands on those transfers. Host::read and Host::write use one plain system call for a
 * descriptor host and a deadline loop for a host with a port. The loops take their limits from
 * exchangeEnd and cancelDescriptor in the record: fetchChannelFrame sets the first for one
 * exchange and clears it again, setCancelDescriptor sets the second. The table-wide reads and
 * writes go through the enabled records in order and stop at the first failure. Nothing here opens
 * a descriptor, so the records must be connected beforehand.
 */
#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "hosts/VhChannelFrame.h"
#include "hosts/VhIPHost.h"
#include "hosts/VhIPHostImpl.h"
#include "hosts/VhStoreProtocol.h"
#include "hosts/VtSocket.h"
#include "toolkit/VtProcess.h"

namespace {

// The deadline of one transfer: the host deadline from now, or the end of
// the whole exchange when that comes first.
VtClockTime transferDeadline(const VtClockTime& exchangeEnd) {
  const VtClockTime deadline = VtClockAfter(VtSystemClock().now(), VhHostDeadlineSeconds());
  const bool bounded = exchangeEnd.seconds != 0 || exchangeEnd.microseconds != 0;
  // An all-zero exchangeEnd sets no bound. With a host deadline of 10 s and an exchange ending at
  // 110, a read begun at 104 would run to 114 on its own, so 110 is returned.
  return bounded && VtClockBefore(exchangeEnd, deadline) ? exchangeEnd : deadline;
}

// Seconds and microseconds left until the deadline; false when none is.
bool remaining(const VtClockTime& deadline, long* s, long* us) {
  VtClockTime left = VtClockRemaining(VtSystemClock().now(), deadline);
  if (left.seconds == 0 && left.microseconds == 0) return false;
  *s = long(left.seconds);
  *us = long(left.microseconds);
  return true;
}

// Waits until fd is ready (1), the time is up (0), the cancel descriptor
// became readable (0) or the wait failed (-1).
int waitReady(int fd, int cancel, bool forWrite, long s, long us) {
  if (cancel < 0) return forWrite ? VtSocketWaitWritable(fd, s, us) : VtSocketWaitReadable(fd, s, us);
  if (forWrite) {
    // The cancel descriptor is looked at between short waits for writing.
    const long slice = s > 0 || us > 100000 ? 100000 : us;
    int r = VtSocketWaitWritable(fd, 0, slice);
    if (r != 0) return r;
    // Polls the cancel descriptor without waiting. 0 means cancelled, or that this slice was all
    // the time left; 2 tells socketWrite to recompute the time and wait again. With 0.25 s left
    // the slice is 0.1 s, so an idle wait gives 2.
    return VtSocketWaitReadable(cancel, 0, 0) > 0 ? 0 : (s == 0 && us <= slice ? 0 : 2);
  }
  int fds[2] = {fd, cancel}, ready[2] = {0, 0};
  int r = VtSocketWaitReadableSet(fds, ready, 2, s, us);
  if (r <= 0) return r;
  // Cancel wins even when fd has data waiting too, so a stopped fetch takes no further bytes.
  return ready[1] ? 0 : 1;
}

// One deadline covers all n bytes, so a host sending them singly gains no extra time. The count is
// short when time runs out, cancel fires or the peer closes, so callers must compare it with n.
int socketRead(int fd, char* p, int n, const VtClockTime& exchangeEnd, int cancel) {
  const VtClockTime deadline = transferDeadline(exchangeEnd);
  int got = 0;
  long s = 0, us = 0;
  while (got < n && remaining(deadline, &s, &us)) {
    int r = waitReady(fd, cancel, false, s, us);
    if (r < 0) return got > 0 ? got : -1;
    if (r == 0) break;
    ssize_t k = recv(fd, p + got, size_t(n - got), 0);
    if (k == 0) break;
    if (k < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        // The wait reported input but nothing could be taken. The pause keeps the loop from
        // spinning, and the deadline is checked again at its top.
        VtSleepTicks(1);
        continue;
      }
      return -1;
    }
    got += int(k);
  }
  return got;
}

int socketWrite(int fd, const char* p, int n, const VtClockTime& exchangeEnd, int cancel) {
  const VtClockTime deadline = transferDeadline(exchangeEnd);
  int sent = 0;
  long s = 0, us = 0;
  while (sent < n && remaining(deadline, &s, &us)) {
    int r = waitReady(fd, cancel, true, s, us);
    if (r < 0) return sent > 0 ? sent : -1;
    if (r == 0) break;
    if (r == 2) continue;
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE, which by default
    // ends the process. MSG_DONTWAIT keeps a large send from blocking past the deadline; the loop
    // sends the rest.
    ssize_t k = send(fd, p + sent, size_t(n - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (k < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return sent > 0 ? sent : -1;
    }
    sent += int(k);
  }
  return sent;
}

}  // namespace

int VhIPHost::Host::write(const void* data, int n, VtExceptionHandler* h) {
  const char* p = static_cast<const char*>(data);
  int r = port == 0 ? int(::write(descriptor, p, size_t(n)))
                    : socketWrite(descriptor, p, n, exchangeEnd, cancelDescriptor);
  if (r != n && h) h->addError(VtStr(port == 0 ? "File write error" : "Socket write error"));
  return r;
}

int VhIPHost::Host::read(void* buf, int n, VtExceptionHandler* h) {
  char* p = static_cast<char*>(buf);
  int r = port == 0 ? int(::read(descriptor, p, size_t(n)))
                    : socketRead(descriptor, p, n, exchangeEnd, cancelDescriptor);
  if (r != n && h) h->addError(VtStr(port == 0 ? "File read error" : "Socket read error"));
  return r;
}

bool VhIPHost::Host::writeByte(int b, VtExceptionHandler* h) {
  char c = char(b);
  return write(&c, 1, h) == 1;
}

bool VhIPHost::Host::writeU16(int v, VtExceptionHandler* h) {
  char b[2];
  char* p = b;
  VhStoreProtocol::putUInt16(p, v);
  return write(b, 2, h) == 2;
}

bool VhIPHost::Host::writeU32(uint32_t v, VtExceptionHandler* h) {
  char b[4];
  char* p = b;
  VhStoreProtocol::putUInt32(p, v);
  return write(b, 4, h) == 4;
}

int VhIPHost::Host::readByte(VtExceptionHandler* h) {
  // Unsigned, so that a byte of 0xFF comes back as 255 and stays distinct from the -1 of a failed
  // read.
  unsigned char b = 0;
  if (read(&b, 1, h) != 1) return -1;
  return b;
}

int VhIPHost::Host::readU16() {
  char b[2];
  if (!readExactly(b, 2)) return -1;
  const char* p = b;
  return VhStoreProtocol::takeUInt16(p);
}

int64_t VhIPHost::Host::readU32() {
  HostReadWrite rw(*this);
  return VhStoreProtocol::readUInt32Exactly(rw);
}

bool VhIPHost::Host::readExactly(char* buf, int n) {
  HostReadWrite rw(*this);
  return VhStoreProtocol::readExactly(buf, n, rw);
}

bool VhIPHost::Host::sendString(const VtStr& text) {
  const int n = text.length() + 1;
  return write(text.chars(), n, &VtGlobalExceptionHandler()) == n;
}

// On failure the hosts before the failing one have already been sent the bytes. With no enabled
// host it succeeds.
bool VhIPHost::writeAll(const void* data, int n, VtExceptionHandler* h) {
  for (Host& host : hosts_)
    if (!host.disabled && host.write(data, n, h) != n) return false;
  return true;
}

bool VhIPHost::writeByteAll(int b, VtExceptionHandler* h) {
  for (Host& host : hosts_)
    if (!host.disabled && !host.writeByte(b, h)) return false;
  return true;
}

bool VhIPHost::writeU16All(int v, VtExceptionHandler* h) {
  for (Host& host : hosts_)
    if (!host.disabled && !host.writeU16(v, h)) return false;
  return true;
}

// -1 stands for a failed read, for differing answers and for no enabled host: 5 and 5 give 5,
// while 5 and 7 give -1. Hosts after a mismatch are left unread.
int VhIPHost::readByteAll(VtExceptionHandler* h) {
  int common = -1;
  for (Host& host : hosts_) {
    if (host.disabled) continue;
    int b = host.readByte(h);
    if (b < 0 || (common >= 0 && b != common)) return -1;
    common = b;
  }
  return common;
}

int VhIPHost::readU16Sum() {
  int sum = 0;
  for (Host& host : hosts_) {
    if (host.disabled) continue;
    int v = host.readU16();
    if (v < 0) return -1;
    sum += v;
  }
  return sum;
}

int VhIPHost::readCommonU16() {
  int common = -1;
  for (Host& host : hosts_) {
    if (host.disabled) continue;
    int v = host.readU16();
    if (v < 0) return -1;
    if (common != -1 && v != common) {
      VtGlobalExceptionHandler().addError("Host data mismatch.  %d vs. %d\n", v, common);
      return -1;
    }
    common = v;
  }
  return common;
}

// Every enabled host is told, not just the holder: the holder gets its zero-based number, the
// others 0xFFFF. If the camera is local number 2, its host is sent 1. Camera 0 or below has no
// holder, so all enabled hosts get 0xFFFF.
bool VhIPHost::selectCamera(int camera) {
  Host* holder = nullptr;
  int local = 0;
  if (camera > 0) hostForCamera(camera, &holder, &local);
  for (Host& host : hosts_) {
    if (host.disabled) continue;
    if (!host.writeByte('c', nullptr)) return false;
    if (!host.writeU16(&host == holder ? local - 1 : 0xFFFF, nullptr)) return false;
  }
  return true;
}

void VhIPHost::setThreshold(int camera, int value, VtExceptionHandler* h) {
  Host* holder = nullptr;
  int local = 0;
  hostForCamera(camera, &holder, &local);
  if (!holder) return;
  // Stored before anything is sent, so a disabled host's record is updated as well.
  holder->setThresholdValue(local, value);
  if (holder->disabled) return;
  // The newest entry is remembered so that errors already pending in h don't stop the command;
  // only an entry added by these writes does. Without a handler failed() is always false and all
  // three writes are tried.
  const VtExceptionHandler::Entry* mark = h ? h->newestEntry() : nullptr;
  auto failed = [&] { return h && h->newestEntry() != mark && h->hasError(); };
  holder->writeByte('t', h);
  if (failed()) return;
  holder->writeU16(local - 1, h);
  if (failed()) return;
  holder->writeU16(value, h);
}

namespace {

void reportChannel(const char* text, const char* channel, const char* hostText, const char* path) {
  VtGlobalExceptionHandler().addError(VtStr(text) + ": channel " + channel + " host " + hostText + " path " +
                                      path + ".");
}

// One exchange with one record; the failure text, or null.
const char* fetchFrom(VhIPHost::Host& host, const char* path, const char* channel, uint32_t frameIndex,
                      VtByteBuffer& header, VtByteBuffer& frame) {
  VtExceptionHandler& g = VtGlobalExceptionHandler();
  const size_t pathLength = strlen(path), channelLength = strlen(channel);
  // The 6 are the two zero bytes and the four bytes of the frame index. Path "/a" and channel "b"
  // give 2 + 1 + 6 = 9, and a request of 13 bytes with 'G', 'c' and the length itself. The length
  // must fit its 16-bit field.
  const size_t length = pathLength + channelLength + 6;
  if (length > 0xFFFF) return "Communication error";
  // 'G' 'c', L, the path and the channel with their zero bytes, the frame
  // index: one write, so the request travels as one segment.
  std::vector<char> request(length + 4);
  char* p = request.data();
  VhStoreProtocol::putByte(p, 'G');
  VhStoreProtocol::putByte(p, 'c');
  VhStoreProtocol::putUInt16(p, int(length));
  std::memcpy(p, path, pathLength + 1);
  p += pathLength + 1;
  std::memcpy(p, channel, channelLength + 1);
  p += channelLength + 1;
  VhStoreProtocol::putUInt32(p, frameIndex);
  if (host.write(request.data(), int(request.size()), &g) != int(request.size()))
    return "Communication error";
  int c = host.readByte(&g);
  if (c < 0) return "Communication error";
  if (c != 'c') return "Couldn't find channel";
  unsigned char nb[4];
  if (host.read(nb, 4, &g) != 4) return "Communication error";
  const uint32_t n = uint32_t(nb[0]) << 24 | uint32_t(nb[1]) << 16 | uint32_t(nb[2]) << 8 | nb[3];
  // A lying length never sizes a buffer.
  if (n > kVhMaxChannelReply) return "Communication error";
  // malloc(0) may return null, which the next line would take for exhausted memory, so an empty
  // reply still gets one byte.
  char* reply = static_cast<char*>(std::malloc(n ? n : 1));
  if (!reply) abort();
  if (n > 0 && host.read(reply, int(n), &g) != int(n)) {
    std::free(reply);
    return "Communication error";
  }
  return VhTakeChannelFrameReply(reply, n, header, frame);
}

}  // namespace

void VhIPHost::setCancelDescriptor(int fd) {
  for (Host& host : hosts_) host.cancelDescriptor = fd;
}

bool VhIPHost::fetchChannelFrame(const char* hostText, const char* path, const char* channel,
                                 uint32_t frameIndex, VtByteBuffer& header, VtByteBuffer& frame) {
  bool found = false;
  for (Host& host : hosts_) {
    if (!(host.name == hostText)) continue;
    found = true;
    // One deadline for the request and the whole reply: a host that sends
    // each part just in time for its own read cannot stretch the wait.
    host.exchangeEnd = VtClockAfter(VtSystemClock().now(), VhHostDeadlineSeconds());
    const char* error = fetchFrom(host, path, channel, frameIndex, header, frame);
    // Cleared before the error is looked at, so that after a failed fetch too the record's later
    // transfers have only their own deadline.
    host.exchangeEnd = VtClockTime();
    if (error) {
      reportChannel(error, channel, hostText, path);
      return false;
    }
  }
  if (!found) {
    VtGlobalExceptionHandler().addError(VtStr("Host ") + hostText + " not found in current acquire hosts.");
    return false;
  }
  return true;
}
