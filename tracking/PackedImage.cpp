/*
 * Manages the pixel memory of the two image types through shared templates, and samples packed
 * pixels bilinearly. An image either owns a new[] buffer or borrows the caller's, and the borrowed
 * flag decides whether releasing frees it. Copies go through a resize and so own their pixels,
 * while moves hand over the pointer together with the flag.
 */
#include "tracking/PackedImage.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "toolkit/VtArray.h"

namespace {

int nonNegative(int v) { return v > 0 ? v : 0; }

// An image that cannot be allocated ends the program with the array's report.
template <typename Pixel>
Pixel* allocatePixels(int w, int h, bool zero) {
  // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32. A zero or negative side
  // gives no pixels and a null pointer.
  const uint64_t n = uint64_t(nonNegative(w)) * uint64_t(nonNegative(h));
  if (n == 0) return nullptr;
  Pixel* p = n <= SIZE_MAX / sizeof(Pixel)
                 ? (zero ? new (std::nothrow) Pixel[size_t(n)]() : new (std::nothrow) Pixel[size_t(n)])
                 : nullptr;
  // The count is capped before the cast so that it fits the int being reported.
  if (!p) VtArrayAllocationFailed(n > uint64_t(INT32_MAX) ? INT32_MAX : int(n), sizeof(Pixel));
  return p;
}

// PackedImage and FloatImage own or borrow their pixels in the same way; these
// carry that shared bookkeeping for either kind.

template <typename Image>
void copyImage(Image& to, const Image& from, void (Image::*resizeFor)(int, int)) {
  if (&to == &from) return;
  (to.*resizeFor)(from.width, from.height);
  // An empty image has a null pointer, which memcpy must not be given even for zero bytes.
  if (to.pixels && from.pixels) std::memcpy(to.pixels, from.pixels, to.pixelCount() * sizeof(*to.pixels));
}

// Takes over the pixels of from, which is left empty; to holds nothing yet.
template <typename Image>
void takeOver(Image& to, Image& from) {
  // Overwrites without freeing, which is why only the move constructors use it.
  to.width = from.width;
  to.height = from.height;
  to.pixels = from.pixels;
  to.borrowed = from.borrowed;
  // Emptying the source keeps two images from owning one buffer.
  from.width = from.height = 0;
  from.pixels = nullptr;
  from.borrowed = false;
}

// Swaps the pixels of two images; to has released what it owned.
template <typename Image>
void swapStorage(Image& to, Image& from) {
  std::swap(to.width, from.width);
  std::swap(to.height, from.height);
  std::swap(to.pixels, from.pixels);
  std::swap(to.borrowed, from.borrowed);
}

template <typename Image, typename Pixel>
Image borrowedView(int w, int h, Pixel* p) {
  // Returning the view elides or moves it, so it stays borrowed. The caller's pixels must outlive
  // it.
  Image view;
  view.width = nonNegative(w);
  view.height = nonNegative(h);
  view.pixels = p;
  view.borrowed = true;
  return view;
}

template <typename Image>
void releaseStorage(Image& image) {
  // The fields are reset afterwards, so releasing twice does nothing the second time.
  if (!image.borrowed) delete[] image.pixels;
  image.pixels = nullptr;
  image.width = image.height = 0;
  image.borrowed = false;
}

// Keeps an owned buffer of the same size; otherwise frees what it owns and allocates anew.
template <typename Image>
void resizeStorage(Image& image, int w, int h, bool zero) {
  w = nonNegative(w);
  h = nonNegative(h);
  // An image that already has this size keeps its old contents, even when zero is set; clearing
  // applies only to a new buffer. Going from 4 x 6 to 6 x 4 reallocates, although the count is
  // equal.
  if (!image.borrowed && w == image.width && h == image.height) return;
  releaseStorage(image);
  image.pixels = allocatePixels<std::remove_pointer_t<decltype(image.pixels)>>(w, h, zero);
  image.width = w;
  image.height = h;
}

}  // namespace

// ---- PackedImage ----

PackedImage::PackedImage(const PackedImage& other) { *this = other; }

PackedImage& PackedImage::operator=(const PackedImage& other) {
  copyImage(*this, other, &PackedImage::resize);
  return *this;
}

PackedImage::PackedImage(PackedImage&& other) noexcept { takeOver(*this, other); }

PackedImage& PackedImage::operator=(PackedImage&& other) noexcept {
  if (this == &other) return *this;
  // Releasing first means the swap leaves the other image empty.
  release();
  swapStorage(*this, other);
  return *this;
}

PackedImage PackedImage::borrow(int w, int h, uint32_t* p) { return borrowedView<PackedImage>(w, h, p); }

void PackedImage::release() { releaseStorage(*this); }

void PackedImage::resize(int w, int h) { resizeStorage(*this, w, h, false); }

// fx and fy are fractions in 1/256 pixel, from 0 to 256, so the four weights sum to 65536. The
// starting 32768 is one half and rounds the shift: reds 100 and 201 with fx 128 and fy 0 give 151.
uint32_t PackedImage::sampleBilinear8(int x, int y, int fx, int fy) const {
  const int weight[4] = {(256 - fy) * (256 - fx), (256 - fy) * fx, fy * (256 - fx), fy * fx};
  const int px[4] = {x, x + 1, x, x + 1};
  const int py[4] = {y, y, y + 1, y + 1};
  int sum[4] = {32768, 32768, 32768, 32768};
  for (int k = 0; k < 4; ++k) {
    // Neighbours outside the image count as zero without reweighting, so samples fade at the
    // border: a red of 200 with fx 128 and no right neighbour gives 100.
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
  // The uncleared resize suffices because the copy overwrites the buffer.
  copyImage(*this, other, &FloatImage::resizeUncleared);
  return *this;
}

FloatImage::FloatImage(FloatImage&& other) noexcept { takeOver(*this, other); }

FloatImage& FloatImage::operator=(FloatImage&& other) noexcept {
  if (this == &other) return *this;
  release();
  swapStorage(*this, other);
  return *this;
}

FloatImage FloatImage::borrow(int w, int h, FloatPixel* p) { return borrowedView<FloatImage>(w, h, p); }

void FloatImage::release() { releaseStorage(*this); }

void FloatImage::resize(int w, int h) { resizeStorage(*this, w, h, true); }

void FloatImage::resizeUncleared(int w, int h) { resizeStorage(*this, w, h, false); }
