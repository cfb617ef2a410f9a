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
#include <cstring>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "tracking/CachedHiResMatcher.h"
#include "tracking/HiResMatchKernel.h"
#include "tracking/PixelLanes.h"

void MatchTemplateTerms::assign(const FloatImage& templ) {
  width = templ.pixels ? templ.width : 0;
  height = templ.pixels ? templ.height : 0;
  stride = (ptrdiff_t(width) + 7) / 8 * 8;
  data.assign(size_t(4 * stride * height), 0.0f);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const FloatPixel& t = templ.pixels[ptrdiff_t(y) * width + x];
      const ptrdiff_t at = ptrdiff_t(y) * stride + x;
      data[size_t(at)] = t.r;
      data[size_t(stride * height + at)] = t.g;
      data[size_t(2 * stride * height + at)] = t.b;
      // As the one-pixel loop scales a coverage: times 1/255.
      data[size_t(3 * stride * height + at)] = t.a * (1.0f / 255.0f);
    }
}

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

using V = __m256;

inline V add(V a, V b) { return _mm256_add_ps(a, b); }
inline V sub(V a, V b) { return _mm256_sub_ps(a, b); }
inline V mul(V a, V b) { return _mm256_mul_ps(a, b); }
inline V all(float f) { return _mm256_set1_ps(f); }
inline V lanes(float a, float b, float c, float d) { return _mm256_setr_ps(a, b, c, d, a, b, c, d); }

const float kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// The tap's four channels, or zeros when it lies outside the image.
inline const float* tap(const FloatImage& cache, int col, int row, bool checked) {
  if (checked && (col < 0 || col >= cache.width || row < 0 || row >= cache.height)) return kZero;
  return &cache.pixels[ptrdiff_t(row) * cache.width + col].r;
}

// ---- Eight template pixels of a row side by side, one per lane ----

inline V splat(float f) { return _mm256_set1_ps(f); }

// The four cubic B-spline weights of each lane's fraction, and their
// slopes, by Horner's rule with the constants of the one-pixel loop.
inline void kernelLanes(V t, V w[4], V d[4]) {
  const float a[4] = {-1.0f / 6, 3.0f / 6, -3.0f / 6, 1.0f / 6};
  const float b[4] = {3.0f / 6, -6.0f / 6, 3.0f / 6, 0.0f};
  const float c[4] = {-3.0f / 6, 0.0f, 3.0f / 6, 0.0f};
  const float e[4] = {1.0f / 6, 4.0f / 6, 1.0f / 6, 0.0f};
  const float sa[4] = {-0.5f, 1.5f, -1.5f, 0.5f};
  const float sb[4] = {1.0f, -2.0f, 1.0f, 0.0f};
  const float sc[4] = {-0.5f, 0.0f, 0.5f, 0.0f};
#pragma GCC unroll 8
  for (int k = 0; k < 4; ++k) {
    w[k] = add(mul(add(mul(add(mul(splat(a[k]), t), splat(b[k])), t), splat(c[k])), t), splat(e[k]));
    if (d) d[k] = add(mul(add(mul(splat(sa[k]), t), splat(sb[k])), t), splat(sc[k]));
  }
}

inline V tree(const V w[4], const V p[4]) {
  return add(add(mul(w[0], p[0]), mul(w[1], p[1])), add(mul(w[2], p[2]), mul(w[3], p[3])));
}

// The kernel weights of a block's eight pixels, lane p for pixel p.
struct BlockWeights {
  alignas(32) float wx[4][8], wy[4][8], dx[4][8], dy[4][8];
};

// What the sampler gives per pixel: the sample and its x slope side by
// side (channels r, g, b, a of each), and the y slope.
struct BlockSamples {
  alignas(32) float ssx[8][8];
  alignas(16) float sy[8][4];
};

// (a in the low half, b in the high half), each in all four lanes of its half.
inline V pairOf(const float* a, const float* b) {
  return _mm256_blend_ps(_mm256_broadcast_ss(a), _mm256_broadcast_ss(b), 0xf0);
}

