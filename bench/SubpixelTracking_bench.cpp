// One marker tracked into a new camera frame, from the coarse search to the
// refined placement; the two halves apart (the coarse search with the
// template warp it starts with, and the refinement); and the match error
// with its analytic gradient beside the 13 error-only evaluations that
// one-sided finite differences of the 12 placement numbers would need.
//
// Beside the track, the refinement and the match error: the same with the
// refinement as it was before its loops were reworked (the two-pixel loops
// over the frame cache's pixels, a context built afresh for every track),
// kept here as it was so that both run side by side in one run. Today's
// loops sample each template pixel's 4 x 4 taps, all four channels at once,
// straight from the frame cache, and form the pixel terms eight pixels a
// row at a time; both give the same bits (vs_new_px is 0).
//
// Counters: evals_per_track is the number of objective evaluations of the
// refinement; error_px the distance of the tracked position from the
// truth; frame_share_400 is the share of a 60 Hz frame period that 50
// markers x 8 cameras take on one core at this speed (1 = the whole period).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>

#if defined(__GNUC__) && !defined(__clang__) && (defined(__x86_64__) || defined(__i386__))
#define PV_BENCH_PAIRS 1
#include <immintrin.h>
#endif

#include "tracking/Bfgs.h"
#include "tracking/HiResMatchContext.h"
#include "tracking/HiResMatchKernel.h"
#include "tracking/ImageTransformOptimiser.h"
#include "tracking/PixelLanes.h"
#include "tracking/PreprocessingMode.h"
#include "tracking/TrackingTemplate.h"
#include "tracking/tests/SubpixelTestFrames.h"

#if defined(PV_BENCH_PAIRS)
namespace before {

#pragma GCC push_options
#pragma GCC target("avx")

namespace {

// One 256-bit register holds two pixels (or two pixels' kernel weights):
// pixel A in the low half, pixel B in the high half.
using V = __m256;

inline V add(V a, V b) { return _mm256_add_ps(a, b); }
inline V sub(V a, V b) { return _mm256_sub_ps(a, b); }
inline V mul(V a, V b) { return _mm256_mul_ps(a, b); }
inline V both(float a, float b) { return _mm256_setr_ps(a, a, a, a, b, b, b, b); }
inline V all(float f) { return _mm256_set1_ps(f); }
inline V lanes(float a, float b, float c, float d) { return _mm256_setr_ps(a, b, c, d, a, b, c, d); }
template <int k>
inline V lane(V v) {
  return _mm256_permute_ps(v, _MM_SHUFFLE(k, k, k, k));
}
inline V load2(const float* a, const float* b) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(a)), _mm_loadu_ps(b), 1);
}
inline float low(V v) { return _mm_cvtss_f32(_mm256_castps256_ps128(v)); }
inline float high(V v) { return _mm_cvtss_f32(_mm256_extractf128_ps(v, 1)); }
inline V colours(V v) {
  return _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0)));
}
// (l0 + l2) + (l1 + l3) of each half, in all four lanes of the half.
inline V sum4(V v) {
  const V h = add(v, _mm256_permute_ps(v, _MM_SHUFFLE(1, 0, 3, 2)));
  return add(h, _mm256_permute_ps(h, _MM_SHUFFLE(2, 3, 0, 1)));
}
inline V withLast(V v, V f) { return _mm256_blend_ps(v, f, 0x88); }

inline V kernel(float ta, float tb) {
  const V s = both(ta, tb);
  const V a = lanes(-1.0f / 6, 3.0f / 6, -3.0f / 6, 1.0f / 6);
  const V b = lanes(3.0f / 6, -6.0f / 6, 3.0f / 6, 0.0f);
  const V c = lanes(-3.0f / 6, 0.0f, 3.0f / 6, 0.0f);
  const V d = lanes(1.0f / 6, 4.0f / 6, 1.0f / 6, 0.0f);
  return add(mul(add(mul(add(mul(a, s), b), s), c), s), d);
}
inline V kernelSlope(float ta, float tb) {
  const V s = both(ta, tb);
  const V a = lanes(-0.5f, 1.5f, -1.5f, 0.5f);
  const V b = lanes(1.0f, -2.0f, 1.0f, 0.0f);
  const V c = lanes(-0.5f, 0.0f, 0.5f, 0.0f);
  return add(mul(add(mul(a, s), b), s), c);
}

