/*
 * Tests the tracker record against hand-worked geometry, against the template class run side by
 * side, and against drawn frames whose true position is known. A tracker gets its images and hot
 * spot from setTemplate or grabTemplate. After that, track finds a position in a frame and leaves
 * scale and angle in matchState, which outline reads as well, and adaptTemplate is called with the
 * position just found. Two helpers make input: one writes pixels that encode their own
 * coordinates, the other draws a soft disc at a fractional centre. Without a template, track
 * reports FLT_MAX and reachesEdge answers false.
 */
#include "tracking/ImageTracker.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tracking/TrackingTemplate.h"
#include "tracking/tests/SubpixelTestFrames.h"

namespace {

// Red holds base + x and green base + y, so one pixel tells which image it came from and whether x
// and y were swapped: with base 10, pixel (3, 4) has red 13 and green 14.
void fill(FloatImage& image, int w, int h, float base) {
  image.resize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.at(x, y) = FloatPixel{base + x, base + y, base, 1.0f};
}

TEST(ImageTracker, Defaults) {
  ImageTracker t;
  // Entries 0 to 2 are scale x, scale y and angle, as the outline test sets them, so a new tracker
  // starts at full size and unturned.
  const float state[9] = {1, 1, 0, 1, 1, 1, 0, 0, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(t.matchState[i], state[i]) << i;
  EXPECT_EQ(t.currentControlPoints.width, 0);
  EXPECT_EQ(t.referenceControlPoints.pixels, nullptr);
  EXPECT_EQ(t.templateImage.height, 0);
  EXPECT_EQ(t.auxiliaryImage.width, 0);
  EXPECT_EQ(t.hotSpot.x, 0.0f);
  EXPECT_EQ(t.stateValue, 0u);
  EXPECT_FALSE(t.hasTemplate);
  EXPECT_TRUE(t.usesDefaultSettings);
  EXPECT_EQ(t.maxError, 0.01f);
  EXPECT_EQ(t.preprocessing, 1);
  EXPECT_EQ(t.adaptivePercent, 0);
  EXPECT_EQ(t.searchExtension, 10u);
}

TEST(ImageTracker, OutlineIsTheInteriorPlacedWithItsHotSpotOnThePosition) {
  struct Case {
    float scaleX, scaleY, angle;
    ImagePoint corners[4];
  };
  // A 10 x 8 interior with the hot spot at (5, 4), placed on (100, 50).
  const float quarter = float(M_PI / 2);
  // The first corner lies at (-5, -4) from the hot spot. Scales 2 and 0.5 make that (-10, -2),
  // hence (90, 48). A quarter turn maps (x, y) to (-y, x), giving (4, -5), hence (104, 45).
  const Case cases[] = {
      {1, 1, 0, {{95, 46}, {105, 46}, {105, 54}, {95, 54}}},
      {2, 0.5f, 0, {{90, 48}, {110, 48}, {110, 52}, {90, 52}}},
      {1, 1, quarter, {{104, 45}, {104, 55}, {96, 55}, {96, 45}}},
  };
  for (const Case& k : cases) {
    ImageTracker t;
    t.templateImage.resize(10, 8);
    t.hotSpot = ImagePoint{5, 4};
    t.matchState[0] = k.scaleX;
    t.matchState[1] = k.scaleY;
    t.matchState[2] = k.angle;
    ImagePoint out[4];
    t.outline(ImagePoint{100, 50}, out);
    // Near, not equal: the cosine of a float quarter turn is not exactly zero.
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(out[i].x, k.corners[i].x, 1e-4f) << k.scaleX << " " << k.angle << " corner " << i;
      EXPECT_NEAR(out[i].y, k.corners[i].y, 1e-4f) << k.scaleX << " " << k.angle << " corner " << i;
    }
  }
}

TEST(ImageTracker, SetTemplateCopiesTheThreeImagesAndTheHotSpot) {
  TrackingTemplate source;
  // The bases differ, and the cache has its own size, so an image copied into the wrong member
  // shows up in the checks below.
  fill(source.matcher.reference, 16, 16, 10.0f);
  fill(source.matcher.initial, 16, 16, 20.0f);
  fill(source.matcher.cache, 12, 12, 30.0f);
  source.matcher.hotSpot = ImagePoint{5.5f, 6.25f};

  ImageTracker t;
  // The tracker already holds a 3 x 3 image here, so setTemplate has to replace old contents and
  // size as well as fill an empty record.
  fill(t.templateImage, 3, 3, 0.0f);
  t.setTemplate(source);
  EXPECT_TRUE(t.hasTemplate);
  EXPECT_EQ(t.hotSpot.x, 5.5f);
  EXPECT_EQ(t.hotSpot.y, 6.25f);
  ASSERT_EQ(t.currentControlPoints.width, 16);
  ASSERT_EQ(t.referenceControlPoints.height, 16);
  ASSERT_EQ(t.templateImage.width, 12);
  ASSERT_EQ(t.templateImage.height, 12);
  // The matcher's reference lands in currentControlPoints (10 + 3 = 13), its initial in
  // referenceControlPoints (20 + 4 = 24) and its cache in templateImage (30 + 11 = 41).
  EXPECT_EQ(t.currentControlPoints.at(3, 4).r, 13.0f);
  EXPECT_EQ(t.referenceControlPoints.at(3, 4).g, 24.0f);
  EXPECT_EQ(t.templateImage.at(11, 0).r, 41.0f);

  // Own pixels: the source and a copy of the tracker stay apart.
  EXPECT_NE(t.referenceControlPoints.pixels, source.matcher.initial.pixels);
  ImageTracker copy = t;
  EXPECT_NE(copy.templateImage.pixels, t.templateImage.pixels);
  // Writing to both the copy and the source would reach t through any shared buffer; t must still
  // read 30, its base plus column 0.
  copy.templateImage.at(0, 0).r = -1.0f;
  source.matcher.cache.at(0, 0).r = -2.0f;
  EXPECT_EQ(t.templateImage.at(0, 0).r, 30.0f);
  ImageTracker assigned;
  assigned = copy;
  EXPECT_EQ(assigned.templateImage.at(0, 0).r, -1.0f);
  EXPECT_NE(assigned.templateImage.pixels, copy.templateImage.pixels);
}

// The tracker's operations are the template's over the stored record: the
// same grab, the same track results over two frames (the placement state
// carried between them in matchState), the same adaptation and score.
TEST(ImageTracker, OperationsAgreeWithTheTemplateAndKeepItsState) {
  using pvtrack::blobFrame;
  using pvtrack::BlobPose;
  const BlobPose first{30.3, 28.6, 0.0, 1.0};
  const BlobPose second{31.1, 27.9, 0.04, 1.02};
  const BlobPose third{31.8, 27.5, 0.07, 1.03};
  const PackedImage frames[3] = {blobFrame(64, 64, first, 1.0, 1), blobFrame(64, 64, second, 1.0, 2),
                                 blobFrame(64, 64, third, 1.0, 3)};
  const int mode = 1;
  TemplateSettings settings;
  settings.mode = mode;
  settings.templateSize = 15;
  settings.adaptiveFraction = 0.3f;

  TrackingTemplate reference;
  reference.refreshAt(settings, frames[0], ImagePoint{30.3f, 28.6f}, false);
  ImageTracker tracker;
  tracker.grabTemplate(mode, 15, 64, 64, frames[0].pixels, ImagePoint{30.3f, 28.6f});
  ASSERT_TRUE(tracker.hasTemplate);
  EXPECT_EQ(tracker.hotSpot.x, reference.matcher.hotSpot.x);

  SearchRequest request;
  request.x = 30.3f;
  request.y = 28.6f;
  request.radius = 6;
  request.weight1 = 1;
  request.weight2 = 0.05f;
  // The two sides are compared for exact equality, so both must see the same calls in the same
  // order. Adapting comes after tracking and alters the template the next frame is matched with;
  // leaving it out on one side would make the second pass differ.
  for (int f = 1; f < 3; ++f) {
    const SearchResult want = reference.track(mode, frames[f], request, 0);
    const SearchResult got = tracker.track(mode, 64, 64, frames[f].pixels, request);
    EXPECT_EQ(got.x, want.x) << f;
    EXPECT_EQ(got.y, want.y) << f;
    EXPECT_EQ(got.error, want.error) << f;
    EXPECT_EQ(tracker.matchState[2], reference.angle) << f;
    EXPECT_EQ(tracker.matchState[0], reference.scaleX) << f;
    reference.adaptAt(settings, frames[f], ImagePoint{want.x, want.y});
    tracker.adaptTemplate(mode, 15, 0.3f, 64, 64, frames[f].pixels, ImagePoint{got.x, got.y});
    // The position found becomes the next prediction. After the loop, request therefore holds the
    // last result, which the checks below compare with the third pose and then score.
    request.x = got.x;
    request.y = got.y;
  }
  EXPECT_NEAR(request.x, 31.8f, 0.2f);
  EXPECT_NEAR(request.y, 27.5f, 0.2f);
  const ImagePoint at{request.x, request.y};
  // The template is handed a placement built from the position and its own scale and angle; the
  // tracker takes just the position and must supply the rest from its stored state.
  EXPECT_EQ(tracker.scoreAt(mode, 64, 64, frames[2].pixels, at),
            reference.errorAt(mode, frames[2], reference.placement(at, reference.matcher.hotSpot)));

  // Without a template nothing is found and nothing changes.
  ImageTracker empty;
  EXPECT_EQ(empty.track(mode, 64, 64, frames[1].pixels, request).error, FLT_MAX);
  EXPECT_FALSE(empty.hasTemplate);
}

}  // namespace

