#include "hosts/VtSocket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/VtProcess.h"

namespace {

int gFailed = 0;
VtSocketFailureCallback gCallback = nullptr;
void* gCallbackWord = nullptr;
volatile sig_atomic_t gAlarmed = 0;
int gAlarmSeconds = 0;
sockaddr_in gBindAddress;

// A select() failure other than an interruption that repeats this often
// ends the wait instead of printing for ever.
constexpr int kMaxSelectFailures = 100;

void fail() {
  if (gCallback) gCallback(gCallbackWord);
  gFailed = 1;
}

bool fitsSet(int fd) { return fd >= 0 && fd < FD_SETSIZE; }

// The waits poll, which has no descriptor limit: a select() set holds only
// descriptors below FD_SETSIZE, and the program may well have a pipe or a
// file above it open when it asks a host. An interrupted wait goes on for
// the time left, read from a clock that never jumps.
timespec monotonicNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

timespec plus(timespec t, long seconds, long microseconds) {
  t.tv_sec += seconds + microseconds / 1000000;
  t.tv_nsec += (microseconds % 1000000) * 1000;
  if (t.tv_nsec >= 1000000000) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000;
  }
  return t;
}

// until - now, or zero once it has passed.
timespec left(const timespec& until) {
  const timespec now = monotonicNow();
  timespec r{0, 0};
  if (now.tv_sec > until.tv_sec || (now.tv_sec == until.tv_sec && now.tv_nsec >= until.tv_nsec)) return r;
  r.tv_sec = until.tv_sec - now.tv_sec;
  r.tv_nsec = until.tv_nsec - now.tv_nsec;
  if (r.tv_nsec < 0) {
    r.tv_sec -= 1;
    r.tv_nsec += 1000000000;
  }
  return r;
}

// One wait for the events on every descriptor, no longer than the time
// (without limit when seconds < 0), repeated on interruption with the time
// left; microseconds beyond a second carry into the seconds, as select()
// takes them. The ready count; -1 for a descriptor that is not open, or for
// negative microseconds, refused with the message select() gave them.
int pollFor(pollfd* fds, int count, long seconds, long microseconds) {
  if (seconds >= 0 && microseconds < 0) {
    errno = EINVAL;
    perror("select");
    return -1;
  }
  const bool limited = seconds >= 0;
  const timespec until = limited ? plus(monotonicNow(), seconds, microseconds) : timespec{0, 0};
  for (int failures = 0;;) {
    timespec rest = limited ? left(until) : timespec{0, 0};
    const int n = ppoll(fds, nfds_t(count), limited ? &rest : nullptr, nullptr);
    if (n >= 0) {
      for (int i = 0; i < count; ++i)
        if (fds[i].revents & POLLNVAL) return -1;
      return n;
    }
    if (errno == EINTR) continue;
    perror("poll");
    if (++failures >= kMaxSelectFailures) return -1;
  }
}

int pollOne(int fd, short events, long seconds, long microseconds) {
  if (fd < 0) return -1;
  pollfd p{fd, events, 0};
  return pollFor(&p, 1, seconds, microseconds);
}

int getFlags(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) {
    perror("fcntl F_GETFL");
    abort();
  }
  return flags;
}

}  // namespace

int VtSocketLastFailed() { return gFailed; }

void VtSocketSetFailed() { gFailed = 1; }

void VtSocketSetFailureCallback(VtSocketFailureCallback callback, void* word) {
  gCallback = callback;
  gCallbackWord = word;
}

void VtSocketAlarmHandler(int) { gAlarmed = 1; }

void VtSocketSetReadAlarm(int seconds) { gAlarmSeconds = seconds; }

int VtSocketGetReadAlarm(int* seconds) {
  if (seconds) *seconds = gAlarmSeconds;
  return gAlarmSeconds;
}

int VtSocketGetError(int fd) {
  int error = 0;
  socklen_t len = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) < 0) return 0;
  return error;
}

int VtSocketConnectionWasRefused(int fd) {
  int error = VtSocketGetError(fd);
  fprintf(stderr, "VtSocketConnectionWasRefused: socket_error=%d\n", error);
  return error == ECONNREFUSED;
}

