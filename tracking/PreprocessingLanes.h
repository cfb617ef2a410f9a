// The extraction loops of PreprocessingMode.cpp, many pixels side by side.
// That file includes this one twice, each time inside its own namespace: once
// for the baseline processor (SSE2, four 32-bit lanes) and once under GCC's
// AVX2 target with PV_LANES_AVX2 set (eight lanes), so that one text gives
// both loops and no function of either is emitted for the other processor.
// Hence no include guard.
//
// Every lane does the scalar rule's operations in the scalar rule's order,
// so the pixels come out with the same bits on either processor.

#if defined(PV_LANES_AVX2)
// One pixel's four floats, past the caches or into them.
template <bool stream>
inline void store(FloatPixel* out, __m128 v) {
  if (stream)
    _mm_stream_ps(&out->r, v);
  else
    _mm_storeu_ps(&out->r, v);
}

// Eight floats or ints, or sixteen 16-bit ints.
struct Lanes {
  using F = __m256;
  using I = __m256i;
  static const int kWidth = 8;

  static F load(const float* p) { return _mm256_loadu_ps(p); }
  static I loadWords(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static I load16(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void store16(int16_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static F splat(float f) { return _mm256_set1_ps(f); }
  static I splat32(int v) { return _mm256_set1_epi32(v); }
  static I splat16(int v) { return _mm256_set1_epi16(int16_t(v)); }
  static F toFloat(I v) { return _mm256_cvtepi32_ps(v); }
  static I truncate(F v) { return _mm256_cvttps_epi32(v); }
  template <int n>
  static I shiftRight32(I v) {
    return _mm256_srli_epi32(v, n);
  }
  template <int n>
  static I shiftRight16(I v) {
    return _mm256_srli_epi16(v, n);
  }
  static I andBits(I a, I b) { return _mm256_and_si256(a, b); }
  static F andBits(F a, F b) { return _mm256_and_ps(a, b); }
  static F exclusiveOr(F a, F b) { return _mm256_xor_ps(a, b); }
  static F add(F a, F b) { return _mm256_add_ps(a, b); }
  static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
  static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
  static F div(F a, F b) { return _mm256_div_ps(a, b); }
  static F max(F a, F b) { return _mm256_max_ps(a, b); }
  static F min(F a, F b) { return _mm256_min_ps(a, b); }
  static F equal(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
  static F less(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
  static F lessEqual(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
  // a where the mask is set, b elsewhere.
  static F select(F mask, F a, F b) { return _mm256_blendv_ps(b, a, mask); }
  static I add16(I a, I b) { return _mm256_add_epi16(a, b); }
  static I sub16(I a, I b) { return _mm256_sub_epi16(a, b); }
  static I mulHigh16(I a, I b) { return _mm256_mulhi_epu16(a, b); }
  static I max16(I a, I b) { return _mm256_max_epi16(a, b); }
  static I min16(I a, I b) { return _mm256_min_epi16(a, b); }
  // Sixteen 16-bit lanes in order from two sets of eight 32-bit lanes in 0..32767.
  static I narrow(I lo, I hi) { return _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8); }
  // The sixteen 16-bit lanes (non-negative) as two sets of eight floats, in order.
  static void widen(I v, F& lo, F& hi) {
    lo = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(v)));
    hi = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(v, 1)));
  }
  // Pixels k and k + 4 of the block in the two halves of q[k].
  // Pixels k and k + 4 of the block from the two halves of qk.
  template <bool stream>
  static void storeQuads(FloatPixel* out, F q0, F q1, F q2, F q3) {
    store<stream>(out, _mm256_castps256_ps128(q0));
    store<stream>(out + 1, _mm256_castps256_ps128(q1));
    store<stream>(out + 2, _mm256_castps256_ps128(q2));
    store<stream>(out + 3, _mm256_castps256_ps128(q3));
    store<stream>(out + 4, _mm256_extractf128_ps(q0, 1));
    store<stream>(out + 5, _mm256_extractf128_ps(q1, 1));
    store<stream>(out + 6, _mm256_extractf128_ps(q2, 1));
    store<stream>(out + 7, _mm256_extractf128_ps(q3, 1));
  }
};
#else
template <bool stream>
inline void store(FloatPixel* out, __m128 v) {
  if (stream)
    _mm_stream_ps(&out->r, v);
  else
    _mm_storeu_ps(&out->r, v);
}

// Four floats or ints, or eight 16-bit ints; SSE2 only.
struct Lanes {
  using F = __m128;
  using I = __m128i;
  static const int kWidth = 4;

