/*
 * Exercises PackedImage, whose pixels are 32-bit words, and its float counterpart, from channel
 * packing to buffer ownership and bilinear sampling. Ownership links the resize, borrow and copy
 * tests: a borrowed view works on the caller's array without freeing it, whereas resizing or
 * copying that view yields a buffer of its own. Pixel addresses are compared as well as values,
 * since equal values alone would not show which buffer is in use.
 */
#include "tracking/PackedImage.h"

#include <limits>

#include "tracking/tests/TrackingTestImages.h"

namespace {

using pvtrack::filledImage;
using pvtrack::TrackingTest;

class PackedImageTest : public TrackingTest {};

TEST_F(PackedImageTest, PixelWordReadsChannelsByShifts) {
  const uint32_t word = (17u << 24) | (34u << 16) | (51u << 8) | 68u;
  EXPECT_EQ(17, pixelRed(word));
  EXPECT_EQ(34, pixelGreen(word));
  EXPECT_EQ(51, pixelBlue(word));
  EXPECT_EQ(68, pixelAlpha(word));
  EXPECT_EQ(word, packPixel(17, 34, 51, 68));
}

TEST_F(PackedImageTest, PackFloatChannelRoundsAndClamps) {
  EXPECT_EQ(0, packFloatChannel(-3.0f));
  EXPECT_EQ(0, packFloatChannel(0.49f));
  EXPECT_EQ(1, packFloatChannel(0.5f));
  EXPECT_EQ(128, packFloatChannel(127.5f));
  EXPECT_EQ(255, packFloatChannel(254.6f));
  EXPECT_EQ(255, packFloatChannel(1e30f));
  // NaN fails every ordered comparison, so the clamp has to send it to 0 before the integer
  // conversion, which C++ leaves undefined for NaN.
  EXPECT_EQ(0, packFloatChannel(std::numeric_limits<float>::quiet_NaN()));
}

TEST_F(PackedImageTest, ResizeKeepsOwnedBufferOfSameSize) {
  PackedImage image = filledImage(3, 2, 0x11223344u);
  uint32_t* before = image.pixels;
  image.resize(3, 2);
  EXPECT_EQ(before, image.pixels);
  EXPECT_EQ(0x11223344u, image.at(2, 1));
}

TEST_F(PackedImageTest, ResizeOfBorrowedViewAllocatesOwnBuffer) {
  uint32_t caller[6] = {1, 2, 3, 4, 5, 6};
  PackedImage view = PackedImage::borrow(3, 2, caller);
  view.resize(3, 2);
  EXPECT_FALSE(view.borrowed);
  EXPECT_NE(caller, view.pixels);
  view.at(0, 0) = 99;
  EXPECT_EQ(1u, caller[0]);
}

TEST_F(PackedImageTest, BorrowedViewNeverFreesCallerPixels) {
  uint32_t caller[4] = {7, 7, 7, 7};
  { PackedImage view = PackedImage::borrow(2, 2, caller); }
  EXPECT_EQ(7u, caller[3]);
}

TEST_F(PackedImageTest, ResizeToZeroLeavesNoPixels) {
  PackedImage image(4, 4);
  image.resize(0, 0);
  EXPECT_EQ(nullptr, image.pixels);
  EXPECT_EQ(0, image.width);
  // A negative width counts as empty; multiplied unguarded, -3 x 5 would turn into a huge unsigned
  // count.
  image.resize(-3, 5);
  EXPECT_EQ(nullptr, image.pixels);
  EXPECT_EQ(0u, image.pixelCount());
}

TEST_F(PackedImageTest, CopyOwnsItsOwnPixels) {
  uint32_t caller[2] = {5, 6};
  PackedImage view = PackedImage::borrow(2, 1, caller);
  PackedImage copy(view);
  EXPECT_FALSE(copy.borrowed);
  EXPECT_NE(caller, copy.pixels);
  EXPECT_EQ(6u, copy.at(1, 0));
}

TEST_F(PackedImageTest, FloatResizeToNewSizeIsAllZero) {
  FloatImage image(2, 2);
  image.at(1, 1) = FloatPixel{1, 2, 3, 4};
  image.resize(3, 1);
  for (int x = 0; x < 3; ++x) {
    const FloatPixel& p = image.at(x, 0);
    EXPECT_EQ(0.0f, p.r);
    EXPECT_EQ(0.0f, p.g);
    EXPECT_EQ(0.0f, p.b);
    EXPECT_EQ(0.0f, p.a);
  }
}

TEST_F(PackedImageTest, BilinearSample) {
  PackedImage image(2, 1);
  // The last two sample arguments are fractions in 256ths, so 128 is half. Red 10 and 11 average
  // 10.5 and round to 11; alpha 255 beside a missing neighbour gives 127.5 and rounds to 128.
  image.at(0, 0) = packPixel(10, 20, 30, 255);
  image.at(1, 0) = packPixel(11, 40, 0, 255);
  // Fractions 0 give the pixel itself.
  EXPECT_EQ(image.at(0, 0), image.sampleBilinear8(0, 0, 0, 0));
  // Half way: the rounded-up mean per channel.
  EXPECT_EQ(packPixel(11, 30, 15, 255), image.sampleBilinear8(0, 0, 128, 0));
  // At the right edge the missing neighbour adds nothing: about half.
  EXPECT_EQ(packPixel(6, 20, 0, 128), image.sampleBilinear8(1, 0, 128, 0));
  // Below the last row likewise.
  EXPECT_EQ(packPixel(5, 10, 15, 128), image.sampleBilinear8(0, 0, 0, 128));
}

}  // namespace