inline V weighted(const V p[4], const V w[4]) {
  return add(add(mul(w[0], p[0]), mul(w[1], p[1])), add(mul(w[2], p[2]), mul(w[3], p[3])));
}

inline void splatLanes(V v, V out[4]) {
  out[0] = lane<0>(v);
  out[1] = lane<1>(v);
  out[2] = lane<2>(v);
  out[3] = lane<3>(v);
}

const float kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};

struct Position {
  int k, l;
  float tx, ty;
  bool inside;
};

inline Position locate(const FloatImage& cache, float px, float py) {
  const float qx = px + 0.5f, qy = py + 0.5f;
  const int k = floorToInt(qx), l = floorToInt(qy);
  const bool inside = k >= 0 && l >= 0 && k + 3 < cache.width && l + 3 < cache.height;
  return Position{k, l, qx - float(k), qy - float(l), inside};
}

// The tap's four channels, or zeros when it lies outside the cache.
inline const float* tap(const FloatImage& cache, int col, int row, bool checked) {
  if (checked && (col < 0 || col >= cache.width || row < 0 || row >= cache.height)) return kZero;
  return &cache.pixels[ptrdiff_t(row) * cache.width + col].r;
}

// The four taps of column i of both pixels.
template <bool kChecked>
inline void columnTaps(const FloatImage& cache, const Position& a, const Position& b, int i, V p[4]) {
  if (!kChecked) {
    const ptrdiff_t stride = 4 * ptrdiff_t(cache.width);
    const float* pa = &cache.pixels[ptrdiff_t(a.l) * cache.width + a.k + i].r;
    const float* pb = &cache.pixels[ptrdiff_t(b.l) * cache.width + b.k + i].r;
    if (pb == pa + 4) {
      // Neighbours one tap apart (the usual case): both halves in one load.
      for (int j = 0; j < 4; ++j) p[j] = _mm256_loadu_ps(pa + j * stride);
      return;
    }
    for (int j = 0; j < 4; ++j) p[j] = load2(pa + j * stride, pb + j * stride);
    return;
  }
  for (int j = 0; j < 4; ++j)
    p[j] = load2(tap(cache, a.k + i, a.l + j, true), tap(cache, b.k + i, b.l + j, true));
}

struct Pixel2 {
  Position a, b;
  float ua, ub;  // template column centres
};

inline Pixel2 place(const MatchKernelInput& in, int j, int jb, float vi) {
  Pixel2 p;
  p.ua = float(j) + 0.5f;
  p.ub = float(jb) + 0.5f;
  p.a = locate(*in.cache, in.ox + p.ua * in.xx + vi * in.yx, in.oy + p.ua * in.xy + vi * in.yy);
  p.b = locate(*in.cache, in.ox + p.ub * in.xx + vi * in.yx, in.oy + p.ub * in.xy + vi * in.yy);
  return p;
}

template <bool kChecked>
inline V sampleValue(const FloatImage& cache, const Pixel2& p) {
  const V wx = kernel(p.a.tx, p.b.tx), wy = kernel(p.a.ty, p.b.ty);
  V bx[4], by[4], col[4], c[4];
  splatLanes(wy, by);
  for (int i = 0; i < 4; ++i) {
    columnTaps<kChecked>(cache, p.a, p.b, i, col);
    c[i] = weighted(col, by);
  }
  splatLanes(wx, bx);
  return weighted(c, bx);
}

