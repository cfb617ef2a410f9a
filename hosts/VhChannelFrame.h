#pragma once
// The reply of the channel-frame command: 't', u16 T, T header bytes, 'f',
// u32 F (highest bit clear), F frame bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/VtByteBuffer.h"

// The largest reply taken from a host (ample for the hosts' frames).
constexpr uint32_t kVhMaxChannelReply = 64u << 20;

// Where the blocks lie in a reply.
struct VhChannelFrameLayout {
  size_t headerAt = 0, headerLength = 0, frameAt = 0, frameLength = 0;
};
// Null when the reply is well formed (layout filled), else the failure text.
const char* VhCheckChannelFrameReply(const char* bytes, size_t n, VhChannelFrameLayout& layout);
// Null on success (the two blocks filled), else the failure text.
const char* VhParseChannelFrameReply(const char* bytes, size_t n, VtByteBuffer& header, VtByteBuffer& frame);
// The same over a reply in storage from malloc, which the frame block takes
// over (no copy of the frame); the storage is freed on failure.
const char* VhTakeChannelFrameReply(char* storage, size_t n, VtByteBuffer& header, VtByteBuffer& frame);
// The reply for the two blocks (what a host sends after 'c' and N).
std::string VhEncodeChannelFrameReply(const std::string& header, const std::string& frame);

// A decoded channel frame: pixels 0xRRGGBBAA, bottom row first, from array
// new (the caller frees them with delete[] or hands them on); kind 1 colour,
// 2 grey.
struct VhChannelImage {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int kind = 0;
};
// Decodes the header block ('i', 'c' or 'b', u16 width, u16 height) and the
// frame block (rows top first, red, green, blue or grey bytes). True with
// the image filled; false with the reason on the process-wide chain
// (*showAtOnce tells the two texts meant for an immediate error box). An
// empty header has no image ("Camera channel contained no image data.").
// The frame block must hold every row: the size is checked in 64 bits
// against the block before anything is allocated, and the pixel count
// against kVhMaxChannelReply.
// A frame of zero width or height has no picture to show and is refused
// with a message naming the channel, when one is given.
bool VhDecodeChannelFrame(const VtByteBuffer& header, const VtByteBuffer& frame, VhChannelImage& image,
                          bool* showAtOnce = nullptr, const char* channel = nullptr);