// One pixel's sample, all four channels at once, from its 4 x 4 taps:
// rows of four interleaved pixels from `taps`, `stride` floats apart.
// Each half of a register holds one tap column: rows are weighted and
// summed per column as the one-pixel loop does, then the columns, whose
// pairs (0, 1) and (2, 3) meet in the two halves before the last sum.
template <bool kSlopes>
__attribute__((always_inline)) inline void samplePixel(const float* taps, ptrdiff_t stride,
                                                       const BlockWeights& w, int p, BlockSamples& out) {
  V lo[4], hi[4], by[4];
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) {
    lo[j] = _mm256_loadu_ps(taps + j * stride);      // columns 0 | 1
    hi[j] = _mm256_loadu_ps(taps + j * stride + 8);  // columns 2 | 3
    by[j] = _mm256_broadcast_ss(&w.wy[j][p]);
  }
  const V c01 = tree(by, lo), c23 = tree(by, hi);
  const V P = _mm256_permute2f128_ps(c01, c23, 0x20), Q = _mm256_permute2f128_ps(c01, c23, 0x31);
  const V wx02 = pairOf(&w.wx[0][p], &w.wx[2][p]), wx13 = pairOf(&w.wx[1][p], &w.wx[3][p]);
  const V xs = add(mul(wx02, P), mul(wx13, Q));
  if (!kSlopes) {
    _mm_store_ps(out.ssx[p], _mm_add_ps(_mm256_castps256_ps128(xs), _mm256_extractf128_ps(xs, 1)));
    return;
  }
  V bdy[4];
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) bdy[j] = _mm256_broadcast_ss(&w.dy[j][p]);
  const V e01 = tree(bdy, lo), e23 = tree(bdy, hi);
  const V Pe = _mm256_permute2f128_ps(e01, e23, 0x20), Qe = _mm256_permute2f128_ps(e01, e23, 0x31);
  const V dx02 = pairOf(&w.dx[0][p], &w.dx[2][p]), dx13 = pairOf(&w.dx[1][p], &w.dx[3][p]);
  const V xsx = add(mul(dx02, P), mul(dx13, Q));
  const V xsy = add(mul(wx02, Pe), mul(wx13, Qe));
  _mm256_store_ps(out.ssx[p],
                  add(_mm256_permute2f128_ps(xs, xsx, 0x20), _mm256_permute2f128_ps(xs, xsx, 0x31)));
  _mm_store_ps(out.sy[p], _mm_add_ps(_mm256_castps256_ps128(xsy), _mm256_extractf128_ps(xsy, 1)));
}

// Where a block's lanes have their first taps, and whether all their taps
// lie inside the cache.
struct BlockPlace {
  V kf, lf;  // first tap column and row of each lane, as floats
  int n;
};

inline bool blockInside(const FloatImage& cache, const BlockPlace& b) {
  const V zero = _mm256_setzero_ps();
  const V kMax = splat(float(cache.width - 4)), lMax = splat(float(cache.height - 4));
  const V ok = _mm256_and_ps(
      _mm256_and_ps(_mm256_cmp_ps(b.kf, zero, _CMP_GE_OQ), _mm256_cmp_ps(b.kf, kMax, _CMP_LE_OQ)),
      _mm256_and_ps(_mm256_cmp_ps(b.lf, zero, _CMP_GE_OQ), _mm256_cmp_ps(b.lf, lMax, _CMP_LE_OQ)));
  const int valid = (1 << b.n) - 1;
  return (_mm256_movemask_ps(ok) & valid) == valid;
}

// A block of eight pixels of one template row on its way through the three
// phases of an evaluation: placed (taps and kernel weights), sampled, and
// turned into terms. Each phase runs over several blocks before the next
// starts: the blocks' work is independent within a phase, so the processor
// overlaps it, where one block's three phases in a row wait on each other.
struct Block {
  BlockWeights w;
  BlockSamples s;
  alignas(32) int k[8];  // first tap column and row of each lane (outside path)
  alignas(32) int l[8];
  alignas(32) int at[8];  // first tap offset of each lane (inside path)
  int i, j0, n;           // template row, first column, pixels in the block
  bool inside, lastOfRow;
};

// Blocks per turn of the phases (8 KB of them); fewer overlap less.
constexpr int kBlocksInTurn = 8;

