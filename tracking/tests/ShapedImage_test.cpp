#include "tracking/ShapedImage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "tracking/ScanImage.h"
#include "tracking/tests/TrackingTestImages.h"

namespace {

using pvtrack::filledImage;
using pvtrack::imageFromRows;
using pvtrack::randomImage;
using pvtrack::TrackingTest;

class ShapedImageTest : public TrackingTest {};

constexpr float kOutside = 16386.0f / 195075.0f;

ScanImage scanImageFrom(const PackedImage& image) {
  ScanImage s;
  static_cast<PackedImage&>(s) = image;
  return s;
}

PackedImage windowAt(const PackedImage& image, int x, int y, int w, int h) {
  PackedImage out(w, h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) out.at(i, j) = image.pixelOrZero(x + i, y + j);
  return out;
}

TEST_F(ShapedImageTest, ShapeHoldsRunsAndPartialPixels) {
  const uint32_t full = 0x808080ffu, half = 0x80808080u, none = 0x80808000u;
  const PackedImage image = imageFromRows(
      {{full, full, none, half, full}, {none, none, none, none, none}, {half, full, full, full, full}});
  const ShapedImage shaped(image);
  const auto& runs = shaped.shape().segments;
  ASSERT_EQ(3, runs.count());
  EXPECT_EQ(0, runs[0].x);
  EXPECT_EQ(0, runs[0].y);
  EXPECT_EQ(2, runs[0].length);
  EXPECT_EQ(4, runs[1].x);
  EXPECT_EQ(1, runs[1].length);
  // A row that ends covered ends with a run reaching the last column.
  EXPECT_EQ(1, runs[2].x);
  EXPECT_EQ(2, runs[2].y);
  EXPECT_EQ(4, runs[2].length);
  ASSERT_EQ(2, shaped.partialPixels().count());
  EXPECT_EQ(3, shaped.partialPixels()[0].x);
  EXPECT_EQ(0, shaped.partialPixels()[0].y);
  EXPECT_EQ(0, shaped.partialPixels()[1].x);
  EXPECT_EQ(2, shaped.partialPixels()[1].y);
}

TEST_F(ShapedImageTest, FullyCoveredTemplateHasOneRunPerRow) {
  const PackedImage templ = randomImage(7, 5, 11);
  const ShapedImage shaped(templ);
  ASSERT_EQ(5, shaped.shape().segments.count());
  for (const ImageSegment& s : shaped.shape().segments) EXPECT_EQ(7, s.length);
  EXPECT_EQ(0, shaped.partialPixels().count());
}

// Rows as wide as the run loops take at once, and with every remainder of
// eight and four pixels, so that each tail of the loops is summed.
TEST_F(ShapedImageTest, ShapedDistanceEqualsImageDistanceWhenFullyCovered) {
  const PackedImage frame = randomImage(30, 25, 22, false);
  PackedImage covered = frame;
  for (uint64_t k = 0; k < covered.pixelCount(); ++k) covered.pixels[k] |= 0xffu;
  struct Offset {
    int dx, dy;
  };
  const Offset offsets[] = {{0, 0}, {3, 4}, {21, 19}, {10, 0}, {0, 12}, {17, 7}};
  for (const int width : {1, 3, 4, 7, 8, 9, 12, 13, 23}) {
    const PackedImage templ = randomImage(width, 6, 21u + unsigned(width));
    const ShapedImage shaped(templ);
    for (const Offset& o : offsets) {
      const PackedImage window = windowAt(frame, o.dx, o.dy, width, 6);
      EXPECT_EQ(imageDistance(templ, window), shaped.distance(frame, o.dx, o.dy))
          << "width " << width << " at " << o.dx << "," << o.dy;
      // Over a window whose pixels are all covered the shaped distance is the weighted one.
      if (o.dx + width > covered.width) continue;
      EXPECT_EQ(scanImageFrom(templ).distance(windowAt(covered, o.dx, o.dy, width, 6)),
                shaped.distance(covered, o.dx, o.dy));
    }
  }
}

// Runs are summed in blocks of eight pixels; a placement whose last run ends
// on the image's last pixel, with nothing readable after it, is summed
// without touching a pixel past the image.
TEST_F(ShapedImageTest, RunsEndingOnTheLastPixelReadNothingBeyond) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, map);
  char* end = static_cast<char*>(map) + page;
  ASSERT_EQ(0, mprotect(end, page, PROT_NONE));
  for (const int width : {1, 5, 8, 13, 20}) {
    const PackedImage source = randomImage(width + 3, 4, 50u + unsigned(width));
    uint32_t* pixels = reinterpret_cast<uint32_t*>(end) - source.pixelCount();
    std::memcpy(pixels, source.pixels, source.pixelCount() * sizeof(uint32_t));
    const PackedImage image = PackedImage::borrow(source.width, source.height, pixels);
    const PackedImage templ = randomImage(width, 4, 60u + unsigned(width));
    const ShapedImage shaped(templ);
    EXPECT_EQ(imageDistance(templ, windowAt(source, 3, 0, width, 4)), shaped.distance(image, 3, 0))
        << "width " << width;
    EXPECT_EQ(FLT_MAX, shaped.distanceUnless(image, 3, 0, 0.0f, 1e-9f)) << "width " << width;
  }
  munmap(map, 2 * page);
}

