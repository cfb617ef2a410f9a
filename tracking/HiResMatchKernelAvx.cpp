// Everything above the target switch is built for the baseline processor, so
// that no inline function of a shared header is emitted with AVX encodings.
// The switch is GCC's; other compilers (and other processors) get the stubs
// at the end and the one-pixel loops.
#if defined(__GNUC__) && !defined(__clang__) && (defined(__x86_64__) || defined(__i386__))
#define PV_MATCH_KERNEL_AVX 1
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstddef>

#include "tracking/CachedHiResMatcher.h"
#include "tracking/HiResMatchKernel.h"
#include "tracking/PixelLanes.h"

bool matchKernelHasAvx() {
#if defined(PV_MATCH_KERNEL_AVX)
  return __builtin_cpu_supports("avx");
#else
  return false;
#endif
}

#if defined(PV_MATCH_KERNEL_AVX)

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

}  // namespace

// Pairs are sampled a batch at a time before their terms are formed, so
// that the long chain of each pixel's work overlaps with its neighbours'.
constexpr int kBatch = 8;

float matchErrorAvx(const MatchKernelInput& in) {
  const FloatImage& T = *in.templ;
  const V scale = lanes(in.scale[0], in.scale[1], in.scale[2], in.scale[3]);
  const V offset = lanes(in.offset[0], in.offset[1], in.offset[2], in.offset[3]);
  float sum = 0.0f;
  V z[kBatch];
  for (int i = 0; i < T.height; ++i) {
    const float vi = float(i) + 0.5f;
    const FloatPixel* trow = &T.at(0, i);
    for (int j0 = 0; j0 < T.width; j0 += 2 * kBatch) {
      const int n = std::min(kBatch, (T.width - j0 + 1) / 2);
      for (int b = 0; b < n; ++b) {
        const int j = j0 + 2 * b, jb = j + 1 < T.width ? j + 1 : j;
        const Pixel2 p = place(in, j, jb, vi);
        const V sv =
            p.a.inside && p.b.inside ? sampleValue<false>(*in.cache, p) : sampleValue<true>(*in.cache, p);
        z[b] = add(mul(sv, scale), offset);
      }
      for (int b = 0; b < n; ++b) {
        const int j = j0 + 2 * b;
        const bool pair = j + 1 < T.width;
        const Term t = pixelTerm(z[b], &trow[j], &trow[pair ? j + 1 : j]);
        sum += low(t.term);
        if (pair) sum += high(t.term);
      }
    }
  }
  return sum;
}

void matchErrorAndGradientAvx(const MatchKernelInput& in, MatchKernelSums& out) {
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

namespace {

template <bool kChecked>
inline V catmullRomSums(const FloatImage& ref, int ka, int la, int kb, int lb, const V bu[4], const V bv[4]) {
  V col[4], c[4];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j)
      col[j] = load2(tap(ref, ka + i, la + j, kChecked), tap(ref, kb + i, lb + j, kChecked));
    c[i] = weighted(col, bv);
  }
  return weighted(c, bu);
}

}  // namespace

void catmullRomPairAvx(const FloatImage& ref, float ua, float va, float ub, float vb, FloatPixel& outA,
                       FloatPixel& outB) {
  const int ka = floorToInt(ua + 0.5f), la = floorToInt(va + 0.5f);
  const int kb = floorToInt(ub + 0.5f), lb = floorToInt(vb + 0.5f);
  float wua[4], wva[4], wub[4], wvb[4];
  catmullRomWeights(ua + 0.5f - float(ka), wua);
  catmullRomWeights(va + 0.5f - float(la), wva);
  catmullRomWeights(ub + 0.5f - float(kb), wub);
  catmullRomWeights(vb + 0.5f - float(lb), wvb);
  V bu[4], bv[4];
  for (int i = 0; i < 4; ++i) {
    bu[i] = both(wua[i], wub[i]);
    bv[i] = both(wva[i], wvb[i]);
  }
  const bool inside = ka >= 0 && la >= 0 && ka + 3 < ref.width && la + 3 < ref.height && kb >= 0 && lb >= 0 &&
                      kb + 3 < ref.width && lb + 3 < ref.height;
  alignas(32) float s[8];
  _mm256_store_ps(s, inside ? catmullRomSums<false>(ref, ka, la, kb, lb, bu, bv)
                            : catmullRomSums<true>(ref, ka, la, kb, lb, bu, bv));
  outA = FloatPixel{s[0], s[1], s[2], s[3]};
  outB = FloatPixel{s[4], s[5], s[6], s[7]};
}