template <bool kGradient>
inline void placeBlock(const MatchKernelInput& in, const FloatImage& cache, Block& b) {
  const V iota = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const V half = splat(0.5f), zero = _mm256_setzero_ps();
  const float vi = float(b.i) + 0.5f;
  const V uj = add(add(splat(float(b.j0)), iota), half);
  const V qx = add(add(add(splat(in.ox), mul(uj, splat(in.xx))), splat(vi * in.yx)), half);
  const V qy = add(add(add(splat(in.oy), mul(uj, splat(in.xy))), splat(vi * in.yy)), half);
  BlockPlace place;
  place.n = b.n;
  // Adding 0 turns floor's -0 into the +0 of a whole number.
  place.kf = add(_mm256_floor_ps(qx), zero);
  place.lf = add(_mm256_floor_ps(qy), zero);
  V wx[4], wy[4], dx[4], dy[4];
  kernelLanes(sub(qx, place.kf), wx, kGradient ? dx : nullptr);
  kernelLanes(sub(qy, place.lf), wy, kGradient ? dy : nullptr);
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) {
    _mm256_store_ps(b.w.wx[c], wx[c]);
    _mm256_store_ps(b.w.wy[c], wy[c]);
    if (kGradient) {
      _mm256_store_ps(b.w.dx[c], dx[c]);
      _mm256_store_ps(b.w.dy[c], dy[c]);
    }
  }
  // Offsets of the first taps, worked out as floats: exact while the cache
  // has fewer than 2^24 floats.
  b.inside = blockInside(cache, place) && cache.pixelCount() < (uint64_t(1) << 22);
  if (b.inside) {
    const V offset = add(mul(place.lf, splat(float(4 * ptrdiff_t(cache.width)))), mul(place.kf, splat(4.0f)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(b.at), _mm256_cvttps_epi32(offset));
  } else {
    _mm256_store_si256(reinterpret_cast<__m256i*>(b.k), _mm256_cvttps_epi32(place.kf));
    _mm256_store_si256(reinterpret_cast<__m256i*>(b.l), _mm256_cvttps_epi32(place.lf));
  }
}

// The samples of a block's pixels. Taps outside the cache read 0: a block
// that has any goes through a copy of each pixel's taps with those zeroed.
// Lanes past the end of the row hold zeros, whose terms are never added.
template <bool kSlopes>
inline void sampleBlock(const FloatImage& cache, Block& b) {
  const float* pixels = &cache.pixels[0].r;
  const ptrdiff_t stride = 4 * ptrdiff_t(cache.width);
  for (int p = b.n; p < 8; ++p) {
    std::memset(b.s.ssx[p], 0, sizeof b.s.ssx[p]);
    std::memset(b.s.sy[p], 0, sizeof b.s.sy[p]);
  }
  if (b.inside) {
    if (b.n == 8) {
#pragma GCC unroll 8
      for (int p = 0; p < 8; ++p) samplePixel<kSlopes>(pixels + b.at[p], stride, b.w, p, b.s);
    } else {
      for (int p = 0; p < b.n; ++p) samplePixel<kSlopes>(pixels + b.at[p], stride, b.w, p, b.s);
    }
    return;
  }
  for (int p = 0; p < b.n; ++p) {
    alignas(32) float taps[4][16];
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        const int64_t col = int64_t(b.k[p]) + i, row = int64_t(b.l[p]) + j;
        const bool inside = col >= 0 && col < cache.width && row >= 0 && row < cache.height;
        for (int c = 0; c < 4; ++c) taps[j][4 * i + c] = inside ? pixels[row * stride + 4 * col + c] : 0.0f;
      }
    samplePixel<kSlopes>(&taps[0][0], 16, b.w, p, b.s);
  }
}

// Four channel vectors (lane p for pixel p) from eight rows of four floats
// `step` floats apart.
inline void channelsOf(const float* rows, ptrdiff_t step, V out[4]) {
  V t[4];
#pragma GCC unroll 4
  for (int p = 0; p < 4; ++p)
    t[p] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(rows + p * step)),
                                _mm_load_ps(rows + (p + 4) * step), 1);
  const V u0 = _mm256_unpacklo_ps(t[0], t[1]), u1 = _mm256_unpackhi_ps(t[0], t[1]);
  const V u2 = _mm256_unpacklo_ps(t[2], t[3]), u3 = _mm256_unpackhi_ps(t[2], t[3]);
  out[0] = _mm256_shuffle_ps(u0, u2, _MM_SHUFFLE(1, 0, 1, 0));
  out[1] = _mm256_shuffle_ps(u0, u2, _MM_SHUFFLE(3, 2, 3, 2));
  out[2] = _mm256_shuffle_ps(u1, u3, _MM_SHUFFLE(1, 0, 1, 0));
  out[3] = _mm256_shuffle_ps(u1, u3, _MM_SHUFFLE(3, 2, 3, 2));
}

