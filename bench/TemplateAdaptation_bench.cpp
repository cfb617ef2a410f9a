// One track step of one marker with the default Adaptive 0%: the track and
// the template's adaptation after it, on two frames of the sample take.
// Arg 0 adapts as it did before (the frame sampled under the template and
// then given no weight), arg 1 as today (nothing sampled at a weight of 0);
// both give the same template. BM_AdaptAlone times the adaptation alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/sample/SampleImages.h"
#include "app/sample/SampleScene.h"
#include "tracking/TrackingTemplate.h"

namespace {

// The adaptation as it was: sample, blend by the fraction, pull back.
void adaptAsBefore(TrackingTemplate& t, const TemplateSettings& settings, const PackedImage& frame,
                   ImagePoint position) {
  FloatImage s;
  t.sampleAtPlacement(settings, s, frame, position);
  const FloatImage& ref = t.matcher.reference;
  const FloatImage& init = t.matcher.initial;
  if (s.width != ref.width || s.height != ref.height) return;
  const float a = settings.adaptiveFraction;
  for (uint64_t k = 0; k < s.pixelCount(); ++k) {
    float* tp = &s.pixels[k].r;
    const float* rp = &ref.pixels[k].r;
    const float* ip = &init.pixels[k].r;
    for (int c = 0; c < 4; ++c) tp[c] = tp[c] + (rp[c] - tp[c]) * (1.0f - a);
    for (int c = 0; c < 4; ++c) tp[c] = tp[c] + (ip[c] - tp[c]) * 0.2f;
  }
  t.matcher.reference = s;
  t.matcher.updateCache();
}

PackedImage workingImage(const SampleScene& scene, int frame, int camera) {
  const int w = scene.settings().width, h = scene.settings().height;
  const std::string rgb = sampleCameraFrame(scene, scene.markerPositions(scene.pose(frame)), camera);
  PackedImage out(w, h);
  for (int r = 0; r < h; ++r) {
    const auto* row = reinterpret_cast<const unsigned char*>(rgb.data()) + size_t(h - 1 - r) * size_t(w) * 3;
    for (int x = 0; x < w; ++x, row += 3) out.at(x, r) = packPixel(row[0], row[1], row[2], 255);
  }
  return out;
}

struct Step {
  SampleScene scene{SampleSettings()};
  PackedImage first = workingImage(scene, 1, 0), second = workingImage(scene, 2, 0);
  TemplateSettings settings;
  TrackingTemplate templ;
  SearchRequest request;

  Step() {
    settings.mode = 1;  // increase_contrast, the default
    settings.templateSize = 10;
    settings.adaptiveFraction = 0.0f;
    float px, py, qx, qy;
    scene.projectToPixel(scene.markerPositions(scene.pose(1))[0], 0, px, py);
    scene.projectToPixel(scene.markerPositions(scene.pose(2))[0], 0, qx, qy);
    templ.refreshAt(settings, first, ImagePoint{px, py}, false);
    request.x = px;
    request.y = py;
    request.radius = 10.0f + std::hypot(qx - px, qy - py);
    request.weight1 = 1.0f;
    request.weight2 = 0.01f;
  }
};

void BM_TrackStepAdaptiveZero(benchmark::State& state) {
  Step s;
  const bool today = state.range(0) == 1;
  for (auto _ : state) {
    const SearchResult r = s.templ.track(s.settings.mode, s.second, s.request, 0);
    if (today)
      s.templ.adapt(s.settings, s.second, ImagePoint{r.x, r.y});
    else
      adaptAsBefore(s.templ, s.settings, s.second, ImagePoint{r.x, r.y});
    benchmark::DoNotOptimize(s.templ.matcher.cache.pixels);
  }
}
BENCHMARK(BM_TrackStepAdaptiveZero)->ArgName("today")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AdaptAlone(benchmark::State& state) {
  Step s;
  const bool today = state.range(0) == 1;
  const SearchResult r = s.templ.track(s.settings.mode, s.second, s.request, 0);
  for (auto _ : state) {
    if (today)
      s.templ.adapt(s.settings, s.second, ImagePoint{r.x, r.y});
    else
      adaptAsBefore(s.templ, s.settings, s.second, ImagePoint{r.x, r.y});
    benchmark::DoNotOptimize(s.templ.matcher.cache.pixels);
  }
}
BENCHMARK(BM_AdaptAlone)->ArgName("today")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
