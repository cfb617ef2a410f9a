// The coarse template search on a camera frame, beside the exhaustive
// weighted SSD over the same candidates and (when present) OpenCV's
// matchTemplate over the same window; and the seven preprocessing
// extractions of a full HD frame beside a plain copy of it.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "tracking/PackedImage.h"
#include "tracking/PreprocessingMode.h"
#include "tracking/RegionRenderJob.h"
#include "tracking/ScanImage.h"
#include "tracking/ShapedImage.h"

#ifdef PV_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Smooth shading with a little noise, so that neighbouring placements score
// alike, as they do on camera images.
PackedImage syntheticFrame(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-8, 8);
  PackedImage frame(w, h);
  auto channel = [&](double v) { return std::max(0, std::min(255, int(v) + noise(rng))); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int r = channel(128 + 60 * std::sin(x * 0.11 + y * 0.05) + 40 * std::sin(x * 0.031 - y * 0.17));
      const int g = channel(120 + 70 * std::sin(x * 0.07 - y * 0.09) + 30 * std::cos(y * 0.21));
      const int b = channel(110 + 50 * std::cos(x * 0.13 + y * 0.02) + 50 * std::sin((x + y) * 0.04));
      frame.at(x, y) = packPixel(r, g, b, 255);
    }
  return frame;
}

PackedImage renderRegion(const PackedImage& frame, const ImageRect& rect, bool* inside) {
  PackedImage out;
  RegionRenderJob job;
  job.destination = &out;
  job.rect = rect;
  frame.renderPreprocessedRegion(kPreprocessNone, job);
  *inside = job.inside;
  return out;
}

// A 21 x 21 template taken from a 512 x 440 frame, searched for over radius
// 16 from a prediction a few pixels off.
struct SearchSetup {
  PackedImage frame = syntheticFrame(512, 440, 7);
  ScanImage templ;
  SearchRequest request;
  PackedImage window;
  bool inside = false;

  SearchSetup(float weight1, float weight2) {
    bool unused;
    static_cast<PackedImage&>(templ) = renderRegion(frame, ImageRect{240, 261, 200, 221}, &unused);
    templ.originX = templ.originY = 10.5f;
    request = SearchRequest{253.8f, 207.4f, 16.0f, weight1, weight2};
    window = renderRegion(frame, templ.searchArea(request, request.radius), &inside);
  }
};

// Every candidate scored in full with the coverage-weighted SSD, the winner
// chosen as the search chooses it (smallest error, then smallest penalty,
// then scan order).
SearchResult exhaustiveSearch(const PackedImage& window, const ScanImage& templ,
                              const SearchRequest& request) {
  const ImageRect range = templ.offsetRange(request, request.radius);
  const float radius2 = request.radius * request.radius;
  const float scale = request.weight1 * request.weight2 / radius2;
  const uint64_t pixels = templ.pixelCount();
  SearchResult best;
  float bestPenalty = FLT_MAX;
  for (int y = range.y0; y < range.y1; ++y)
    for (int x = range.x0; x < range.x1; ++x) {
      const float dx = float(x) + templ.originX - request.x, dy = float(y) + templ.originY - request.y;
      const float d = dx * dx + dy * dy;
      if (!(d < radius2)) continue;
      const float penalty = d * scale;
      uint64_t sum = 0;
      for (int ty = 0; ty < templ.height; ++ty)
        for (int tx = 0; tx < templ.width; ++tx) {
          const uint32_t t = templ.at(tx, ty), i = window.at(x - range.x0 + tx, y - range.y0 + ty);
          const int dr = pixelRed(t) - pixelRed(i), dg = pixelGreen(t) - pixelGreen(i),
                    db = pixelBlue(t) - pixelBlue(i);
          const uint32_t cd = uint32_t(dr * dr + dg * dg + db * db), at = t & 0xff, ai = i & 0xff;
          sum += (cd * ai + (255 - ai) * 16386u) / 255 * at / 255;
        }
      const float e = penalty + float(sum) / 195075.0f / float(pixels);
      if (e < best.error || (e == best.error && penalty < bestPenalty)) {
        best = SearchResult{float(x) + templ.originX, float(y) + templ.originY, e};
        bestPenalty = penalty;
      }
    }
  return best;
}