// Lane p of the eight vectors as one vector, for p = 0..7.
inline void transpose8(const V in[8], V out[8]) {
  V t[8], s[8];
#pragma GCC unroll 8
  for (int k = 0; k < 4; ++k) {
    t[2 * k] = _mm256_unpacklo_ps(in[2 * k], in[2 * k + 1]);
    t[2 * k + 1] = _mm256_unpackhi_ps(in[2 * k], in[2 * k + 1]);
  }
#pragma GCC unroll 8
  for (int h = 0; h < 2; ++h) {
    s[4 * h + 0] = _mm256_shuffle_ps(t[4 * h + 0], t[4 * h + 2], _MM_SHUFFLE(1, 0, 1, 0));
    s[4 * h + 1] = _mm256_shuffle_ps(t[4 * h + 0], t[4 * h + 2], _MM_SHUFFLE(3, 2, 3, 2));
    s[4 * h + 2] = _mm256_shuffle_ps(t[4 * h + 1], t[4 * h + 3], _MM_SHUFFLE(1, 0, 1, 0));
    s[4 * h + 3] = _mm256_shuffle_ps(t[4 * h + 1], t[4 * h + 3], _MM_SHUFFLE(3, 2, 3, 2));
  }
#pragma GCC unroll 8
  for (int k = 0; k < 4; ++k) {
    out[k] = _mm256_permute2f128_ps(s[k], s[k + 4], 0x20);
    out[k + 4] = _mm256_permute2f128_ps(s[k], s[k + 4], 0x31);
  }
}

// Lane p of the four vectors as one four-float vector, for p = 0..7.
inline void transpose4(const V in[4], __m128 out[8]) {
  const V t0 = _mm256_unpacklo_ps(in[0], in[1]), t1 = _mm256_unpackhi_ps(in[0], in[1]);
  const V t2 = _mm256_unpacklo_ps(in[2], in[3]), t3 = _mm256_unpackhi_ps(in[2], in[3]);
  const V s[4] = {
      _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)),
      _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2))};
#pragma GCC unroll 8
  for (int k = 0; k < 4; ++k) {
    out[k] = _mm256_castps256_ps128(s[k]);
    out[k + 4] = _mm256_extractf128_ps(s[k], 1);
  }
}

constexpr float kPerCoverage = 1.0f / 255.0f;
constexpr float kOutside = 16386.0f;

// What the sums carry from block to block: (sum, row sum of x slopes, of y
// slopes, x slopes x u, y slopes x u, three gain slopes) and the three bias
// slopes, each lane adding its pixels in order; and the sums over rows.
struct LaneSums {
  V acc;
  __m128 bias;
  float sum = 0.0f, ex = 0.0f, ey = 0.0f, exV = 0.0f, eyV = 0.0f;
};