namespace {

// A red disc on grey as the sample generator draws it (solid to radius 2, a
// smooth step to the background at radius 4), in working-image pixels.
std::vector<uint32_t> softDisc(int w, int h, ImagePoint centre) {
  std::vector<uint32_t> image(size_t(w) * size_t(h));
  for (int r = 0; r < h; ++r)
    for (int i = 0; i < w; ++i) {
      // Pixel centres lie at half-integers, so a disc centred on (30.5, 31.5) is centred on pixel
      // (30, 31).
      const float d = std::hypot(float(i) + 0.5f - centre.x, float(r) + 0.5f - centre.y);
      // The ramp is 1 at distance 2 and 0 at distance 4. At distance 3, a is 0.5 and the smooth
      // step leaves it at 0.5, giving red 152 and green and blue 24.
      float a = (4.0f - d) / 2.0f;
      a = a <= 0 ? 0 : a >= 1 ? 1 : a * a * (3 - 2 * a);
      const uint32_t red = uint32_t(std::lround(48 + a * (255 - 48))),
                     rest = uint32_t(std::lround(48 - a * 48));
      // Red sits in the top byte and alpha in the lowest, here fully opaque.
      image[size_t(r) * size_t(w) + size_t(i)] = red << 24 | rest << 16 | rest << 8 | 0xFF;
    }
  return image;
}

}  // namespace