  static F load(const float* p) { return _mm_loadu_ps(p); }
  static I loadWords(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static I load16(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void store16(int16_t* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static F splat(float f) { return _mm_set1_ps(f); }
  static I splat32(int v) { return _mm_set1_epi32(v); }
  static I splat16(int v) { return _mm_set1_epi16(int16_t(v)); }
  static F toFloat(I v) { return _mm_cvtepi32_ps(v); }
  static I truncate(F v) { return _mm_cvttps_epi32(v); }
  template <int n>
  static I shiftRight32(I v) {
    return _mm_srli_epi32(v, n);
  }
  template <int n>
  static I shiftRight16(I v) {
    return _mm_srli_epi16(v, n);
  }
  static I andBits(I a, I b) { return _mm_and_si128(a, b); }
  static F andBits(F a, F b) { return _mm_and_ps(a, b); }
  static F exclusiveOr(F a, F b) { return _mm_xor_ps(a, b); }
  static F add(F a, F b) { return _mm_add_ps(a, b); }
  static F sub(F a, F b) { return _mm_sub_ps(a, b); }
  static F mul(F a, F b) { return _mm_mul_ps(a, b); }
  static F div(F a, F b) { return _mm_div_ps(a, b); }
  static F max(F a, F b) { return _mm_max_ps(a, b); }
  static F min(F a, F b) { return _mm_min_ps(a, b); }
  static F equal(F a, F b) { return _mm_cmpeq_ps(a, b); }
  static F less(F a, F b) { return _mm_cmplt_ps(a, b); }
  static F lessEqual(F a, F b) { return _mm_cmple_ps(a, b); }
  static F select(F mask, F a, F b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
  static I add16(I a, I b) { return _mm_add_epi16(a, b); }
  static I sub16(I a, I b) { return _mm_sub_epi16(a, b); }
  static I mulHigh16(I a, I b) { return _mm_mulhi_epu16(a, b); }
  static I max16(I a, I b) { return _mm_max_epi16(a, b); }
  static I min16(I a, I b) { return _mm_min_epi16(a, b); }
  static I narrow(I lo, I hi) { return _mm_packs_epi32(lo, hi); }
  static void widen(I v, F& lo, F& hi) {
    const __m128i zero = _mm_setzero_si128();
    lo = _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, zero));
    hi = _mm_cvtepi32_ps(_mm_unpackhi_epi16(v, zero));
  }
  template <bool stream>
  static void storeQuads(FloatPixel* out, F q0, F q1, F q2, F q3) {
    store<stream>(out, q0);
    store<stream>(out + 1, q1);
    store<stream>(out + 2, q2);
    store<stream>(out + 3, q3);
  }
};
#endif

using F = Lanes::F;
using I = Lanes::I;
const int kLanes = Lanes::kWidth;

// The channel planes of one block of pixels, as floats.
struct Planes {
  F r, g, b, a;
};

// Writes a block of kLanes pixels from its planes.
template <bool stream>
inline void storePlanes(FloatPixel* out, const Planes& p) {
#if defined(PV_LANES_AVX2)
  const F rgLo = _mm256_unpacklo_ps(p.r, p.g), rgHi = _mm256_unpackhi_ps(p.r, p.g);
  const F baLo = _mm256_unpacklo_ps(p.b, p.a), baHi = _mm256_unpackhi_ps(p.b, p.a);
  Lanes::storeQuads<stream>(out, _mm256_shuffle_ps(rgLo, baLo, _MM_SHUFFLE(1, 0, 1, 0)),
                            _mm256_shuffle_ps(rgLo, baLo, _MM_SHUFFLE(3, 2, 3, 2)),
                            _mm256_shuffle_ps(rgHi, baHi, _MM_SHUFFLE(1, 0, 1, 0)),
                            _mm256_shuffle_ps(rgHi, baHi, _MM_SHUFFLE(3, 2, 3, 2)));
#else
  const F rgLo = _mm_unpacklo_ps(p.r, p.g), rgHi = _mm_unpackhi_ps(p.r, p.g);
  const F baLo = _mm_unpacklo_ps(p.b, p.a), baHi = _mm_unpackhi_ps(p.b, p.a);
  Lanes::storeQuads<stream>(out, _mm_movelh_ps(rgLo, baLo), _mm_movehl_ps(baLo, rgLo),
                            _mm_movelh_ps(rgHi, baHi), _mm_movehl_ps(baHi, rgHi));
#endif
}

// Mode none: kLanes words, each straight into its pixel's four floats (the
// bytes of a word lie alpha first in memory, so they are turned round).
template <bool stream>
inline void storeWordsAsPixels(const uint32_t* in, FloatPixel* out) {
#if defined(PV_LANES_AVX2)
  // Each 128-bit half of a register takes one pixel's bytes as 32-bit lanes.
  const __m256i first = _mm256_setr_epi8(3, -1, -1, -1, 2, -1, -1, -1, 1, -1, -1, -1, 0, -1, -1, -1, 7, -1,
                                         -1, -1, 6, -1, -1, -1, 5, -1, -1, -1, 4, -1, -1, -1);
  const __m256i second = _mm256_setr_epi8(11, -1, -1, -1, 10, -1, -1, -1, 9, -1, -1, -1, 8, -1, -1, -1, 15,
                                          -1, -1, -1, 14, -1, -1, -1, 13, -1, -1, -1, 12, -1, -1, -1);
  for (int c = 0; c < kLanes; c += 4) {
    const __m256i words =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c)));
    const F a = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(words, first));
    const F b = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(words, second));
    store<stream>(out + c, _mm256_castps256_ps128(a));
    store<stream>(out + c + 1, _mm256_extractf128_ps(a, 1));
    store<stream>(out + c + 2, _mm256_castps256_ps128(b));
    store<stream>(out + c + 3, _mm256_extractf128_ps(b, 1));
  }
