#include "tracking/PreprocessingMode.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tracking/PackedImage.h"
#include "tracking/tests/TrackingTestImages.h"

namespace {

using pvtrack::filledImage;
using pvtrack::imageFromRows;
using pvtrack::randomImage;
using pvtrack::TrackingTest;

class PreprocessingTest : public TrackingTest {};

struct Rgba {
  float r, g, b, a;
};

void expectPixel(const Rgba& want, const FloatPixel& got, const std::string& where) {
  EXPECT_EQ(want.r, got.r) << where;
  EXPECT_EQ(want.g, got.g) << where;
  EXPECT_EQ(want.b, got.b) << where;
  EXPECT_EQ(want.a, got.a) << where;
}

TEST_F(PreprocessingTest, NamesRoundTripInTableOrder) {
  const char* names[] = {"none",      "increase_contrast", "red_only",      "green_only",
                         "blue_only", "hue_only",          "intensity_only"};
  for (int code = 0; code < 7; ++code) {
    bool found = false;
    EXPECT_EQ(code, preprocessingModeFromText(names[code], found));
    EXPECT_TRUE(found) << names[code];
    EXPECT_TRUE(preprocessingModeText(code) == names[code]);
  }
}

TEST_F(PreprocessingTest, UnknownTextsAreNotFound) {
  for (const char* text : {"Red_only", "NONE", "red_only ", "", "hue"}) {
    bool found = true;
    EXPECT_EQ(0, preprocessingModeFromText(text, found)) << text;
    EXPECT_FALSE(found) << text;
  }
  bool found = true;
  EXPECT_EQ(0, preprocessingModeFromText(VtStr(), found));
  EXPECT_FALSE(found);
  EXPECT_EQ(2, preprocessingModeFromText(VtStr("red_only"), found));
  EXPECT_TRUE(found);
}

TEST_F(PreprocessingTest, InvalidCodesHaveTheNameInvalid) {
  EXPECT_TRUE(preprocessingModeText(7) == "invalid");
  EXPECT_TRUE(preprocessingModeText(-1) == "invalid");
}

// A 3 x 2 frame; the rectangle takes row 0 and one column past the right edge.
PackedImage smallFrame() {
  return imageFromRows(
      {{packPixel(200, 100, 50, 255), packPixel(0, 60, 240, 128), packPixel(0, 0, 255, 7)},
       {packPixel(90, 90, 90, 255), packPixel(255, 0, 0, 255), packPixel(60, 120, 180, 255)}});
}

struct ModeCase {
  int mode;
  Rgba pixel[4];  // columns 0, 1, 2 and the outside column 3
};

TEST_F(PreprocessingTest, EveryModeOnAHandComputedFrame) {
  // increase_contrast: the 7 x 7 window of every pixel is the whole frame
  // (means 100, 61, 135); the 3 x 3 windows hold 4, 6, 4 and 2 pixels.
  const ModeCase cases[] = {
      {kPreprocessNone, {{200, 100, 50, 255}, {0, 60, 240, 128}, {0, 0, 255, 7}, {0, 0, 0, 0}}},
      {kPreprocessIncreaseContrast,
       {{255, 100, 0, 255}, {0, 60, 240, 255}, {0, 0, 255, 255}, {0, 8, 255, 255}}},
      {kPreprocessRedOnly, {{200, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}}},
      {kPreprocessGreenOnly, {{0, 100, 0, 255}, {0, 60, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}}},
      {kPreprocessBlueOnly, {{0, 0, 50, 255}, {0, 0, 240, 255}, {0, 0, 255, 255}, {0, 0, 0, 255}}},
      // Hue at full saturation and value; black outside has hue 0, pure red.
      {kPreprocessHueOnly, {{255, 85, 0, 255}, {0, 64, 255, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}}},
      {kPreprocessIntensityOnly,
       {{200, 200, 200, 255}, {240, 240, 240, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}}},
  };
  const PackedImage frame = smallFrame();
  const ImageRect rect{0, 4, 0, 1};
  for (const ModeCase& c : cases) {
    FloatImage out;
    EXPECT_FALSE(out.extractInMode(c.mode, frame, rect)) << "mode " << c.mode;
    ASSERT_EQ(4, out.width);
    ASSERT_EQ(1, out.height);
    for (int x = 0; x < 4; ++x)
      expectPixel(c.pixel[x], out.at(x, 0),
                  "mode " + std::to_string(c.mode) + " column " + std::to_string(x));
    // Inside the frame the same pixels come with a true flag.
    FloatImage inside;
    EXPECT_TRUE(inside.extractInMode(c.mode, frame, ImageRect{0, 3, 0, 1})) << "mode " << c.mode;
    for (int x = 0; x < 3; ++x)
      expectPixel(c.pixel[x], inside.at(x, 0), "inside, mode " + std::to_string(c.mode));
  }
}

// Mode none converts rows several words at a time: rows of every length up
// to a few blocks, starting inside and left of the frame, each word's four
// channels in red, green, blue, alpha order.
TEST_F(PreprocessingTest, ModeNoneCopiesEveryWordOfARow) {
  const PackedImage frame = randomImage(30, 4, 81, false);
  for (int x0 : {3, -2})
    for (int width = 1; width <= 19; ++width) {
      FloatImage out;
      out.extractInMode(kPreprocessNone, frame, ImageRect{x0, x0 + width, 1, 2});
      ASSERT_EQ(width, out.width);
      for (int x = 0; x < width; ++x) {
        const uint32_t p = frame.pixelOrZero(x0 + x, 1);
        expectPixel({float(pixelRed(p)), float(pixelGreen(p)), float(pixelBlue(p)), float(pixelAlpha(p))},
                    out.at(x, 0), "from " + std::to_string(x0) + " width " + std::to_string(width));
      }
    }
}

TEST_F(PreprocessingTest, EmptyRectangleAndInvalidModeGiveNoPixels) {
  const PackedImage frame = smallFrame();
  for (int mode = 0; mode < 7; ++mode) {
    FloatImage out(2, 2);
    EXPECT_TRUE(out.extractInMode(mode, frame, ImageRect{1, 1, 0, 2}));
    EXPECT_EQ(0u, out.pixelCount());
    EXPECT_EQ(nullptr, out.pixels);
  }
  FloatImage out(2, 2);
  EXPECT_FALSE(out.extractInMode(7, frame, ImageRect{0, 2, 0, 2}));
  EXPECT_EQ(0u, out.pixelCount());
}

TEST_F(PreprocessingTest, IncreaseContrastLeavesUniformFrameUnchanged) {
  const PackedImage frame = filledImage(12, 9, packPixel(30, 140, 220, 17));
  FloatImage out;
  EXPECT_TRUE(out.extractIncreaseContrast(frame, ImageRect{0, 12, 0, 9}));
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) expectPixel({30, 140, 220, 255}, out.at(x, y), "uniform");
}

