#include "hosts/VhChannelFrame.h"

#include <cstdlib>
#include <cstring>

namespace {

void fill(VtByteBuffer& buffer, const char* bytes, size_t n) {
  buffer.clear();
  if (n == 0) return;
  char* p = static_cast<char*>(std::malloc(n));
  if (!p) abort();
  std::memcpy(p, bytes, n);
  buffer.adopt(p, n);
}

}  // namespace

const char* VhCheckChannelFrameReply(const char* bytes, size_t n, VhChannelFrameLayout& layout) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
  if (n < 3 || b[0] != 't') return "Communication error.";
  size_t t = size_t(b[1]) << 8 | b[2];
  size_t pos = 3;
  if (t > n - pos) return "Communication error";
  layout.headerAt = pos;
  layout.headerLength = t;
  pos += t;
  if (pos >= n || b[pos] != 'f') return "Communication error.";
  ++pos;
  if (n - pos < 4 || (b[pos] & 0x80)) return "Communication error";
  uint64_t f = uint64_t(b[pos]) << 24 | uint64_t(b[pos + 1]) << 16 | uint64_t(b[pos + 2]) << 8 | b[pos + 3];
  pos += 4;
  if (f > n - pos) return "Communication error";
  layout.frameAt = pos;
  layout.frameLength = size_t(f);
  return nullptr;
}

const char* VhParseChannelFrameReply(const char* bytes, size_t n, VtByteBuffer& header, VtByteBuffer& frame) {
  VhChannelFrameLayout layout;
  if (const char* error = VhCheckChannelFrameReply(bytes, n, layout)) return error;
  fill(header, bytes + layout.headerAt, layout.headerLength);
  fill(frame, bytes + layout.frameAt, layout.frameLength);
  return nullptr;
}

const char* VhTakeChannelFrameReply(char* storage, size_t n, VtByteBuffer& header, VtByteBuffer& frame) {
  VhChannelFrameLayout layout;
  if (const char* error = VhCheckChannelFrameReply(storage, n, layout)) {
    std::free(storage);
    return error;
  }
  fill(header, storage + layout.headerAt, layout.headerLength);
  frame.clear();
  if (layout.frameLength == 0) {
    std::free(storage);
    return nullptr;
  }
  // The frame starts a few bytes in: move it to the front of its storage.
  std::memmove(storage, storage + layout.frameAt, layout.frameLength);
  frame.adopt(storage, layout.frameLength);
  return nullptr;
}

std::string VhEncodeChannelFrameReply(const std::string& header, const std::string& frame) {
  std::string r;
  r.reserve(header.size() + frame.size() + 8);
  r += 't';
  r += char(header.size() >> 8 & 0xFF);
  r += char(header.size() & 0xFF);
  r += header;
  r += 'f';
  const uint32_t f = uint32_t(frame.size());
  r += char(f >> 24 & 0xFF);
  r += char(f >> 16 & 0xFF);
  r += char(f >> 8 & 0xFF);
  r += char(f & 0xFF);
  r += frame;
  return r;
}