TEST_F(ShapedImageTest, EarlyStopGivesUpOnlyWhenTheSumCannotWin) {
  const PackedImage frame = randomImage(40, 40, 31, false);
  for (int trial = 0; trial < 40; ++trial) {
    const bool opaque = trial % 2 == 0;
    PackedImage templ = randomImage(6 + trial % 5, 4 + trial % 7, 100 + unsigned(trial), opaque);
    const ScanImage scan = scanImageFrom(templ);
    const ShapedImage shaped(templ);
    const int dx = trial % 23, dy = (3 * trial) % 19;
    const float shapedD = shaped.distance(frame, dx, dy);
    const float weightedD = scan.distance(windowAt(frame, dx, dy, templ.width, templ.height));
    for (float penalty : {0.0f, 0.013f, 0.25f}) {
      // Just above the exact total: the candidate still wins, so it is scored in full.
      const float justAboveShaped = std::nextafter(penalty + shapedD, FLT_MAX);
      const float justAboveWeighted = std::nextafter(penalty + weightedD, FLT_MAX);
      EXPECT_EQ(shapedD, shaped.distanceUnless(frame, dx, dy, penalty, justAboveShaped)) << trial;
      EXPECT_EQ(weightedD, weightedDistanceUnless(scan, frame, dx, dy, penalty, justAboveWeighted)) << trial;
      // Far below it, the sum gives up (the shaped sum checks between rows of
      // runs, which random coverage hardly has).
      if (opaque) {
        EXPECT_EQ(FLT_MAX, shaped.distanceUnless(frame, dx, dy, penalty, penalty + shapedD * 0.1f)) << trial;
      }
      EXPECT_EQ(FLT_MAX, weightedDistanceUnless(scan, frame, dx, dy, penalty, penalty + weightedD * 0.1f))
          << trial;
    }
  }
}

// A rebuild keeps the last description only while the pixels are those it
// was made from: the same image changed in place, another image and the
// first one again must each be described as afresh.
TEST_F(ShapedImageTest, RebuildFollowsThePixels) {
  const PackedImage frame = randomImage(40, 30, 41);
  PackedImage templ = randomImage(13, 9, 42);
  const PackedImage other = randomImage(11, 9, 43, false);
  ShapedImage kept;
  auto expectFresh = [&](const PackedImage& image, const char* step) {
    kept.build(image);
    const ShapedImage fresh(image);
    ASSERT_EQ(fresh.shape().segments.count(), kept.shape().segments.count()) << step;
    for (int k = 0; k < fresh.shape().segments.count(); ++k) {
      EXPECT_EQ(fresh.shape().segments[k].x, kept.shape().segments[k].x) << step;
      EXPECT_EQ(fresh.shape().segments[k].y, kept.shape().segments[k].y) << step;
      EXPECT_EQ(fresh.shape().segments[k].length, kept.shape().segments[k].length) << step;
    }
    ASSERT_EQ(fresh.partialPixels().count(), kept.partialPixels().count()) << step;
    ASSERT_EQ(fresh.contrastOrder().count(), kept.contrastOrder().count()) << step;
    for (int k = 0; k < fresh.contrastOrder().count(); ++k)
      EXPECT_EQ(fresh.contrastOrder()[k], kept.contrastOrder()[k]) << step;
    EXPECT_EQ(&image, kept.image()) << step;
    for (int dy : {0, 5, 21})
      for (int dx : {0, 7, 27}) {
        EXPECT_EQ(fresh.distance(frame, dx, dy), kept.distance(frame, dx, dy)) << step;
        EXPECT_EQ(fresh.distanceUnless(frame, dx, dy, 0.01f, 0.2f),
                  kept.distanceUnless(frame, dx, dy, 0.01f, 0.2f))
            << step;
      }
  };
  expectFresh(templ, "first");
  expectFresh(templ, "unchanged");
  // A brighter pixel changes the contrast order; a partial one splits a run.
  templ.at(6, 4) = 0xffffffffu;
  expectFresh(templ, "brighter pixel");
  templ.at(3, 2) = (templ.at(3, 2) & 0xffffff00u) | 0x80u;
  expectFresh(templ, "split run");
  expectFresh(other, "other image");
  expectFresh(templ, "first again");
}

