#pragma once
// Pixel rectangles: the 32-bit pixels of a rectangle of a GL window, read
// from the frame buffer, drawn back at any window position and depth, and
// read or written as image files. Pixels run from the bottom row up, each
// row left to right; the bytes of a pixel are A, B, G, R (GL_ABGR_EXT).
#include <cstddef>
#include <cstdint>

#include "media/VgImageFile.h"
#include "media/VgPixelImage.h"
#include "toolkit/VtStr.h"

class Vg_Rect {
 public:
  virtual ~Vg_Rect() = default;
  virtual bool isEmpty() const = 0;
  virtual void clear() = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual bool readPixels(int x0, int y0, int x1, int y1) = 0;
  virtual void draw() = 0;
  virtual void drawAt(int x, int y) = 0;

  // Saves the pixels as an image file (a temporary file renamed into place).
  void writeImage(const VtStr& path, VgImageFormat format, int quality);
  // The pixels as XPM text; false with "Unable to convert image." when the
  // conversion gives nothing.
  bool toXpm(VtStr& out);

 protected:
  virtual const uint32_t* pixelData() const = 0;
};

typedef void (*VgPixelDeallocator)(uint32_t* buffer, void* user);

class VgLRect : public Vg_Rect {
 public:
  VgLRect() = default;
  // Copies width x height words of source; without memory it keeps the
  // rectangle and holds no pixels.
  VgLRect(const uint32_t* source, int x0, int x1, int y0, int y1);
  // Takes the source's callbacks (not its user data), then assigns.
  VgLRect(const VgLRect& other);
  // A failed allocation leaves this rectangle empty, never copying through null.
  VgLRect& operator=(const VgLRect& other);
  ~VgLRect() override;

  bool isEmpty() const override { return pixels == nullptr; }
  void clear() override;
  int width() const override { return x1 - x0 + 1; }
  int height() const override { return y1 - y0 + 1; }
  bool readPixels(int x0, int y0, int x1, int y1) override;
  void draw() override;
  void drawAt(int x, int y) override;

  bool allocate();
  bool allocate(int x0, int y0, int x1, int y1);
  void setPixel(int column, int row, uint32_t value) { pixels[column + row * width()] = value; }
  uint32_t pixel(int column, int row) const { return pixels[column + row * width()]; }
  void replaceValue(const VgLRect& other, uint32_t value);
  // Reads an image file through the allocator when one is set; a file that
  // cannot be read leaves the rectangle empty.
  bool readImage(const VtStr& path);

  void setCallbacks(VgPixelAllocator alloc, VgPixelDeallocator dealloc, void* user);
  size_t pixelCount() const { return size_t(width()) * size_t(height()); }

  uint32_t* pixels = nullptr;
  VgPixelAllocator allocator = nullptr;
  VgPixelDeallocator deallocator = nullptr;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  void* userData = nullptr;

 protected:
  const uint32_t* pixelData() const override { return pixels; }

 private:
  void freePixels();
};

// One page of a flip book. Its pixels are carved from the flip book's frame
// memory and come back with the whole mapping, so the page gives them back
// through releasePixels, which does nothing.
class VagFramePage : public VgLRect {
 public:
  VagFramePage() = default;
  ~VagFramePage() override = default;
  // A copy would take the page allocator without the store it carves from;
  // pages are handed around by pointer.
  VagFramePage(const VagFramePage&) = delete;
  VagFramePage& operator=(const VagFramePage&) = delete;

  static void releasePixels(uint32_t*, void*) {}

  // The image number the page shows; -1 while it is being set up.
  int frame = -1;
};

// Draws a pixel block with its lower left corner at window pixel (x, y), at
// scene depth `depth` (FLT_MAX: just in front of the far plane).
void VgDrawPixels(const uint32_t* pixels, int x, int y, int width, int height, float depth, float alphaScale);