#else
  const __m128i zero = _mm_setzero_si128();
  const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i lo = _mm_unpacklo_epi8(words, zero), hi = _mm_unpackhi_epi8(words, zero);
  auto turned = [](__m128i lanes) {
    return _mm_cvtepi32_ps(_mm_shuffle_epi32(lanes, _MM_SHUFFLE(0, 1, 2, 3)));
  };
  store<stream>(out, turned(_mm_unpacklo_epi16(lo, zero)));
  store<stream>(out + 1, turned(_mm_unpackhi_epi16(lo, zero)));
  store<stream>(out + 2, turned(_mm_unpacklo_epi16(hi, zero)));
  store<stream>(out + 3, turned(_mm_unpackhi_epi16(hi, zero)));
#endif
}

// The four channels of kLanes words, as floats.
inline Planes wordPlanes(const uint32_t* in) {
  const I w = Lanes::loadWords(in), byte = Lanes::splat32(0xff);
  return Planes{Lanes::toFloat(Lanes::shiftRight32<24>(w)),
                Lanes::toFloat(Lanes::andBits(Lanes::shiftRight32<16>(w), byte)),
                Lanes::toFloat(Lanes::andBits(Lanes::shiftRight32<8>(w), byte)),
                Lanes::toFloat(Lanes::andBits(w, byte))};
}

// floor(x + 0.5) of non-negative x as the exact sum would give it (the
// scalar rule adds in double precision): the whole part, plus one where the
// fraction, which the subtraction gives exactly, reaches one half.
inline F roundHalfUp(F x) {
  const F whole = Lanes::toFloat(Lanes::truncate(x));
  const F up = Lanes::andBits(Lanes::lessEqual(Lanes::splat(0.5f), Lanes::sub(x, whole)), Lanes::splat(1.0f));
  return Lanes::add(whole, up);
}

// The hue of each colour at full saturation and value: VtRGBToHSV's hue
// (hueOf), then VtHSVToRGB with saturation and value 1 (hueColour), where
// m = 0 and v - m = 1, so each sector's rising channel is 6 (h - start) and
// its falling one 1 minus that.
inline F hueOf(const Planes& c) {
  const F k255 = Lanes::splat(255.0f), zero = Lanes::splat(0.0f), one = Lanes::splat(1.0f);
  const F r = Lanes::div(c.r, k255), g = Lanes::div(c.g, k255), b = Lanes::div(c.b, k255);
  const F v = Lanes::max(Lanes::max(r, g), b), lo = Lanes::min(Lanes::min(r, g), b);
  const F d = Lanes::sub(v, lo);
  const F isR = Lanes::equal(r, v), isG = Lanes::equal(g, v), grey = Lanes::equal(d, zero);
  const F num = Lanes::select(isR, Lanes::sub(g, b), Lanes::select(isG, Lanes::sub(b, r), Lanes::sub(r, g)));
  const F q = Lanes::div(num, Lanes::select(grey, one, d));
  F h = Lanes::select(isR, q, Lanes::add(Lanes::select(isG, Lanes::splat(2.0f), Lanes::splat(4.0f)), q));
  h = Lanes::div(h, Lanes::splat(6.0f));
  h = Lanes::select(Lanes::less(h, zero), Lanes::add(h, one), h);
  return Lanes::select(grey, zero, h);
}