float VtSocketGetReceiveTimeout(int fd) {
  timeval tv{};
  socklen_t len = sizeof tv;
  if (getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, &len) < 0) return 0.0f;
  return float(tv.tv_sec) + float(tv.tv_usec) / 1000000.0f;
}

void SetSocketTimeout(int fd, float seconds) {
  timeval tv;
  tv.tv_sec = time_t(std::floor(seconds));
  tv.tv_usec = suseconds_t(std::fmod(double(seconds), 1.0) * 1000000.0);
  if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) < 0)
    fprintf(stderr, "SetSocketTimeout: setsockopt: %s\n", strerror(errno));
}

void VtSocketSetTimeout(int fd, float seconds) { SetSocketTimeout(fd, seconds); }

void VtSocketSetReuseAddress(int fd, int on) { setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on); }

int VtSocketSetNoDelay(int fd, int on) { return setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on); }

void VtSocketSetTimestamps(int fd, int on) {
  if (setsockopt(fd, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on) < 0) perror("setsockopt");
}

int VtSocketSetNonBlocking(int fd, int on) {
  int flags = getFlags(fd);
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (fcntl(fd, F_SETFL, flags) < 0) {
    perror("fcntl F_SETFL");
    abort();
  }
  return 0;
}

int VtSocketMakeBlocking(int fd) { return VtSocketSetNonBlocking(fd, 0); }

int VtSocketMakeNonBlocking(int fd) { return VtSocketSetNonBlocking(fd, 1); }

int VtSocketIsNonBlocking(int fd) { return (getFlags(fd) & O_NONBLOCK) ? 1 : 0; }

int VtSocketSetSync(int fd) {
  int r = fcntl(fd, F_SETFL, 4096);
  if (r < 0) {
    perror("fcntl F_SETFL,FSYNC");
    abort();
  }
  return r;
}

int VtSocketCreate() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  if (!fitsSet(fd)) {
    // The waits could not watch it.
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

int VtSocketResolve(sockaddr_in* address, const char* hostName, int port) {
  hostent* host = gethostbyname(hostName);
  if (!host || host->h_addrtype != AF_INET || !host->h_addr_list[0] || host->h_length != 4) return 0;
  std::memset(address, 0, sizeof *address);
  address->sin_family = sa_family_t(host->h_addrtype);
  address->sin_port = htons(uint16_t(port));
  std::memcpy(&address->sin_addr, host->h_addr_list[0], 4);
  return 1;
}

int VtSocketConnect(int fd, const char* hostName, int port) {
  sockaddr_in address;
  if (!VtSocketResolve(&address, hostName, port)) return 0;
  h_errno = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return 1;
  return errno == EINPROGRESS ? 1 : 0;
}

int VtSocketLookupHost(char* text, const char* hostName) {
  sockaddr_in address;
  if (!VtSocketResolve(&address, hostName, 0)) return 0;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&address.sin_addr);
  snprintf(text, 17, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  return 1;
}

int VtSocketBind(int fd, int port) {
  std::memset(&gBindAddress, 0, sizeof gBindAddress);
  gBindAddress.sin_family = AF_INET;
  gBindAddress.sin_addr.s_addr = htonl(INADDR_ANY);
  gBindAddress.sin_port = htons(uint16_t(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&gBindAddress), sizeof gBindAddress) < 0) return -1;
  return fd;
}

int VtSocketListen(int fd, int backlog) { return listen(fd, backlog) < 0 ? -1 : 0; }

int VtSocketOpenServer(int port, int backlog, int reuse) {
  int fd = VtSocketCreate();
  if (fd < 0) return -1;
  if (reuse) VtSocketSetReuseAddress(fd, 1);
  if (VtSocketBind(fd, port) < 0 || VtSocketListen(fd, backlog) < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int VtSocketOpenServerReuse(int port, int backlog) { return VtSocketOpenServer(port, backlog, 1); }

int VtSocketOpenServerNoReuse(int port, int backlog) { return VtSocketOpenServer(port, backlog, 0); }

int VtSocketAccept(int fd) {
  int c = accept(fd, nullptr, nullptr);
  return c < 0 ? -1 : c;
}

int VtSocketAcceptPending(int fd) { return VtSocketHasInput(fd) > 0 ? VtSocketAccept(fd) : -1; }

int VtSocketShutdownWrite(int fd) { return shutdown(fd, SHUT_WR); }

void VtSocketAbort(int fd) {
  linger l;
  l.l_onoff = 1;
  l.l_linger = 0;
  if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) < 0) perror("setsockopt(2)");
  close(fd);
}

