#include "tracking/PreprocessingMode.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/VtColor.h"
#include "tracking/ExtractionLoops.h"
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

// The loops this processor runs: the baseline's always, the wide ones where present.
std::vector<ExtractionLoops> availableLoops() {
  std::vector<ExtractionLoops> loops{ExtractionLoops::kBaseline};
  if (extractionLoopsAvailable(ExtractionLoops::kAvx2)) loops.push_back(ExtractionLoops::kAvx2);
  return loops;
}

const char* loopsName(ExtractionLoops loops) { return loops == ExtractionLoops::kAvx2 ? "avx2" : "baseline"; }

// A frame whose windows reach the largest sums: saturated squares and
// stripes on black, so that 7 x 7 windows of 255 meet windows of 0.
PackedImage saturatedFrame(int w, int h) {
  PackedImage frame(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int r = ((x / 9 + y / 9) & 1) ? 255 : 0, g = (x % 5 < 2) ? 255 : 0, b = (y % 11 < 8) ? 255 : 0;
      frame.at(x, y) = packPixel(r, g, b, 255);
    }
  return frame;
}

TEST_F(PreprocessingTest, IncreaseContrastRunningSumsEqualDirectForm) {
  struct FrameCase {
    int w, h;
    bool saturated;
  };
  // Narrow frames take the border rules only; wide ones also the blocks of
  // whole windows, with a last block that overlaps.
  const FrameCase frames[] = {{37, 29, false}, {1, 1, false},   {5, 1, false},  {1, 6, false},
                              {8, 8, false},   {70, 12, false}, {53, 17, true}, {23, 9, false}};
  for (ExtractionLoops loops : availableLoops())
    for (const FrameCase& f : frames) {
      const PackedImage frame =
          f.saturated ? saturatedFrame(f.w, f.h) : randomImage(f.w, f.h, unsigned(f.w * 100 + f.h));
      const ImageRect rects[] = {
          {0, f.w, 0, f.h}, {-5, f.w + 4, -3, f.h + 6}, {-20, -10, 2, 5},         {f.w + 3, f.w + 9, -9, -1},
          {2, 3, 1, 2},     {-1, 4, f.h - 2, f.h + 2},  {3, f.w - 3, 3, f.h - 3}, {1, f.w - 2, 4, 6}};
      for (const ImageRect& r : rects) {
        FloatImage out;
        extractInModeWith(loops, out, kPreprocessIncreaseContrast, frame, r);
        ASSERT_EQ(std::max(0, r.width()), out.width);
        for (int row = 0; row < out.height; ++row)
          for (int col = 0; col < out.width; ++col) {
            const FloatPixel want = directContrast(frame, r.x0 + col, r.y0 + row);
            const FloatPixel& got = out.at(col, row);
            ASSERT_TRUE(want.r == got.r && want.g == got.g && want.b == got.b && got.a == 255.0f)
                << loopsName(loops) << ", " << f.w << "x" << f.h << " frame, pixel (" << r.x0 + col << ", "
                << r.y0 + row << ")";
          }
      }
    }
}

// The rule of each per-pixel mode, written out as stated, for one source
// word (0 for a pixel outside the source).
FloatPixel referencePixel(int mode, uint32_t p) {
  const int r = pixelRed(p), g = pixelGreen(p), b = pixelBlue(p), a = pixelAlpha(p);
  switch (mode) {
    case kPreprocessNone:
      return FloatPixel{float(r), float(g), float(b), float(a)};
    case kPreprocessRedOnly:
      return FloatPixel{float(r), 0.0f, 0.0f, 255.0f};
    case kPreprocessGreenOnly:
      return FloatPixel{0.0f, float(g), 0.0f, 255.0f};
    case kPreprocessBlueOnly:
      return FloatPixel{0.0f, 0.0f, float(b), 255.0f};
    case kPreprocessIntensityOnly: {
      const float m = float(std::max(r, std::max(g, b)));
      return FloatPixel{m, m, m, 255.0f};
    }
    default: {
      const float rgb[3] = {float(double(r) / 255.0), float(double(g) / 255.0), float(double(b) / 255.0)};
      float hsv[3], back[3];
      VtRGBToHSV(hsv, rgb);
      hsv[1] = hsv[2] = 1.0f;
      VtHSVToRGB(back, hsv);
      float c[3];
      for (int k = 0; k < 3; ++k) {
        const float product = back[k] * 255.0f;
        c[k] = float(int(double(product) + 0.5));
      }
      return FloatPixel{c[0], c[1], c[2], 255.0f};
    }
  }
}