// VtHSVToRGB of each hue at saturation and value 1.
inline Planes hueColour(F h) {
  const F k255 = Lanes::splat(255.0f), zero = Lanes::splat(0.0f), one = Lanes::splat(1.0f);
  // VtHSVToRGB's sectors: h <= 1/6, 1/3, 1/2, 2/3, 5/6 and 1 (h never
  // exceeds 1 here, so the rule's black beyond it cannot arise).
  const F s1 = Lanes::lessEqual(h, Lanes::splat(1.0f / 6.0f)),
          s2 = Lanes::lessEqual(h, Lanes::splat(1.0f / 3.0f));
  const F s3 = Lanes::lessEqual(h, Lanes::splat(0.5f)), s4 = Lanes::lessEqual(h, Lanes::splat(2.0f / 3.0f));
  const F s5 = Lanes::lessEqual(h, Lanes::splat(5.0f / 6.0f));
#if defined(PV_LANES_AVX2)
  // The sector's number k is the count of masks that fail: the masks (-1
  // where they hold) sum to k - 5, whose low three bits pick the entries of
  // eight-lane tables (sector k = 0..5 at places 3, 4, 5, 6, 7 and 0).
  const __m256i place =
      _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_castps_si256(s1), _mm256_castps_si256(s2)),
                                        _mm256_add_epi32(_mm256_castps_si256(s3), _mm256_castps_si256(s4))),
                       _mm256_castps_si256(s5));
  auto bySector = [&](float k0, float k1, float k2, float k3, float k4, float k5) {
    return _mm256_permutevar8x32_ps(_mm256_setr_ps(k5, k5, k5, k0, k1, k2, k3, k4), place);
  };
  auto varyingIn = [&](int k0, int k1, int k2, int k3, int k4, int k5) {
    return _mm256_castsi256_ps(
        _mm256_permutevar8x32_epi32(_mm256_setr_epi32(-k5, -k5, -k5, -k0, -k1, -k2, -k3, -k4), place));
  };
  const F start = bySector(0.0f, 1.0f / 6.0f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 5.0f / 6.0f);
  // In each sector one channel is 1, one 0, and one varies: 6 (h - start)
  // rising in sectors 0, 2 and 4, falling as 1 + (-1) times that, which is 1
  // minus it, in the others. Clamped, times 255 and rounded as the rule does
  // each channel; 1 and 0 give 255 and 0.
  const F up = Lanes::mul(Lanes::splat(6.0f), Lanes::sub(h, start));
  const F varying = Lanes::add(bySector(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f),
                               Lanes::mul(bySector(1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f), up));
  const F x = roundHalfUp(Lanes::mul(Lanes::min(Lanes::max(varying, zero), one), k255));
  // Sectors 0..5: red 1, x, 0, 0, x, 1; green x, 1, 1, x, 0, 0; blue 0, 0, x, 1, 1, x.
  const F red = _mm256_or_ps(bySector(255.0f, 0.0f, 0.0f, 0.0f, 0.0f, 255.0f),
                             _mm256_and_ps(varyingIn(0, 1, 0, 0, 1, 0), x));
  const F green = _mm256_or_ps(bySector(0.0f, 255.0f, 255.0f, 0.0f, 0.0f, 0.0f),
                               _mm256_and_ps(varyingIn(1, 0, 0, 1, 0, 0), x));
  const F blue = _mm256_or_ps(bySector(0.0f, 0.0f, 0.0f, 255.0f, 255.0f, 0.0f),
                              _mm256_and_ps(varyingIn(0, 0, 1, 0, 0, 1), x));