int VtSocketClose(int fd) { return close(fd); }

int VtSocketGetSockPort(int fd) {
  sockaddr_storage address;
  socklen_t len = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &len) < 0) return 0;
  if (address.ss_family != AF_INET) {
    fprintf(stderr, "VtSocketGetSockPort: unknown family\n");
    return 0;
  }
  return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

const char* VtSocketGetPeerName(const sockaddr* address, char* text) {
  if (address->sa_family != AF_INET) {
    fprintf(stderr, "VtSocketGetPeerName: unknown family\n");
    return nullptr;
  }
  const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(address);
  if (!inet_ntop(AF_INET, &in->sin_addr, text, 17)) {
    fprintf(stderr, "VtSocketGetPeerName: failed to get string\n");
    return nullptr;
  }
  return text;
}

const char* VtSocketGetSockAddress(int fd, char* text) {
  sockaddr_storage address;
  socklen_t len = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &len) < 0) return nullptr;
  return VtSocketGetPeerName(reinterpret_cast<sockaddr*>(&address), text);
}

const char* VtSocketGetPeerAddress(int fd, char* text) {
  sockaddr_storage address;
  socklen_t len = sizeof address;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &len) < 0) return nullptr;
  return VtSocketGetPeerName(reinterpret_cast<sockaddr*>(&address), text);
}

int VtSocketWaitReadableSet(const int* fds, int* ready, int count, long seconds, long microseconds) {
  if (count <= 0) return pollFor(nullptr, 0, seconds, microseconds);
  std::vector<pollfd> set(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (fds[i] < 0) return -1;
    set[size_t(i)] = pollfd{fds[i], POLLIN, 0};
  }
  const int result = pollFor(set.data(), count, seconds, microseconds);
  if (result < 0) return result;
  // Readable as select() has it: data, an end of file or an error to read.
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const bool on = (set[size_t(i)].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    if (ready) ready[i] = on ? 1 : 0;
    n += on ? 1 : 0;
  }
  return n;
}

int VtSocketWaitReadableAny(const int* fds, int count, long seconds, long microseconds) {
  return VtSocketWaitReadableSet(fds, nullptr, count, seconds, microseconds);
}

int VtSocketWaitReadable(int fd, long seconds, long microseconds) {
  return VtSocketWaitReadableSet(&fd, nullptr, 1, seconds, microseconds);
}

int VtSocketHasInput(int fd) { return VtSocketWaitReadable(fd, 0, 0); }