TEST_F(ShapedImageTest, PartialCoverageWeightsTheDistance) {
  // One pixel of coverage 51 and difference 255 in red: floor(51 x 65025 / 255) = 13005.
  const PackedImage templ = imageFromRows({{packPixel(255, 0, 0, 51), packPixel(0, 0, 0, 255)}});
  const PackedImage image = filledImage(2, 1, packPixel(0, 0, 0, 255));
  const ShapedImage shaped(templ);
  EXPECT_FLOAT_EQ(13005.0f / 195075.0f / 2.0f, shaped.distance(image, 0, 0));
  EXPECT_FLOAT_EQ(13005.0f / 195075.0f / 2.0f, weightedImageDistance(templ, image));
}

// Worked by hand: an equal pixel, a colour difference of 100 in red, a
// current pixel of coverage 128 (127 / 255 of it outside) and a template
// pixel of coverage 128 (half its difference counts).
TEST_F(ShapedImageTest, TemplateMatchErrorWeightsBothCoverages) {
  PackedImage templ(2, 2), current(2, 2);
  templ.at(0, 0) = packPixel(255, 0, 0, 255);
  current.at(0, 0) = packPixel(255, 0, 0, 255);  // 0
  templ.at(1, 0) = packPixel(0, 0, 0, 255);
  current.at(1, 0) = packPixel(100, 0, 0, 255);  // 10000
  templ.at(0, 1) = packPixel(0, 0, 0, 255);
  current.at(0, 1) = packPixel(0, 0, 0, 128);  // 127 x 16386 / 255 = 8160
  templ.at(1, 1) = packPixel(10, 0, 0, 128);
  current.at(1, 1) = packPixel(0, 0, 0, 255);  // 100 x 128 / 255 = 50
  EXPECT_FLOAT_EQ(18210.0f / 195075.0f / 4.0f, templateMatchError(templ, current));
  EXPECT_EQ(scanImageFrom(templ).distance(current), templateMatchError(templ, current));
}

TEST_F(ShapedImageTest, UncoveredTemplateHasNoShapeAndNoDistance) {
  const PackedImage templ = filledImage(4, 4, packPixel(255, 255, 255, 0));
  const ShapedImage shaped(templ);
  EXPECT_EQ(0, shaped.shape().segments.count());
  EXPECT_EQ(0, shaped.partialPixels().count());
  EXPECT_EQ(0.0f, shaped.distance(filledImage(4, 4, 0xff), 0, 0));
}

TEST_F(ShapedImageTest, WindowWhollyOutsideScoresTheOutsideDistance) {
  const ScanImage templ = scanImageFrom(randomImage(21, 21, 5));
  const PackedImage outside = filledImage(21, 21, packPixel(10, 200, 30, 0));
  EXPECT_FLOAT_EQ(kOutside, templ.distance(outside));
}

TEST_F(ShapedImageTest, SumsDoNotOverflowForLargeTemplates) {
  // 40000 pixels of the largest difference: the sums pass 2^32 by far.
  const PackedImage white = filledImage(200, 200, 0xffffffffu);
  const PackedImage black = filledImage(200, 200, 0x000000ffu);
  EXPECT_FLOAT_EQ(1.0f, imageDistance(white, black));
  EXPECT_FLOAT_EQ(1.0f, weightedImageDistance(white, black));
  EXPECT_FLOAT_EQ(1.0f, scanImageFrom(white).distance(black));
  EXPECT_FLOAT_EQ(1.0f, ShapedImage(white).distance(black, 0, 0));
  // A single run longer than one partial-sum chunk.
  const PackedImage wide = filledImage(40000, 1, 0xffffffffu);
  EXPECT_FLOAT_EQ(1.0f, ShapedImage(wide).distance(filledImage(40000, 1, 0xffu), 0, 0));
  const ColourStatistics s = colourStatistics(white);
  EXPECT_FLOAT_EQ(255.0f, s.channel[1].mean);
  EXPECT_FLOAT_EQ(0.0f, s.channel[1].variance);
}

