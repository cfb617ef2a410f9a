#include "tracking/ScanImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tracking/ShapedImage.h"

namespace {

// Beyond this many candidate cells (a radius of thousands of pixels on
// frames of 512 x 440) the request is absurd; it finds nothing.
constexpr int64_t kMaxCandidateCells = int64_t(1) << 26;

// Float rectangle bounds to int, with out-of-range and NaN values held to a
// range that no image reaches, so the conversion is always defined.
int boundToInt(float v) {
  constexpr float kLimit = 1.0e9f;
  if (!(v > -kLimit)) return v != v ? 0 : -int(kLimit);
  if (v > kLimit) return int(kLimit);
  return int(v);
}

// The placement found so far: the lowest error, among equal errors the
// lowest penalty, among equal penalties the first in scan order. That is
// the placement a search taking the candidates by rising penalty (equal
// penalties in scan order) keeps, whatever order they are scored in, so the
// candidates are simply taken in scan order after the few nearest the
// prediction, which usually set a low error at once.
class BestPlacement {
 public:
  // Whether a candidate comes before the one found, so that it wins a tie.
  bool before(float penalty, int index) const {
    return held_ && (penalty < penalty_ || (penalty == penalty_ && index < index_));
  }
  // The error a candidate must come out below to win: the error found, or
  // for one that comes before it the next float up. Every candidate stops
  // early against it exactly, as a distance given up at a bound is certain
  // to reach that bound.
  float bound(bool before) const { return before ? above_ : best_; }
  void take(float error, float penalty, int index, int x, int y) {
    held_ = true;
    best_ = error;
    above_ = std::nextafter(error, FLT_MAX);
    penalty_ = penalty;
    index_ = index;
    x_ = x;
    y_ = y;
  }
  bool held() const { return held_; }
  float penalty() const { return penalty_; }
  int index() const { return index_; }
  float error() const { return best_; }
  int x() const { return x_; }
  int y() const { return y_; }

 private:
  bool held_ = false;
  float best_ = FLT_MAX;
  float above_ = FLT_MAX;
  float penalty_ = 0.0f;
  int index_ = 0;
  int x_ = 0;
  int y_ = 0;
};

}  // namespace

ImageRect ScanImage::searchArea(const SearchRequest& request, float radius) const {
  ImageRect r;
  r.x0 = boundToInt(std::floor(request.x - originX - radius));
  r.x1 = boundToInt(std::ceil(request.x - originX + radius + float(width)));
  r.y0 = boundToInt(std::floor(request.y - originY - radius));
  r.y1 = boundToInt(std::ceil(request.y - originY + radius + float(height)));
  return r;
}

ImageRect ScanImage::offsetRange(const SearchRequest& request, float radius) const {
  ImageRect r;
  r.x0 = boundToInt(std::floor(request.x - originX - radius));
  r.x1 = boundToInt(std::ceil(request.x - originX + radius));
  r.y0 = boundToInt(std::floor(request.y - originY - radius));
  r.y1 = boundToInt(std::ceil(request.y - originY + radius));
  return r;
}

