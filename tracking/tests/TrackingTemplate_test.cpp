/*
 * Checks how a tracker template is grabbed, adapted, rendered and scored, and then found again in
 * synthetic frames. The first group grabs from seeded random or blob images and compares the
 * matcher's reference, initial and cache images with values computed in the test. The second draws
 * a blob at a known pose, grabs it at kFirst, tracks it into a frame drawn at another pose and
 * compares the result with that truth. Two conventions run through both: an error of FLT_MAX means
 * no result, and scanImageStale tells whether the coarse search must warp its image again.
 */
#include "tracking/TrackingTemplate.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "tracking/PreprocessingMode.h"
#include "tracking/tests/SubpixelTestFrames.h"
#include "tracking/tests/TrackingTestImages.h"

namespace {

using pvtrack::blobFrame;
using pvtrack::BlobPose;
using pvtrack::randomImage;
using pvtrack::TrackingTest;

// Both groups inherit a SetUp that clears the process-wide exception handler, so messages left by
// one test do not reach the next.
class TemplateGrabTest : public TrackingTest {};
class TrackingTemplateTest : public TrackingTest {};

TemplateSettings settings(int mode, int size, float fraction = 0.0f) {
  TemplateSettings s;
  s.mode = mode;
  s.templateSize = size;
  s.adaptiveFraction = fraction;
  return s;
}

// The separable 1/6, 4/6, 1/6 smoothing of a channel around a frame pixel.
double smoothed(const PackedImage& frame, int x, int y, int (*channel)(uint32_t)) {
  // The weights add up to 1, so a flat area keeps its value. The centre pixel counts 4/6 x 4/6 =
  // 4/9 and each corner 1/36.
  const double w[3] = {1.0 / 6, 4.0 / 6, 1.0 / 6};
  double s = 0;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) s += w[i + 1] * w[j + 1] * channel(frame.pixelOrZero(x + i, y + j));
  return s;
}

// The rectangle starts on a whole pixel and the hot spot takes up the fraction. For size 8, 10.3 -
// 4 = 6.3 goes down to 6 and 20.7 - 4 = 16.7 goes up to 17, which leaves a hot spot of (4.3, 3.7).
TEST_F(TemplateGrabTest, RefreshAtGrabsTheRectangleAroundThePosition) {
  const PackedImage frame = randomImage(40, 40, 77);
  TrackingTemplate t;
  t.scaleX = 1.4f;  // a refresh resets the placement first
  t.angle = 0.3f;
  t.gain[1] = 0.7f;
  t.scanImageStale = false;
  t.refreshAt(settings(kPreprocessNone, 8), frame, ImagePoint{10.3f, 20.7f}, false);
  EXPECT_EQ(t.scaleX, 1.0f);
  EXPECT_EQ(t.angle, 0.0f);
  EXPECT_EQ(t.gain[1], 1.0f);
  EXPECT_TRUE(t.scanImageStale);
  EXPECT_NEAR(t.matcher.hotSpot.x, 4.3f, 1e-5f);
  EXPECT_NEAR(t.matcher.hotSpot.y, 3.7f, 1e-5f);
  // Size 8 plus a border of 2 pixels on each side. The cache has no border, so its pixel (3, 5) is
  // reference pixel (5, 7).
  ASSERT_EQ(t.matcher.reference.width, 12);
  ASSERT_EQ(t.matcher.reference.height, 12);
  // Reference pixel (u + 2, v + 2) is the smoothed frame pixel (6 + u, 17 + v).
  for (int v = -2; v < 10; ++v)
    for (int u = -2; u < 10; ++u) {
      const FloatPixel& p = t.matcher.reference.at(u + 2, v + 2);
      EXPECT_NEAR(p.r, smoothed(frame, 6 + u, 17 + v, pixelRed), 2e-3) << u << "," << v;
      EXPECT_NEAR(p.b, smoothed(frame, 6 + u, 17 + v, pixelBlue), 2e-3) << u << "," << v;
      const FloatPixel& i = t.matcher.initial.at(u + 2, v + 2);
      EXPECT_EQ(i.r, p.r);
      EXPECT_EQ(i.a, p.a);
    }
  ASSERT_EQ(t.matcher.cache.width, 8);
  EXPECT_EQ(t.matcher.cache.at(3, 5).g, t.matcher.reference.at(5, 7).g);
}

