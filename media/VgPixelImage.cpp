/*
 * Owns and moves around arrays of pixel words, with two allocators that fit one callback shape.
 * The constructors, assignments, adopt and release keep one rule: a buffer has one owner, so a
 * moved-from or released image ends at 0 x 0 with a null pointer. Rotation fills a fresh buffer
 * and hands it over through adopt.
 */
#include "media/VgPixelImage.h"

#include <cstring>
#include <utility>

// A count of 0 still gets one word, so the array is never of zero length.
uint32_t* VgAllocPixels(size_t count) { return new uint32_t[count ? count : 1]; }

uint32_t* VgDefaultPixelAllocator(size_t count, void*) { return VgAllocPixels(count); }

uint32_t* VgPresetBufferAllocator(size_t count, void* user) {
  const VgPresetBuffer* preset = static_cast<const VgPresetBuffer*>(user);
  if (!preset || !preset->buffer || count > preset->pixels) return nullptr;
  return preset->buffer;
}

VgPixelImage::VgPixelImage(int w, int h) {
  if (w > 0 && h > 0) {
    width = w;
    height = h;
    pixels = VgAllocPixels(size_t(w) * size_t(h));
  }
}

VgPixelImage::VgPixelImage(const VgPixelImage& other) : width(other.width), height(other.height) {
  if (other.pixels) {
    const size_t n = size_t(width) * size_t(height);
    pixels = VgAllocPixels(n);
    std::memcpy(pixels, other.pixels, n * sizeof(uint32_t));
  }
}

VgPixelImage& VgPixelImage::operator=(const VgPixelImage& other) {
  if (this != &other) {
    // Copying first means that an allocation that throws leaves this image as it was.
    VgPixelImage copy(other);
    *this = std::move(copy);
  }
  return *this;
}

VgPixelImage::VgPixelImage(VgPixelImage&& other) noexcept
    : width(other.width), height(other.height), pixels(other.pixels) {
  other.width = other.height = 0;
  other.pixels = nullptr;
}

VgPixelImage& VgPixelImage::operator=(VgPixelImage&& other) noexcept {
  if (this != &other) {
    delete[] pixels;
    width = other.width;
    height = other.height;
    pixels = other.pixels;
    other.width = other.height = 0;
    other.pixels = nullptr;
  }
  return *this;
}

void VgPixelImage::adopt(int w, int h, uint32_t* buffer) {
  // Adopting the buffer already held changes only the dimensions; deleting it here would leave
  // pixels dangling.
  if (buffer != pixels) delete[] pixels;
  width = w;
  height = h;
  pixels = buffer;
}

uint32_t* VgPixelImage::release() {
  uint32_t* p = pixels;
  pixels = nullptr;
  width = height = 0;
  return p;
}

void VgPixelImage::rotate(VgPixelImage& target, int kind) const {
  if (kind < 1 || kind > 3 || !pixels || width <= 0 || height <= 0) return;
  const int w = width, h = height;
  uint32_t* out = VgAllocPixels(size_t(w) * size_t(h));
  // Row length of the result. A 3 x 2 source with kind 1 gives rows of 2: pixel (2, 1) goes to (0,
  // 2), word 2 * 2 + 0 = 4.
  const int tw = kind == 3 ? w : h;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = pixels + size_t(y) * w;
    for (int x = 0; x < w; ++x) {
      int tx, ty;
      if (kind == 1) {
        tx = h - 1 - y;
        ty = x;
      } else if (kind == 2) {
        tx = y;
        ty = w - 1 - x;
      } else {
        tx = w - 1 - x;
        ty = h - 1 - y;
      }
      out[size_t(ty) * tw + tx] = row[x];
    }
  }
  // The source may be the target itself: the new buffer replaces the old
  // only after the copy.
  target.adopt(tw, kind == 3 ? h : w, out);
}
