// The image filters on small buffers and images, without a display.
#include "mainwindow/images/ImageFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "mainwindow/images/GlobFinding.h"

namespace {

std::vector<uint8_t> flat(int w, int h, uint8_t v) { return std::vector<uint8_t>(size_t(w) * size_t(h), v); }

// A fixed, uneven pattern.
std::vector<uint8_t> pattern(int w, int h) {
  std::vector<uint8_t> p(size_t(w) * size_t(h));
  // Adding 11 per row keeps rows from simply continuing the step of 37. At width 20, cell 21 gives
  // (777 + 11) % 256 = 20.
  for (size_t k = 0; k < p.size(); ++k) p[k] = uint8_t((k * 37 + (k / size_t(w)) * 11) % 256);
  return p;
}

// Puts v, from 0 to 255, in the upper three bytes and 0xFF in the lowest, so grey(100) is
// 0x646464FF. Tests read a result's level with a shift by 24.
uint32_t grey(int v) { return uint32_t(v) * 0x01010100u + 0xFFu; }

// On a constant buffer every interior cell has the same surroundings, so one expected value covers
// the whole interior. The one-cell border must keep its input.
TEST(ImageFilters, FlatAreas) {
  struct Case {
    const char* name;
    void (*filter)(uint8_t*, int, int);
    uint8_t in, interior;
  } cases[] = {
      {"Enhance 100", Enhance, 100, 78}, {"Enhance 200", Enhance, 200, 255}, {"Expand 200", Expand, 200, 145},
      {"Expand 100", Expand, 100, 0},    {"Blur 90", Blur, 90, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> p = flat(6, 5, c.in);
    c.filter(p.data(), 6, 5);
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 6; ++j) {
        const bool border = i == 0 || j == 0 || i == 4 || j == 5;
        EXPECT_EQ(p[size_t(i) * 6 + size_t(j)], border ? c.in : c.interior) << i << "," << j;
      }
  }
}

// A cell needs a neighbour on each side to be interior, and with at most two rows there is none.
// The in-place filters then leave the buffer as it was, while Mean8 returns a new buffer of zeros.
TEST(ImageFilters, NoInteriorChangesNothing) {
  for (int w : {0, 1, 2, 3})
    for (int h : {0, 1, 2}) {
      const std::vector<uint8_t> before = pattern(w, h);
      std::vector<uint8_t> p = before;
      Expand(p.data(), w, h);
      Enhance(p.data(), w, h);
      Blur(p.data(), w, h);
      Contrast(p.data(), w, h, 4);
      Improve(p.data(), w, h, 4);
      EXPECT_EQ(p, before) << w << "x" << h;
      const VtDArray<uint8_t> m = Mean8(p.data(), w, h);
      EXPECT_EQ(m.count(), w * h);
      for (uint8_t v : m) EXPECT_EQ(v, 0);
    }
  // An empty vector's data() may be null, so these calls must not read the image when either side
  // is 0.
  std::vector<uint32_t> none;
  EXPECT_EQ(Edges(none.data(), 0, 0).count(), 0);
  EXPECT_EQ(Corners(none.data(), 0, 5).count(), 0);
  EXPECT_EQ(BoxMean(none.data(), 5, 0, 2).count(), 0);
}

TEST(ImageFilters, ContrastKeepsItsKernelClearOfTheBorder) {
  const int w = 20, h = 16, k = 4;
  const std::vector<uint8_t> before = pattern(w, h);
  std::vector<uint8_t> p = before;
  Contrast(p.data(), w, h, k);
  // Taken from the untouched copy, because Contrast has already overwritten p. With k = 4 the
  // kernel has room in rows 4 to 11 and columns 4 to 15.
  const VtDArray<uint8_t> kernel = ContrastKernel(before.data(), w, h, k);
  bool someNonZero = false;
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      const size_t at = size_t(i) * size_t(w) + size_t(j);
      if (i == 0 || j == 0 || i == h - 1 || j == w - 1)
        EXPECT_EQ(p[at], before[at]) << i << "," << j;  // outermost: unchanged
      else if (i < k || j < k || i >= h - k || j >= w - k)
        EXPECT_EQ(p[at], 0) << i << "," << j;  // inside the interior, no room for the kernel
      else
        EXPECT_EQ(p[at], kernel[int(at)]);
      // Without this the comparison above would also pass if both the filter and the kernel gave
      // nothing but zeros.
      someNonZero = someNonZero || (i >= k && j >= k && i < h - k && j < w - k && p[at] != 0);
    }
  EXPECT_TRUE(someNonZero);
  // k at or beyond half the size computes nothing; globSize is clamped.
  for (uint8_t v : ContrastKernel(before.data(), w, h, 8)) EXPECT_EQ(v, 0);
  EXPECT_EQ(clampGlobSize(0), 1);
  EXPECT_EQ(clampGlobSize(51), 50);
}