TEST_F(TemplateGrabTest, GrabReadsEveryModeAndAnUnknownModeOnlyKeepsTheHotSpot) {
  const PackedImage frame = randomImage(40, 40, 5);
  for (int mode = 0; mode < kPreprocessModeCount; ++mode) {
    TrackingTemplate t;
    // The explicit size wins over templateSize: the height is 7 though the settings say 9. The hot
    // spot (4.5, 3.25) puts the corner at the whole pixel (16, 16).
    t.grab(settings(mode, 9), frame, ImagePoint{20.5f, 19.25f}, 9, 7, ImagePoint{4.5f, 3.25f});
    ASSERT_TRUE(t.hasTemplate()) << mode;
    EXPECT_EQ(t.templateWidth(), 9);
    EXPECT_EQ(t.templateHeight(), 7);
    for (uint64_t k = 0; k < t.matcher.reference.pixelCount(); ++k) {
      const FloatPixel& p = t.matcher.reference.pixels[k];
      for (float c : {p.r, p.g, p.b, p.a}) {
        EXPECT_GE(c, 0.0f);
        EXPECT_LE(c, 255.0f);
      }
    }
    if (mode == kPreprocessRedOnly) {
      EXPECT_EQ(t.matcher.reference.at(4, 4).g, 0.0f);
    }
    if (mode != kPreprocessNone) {
      EXPECT_NEAR(t.matcher.reference.at(4, 4).a, 255.0f, 1e-3f);
    }
  }
  // A valid grab comes first, so that the refresh with mode 9 has pixels and a placement it could
  // spoil. It moves the hot spot but leaves both alone, so the placement reset depends on a known
  // mode.
  TrackingTemplate t;
  t.refreshAt(settings(kPreprocessNone, 8), frame, ImagePoint{20, 20}, false);
  const float before = t.matcher.reference.at(3, 3).r;
  t.scaleX = 1.2f;
  t.refreshAt(settings(9, 8), frame, ImagePoint{10.3f, 20.7f}, false);
  EXPECT_NEAR(t.matcher.hotSpot.x, 4.3f, 1e-5f);
  EXPECT_EQ(t.matcher.reference.at(3, 3).r, before);
  EXPECT_EQ(t.scaleX, 1.2f);
}

TEST_F(TemplateGrabTest, AdaptationBlendsSamplesAndPullsBackTowardsTheFirstGrab) {
  const PackedImage first = randomImage(40, 40, 1);
  const PackedImage second = randomImage(40, 40, 2);
  const ImagePoint at{18.4f, 21.1f};
  TrackingTemplate t;
  t.refreshAt(settings(kPreprocessNone, 8), first, at, false);
  const FloatImage initial = t.matcher.initial;
  FloatImage samples;
  t.sampleAtPlacement(settings(kPreprocessNone, 8), samples, second, at);
  ASSERT_EQ(samples.width, initial.width);

  // With fraction 1 the new reference is four fifths sample and one fifth first grab: a sample of
  // 100 over an initial 50 gives 0.8 x 100 + 0.2 x 50 = 90.
  t.adaptAt(settings(kPreprocessNone, 8, 1.0f), second, at);
  for (uint64_t k = 0; k < samples.pixelCount(); ++k)
    EXPECT_NEAR(t.matcher.reference.pixels[k].g, 0.8f * samples.pixels[k].g + 0.2f * initial.pixels[k].g,
                1e-3f);

  // With fraction 0 each adaptation takes a fifth of the remaining distance.
  const FloatImage afterOne = t.matcher.reference;
  for (int n = 1; n <= 3; ++n) {
    t.adapt(settings(kPreprocessNone, 8, 0.0f), second, at);
    // The distance left to the first grab shrinks to 0.8, 0.64 and 0.512 of its start. A pixel 40
    // above its initial value is 20.48 above it after three steps.
    const float remaining = std::pow(0.8f, float(n));
    for (uint64_t k = 0; k < samples.pixelCount(); k += 7) {
      const float expected = initial.pixels[k].r + (afterOne.pixels[k].r - initial.pixels[k].r) * remaining;
      EXPECT_NEAR(t.matcher.reference.pixels[k].r, expected, 1e-3f) << n;
    }
  }
  // Adaptation must leave the initial image as grabbed, or the pull would lose its anchor, and
  // must bring the cache into line with the new reference.
  EXPECT_EQ(t.matcher.initial.pixels[5].r, initial.pixels[5].r);
  EXPECT_EQ(t.matcher.cache.at(0, 0).b, t.matcher.reference.at(2, 2).b);
}