int VtSocketWaitWritable(int fd, long seconds, long microseconds) {
  const int n = pollOne(fd, POLLOUT, seconds, microseconds);
  return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

int VtSocketCanWrite(int fd) { return VtSocketWaitWritable(fd, 0, 0); }

int VtSocketHasException(int fd) {
  pollfd p{fd, POLLPRI, 0};
  if (fd < 0) return -1;
  const int n = pollFor(&p, 1, 0, 0);
  return n < 0 ? -1 : ((p.revents & POLLPRI) ? 1 : 0);
}

int VtSocketSend(int fd, const void* data, int length) {
  ssize_t n = send(fd, data, size_t(length < 0 ? 0 : length), MSG_NOSIGNAL);
  if (n > 0) return int(n);
  if (n == 0 || errno == EINTR || errno == EAGAIN) return 0;
  fprintf(stderr, "send: %s\n", strerror(errno));
  return -1;
}

int VtSocketWrite(int fd, const void* data, int length) {
  if (length < 0) length = 0;
  ssize_t n = send(fd, data, size_t(length), MSG_NOSIGNAL);
  gFailed = 0;
  if (n < 0) {
    if (errno == EAGAIN) {
      if (length == 0) return 0;
      fail();
      return 0;
    }
    fail();
    return -1;
  }
  if (n < length) fail();
  return int(n);
}

int VtSocketWriteString(int fd, const char* text) {
  int n = VtSocketWrite(fd, text, int(strlen(text)));
  if (gFailed) return n;
  return VtSocketWrite(fd, "", 1);
}

int VtSocketWriteByte(int fd, int value) {
  unsigned char b = (unsigned char)value;
  return VtSocketWrite(fd, &b, 1);
}

int VtSocketWriteShort(int fd, int value) {
  unsigned char b[2] = {(unsigned char)(value >> 8), (unsigned char)value};
  return VtSocketWrite(fd, b, 2);
}

int VtSocketWriteInt(int fd, int value) {
  uint32_t v = uint32_t(value);
  unsigned char b[4] = {(unsigned char)(v >> 24), (unsigned char)(v >> 16), (unsigned char)(v >> 8),
                        (unsigned char)v};
  return VtSocketWrite(fd, b, 4);
}

int VtSocketWriteFloat(int fd, float value) {
  char text[128];
  int n = snprintf(text, sizeof text, "%g", double(value));
  if (n < 0) n = 0;
  if (n >= int(sizeof text)) n = int(sizeof text) - 1;
  VtSocketWriteShort(fd, n);
  if (gFailed) return -1;
  return VtSocketWrite(fd, text, n);
}

int VtSocketReceive(int fd, void* buffer, int size) {
  ssize_t n = recv(fd, buffer, size_t(size < 0 ? 0 : size), 0);
  if (n > 0) return int(n);
  if (n == 0) return -1;
  if (errno == EINTR || errno == EAGAIN) return 0;
  fprintf(stderr, "recv: %s\n", strerror(errno));
  return -1;
}

int VtSocketReceiveTimed(int fd, void* buffer, int size, float seconds) {
  float old = VtSocketGetReceiveTimeout(fd);
  const bool limited = seconds > 0.0f;
  const long whole = limited ? long(seconds) : 0;
  const timespec until = plus(monotonicNow(), whole, long((double(seconds) - double(whole)) * 1e6));
  SetSocketTimeout(fd, seconds);
  ssize_t n = -1;
  int error = 0;
  for (;;) {
    n = recv(fd, buffer, size_t(size < 0 ? 0 : size), 0);
    error = errno;
    if (n >= 0 || error != EINTR) break;
    if (!limited) continue;
    // Interrupted: the rest of the time, not a new wait nor none at all.
    const timespec rest = left(until);
    if (rest.tv_sec == 0 && rest.tv_nsec < 1000) {
      error = EAGAIN;
      break;
    }
    SetSocketTimeout(fd, float(double(rest.tv_sec) + double(rest.tv_nsec) / 1e9));
  }
  SetSocketTimeout(fd, old);
  if (n > 0) return int(n);
  if (n == 0) return -1;
  if (error == EAGAIN) return -1;
  fprintf(stderr, "recv: %s\n", strerror(error));
  return -1;
}

int VtSocketReadAll(int fd, void* buffer, int length) {
  gFailed = 0;
  if (length <= 0) return 0;
  char* p = static_cast<char*>(buffer);
  int got = 0;
  while (got < length) {
    ssize_t n = recv(fd, p + got, size_t(length - got), 0);
    if (n == 0) return got;
    if (n < 0) {
      if (errno != EAGAIN) {
        fail();
        return -1;
      }
      VtSleepTicks(1);
      n = 0;
    }
    if (gAlarmed) {
      fail();
      return -1;
    }
    got += int(n);
  }
  return length;
}

int VtSocketRead(int fd, void* buffer, int length) {
  if (gAlarmSeconds == 0) return VtSocketReadAll(fd, buffer, length);
  struct sigaction old;
  sigaction(SIGALRM, nullptr, &old);
  struct sigaction act = old;
  act.sa_handler = VtSocketAlarmHandler;
  act.sa_flags &= ~(SA_RESTART | SA_SIGINFO);
  sigaction(SIGALRM, &act, nullptr);
  alarm(unsigned(gAlarmSeconds));
  int n = VtSocketReadAll(fd, buffer, length);
  alarm(0);
  sigaction(SIGALRM, &old, nullptr);
  gAlarmed = 0;
  return n;
}

int VtSocketReadByte(int fd) {
  unsigned char b = 0;
  VtSocketRead(fd, &b, 1);
  return b;
}

int VtSocketReadShort(int fd) {
  unsigned char b[2];
  int n = VtSocketRead(fd, b, 2);
  if (gFailed) return -1;
  if (n != 2) {
    gFailed = 1;
    return -1;
  }
  return b[0] << 8 | b[1];
}

int VtSocketReadInt(int fd) {
  unsigned char b[4];
  int n = VtSocketRead(fd, b, 4);
  if (gFailed) return -1;
  if (n != 4) {
    gFailed = 1;
    return -1;
  }
  return int(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
}

char* VtSocketReadString(int fd, char* buffer, int maximum) {
  if (maximum <= 0) return buffer;
  for (int i = 0; i < maximum; ++i) {
    unsigned char b = 0;
    int n = VtSocketRead(fd, &b, 1);
    if (gFailed) {
      buffer[i] = 0;
      return nullptr;
    }
    if (n != 1) {
      // The peer closed before the terminator.
      buffer[i] = 0;
      gFailed = 1;
      return nullptr;
    }
    buffer[i] = char(b);
    if (b == 0) return buffer;
  }
  // Cut: the buffer ends within maximum all the same.
  buffer[maximum - 1] = 0;
  gFailed = 1;
  return buffer;
}

float VtSocketReadFloat(int fd) {
  char text[136];
  int length = VtSocketReadShort(fd);
  if (gFailed) return -1.0f;
  if (length > int(sizeof text) - 1) {
    // More than any float text: keep the stream in step, refuse the value.
    VtSocketSkip(fd, length);
    gFailed = 1;
    return -1.0f;
  }
  int n = VtSocketRead(fd, text, length);
  if (gFailed || n != length) {
    gFailed = 1;
    return -1.0f;
  }
  text[length] = 0;
  float value = 0.0f;
  if (sscanf(text, "%f", &value) != 1) {
    gFailed = 1;
    return -1.0f;
  }
  return value;
}

void VtSocketSkip(int fd, int count) {
  char block[1024];
  while (count > 0) {
    int n = count < int(sizeof block) ? count : int(sizeof block);
    int got = VtSocketRead(fd, block, n);
    if (gFailed) return;
    if (got != n) {
      gFailed = 1;
      return;
    }
    count -= n;
  }
}

int VtSocketReadTimed(int fd, void* buffer, int length, int* timedOut, float seconds) {
  if (timedOut) *timedOut = 0;
  float old = VtSocketGetReceiveTimeout(fd);
  SetSocketTimeout(fd, seconds);
  gFailed = 0;
  char* p = static_cast<char*>(buffer);
  int got = 0;
  bool error = false;
  while (got < length) {
    ssize_t n = recv(fd, p + got, size_t(length - got), 0);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EAGAIN) {
        if (timedOut) *timedOut = 1;
      } else {
        fail();
      }
      error = true;
      break;
    }
    got += int(n);
  }
  SetSocketTimeout(fd, old);
  if (error && got == 0) return -1;
  return got;
}