void runCoarseSearch(benchmark::State& state, float weight1, float weight2) {
  const SearchSetup s(weight1, weight2);
  const SearchResult reference = exhaustiveSearch(s.window, s.templ, s.request);
  for (auto _ : state) {
    SearchResult r = ScanImage::search(s.window, s.templ, s.request, s.inside);
    benchmark::DoNotOptimize(r);
    if (r.x != reference.x || r.y != reference.y || r.error != reference.error) {
      state.SkipWithError("coarse search and exhaustive SSD disagree");
      break;
    }
  }
}

void BM_CoarseSearch(benchmark::State& state) { runCoarseSearch(state, 1.0f, 0.05f); }
BENCHMARK(BM_CoarseSearch)->Unit(benchmark::kMicrosecond);

// No distance penalty: only the distances themselves can cut the search short.
void BM_CoarseSearchNoPenalty(benchmark::State& state) { runCoarseSearch(state, 0.0f, 0.0f); }
BENCHMARK(BM_CoarseSearchNoPenalty)->Unit(benchmark::kMicrosecond);

void BM_CoarseSearchWeighted(benchmark::State& state) {
  const SearchSetup s(1.0f, 0.05f);
  for (auto _ : state) {
    SearchResult r = ScanImage::search(s.window, s.templ, s.request, false);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_CoarseSearchWeighted)->Unit(benchmark::kMicrosecond);

void BM_ExhaustiveWeightedSSD(benchmark::State& state) {
  const SearchSetup s(1.0f, 0.05f);
  for (auto _ : state) {
    SearchResult r = exhaustiveSearch(s.window, s.templ, s.request);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ExhaustiveWeightedSSD)->Unit(benchmark::kMicrosecond);

// The same candidates scored in full with the library's run-length distance:
// what ordering the candidates and stopping early save.
void BM_ExhaustiveShapedDistance(benchmark::State& state) {
  const SearchSetup s(1.0f, 0.05f);
  const SearchResult reference = exhaustiveSearch(s.window, s.templ, s.request);
  const ImageRect range = s.templ.offsetRange(s.request, s.request.radius);
  const float radius2 = s.request.radius * s.request.radius;
  const float scale = s.request.weight1 * s.request.weight2 / radius2;
  for (auto _ : state) {
    const ShapedImage shape(s.templ);
    SearchResult best;
    float bestPenalty = FLT_MAX;
    for (int y = range.y0; y < range.y1; ++y)
      for (int x = range.x0; x < range.x1; ++x) {
        const float dx = float(x) + s.templ.originX - s.request.x,
                    dy = float(y) + s.templ.originY - s.request.y;
        const float d = dx * dx + dy * dy;
        if (!(d < radius2)) continue;
        const float penalty = d * scale;
        const float e = penalty + shape.distance(s.window, x - range.x0, y - range.y0);
        if (e < best.error || (e == best.error && penalty < bestPenalty)) {
          best = SearchResult{float(x) + s.templ.originX, float(y) + s.templ.originY, e};
          bestPenalty = penalty;
        }
      }
    benchmark::DoNotOptimize(best);
    if (best.x != reference.x || best.y != reference.y || best.error != reference.error) {
      state.SkipWithError("run-length and straightforward SSD disagree");
      break;
    }
  }
}
BENCHMARK(BM_ExhaustiveShapedDistance)->Unit(benchmark::kMicrosecond);

// The search window of the coarse search, rendered from the frame.
void BM_RenderSearchWindow(benchmark::State& state) {
  const SearchSetup s(1.0f, 0.05f);
  PackedImage out;
  RegionRenderJob job;
  job.destination = &out;
  job.rect = s.templ.searchArea(s.request, s.request.radius);
  for (auto _ : state) {
    s.frame.renderPreprocessedRegion(kPreprocessNone, job);
    benchmark::DoNotOptimize(out.pixels);
  }
}
BENCHMARK(BM_RenderSearchWindow)->Unit(benchmark::kMicrosecond);

// The description of the template the fast search builds: from pixels that
// differ from the last build's (two templates in turn, as after every
// refinement), and from the same pixels again (kept).
void BM_ShapedImageBuild(benchmark::State& state) {
  const SearchSetup s(1.0f, 0.05f);
  ScanImage other = s.templ;
  other.at(10, 10) ^= 0x01010100u;
  const bool changing = state.range(0) != 0;
  ShapedImage shape;
  int turn = 0;
  for (auto _ : state) {
    shape.build(changing && (++turn & 1) ? other : s.templ);
    benchmark::DoNotOptimize(shape.contrastOrder().begin());
  }
  state.SetLabel(changing ? "changing" : "kept");
}
BENCHMARK(BM_ShapedImageBuild)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The extraction of the region the refinement reads, in mode none.
void BM_ExtractMarkerRegion(benchmark::State& state) {
  const SearchSetup s(1.0f, 0.05f);
  FloatImage out;
  const ImageRect rect{223, 292, 186, 255};
  for (auto _ : state) {
    out.extractInMode(kPreprocessNone, s.frame, rect);
    benchmark::DoNotOptimize(out.pixels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ExtractMarkerRegion)->Unit(benchmark::kMicrosecond);

#ifdef PV_HAVE_OPENCV
cv::Mat toMat(const PackedImage& image) {
  cv::Mat m(image.height, image.width, CV_8UC3);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = image.at(x, y);
      m.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(pixelRed(p)), uchar(pixelGreen(p)), uchar(pixelBlue(p)));
    }
  return m;
}

void BM_OpenCVMatchTemplateSqDiff(benchmark::State& state) {
  cv::setNumThreads(1);
  const SearchSetup s(1.0f, 0.05f);
  const cv::Mat window = toMat(s.window), templ = toMat(s.templ);
  cv::Mat result;
  for (auto _ : state) {
    cv::matchTemplate(window, templ, result, cv::TM_SQDIFF);
    double minValue;
    cv::Point minAt;
    cv::minMaxLoc(result, &minValue, nullptr, &minAt, nullptr);
    benchmark::DoNotOptimize(minAt);
  }
}
BENCHMARK(BM_OpenCVMatchTemplateSqDiff)->Unit(benchmark::kMicrosecond);
#endif

// ---- Extraction of a full HD frame ----

const PackedImage& hdFrame() {
  static const PackedImage frame = syntheticFrame(1920, 1080, 3);
  return frame;
}

void BM_ExtractHdFrame(benchmark::State& state) {
  const int mode = int(state.range(0));
  const PackedImage& frame = hdFrame();
  FloatImage out;
  const ImageRect rect{0, frame.width, 0, frame.height};
  for (auto _ : state) {
    out.extractInMode(mode, frame, rect);
    benchmark::DoNotOptimize(out.pixels);
    benchmark::ClobberMemory();
  }
  state.SetLabel(preprocessingModeText(mode).chars());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.pixelCount() * sizeof(uint32_t)));
}
BENCHMARK(BM_ExtractHdFrame)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_MemcpyHdFrame(benchmark::State& state) {
  const PackedImage& frame = hdFrame();
  std::vector<uint32_t> copy(frame.pixelCount());
  for (auto _ : state) {
    std::memcpy(copy.data(), frame.pixels, copy.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(copy.size() * sizeof(uint32_t)));
}
BENCHMARK(BM_MemcpyHdFrame)->Unit(benchmark::kMillisecond);

}  // namespace