TEST_F(TemplateGrabTest, RenderingAndScoringRightAfterAGrab) {
  const PackedImage frame = blobFrame(60, 60, BlobPose{30.3, 28.8}, 0, 1);
  const ImagePoint at{30.3f, 28.8f};
  for (int mode = 0; mode < kPreprocessModeCount; ++mode) {
    TrackingTemplate t;
    t.refreshAt(settings(mode, 15), frame, at, false);
    ScanImage view;
    // Nothing has been tracked yet, so the placement is the reset one and the view must reproduce
    // the cache. The 0.5 allows for rounding a float channel to 8 bits.
    t.renderCurrent(mode, view, frame, at);
    ASSERT_EQ(view.width, 15);
    ASSERT_EQ(view.height, 15);
    EXPECT_FLOAT_EQ(view.originX, t.matcher.hotSpot.x);
    EXPECT_FLOAT_EQ(view.originY, t.matcher.hotSpot.y);
    for (int v = 0; v < 15; ++v)
      for (int u = 0; u < 15; ++u) {
        const FloatPixel& c = t.matcher.cache.at(u, v);
        const uint32_t p = view.at(u, v);
        EXPECT_NEAR(pixelRed(p), c.r, 0.5f + 1e-3f);
        EXPECT_NEAR(pixelBlue(p), c.b, 0.5f + 1e-3f);
        EXPECT_NEAR(pixelAlpha(p), c.a, 0.5f + 1e-3f);
      }
    const PlacementTransform here = t.placement(at, t.matcher.hotSpot);
    // At the grab position the frame is compared with itself, so the error is almost 0. One pixel
    // to the side it has to rise, which an error function stuck at 0 would not show.
    EXPECT_LT(t.errorAt(mode, frame, here), 1e-9f) << mode;
    PlacementTransform off = here;
    off.x0 += 1.0f;
    EXPECT_GT(t.errorAt(mode, frame, off), 1e-4f) << mode;
    // Mode 8 scores 0 at a placement that the modes of this loop score above 1e-4, so 0 alone is
    // no sign of a match. A missing template gives FLT_MAX instead.
    EXPECT_EQ(t.errorAt(8, frame, off), 0.0f);
  }
  TrackingTemplate empty;
  EXPECT_EQ(empty.errorAt(0, frame, PlacementTransform()), FLT_MAX);
  ScanImage view;
  empty.renderCurrent(0, view, frame, at);
  EXPECT_EQ(view.pixelCount(), 0u);
}

TEST_F(TemplateGrabTest, SetAndClearTheMatcher) {
  const PackedImage frame = randomImage(30, 30, 3);
  TrackingTemplate source;
  source.refreshAt(settings(kPreprocessNone, 6), frame, ImagePoint{15, 15}, false);
  TrackingTemplate t;
  t.scanImageStale = false;
  // The flag is set to false first, so the check shows that the call itself marks the scan image
  // stale. Otherwise an image warped from the former template could serve the next coarse search.
  t.setMatcher(source.matcher);
  EXPECT_TRUE(t.scanImageStale);
  EXPECT_EQ(t.matcher.reference.width, 10);
  EXPECT_EQ(t.matcher.cache.at(2, 3).r, source.matcher.cache.at(2, 3).r);
  EXPECT_EQ(t.matcher.hotSpot.x, source.matcher.hotSpot.x);
  t.scanImageStale = false;
  t.clearMatcher();
  EXPECT_TRUE(t.scanImageStale);
  EXPECT_FALSE(t.hasTemplate());
  EXPECT_EQ(t.matcher.initial.pixelCount(), 0u);
  EXPECT_EQ(t.matcher.cache.pixelCount(), 0u);
}

// ---- Tracking ----

constexpr int kFrameSize = 96;
constexpr double kNoise = 1.0;  // standard deviation, in 8-bit steps
const BlobPose kFirst{45.3, 47.6, 0.0, 1.0};