template <bool kChecked>
inline void sampleWithSlopes(const FloatImage& cache, const Pixel2& p, V& s, V& sx, V& sy) {
  const V wx = kernel(p.a.tx, p.b.tx), wy = kernel(p.a.ty, p.b.ty);
  const V dx = kernelSlope(p.a.tx, p.b.tx), dy = kernelSlope(p.a.ty, p.b.ty);
  // Column pairs (0, 1) and (2, 3) are combined as soon as both are known,
  // the tree of weighted() kept, so that fewer sums wait in registers.
  V half[2][3];
  for (int h = 0; h < 2; ++h) {
    V col[4], c[2], e[2];
    for (int m = 0; m < 2; ++m) {
      columnTaps<kChecked>(cache, p.a, p.b, 2 * h + m, col);
      c[m] = add(add(mul(lane<0>(wy), col[0]), mul(lane<1>(wy), col[1])),
                 add(mul(lane<2>(wy), col[2]), mul(lane<3>(wy), col[3])));
      e[m] = add(add(mul(lane<0>(dy), col[0]), mul(lane<1>(dy), col[1])),
                 add(mul(lane<2>(dy), col[2]), mul(lane<3>(dy), col[3])));
    }
    const V bx0 = h == 0 ? lane<0>(wx) : lane<2>(wx), bx1 = h == 0 ? lane<1>(wx) : lane<3>(wx);
    const V bd0 = h == 0 ? lane<0>(dx) : lane<2>(dx), bd1 = h == 0 ? lane<1>(dx) : lane<3>(dx);
    half[h][0] = add(mul(bx0, c[0]), mul(bx1, c[1]));
    half[h][1] = add(mul(bd0, c[0]), mul(bd1, c[1]));
    half[h][2] = add(mul(bx0, e[0]), mul(bx1, e[1]));
  }
  s = add(half[0][0], half[1][0]);
  sx = add(half[0][1], half[1][1]);
  sy = add(half[0][2], half[1][2]);
}

constexpr float kPerCoverage = 1.0f / 255.0f;
constexpr float kOutside = 16386.0f;

struct Term {
  V term, diff, d2, a, sa;
};

inline Term pixelTerm(V z, const FloatPixel* ta, const FloatPixel* tb) {
  Term t;
  t.diff = colours(sub(z, load2(&ta->r, &tb->r)));
  t.d2 = sum4(mul(t.diff, t.diff));
  t.a = mul(both(ta->a, tb->a), all(kPerCoverage));
  t.sa = mul(lane<3>(z), all(kPerCoverage));
  t.term = mul(t.a, add(mul(t.d2, t.sa), mul(all(kOutside), sub(all(1.0f), t.sa))));
  return t;
}

// Pairs are sampled a batch at a time before their terms are formed, so
// that the long chain of each pixel's work overlaps with its neighbours'.
constexpr int kBatch = 8;