TEST(ImageFilters, ContrastKernelOfAStep) {
  // Column means left of a vertical edge at column 8: 0, right 150; at
  // column 8 with k = 2, Col(j) = 150, Col(j - 2) = 0, Col(j + 2) = 150 and
  // the rows are flat: v = 2 * 100 + 2 * 150 - 2 * 100 - 0 - 150 = 150.
  const int w = 16, h = 8;
  std::vector<uint8_t> p(size_t(w) * size_t(h), 0);
  for (int i = 0; i < h; ++i)
    for (int j = 8; j < w; ++j) p[size_t(i) * size_t(w) + size_t(j)] = 150;
  const VtDArray<uint8_t> c = ContrastKernel(p.data(), w, h, 2);
  EXPECT_EQ(c[3 * w + 8], uint8_t(int(float(150.0 / 200.0) * 255.0f)));  // 191
  // With k = 2 this cell samples columns 2, 4 and 6 in its row, and its column terms use the same
  // three. All lie left of the edge, so the result is 0.
  EXPECT_EQ(c[3 * w + 4], 0);
}

// The filters as their documentation words them, one cell at a time, for
// the oracle of the composite filters: no code of the filters under test.
namespace reference {

using Buffer = std::vector<int>;

// Averages the eight neighbours without the cell itself and drops the fraction: a sum of 807 gives
// 100. Border cells stay 0, unlike in the in-place filters, which keep them.
Buffer mean8(const Buffer& p, int w, int h) {
  Buffer out(p.size(), 0);
  for (int i = 1; i < h - 1; ++i)
    for (int j = 1; j < w - 1; ++j) {
      int sum = 0;
      for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj)
          if (di || dj) sum += p[size_t((i + di) * w + j + dj)];
      out[size_t(i * w + j)] = sum >> 3;
    }
  return out;
}

// The loops start and end k cells from each side, so every sample lies inside the buffer. If 2k
// reaches the width or height they don't run and the result is all 0.
Buffer contrast(const Buffer& p, int w, int h, int k) {
  Buffer out(p.size(), 0);
  auto at = [&](int i, int j) { return p[size_t(i * w + j)]; };
  for (int i = k; i < h - k; ++i)
    for (int j = k; j < w - k; ++j) {
      // A mean of three cells spaced k apart, not of the whole row; col does the same downwards.
      // The division drops the fraction, so the order of operations matters for an exact match.
      auto row = [&](int r) { return (at(r, j - k) + at(r, j) + at(r, j + k)) / 3; };
      auto col = [&](int c) { return (at(i - k, c) + at(i, c) + at(i + k, c)) / 3; };
      // On a flat area the terms cancel: 4 times the level minus 4 times the level. A negative v
      // is clamped to 0 below, and v of 200 or more gives 255.
      const int v = 2 * row(i) + 2 * col(j) - row(i - k) - row(i + k) - col(j - k) - col(j + k);
      const int cell = int(float(double(v) / 200.0) * 255.0f);
      out[size_t(i * w + j)] = std::clamp(cell, 0, 255);
    }
  return out;
}

}  // namespace reference

TEST(ImageFilters, ImproveWeightsEachCellBySmoothedContrast) {
  const int w = 24, h = 20, k = 4;
  const std::vector<uint8_t> before = pattern(w, h);
  std::vector<uint8_t> p = before;
  Improve(p.data(), w, h, k);
  // Works in int, so the products below can't overflow a byte. The order is one mean, the
  // contrast, then three more means; swapping steps changes the rounding and the zero margins.
  reference::Buffer q(before.begin(), before.end());
  q = reference::contrast(reference::mean8(q, w, h), w, h, k);
  for (int n = 0; n < 3; ++n) q = reference::mean8(q, w, h);
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      const size_t at = size_t(i) * size_t(w) + size_t(j);
      const bool border = i == 0 || j == 0 || i == h - 1 || j == w - 1;
      // The shift by 6 makes a weight of 64 neutral: a cell of 100 stays 100 at 64, becomes 200 at
      // 128, and is capped at 255 when the weight is 255.
      const int expected = border ? before[at] : std::min(255, (q[at] * int(before[at])) >> 6);
      ASSERT_EQ(p[at], expected) << i << "," << j;
    }
}

