#include "tracking/ScanImage.h"

#include <cfloat>
#include <random>

#include "tracking/PreprocessingMode.h"
#include "tracking/RegionRenderJob.h"
#include "tracking/ShapedImage.h"
#include "tracking/tests/TrackingTestImages.h"

namespace {

using pvtrack::filledImage;
using pvtrack::randomImage;
using pvtrack::TrackingTest;

class ScanImageTest : public TrackingTest {};

constexpr float kOutside = 16386.0f / 195075.0f;

// Renders a frame rectangle in a mode, as the tracker renders search windows.
PackedImage render(const PackedImage& frame, int mode, const ImageRect& rect, bool* inside = nullptr) {
  PackedImage out;
  RegionRenderJob job;
  job.destination = &out;
  job.rect = rect;
  frame.renderPreprocessedRegion(mode, job);
  if (inside) *inside = job.inside;
  return out;
}

ScanImage scanImageOf(const PackedImage& image, float ox, float oy) {
  ScanImage s;
  static_cast<PackedImage&>(s) = image;
  s.originX = ox;
  s.originY = oy;
  return s;
}

// A 512 x 440 camera frame of random colours, the template being its 21 x 21
// block at (200, 150) whose tracked point is the block's centre.
struct PlantedTemplate {
  PackedImage frame = randomImage(512, 440, 1234);
  ImageRect block{200, 221, 150, 171};
  float trueX = 210.5f, trueY = 160.5f;
};

TEST_F(ScanImageTest, FindsThePlantedOffsetInEveryMode) {
  const PlantedTemplate p;
  SearchRequest request;
  request.x = 213.2f;
  request.y = 158.1f;
  request.radius = 8.0f;
  request.weight1 = 1.0f;
  // Single-channel modes of smoothed noise differ by only about 0.014 per
  // pixel, so the penalty must stay below that at the truth.
  request.weight2 = 0.01f;
  for (int mode = 0; mode < kPreprocessModeCount; ++mode) {
    const ScanImage templ = scanImageOf(render(p.frame, mode, p.block), 10.5f, 10.5f);
    bool inside = false;
    const PackedImage window = render(p.frame, mode, templ.searchArea(request, request.radius), &inside);
    ASSERT_TRUE(inside);
    for (bool fast : {true, false}) {
      const SearchResult r = ScanImage::search(window, templ, request, fast);
      EXPECT_EQ(p.trueX, r.x) << "mode " << mode << " fast " << fast;
      EXPECT_EQ(p.trueY, r.y) << "mode " << mode << " fast " << fast;
      // The distance there is 0: the error is the penalty alone.
      const float dx = p.trueX - request.x, dy = p.trueY - request.y;
      EXPECT_FLOAT_EQ(0.01f / 64.0f * (dx * dx + dy * dy), r.error) << "mode " << mode;
      testing::internal::CaptureStderr();
      EXPECT_EQ(r.error, ScanImage::error(templ, window, request, r.x, r.y, fast)) << "mode " << mode;
      EXPECT_EQ(fast ? "In ScanImage::error: fast=1\n" : "In ScanImage::error: fast=0\n",
                testing::internal::GetCapturedStderr());
    }
  }
}

TEST_F(ScanImageTest, FastAndWeightedSearchAgreeAwayFromTheTruth) {
  // With the best match not exact, both distance forms still pick the same
  // placement when the window is inside the frame.
  const PlantedTemplate p;
  PackedImage noisy = render(p.frame, kPreprocessNone, p.block);
  for (uint64_t k = 0; k < noisy.pixelCount(); k += 3) noisy.pixels[k] ^= 0x0f0f0f00u;
  const ScanImage templ = scanImageOf(noisy, 10.5f, 10.5f);
  SearchRequest request{207.0f, 163.0f, 12.0f, 2.0f, 0.05f};
  const PackedImage window = render(p.frame, kPreprocessNone, templ.searchArea(request, request.radius));
  const SearchResult fast = ScanImage::search(window, templ, request, true);
  const SearchResult slow = ScanImage::search(window, templ, request, false);
  EXPECT_EQ(p.trueX, fast.x);
  EXPECT_EQ(p.trueY, fast.y);
  EXPECT_EQ(fast.x, slow.x);
  EXPECT_EQ(fast.y, slow.y);
  EXPECT_EQ(fast.error, slow.error);
}

// Every candidate scored in full, the winner chosen by error, then penalty,
// then scan order: what the ordered search with its early stops must equal.
SearchResult exhaustive(const PackedImage& window, const ScanImage& templ, const SearchRequest& request,
                        bool fast) {
  const ImageRect range = templ.offsetRange(request, request.radius);
  const float radius2 = request.radius * request.radius;
  const float scale = request.weight1 * request.weight2 / radius2;
  ScanWindow scanWindow(&templ);
  const ShapedImage shape(templ);
  SearchResult best;
  float bestPenalty = FLT_MAX;
  for (int y = range.y0; y < range.y1; ++y)
    for (int x = range.x0; x < range.x1; ++x) {
      const float dx = float(x) + templ.originX - request.x, dy = float(y) + templ.originY - request.y;
      const float d = dx * dx + dy * dy;
      if (!(d < radius2)) continue;
      const float penalty = d * scale;
      const float distance = fast ? shape.distance(window, x - range.x0, y - range.y0)
                                  : scanWindow.distanceAt(window, x - range.x0, y - range.y0);
      const float e = penalty + distance;
      if (e < best.error || (e == best.error && penalty < bestPenalty)) {
        best = SearchResult{float(x) + templ.originX, float(y) + templ.originY, e};
        bestPenalty = penalty;
      }
    }
  return best;
}

TEST_F(ScanImageTest, OrderedSearchEqualsExhaustiveSearch) {
  // Gentle ramps with a little noise, so that neighbouring placements score
  // nearly alike and the early stops are put to work; some windows reach
  // outside the frame.
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  PackedImage frame(120, 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 120; ++x)
      frame.at(x, y) = packPixel(x + int(4 * unit(rng)), 2 * y + int(4 * unit(rng)), (x + y) / 2, 255);
  // One set of buffers serves every trial, whatever its sizes, as a
  // tracker's serves its frames.
  ScanSearchBuffers reused;
  for (int trial = 0; trial < 200; ++trial) {
    const int mode = trial % kPreprocessModeCount;
    const int bx = 10 + int(unit(rng) * 90), by = 10 + int(unit(rng) * 75);
    const int size = 5 + trial % 9;
    ScanImage templ = scanImageOf(render(frame, mode, ImageRect{bx, bx + size, by, by + size}),
                                  size * unit(rng), size * unit(rng));
    // Partial coverage on one corner of some templates.
    if (trial % 3 == 0) templ.at(0, 0) = (templ.at(0, 0) & 0xffffff00u) | 0x60u;
    const SearchRequest request{float(bx) + templ.originX + 6.0f * (unit(rng) - 0.5f),
                                float(by) + templ.originY + 6.0f * (unit(rng) - 0.5f),
                                1.0f + 9.0f * unit(rng), trial % 4 == 0 ? 0.0f : unit(rng), 0.3f * unit(rng)};
    bool inside = false;
    const PackedImage window = render(frame, mode, templ.searchArea(request, request.radius), &inside);
    for (bool fast : {true, false}) {
      const SearchResult want = exhaustive(window, templ, request, fast);
      const SearchResult got = ScanImage::search(window, templ, request, fast);
      EXPECT_EQ(want.x, got.x) << "trial " << trial << " fast " << fast;
      EXPECT_EQ(want.y, got.y) << "trial " << trial << " fast " << fast;
      EXPECT_EQ(want.error, got.error) << "trial " << trial << " fast " << fast;
      const SearchResult again = ScanImage::search(window, templ, request, fast, &reused);
      EXPECT_EQ(want.x, again.x) << "trial " << trial << " fast " << fast;
      EXPECT_EQ(want.y, again.y) << "trial " << trial << " fast " << fast;
      EXPECT_EQ(want.error, again.error) << "trial " << trial << " fast " << fast;
    }
  }
}

TEST_F(ScanImageTest, SearchAreaAndOffsetRange) {
  ScanImage templ = scanImageOf(filledImage(5, 4, 0xff), 2.5f, 1.5f);
  const SearchRequest request{100.2f, 50.7f, 3.0f, 1.0f, 1.0f};
  const ImageRect area = templ.searchArea(request, 3.0f);
  EXPECT_EQ(94, area.x0);   // floor(100.2 - 2.5 - 3)
  EXPECT_EQ(106, area.x1);  // ceil(100.2 - 2.5 + 3 + 5)
  EXPECT_EQ(46, area.y0);   // floor(50.7 - 1.5 - 3)
  EXPECT_EQ(57, area.y1);   // ceil(50.7 - 1.5 + 3 + 4)
  const ImageRect range = templ.offsetRange(request, 3.0f);
  EXPECT_EQ(94, range.x0);
  EXPECT_EQ(101, range.x1);
  EXPECT_EQ(46, range.y0);
  EXPECT_EQ(53, range.y1);
}

// A 3 x 3 template that matches the frame only at one place, two pixels
// right of the prediction.
struct EdgeCase {
  PackedImage frame = filledImage(40, 40, packPixel(0, 0, 0, 255));
  ScanImage templ;
  EdgeCase() {
    for (int y = 20; y < 23; ++y)
      for (int x = 22; x < 25; ++x) frame.at(x, y) = packPixel(250, 250, 250, 255);
    templ = scanImageOf(filledImage(3, 3, packPixel(250, 250, 250, 255)), 1.5f, 1.5f);
  }
};

TEST_F(ScanImageTest, PlacementAtExactlyTheRadiusIsNoCandidate) {
  const EdgeCase c;
  SearchRequest request{21.5f, 21.5f, 2.0f, 1.0f, 0.01f};
  PackedImage window = c.frame;
  const ImageRect area = c.templ.searchArea(request, request.radius);
  copyRegion(c.frame, window = PackedImage(area.width(), area.height()), area.x0, area.y0);
  SearchResult r = ScanImage::search(window, c.templ, request, true);
  EXPECT_FALSE(r.x == 23.5f && r.y == 21.5f);
  EXPECT_GT(r.error, 0.1f);
  // A hair more radius admits it.
  request.radius = 2.01f;
  const ImageRect wider = c.templ.searchArea(request, request.radius);
  window = PackedImage(wider.width(), wider.height());
  copyRegion(c.frame, window, wider.x0, wider.y0);
  r = ScanImage::search(window, c.templ, request, true);
  EXPECT_EQ(23.5f, r.x);
  EXPECT_EQ(21.5f, r.y);
}

// Kept buffers hold the template's description from one search to the
// next; a ScanImage changed in place between searches must be searched as
// it now is, as by a search without kept buffers.
TEST_F(ScanImageTest, KeptBuffersFollowAScanImageChangedInPlace) {
  const PlantedTemplate p;
  ScanImage templ = scanImageOf(render(p.frame, kPreprocessNone, p.block), 10.5f, 10.5f);
  const SearchRequest request{212.1f, 159.3f, 6.0f, 0.002f, 0.05f};
  bool inside = false;
  const PackedImage window =
      render(p.frame, kPreprocessNone, templ.searchArea(request, request.radius), &inside);
  ASSERT_TRUE(inside);
  ScanSearchBuffers kept;
  std::mt19937 rng(5);
  for (int change = 0; change < 6; ++change) {
    for (bool fast : {true, false}) {
      const SearchResult fresh = ScanImage::search(window, templ, request, fast);
      const SearchResult got = ScanImage::search(window, templ, request, fast, &kept);
      EXPECT_EQ(fresh.x, got.x) << "change " << change;
      EXPECT_EQ(fresh.y, got.y) << "change " << change;
      EXPECT_EQ(fresh.error, got.error) << "change " << change;
    }
    // Rows of the template overwritten by another part of the frame, some
    // pixels partly covered: the best place and its error move.
    const int row = int(rng() % 21);
    for (int x = 0; x < 21; ++x) templ.at(x, row) = p.frame.at(100 + x, 300 + change);
    templ.at(int(rng() % 21), int(rng() % 21)) &= 0xffffff40u;
  }
}

TEST_F(ScanImageTest, NoCandidateMeansNotFound) {
  const EdgeCase c;
  for (float radius : {0.0f, -1.0f}) {
    const SearchRequest request{21.5f, 21.5f, radius, 1.0f, 1.0f};
    const SearchResult r = ScanImage::search(c.frame, c.templ, request, true);
    EXPECT_EQ(FLT_MAX, r.error);
    EXPECT_EQ(0.0f, r.x);
    EXPECT_EQ(0.0f, r.y);
  }
}

TEST_F(ScanImageTest, WindowWhollyOutsideTheFrameScoresOutsideDistance) {
  const PlantedTemplate p;
  const ScanImage templ = scanImageOf(render(p.frame, kPreprocessNone, p.block), 10.5f, 10.5f);
  const SearchRequest request{-300.0f, -300.0f, 4.0f, 0.0f, 0.0f};
  bool inside = true;
  const PackedImage window =
      render(p.frame, kPreprocessNone, templ.searchArea(request, request.radius), &inside);
  EXPECT_FALSE(inside);
  const SearchResult r = ScanImage::search(window, templ, request, false);
  EXPECT_FLOAT_EQ(kOutside, r.error);
}

TEST_F(ScanImageTest, WithoutPenaltyTheFirstSmallestDistanceWins) {
  // A uniform frame and template: every candidate has distance 0, and the
  // first in sorted (scan) order is taken.
  const PackedImage frame = filledImage(30, 30, packPixel(9, 9, 9, 255));
  const ScanImage templ = scanImageOf(filledImage(3, 3, packPixel(9, 9, 9, 255)), 1.5f, 1.5f);
  const SearchRequest request{15.0f, 15.0f, 3.0f, 0.0f, 5.0f};
  const ImageRect area = templ.searchArea(request, request.radius);
  PackedImage window(area.width(), area.height());
  copyRegion(frame, window, area.x0, area.y0);
  const SearchResult r = ScanImage::search(window, templ, request, true);
  EXPECT_EQ(0.0f, r.error);
  // The first candidate in scan order: row y = 11 (dy = -2.5), then the
  // first column with dx^2 < 9 - 6.25, x = 12 (dx = -1.5).
  EXPECT_EQ(12.0f + 1.5f, r.x);
  EXPECT_EQ(11.0f + 1.5f, r.y);
}

// Two exact copies of the template at placements of equal penalty, one of
// them next to the cell nearest the prediction, the other further along the
// opposite side and so first in scan order: the tie goes to the first in
// scan order, as it does when candidates are taken by rising penalty.
TEST_F(ScanImageTest, TiedCopiesGoToTheFirstInScanOrder) {
  const PackedImage templPixels = randomImage(3, 3, 71);
  const ScanImage templ = scanImageOf(templPixels, 1.0f, 1.0f);
  struct Case {
    const char* name;
    float x, y;     // the prediction: half-way between cells along one axis
    int first[2];   // window offsets of the copy first in scan order
    int second[2];  // and of the one beside the nearest cell
  };
  // Prediction 20.5 and origin 1: placement x has dx = x - 19.5, the
  // offsets start at x = 14 and the nearest cell is x = 20. Placements 18
  // and 21 (offsets 4 and 7) have dx = -1.5 and 1.5; 21 is next to the
  // nearest cell, 18 comes first in scan order. Along the other axis the
  // prediction 20 puts the row y = 19 at offset 5.
  const Case cases[] = {
      {"along a row", 20.5f, 20.0f, {4, 5}, {7, 5}},
      {"along a column", 20.0f, 20.5f, {5, 4}, {5, 7}},
  };
  for (const Case& c : cases) {
    const SearchRequest request{c.x, c.y, 5.0f, 1.0f, 0.5f};
    const ImageRect area = templ.searchArea(request, request.radius);
    PackedImage window = randomImage(area.width(), area.height(), 72);
    for (const int* at : {c.first, c.second})
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) window.at(at[0] + i, at[1] + j) = templPixels.at(i, j);
    for (bool fast : {true, false}) {
      const SearchResult r = ScanImage::search(window, templ, request, fast);
      EXPECT_EQ(float(area.x0 + c.first[0]) + 1.0f, r.x) << c.name << " fast " << fast;
      EXPECT_EQ(float(area.y0 + c.first[1]) + 1.0f, r.y) << c.name << " fast " << fast;
      EXPECT_EQ(exhaustive(window, templ, request, fast).error, r.error) << c.name << " fast " << fast;
    }
  }
}

TEST_F(ScanImageTest, EqualDistanceEverywhereReturnsNearestCandidate) {
  const PackedImage frame = filledImage(30, 30, packPixel(9, 9, 9, 255));
  const ScanImage templ = scanImageOf(filledImage(3, 3, packPixel(60, 9, 9, 255)), 1.0f, 1.0f);
  const SearchRequest request{15.2f, 14.9f, 4.0f, 1.0f, 1.0f};
  const ImageRect area = templ.searchArea(request, request.radius);
  PackedImage window(area.width(), area.height());
  copyRegion(frame, window, area.x0, area.y0);
  const SearchResult r = ScanImage::search(window, templ, request, false);
  EXPECT_EQ(15.0f, r.x);
  EXPECT_EQ(15.0f, r.y);
  const float dx = 15.0f - 15.2f, dy = 15.0f - 14.9f;
  EXPECT_FLOAT_EQ(51.0f * 51.0f / 195075.0f + (dx * dx + dy * dy) / 16.0f, r.error);
}

}  // namespace