#else
  F start = Lanes::select(s5, Lanes::splat(2.0f / 3.0f), Lanes::splat(5.0f / 6.0f));
  start = Lanes::select(s4, Lanes::splat(0.5f), start);
  start = Lanes::select(s3, Lanes::splat(1.0f / 3.0f), start);
  start = Lanes::select(s2, Lanes::splat(1.0f / 6.0f), start);
  start = Lanes::select(s1, zero, start);
  // In each sector one channel is 1, one 0, and one varies: 6 (h - start)
  // rising in sectors 0, 2 and 4 (where an odd number of the masks hold),
  // 1 minus that falling in the others. Clamped, times 255 and rounded as
  // the rule does each channel; 1 and 0 give 255 and 0.
  const F up = Lanes::mul(Lanes::splat(6.0f), Lanes::sub(h, start));
  const F rising =
      Lanes::exclusiveOr(Lanes::exclusiveOr(Lanes::exclusiveOr(s1, s2), Lanes::exclusiveOr(s3, s4)), s5);
  const F varying = Lanes::select(rising, up, Lanes::sub(one, up));
  const F x = roundHalfUp(Lanes::mul(Lanes::min(Lanes::max(varying, zero), one), k255));
  // Sectors 0..5: red 1, x, 0, 0, x, 1; green x, 1, 1, x, 0, 0; blue 0, 0, x, 1, 1, x.
  const F red =
      Lanes::select(s1, k255, Lanes::select(s2, x, Lanes::select(s4, zero, Lanes::select(s5, x, k255))));
  const F green = Lanes::select(s1, x, Lanes::select(s3, k255, Lanes::select(s4, x, zero)));
  const F blue = Lanes::select(s2, zero, Lanes::select(s3, x, Lanes::select(s5, k255, x)));
#endif
  return Planes{red, green, blue, k255};
}

// Converts n words (n a multiple of kLanes) in the pixel mode's rule.
template <int mode, bool stream>
void convertBlocks(const uint32_t* in, FloatPixel* out, int n) {
  const F zero = Lanes::splat(0.0f), opaque = Lanes::splat(255.0f);
  for (int c = 0; c + kLanes <= n; c += kLanes) {
    if (mode == kPreprocessNone) {
      storeWordsAsPixels<stream>(in + c, out + c);
      continue;
    }
    Planes p = wordPlanes(in + c);
    if (mode == kPreprocessRedOnly) p = Planes{p.r, zero, zero, opaque};
    if (mode == kPreprocessGreenOnly) p = Planes{zero, p.g, zero, opaque};
    if (mode == kPreprocessBlueOnly) p = Planes{zero, zero, p.b, opaque};
    if (mode == kPreprocessIntensityOnly) {
      const F m = Lanes::max(p.r, Lanes::max(p.g, p.b));
      p = Planes{m, m, m, opaque};
    }
    storePlanes<stream>(out + c, p);
  }
}

// The same in mode hue_only, whose long chain of divisions and selections
// would leave the processor waiting: each block's hue is worked out one
// block ahead of its colour, so that two blocks' work is under way at once.
template <bool stream>
void convertHueBlocks(const uint32_t* in, FloatPixel* out, int n) {
  if (n < kLanes) return;
  F hue = hueOf(wordPlanes(in));
  int c = 0;
  for (; c + 2 * kLanes <= n; c += kLanes) {
    const F next = hueOf(wordPlanes(in + c + kLanes));
    storePlanes<stream>(out + c, hueColour(hue));
    hue = next;
  }
  storePlanes<stream>(out + c, hueColour(hue));
}

// Splits n words (n a multiple of 2 kLanes) into 16-bit red, green and blue planes.
inline void splitChannels(const uint32_t* in, int n, int16_t* red, int16_t* green, int16_t* blue) {
  const I byte = Lanes::splat32(0xff);
  for (int c = 0; c < n; c += 2 * kLanes) {
    const I a = Lanes::loadWords(in + c), b = Lanes::loadWords(in + c + kLanes);
    Lanes::store16(red + c, Lanes::narrow(Lanes::shiftRight32<24>(a), Lanes::shiftRight32<24>(b)));
    Lanes::store16(green + c, Lanes::narrow(Lanes::andBits(Lanes::shiftRight32<16>(a), byte),
                                            Lanes::andBits(Lanes::shiftRight32<16>(b), byte)));
    Lanes::store16(blue + c, Lanes::narrow(Lanes::andBits(Lanes::shiftRight32<8>(a), byte),
                                           Lanes::andBits(Lanes::shiftRight32<8>(b), byte)));
  }
}

// sum += add - sub over n 16-bit lanes (n a multiple of 2 kLanes).
inline void slideSums(int16_t* sum, const int16_t* add, const int16_t* sub, int n) {
  for (int c = 0; c < n; c += 2 * kLanes)
    Lanes::store16(sum + c, Lanes::add16(Lanes::load16(sum + c),
                                         Lanes::sub16(Lanes::load16(add + c), Lanes::load16(sub + c))));
}

