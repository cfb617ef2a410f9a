#pragma once
// Pixel buffers: width x height 32-bit words 0xRRGGBBAA (alpha 255 opaque),
// rows stored bottom-up, as OpenGL draws them. In memory the bytes of a
// pixel run alpha, blue, green, red.
#include <cstddef>
#include <cstdint>

// Hands out a buffer of at least `count` words for a reader to fill, or null
// (which fails the read). Readers call it once, after decoding, so that a
// caller can place the pixels in memory of its own.
typedef uint32_t* (*VgPixelAllocator)(size_t count, void* user);

// A new buffer of `count` words (array new; release with delete[]).
uint32_t* VgAllocPixels(size_t count);
// VgAllocPixels in the shape of a VgPixelAllocator.
uint32_t* VgDefaultPixelAllocator(size_t count, void* user);

// The allocator that reads a picture into memory the caller already owns:
// user points to a VgPresetBuffer, whose buffer is handed out when the
// picture fits; a larger picture gets null, which fails the read.
struct VgPresetBuffer {
  uint32_t* buffer = nullptr;
  size_t pixels = 0;
};
uint32_t* VgPresetBufferAllocator(size_t count, void* user);

// An image value that owns its pixel buffer (array new / delete[]).
class VgPixelImage {
 public:
  VgPixelImage() = default;
  // A buffer of width x height words, not cleared.
  VgPixelImage(int width, int height);
  VgPixelImage(const VgPixelImage& other);
  VgPixelImage& operator=(const VgPixelImage& other);
  VgPixelImage(VgPixelImage&& other) noexcept;
  VgPixelImage& operator=(VgPixelImage&& other) noexcept;
  ~VgPixelImage() { delete[] pixels; }

  // Takes over a buffer from VgAllocPixels (or array new).
  void adopt(int w, int h, uint32_t* buffer);
  // Gives the buffer up to the caller and empties the image.
  uint32_t* release();

  // The turned copy into target: kind 1 a quarter turn (target h x w, pixel
  // (x, y) to (h-1-y, x)), kind 2 the other quarter turn (to (y, w-1-x)),
  // kind 3 a half turn (to (w-1-x, h-1-y)). Any other kind, or an image
  // without pixels, leaves the target untouched.
  void rotate(VgPixelImage& target, int kind) const;

  int width = 0;
  int height = 0;
  uint32_t* pixels = nullptr;
};