template <bool kGradient>
inline void addTerms(const MatchKernelInput& in, const MatchTemplateTerms& T, const Block& b, LaneSums& r) {
  const V iota = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const V half = splat(0.5f), zero = _mm256_setzero_ps(), one = splat(1.0f), two = splat(2.0f);
  const V perCoverage = splat(kPerCoverage), outside = splat(kOutside);
  V s[4], sx[4], sy[4], scale[4];
  channelsOf(&b.s.ssx[0][0], 8, s);
  if (kGradient) {
    channelsOf(&b.s.ssx[0][4], 8, sx);
    channelsOf(&b.s.sy[0][0], 4, sy);
  }
  const ptrdiff_t row = ptrdiff_t(b.i) * T.stride;
  V z[4], d[3];
#pragma GCC unroll 8
  for (int c = 0; c < 4; ++c) {
    scale[c] = splat(in.scale[c]);
    z[c] = add(mul(s[c], scale[c]), splat(in.offset[c]));
  }
#pragma GCC unroll 8
  for (int c = 0; c < 3; ++c) d[c] = sub(z[c], _mm256_loadu_ps(T.plane(c) + row + b.j0));
  const V d2 = add(add(mul(d[0], d[0]), mul(d[2], d[2])), mul(d[1], d[1]));
  const V a = _mm256_loadu_ps(T.plane(3) + row + b.j0);
  const V sa = mul(z[3], perCoverage);
  const V term = mul(a, add(mul(d2, sa), mul(outside, sub(one, sa))));
  if (!kGradient) {
    alignas(32) float t[8];
    _mm256_store_ps(t, term);
    for (int p = 0; p < b.n; ++p) r.sum += t[p];
    return;
  }
  // The term's slope by a colour sample is a sa 2 diff / gain, by the
  // alpha sample a (d2 - K) / 255.
  const V uj = add(add(splat(float(b.j0)), iota), half);
  const V x = mul(mul(a, sa), two);
  V q[4];
#pragma GCC unroll 8
  for (int c = 0; c < 3; ++c) q[c] = mul(mul(x, d[c]), scale[c]);
  q[3] = zero;
  const V qa = mul(mul(a, sub(d2, outside)), perCoverage);
  const V tx = add(add(mul(q[0], sx[0]), mul(q[2], sx[2])), add(mul(q[1], sx[1]), mul(qa, sx[3])));
  const V ty = add(add(mul(q[0], sy[0]), mul(q[2], sy[2])), add(mul(q[1], sy[1]), mul(qa, sy[3])));
  const V lanes[8] = {term,           tx, ty, mul(tx, uj), mul(ty, uj), mul(q[0], z[0]), mul(q[1], z[1]),
                      mul(q[2], z[2])};
  V pixel[8];
  transpose8(lanes, pixel);
  __m128 biasOf[8];
  transpose4(q, biasOf);
  if (b.n == 8) {
#pragma GCC unroll 8
    for (int p = 0; p < 8; ++p) {
      r.acc = add(r.acc, pixel[p]);
      r.bias = _mm_add_ps(r.bias, biasOf[p]);
    }
  } else {
    for (int p = 0; p < b.n; ++p) {
      r.acc = add(r.acc, pixel[p]);
      r.bias = _mm_add_ps(r.bias, biasOf[p]);
    }
  }
  if (!b.lastOfRow) return;
  const float vi = float(b.i) + 0.5f;
  alignas(32) float l[8];
  _mm256_store_ps(l, r.acc);
  r.ex += l[1];
  r.ey += l[2];
  r.exV += l[1] * vi;
  r.eyV += l[2] * vi;
  r.acc = _mm256_blend_ps(r.acc, zero, 0x06);
}

template <bool kGradient>
void matchLanes(const MatchKernelInput& in, const MatchTemplateTerms& T, MatchKernelSums& out) {
  LaneSums r;
  r.acc = _mm256_setzero_ps();
  r.bias = _mm_setzero_ps();
  Block blocks[kBlocksInTurn];
  int i = 0, j0 = 0;
  while (i < T.height) {
    int m = 0;
    for (; m < kBlocksInTurn && i < T.height; ++m) {
      Block& b = blocks[m];
      b.i = i;
      b.j0 = j0;
      b.n = std::min(8, T.width - j0);  // j0 < width, or 0 for an empty row
      j0 += 8;
      b.lastOfRow = j0 >= T.width;
      if (b.lastOfRow) {
        j0 = 0;
        ++i;
      }
      placeBlock<kGradient>(in, *in.cache, b);
    }
    for (int k = 0; k < m; ++k) sampleBlock<kGradient>(*in.cache, blocks[k]);
    for (int k = 0; k < m; ++k) addTerms<kGradient>(in, T, blocks[k], r);
  }
  if (!kGradient) {
    out.sum = r.sum;
    return;
  }
  alignas(32) float l[8], g[4];
  _mm256_store_ps(l, r.acc);
  _mm_store_ps(g, r.bias);
  out.sum = l[0];
  out.ex = r.ex;
  out.ey = r.ey;
  out.exU = l[3];
  out.eyU = l[4];
  out.exV = r.exV;
  out.eyV = r.eyV;
#pragma GCC unroll 8
  for (int c = 0; c < 3; ++c) {
    out.byGain[c] = l[5 + c];
    out.byBias[c] = g[c];
  }
  out.byGain[3] = out.byBias[3] = 0.0f;
}

}  // namespace