SearchRequest requestAt(double x, double y, float radius = 8.0f) {
  SearchRequest r;
  r.x = float(x);
  r.y = float(y);
  r.radius = radius;
  // A light pull towards the prediction: it biases the result towards it by
  // about weight1 x weight2 / radius^2 over the match error's curvature.
  r.weight1 = 0.002f;
  // At radius 8 the bias term is 0.002 x 0.05 / 64, about 1.6e-6. This weight is also the error
  // limit: track returns a coarse result at or above it without refinement.
  r.weight2 = 0.05f;
  return r;
}

TrackingTemplate grabbedAt(int mode, const PackedImage& frame, const BlobPose& pose) {
  TrackingTemplate t;
  t.refreshAt(settings(mode, 21), frame, ImagePoint{float(pose.x), float(pose.y)}, false);
  return t;
}

// The offset is added to kFirst, the angle is turned into radians before drawing, and scale 1
// means no change. Cases that turn and resize get a tolerance of 0.1 instead of 0.05.
struct MotionCase {
  const char* name;
  double dx, dy, angleDegrees, scale;
  double tolerance;  // pixels
};

TEST_F(TrackingTemplateTest, TrackedPositionMatchesTheTruthOnSyntheticFrames) {
  const MotionCase cases[] = {
      {"shift right and up", 0.37, -0.62, 0, 1, 0.05},
      {"shift over a pixel", 1.25, 0.8, 0, 1, 0.05},
      {"shift left", -0.9, 0.15, 0, 1, 0.05},
      {"turn 3 degrees, grow 3 %", 0.4, -0.3, 3, 1.03, 0.1},
      {"turn -4 degrees, shrink 3 %", -0.7, 0.55, -4, 0.97, 0.1},
      {"turn 2 degrees, grow 2 %", 0.2, 0.9, 2, 1.02, 0.1},
  };
  // Hue is left out: near the grey background it is mostly noise.
  const int modes[] = {kPreprocessNone,      kPreprocessIncreaseContrast, kPreprocessRedOnly,
                       kPreprocessGreenOnly, kPreprocessBlueOnly,         kPreprocessIntensityOnly};
  const PackedImage first = blobFrame(kFrameSize, kFrameSize, kFirst, kNoise, 100);
  // Each case gets noise of its own, different from seed 100 of the first frame. With the same
  // noise in both, the tracker could lock on to the noise pattern instead of the blob.
  unsigned seed = 200;
  for (const MotionCase& c : cases) {
    const BlobPose truth{kFirst.x + c.dx, kFirst.y + c.dy, c.angleDegrees * M_PI / 180, c.scale};
    const PackedImage next = blobFrame(kFrameSize, kFrameSize, truth, kNoise, seed++);
    for (int mode : modes) {
      SCOPED_TRACE(std::string(c.name) + " / " + preprocessingModeText(mode).chars());
      TrackingTemplate t = grabbedAt(mode, first, kFirst);
      // Predicted where the marker was last seen.
      const SearchResult r = t.track(mode, next, requestAt(kFirst.x, kFirst.y), 0);
      // 0.05 is also weight2 of the request, so a coarse result returned without refinement fails
      // here.
      ASSERT_LT(r.error, 0.05f);
      EXPECT_NEAR(r.x, truth.x, c.tolerance);
      EXPECT_NEAR(r.y, truth.y, c.tolerance);
      if (c.angleDegrees != 0) {
        EXPECT_NEAR(t.angle, truth.angle, 0.02);
      }
      EXPECT_GT(t.lastRefinement.evaluations, 1);
    }
  }
}