// M3 - M7 of 2 kLanes columns from the column sums at k: 3 x 3 and 7 x 7
// sums of at most 49 x 255 divided by 9 and 49, truncating, by multiplying
// the high halves (exact for every sum below 2^16 and 43690).
inline I meanDifference(const int16_t* c3, const int16_t* c7, int k) {
  const I s3 =
      Lanes::add16(Lanes::add16(Lanes::load16(c3 + k - 1), Lanes::load16(c3 + k)), Lanes::load16(c3 + k + 1));
  const I s7 = Lanes::add16(Lanes::add16(Lanes::add16(Lanes::load16(c7 + k - 3), Lanes::load16(c7 + k - 2)),
                                         Lanes::add16(Lanes::load16(c7 + k - 1), Lanes::load16(c7 + k))),
                            Lanes::add16(Lanes::add16(Lanes::load16(c7 + k + 1), Lanes::load16(c7 + k + 2)),
                                         Lanes::load16(c7 + k + 3)));
  const I m3 = Lanes::shiftRight16<3>(Lanes::mulHigh16(s3, Lanes::splat16(58255)));
  const I m7 = Lanes::shiftRight16<5>(Lanes::mulHigh16(s7, Lanes::splat16(42800)));
  return Lanes::sub16(m3, m7);
}

// P + 3 diff + d, clamped to 0..255.
inline I enhanced(const int16_t* pixel, int k, I diff, I d) {
  const I three = Lanes::add16(Lanes::add16(diff, diff), diff);
  const I c = Lanes::add16(Lanes::add16(Lanes::load16(pixel + k), three), d);
  return Lanes::min16(Lanes::max16(c, Lanes::splat16(0)), Lanes::splat16(255));
}

// ContrastRowInput: the column sums and the pixel row, defined by the includer.
// Pixels at column indexes k .. k + 2 kLanes - 1, whose windows are whole:
// c' = P + 3 (M3 - M7) + d for each channel.
template <bool stream>
inline void contrastBlock(const ContrastRowInput& in, int k, FloatPixel* out) {
  const I dr = meanDifference(in.sum3[0], in.sum7[0], k);
  const I dg = meanDifference(in.sum3[1], in.sum7[1], k);
  const I db = meanDifference(in.sum3[2], in.sum7[2], k);
  const I d = Lanes::add16(Lanes::add16(dr, dg), db);
  F r0, r1, g0, g1, b0, b1;
  Lanes::widen(enhanced(in.pixel[0], k, dr, d), r0, r1);
  Lanes::widen(enhanced(in.pixel[1], k, dg, d), g0, g1);
  Lanes::widen(enhanced(in.pixel[2], k, db, d), b0, b1);
  const F opaque = Lanes::splat(255.0f);
  storePlanes<stream>(out, Planes{r0, g0, b0, opaque});
  storePlanes<stream>(out + kLanes, Planes{r1, g1, b1, opaque});
}

// Pixels at column indexes k0 .. k1 - 1 (at least 2 kLanes of them) whose
// windows are whole; the last block overlaps the one before where the
// count is not a multiple of the block, giving those pixels again.
template <bool stream>
void contrastBlocksTo(const ContrastRowInput& in, int k0, int k1, FloatPixel* out) {
  const int block = 2 * kLanes;
  int k = k0;
  for (; k + block <= k1; k += block) contrastBlock<stream>(in, k, out + (k - k0));
  if (k < k1) contrastBlock<stream>(in, k1 - block, out + (k1 - block - k0));
}

inline void contrastBlocks(const ContrastRowInput& in, int k0, int k1, FloatPixel* out, bool stream) {
  if (stream)
    contrastBlocksTo<true>(in, k0, k1, out);
  else
    contrastBlocksTo<false>(in, k0, k1, out);
}

// convertBlocks with the choice of stores made once.
template <int mode>
int convertRun(const uint32_t* in, FloatPixel* out, int n, bool stream) {
  const int done = n / kLanes * kLanes;
  if (mode == kPreprocessHueOnly) {
    if (stream)
      convertHueBlocks<true>(in, out, done);
    else
      convertHueBlocks<false>(in, out, done);
  } else if (stream) {
    convertBlocks<mode, true>(in, out, done);
  } else {
    convertBlocks<mode, false>(in, out, done);
  }
  return done;
}
