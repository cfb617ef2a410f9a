/*
 * Tests the pixel operations that resize, deinterlace and rotate packed images, mostly against
 * values worked out by hand from their integer rounding. Doubling splits each pixel into four,
 * offset by a horizontal and a vertical gradient; halving averages blocks of four, so the two are
 * checked as inverses. Field interpolation keeps the rows of one parity and rebuilds the others,
 * and rotation keeps the image size and fills what it cannot cover with 0.
 */
#include <cmath>
#include <string>

#include "tracking/PackedImage.h"
#include "tracking/tests/TrackingTestImages.h"

namespace {

using pvtrack::filledImage;
using pvtrack::imageFromRows;
using pvtrack::randomImage;
using pvtrack::samePixels;
using pvtrack::TrackingTest;

class FrameResolutionTest : public TrackingTest {};

// Doubling prints a timing report to stderr, which is captured and dropped here. Google Test
// allows one stderr capture at a time, so don't call this while another is open.
PackedImage upresQuietly(const PackedImage& src) {
  PackedImage dst;
  testing::internal::CaptureStderr();
  src.upres(dst);
  testing::internal::GetCapturedStderr();
  return dst;
}

TEST_F(FrameResolutionTest, UpresOfUniformImageIsUniform) {
  // With all differences zero, the rounding terms must vanish as well: (0 + 4) / 8 and (0 + 2) / 4
  // are both 0 in integers.
  const uint32_t colour = packPixel(12, 130, 250, 255);
  const PackedImage dst = upresQuietly(filledImage(5, 4, colour));
  ASSERT_EQ(10, dst.width);
  ASSERT_EQ(8, dst.height);
  EXPECT_TRUE(samePixels(filledImage(10, 8, colour), dst));
}

TEST_F(FrameResolutionTest, UpresSplitsARampAQuarterPixelEachWay) {
  PackedImage ramp(6, 3);
  // Red climbs 8 per source pixel. The two halves of a pixel have centres a quarter pixel either
  // side of its own, hence 2 below and 2 above.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) ramp.at(x, y) = packPixel(40 + 8 * x, 100, 100, 255);
  const PackedImage dst = upresQuietly(ramp);
  for (int x = 0; x < 6; ++x) {
    // Interior and edge pixels alike: (16 + 4) / 8 = 2 and (8 + 2 + 8 + 2) / 8 = 2
    // (one neighbour at the ends: (8 + 2) / 4 = 2).
    const int centre = 40 + 8 * x;
    for (int row = 0; row < 6; ++row) {
      EXPECT_EQ(centre - 2, pixelRed(dst.at(2 * x, row))) << x;
      EXPECT_EQ(centre + 2, pixelRed(dst.at(2 * x + 1, row))) << x;
      EXPECT_EQ(100, pixelGreen(dst.at(2 * x, row)));
    }
  }
}

TEST_F(FrameResolutionTest, UpresEdgeRuleUsesOneSidedDifferences) {
  // 3 x 3: only the centre is interior. Red rises by 40 to the right in row 0,
  // so corner (0, 0) has one horizontal difference: (40 + 2) / 4 = 10.
  const PackedImage src =
      imageFromRows({{packPixel(100, 0, 0, 255), packPixel(140, 0, 0, 255), packPixel(180, 0, 0, 255)},
                     {packPixel(100, 0, 0, 255), packPixel(100, 0, 0, 255), packPixel(100, 0, 0, 255)},
                     {packPixel(100, 0, 0, 255), packPixel(100, 0, 0, 255), packPixel(100, 0, 0, 255)}});
  const PackedImage dst = upresQuietly(src);
  // Corner (0, 0): dh = 10, dv = (0 + 2) / 4 = 0.
  EXPECT_EQ(90, pixelRed(dst.at(0, 0)));
  EXPECT_EQ(110, pixelRed(dst.at(1, 0)));
  // Centre (1, 1): interior rule, dh = 4 / 8 = 0, dv = (100 - 140 + 4) / 8 = -4 (toward zero).
  EXPECT_EQ(104, pixelRed(dst.at(2, 2)));
  // The gradient is subtracted on the upper row and added on the lower one, so -4 gives 100 + 4
  // above and 100 - 4 here. Rounding down instead of toward zero would give 105 and 95.
  EXPECT_EQ(96, pixelRed(dst.at(2, 3)));
}

TEST_F(FrameResolutionTest, UpresOfOnePixelWideImageHasNoGradientAcross) {
  PackedImage column(1, 4);
  for (int y = 0; y < 4; ++y) column.at(0, y) = packPixel(40 + 8 * y, 0, 0, 255);
  const PackedImage dst = upresQuietly(column);
  ASSERT_EQ(2, dst.width);
  ASSERT_EQ(8, dst.height);
  for (int y = 0; y < 4; ++y) {
    // Vertical gradient 2 as for a ramp; nothing horizontally.
    EXPECT_EQ(40 + 8 * y - 2, pixelRed(dst.at(0, 2 * y))) << y;
    EXPECT_EQ(40 + 8 * y - 2, pixelRed(dst.at(1, 2 * y))) << y;
    EXPECT_EQ(40 + 8 * y + 2, pixelRed(dst.at(1, 2 * y + 1))) << y;
  }
  // With no neighbour in either direction both gradients are 0, and alpha is carried over like the
  // colours.
  const PackedImage single = upresQuietly(filledImage(1, 1, packPixel(9, 8, 7, 6)));
  EXPECT_TRUE(samePixels(filledImage(2, 2, packPixel(9, 8, 7, 6)), single));
}

TEST_F(FrameResolutionTest, UpresWritesItsTimingReport) {
  PackedImage dst;
  testing::internal::CaptureStderr();
  filledImage(4, 4, 0xffu).upres(dst);
  const std::string report = testing::internal::GetCapturedStderr();
  const char* lines[] = {"start Upres\n", "allocate: ", "upres interior: ", "upres edges: ", "total: "};
  size_t at = 0;
  for (const char* line : lines) {
    // Each search starts where the last label was found, so the labels must appear in this order.
    // The times between them vary and are not compared.
    at = report.find(line, at);
    ASSERT_NE(std::string::npos, at) << line << " in " << report;
  }
  EXPECT_EQ('\n', report.back());
}

TEST_F(FrameResolutionTest, DownresAveragesAndDropsOddEdge) {
  PackedImage src(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) src.at(x, y) = packPixel(10 * x + y, 3, 200, 255);
  PackedImage dst;
  src.downres(dst);
  // Sizes halve rounding down, so column 4 and row 2 of the source contribute to nothing.
  ASSERT_EQ(2, dst.width);
  ASSERT_EQ(1, dst.height);
  // (0 + 10 + 1 + 11) / 4 = 5 (shifted), (20 + 30 + 21 + 31) / 4 = 25.
  EXPECT_EQ(packPixel(5, 3, 200, 255), dst.at(0, 0));
  EXPECT_EQ(packPixel(25, 3, 200, 255), dst.at(1, 0));
  // A single column halves to nothing.
  PackedImage thin;
  filledImage(1, 4, 0xffu).downres(thin);
  EXPECT_EQ(0u, thin.pixelCount());
}

TEST_F(FrameResolutionTest, DownresUndoesUpresWithoutClamping) {
  PackedImage smooth(9, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) smooth.at(x, y) = packPixel(60 + 7 * x + 3 * y, 120 - 5 * y, 90 + x * y, 200);
  PackedImage back;
  // The offsets cancel within each block. Red at (0, 0) is 60 with gradients (7 + 2) / 4 = 2 and
  // (3 + 2) / 4 = 1, giving 57, 61, 59 and 63, whose sum 240 / 4 is 60 again. The colours stay
  // well inside 0 to 255 because a clamped value would break this balance.
  upresQuietly(smooth).downres(back);
  EXPECT_TRUE(samePixels(smooth, back));
}

TEST_F(FrameResolutionTest, FieldInterpolation) {
  PackedImage src(2, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 2; ++x) src.at(x, y) = packPixel(20 * y + x, 10, 3 * y, 100);
  PackedImage dst;
  // The argument 1 keeps the odd rows. Red at (1, 2) becomes the mean of 21 and 61, which is 41,
  // and its own old value plays no part.
  src.interpolateField(dst, 1);
  // Kept rows unchanged; row 0 a copy of row 1 with alpha 255; inner rows the mean.
  EXPECT_EQ(src.at(1, 1), dst.at(1, 1));
  EXPECT_EQ(src.at(0, 3), dst.at(0, 3));
  EXPECT_EQ(packPixel(20, 10, 3, 255), dst.at(0, 0));
  EXPECT_EQ(packPixel(41, 10, 6, 255), dst.at(1, 2));
  // The bottom row (4, rebuilt) copies row 3.
  EXPECT_EQ(packPixel(60, 10, 9, 255), dst.at(0, 4));
  // Interpolating the result again changes nothing.
  PackedImage again;
  // Rebuilt rows depend only on kept rows, and their alpha is already 255, so a second pass finds
  // nothing to alter.
  dst.interpolateField(again, 1);
  EXPECT_TRUE(samePixels(dst, again));
  // A single row rebuilt from itself.
  PackedImage oneRow;
  filledImage(3, 1, packPixel(8, 9, 10, 0)).interpolateField(oneRow, 1);
  EXPECT_EQ(packPixel(8, 9, 10, 255), oneRow.at(2, 0));
}

TEST_F(FrameResolutionTest, SourceWithoutPixelsGivesSizedEmptyDestination) {
  PackedImage empty = PackedImage::borrow(4, 6, nullptr);
  PackedImage dst;
  // The destination takes the size but no storage, so a nonzero width does not mean that there are
  // pixels to read.
  empty.interpolateField(dst, 0);
  EXPECT_EQ(4, dst.width);
  EXPECT_EQ(6, dst.height);
  EXPECT_EQ(nullptr, dst.pixels);
}

TEST_F(FrameResolutionTest, RotationByZeroOrAFullTurnCopiesExactly) {
  for (int w : {6, 7}) {
    const PackedImage src = randomImage(w, 5, unsigned(w));
    // In double precision the sine of 2 * M_PI is about -2.4e-16, not 0, so a full turn also
    // checks that such a residue moves no pixel. Widths 6 and 7 put the centre between pixels and
    // on one.
    for (double angle : {0.0, 2.0 * M_PI, -2.0 * M_PI}) {
      PackedImage dst;
      src.rotate(dst, angle);
      EXPECT_TRUE(samePixels(src, dst)) << w << " " << angle;
    }
  }
}

TEST_F(FrameResolutionTest, QuarterTurnsOfAnOddSquareAreExactPermutations) {
  // With an odd side the centre of rotation is the middle of pixel (4, 4), so quarter turns carry
  // pixel centres onto pixel centres and nothing is blended or lost.
  const PackedImage src = randomImage(9, 9, 77);
  PackedImage a, b, c, d;
  src.rotate(a, M_PI / 2);
  a.rotate(b, M_PI / 2);
  b.rotate(c, M_PI / 2);
  c.rotate(d, M_PI / 2);
  EXPECT_TRUE(samePixels(src, d));
  PackedImage half;
  src.rotate(half, M_PI);
  EXPECT_TRUE(samePixels(b, half));
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(src.at(8 - x, 8 - y), half.at(x, y));
  PackedImage back;
  a.rotate(back, -M_PI / 2);
  EXPECT_TRUE(samePixels(src, back));
}

TEST_F(FrameResolutionTest, RotationLeavesUncoveredPixelsBlack) {
  const PackedImage src = filledImage(8, 4, 0xffffffffu);
  PackedImage dst;
  src.rotate(dst, M_PI / 2);
  int black = 0;
  for (uint64_t k = 0; k < dst.pixelCount(); ++k) black += dst.pixels[k] == 0u;
  // Turned upright, the 8 x 4 picture covers only about the middle 4 columns of the 8 x 4 result,
  // so some but not all of the 32 pixels are 0.
  EXPECT_GT(black, 0);
  EXPECT_LT(black, 32);
  // No defined turn: nothing of the source is shown.
  src.rotate(dst, std::nan(""));
  // The destination still held white pixels from the quarter turn, so this also shows that they
  // are overwritten.
  EXPECT_TRUE(samePixels(filledImage(8, 4, 0u), dst));
}

}  // namespace