// A tracker keeps its working buffers (search window, coarse search
// arrays, match context, minimisers) from call to call; each call gives
// the very result that a copy of the same state with no buffers gives, over
// tracks, a refit (fewer free numbers) and frames of other sizes and modes.
TEST_F(TrackingTemplateTest, KeptBuffersGiveTheResultsOfFreshOnes) {
  const PackedImage first = blobFrame(kFrameSize, kFrameSize, kFirst, kNoise, 100);
  const BlobPose moved{kFirst.x + 0.6, kFirst.y - 0.3, 2 * M_PI / 180, 1.02};
  const PackedImage next = blobFrame(kFrameSize, kFrameSize, moved, kNoise, 104);
  const PackedImage small =
      blobFrame(kFrameSize / 2, kFrameSize / 2, BlobPose{30.2, 28.7, 0, 1}, kNoise, 105);
  TrackingTemplate kept = grabbedAt(kPreprocessNone, first, kFirst);
  auto same = [](const TrackingTemplate& a, const TrackingTemplate& b) {
    EXPECT_EQ(a.scaleX, b.scaleX);
    EXPECT_EQ(a.scaleY, b.scaleY);
    EXPECT_EQ(a.angle, b.angle);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(a.gain[c], b.gain[c]);
  };
  // The buffers go through a full track, a refit, another mode, a frame of half the size and then
  // the large one again, so contents or sizes left over from one step can show up in the next.
  const struct {
    const PackedImage* frame;
    int mode;
    bool refit;
    float radius;           // another pull towards the prediction
    const BlobPose* truth;  // where the blob of the frame is, when the search can reach it
  } steps[] = {{&next, kPreprocessNone, false, 16, &moved},
               {&next, kPreprocessNone, true, 16, nullptr},
               {&first, kPreprocessRedOnly, false, 6, &kFirst},
               {&small, kPreprocessNone, false, 16, nullptr},
               {&next, kPreprocessIntensityOnly, false, 3, nullptr}};
  int step = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE("step " + std::to_string(step++));
    // Copied anew in each step, so that both start from the same placement and matcher. Only the
    // kept tracker carries buffers over from earlier steps.
    TrackingTemplate fresh = kept;
    SearchRequest request = requestAt(kFirst.x, kFirst.y);
    request.radius = s.radius;
    if (s.refit) {
      const ImagePoint at{float(moved.x), float(moved.y)};
      EXPECT_EQ(kept.refitAtPosition(s.mode, *s.frame, at, 0, 1.0f),
                fresh.refitAtPosition(s.mode, *s.frame, at, 0, 1.0f));
    } else {
      const SearchResult a = kept.track(s.mode, *s.frame, request, 0);
      const SearchResult b = fresh.track(s.mode, *s.frame, request, 0);
      // Exact equality is meant: both run the same arithmetic on the same input, so a difference
      // points to leftover buffer contents.
      EXPECT_EQ(a.x, b.x);
      EXPECT_EQ(a.y, b.y);
      EXPECT_EQ(a.error, b.error);
      // And the result is the right one, not only the same one: the blob
      // where the frame was drawn with it.
      if (s.truth) {
        EXPECT_NEAR(a.x, s.truth->x, 0.1);
        EXPECT_NEAR(a.y, s.truth->y, 0.1);
      }
    }
    same(kept, fresh);
  }
}

// A coarse error equal to weight2 is handed back as it is, and with the limit one float step
// higher refinement starts. The coarse search runs on its own first, to learn the exact error that
// the limit is then set to.
TEST_F(TrackingTemplateTest, CoarseErrorAtTheLimitIsReturnedWithoutRefinement) {
  const PackedImage first = blobFrame(kFrameSize, kFrameSize, kFirst, kNoise, 100);
  const PackedImage next = blobFrame(kFrameSize, kFrameSize, BlobPose{kFirst.x + 0.4, kFirst.y}, kNoise, 101);
  TrackingTemplate t = grabbedAt(kPreprocessNone, first, kFirst);
  SearchRequest request = requestAt(kFirst.x, kFirst.y);
  const SearchResult coarse = t.coarseSearch(kPreprocessNone, next, request);
  ASSERT_LT(coarse.error, FLT_MAX);
  request.weight2 = coarse.error;  // the reset state has no penalty of its own
  const SearchResult r = t.track(kPreprocessNone, next, request, 0);
  EXPECT_EQ(r.x, coarse.x);
  EXPECT_EQ(r.y, coarse.y);
  EXPECT_EQ(r.error, coarse.error);
  EXPECT_FALSE(t.scanImageStale);
  EXPECT_EQ(t.lastRefinement.evaluations, 0);
  // Just above the coarse error, it is refined and the placement changes.
  request.weight2 = std::nextafter(coarse.error, FLT_MAX);
  const SearchResult refined = t.track(kPreprocessNone, next, request, 0);
  EXPECT_LT(refined.error, coarse.error);
  EXPECT_TRUE(t.scanImageStale);
}