void matchErrorAndGradientPairs(const MatchKernelInput& in, MatchKernelSums& out) {
  const FloatImage& T = *in.templ;
  const V scale = lanes(in.scale[0], in.scale[1], in.scale[2], in.scale[3]);
  const V offset = lanes(in.offset[0], in.offset[1], in.offset[2], in.offset[3]);
  float sum = 0.0f;
  float ex = 0.0f, ey = 0.0f, exU = 0.0f, eyU = 0.0f, exV = 0.0f, eyV = 0.0f;
  __m128 byGain = _mm_setzero_ps(), byBias = _mm_setzero_ps();
  V zs[kBatch], sxs[kBatch], sys[kBatch];
  for (int i = 0; i < T.height; ++i) {
    const float vi = float(i) + 0.5f;
    const FloatPixel* trow = &T.at(0, i);
    float rowEx = 0.0f, rowEy = 0.0f;
    for (int j0 = 0; j0 < T.width; j0 += 2 * kBatch) {
      const int n = std::min(kBatch, (T.width - j0 + 1) / 2);
      for (int b = 0; b < n; ++b) {
        const int j = j0 + 2 * b, jb = j + 1 < T.width ? j + 1 : j;
        const Pixel2 p = place(in, j, jb, vi);
        V sv;
        if (p.a.inside && p.b.inside)
          sampleWithSlopes<false>(*in.cache, p, sv, sxs[b], sys[b]);
        else
          sampleWithSlopes<true>(*in.cache, p, sv, sxs[b], sys[b]);
        zs[b] = add(mul(sv, scale), offset);
      }
      for (int b = 0; b < n; ++b) {
        const int j = j0 + 2 * b;
        const bool pair = j + 1 < T.width;
        const float ua = float(j) + 0.5f, ub = float(pair ? j + 1 : j) + 0.5f;
        const V z = zs[b];
        const Term t = pixelTerm(z, &trow[j], &trow[pair ? j + 1 : j]);
        const V q = mul(mul(mul(mul(t.a, t.sa), all(2.0f)), t.diff), scale);
        const V qs = withLast(q, mul(mul(t.a, sub(t.d2, all(kOutside))), all(kPerCoverage)));
        const V tx = sum4(mul(qs, sxs[b])), ty = sum4(mul(qs, sys[b]));
        const V gz = mul(q, z);
        sum += low(t.term);
        rowEx += low(tx);
        rowEy += low(ty);
        exU += low(tx) * ua;
        eyU += low(ty) * ua;
        byGain = _mm_add_ps(byGain, _mm256_castps256_ps128(gz));
        byBias = _mm_add_ps(byBias, _mm256_castps256_ps128(q));
        if (pair) {
          sum += high(t.term);
          rowEx += high(tx);
          rowEy += high(ty);
          exU += high(tx) * ub;
          eyU += high(ty) * ub;
          byGain = _mm_add_ps(byGain, _mm256_extractf128_ps(gz, 1));
          byBias = _mm_add_ps(byBias, _mm256_extractf128_ps(q, 1));
        }
      }
    }
    ex += rowEx;
    ey += rowEy;
    exV += rowEx * vi;
    eyV += rowEy * vi;
  }
  out.sum = sum;
  out.ex = ex;
  out.ey = ey;
  out.exU = exU;
  out.eyU = eyU;
  out.exV = exV;
  out.eyV = eyV;
  _mm_storeu_ps(out.byGain, byGain);
  _mm_storeu_ps(out.byBias, byBias);
}

}  // namespace

#pragma GCC pop_options

