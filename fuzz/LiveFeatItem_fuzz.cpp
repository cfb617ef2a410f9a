// Live-feature items come from a host: reading them from a socket fed from
// memory must never read past the bytes, size the image sink only after the
// header's check, and keep reading item after item in step.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/VhLiveFeat.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Reads from a fixed block; the end of the block is the end of the stream.
class MemorySocket : public VhSocketInterface {
 public:
  MemorySocket(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool hasInput() override { return pos_ < size_; }
  int read(void* buf, size_t n) override {
    if (pos_ >= size_) return -1;
    size_t k = n < size_ - pos_ ? n : size_ - pos_;
    std::memcpy(buf, data_ + pos_, k);
    pos_ += k;
    return int(k);
  }
  int write(const void*, size_t n) override { return int(n); }
  void close() override {}
  void abort() override {}
  bool isOpen() override { return true; }
  void setSocketOption() override {}
  void setNonBlocking(bool) override {}
  bool isNonBlocking() override { return false; }
  std::string peerName() override { return ""; }
  int localPort() override { return 0; }
  size_t position() const { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

struct Sink : VhStoreProtocol::LiveFeatImageSink {
  void resize(int w, int h) override {
    check(uint64_t(w) * uint64_t(h) <= VhStoreProtocol::kMaxLiveFeatImage);
    pixels_.assign(size_t(w) * size_t(h), 0);
  }
  unsigned char* pixels() override { return pixels_.data(); }
  std::vector<unsigned char> pixels_;
};

struct Events : VhStoreProtocol::LiveFeatClientEventHandler {
  void rectangularMasksChanged(const VhStoreProtocol::RectangularMaskLists&) override {}
  void settingChanged(int, const VtStr&, double) override {}
  void thresholdChanged(int, int) override {}
  void messageNotUnderstood(const VtStr&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemorySocket socket(data, size);
  std::vector<char> raw;
  std::vector<VhStoreProtocol::LiveFeatSegment> segments(64);
  Sink sink;
  Events events;
  int timecode[5] = {0, 0, 0, 0, 0};
  // Items until the bytes run out; each read moves on or fails.
  for (int items = 0; items < 64 && socket.hasInput(); ++items) {
    VtExceptionHandler handler;
    const size_t before = socket.position();
    VtNullable<int> n = VhStoreProtocol::readSegmentsOrHeader(socket, raw, segments.data(), 64, sink,
                                                              timecode, events, handler);
    if (!n.isNull()) check(n.value() >= 0 && n.value() <= 64);
    if (handler.hasError() || socket.position() == before) break;
  }
  return 0;
}