TEST_F(TrackingTemplateTest, RefitHoldsThePosition) {
  const BlobPose truth{kFirst.x, kFirst.y, 3 * M_PI / 180, 1.03};
  const PackedImage first = blobFrame(kFrameSize, kFrameSize, kFirst, kNoise, 100);
  const PackedImage next = blobFrame(kFrameSize, kFrameSize, truth, kNoise, 102);
  TrackingTemplate t = grabbedAt(kPreprocessNone, first, kFirst);
  const ImagePoint at{float(truth.x) + 0.3f, float(truth.y)};  // a little off, on purpose
  const float e = t.refitAtPosition(kPreprocessNone, next, at, 0, 0.0f);
  // With no stiffness the objective is the match error at the given
  // position plus the limit and gain-spread terms of the new state.
  const float m = (t.gain[0] + t.gain[1] + t.gain[2]) / 3;
  // For gains 1.1, 1.0 and 0.9 the mean is 1 and the spread term is 0.1 x (0.01 + 0 + 0.01) =
  // 0.002.
  float penalty = boundPenalty(t.scaleX) + boundPenalty(t.scaleY);
  for (float g : t.gain) penalty += boundPenalty(g) + 0.1f * (g - m) * (g - m);
  EXPECT_NEAR(e, t.errorAt(kPreprocessNone, next, t.placement(at, t.matcher.hotSpot)) + penalty, 1e-6f);
  EXPECT_NE(t.scaleX, 1.0f);
  EXPECT_TRUE(t.scanImageStale);
}

TEST_F(TrackingTemplateTest, CoarseSearchAfterARefinementRewarpsTheScanImage) {
  const BlobPose truth{kFirst.x + 0.5, kFirst.y - 0.5, 6 * M_PI / 180, 1.05};
  const PackedImage first = blobFrame(kFrameSize, kFrameSize, kFirst, kNoise, 100);
  const PackedImage next = blobFrame(kFrameSize, kFrameSize, truth, kNoise, 103);
  TrackingTemplate t = grabbedAt(kPreprocessNone, first, kFirst);
  t.coarseSearch(kPreprocessNone, next, requestAt(kFirst.x, kFirst.y));
  EXPECT_FALSE(t.scanImageStale);
  EXPECT_EQ(t.scanImage.width, 21);
  t.track(kPreprocessNone, next, requestAt(kFirst.x, kFirst.y), 0);
  EXPECT_TRUE(t.scanImageStale);
  // track changed the placement, so this search must warp again. A square of 21 pixels, grown by 5
  // % and turned by 6 degrees, spans about 21 x 1.05 x (cos 6 + sin 6) = 24 pixels.
  t.coarseSearch(kPreprocessNone, next, requestAt(truth.x, truth.y));
  EXPECT_FALSE(t.scanImageStale);
  EXPECT_GT(t.scanImage.width, 21);  // turned and grown
}

TEST_F(TrackingTemplateTest, NothingToFindGivesNoResult) {
  const PackedImage frame = blobFrame(kFrameSize, kFrameSize, kFirst, kNoise, 100);
  TrackingTemplate empty;
  EXPECT_EQ(empty.track(kPreprocessNone, frame, requestAt(kFirst.x, kFirst.y), 0).error, FLT_MAX);
  TrackingTemplate t = grabbedAt(kPreprocessNone, frame, kFirst);
  // Modes 7 and -1, a radius of 0 and one far beyond the frame all give FLT_MAX. They also leave
  // the placement as it was, so scaleX is still 1 and the same tracker finds the blob below.
  EXPECT_EQ(t.track(7, frame, requestAt(kFirst.x, kFirst.y), 0).error, FLT_MAX);
  EXPECT_EQ(t.refitAtPosition(-1, frame, ImagePoint{45, 47}, 0, 1.0f), FLT_MAX);
  EXPECT_EQ(t.track(kPreprocessNone, frame, requestAt(kFirst.x, kFirst.y, 0.0f), 0).error, FLT_MAX);
  EXPECT_EQ(t.track(kPreprocessNone, frame, requestAt(kFirst.x, kFirst.y, 1e6f), 0).error, FLT_MAX);
  EXPECT_EQ(t.scaleX, 1.0f);
  // On caller pixels, through a borrowed view.
  const SearchResult r =
      t.track(kPreprocessNone, frame.width, frame.height, frame.pixels, requestAt(kFirst.x + 1, kFirst.y), 0);
  EXPECT_NEAR(r.x, kFirst.x, 0.05);
  EXPECT_NEAR(r.y, kFirst.y, 0.05);
}

}  // namespace