namespace {

// The context's bounds test and sums, as errorAndGradient applies them.
bool placementInside(const HiResMatchContext& c, const PlacementTransform& p) {
  const FloatImage* t = c.templ;
  if (!t || !t->pixels || t->width <= 0 || t->height <= 0) return false;
  const float ox = p.x0 - c.originX, oy = p.y0 - c.originY;
  const float w = float(t->width), h = float(t->height);
  const float us[4] = {0.5f, w - 0.5f, w - 0.5f, 0.5f};
  const float vs[4] = {0.5f, 0.5f, h - 0.5f, h - 0.5f};
  for (int k = 0; k < 4; ++k)
    if (!c.valid.contains(ox + us[k] * p.xAxis.x + vs[k] * p.yAxis.x,
                          oy + us[k] * p.xAxis.y + vs[k] * p.yAxis.y))
      return false;
  return true;
}

float errorAndGradient(const HiResMatchContext& c, const PlacementTransform& p, PlacementGradient& g) {
  if (!placementInside(c, p)) return FLT_MAX;
  MatchKernelInput in;
  in.cache = &c.frameCache;
  in.templ = c.templ;
  in.ox = p.x0 - c.originX;
  in.oy = p.y0 - c.originY;
  in.xx = p.xAxis.x;
  in.xy = p.xAxis.y;
  in.yx = p.yAxis.x;
  in.yy = p.yAxis.y;
  for (int k = 0; k < 3; ++k) {
    in.scale[k] = 1.0f / p.channel[k].gain;
    in.offset[k] = -p.channel[k].bias / p.channel[k].gain;
  }
  MatchKernelSums sums;
  matchErrorAndGradientPairs(in, sums);
  const float n = c.normaliser();
  g.x0 += sums.ex * n;
  g.y0 += sums.ey * n;
  g.xAxis.x += sums.exU * n;
  g.xAxis.y += sums.eyU * n;
  g.yAxis.x += sums.exV * n;
  g.yAxis.y += sums.eyV * n;
  for (int k = 0; k < 3; ++k) {
    g.channel[k].gain -= sums.byGain[k] * n;
    g.channel[k].bias -= sums.byBias[k] * n;
  }
  return sums.sum * n;
}

class ErrorFunction : public BFGS::Function, public ImageTransformOptimizerBase::ErrorFunction {
 public:
  ErrorFunction(const OptimizerOptions& o, ImagePoint r, TemplateState* current,
                const TemplateState& previous, const HiResMatchContext* context)
      : ImageTransformOptimizerBase::ErrorFunction(o, r, current, previous), context_(context) {}
  int dimension() const override { return parameterCount(); }
  float value(const VtArray<float>& x) override {
    unpack(x);
    const float e = context_->error(placement());
    return e == FLT_MAX ? FLT_MAX : e + penalty();
  }
  float gradient(VtArray<float>& g, const VtArray<float>& x) override {
    unpack(x);
    PlacementGradient d;
    const float e = errorAndGradient(*context_, placement(), d);
    if (e == FLT_MAX) return FLT_MAX;
    chainGradient(d, g);
    return e + penalty();
  }

 private:
  const HiResMatchContext* context_;
};

// The objective times 128, as the optimiser hands it to the minimiser.
class Scaled : public BFGS::Function {
 public:
  explicit Scaled(BFGS::Function& f) : f_(f) {}
  int dimension() const override { return f_.dimension(); }
  float value(const VtArray<float>& x) override { return up(f_.value(x)); }
  float gradient(VtArray<float>& g, const VtArray<float>& x) override {
    const float e = f_.gradient(g, x);
    if (e == FLT_MAX) return FLT_MAX;
    for (int i = 0; i < g.count(); ++i) g[i] *= 128.0f;
    return up(e);
  }

 private:
  static float up(float e) { return e == FLT_MAX ? e : e * 128.0f; }
  BFGS::Function& f_;
};

TemplateState stateAt(const TrackingTemplate& t, ImagePoint centre) {
  TemplateState s;
  s.scaleX = t.scaleX;
  s.scaleY = t.scaleY;
  s.angle = t.angle;
  for (int c = 0; c < 3; ++c) {
    s.gain[c] = t.gain[c];
    s.bias[c] = t.bias[c];
  }
  s.centreX = centre.x;
  s.centreY = centre.y;
  return s;
}

}  // namespace

SearchResult optimizePlacement(TrackingTemplate& t, int mode, const PackedImage& frame, ImagePoint start,
                               const OptimizerOptions& o, ImagePoint previous) {
  const PlacementTransform p = t.placement(start, t.matcher.hotSpot);
  TemplateState current = stateAt(t, start);
  const TemplateState before = stateAt(t, previous);
  HiResMatchContext context;
  if (!context.build(frame, mode, cacheBounds(t.templateWidth(), t.templateHeight(), p), &t.matcher.cache))
    return SearchResult{start.x, start.y, FLT_MAX};
  VtDArray<float> x(VtArray<float>(o.dimension(), 0.0f));
  BFGS minimiser(x);
  ErrorFunction f(o, t.matcher.hotSpot, &current, before, &context);
  f.pack(current, x);
  Scaled scaled(f);
  const float e = minimiser.minimize(scaled);
  f.unpack(x);
  t.scaleX = current.scaleX;
  t.scaleY = current.scaleY;
  t.angle = current.angle;
  for (int c = 0; c < 3; ++c) {
    t.gain[c] = current.gain[c];
    t.bias[c] = current.bias[c];
  }
  t.scanImageStale = true;
  return SearchResult{current.centreX, current.centreY, e == FLT_MAX ? e : e / 128.0f};
}

