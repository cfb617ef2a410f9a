#include "tracking/ScanImage.h"

#include <algorithm>
#include <cmath>
#include <iostream>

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

// Candidates in order of penalty; equal penalties in scan order, so that
// the search answers the same on every run.
struct ComesLater {
  bool operator()(const ScanImage::OffsetPenalty& a, const ScanImage::OffsetPenalty& b) const {
    if (a.penalty != b.penalty) return a.penalty > b.penalty;
    if (a.y != b.y) return a.y > b.y;
    return a.x > b.x;
  }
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
                               const SearchRequest& request, bool fast) {
  SearchResult result;
  const ImageRect range = scanImage.offsetRange(request, request.radius);
  if (range.isEmpty() || int64_t(range.width()) * range.height() > kMaxCandidateCells) return result;

  const float radius2 = request.radius * request.radius;
  const float scale = request.weight1 * request.weight2 / radius2;
  VtDArray<OffsetPenalty> candidates;
  for (int y = range.y0; y < range.y1; ++y) {
    const float dy = float(y) + scanImage.originY - request.y;
    for (int x = range.x0; x < range.x1; ++x) {
      const float dx = float(x) + scanImage.originX - request.x;
      const float d = dx * dx + dy * dy;
      const float penalty = d * scale;
      // A NaN penalty could never win (every comparison with it fails); it
      // is left out so that the ordering sees a strict one.
      if (d < radius2 && penalty == penalty) candidates.append(OffsetPenalty{x, y, penalty});
    }
  }
  if (candidates.isEmpty()) return result;
  // A heap hands the candidates out in sorted order; the search usually stops
  // after a few, so most of them are never fully sorted.
  OffsetPenalty* heapBegin = candidates.begin();
  OffsetPenalty* heapEnd = candidates.end();
  std::make_heap(heapBegin, heapEnd, ComesLater());
  if (heapBegin->penalty >= FLT_MAX) return result;

  ShapedImage shape;
  if (fast) shape.build(scanImage);
  float best = FLT_MAX;
  while (heapBegin != heapEnd) {
    std::pop_heap(heapBegin, heapEnd--, ComesLater());
    const OffsetPenalty& c = *heapEnd;
    if (!(c.penalty < best)) break;
    const int wx = c.x - range.x0, wy = c.y - range.y0;
    const float distance = fast ? shape.distanceUnless(window, wx, wy, c.penalty, best)
                                : weightedDistanceUnless(scanImage, window, wx, wy, c.penalty, best);
    const float e = c.penalty + distance;
    if (e < best) {
      best = e;
      result.x = float(c.x) + scanImage.originX;
      result.y = float(c.y) + scanImage.originY;
    }
  }
  result.error = best;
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