float matchErrorLanes(const MatchKernelInput& in, const MatchTemplateTerms& templ) {
  MatchKernelSums out;
  matchLanes<false>(in, templ, out);
  return out.sum;
}

void matchErrorAndGradientLanes(const MatchKernelInput& in, const MatchTemplateTerms& templ,
                                MatchKernelSums& out) {
  matchLanes<true>(in, templ, out);
}

float matchErrorAvx(const MatchKernelInput& in) {
  MatchTemplateTerms templ;
  templ.assign(*in.templ);
  return matchErrorLanes(in, templ);
}

void matchErrorAndGradientAvx(const MatchKernelInput& in, MatchKernelSums& out) {
  MatchTemplateTerms templ;
  templ.assign(*in.templ);
  matchErrorAndGradientLanes(in, templ, out);
}

namespace {

// Four pixels' channels (0..255 already, two pixels in each of a and b) as
// words in packPixel's byte order: packing them to bytes saturates nothing.
inline __m128i pixelWords(__m256i a, __m256i b) {
  const __m128i toPixelOrder = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  const __m128i first = _mm_packs_epi32(_mm256_castsi256_si128(a), _mm256_extractf128_si256(a, 1));
  const __m128i second = _mm_packs_epi32(_mm256_castsi256_si128(b), _mm256_extractf128_si256(b, 1));
  return _mm_shuffle_epi8(_mm_packus_epi16(first, second), toPixelOrder);
}

// One pixel's weighted sum of 4 x 4 taps (rows of four interleaved pixels
// `stride` floats apart), all channels at once, as samplePixel forms it:
// each column weighted by the row weights, then the columns. Weight i of
// each kind lies i x step floats on.
inline __m128 weightedTaps(const float* taps, ptrdiff_t stride, const float* rowWeight,
                           const float* columnWeight, ptrdiff_t step) {
  V lo[4], hi[4], by[4];
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) {
    lo[j] = _mm256_loadu_ps(taps + j * stride);
    hi[j] = _mm256_loadu_ps(taps + j * stride + 8);
    by[j] = _mm256_broadcast_ss(rowWeight + j * step);
  }
  const V c01 = tree(by, lo), c23 = tree(by, hi);
  const V P = _mm256_permute2f128_ps(c01, c23, 0x20), Q = _mm256_permute2f128_ps(c01, c23, 0x31);
  const V xs = add(mul(pairOf(columnWeight, columnWeight + 2 * step), P),
                   mul(pairOf(columnWeight + step, columnWeight + 3 * step), Q));
  return _mm_add_ps(_mm256_castps256_ps128(xs), _mm256_extractf128_ps(xs, 1));
}

// The Catmull-Rom weights of eight fractions, lane for lane as
// catmullRomWeights forms them.
inline void catmullRomLanes(V t, float w[4][8]) {
  const V t2 = mul(t, t), t3 = mul(t2, t), u = sub(all(1.0f), t);
  _mm256_store_ps(w[0], mul(mul(mul(all(-0.5f), t), u), u));
  _mm256_store_ps(w[1], add(sub(mul(all(1.5f), t3), mul(all(2.5f), t2)), all(1.0f)));
  _mm256_store_ps(w[2], add(add(mul(all(-1.5f), t3), mul(all(2.0f), t2)), mul(all(0.5f), t)));
  _mm256_store_ps(w[3], mul(mul(all(-0.5f), t2), u));
}

// Where the taps of eight template points start (floor of the point + 0.5,
// as floorToInt takes it for the points inside the template) and the
// weights of their fractions.
struct WarpLanes {
  alignas(32) float wu[4][8];
  alignas(32) float wv[4][8];
  alignas(32) int32_t k[8];
  alignas(32) int32_t l[8];
  alignas(32) int32_t in[8];  // all ones where the point lies inside the template
  // Every point inside has all its taps inside the image; points outside
  // have k = l = 0, whose taps are inside too.
  bool interior;
};

