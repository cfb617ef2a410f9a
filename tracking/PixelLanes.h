#pragma once
// The four channels of a float pixel (or four kernel weights) in one vector
// register, for the per-pixel sums of the sub-pixel tracker. Each lane gets
// exactly the operations of the scalar form, in the same order, so results
// do not depend on whether the vector unit is used.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)
struct PixelLanes {
  __m128 v;
  static PixelLanes zero() { return PixelLanes{_mm_setzero_ps()}; }
  static PixelLanes load(const float* p) { return PixelLanes{_mm_loadu_ps(p)}; }
  static PixelLanes splat(float f) { return PixelLanes{_mm_set1_ps(f)}; }
  static PixelLanes set(float a, float b, float c, float d) { return PixelLanes{_mm_setr_ps(a, b, c, d)}; }
  PixelLanes operator+(PixelLanes o) const { return PixelLanes{_mm_add_ps(v, o.v)}; }
  PixelLanes operator-(PixelLanes o) const { return PixelLanes{_mm_sub_ps(v, o.v)}; }
  PixelLanes operator*(PixelLanes o) const { return PixelLanes{_mm_mul_ps(v, o.v)}; }
  template <int k>
  PixelLanes lane() const {
    return PixelLanes{_mm_shuffle_ps(v, v, _MM_SHUFFLE(k, k, k, k))};
  }
  void store(float out[4]) const { _mm_storeu_ps(out, v); }
  float last() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))); }
  // The colour lanes only; the alpha lane becomes 0.
  PixelLanes colours() const {
    return PixelLanes{_mm_and_ps(v, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)))};
  }
  // (l0 + l2) + (l1 + l3).
  float sum() const {
    const __m128 h = _mm_add_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_add_ss(h, _mm_shuffle_ps(h, h, _MM_SHUFFLE(1, 1, 1, 1))));
  }
  PixelLanes withLast(float f) const {
    const __m128 hi = _mm_shuffle_ps(v, _mm_set_ss(f), _MM_SHUFFLE(0, 0, 2, 2));  // (l2, l2, f, f)
    return PixelLanes{_mm_shuffle_ps(v, hi, _MM_SHUFFLE(2, 0, 1, 0))};            // (l0, l1, l2, f)
  }
};
#else
struct PixelLanes {
  float c[4];
  static PixelLanes zero() { return PixelLanes{{0.0f, 0.0f, 0.0f, 0.0f}}; }
  static PixelLanes load(const float* p) { return PixelLanes{{p[0], p[1], p[2], p[3]}}; }
  static PixelLanes splat(float f) { return PixelLanes{{f, f, f, f}}; }
  static PixelLanes set(float a, float b, float c, float d) { return PixelLanes{{a, b, c, d}}; }
  PixelLanes operator+(PixelLanes o) const {
    return PixelLanes{{c[0] + o.c[0], c[1] + o.c[1], c[2] + o.c[2], c[3] + o.c[3]}};
  }
  PixelLanes operator-(PixelLanes o) const {
    return PixelLanes{{c[0] - o.c[0], c[1] - o.c[1], c[2] - o.c[2], c[3] - o.c[3]}};
  }
  PixelLanes operator*(PixelLanes o) const {
    return PixelLanes{{c[0] * o.c[0], c[1] * o.c[1], c[2] * o.c[2], c[3] * o.c[3]}};
  }
  template <int k>
  PixelLanes lane() const {
    return splat(c[k]);
  }
  void store(float out[4]) const {
    for (int k = 0; k < 4; ++k) out[k] = c[k];
  }
  float last() const { return c[3]; }
  PixelLanes colours() const { return PixelLanes{{c[0], c[1], c[2], 0.0f}}; }
  float sum() const { return (c[0] + c[2]) + (c[1] + c[3]); }
  PixelLanes withLast(float f) const { return PixelLanes{{c[0], c[1], c[2], f}}; }
};
#endif

// floor(q) for values well inside the int range, without the library call
// that floor needs on processors without SSE4.1.
inline int floorToInt(float q) {
  const int k = int(q);
  return float(k) > q ? k - 1 : k;
}