OptimizerOptions trackOptions(const SearchRequest& r) {
  OptimizerOptions o;
  o.scale = o.rotation = o.translation = o.gains = true;
  o.scaleWeight = o.rotationWeight = float(0.005 * double(r.weight1));
  o.translationWeight = r.weight1 * r.weight2 / (r.radius * r.radius);
  o.gainWeight = o.biasWeight = float(0.01 * double(r.weight1));
  return o;
}

// The track with the refinement as it was; the coarse search is today's.
// (The set-up's template starts at scale 1 and gains 1: no penalty at the start.)
SearchResult track(TrackingTemplate& t, int mode, const PackedImage& frame, const SearchRequest& r) {
  const SearchResult coarse = t.coarseSearch(mode, frame, r);
  if (!(coarse.error < r.weight2)) return coarse;
  const OptimizerOptions options = trackOptions(r);
  SearchResult refined =
      optimizePlacement(t, mode, frame, ImagePoint{coarse.x, coarse.y}, options, ImagePoint{r.x, r.y});
  // The position refined again without the pull, as today's track does.
  if (options.translation && refined.error < r.weight2) {
    OptimizerOptions position;
    position.translation = true;
    const ImagePoint at{refined.x, refined.y};
    const SearchResult polished = optimizePlacement(t, mode, frame, at, position, at);
    if (polished.error <= refined.error) refined = polished;
  }
  return refined;
}

}  // namespace before
#endif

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

// The same track with one refinement, as before the position was refined
// again without the pull towards the prediction: the coarse search and the
// refinement under the track's options, in one run beside the whole track.
void BM_TrackOneMarkerOneRefinement(benchmark::State& state) {
  const TrackSetup s;
  TrackingTemplate t = s.grabbed;
  double worst = 0;
  const FrameShare share;
  for (auto _ : state) {
    s.reset(t);
    const SearchResult coarse = t.coarseSearch(kPreprocessNone, s.next, s.request);
    const float k = s.request.weight1, stiff = float(0.005 * double(k));
    OptimizerOptions o;
    o.scale = o.rotation = o.translation = o.gains = true;
    o.scaleWeight = o.rotationWeight = stiff;
    o.translationWeight = k * s.request.weight2 / (s.request.radius * s.request.radius);
    o.gainWeight = o.biasWeight = float(0.01 * double(k));
    const SearchResult r = t.optimizePlacement(kPreprocessNone, s.next, ImagePoint{coarse.x, coarse.y}, o,
                                               ImagePoint{s.request.x, s.request.y}, 0);
    benchmark::DoNotOptimize(r);
    worst = std::max(worst, std::hypot(r.x - s.after.x, r.y - s.after.y));
  }
  state.counters["error_px"] = worst;
  share.report(state);
}
BENCHMARK(BM_TrackOneMarkerOneRefinement)->Unit(benchmark::kMicrosecond);

#if defined(PV_BENCH_PAIRS)
// The same track with the refinement as it was; vs_new_px is how far its
// position lies from today's.
void BM_TrackOneMarkerBefore(benchmark::State& state) {
  const TrackSetup s;
  TrackingTemplate t = s.grabbed, today = s.grabbed;
  s.reset(today);
  const SearchResult now = today.track(kPreprocessNone, s.next, s.request, 0);
  double worst = 0, apart = 0;
  const FrameShare share;
  for (auto _ : state) {
    s.reset(t);
    const SearchResult r = before::track(t, kPreprocessNone, s.next, s.request);
    benchmark::DoNotOptimize(r);
    worst = std::max(worst, std::hypot(r.x - s.after.x, r.y - s.after.y));
    apart = std::max(apart, std::hypot(double(r.x) - now.x, double(r.y) - now.y));
  }
  state.counters["error_px"] = worst;
  state.counters["vs_new_px"] = apart;
  share.report(state);
}
BENCHMARK(BM_TrackOneMarkerBefore)->Unit(benchmark::kMicrosecond);