// With radius 1 a corner has only 4 cells in its window and the centre has 9. The 91 leaves
// remainders, so fractions must be dropped: 451 / 9 gives 50 and 281 / 4 gives 70.
TEST(ImageFilters, BoxMeanDividesByTheClippedWindow) {
  const uint32_t image[9] = {grey(10), grey(20), grey(30), grey(40), grey(50),
                             grey(60), grey(70), grey(80), grey(91)};
  const VtDArray<uint32_t> m = BoxMean(image, 3, 3, 1);
  EXPECT_EQ(m[0], grey((10 + 20 + 40 + 50) / 4));
  EXPECT_EQ(m[4], grey((10 + 20 + 30 + 40 + 50 + 60 + 70 + 80 + 91) / 9));
  EXPECT_EQ(m[8], grey((50 + 60 + 80 + 91) / 4));
}

TEST(ImageFilters, EdgesAndCorners) {
  const int w = 40, h = 30;
  std::vector<uint32_t> image(size_t(w) * size_t(h), grey(100));
  // Flat: nothing stands out.
  for (uint32_t p : Edges(image.data(), w, h)) ASSERT_EQ(p, 0x000000FFu);
  for (uint32_t p : Corners(image.data(), w, h)) ASSERT_EQ(p, 0x000000FFu);

  // A black square darkens what lies within five pixels of it; far from it
  // the image stays flat and gives 0.
  for (int i = 10; i < 14; ++i)
    for (int j = 10; j < 14; ++j) image[size_t(i) * size_t(w) + size_t(j)] = 0x000000FFu;
  const VtDArray<uint32_t> edges = Edges(image.data(), w, h);
  EXPECT_EQ(edges[25 * w + 35], 0x000000FFu);
  // Counts non-zero levels in rows and columns 4 to 19, which take in the square at 10 to 13 with
  // five pixels around it.
  int bright = 0;
  for (int i = 4; i < 20; ++i)
    for (int j = 4; j < 20; ++j) bright += (edges[i * w + j] >> 24) > 0;
  EXPECT_GT(bright, 0);

  // A white dot on black: the corners measure is highest at the dot.
  std::vector<uint32_t> dot(size_t(w) * size_t(h), 0x000000FFu);
  dot[15 * w + 20] = 0xFFFFFFFFu;
  const VtDArray<uint32_t> corners = Corners(dot.data(), w, h);
  uint32_t best = 0;
  for (uint32_t p : corners) best = std::max(best, p >> 24);
  // Needed beside the next check: in an all-zero result the dot would equal the maximum too.
  EXPECT_GT(best, 0u);
  EXPECT_EQ(corners[15 * w + 20] >> 24, best);
  EXPECT_EQ(corners[2 * w + 2], 0x000000FFu);
}

TEST(ImageFilters, PointsMarksLocalMaximaOfTheMatch) {
  IntensityLUT lut;
  lut.build(VtDArray<unsigned long>(), VtDArray<unsigned long>());
  // Below 7 x 7: nothing, an all-zero buffer.
  std::vector<uint32_t> small(6 * 9, grey(200));
  // Filled with 7 so that the zeros checked below prove that Points wrote the whole buffer, even
  // for an image too small to work on.
  std::vector<uint8_t> out(6 * 9, 7);
  Points(small.data(), 6, 9, lut, false, out.data());
  for (uint8_t v : out) EXPECT_EQ(v, 0);
  EXPECT_EQ(small[4 * 6 + 3], grey(200));

  // A bright 3 x 3 spot on grey is a maximum against the 7 x 7 border.
  const int w = 15, h = 15;
  std::vector<uint32_t> image(size_t(w) * size_t(h), grey(20));
  for (int i = 6; i <= 8; ++i)
    for (int j = 6; j <= 8; ++j) image[size_t(i) * size_t(w) + size_t(j)] = grey(200);
  std::vector<uint8_t> points(size_t(w) * size_t(h), 9);
  Points(image.data(), w, h, lut, false, points.data());
  EXPECT_EQ(points[7 * w + 7], 255);  // 4 x (200 - 20), capped
  // Points also writes its result back into the image as a grey level, so callers lose the
  // original pixels there.
  EXPECT_EQ(image[7 * w + 7], grey(255));
  EXPECT_EQ(points[3 * w + 3], 0);
  // A computed cell without a match turns black in the image, whereas the corner checked below has
  // 0 in the output buffer but keeps its original grey.
  EXPECT_EQ(image[3 * w + 3], 0x000000FFu);
  EXPECT_EQ(points[0], 0);
  EXPECT_EQ(image[0], grey(20));  // outside the computed rows
}

}  // namespace