inline void warpLanes(V u, V v, float fw, float fh, int width, int height, WarpLanes& out) {
  const V zero = _mm256_setzero_ps(), half = all(0.5f);
  // Ordered comparisons: a NaN point lies outside.
  const V in =
      _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(u, zero, _CMP_GE_OQ), _mm256_cmp_ps(u, all(fw), _CMP_LT_OQ)),
                    _mm256_and_ps(_mm256_cmp_ps(v, zero, _CMP_GE_OQ), _mm256_cmp_ps(v, all(fh), _CMP_LT_OQ)));
  _mm256_store_ps(reinterpret_cast<float*>(out.in), in);
  // Inside points are not negative, where truncation is the floor; the
  // lanes of points outside are not used.
  const V hu = add(_mm256_and_ps(u, in), half), hv = add(_mm256_and_ps(v, in), half);
  const __m256i k = _mm256_cvttps_epi32(hu), l = _mm256_cvttps_epi32(hv);
  _mm256_store_si256(reinterpret_cast<__m256i*>(out.k), k);
  _mm256_store_si256(reinterpret_cast<__m256i*>(out.l), l);
  catmullRomLanes(sub(hu, _mm256_cvtepi32_ps(k)), out.wu);
  catmullRomLanes(sub(hv, _mm256_cvtepi32_ps(l)), out.wv);
  // k + 3 < width holds where the truncation of hu lies below width - 3.
  const V inner = _mm256_and_ps(_mm256_cmp_ps(hu, all(float(width - 3)), _CMP_LT_OQ),
                                _mm256_cmp_ps(hv, all(float(height - 3)), _CMP_LT_OQ));
  out.interior = _mm256_movemask_ps(_mm256_or_ps(
                     inner, _mm256_xor_ps(in, _mm256_castsi256_ps(_mm256_set1_epi32(-1))))) == 0xff;
}

// The Catmull-Rom sample of lane p, an inside point, all four channels.
inline __m128 catmullRomLane(const FloatImage& ref, const WarpLanes& w, int p) {
  const int k = w.k[p], l = w.l[p];
  if (k + 3 < ref.width && l + 3 < ref.height)
    return weightedTaps(&ref.at(k, l).r, 4 * ptrdiff_t(ref.width), &w.wv[0][p], &w.wu[0][p], 8);
  // Taps outside the image read 0.
  alignas(32) float taps[4][16];
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const float* t = tap(ref, k + i, l + j, true);
      for (int c = 0; c < 4; ++c) taps[j][4 * i + c] = t[c];
    }
  return weightedTaps(&taps[0][0], 16, &w.wv[0][p], &w.wu[0][p], 8);
}

}  // namespace