// Where a track ends is the match's own minimum, not pulled towards the
// prediction: predictions on the mark and pixels away give one position,
// within a hundredth of a pixel of the truth (no preprocessing) wherever
// the mark falls in its pixel.
TEST(ImageTracker, TracksEndAtTheMatchsMinimumWhateverThePrediction) {
  const int w = 64, h = 64;
  const ImagePoint start{30.0f, 31.0f};
  const std::vector<uint32_t> first = softDisc(w, h, start);
  // Offsets added to the true centre. The farthest is about 4 pixels off, well inside the search
  // radius of 10.
  const ImagePoint predictions[] = {{0, 0}, {1.3f, -0.8f}, {-3.5f, 2.0f}};
  float worstApart = 0, worstOff = 0;
  // Steps of an eighth of a pixel both ways give 64 positions of the mark within its pixel.
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      const ImagePoint truth{32.0f + float(i) / 8.0f, 32.3f + float(j) / 8.0f};
      const std::vector<uint32_t> next = softDisc(w, h, truth);
      ImagePoint ends[3];
      for (int k = 0; k < 3; ++k) {
        // A fresh tracker for each prediction, so no scale or angle left by the previous track can
        // influence this one.
        ImageTracker tracker;
        tracker.grabTemplate(0, 10, w, h, first.data(), start);
        SearchRequest request;
        request.x = truth.x + predictions[k].x;
        request.y = truth.y + predictions[k].y;
        request.radius = 10;
        request.weight1 = 1;
        request.weight2 = 0.01f;
        const SearchResult r = tracker.track(0, w, h, next.data(), request);
        // Stops the test at once, since the position of a poor match would make the two worst-case
        // figures meaningless.
        ASSERT_LT(r.error, request.weight2) << i << ", " << j;
        ends[k] = ImagePoint{r.x, r.y};
        worstOff = std::max(worstOff, std::hypot(r.x - truth.x, r.y - truth.y));
      }
      // The end reached from the exact prediction is the yardstick for the other two.
      for (int k = 1; k < 3; ++k)
        worstApart = std::max(worstApart, std::hypot(ends[k].x - ends[0].x, ends[k].y - ends[0].y));
    }
  EXPECT_LT(worstApart, 0.003f);
  EXPECT_LT(worstOff, 0.015f);
}