int VtSocketReceiveStamped(int fd, void* buffer, int length, double* seconds) {
  iovec io;
  io.iov_base = buffer;
  io.iov_len = size_t(length < 0 ? 0 : length);
  alignas(cmsghdr) char control[32];
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n = recvmsg(fd, &msg, 0);
  if (!seconds) return int(n);
  *seconds = -1.0;
  if (n < 0) return int(n);
  cmsghdr* c = msg.msg_controllen >= 16 ? CMSG_FIRSTHDR(&msg) : nullptr;
  if (!c) return int(n);
  if (c->cmsg_level != SOL_SOCKET) {
    fprintf(stderr, "Unknown level\n");
  } else if (c->cmsg_type != SCM_TIMESTAMP) {
    fprintf(stderr, "Unknown type\n");
  } else if (c->cmsg_len != 32) {
    fprintf(stderr, "Unknown size: %lu, %lu\n", (unsigned long)c->cmsg_len, 32ul);
    fprintf(stderr, "sizeof time: %lu\n", (unsigned long)sizeof(timeval));
  } else {
    timeval tv;
    std::memcpy(&tv, CMSG_DATA(c), sizeof tv);
    *seconds = double(tv.tv_sec) + double(tv.tv_usec) / 1000000.0;
  }
  return int(n);
}