SearchResult ScanImage::search(const PackedImage& window, const ScanImage& scanImage,
                               const SearchRequest& request, bool fast, ScanSearchBuffers* buffers) {
  SearchResult result;
  const ImageRect range = scanImage.offsetRange(request, request.radius);
  if (range.isEmpty() || int64_t(range.width()) * range.height() > kMaxCandidateCells) return result;

  const float radius2 = request.radius * request.radius;
  const float scale = request.weight1 * request.weight2 / radius2;
  ScanSearchBuffers own;
  ScanSearchBuffers& work = buffers ? *buffers : own;
  ShapedImage& shape = work.shape;
  if (fast)
    shape.build(scanImage);
  else
    contrastRowOrder(scanImage, work.rowOrder, work.rowScore);
  const int columns = range.width();
  BestPlacement found;
  // A lead sum at or above these gives up any placement of non-negative
  // penalty against the bound of found that it is compared with.
  const bool bounded = scale >= 0.0f, screened = fast && bounded;
  uint64_t quick[2] = {UINT64_MAX, UINT64_MAX};
  auto take = [&](float e, float penalty, int index, int x, int y) {
    found.take(e, penalty, index, x, y);
    if (!screened) return;
    quick[0] = shape.leadLimit(found.bound(false));
    quick[1] = shape.leadLimit(found.bound(true));
  };
  // A candidate lies strictly inside the radius; a NaN penalty could never
  // win (every comparison with it fails), so it is no candidate. `lead`
  // points to the placement's lead sum where the row has them.
  auto consider = [&](int x, int y, const uint32_t* lead) {
    const float dy = float(y) + scanImage.originY - request.y;
    const float dx = float(x) + scanImage.originX - request.x;
    const float d = dx * dx + dy * dy;
    const float penalty = d * scale;
    if (!(d < radius2) || penalty != penalty) return;
    const int wx = x - range.x0, wy = y - range.y0, index = wy * columns + wx;
    const bool before = found.before(penalty, index);
    const float bound = found.bound(before);
    if (!(penalty < bound)) return;
    float distance;
    if (lead) {
      if (*lead >= quick[before]) return;
      distance = shape.distanceUnless(window, wx, wy, penalty, bound, *lead);
    } else {
      distance =
          fast ? shape.distanceUnless(window, wx, wy, penalty, bound)
               : weightedDistanceUnless(scanImage, window, wx, wy, penalty, bound, work.rowOrder.begin());
    }
    const float e = penalty + distance;
    if (e < bound) take(e, penalty, index, x, y);
  };
  // The cells around the one nearest the prediction first.
  const int nx =
      std::clamp(boundToInt(std::floor(request.x - scanImage.originX + 0.5f)), range.x0, range.x1 - 1);
  const int ny =
      std::clamp(boundToInt(std::floor(request.y - scanImage.originY + 0.5f)), range.y0, range.y1 - 1);
  const int sx0 = std::max(nx - 1, range.x0), sx1 = std::min(nx + 2, range.x1);
  const int sy0 = std::max(ny - 1, range.y0), sy1 = std::min(ny + 2, range.y1);
  for (int y = sy0; y < sy1; ++y)
    for (int x = sx0; x < sx1; ++x) consider(x, y, nullptr);
  // With no penalty below 0, a row's penalties are none below that of its
  // dy alone, so whole rows are passed over; in a fast search the first
  // run's sums of a row's candidates, taken together, give most of them up
  // at once.
  VtDArray<uint32_t>& leads = work.leads;
  if (screened) leads.setCount(columns);
  for (int y = range.y0; y < range.y1; ++y) {
    const float dy = float(y) + scanImage.originY - request.y;
    const float dy2 = dy * dy;
    if (bounded && !(dy2 < radius2 && dy2 * scale < found.bound(true))) continue;
    // The candidates of a row lie side by side: the squared distance falls
    // and then rises along it.
    int xa = range.x0, xb = range.x1;
    bool led = false;
    if (bounded) {
      auto inDisc = [&](int x) {
        const float dx = float(x) + scanImage.originX - request.x;
        return dx * dx + dy2 < radius2;
      };
      while (xa < xb && !inDisc(xa)) ++xa;
      while (xb > xa && !inDisc(xb - 1)) --xb;
      led =
          screened && xa < xb && shape.leadSums(window, xa - range.x0, y - range.y0, xb - xa, leads.begin());
    }
    const bool seedRow = y >= sy0 && y < sy1;
    int x = xa;
#if defined(__SSE2__)
    // Four candidates at a time through the tests by which consider gives
    // most of them up, with the same float operations; only those that
    // pass are considered one by one. A placement taken meanwhile only
    // lowers the bounds, so the tests made before it let through all that
    // the later ones would.
    const __m128 ox = _mm_set1_ps(scanImage.originX), rx = _mm_set1_ps(request.x), dyy = _mm_set1_ps(dy2);
    const __m128 r2 = _mm_set1_ps(radius2), sc = _mm_set1_ps(scale);
    for (; led && x + 4 <= xb; x += 4) {
      const __m128i xs = _mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3));
      const __m128 dx = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(xs), ox), rx);
      const __m128 d = _mm_add_ps(_mm_mul_ps(dx, dx), dyy);
      const __m128 penalty = _mm_mul_ps(d, sc);
      __m128 pass = _mm_and_ps(_mm_cmplt_ps(d, r2), _mm_cmpeq_ps(penalty, penalty));
      const __m128i index = _mm_add_epi32(xs, _mm_set1_epi32((y - range.y0) * columns - range.x0));
      const __m128 heldPenalty = _mm_set1_ps(found.penalty());
      __m128 before =
          _mm_or_ps(_mm_cmplt_ps(penalty, heldPenalty),
                    _mm_and_ps(_mm_cmpeq_ps(penalty, heldPenalty),
                               _mm_castsi128_ps(_mm_cmplt_epi32(index, _mm_set1_epi32(found.index())))));
      if (!found.held()) before = _mm_setzero_ps();
      auto pick = [&](__m128 a, __m128 b) {
        return _mm_or_ps(_mm_and_ps(before, a), _mm_andnot_ps(before, b));
      };
      const __m128 bound = pick(_mm_set1_ps(found.bound(true)), _mm_set1_ps(found.bound(false)));
      pass = _mm_and_ps(pass, _mm_cmplt_ps(penalty, bound));
      // Lead sums stay below 2^31, so the limits can be held to it.
      auto limit32 = [](uint64_t q) { return int32_t(std::min<uint64_t>(q, uint64_t(INT32_MAX))); };
      const __m128i q = _mm_castps_si128(pick(_mm_castsi128_ps(_mm_set1_epi32(limit32(quick[1]))),
                                              _mm_castsi128_ps(_mm_set1_epi32(limit32(quick[0])))));
      const __m128i lead = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&leads[x - xa]));
      pass = _mm_and_ps(pass, _mm_castsi128_ps(_mm_cmplt_epi32(lead, q)));
      for (int bits = _mm_movemask_ps(pass); bits; bits &= bits - 1) {
        const int cx = x + __builtin_ctz(unsigned(bits));
        if (seedRow && cx >= sx0 && cx < sx1) continue;
        consider(cx, y, &leads[cx - xa]);
      }
    }