void warpMapRowAvx(const WarpRowMap& m, float* u, float* v, int n) {
  const V x0 = all(m.x0), y0 = all(m.y0), xx = all(m.xx), xy = all(m.xy), yx = all(m.yx), yy = all(m.yy);
  const V det = all(m.det), dy = sub(all(m.Y), y0), half = all(0.5f);
  const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m128i lo = _mm_add_epi32(_mm_set1_epi32(m.left + j), _mm256_castsi256_si128(step));
    const __m128i hi = _mm_add_epi32(_mm_set1_epi32(m.left + j), _mm256_extractf128_si256(step, 1));
    const V X = add(_mm256_cvtepi32_ps(_mm256_insertf128_si256(_mm256_castsi128_si256(lo), hi, 1)), half);
    const V dx = sub(X, x0);
    _mm256_storeu_ps(u + j, _mm256_div_ps(sub(mul(yy, dx), mul(yx, dy)), det));
    _mm256_storeu_ps(v + j, _mm256_div_ps(sub(mul(xx, dy), mul(xy, dx)), det));
  }
  for (; j < n; ++j) {
    const float X = float(m.left + j) + 0.5f;
    const float ddx = X - m.x0, ddy = m.Y - m.y0;
    u[j] = (m.yy * ddx - m.yx * ddy) / m.det;
    v[j] = (m.xx * ddy - m.xy * ddx) / m.det;
  }
}

void renderRowAvx(const FloatPixel* taps, ptrdiff_t stride, const float w[3][3], const float scale[4],
                  const float offset[4], uint32_t* out, int count) {
  const V sc = lanes(scale[0], scale[1], scale[2], scale[3]);
  const V off = lanes(offset[0], offset[1], offset[2], offset[3]);
  V wv[3][3];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) wv[j][i] = all(w[j][i]);
  const V half = all(0.5f), zero = _mm256_setzero_ps(), top = all(255.0f);
  int x = 0;
  for (; x + 2 <= count; x += 2) {
    V acc = zero;
    for (int j = 0; j < 3; ++j) {
      const float* row = &taps[ptrdiff_t(j) * stride + x].r;
      for (int i = 0; i < 3; ++i) acc = add(acc, mul(wv[j][i], _mm256_loadu_ps(row + 4 * i)));
    }
    const V f = _mm256_min_ps(_mm256_max_ps(add(add(mul(acc, sc), off), half), zero), top);
    alignas(32) int32_t c[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(c), _mm256_cvttps_epi32(f));
    out[x] = packPixel(c[0], c[1], c[2], c[3]);
    out[x + 1] = packPixel(c[4], c[5], c[6], c[7]);
  }
  for (; x < count; ++x) {
    __m128 acc = _mm_setzero_ps();
    for (int j = 0; j < 3; ++j) {
      const float* row = &taps[ptrdiff_t(j) * stride + x].r;
      for (int i = 0; i < 3; ++i)
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(w[j][i]), _mm_loadu_ps(row + 4 * i)));
    }
    const __m128 f = _mm_min_ps(
        _mm_max_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(acc, _mm_loadu_ps(scale)), _mm_loadu_ps(offset)),
                              _mm_set1_ps(0.5f)),
                   _mm_setzero_ps()),
        _mm_set1_ps(255.0f));
    alignas(16) int32_t c[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(c), _mm_cvttps_epi32(f));
    out[x] = packPixel(c[0], c[1], c[2], c[3]);
  }
}

#pragma GCC pop_options

#else

float matchErrorAvx(const MatchKernelInput&) { return 0.0f; }
void matchErrorAndGradientAvx(const MatchKernelInput&, MatchKernelSums&) {}
void catmullRomPairAvx(const FloatImage&, float, float, float, float, FloatPixel&, FloatPixel&) {}
void warpMapRowAvx(const WarpRowMap&, float*, float*, int) {}
void renderRowAvx(const FloatPixel*, ptrdiff_t, const float[3][3], const float[4], const float[4], uint32_t*,
                  int) {}

#endif
