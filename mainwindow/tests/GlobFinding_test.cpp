// Glob finding on synthetic match buffers: the colour-match table, the
// match buffer, the runs and the labelling with its size and roundness
// tests and limits.
#include "mainwindow/images/GlobFinding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/sample/SampleImages.h"

namespace {

struct Image {
  int width, height;
  std::vector<uint8_t> cells;
  Image(int w, int h) : width(w), height(h), cells(size_t(w) * size_t(h), 0) {}
  void set(int row, int column, uint8_t v = 255) { cells[size_t(row) * size_t(width) + size_t(column)] = v; }
  void block(int row, int column, int rows, int columns) {
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < columns; ++j) set(row + i, column + j);
  }
};

struct Result {
  int runs = 0;
  std::vector<FoundGlob> globs;
  std::string errors;
};

Result find(const Image& image, int threshold = 127) {
  std::vector<GlobRun> runs(16384);
  Result r;
  r.runs = findMatchRuns(image.cells.data(), image.width, image.height, threshold, runs.data(), 16384);
  FoundGlob found[kMaxFoundGlobs];
  testing::internal::CaptureStderr();
  const int n = labelGlobRuns(runs.data(), r.runs, image.width, image.height, found);
  r.errors = testing::internal::GetCapturedStderr();
  r.globs.assign(found, found + n);
  return r;
}

struct Case {
  const char* name;
  int width, height;
  void (*draw)(Image&);
  int threshold;
  int globs;
  const char* error;  // expected on the standard error stream, or empty
};

