// One marker tracked into a new camera frame, from the coarse search to the
// refined placement; the two halves apart; and the match error with its
// analytic gradient beside the 13 error-only evaluations that one-sided
// finite differences of the 12 placement numbers would need.
//
// Counters: evals_per_track is the number of objective evaluations of the
// refinement; frame_share_400 is the share of a 60 Hz frame period that 50
// markers x 8 cameras take on one core at this speed (1 = the whole period).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "tracking/HiResMatchContext.h"
#include "tracking/PreprocessingMode.h"
#include "tracking/TrackingTemplate.h"
#include "tracking/tests/SubpixelTestFrames.h"

namespace {

constexpr double kMarkersPerFrame = 50.0 * 8.0;
constexpr double kFrameRate = 60.0;

// A 21 x 21 template grabbed from a 512 x 440 frame; in the next frame the
// marker has moved by (0.6, -0.4) pixels, turned 2 degrees and grown 2 %.
struct TrackSetup {
  pvtrack::BlobPose before{256.3, 220.6, 0.0, 1.0};
  pvtrack::BlobPose after{256.9, 220.2, 2.0 * M_PI / 180, 1.02};
  PackedImage first = pvtrack::blobFrame(512, 440, before, 1.0, 1);
  PackedImage next = pvtrack::blobFrame(512, 440, after, 1.0, 2);
  TrackingTemplate grabbed;
  SearchRequest request;

  TrackSetup() {
    TemplateSettings s;
    s.mode = kPreprocessNone;
    s.templateSize = 21;
    grabbed.refreshAt(s, first, ImagePoint{float(before.x), float(before.y)}, false);
    request.x = float(before.x);
    request.y = float(before.y);
    request.radius = 16.0f;
    request.weight1 = 0.002f;
    request.weight2 = 0.05f;
  }

