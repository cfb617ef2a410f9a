// Channel frames from acquisition hosts and channel files: the first input
// byte gives the header block's length, the header follows, the rest is the
// frame block. A frame that decodes must lie inside its block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "hosts/VhChannelFrame.h"
#include "toolkit/VtExceptionHandler.h"

using pvfuzz::check;

namespace {

VtByteBuffer copyOf(const uint8_t* data, size_t n) {
  VtByteBuffer b;
  if (!n) return b;
  char* p = static_cast<char*>(malloc(n));
  if (!p) abort();
  memcpy(p, data, n);
  b.adopt(p, n);
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t headerLength = data[0] < size - 1 ? data[0] : size - 1;
  const VtByteBuffer header = copyOf(data + 1, headerLength);
  const VtByteBuffer frame = copyOf(data + 1 + headerLength, size - 1 - headerLength);
  VhChannelImage image;
  if (VhDecodeChannelFrame(header, frame, image)) {
    const uint64_t bytesPerPixel = image.kind == 1 ? 3 : 1;
    check(image.kind == 1 || image.kind == 2);
    check(uint64_t(image.width) * uint64_t(image.height) * bytesPerPixel <= frame.size());
    check(image.pixels != nullptr);
    for (int i = 0; i < image.width * image.height; ++i) check((image.pixels[i] & 0xFF) == 0xFF);
    delete[] image.pixels;
  } else {
    check(image.pixels == nullptr);
    check(VtGlobalExceptionHandler().hasError());
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