TEST(GlobFinding, SyntheticBuffers) {
  const Case cases[] = {
      {"one pixel", 640, 480, [](Image& m) { m.set(240, 320); }, 127, 1, ""},
      {"9-pixel line", 64, 32, [](Image& m) { m.block(5, 10, 1, 9); }, 127, 1, ""},
      {"10-pixel line", 64, 32, [](Image& m) { m.block(5, 10, 1, 10); }, 127, 0, ""},
      {"4 x 2 block", 64, 32, [](Image& m) { m.block(5, 10, 2, 4); }, 127, 1, ""},
      {"999 pixels", 100, 100, [](Image& m) { m.block(10, 10, 27, 37); }, 127, 1, ""},
      {"1000 pixels", 100, 100, [](Image& m) { m.block(10, 10, 25, 40); }, 127, 0, ""},
      {"corner-touching runs", 64, 32,
       [](Image& m) {
         m.block(10, 5, 1, 2);
         m.block(11, 7, 1, 2);
       },
       127, 1, ""},
      // Runs that join two or four globs of the row before: one glob.
      {"a U closed by its last row", 64, 32,
       [](Image& m) {
         m.block(10, 5, 6, 2);
         m.block(10, 11, 6, 2);
         m.block(16, 5, 1, 8);
       },
       127, 1, ""},
      // The middle dot is a glob of its own until the last row: the row
      // before that names the ring's glob on both sides of it.
      {"a ring closed around a dot", 64, 32,
       [](Image& m) {
         m.block(10, 5, 1, 7);
         m.block(11, 5, 2, 1);
         m.block(11, 11, 2, 1);
         m.set(12, 8);
         m.block(13, 5, 1, 7);
       },
       127, 1, ""},
      {"two separate dots", 64, 32,
       [](Image& m) {
         m.set(10, 5);
         m.set(11, 8);
       },
       127, 2, ""},
      {"below the threshold", 64, 32, [](Image& m) { m.set(10, 5, 126); }, 127, 0, ""},
      {"threshold 0", 64, 64, [](Image&) {}, 0, 0, ""},
      {"257 dots", 1000, 4,
       [](Image& m) {
         for (int k = 0; k < 257; ++k) m.set(1 + 2 * (k / 400), 2 * (k % 400) + 1);
       },
       127, 256, "256 glob limit reached\n"},
      {"300 runs in a row", 700, 4,
       [](Image& m) {
         for (int k = 0; k < 300; ++k) m.set(1, 2 * k + 1);
       },
       127, 256, "256 glob-per-row limit reached\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image(c.width, c.height);
    c.draw(image);
    const Result r = find(image, c.threshold);
    EXPECT_EQ(int(r.globs.size()), c.globs);
    EXPECT_NE(r.errors.find(c.error), std::string::npos) << r.errors;
    if (!*c.error) {
      EXPECT_EQ(r.errors, "");
    }
  }
}

TEST(GlobFinding, PositionsAndCountsInTheReferenceFrame) {
  Image image(640, 480);
  image.set(240, 320);
  Result r = find(image);
  ASSERT_EQ(r.globs.size(), 1u);
  EXPECT_EQ(r.globs[0].x, 32768);  // 256.0
  EXPECT_EQ(r.globs[0].y, 28043);  // 239 rows below the top
  EXPECT_EQ(r.globs[0].pixels, 1);

  Image two(64, 32);
  two.block(10, 5, 1, 2);
  two.block(11, 7, 1, 2);
  r = find(two);
  ASSERT_EQ(r.globs.size(), 1u);
  EXPECT_EQ(r.globs[0].pixels, 4);
  // Mean column 6.5, mean row 10.5.
  EXPECT_EQ(r.globs[0].x, uint16_t(int(6.5f * (512.0f / 64.0f) * 128.0f + 0.5)));
  EXPECT_EQ(r.globs[0].y, uint16_t(int((32.0f - 10.5f - 1.0f) * (440.0f / 32.0f) * 128.0f + 0.5)));
}

TEST(GlobFinding, AGlobFarFromTheOriginKeepsItsShape) {
  // A 9-pixel line near the right edge of a wide image is as round as one
  // near the origin; a 10-pixel one is not.
  for (int length : {9, 10}) {
    Image image(32000, 2);
    image.block(0, 31900, 1, length);
    EXPECT_EQ(find(image).globs.size(), length == 9 ? 1u : 0u) << length;
  }
}

TEST(GlobFinding, RunsFollowTheBufferAndSplitAtRowEnds) {
  std::vector<GlobRun> runs(8);
  Image image(8, 3);
  image.set(0, 6);
  image.set(0, 7);
  image.set(1, 0);
  image.set(2, 7);  // the buffer's last byte
  ASSERT_EQ(findMatchRuns(image.cells.data(), 8, 3, 127, runs.data(), 8), 2);
  EXPECT_EQ(runs[0].row, 0);
  EXPECT_EQ(runs[0].start, 6);
  EXPECT_EQ(runs[0].length, 2);
  EXPECT_EQ(runs[1].row, 1);
  EXPECT_EQ(runs[1].start, 0);
  EXPECT_EQ(runs[1].length, 1);
  EXPECT_EQ(runs[2].row, -1);

  // Threshold 0: a run per row; the capacity keeps room for the terminator.
  EXPECT_EQ(findMatchRuns(image.cells.data(), 8, 3, 0, runs.data(), 8), 3);
  EXPECT_EQ(runs[2].length, 8);
  EXPECT_EQ(findMatchRuns(image.cells.data(), 8, 3, 0, runs.data(), 3), 2);
  EXPECT_EQ(runs[2].row, -1);
  EXPECT_EQ(findMatchRuns(image.cells.data(), 0, 0, 127, runs.data(), 8), 0);
}

// Runs of random buffers are the stretches at or above the threshold within
// each row, found byte by byte: short and long runs, runs against row ends,
// the buffer's end and the vector widths of the scan, and runs longer than a
// run's length can hold.
TEST(GlobFinding, RunsOfRandomBuffersAreTheirStretchesAboveTheThreshold) {
  struct Case {
    int width, height;
    double above;  // the share of bytes at or above the threshold
  };
  const Case cases[] = {{1, 1, 1.0},  {17, 3, 0.5},  {16, 16, 0.9},  {33, 7, 0.1},
                        {64, 9, 0.3}, {97, 5, 0.97}, {640, 6, 0.02}, {70000, 2, 0.9999}};
  std::mt19937 random(7);
  for (const Case& c : cases)
    for (int threshold : {1, 127, 255}) {
      SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << threshold);
      const size_t n = size_t(c.width) * size_t(c.height);
      std::bernoulli_distribution above(c.above);
      std::vector<uint8_t> buffer(n);
      for (uint8_t& b : buffer)
        b = uint8_t(above(random) ? threshold + int(random() % unsigned(256 - threshold))
                                  : int(random() % unsigned(threshold)));
      std::vector<GlobRun> expected;
      for (int row = 0; row < c.height; ++row)
        for (int x = 0; x < c.width;) {
          const size_t at = size_t(row) * size_t(c.width);
          auto inRun = [&](int col) {
            return at + size_t(col) < n - 1 && buffer[at + size_t(col)] >= threshold;
          };
          if (!inRun(x)) {
            ++x;
            continue;
          }
          int end = x;
          while (end < c.width && inRun(end) && end - x < INT16_MAX) ++end;
          expected.push_back(GlobRun{row, x, int16_t(end - x)});
          x = end;
        }
      std::vector<GlobRun> runs(expected.size() + 1);
      ASSERT_EQ(findMatchRuns(buffer.data(), c.width, c.height, threshold, runs.data(), int(runs.size())),
                int(expected.size()));
      for (size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(runs[k].row, expected[k].row) << k;
        ASSERT_EQ(runs[k].start, expected[k].start) << k;
        ASSERT_EQ(runs[k].length, expected[k].length) << k;
      }
      EXPECT_EQ(runs[expected.size()].row, -1);
    }
}