  // The template as grabbed: every track starts from the same state and
  // warps its ScanImage again, as after a refinement in the previous frame.
  void reset(TrackingTemplate& t) const {
    t.scaleX = t.scaleY = 1.0f;
    t.angle = 0.0f;
    for (int c = 0; c < 3; ++c) {
      t.gain[c] = 1.0f;
      t.bias[c] = 0.0f;
    }
    t.scanImageStale = true;
  }
};

// Times the loop itself, so that the share is a plain number.
class FrameShare {
 public:
  FrameShare() : start_(std::chrono::steady_clock::now()) {}
  void report(benchmark::State& state) const {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double perTrack = seconds / double(state.iterations());
    state.counters["us_per_track"] = perTrack * 1e6;
    state.counters["frame_share_400"] = perTrack * kMarkersPerFrame * kFrameRate;
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

void BM_TrackOneMarker(benchmark::State& state) {
  const TrackSetup s;
  TrackingTemplate t = s.grabbed;
  double evaluations = 0, worst = 0;
  const FrameShare share;
  for (auto _ : state) {
    s.reset(t);
    const SearchResult r = t.track(kPreprocessNone, s.next, s.request, 0);
    benchmark::DoNotOptimize(r);
    evaluations += t.lastRefinement.evaluations;
    worst = std::max(worst, std::hypot(r.x - s.after.x, r.y - s.after.y));
  }
  state.counters["evals_per_track"] = benchmark::Counter(evaluations, benchmark::Counter::kAvgIterations);
  state.counters["error_px"] = worst;
  share.report(state);
}
BENCHMARK(BM_TrackOneMarker)->Unit(benchmark::kMicrosecond);

void BM_TrackCoarseSearchOnly(benchmark::State& state) {
  const TrackSetup s;
  TrackingTemplate t = s.grabbed;
  for (auto _ : state) {
    s.reset(t);
    const SearchResult r = t.coarseSearch(kPreprocessNone, s.next, s.request);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TrackCoarseSearchOnly)->Unit(benchmark::kMicrosecond);

// The warp of the template into the ScanImage, which every coarse search
// after a refinement starts with.
void BM_TrackScanImageWarp(benchmark::State& state) {
  TrackSetup s;
  TrackingTemplate& t = s.grabbed;
  t.angle = 0.03f;
  t.scaleX = t.scaleY = 1.02f;
  for (auto _ : state) {
    t.updateScanImage();
    benchmark::DoNotOptimize(t.scanImage.pixels);
  }
}
BENCHMARK(BM_TrackScanImageWarp)->Unit(benchmark::kMicrosecond);

// The same track with a strong pull towards the prediction (weight1 = 1),
// under which the coarse search stops after a few candidates.
void BM_TrackOneMarkerStrongPull(benchmark::State& state) {
  TrackSetup s;
  s.request.weight1 = 1.0f;
  TrackingTemplate t = s.grabbed;
  double evaluations = 0;
  const FrameShare share;
  for (auto _ : state) {
    s.reset(t);
    const SearchResult r = t.track(kPreprocessNone, s.next, s.request, 0);
    benchmark::DoNotOptimize(r);
    evaluations += t.lastRefinement.evaluations;
  }
  state.counters["evals_per_track"] = benchmark::Counter(evaluations, benchmark::Counter::kAvgIterations);
  share.report(state);
}
BENCHMARK(BM_TrackOneMarkerStrongPull)->Unit(benchmark::kMicrosecond);

// The refinement alone, from the coarse result.
void BM_TrackRefinementOnly(benchmark::State& state) {
  const TrackSetup s;
  TrackingTemplate t = s.grabbed;
  const SearchResult coarse = t.coarseSearch(kPreprocessNone, s.next, s.request);
  OptimizerOptions o;
  o.scale = o.rotation = o.translation = o.gains = true;
  o.scaleWeight = o.rotationWeight = 0.005f * s.request.weight1;
  o.translationWeight = s.request.weight1 * s.request.weight2 / (s.request.radius * s.request.radius);
  o.gainWeight = o.biasWeight = 0.01f * s.request.weight1;
  for (auto _ : state) {
    s.reset(t);
    const SearchResult r = t.optimizePlacement(kPreprocessNone, s.next, ImagePoint{coarse.x, coarse.y}, o,
                                               ImagePoint{s.request.x, s.request.y}, 0);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TrackRefinementOnly)->Unit(benchmark::kMicrosecond);

// The match context of the refinement at a placement near the minimum.
struct MatchSetup {
  TrackSetup track;
  HiResMatchContext context;
  PlacementTransform placement;

  MatchSetup() {
    TrackingTemplate& t = track.grabbed;
    t.angle = 0.03f;
    t.scaleX = t.scaleY = 1.02f;
    placement = t.placement(ImagePoint{float(track.after.x), float(track.after.y)}, t.matcher.hotSpot);
    context.build(track.next, kPreprocessNone, cacheBounds(t.templateWidth(), t.templateHeight(), placement),
                  &t.matcher.cache);
  }
};

void BM_MatchErrorAndGradient(benchmark::State& state) {
  const MatchSetup s;
  for (auto _ : state) {
    PlacementGradient g;
    const float e = s.context.errorAndGradient(s.placement, g, 1.0f);
    benchmark::DoNotOptimize(e);
    benchmark::DoNotOptimize(g);
  }
}
BENCHMARK(BM_MatchErrorAndGradient)->Unit(benchmark::kMicrosecond);

void BM_MatchError13ForDifferences(benchmark::State& state) {
  const MatchSetup s;
  for (auto _ : state) {
    float sum = s.context.error(s.placement);
    for (int k = 0; k < 12; ++k) {
      PlacementTransform p = s.placement;
      float* f[12] = {&p.x0,
                      &p.y0,
                      &p.xAxis.x,
                      &p.xAxis.y,
                      &p.yAxis.x,
                      &p.yAxis.y,
                      &p.channel[0].gain,
                      &p.channel[0].bias,
                      &p.channel[1].gain,
                      &p.channel[1].bias,
                      &p.channel[2].gain,
                      &p.channel[2].bias};
      *f[k] += 1e-3f;
      sum += s.context.error(p);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_MatchError13ForDifferences)->Unit(benchmark::kMicrosecond);

void BM_MatchErrorOnly(benchmark::State& state) {
  const MatchSetup s;
  for (auto _ : state) {
    const float e = s.context.error(s.placement);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_MatchErrorOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