#endif
    for (; x < xb; ++x) {
      if (seedRow && x >= sx0 && x < sx1) continue;
      consider(x, y, led ? &leads[x - xa] : nullptr);
    }
  }
  if (found.held()) {
    result.x = float(found.x()) + scanImage.originX;
    result.y = float(found.y()) + scanImage.originY;
  }
  result.error = found.error();
  return result;
}

float ScanImage::error(const ScanImage& scanImage, const PackedImage& window, const SearchRequest& request,
                       float px, float py, bool fast) {
  std::cerr << "In ScanImage::error: fast=" << (fast ? 1 : 0) << "\n";
  const int cx = boundToInt(std::floor(px - scanImage.originX + 0.5f));
  const int cy = boundToInt(std::floor(py - scanImage.originY + 0.5f));
  const ImageRect range = scanImage.offsetRange(request, request.radius);
  const float ex = px - request.x, ey = py - request.y;
  const float penalty =
      request.weight1 * request.weight2 / (request.radius * request.radius) * (ey * ey + ex * ex);
  if (fast) {
    const ShapedImage shape(scanImage);
    return penalty + shape.distance(window, cx - range.x0, cy - range.y0);
  }
  ScanWindow scanWindow(&scanImage);
  return penalty + scanWindow.distanceAt(window, cx - range.x0, cy - range.y0);
}