TEST(GlobFinding, TheColourTable) {
  IntensityLUT empty;
  empty.build(VtDArray<unsigned long>(), VtDArray<unsigned long>());
  ASSERT_EQ(empty.table.count(), 35937);
  for (int v : empty.table) ASSERT_EQ(v, 127);

  IntensityLUT lut;
  lut.build(VtDArray<unsigned long>{0x00FF00FFul}, VtDArray<unsigned long>{0x303030FFul});
  struct Point {
    int r, g, b, value;
  } points[] = {
      {0, 32, 0, 253},  // the marker colour: 255 * 218.85 / 219.85
      {6, 6, 6, 3},     // (47, 47, 47) beside the background: 255 * 2.73 / 222.09
      {32, 32, 32, 127},
  };
  for (const Point& p : points) EXPECT_EQ(lut.at(p.r, p.g, p.b), p.value) << p.r << " " << p.g << " " << p.b;
}

TEST(GlobFinding, TheMatchBuffer) {
  IntensityLUT lut;
  lut.build(VtDArray<unsigned long>{0x00FF00FFul}, VtDArray<unsigned long>{0x303030FFul});
  const uint32_t pixels[4] = {0x0A141FFFu, 0x00F800FFu, 0x040000FFu, 0xFFFFFFFFu};
  uint8_t out[4];
  computeMatchBuffer(pixels, 4, 1, lut, false, out);
  EXPECT_EQ(out[0], (10 + 20 + 31) / 3);
  EXPECT_EQ(out[3], 255);
  computeMatchBuffer(pixels, 4, 1, lut, true, out);
  EXPECT_EQ(out[1], lut.at(0, 31, 0));                         // on a grid point
  EXPECT_EQ(out[2], (lut.at(0, 0, 0) + lut.at(1, 0, 0)) / 2);  // half way along red
  // White: weight 1 at the cell, 7 for each step up.
  const int white = lut.at(31, 31, 31) + 343 * lut.at(32, 32, 32) +
                    7 * (lut.at(32, 31, 31) + lut.at(31, 32, 31) + lut.at(31, 31, 32)) +
                    49 * (lut.at(32, 32, 31) + lut.at(32, 31, 32) + lut.at(31, 32, 32));
  EXPECT_EQ(out[3], white / 512);
}

// The match value as the trilinear blend states it: every corner of the
// colour's cell times the product of its three weights, summed, over 512.
int cornerSum(const IntensityLUT& lut, uint32_t pixel) {
  const int colour[3] = {int(pixel >> 24), int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF)};
  int sum = 0;
  for (int corner = 0; corner < 8; ++corner) {
    int at[3], weight = 1;
    for (int ch = 0; ch < 3; ++ch) {
      const bool up = corner >> (2 - ch) & 1;
      const int f = colour[ch] & 7;
      at[ch] = (colour[ch] >> 3) + up;
      weight *= up ? f : 8 - f;
    }
    sum += lut.at(at[0], at[1], at[2]) * weight;
  }
  return sum / 512;
}

struct NamedTable {
  const char* name;
  IntensityLUT lut;
};

std::vector<NamedTable> someTables() {
  std::vector<NamedTable> tables(3);
  tables[0].name = "sample colours";
  tables[0].lut.build(VtDArray<unsigned long>{0x00FF00FFul}, VtDArray<unsigned long>{0x303030FFul});
  tables[1].name = "no colours";
  tables[1].lut.build(VtDArray<unsigned long>(), VtDArray<unsigned long>());
  // Every byte value at every corner, neighbours unrelated: the extremes
  // 0 and 255 meet at cell corners that a smooth table never gives.
  tables[2].name = "random bytes";
  std::mt19937 random(209);
  tables[2].lut.table.setCount(IntensityLUT::kEntries);
  for (int& v : tables[2].lut.table) v = int(random() % 256);
  for (int k = 0; k < IntensityLUT::kEntries; k += 97) tables[2].lut.table[k] = k % 2 ? 255 : 0;
  return tables;
}

