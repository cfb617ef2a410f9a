/*
 * Takes a channel-frame reply apart, builds one, and turns its two blocks into an image.
 * VhCheckChannelFrameReply does the bounds checking and records where the blocks lie; the parse
 * and take functions rely on that layout and differ in whether the frame is copied or keeps the
 * reply's storage. VhDecodeChannelFrame then works on two such blocks and checks the header's
 * claims against the frame block before it writes a pixel.
 */
#include "hosts/VhChannelFrame.h"

#include <cstdlib>
#include <cstring>

#include "toolkit/VtExceptionHandler.h"

namespace {

// Replaces the buffer's contents with a copy of n bytes, made with malloc because the buffer takes
// the storage over. An n of 0 leaves it cleared.
void fill(VtByteBuffer& buffer, const char* bytes, size_t n) {
  buffer.clear();
  if (n == 0) return;
  char* p = static_cast<char*>(std::malloc(n));
  if (!p) abort();
  std::memcpy(p, bytes, n);
  buffer.adopt(p, n);
}

}  // namespace

// With a two-byte header and a three-byte frame, the header is at 3, 'f' at 5, the frame's length
// at 6 to 9 and the frame at 10, so n must be at least 13. Bytes after the frame are accepted.
const char* VhCheckChannelFrameReply(const char* bytes, size_t n, VhChannelFrameLayout& layout) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
  if (n < 3 || b[0] != 't') return "Communication error.";
  size_t t = size_t(b[1]) << 8 | b[2];
  size_t pos = 3;
  // Compared with what is left instead of added to pos, so a large length can't wrap past the
  // check.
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
  // The header must be copied out before the move below, which overwrites the front of the storage
  // where it lies.
  fill(header, storage + layout.headerAt, layout.headerLength);
  frame.clear();
  if (layout.frameLength == 0) {
    // Nothing adopts the storage when the frame is empty, so it is freed here.
    std::free(storage);
    return nullptr;
  }
  // The frame starts a few bytes in: move it to the front of its storage.
  std::memmove(storage, storage + layout.frameAt, layout.frameLength);
  frame.adopt(storage, layout.frameLength);
  return nullptr;
}

// The header may have at most 65535 bytes, as its length travels in two bytes, high byte first;
// the frame's length takes four.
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

bool VhDecodeChannelFrame(const VtByteBuffer& header, const VtByteBuffer& frame, VhChannelImage& image,
                          bool* showAtOnce, const char* channel) {
  image = VhChannelImage();
  if (showAtOnce) *showAtOnce = false;
  const size_t n = header.size(), m = frame.size();
  const unsigned char* h = reinterpret_cast<const unsigned char*>(header.start);
  if (n == 0) {
    VtReportError("Camera channel contained no image data.");
    return false;
  }
  if (h[0] != 'i') {
    VtReportError(h[0] == 't' ? "Camera channel contained timecode data." : "Unknown channel type.");
    if (showAtOnce) *showAtOnce = true;
    return false;
  }
  if (n < 2) {
    VtReportError("Invalid image type data.");
    return false;
  }
  int bytesPerPixel = 0;
  if (h[1] == 'c')
    bytesPerPixel = 3;
  else if (h[1] == 'b')
    bytesPerPixel = 1;
  if (!bytesPerPixel) {
    VtReportError("Unknown pixel format.");
    return false;
  }
  if (n < 4) {
    VtReportError("Can't get image width.");
    return false;
  }
  if (n < 6) {
    VtReportError("Can't get image height.");
    return false;
  }
  // Bytes 2, 128, 1, 224 give 2 * 256 + 128 = 640 by 1 * 256 + 224 = 480.
  const int width = h[2] * 256 + h[3], height = h[4] * 256 + h[5];
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  if (pixels == 0) {
    if (channel)
      VtReportError("Channel %s sent a frame of %d x %d pixels, which has no picture.", channel, width,
                    height);
    else
      VtReportError("The frame is %d x %d pixels, which has no picture.", width, height);
    return false;
  }
  // 640 x 480 in colour needs 921600 bytes; a longer frame block passes and its tail is ignored.
  if (m < uint64_t(bytesPerPixel) * pixels || pixels > kVhMaxChannelReply) {
    VtReportError("Frame data does not match type.");
    return false;
  }
  uint32_t* out = new uint32_t[pixels ? pixels : 1];
  const unsigned char* f = reinterpret_cast<const unsigned char*>(frame.start);
  const size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
  for (int r = 0; r < height; ++r) {
    // Rows are flipped: output row 0 comes from the last row received.
    const unsigned char* row = f + size_t(height - 1 - r) * rowBytes;
    uint32_t* dst = out + size_t(r) * size_t(width);
    if (bytesPerPixel == 3) {
      // Four bytes read at once from each pixel's first: the fourth, the
      // next pixel's red, is masked off. The last pixel of the frame has no
      // byte after it and is read byte by byte, as every pixel once was.
      const int whole = r == 0 ? width - 1 : width;
      int x = 0;
      for (; x < whole; ++x, row += 3) {
        uint32_t v;
        std::memcpy(&v, row, 4);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        v = __builtin_bswap32(v);
#endif
        // Bytes 10 20 30 40 (hex) are 0x10203040 by now; the mask and full alpha make 0x102030FF.
        dst[x] = (v & 0xFFFFFF00u) | 0xFFu;
      }
      for (; x < width; ++x, row += 3)
        dst[x] = uint32_t(row[0]) << 24 | uint32_t(row[1]) << 16 | uint32_t(row[2]) << 8 | 0xFF;
    } else {
      // Grey 0x80 times 0x01010100 is 0x80808000, and adding 0xFF gives 0x808080FF.
      for (int x = 0; x < width; ++x) dst[x] = uint32_t(row[x]) * 0x01010100u + 0xFF;
    }
  }
  image.pixels = out;
  image.width = width;
  image.height = height;
  image.kind = bytesPerPixel == 3 ? 1 : 2;
  return true;
}
