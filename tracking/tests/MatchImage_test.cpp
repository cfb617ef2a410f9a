/*
 * Tests the picture that shows how well a sample matches a template, together with opacity,
 * blending and the text dumps of packed images. Most cases use tiny images of one colour, so the
 * expected bytes can be worked out by hand. Pixels carry red in the top byte and alpha in the
 * lowest. In the match picture, black means no difference and brighter grey means a larger one,
 * and the pixels checked are opaque.
 */
#include <cmath>
#include <sstream>

#include "tracking/PackedImage.h"
#include "tracking/tests/TrackingTestImages.h"

namespace {

using pvtrack::filledImage;
using pvtrack::imageFromRows;
using pvtrack::randomImage;
using pvtrack::TrackingTest;

class MatchImageTest : public TrackingTest {};

TEST_F(MatchImageTest, IdenticalImagesGiveBlackOpaqueMatch) {
  const PackedImage templ = randomImage(8, 6, 4);
  PackedImage match;
  EXPECT_EQ(0.3f, match.makeMatchImage(templ, templ, 0.3f));
  ASSERT_EQ(8, match.width);
  ASSERT_EQ(6, match.height);
  for (uint64_t k = 0; k < match.pixelCount(); ++k) EXPECT_EQ(packPixel(0, 0, 0, 255), match.pixels[k]);
}

TEST_F(MatchImageTest, GreyLevelScalesWithTheMaximumError) {
  struct Case {
    uint32_t templ, sample;
    float maxError;
    int grey;
  };
  // The grey is 128 times the error over the allowed maximum, held at 255, so 128 marks an error
  // exactly at the limit. Doubling the limit from 0.084 to 0.168 halves the grey to 64.
  const Case cases[] = {
      // A sample of alpha 0 counts as the fixed difference 0.084.
      {packPixel(10, 10, 10, 255), packPixel(10, 10, 10, 0), 0.084f, 128},
      {packPixel(10, 10, 10, 255), packPixel(10, 10, 10, 0), 0.168f, 64},
      // Largest colour difference, opaque: 1 / 0.5 x 128, clamped.
      {packPixel(0, 0, 0, 255), packPixel(255, 255, 255, 255), 0.5f, 255},
      {packPixel(0, 0, 0, 255), packPixel(255, 255, 255, 255), 2.0f, 64},
      // With no error allowed, any difference is the brightest grey, none is black.
      {packPixel(0, 0, 0, 255), packPixel(1, 0, 0, 255), 0.0f, 255},
      {packPixel(0, 0, 0, 255), packPixel(0, 0, 0, 0), 0.0f, 255},
      {packPixel(7, 8, 9, 255), packPixel(7, 8, 9, 255), 0.0f, 0},
  };
  for (const Case& c : cases) {
    PackedImage match;
    match.makeMatchImage(filledImage(1, 1, c.templ), filledImage(1, 1, c.sample), c.maxError);
    EXPECT_EQ(packPixel(c.grey, c.grey, c.grey, 255), match.at(0, 0)) << c.maxError;
  }
}

TEST_F(MatchImageTest, SmallerSampleCountsMissingPixelsAsTransparent) {
  PackedImage match;
  // Pixel (1, 1) lies outside the 1 x 1 sample and counts as alpha 0, so its difference of 0.084
  // against a limit of 0.084 gives 128.
  match.makeMatchImage(filledImage(2, 2, 0xffu), filledImage(1, 1, 0xffu), 0.084f);
  EXPECT_EQ(packPixel(0, 0, 0, 255), match.at(0, 0));
  EXPECT_EQ(packPixel(128, 128, 128, 255), match.at(1, 1));
}

TEST_F(MatchImageTest, IsOpaque) {
  PackedImage image = filledImage(4, 3, 0x000000ffu);
  // The rectangle lists x start, x end, y start, y end, with the ends excluded. Columns 0 to 2
  // therefore miss the altered pixel at (2, 1). An empty rectangle counts as opaque, while one
  // reaching past the image does not.
  EXPECT_TRUE(image.isOpaque(ImageRect{0, 4, 0, 3}));
  image.at(2, 1) = 0x000000feu;
  EXPECT_FALSE(image.isOpaque(ImageRect{0, 4, 0, 3}));
  EXPECT_TRUE(image.isOpaque(ImageRect{0, 2, 0, 3}));
  EXPECT_TRUE(image.isOpaque(ImageRect{2, 2, 0, 3}));
  EXPECT_FALSE(image.isOpaque(ImageRect{0, 5, 0, 1}));
}

TEST_F(MatchImageTest, BlendFrom) {
  const PackedImage other = filledImage(2, 2, packPixel(200, 100, 0, 255));
  const PackedImage original = filledImage(2, 2, packPixel(0, 100, 200, 55));
  PackedImage image = original;
  image.blendFrom(other, 0.0f);
  EXPECT_TRUE(pvtrack::samePixels(original, image));
  image.blendFrom(other, 1.0f);
  EXPECT_TRUE(pvtrack::samePixels(other, image));
  image = original;
  image.blendFrom(other, 0.25f);
  // A quarter of the way, alpha included: red 0 + 50, blue 200 - 50, alpha 55 + 50, and green is
  // equal in both.
  EXPECT_EQ(packPixel(50, 100, 150, 105), image.at(1, 1));
  // Fractions beyond 0..1 are held there instead of spilling across channels.
  image = original;
  image.blendFrom(other, 3.0f);
  EXPECT_TRUE(pvtrack::samePixels(other, image));
  image = original;
  // Not-a-number fails every ordered comparison, so it has to be caught explicitly or by the way
  // the limits are tested; here it must act like 0.
  image.blendFrom(other, std::nanf(""));
  EXPECT_TRUE(pvtrack::samePixels(original, image));
}

TEST_F(MatchImageTest, PrintImageMaskWritesLastRowFirst) {
  // Each pixel prints as two characters after an indent of two. Top byte 0x80 gives stars and 0x7f
  // gives blanks, which pins the threshold between them.
  const PackedImage image = imageFromRows({{0x10000000u, 0x20000000u}, {0x80000000u, 0x7f000000u}});
  std::ostringstream out;
  printImageMask("mask", image, out);
  EXPECT_EQ("mask:\n  **  \n      \n", out.str());
  std::ostringstream unlabelled;
  // A null label drops the heading line, and the stream must remain usable afterwards.
  printImageMask(nullptr, image, unlabelled);
  EXPECT_TRUE(unlabelled.good());
  EXPECT_EQ("  **  \n      \n", unlabelled.str());
}

TEST_F(MatchImageTest, PrintMatchPixelShowsTheCentrePixels) {
  PackedImage templ = filledImage(3, 3, packPixel(1, 2, 3, 4));
  // The centre differs from the pixels around it, so reading any other template pixel would change
  // the text.
  templ.at(1, 1) = packPixel(10, 20, 30, 255);
  PackedImage sample = filledImage(3, 3, packPixel(10, 20, 30, 255));
  std::ostringstream out;
  templ.printMatchPixel(sample, 0.1f, out);
  EXPECT_EQ(
      "Template pixel:\n  r: 10\n  g: 20\n  b: 30\n  a: 255\n"
      "Sample pixel:\n  r: 10\n  g: 20\n  b: 30\n  a: 255\n"
      "Result:\n  r: 0\n  g: 0\n  b: 0\n  a: 255\n",
      out.str());
}

}  // namespace
