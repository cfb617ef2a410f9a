// Glob finding on synthetic match buffers: the colour-match table, the
// match buffer, the runs and the labelling with its size and roundness
// tests and limits.
#include "mainwindow/images/GlobFinding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