// Today's code and the kept copy timed in turns in one loop, so that both
// see the same load on a shared machine: the counters are each one's time
// per call and their ratio.
class InTurns {
 public:
  template <class Now, class Before>
  void once(Now now, Before before) {
    const Clock::time_point a = Clock::now();
    now();
    const Clock::time_point b = Clock::now();
    before();
    const Clock::time_point c = Clock::now();
    nowSeconds_ += std::chrono::duration<double>(b - a).count();
    beforeSeconds_ += std::chrono::duration<double>(c - b).count();
  }
  void report(benchmark::State& state) const {
    const double n = double(state.iterations());
    state.counters["us_now"] = nowSeconds_ / n * 1e6;
    state.counters["us_before"] = beforeSeconds_ / n * 1e6;
    state.counters["now_over_before"] = nowSeconds_ / beforeSeconds_;
  }

 private:
  using Clock = std::chrono::steady_clock;
  double nowSeconds_ = 0, beforeSeconds_ = 0;
};

// Today's track and the one with the refinement as it was, in turns.
void BM_TrackOneMarkerInTurns(benchmark::State& state) {
  const TrackSetup s;
  TrackingTemplate today = s.grabbed, then = s.grabbed;
  InTurns turns;
  for (auto _ : state)
    turns.once(
        [&] {
          s.reset(today);
          benchmark::DoNotOptimize(today.track(kPreprocessNone, s.next, s.request, 0));
        },
        [&] {
          s.reset(then);
          benchmark::DoNotOptimize(before::track(then, kPreprocessNone, s.next, s.request));
        });
  turns.report(state);
}
BENCHMARK(BM_TrackOneMarkerInTurns)->Unit(benchmark::kMicrosecond);
#endif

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

#if defined(PV_BENCH_PAIRS)
void BM_TrackRefinementOnlyBefore(benchmark::State& state) {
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
    const SearchResult r = before::optimizePlacement(
        t, kPreprocessNone, s.next, ImagePoint{coarse.x, coarse.y}, o, ImagePoint{s.request.x, s.request.y});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TrackRefinementOnlyBefore)->Unit(benchmark::kMicrosecond);
#endif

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

#if defined(PV_BENCH_PAIRS)
void BM_MatchErrorAndGradientBefore(benchmark::State& state) {
  const MatchSetup s;
  for (auto _ : state) {
    PlacementGradient g;
    const float e = before::errorAndGradient(s.context, s.placement, g);
    benchmark::DoNotOptimize(e);
    benchmark::DoNotOptimize(g);
  }
}
BENCHMARK(BM_MatchErrorAndGradientBefore)->Unit(benchmark::kMicrosecond);

// Both evaluations taken in turns in one loop, as BM_TrackOneMarkerInTurns.
void BM_MatchErrorAndGradientInTurns(benchmark::State& state) {
  const MatchSetup s;
  InTurns turns;
  for (auto _ : state) {
    PlacementGradient g, h;
    turns.once([&] { benchmark::DoNotOptimize(s.context.errorAndGradient(s.placement, g, 1.0f)); },
               [&] { benchmark::DoNotOptimize(before::errorAndGradient(s.context, s.placement, h)); });
    benchmark::DoNotOptimize(g);
    benchmark::DoNotOptimize(h);
  }
  turns.report(state);
}
BENCHMARK(BM_MatchErrorAndGradientInTurns)->Unit(benchmark::kMicrosecond);
#endif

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
