#pragma once
// The two image kinds of the tracker: packed 8-bit RGBA words (camera frames,
// coarse-search images, tracking-window views) and float RGBA images (extracted
// regions that the sub-pixel matcher samples), plus the rectangles they are cut by.
#include <cstdint>
#include <iostream>

// Integer pixel rectangle [x0, x1) x [y0, y1); may reach outside an image.
struct ImageRect {
  int x0 = 0;
  int x1 = 0;
  int y0 = 0;
  int y1 = 0;

  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
  // True when the rectangle lies wholly inside an image of w x h pixels.
  bool liesInside(int w, int h) const { return x0 >= 0 && y0 >= 0 && x1 <= w && y1 <= h; }
};

// Real rectangle in continuous image coordinates; x in [xmin, xmax), y in [ymin, ymax).
struct ImageBounds {
  float xmin = 0;
  float xmax = 0;
  float ymin = 0;
  float ymax = 0;

  bool contains(float x, float y) const { return xmin <= x && x < xmax && ymin <= y && y < ymax; }
};

// Pixel word layout 0xRRGGBBAA; channels are always read by shifts, never by byte order.
inline int pixelRed(uint32_t p) { return int(p >> 24); }
inline int pixelGreen(uint32_t p) { return int((p >> 16) & 0xff); }
inline int pixelBlue(uint32_t p) { return int((p >> 8) & 0xff); }
inline int pixelAlpha(uint32_t p) { return int(p & 0xff); }
// Packs four channels that are already in 0..255.
inline uint32_t packPixel(int r, int g, int b, int a) {
  return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | uint32_t(a);
}
// floor(v + 0.5) clamped to 0..255 (NaN gives 0): how a float channel is packed.
inline int packFloatChannel(float v) {
  float f = v + 0.5f;
  if (!(f >= 1.0f)) return 0;
  if (f >= 255.0f) return 255;
  return int(f);
}

// One float pixel: channels on the 0-255 scale of the packed channels.
struct FloatPixel {
  float r;
  float g;
  float b;
  float a;
};

struct RegionRenderJob;

class PackedImage {
 public:
  int width = 0;
  int height = 0;
  uint32_t* pixels = nullptr;
  // The pixels belong to somebody else and are never freed here.
  bool borrowed = false;

  PackedImage() = default;
  PackedImage(int w, int h) { resize(w, h); }
  ~PackedImage() { release(); }
  // A copy always owns a fresh buffer holding the same pixels.
  PackedImage(const PackedImage& other);
  PackedImage& operator=(const PackedImage& other);
  PackedImage(PackedImage&& other) noexcept;
  PackedImage& operator=(PackedImage&& other) noexcept;

  // A view of caller pixels that this image will never free.
  static PackedImage borrow(int w, int h, uint32_t* p);

  // Keeps an owned buffer of the same size; otherwise frees what it owns and
  // allocates an uninitialised buffer (none for an empty size). Negative sizes count as 0.
  void resize(int w, int h);

  uint32_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  const uint32_t& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // Pixel (x, y), or 0 (transparent black) when it is not in the image.
  uint32_t pixelOrZero(int x, int y) const { return contains(x, y) && pixels ? at(x, y) : 0u; }
  uint64_t pixelCount() const { return uint64_t(width > 0 ? width : 0) * uint64_t(height > 0 ? height : 0); }

  // Bilinear sample between (x, y) and its right, lower and lower-right
  // neighbours with 8-bit fractions fx, fy in 0..256; neighbours outside add nothing.
  uint32_t sampleBilinear8(int x, int y, int fx, int fy) const;

  // Renders the job's rectangle of this frame, preprocessed in the mode and
  // smoothed by the cubic B-spline, through the job's channel transform.
  void renderPreprocessedRegion(int mode, RegionRenderJob& job) const;

  // Match image and pixel diagnostics.
  float makeMatchImage(const PackedImage& templ, const PackedImage& sample, float maxError);
  bool isOpaque(const ImageRect& rect) const;
  void blendFrom(const PackedImage& other, float fraction);
  void printMatchPixel(const PackedImage& sample, float maxError, std::ostream& out = std::cerr) const;

  // Resolution and field changes; each writes a new destination from this image.
  void upres(PackedImage& destination) const;
  void downres(PackedImage& destination) const;
  void interpolateField(PackedImage& destination, int keptField) const;
  void rotate(PackedImage& destination, double angle) const;
  // Helpers of upres: the 2 x 2 block of source pixel (column, row) and the
  // one-sided gradient rule at the image border.
  static void writeUpresBlock(PackedImage& destination, int row, int column, const int centre[4],
                              const int vertical[4], const int horizontal[4]);
  void upresEdgePixel(PackedImage& destination, int row, int column) const;

 private:
  void release();
};

class FloatImage {
 public:
  int width = 0;
  int height = 0;
  FloatPixel* pixels = nullptr;
  bool borrowed = false;

  FloatImage() = default;
  FloatImage(int w, int h) { resize(w, h); }
  ~FloatImage() { release(); }
  FloatImage(const FloatImage& other);
  FloatImage& operator=(const FloatImage& other);
  FloatImage(FloatImage&& other) noexcept;
  FloatImage& operator=(FloatImage&& other) noexcept;

  static FloatImage borrow(int w, int h, FloatPixel* p);

  // As PackedImage::resize, but a newly allocated buffer is all zeros.
  void resize(int w, int h);

  FloatPixel& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  const FloatPixel& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  uint64_t pixelCount() const { return uint64_t(width > 0 ? width : 0) * uint64_t(height > 0 ? height : 0); }

  // Region extraction, one per preprocessing mode: this image becomes the
  // rectangle's size and pixel (c, r) comes from source pixel (x0 + c, y0 + r).
  // The result tells whether the rectangle lay wholly inside the source.
  bool extractNone(const PackedImage& source, const ImageRect& rect);
  bool extractIncreaseContrast(const PackedImage& source, const ImageRect& rect);
  bool extractRedOnly(const PackedImage& source, const ImageRect& rect);
  bool extractGreenOnly(const PackedImage& source, const ImageRect& rect);
  bool extractBlueOnly(const PackedImage& source, const ImageRect& rect);
  bool extractHueOnly(const PackedImage& source, const ImageRect& rect);
  bool extractIntensityOnly(const PackedImage& source, const ImageRect& rect);
  // The extraction of a mode code; a code outside 0..6 leaves this image empty and gives false.
  bool extractInMode(int mode, const PackedImage& source, const ImageRect& rect);

  // Cubic B-spline sample of this margin image at integer pixel (x, y) of the
  // area it covers: the 1/6, 4/6, 1/6 smoothing around margin index (x + 2, y + 2).
  FloatPixel sampleBSplineAtPixel(int x, int y) const;

  // Resize without clearing a new buffer, for operations that write every pixel.
  void resizeUncleared(int w, int h);

 private:
  void release();
};

// Text picture of an image: "**" where red is above 127, last row first.
void printImageMask(const char* label, const PackedImage& image, std::ostream& out = std::cerr);