void warpRowAvx(const FloatImage& ref, const float* u, const float* v, int n, const float gain[4],
                const float bias[4], uint32_t* out) {
  const float fw = float(ref.width - 4), fh = float(ref.height - 4);
  const V g = lanes(gain[0], gain[1], gain[2], gain[3]), b = lanes(bias[0], bias[1], bias[2], bias[3]);
  const V half = all(0.5f), zero = _mm256_setzero_ps(), top = all(255.0f);
  // packFloatChannel of each channel through the colour model: NaN and
  // values below 1 after adding 0.5 give 0 (max keeps its second operand
  // for NaN), 255 and above 255.
  auto clamped = [&](V x) { return _mm256_min_ps(_mm256_max_ps(add(add(mul(x, g), b), half), zero), top); };
  // Four samples packed, those of points outside the template made 0.
  auto packed = [&](const __m128* s, const int32_t* in) {
    const V s01 = _mm256_insertf128_ps(_mm256_castps128_ps256(s[0]), s[1], 1);
    const V s23 = _mm256_insertf128_ps(_mm256_castps128_ps256(s[2]), s[3], 1);
    const __m128i bytes = pixelWords(_mm256_cvttps_epi32(clamped(s01)), _mm256_cvttps_epi32(clamped(s23)));
    return _mm_and_si128(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(in)));
  };
  // The lanes of up to kBlocks blocks are made before any is sampled, so
  // that the sampling reads weights long since stored.
  constexpr int kBlocks = 8;
  WarpLanes lanesOf[kBlocks];
  for (int c0 = 0; c0 < n; c0 += 8 * kBlocks) {
    const int blocks = std::min(kBlocks, (n - c0 + 7) / 8);
    for (int k = 0; k < blocks; ++k) {
      const int j0 = c0 + 8 * k, m = std::min(8, n - j0);
      if (m == 8) {
        warpLanes(_mm256_loadu_ps(u + j0), _mm256_loadu_ps(v + j0), fw, fh, ref.width, ref.height,
                  lanesOf[k]);
        continue;
      }
      // The lanes past the row hold the point (0, 0), which is sampled and
      // never stored.
      alignas(32) float pu[8] = {}, pv[8] = {};
      for (int p = 0; p < m; ++p) {
        pu[p] = u[j0 + p];
        pv[p] = v[j0 + p];
      }
      warpLanes(_mm256_load_ps(pu), _mm256_load_ps(pv), fw, fh, ref.width, ref.height, lanesOf[k]);
    }
    for (int k = 0; k < blocks; ++k) {
      const WarpLanes& w = lanesOf[k];
      const int j0 = c0 + 8 * k, m = std::min(8, n - j0);
      // A block whose taps all lie inside is sampled without a branch; the
      // samples of its points outside are then masked away.
      __m128 s[8];
      if (w.interior) {
        const ptrdiff_t stride = 4 * ptrdiff_t(ref.width);
#pragma GCC unroll 8
        for (int p = 0; p < 8; ++p)
          s[p] = weightedTaps(&ref.at(w.k[p], w.l[p]).r, stride, &w.wv[0][p], &w.wu[0][p], 8);
      } else {
        for (int p = 0; p < 8; ++p) s[p] = w.in[p] ? catmullRomLane(ref, w, p) : _mm_setzero_ps();
      }
      const __m128i lo = packed(s, w.in), hi = packed(s + 4, w.in + 4);
      if (m == 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j0), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j0 + 4), hi);
        continue;
      }
      alignas(16) uint32_t words[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(words), lo);
      _mm_store_si128(reinterpret_cast<__m128i*>(words + 4), hi);
      for (int p = 0; p < m; ++p) out[j0 + p] = words[p];
    }
  }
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
  auto clamped = [&](V acc) {
    return _mm256_min_ps(_mm256_max_ps(add(add(mul(acc, sc), off), half), zero), top);
  };
  int x = 0;
  // Four pixels at a time, as two independent pairs that share the packing.
  for (; x + 4 <= count; x += 4) {
    V a = zero, b = zero;
#pragma GCC unroll 3
    for (int j = 0; j < 3; ++j) {
      const float* row = &taps[ptrdiff_t(j) * stride + x].r;
#pragma GCC unroll 3
      for (int i = 0; i < 3; ++i) {
        a = add(a, mul(wv[j][i], _mm256_loadu_ps(row + 4 * i)));
        b = add(b, mul(wv[j][i], _mm256_loadu_ps(row + 8 + 4 * i)));
      }
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     pixelWords(_mm256_cvttps_epi32(clamped(a)), _mm256_cvttps_epi32(clamped(b))));
  }
  for (; x + 2 <= count; x += 2) {
    V acc = zero;
    for (int j = 0; j < 3; ++j) {
      const float* row = &taps[ptrdiff_t(j) * stride + x].r;
      for (int i = 0; i < 3; ++i) acc = add(acc, mul(wv[j][i], _mm256_loadu_ps(row + 4 * i)));
    }
    const __m256i c = _mm256_cvttps_epi32(clamped(acc));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), pixelWords(c, c));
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

float matchErrorLanes(const MatchKernelInput&, const MatchTemplateTerms&) { return 0.0f; }
void matchErrorAndGradientLanes(const MatchKernelInput&, const MatchTemplateTerms&, MatchKernelSums&) {}
float matchErrorAvx(const MatchKernelInput&) { return 0.0f; }
void matchErrorAndGradientAvx(const MatchKernelInput&, MatchKernelSums&) {}
void warpRowAvx(const FloatImage&, const float*, const float*, int, const float[4], const float[4],
                uint32_t*) {}
void warpMapRowAvx(const WarpRowMap&, float*, float*, int) {}
void renderRowAvx(const FloatPixel*, ptrdiff_t, const float[3][3], const float[4], const float[4], uint32_t*,
                  int) {}

#endif
