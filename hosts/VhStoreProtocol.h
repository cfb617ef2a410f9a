#pragma once
// The JSON message layer between the host client and an acquisition host:
// the framing of JSON bodies (u32 big-endian length and the text), the byte
// helpers over a socket that the byte commands use as well, and the receiver
// of one body.
#include <cstdint>

#include "hosts/VhSocket.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtStr.h"

// A protocol task: stepped until it no longer runs.
class VhStoreTask {
 public:
  virtual ~VhStoreTask() = default;
  virtual void step() = 0;
  virtual bool isRunning() = 0;
};

namespace VhStoreProtocol {

// The largest JSON body taken from a host; a longer one is a failed read.
constexpr int64_t kMaxJSonLength = 16 << 20;

class ReadWriteInterface {
 public:
  virtual int read(void* bytes, int n) = 0;
  virtual int write(const void* bytes, int n) = 0;

 protected:
  ~ReadWriteInterface() = default;
};

class HostClientConfigProtocolInterface {
 public:
  virtual bool sendRequest(const VtStr& text) = 0;
  virtual VtStr receiveReply(float timeoutSeconds) = 0;

 protected:
  ~HostClientConfigProtocolInterface() = default;
};

// Socket helpers.
bool writeAll(VhSocketInterface& socket, const void* bytes, int n);
bool readAll(VhSocketInterface& socket, void* bytes, int n);
bool writeByte(VhSocketInterface& socket, int b);
bool writeUInt16(VhSocketInterface& socket, int v);
bool writeImageHeader(VhSocketInterface& socket, int width, int height);
int readByte(VhSocketInterface& socket);        // 0 on failure
int readUInt16(VhSocketInterface& socket);      // -1 on failure
int64_t readUInt32(VhSocketInterface& socket);  // -1 on failure
// One read of up to four bytes: fewer than two fail; the second value only
// when all four came.
bool readUInt16Pair(VhSocketInterface& socket, int* first, int* second);
void putByte(char*& cursor, int b);
void putUInt16(char*& cursor, int v);
void putUInt32(char*& cursor, uint32_t v);
int takeUInt16(const char*& cursor);
uint32_t takeUInt32(const char*& cursor);
bool readExactly(char* bytes, int n, ReadWriteInterface& readWrite);
int64_t readUInt32Exactly(ReadWriteInterface& readWrite);  // -1 on failure
bool readOrReport(VhSocketInterface& socket, void* bytes, int n, VtExceptionHandler& handler);
void skipBytes(VhSocketInterface& socket, int n, VtExceptionHandler& handler);

// Framing. A null text is never sent.
bool sendJSonBody(VhSocketInterface& socket, const VtStr& text);
bool sendMessage(VhSocketInterface& socket, const VtStr& text);
bool sendConfigRequest(VhSocketInterface& socket, const VtStr& text);
bool sendStreamMessage(VhSocketInterface& socket, const VtStr& text);
// One whole body; null on failure. A socket with a read time-out takes
// that long at most for the whole body.
VtStr receiveJSon(VhSocketInterface& socket);
// Null when the send fails or no reply comes within the host deadline.
VtStr requestReply(HostClientConfigProtocolInterface& protocol, const VtStr& request);

class JSonReceiver : public VhStoreTask {
 public:
  explicit JSonReceiver(VhSocketInterface& socket) : socket_(&socket) {}
  void step() override;
  bool isRunning() override { return state != 2; }
  void restart(bool pollFirst);

  VtStr text;
  int state = 0;  // 0 reading the length, 1 reading the text, 2 finished
  int64_t expectedLength = -1;
  bool pollFlag = false;

 private:
  VhSocketInterface* socket_;
};

}  // namespace VhStoreProtocol
