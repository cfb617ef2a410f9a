#include "tracking/PackedImage.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "toolkit/VtArray.h"

namespace {

int nonNegative(int v) { return v > 0 ? v : 0; }

// An image that cannot be allocated ends the program with the array's report.
template <typename Pixel>
Pixel* allocatePixels(int w, int h, bool zero) {
  const uint64_t n = uint64_t(nonNegative(w)) * uint64_t(nonNegative(h));
  if (n == 0) return nullptr;
  Pixel* p = n <= SIZE_MAX / sizeof(Pixel)
                 ? (zero ? new (std::nothrow) Pixel[size_t(n)]() : new (std::nothrow) Pixel[size_t(n)])
                 : nullptr;
  if (!p) VtArrayAllocationFailed(n > uint64_t(INT32_MAX) ? INT32_MAX : int(n), sizeof(Pixel));
  return p;
}

}  // namespace

// ---- PackedImage ----

PackedImage::PackedImage(const PackedImage& other) { *this = other; }

PackedImage& PackedImage::operator=(const PackedImage& other) {
  if (this == &other) return *this;
  resize(other.width, other.height);
  if (pixels && other.pixels) std::memcpy(pixels, other.pixels, pixelCount() * sizeof(uint32_t));
  return *this;
}

PackedImage::PackedImage(PackedImage&& other) noexcept
    : width(other.width), height(other.height), pixels(other.pixels), borrowed(other.borrowed) {
  other.width = other.height = 0;
  other.pixels = nullptr;
  other.borrowed = false;
}

PackedImage& PackedImage::operator=(PackedImage&& other) noexcept {
  if (this == &other) return *this;
  release();
  std::swap(width, other.width);
  std::swap(height, other.height);
  std::swap(pixels, other.pixels);
  std::swap(borrowed, other.borrowed);
  return *this;
}

PackedImage PackedImage::borrow(int w, int h, uint32_t* p) {
  PackedImage view;
  view.width = nonNegative(w);
  view.height = nonNegative(h);
  view.pixels = p;
  view.borrowed = true;
  return view;
}

void PackedImage::release() {
  if (!borrowed) delete[] pixels;
  pixels = nullptr;
  width = height = 0;
  borrowed = false;
}

void PackedImage::resize(int w, int h) {
  w = nonNegative(w);
  h = nonNegative(h);
  if (!borrowed && w == width && h == height) return;
  release();
  pixels = allocatePixels<uint32_t>(w, h, false);
  width = w;
  height = h;
}

uint32_t PackedImage::sampleBilinear8(int x, int y, int fx, int fy) const {
  const int weight[4] = {(256 - fy) * (256 - fx), (256 - fy) * fx, fy * (256 - fx), fy * fx};
  const int px[4] = {x, x + 1, x, x + 1};
  const int py[4] = {y, y, y + 1, y + 1};
  int sum[4] = {32768, 32768, 32768, 32768};
  for (int k = 0; k < 4; ++k) {
    if (!pixels || !contains(px[k], py[k])) continue;
    uint32_t p = at(px[k], py[k]);
    sum[0] += weight[k] * pixelRed(p);
    sum[1] += weight[k] * pixelGreen(p);
    sum[2] += weight[k] * pixelBlue(p);
    sum[3] += weight[k] * pixelAlpha(p);
  }
  return packPixel(sum[0] >> 16, sum[1] >> 16, sum[2] >> 16, sum[3] >> 16);
}

// ---- FloatImage ----

FloatImage::FloatImage(const FloatImage& other) { *this = other; }

FloatImage& FloatImage::operator=(const FloatImage& other) {
  if (this == &other) return *this;
  resizeUncleared(other.width, other.height);
  if (pixels && other.pixels) std::memcpy(pixels, other.pixels, pixelCount() * sizeof(FloatPixel));
  return *this;
}

FloatImage::FloatImage(FloatImage&& other) noexcept
    : width(other.width), height(other.height), pixels(other.pixels), borrowed(other.borrowed) {
  other.width = other.height = 0;
  other.pixels = nullptr;
  other.borrowed = false;
}

FloatImage& FloatImage::operator=(FloatImage&& other) noexcept {
  if (this == &other) return *this;
  release();
  std::swap(width, other.width);
  std::swap(height, other.height);
  std::swap(pixels, other.pixels);
  std::swap(borrowed, other.borrowed);
  return *this;
}

FloatImage FloatImage::borrow(int w, int h, FloatPixel* p) {
  FloatImage view;
  view.width = nonNegative(w);
  view.height = nonNegative(h);
  view.pixels = p;
  view.borrowed = true;
  return view;
}

void FloatImage::release() {
  if (!borrowed) delete[] pixels;
  pixels = nullptr;
  width = height = 0;
  borrowed = false;
}

void FloatImage::resize(int w, int h) {
  w = nonNegative(w);
  h = nonNegative(h);
  if (!borrowed && w == width && h == height) return;
  release();
  pixels = allocatePixels<FloatPixel>(w, h, true);
  width = w;
  height = h;
}

void FloatImage::resizeUncleared(int w, int h) {
  w = nonNegative(w);
  h = nonNegative(h);
  if (!borrowed && w == width && h == height) return;
  release();
  pixels = allocatePixels<FloatPixel>(w, h, false);
  width = w;
  height = h;
}
