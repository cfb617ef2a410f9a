// The N reply bytes of a channel-frame fetch come from a host: the parse
// must never read past them, and two blocks it takes must encode to a reply
// that parses to the same blocks. The taking form must agree with it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/VhChannelFrame.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

std::string block(const VtByteBuffer& b) { return std::string(b.start ? b.start : "", b.size()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so reading one byte too many is caught.
  char* bytes = static_cast<char*>(std::malloc(size ? size : 1));
  std::memcpy(bytes, data, size);
  VtByteBuffer header, frame;
  const char* error = VhParseChannelFrameReply(bytes, size, header, frame);
  char* copy = static_cast<char*>(std::malloc(size ? size : 1));
  std::memcpy(copy, data, size);
  VtByteBuffer h2, f2;
  const char* error2 = VhTakeChannelFrameReply(copy, size, h2, f2);
  check((error == nullptr) == (error2 == nullptr));
  if (!error) {
    check(block(header) == block(h2) && block(frame) == block(f2));
    check(header.size() <= 0xFFFF && header.size() + frame.size() + 8 <= size);
    std::string again = VhEncodeChannelFrameReply(block(header), block(frame));
    VtByteBuffer h3, f3;
    check(VhParseChannelFrameReply(again.data(), again.size(), h3, f3) == nullptr);
    check(block(h3) == block(header) && block(f3) == block(frame));
  }
  std::free(bytes);
  return 0;
}
