#include "hosts/VhStoreProtocol.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace VhStoreProtocol {

bool writeAll(VhSocketInterface& socket, const void* bytes, int n) {
  const char* p = static_cast<const char*>(bytes);
  int done = 0;
  // A socket that takes nothing for this long is as good as gone.
  VtSystemClock clock;
  const VtClockTime deadline = VtClockAfter(clock.now(), VhHostDeadlineSeconds());
  while (done < n) {
    int w = socket.write(p + done, size_t(n - done));
    if (w < 0) return false;
    if (w == 0) {
      if (!VtClockBefore(clock.now(), deadline)) return false;
      usleep(1000);
    }
    done += w;
  }
  return true;
}

bool readAll(VhSocketInterface& socket, void* bytes, int n) {
  char* p = static_cast<char*>(bytes);
  int done = 0;
  VtSystemClock clock;
  const VtClockTime deadline = VtClockAfter(clock.now(), VhHostDeadlineSeconds());
  while (done < n) {
    int r = socket.read(p + done, size_t(n - done));
    if (r < 0) return false;
    if (r == 0) {
      if (!VtClockBefore(clock.now(), deadline)) return false;
      usleep(1000);
    }
    done += r;
  }
  return true;
}

bool writeByte(VhSocketInterface& socket, int b) {
  char c = char(b);
  return writeAll(socket, &c, 1);
}

bool writeUInt16(VhSocketInterface& socket, int v) {
  char b[2];
  char* p = b;
  putUInt16(p, v);
  return writeAll(socket, b, 2);
}

bool writeImageHeader(VhSocketInterface& socket, int width, int height) {
  char b[5];
  char* p = b;
  putByte(p, 'i');
  putUInt16(p, width);
  putUInt16(p, height);
  return writeAll(socket, b, 5);
}

int readByte(VhSocketInterface& socket) {
  unsigned char b = 0;
  if (!readAll(socket, &b, 1)) return 0;
  return b;
}

int readUInt16(VhSocketInterface& socket) {
  char b[2];
  if (!readAll(socket, b, 2)) return -1;
  const char* p = b;
  return takeUInt16(p);
}

int64_t readUInt32(VhSocketInterface& socket) {
  char b[4];
  if (!readAll(socket, b, 4)) return -1;
  const char* p = b;
  return int64_t(takeUInt32(p));
}

bool readUInt16Pair(VhSocketInterface& socket, int* first, int* second) {
  char b[4];
  int n = socket.read(b, 4);
  if (n < 2) return false;
  const char* p = b;
  *first = takeUInt16(p);
  if (n == 4) *second = takeUInt16(p);
  return true;
}

void putByte(char*& cursor, int b) { *cursor++ = char(b); }

void putUInt16(char*& cursor, int v) {
  *cursor++ = char(v >> 8 & 0xFF);
  *cursor++ = char(v & 0xFF);
}

void putUInt32(char*& cursor, uint32_t v) {
  *cursor++ = char(v >> 24 & 0xFF);
  *cursor++ = char(v >> 16 & 0xFF);
  *cursor++ = char(v >> 8 & 0xFF);
  *cursor++ = char(v & 0xFF);
}

int takeUInt16(const char*& cursor) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(cursor);
  cursor += 2;
  return p[0] << 8 | p[1];
}

uint32_t takeUInt32(const char*& cursor) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(cursor);
  cursor += 4;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool readExactly(char* bytes, int n, ReadWriteInterface& readWrite) {
  int got = readWrite.read(bytes, n);
  if (got == n) return true;
  fprintf(stderr, "readExactly()\n  Requested %d bytes, but received %d.\n", n, got);
  return false;
}

int64_t readUInt32Exactly(ReadWriteInterface& readWrite) {
  char b[4];
  if (!readExactly(b, 4, readWrite)) return -1;
  const char* p = b;
  return int64_t(takeUInt32(p));
}

bool readOrReport(VhSocketInterface& socket, void* bytes, int n, VtExceptionHandler& handler) {
  if (readAll(socket, bytes, n)) return true;
  handler.addError(VtStr("Socket read error."));
  return false;
}

void skipBytes(VhSocketInterface& socket, int n, VtExceptionHandler& handler) {
  char block[1024];
  while (n >= int(sizeof block)) {
    if (!readOrReport(socket, block, int(sizeof block), handler)) return;
    if (handler.hasError()) return;
    n -= int(sizeof block);
  }
  if (n > 0) readAll(socket, block, n);
}

bool sendJSonBody(VhSocketInterface& socket, const VtStr& text) {
  if (text.isNull()) return false;
  const int n = text.length();
  std::vector<char> buf(size_t(n) + 4);
  char* p = buf.data();
  putUInt32(p, uint32_t(n));
  std::memcpy(p, text.chars(), size_t(n));
  return writeAll(socket, buf.data(), n + 4);
}

namespace {
bool sendPrefixed(VhSocketInterface& socket, const char* prefix, int n, const VtStr& text) {
  if (text.isNull()) return false;
  if (!writeAll(socket, prefix, n)) return false;
  return sendJSonBody(socket, text);
}
}  // namespace

bool sendMessage(VhSocketInterface& socket, const VtStr& text) { return sendPrefixed(socket, "m", 1, text); }

bool sendConfigRequest(VhSocketInterface& socket, const VtStr& text) {
  return sendPrefixed(socket, "C", 1, text);
}

bool sendStreamMessage(VhSocketInterface& socket, const VtStr& text) {
  return sendPrefixed(socket, "\xFF\xFF\x01m", 4, text);
}

VtStr receiveJSon(VhSocketInterface& socket) {
  VhSystemSocket* system = dynamic_cast<VhSystemSocket*>(&socket);
  const bool bound = system && system->readTimeout() > 0.0f && !system->hasReadDeadline();
  if (bound) {
    // The whole body within the read time-out, not each receive.
    system->setReadDeadline(VtClockAfter(VtSystemClock().now(), system->readTimeout()));
  }
  JSonReceiver receiver(socket);
  while (receiver.isRunning()) receiver.step();
  if (bound) system->clearReadDeadline();
  return receiver.text;
}

VtStr requestReply(HostClientConfigProtocolInterface& protocol, const VtStr& request) {
  if (request.isNull() || !protocol.sendRequest(request)) return VtStr();
  return protocol.receiveReply(float(VhHostDeadlineSeconds()));
}

void JSonReceiver::restart(bool pollFirst) {
  state = 0;
  expectedLength = -1;
  text = VtStr();
  pollFlag = pollFirst;
}

void JSonReceiver::step() {
  for (;;) {
    if (state == 0) {
      if (pollFlag && !socket_->hasInput()) return;
      int64_t n = readUInt32(*socket_);
      if (n < 0 || n > kMaxJSonLength) {
        text = VtStr();
        state = 2;
        return;
      }
      expectedLength = n;
      state = 1;
    } else if (state == 1) {
      if (pollFlag && expectedLength > 0 && !socket_->hasInput()) return;
      std::vector<char> buf(size_t(expectedLength) + 1);
      if (readAll(*socket_, buf.data(), int(expectedLength))) {
        buf[size_t(expectedLength)] = 0;
        text = VtStr::fromBytes(buf.data(), int(expectedLength));
      } else {
        text = VtStr();
      }
      state = 2;
      return;
    } else {
      return;
    }
  }
}

}  // namespace VhStoreProtocol