TEST(GlobFinding, AnExpandedTableHoldsTheCornerSumOfEveryColour) {
  for (NamedTable& t : someTables()) {
    SCOPED_TRACE(t.name);
    EXPECT_FALSE(t.lut.colourValues());
    t.lut.expand();
    const uint8_t* values = t.lut.colourValues();
    ASSERT_TRUE(values);
    int wrong = 0;
    for (uint32_t c = 0; c < (1u << 24); ++c) {
      const int expected = cornerSum(t.lut, c << 8 | 0xFF);
      if (values[c] != expected && ++wrong <= 5)
        ADD_FAILURE() << std::hex << "colour " << c << ": " << int(values[c]);
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The match buffer of an expanded table is its value of each pixel's
// colour, whatever the loop that looks it up: every 24-bit colour with
// changing alphas, the last colours of the table included, and flat
// stretches broken at every place, in buffers of every length up to a few
// blocks.
TEST(GlobFinding, TheMatchBufferOfAnExpandedTableLooksUpEveryColour) {
  IntensityLUT lut = someTables()[2].lut;
  lut.expand();
  const uint8_t* values = lut.colourValues();
  ASSERT_TRUE(values);
  std::vector<uint32_t> pixels(1 << 16);
  std::vector<uint8_t> out(pixels.size());
  for (uint32_t high = 0; high < 256; ++high) {
    for (uint32_t low = 0; low < (1u << 16); ++low) pixels[low] = (high << 16 | low) << 8 | (low * 7 & 0xFF);
    computeMatchBuffer(pixels.data(), 1 << 16, 1, lut, true, out.data());
    for (uint32_t low = 0; low < (1u << 16); ++low)
      ASSERT_EQ(out[low], values[high << 16 | low]) << std::hex << "colour " << (high << 16 | low);
  }
  // One odd pixel, or a second flat stretch from there on (so that parts of
  // a broken block are flat in another colour).
  const uint32_t flat = 0x303030FFu, other = 0xFFFFFFFFu;
  for (bool toTheEnd : {false, true})
    for (int n = 1; n <= 100; ++n)
      for (int odd = -1; odd < n; ++odd) {
        std::vector<uint32_t> stretch(size_t(n), flat);
        for (int k = std::max(odd, 0); odd >= 0 && k < (toTheEnd ? n : odd + 1); ++k)
          stretch[size_t(k)] = other;
        std::vector<uint8_t> match(static_cast<size_t>(n));
        computeMatchBuffer(stretch.data(), n, 1, lut, true, match.data());
        for (int k = 0; k < n; ++k)
          ASSERT_EQ(match[size_t(k)], values[stretch[size_t(k)] >> 8])
              << n << " pixels, odd from " << odd << (toTheEnd ? " to the end" : " alone");
      }
}

// The expansion follows the table it was made from: a table changed by hand
// or built again is computed from what it holds now.
TEST(GlobFinding, AnExpansionNeverOutlivesItsTable) {
  IntensityLUT lut;
  lut.build(VtDArray<unsigned long>{0x00FF00FFul}, VtDArray<unsigned long>{0x303030FFul});
  lut.expand();
  const IntensityLUT copy = lut;
  EXPECT_EQ(copy.colourValues(), lut.colourValues());

  const uint32_t pixel = 0x00F800FFu;  // the grid point (0, 31, 0)
  uint8_t out = 0;
  lut.table[31 * 33] = 7;
  EXPECT_FALSE(lut.colourValues());
  computeMatchBuffer(&pixel, 1, 1, lut, true, &out);
  EXPECT_EQ(out, 7);
  EXPECT_TRUE(copy.colourValues());
  computeMatchBuffer(&pixel, 1, 1, copy, true, &out);
  EXPECT_EQ(out, copy.at(0, 31, 0));

  lut.expand();
  ASSERT_TRUE(lut.colourValues());
  lut.build(VtDArray<unsigned long>(), VtDArray<unsigned long>());
  EXPECT_FALSE(lut.colourValues());
  lut.table.setCount(10);
  lut.expand();
  EXPECT_FALSE(lut.colourValues());
}

// Dark grey with green discs and camera noise of 0..7 on every channel, so
// that no two neighbours are alike (the benchmark's noisy picture).
std::vector<uint32_t> noisyBlobImage(int width, int height) {
  std::vector<uint32_t> image(size_t(width) * size_t(height), 0x303030FFu);
  const int step = width / 16;
  for (int cy = step / 2; cy < height - 6; cy += step)
    for (int cx = step / 2; cx < width - 6; cx += step)
      for (int y = cy - 5; y <= cy + 5; ++y)
        for (int x = cx - 5; x <= cx + 5; ++x) {
          const float d = std::hypot(float(x - cx), float(y - cy));
          const float a = std::min(1.0f, std::max(0.0f, 4.5f - d));
          const int g = int(0x30 + a * (0xFF - 0x30)), rb = int(0x30 * (1 - a));
          image[size_t(y) * size_t(width) + size_t(x)] =
              uint32_t(rb) << 24 | uint32_t(g) << 16 | uint32_t(rb) << 8 | 0xFF;
        }
  uint32_t seed = 12345;
  for (uint32_t& p : image) {
    seed = seed * 1664525u + 1013904223u;
    const uint32_t r = seed >> 8 & 7, g = seed >> 12 & 7, b = seed >> 16 & 7;
    p = (p & 0xF8F8F8FFu) | r << 24 | g << 16 | b << 8;
  }
  return image;
}

// Camera 1's picture of the sample take's first frame, bottom row first.
std::vector<uint32_t> sampleFrame(int& width, int& height) {
  const SampleSettings settings;
  const SampleScene scene(settings);
  const std::string rgb = sampleCameraFrame(scene, scene.markerPositions(scene.pose(1)), 0);
  width = settings.width;
  height = settings.height;
  std::vector<uint32_t> image(size_t(width) * size_t(height));
  for (int r = 0; r < height; ++r)
    for (int i = 0; i < width; ++i) {
      const unsigned char* p =
          reinterpret_cast<const unsigned char*>(rgb.data()) + 3 * (size_t(r) * size_t(width) + size_t(i));
      image[size_t(height - 1 - r) * size_t(width) + size_t(i)] =
          uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | 0xFF;
    }
  return image;
}

// The whole chain on the noisy picture and on a sample frame: the expanded
// table gives the match bytes of the corner sums and so the same runs and
// globs at every threshold, the edges of the scale included.
TEST(GlobFinding, AnExpandedTableFindsTheSameGlobs) {
  struct Picture {
    const char* name;
    int width, height;
    std::vector<uint32_t> pixels;
    unsigned long marker, background;  // the colours the picture's table matches
  };
  std::vector<Picture> pictures;
  pictures.push_back({"noisy 640 x 480", 640, 480, noisyBlobImage(640, 480), 0x00FF00FFul, 0x303030FFul});
  pictures.push_back({"sample frame", 0, 0, {}, kSampleMarkerColor, kSampleBackgroundColor});
  pictures.back().pixels = sampleFrame(pictures.back().width, pictures.back().height);
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    IntensityLUT lut;
    lut.build(VtDArray<unsigned long>{p.marker}, VtDArray<unsigned long>{p.background});
    IntensityLUT expanded = lut;
    expanded.expand();
    const size_t n = p.pixels.size();
    std::vector<uint8_t> before(n), after(n), reference(n);
    computeMatchBuffer(p.pixels.data(), p.width, p.height, lut, true, before.data());
    computeMatchBuffer(p.pixels.data(), p.width, p.height, expanded, true, after.data());
    for (size_t k = 0; k < n; ++k) reference[k] = uint8_t(cornerSum(lut, p.pixels[k]));
    ASSERT_TRUE(before == reference);
    ASSERT_TRUE(after == reference);
    for (int threshold : {0, 1, 127, 255}) {
      SCOPED_TRACE(threshold);
      std::vector<GlobRun> runsBefore(16384), runsAfter(16384);
      const int count = findMatchRuns(before.data(), p.width, p.height, threshold, runsBefore.data(), 16384);
      ASSERT_EQ(findMatchRuns(after.data(), p.width, p.height, threshold, runsAfter.data(), 16384), count);
      for (int k = 0; k <= count; ++k) {
        ASSERT_EQ(runsAfter[k].row, runsBefore[k].row) << k;
        ASSERT_EQ(runsAfter[k].start, runsBefore[k].start) << k;
        ASSERT_EQ(runsAfter[k].length, runsBefore[k].length) << k;
      }
      FoundGlob globsBefore[kMaxFoundGlobs], globsAfter[kMaxFoundGlobs];
      testing::internal::CaptureStderr();
      const int found = labelGlobRuns(runsBefore.data(), count, p.width, p.height, globsBefore);
      ASSERT_EQ(labelGlobRuns(runsAfter.data(), count, p.width, p.height, globsAfter), found);
      testing::internal::GetCapturedStderr();
      if (threshold == 127) {
        EXPECT_GT(found, 5);
      }
      for (int k = 0; k < found; ++k) {
        EXPECT_EQ(globsAfter[k].x, globsBefore[k].x) << k;
        EXPECT_EQ(globsAfter[k].y, globsBefore[k].y) << k;
        EXPECT_EQ(globsAfter[k].pixels, globsBefore[k].pixels) << k;
      }
    }
  }
}

// ---- The weighted centroid ----

// A buffer of soft discs as the generator draws them (solid to radius 3, a
// smooth step to 0 at radius 5) over a flat level, centres in buffer
// coordinates (column, row).
struct SoftDiscs {
  int width, height;
  std::vector<uint8_t> cells;
  SoftDiscs(int w, int h, int background)
      : width(w), height(h), cells(size_t(w) * size_t(h), uint8_t(background)) {}
  void disc(float cx, float cy, int peak, float radius = 4.0f) {
    for (int r = 0; r < height; ++r)
      for (int i = 0; i < width; ++i) {
        const float a = (radius - std::hypot(float(i) - cx, float(r) - cy)) / 2.0f;
        const float c = a <= 0 ? 0 : a >= 1 ? 1 : a * a * (3 - 2 * a);
        uint8_t& v = cells[size_t(r) * size_t(width) + size_t(i)];
        v = uint8_t(std::max(int(v), int(std::lround(float(v) + c * float(peak - v)))));
      }
  }
  // Level noise of -spread..spread, the same from frame to frame.
  void noise(int spread) {
    uint32_t seed = 7;
    for (uint8_t& v : cells) {
      seed = seed * 1664525u + 1013904223u;
      v = uint8_t(std::min(255, std::max(0, int(v) + int(seed >> 24) % (2 * spread + 1) - spread)));
    }
  }
};

// The globs' positions back in buffer coordinates.
std::vector<std::pair<float, float>> centres(const SoftDiscs& b, GlobCentroid mode, int threshold = 127) {
  std::vector<GlobRun> runs(16384);
  const int n = findMatchRuns(b.cells.data(), b.width, b.height, threshold, runs.data(), 16384);
  FoundGlob found[kMaxFoundGlobs];
  GlobWeights weights;
  weights.buffer = b.cells.data();
  weights.threshold = threshold;
  const int count = labelGlobRuns(runs.data(), n, b.width, b.height, mode, weights, found);
  std::vector<std::pair<float, float>> out;
  for (int k = 0; k < count; ++k)
    out.emplace_back(float(found[k].x) / 128.0f * float(b.width) / 512.0f,
                     float(b.height) - 1.0f - float(found[k].y) / 128.0f * float(b.height) / 440.0f);
  return out;
}

// The binary centroid locks to the pixel grid by up to a quarter pixel; the
// weighted one follows the disc within a few hundredths wherever its centre
// falls in the pixel, over a raised or noisy background (whose ring is not
// flat), beside a near neighbour, whose blob the background's ring crosses,
// and for a disc too wide to be read sixteen columns at a time.
TEST(GlobCentroid, WeightedCentresFollowTheDiscWithinThePixel) {
  struct Case {
    const char* name;
    int background;
    float neighbour;  // columns to a second disc, 0 for none
    int noise;
    float radius;
    float tolerance;
  } cases[] = {{"dark background", 2, 0, 0, 4, 0.02f},
               {"raised background", 60, 0, 0, 4, 0.02f},
               {"neighbour 10 px away", 2, 10, 0, 4, 0.02f},
               {"noisy background", 30, 0, 2, 4, 0.03f},
               {"wide disc", 2, 0, 0, 9, 0.02f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float worstWeighted = 0, worstBinary = 0;
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j) {
        SoftDiscs b(48, 40, c.background);
        if (c.noise) b.noise(c.noise);
        const float cx = 20.0f + float(i) / 8.0f, cy = 18.0f + float(j) / 8.0f + 0.03f;
        b.disc(cx, cy, 230, c.radius);
        if (c.neighbour > 0) b.disc(cx + c.neighbour, cy + 1.5f, 230);
        for (GlobCentroid mode : {GlobCentroid::Binary, GlobCentroid::Weighted}) {
          const std::vector<std::pair<float, float>> found = centres(b, mode);
          ASSERT_EQ(found.size(), c.neighbour > 0 ? 2u : 1u);
          // The first disc is the glob nearer the origin.
          const auto& p = found.back().first < found.front().first ? found.back() : found.front();
          const float off = std::hypot(p.first - cx, p.second - cy);
          float& worst = mode == GlobCentroid::Weighted ? worstWeighted : worstBinary;
          worst = std::max(worst, off);
        }
      }
    EXPECT_LT(worstWeighted, c.tolerance);
    EXPECT_GT(worstBinary, 0.05f) << "the fixture shows the grid's locking";
  }
}

// Both modes count the same pixels; the weighted mode without a buffer, and
// a glob whose pixels sit at the cleared border, keep the binary position.
TEST(GlobCentroid, CountsAgreeAndMissingWeightsFallBackToBinary) {
  SoftDiscs b(40, 40, 2);
  b.disc(12.3f, 15.6f, 230);
  b.disc(1.5f, 30.0f, 230);  // cut by the left edge
  std::vector<GlobRun> runs(16384);
  const int n = findMatchRuns(b.cells.data(), b.width, b.height, 127, runs.data(), 16384);
  for (int r = 0; r < b.height; ++r) b.cells[size_t(r) * size_t(b.width)] = 0;
  FoundGlob binary[kMaxFoundGlobs], weighted[kMaxFoundGlobs], unweighted[kMaxFoundGlobs];
  GlobWeights weights;
  weights.buffer = b.cells.data();
  weights.threshold = 127;
  const int count = labelGlobRuns(runs.data(), n, b.width, b.height, binary);
  ASSERT_EQ(count, 2);
  ASSERT_EQ(labelGlobRuns(runs.data(), n, b.width, b.height, GlobCentroid::Weighted, weights, weighted), 2);
  ASSERT_EQ(
      labelGlobRuns(runs.data(), n, b.width, b.height, GlobCentroid::Weighted, GlobWeights(), unweighted), 2);
  for (int k = 0; k < count; ++k) {
    EXPECT_EQ(weighted[k].pixels, binary[k].pixels);
    EXPECT_EQ(unweighted[k].x, binary[k].x);
    EXPECT_EQ(unweighted[k].y, binary[k].y);
    // Within a pixel of the binary position even where the edge cuts it.
    EXPECT_LT(std::abs(int(weighted[k].x) - int(binary[k].x)), 128 * 512 / 40);
  }
}

// A box whose last row ends the buffer is read a pixel at a time, the others
// sixteen at once: the same disc gives the same position either way.
TEST(GlobCentroid, TheBoxAtTheBuffersEndIsWeighedAlike) {
  std::vector<std::pair<float, float>> found[2];
  const float rows[2] = {15.6f, 34.6f};
  for (int k = 0; k < 2; ++k) {
    SoftDiscs b(40, 40, 2);
    b.disc(30.3f, rows[k], 230);
    found[k] = centres(b, GlobCentroid::Weighted);
    ASSERT_EQ(found[k].size(), 1u);
  }
  EXPECT_NEAR(found[1][0].first, found[0][0].first, 1e-3);
  EXPECT_NEAR(found[1][0].second - found[0][0].second, rows[1] - rows[0], 2e-3);
}

// The level around a glob: the median of its ring two pixels out, which a
// bright pixel or two on the ring do not move; nothing inside the picture
// gives 0.
TEST(GlobCentroid, TheBackgroundIsTheRingsMedian) {
  std::vector<uint8_t> cells(20 * 20, 30);
  cells[size_t(3) * 20 + 3] = 250;
  cells[size_t(3) * 20 + 4] = 250;
  EXPECT_EQ(globBackground(cells.data(), 20, 20, 5, 8, 5, 8), 30);
  EXPECT_EQ(globBackground(cells.data(), 20, 20, -10, -5, -10, -5), 0);
  EXPECT_EQ(globBackground(nullptr, 20, 20, 5, 8, 5, 8), 0);
}

}  // namespace