// A template reaches the edge when its interior, placed on the position,
// comes within two pixels of any side of the picture; a tracker without a
// template never does.
TEST(ImageTracker, TheEdgeIsTheCubicSamplingsReach) {
  // Width and height differ, so mixing them up would move the right and top limits and fail those
  // cases.
  const int w = 64, h = 48;
  const std::vector<uint32_t> image = softDisc(w, h, ImagePoint{32.0f, 24.0f});
  ImageTracker tracker;
  EXPECT_FALSE(tracker.reachesEdge(ImagePoint{32.0f, 24.0f}, w, h));
  tracker.grabTemplate(0, 10, w, h, image.data(), ImagePoint{32.0f, 24.0f});
  ASSERT_TRUE(tracker.hasTemplate);
  ImagePoint corners[4];
  // With the position at the origin the corners are plain offsets from it. Reading left, right,
  // below and above this way relies on the template being unturned, as it is straight after the
  // grab.
  tracker.outline(ImagePoint{0, 0}, corners);
  // The interior spans corners[0] to corners[2] about the position.
  const float left = -corners[0].x, right = corners[2].x, below = -corners[0].y, above = corners[2].y;
  // Each side is tried 0.1 pixel either way of the two-pixel limit. Placing the template at left +
  // 1.9 puts its left edge at x = 1.9, which counts as reaching; left + 2.1 puts it at 2.1, which
  // does not.
  struct Case {
    const char* side;
    ImagePoint at;
    bool reaches;
  } cases[] = {
      {"middle", {32, 24}, false},
      {"left, 2.1 px in", {left + 2.1f, 24}, false},
      {"left, 1.9 px in", {left + 1.9f, 24}, true},
      {"right, 2.1 px in", {float(w) - right - 2.1f, 24}, false},
      {"right, 1.9 px in", {float(w) - right - 1.9f, 24}, true},
      {"bottom, 2.1 px in", {32, below + 2.1f}, false},
      {"bottom, 1.9 px in", {32, below + 1.9f}, true},
      {"top, 2.1 px in", {32, float(h) - above - 2.1f}, false},
      {"top, 1.9 px in", {32, float(h) - above - 1.9f}, true},
      {"beyond the picture", {-20, 24}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(tracker.reachesEdge(c.at, w, h), c.reaches) << c.side;
  // A picture of zero width has no edge to reach, so the answer is false even with a template.
  EXPECT_FALSE(tracker.reachesEdge(ImagePoint{32, 24}, 0, h)) << "no picture";
}