bool sameBits(const FloatPixel& a, const FloatPixel& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Colours at the edges of the rules: black, white and greys, single steps
// off them, the primaries and secondaries, ties for the largest channel, the
// hue sector boundaries and the wrap of negative hues (red largest, blue
// above green), each with several alphas.
std::vector<uint32_t> edgeColours() {
  const int rgb[][3] = {
      {0, 0, 0},      {255, 255, 255}, {128, 128, 128}, {1, 1, 1},       {254, 254, 254}, {1, 0, 0},
      {0, 1, 0},      {0, 0, 1},       {255, 254, 254}, {254, 255, 255}, {255, 0, 0},     {0, 255, 0},
      {0, 0, 255},    {255, 255, 0},   {0, 255, 255},   {255, 0, 255},   {200, 200, 100}, {50, 200, 200},
      {200, 50, 200}, {255, 0, 1},     {255, 10, 200},  {200, 0, 199},   {255, 1, 255},   {255, 42, 0},
      {255, 43, 0},   {255, 127, 0},   {255, 128, 0},   {254, 255, 0},   {0, 255, 42},    {0, 255, 43},
      {0, 255, 128},  {0, 128, 255},   {0, 127, 255},   {43, 0, 255},    {128, 0, 255},   {255, 0, 127},
      {255, 0, 128},  {255, 0, 254},   {3, 2, 1},       {1, 2, 3},       {2, 3, 1},       {97, 201, 13},
      {13, 97, 201},  {201, 13, 97},   {170, 85, 0},    {85, 170, 255},  {17, 34, 51},    {250, 251, 252}};
  const int alphas[] = {255, 0, 7, 128};
  std::vector<uint32_t> words;
  int k = 0;
  for (const auto& c : rgb) words.push_back(packPixel(c[0], c[1], c[2], alphas[k++ % 4]));
  return words;
}

// Every per-pixel mode on every loop gives the rule's bits for the edge
// colours, wherever a row's blocks begin and end and past the source.
TEST_F(PreprocessingTest, PerPixelModesKeepTheRulesBitsOnEdgeColours) {
  const std::vector<uint32_t> colours = edgeColours();
  const int n = int(colours.size());
  PackedImage frame(n, 2);
  for (int x = 0; x < n; ++x) {
    frame.at(x, 0) = colours[size_t(x)];
    frame.at(x, 1) = colours[size_t(n - 1 - x)];
  }
  const int modes[] = {kPreprocessNone,     kPreprocessRedOnly, kPreprocessGreenOnly,
                       kPreprocessBlueOnly, kPreprocessHueOnly, kPreprocessIntensityOnly};
  for (ExtractionLoops loops : availableLoops())
    for (int mode : modes)
      for (int x0 : {0, 1, 3, 5, -3})
        for (int x1 : {n, n - 2, n + 3}) {
          FloatImage out;
          const ImageRect rect{x0, x1, -1, 3};
          EXPECT_EQ(rect.liesInside(n, 2), extractInModeWith(loops, out, mode, frame, rect));
          ASSERT_EQ(x1 - x0, out.width);
          for (int row = 0; row < out.height; ++row)
            for (int col = 0; col < out.width; ++col) {
              const uint32_t p = frame.pixelOrZero(x0 + col, row - 1);
              ASSERT_TRUE(sameBits(referencePixel(mode, p), out.at(col, row)))
                  << loopsName(loops) << ", mode " << mode << ", word " << std::hex << p << std::dec
                  << " at column " << x0 + col << " of rectangle from " << x0;
            }
        }
}

// The hue of every 24-bit colour, on every loop, has the rule's bits.
TEST_F(PreprocessingTest, HueOnlyKeepsTheRulesBitsForEveryColour) {
  PackedImage frame(256, 256);
  FloatImage out;
  for (int r = 0; r < 256; ++r) {
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) frame.at(b, g) = packPixel(r, g, b, 255);
    std::vector<FloatPixel> want(frame.pixelCount());
    for (size_t k = 0; k < want.size(); ++k) want[k] = referencePixel(kPreprocessHueOnly, frame.pixels[k]);
    for (ExtractionLoops loops : availableLoops()) {
      extractInModeWith(loops, out, kPreprocessHueOnly, frame, ImageRect{0, 256, 0, 256});
      for (size_t k = 0; k < want.size(); ++k)
        ASSERT_TRUE(sameBits(want[k], out.pixels[k]))
            << loopsName(loops) << ", colour " << r << ", " << k / 256 << ", " << k % 256;
    }
  }
}

// A destination too large for the caches is written past them, with the same pixels.
TEST_F(PreprocessingTest, ExtractionsOfAWholeFrameKeepTheirPixels) {
  const int w = 1100, h = 520;  // 9 MB of float pixels
  const PackedImage frame = randomImage(w, h, 5, false);
  for (ExtractionLoops loops : availableLoops())
    for (int mode = 0; mode < kPreprocessModeCount; ++mode) {
      FloatImage out;
      extractInModeWith(loops, out, mode, frame, ImageRect{0, w, 0, h});
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const FloatPixel want = mode == kPreprocessIncreaseContrast ? directContrast(frame, x, y)
                                                                      : referencePixel(mode, frame.at(x, y));
          ASSERT_TRUE(sameBits(want, out.at(x, y)))
              << loopsName(loops) << ", mode " << mode << ", pixel (" << x << ", " << y << ")";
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