TEST_F(PreprocessingTest, IncreaseContrastClipsWindowsAtCorners) {
  // One red pixel of 48 in a corner of a black frame: M3 = 48 / 4 = 12 and
  // M7 = 48 / 16 = 3 there, so d = 9 and red = 48 + 3 x 9 + 9.
  for (int corner = 0; corner < 4; ++corner) {
    PackedImage frame = filledImage(10, 8, packPixel(0, 0, 0, 255));
    const int x = (corner & 1) ? 9 : 0, y = (corner & 2) ? 7 : 0;
    frame.at(x, y) = packPixel(48, 0, 0, 255);
    FloatImage out;
    out.extractIncreaseContrast(frame, ImageRect{x, x + 1, y, y + 1});
    expectPixel({84, 9, 9, 255}, out.at(0, 0), "corner " + std::to_string(corner));
  }
}

// The definition, pixel by pixel, against which the running sums are checked.
FloatPixel directContrast(const PackedImage& src, int x, int y) {
  auto clampTo = [](int v, int lo, int hi) { return std::min(std::max(v, lo), hi); };
  auto mean = [&](int reach, int out[3]) {
    const int r0 = clampTo(y - reach, 0, src.height - 1), r1 = clampTo(y + reach, 0, src.height - 1);
    const int c0 = clampTo(x - reach, 0, src.width - 1), c1 = clampTo(x + reach, 0, src.width - 1);
    int sum[3] = {0, 0, 0};
    for (int j = r0; j <= r1; ++j)
      for (int i = c0; i <= c1; ++i) {
        sum[0] += pixelRed(src.at(i, j));
        sum[1] += pixelGreen(src.at(i, j));
        sum[2] += pixelBlue(src.at(i, j));
      }
    const int n = (r1 - r0 + 1) * (c1 - c0 + 1);
    for (int ch = 0; ch < 3; ++ch) out[ch] = sum[ch] / n;
  };
  const uint32_t p = src.contains(x, y) ? src.at(x, y) : 0u;
  const int pc[3] = {pixelRed(p), pixelGreen(p), pixelBlue(p)};
  int m3[3], m7[3];
  mean(1, m3);
  mean(3, m7);
  const int d = (m3[0] + m3[1] + m3[2]) - (m7[0] + m7[1] + m7[2]);
  float c[3];
  for (int ch = 0; ch < 3; ++ch) c[ch] = float(clampTo(pc[ch] + 3 * (m3[ch] - m7[ch]) + d, 0, 255));
  return FloatPixel{c[0], c[1], c[2], 255.0f};
}

TEST_F(PreprocessingTest, IncreaseContrastRunningSumsEqualDirectForm) {
  struct FrameCase {
    int w, h;
  };
  const FrameCase frames[] = {{37, 29}, {1, 1}, {5, 1}, {1, 6}, {8, 8}};
  for (const FrameCase& f : frames) {
    const PackedImage frame = randomImage(f.w, f.h, unsigned(f.w * 100 + f.h));
    const ImageRect rects[] = {{0, f.w, 0, f.h}, {-5, f.w + 4, -3, f.h + 6},
                               {-20, -10, 2, 5}, {f.w + 3, f.w + 9, -9, -1},
                               {2, 3, 1, 2},     {-1, 4, f.h - 2, f.h + 2}};
    for (const ImageRect& r : rects) {
      FloatImage out;
      out.extractIncreaseContrast(frame, r);
      ASSERT_EQ(r.width(), out.width);
      for (int row = 0; row < out.height; ++row)
        for (int col = 0; col < out.width; ++col) {
          const FloatPixel want = directContrast(frame, r.x0 + col, r.y0 + row);
          const FloatPixel& got = out.at(col, row);
          ASSERT_TRUE(want.r == got.r && want.g == got.g && want.b == got.b && got.a == 255.0f)
              << f.w << "x" << f.h << " frame, pixel (" << r.x0 + col << ", " << r.y0 + row << ")";
        }
    }
  }
}

TEST_F(PreprocessingTest, OnePastTheRightEdgeSetsAlphaByMode) {
  const PackedImage frame = randomImage(6, 4, 3);
  for (int mode = 0; mode < 7; ++mode) {
    FloatImage out;
    EXPECT_FALSE(out.extractInMode(mode, frame, ImageRect{2, 7, 0, 4}));
    for (int y = 0; y < 4; ++y) EXPECT_EQ(mode == kPreprocessNone ? 0.0f : 255.0f, out.at(4, y).a) << mode;
  }
}

}  // namespace