TEST_F(ShapedImageTest, IdenticalImagesGiveZeroAndTheVarianceBounds) {
  const PackedImage frame = randomImage(12, 10, 8);
  const ScanImage templ = scanImageFrom(windowAt(frame, 2, 3, 6, 5));
  EXPECT_EQ(0.0f, imageDistance(templ, templ));
  EXPECT_EQ(0.0f, weightedImageDistance(templ, templ));
  EXPECT_EQ(0.0f, templ.distance(templ));
  EXPECT_EQ(0.0f, ShapedImage(templ).distance(frame, 2, 3));
  ScanWindow window(&templ);
  EXPECT_EQ(0.0f, window.distanceAt(frame, 2, 3));
  const DistanceBounds b = window.distanceBounds(frame, 2, 3);
  const ColourStatistics s = colourStatistics(templ);
  EXPECT_EQ(0.0f, b.lower);
  EXPECT_FLOAT_EQ(
      4.0f * (s.channel[0].variance + s.channel[1].variance + s.channel[2].variance) / 3.0f / 65025.0f,
      b.upper);
}

TEST_F(ShapedImageTest, StatisticsArePopulationMeanAndVariance) {
  const PackedImage image = imageFromRows({{packPixel(0, 10, 100, 0), packPixel(10, 10, 200, 255)}});
  const ColourStatistics s = colourStatistics(image);
  EXPECT_FLOAT_EQ(5.0f, s.channel[0].mean);
  EXPECT_FLOAT_EQ(25.0f, s.channel[0].variance);
  EXPECT_FLOAT_EQ(10.0f, s.channel[1].mean);
  EXPECT_FLOAT_EQ(0.0f, s.channel[1].variance);
  EXPECT_FLOAT_EQ(2500.0f, s.channel[2].variance);
  // The shaped statistics see only the covered pixel.
  const ColourStatistics shaped = ShapedImage(image).statistics();
  EXPECT_FLOAT_EQ(10.0f, shaped.channel[0].mean);
  EXPECT_FLOAT_EQ(0.0f, shaped.channel[2].variance);
  EXPECT_FLOAT_EQ(1.0f, colourDistance(255, 255, 255, 0, 0, 0));
}

TEST_F(ShapedImageTest, CopyRegionMarksOutsideAndCoversInside) {
  const PackedImage source = imageFromRows({{0x11111100u, 0x22222210u}, {0x33333320u, 0x44444430u}});
  PackedImage inside(2, 1);
  copyRegion(source, inside, 0, 1);
  EXPECT_EQ(0x333333ffu, inside.at(0, 0));
  EXPECT_EQ(0x444444ffu, inside.at(1, 0));
  // Sticking out on every side: own coverage inside, 0 outside.
  PackedImage out(4, 4);
  copyRegion(source, out, -1, -1);
  EXPECT_EQ(0u, out.at(0, 0));
  EXPECT_EQ(0x11111100u, out.at(1, 1));
  EXPECT_EQ(0x44444430u, out.at(2, 2));
  EXPECT_EQ(0u, out.at(3, 2));
  EXPECT_EQ(0u, out.at(2, 3));
}

TEST_F(ShapedImageTest, SampleRegionUsesEightBitFractions) {
  const PackedImage source =
      imageFromRows({{packPixel(0, 0, 0, 255), packPixel(100, 0, 0, 255), packPixel(200, 0, 0, 255)}});
  PackedImage out(1, 1);
  sampleRegion(source, out, 0.5f, 0.0f);
  EXPECT_EQ(packPixel(50, 0, 0, 255), out.at(0, 0));
  sampleRegion(source, out, 1.25f, 0.0f);
  EXPECT_EQ(packPixel(125, 0, 0, 255), out.at(0, 0));
}

}  // namespace
