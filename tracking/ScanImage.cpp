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

// Hands out candidates made in scan order by rising penalty, equal
// penalties in scan order. The penalties are spread into buckets by a
// monotone map (equal penalties share a bucket, a lower bucket never holds a
// higher penalty); a bucket is put in order, by insertion, only when it is
// reached, since the search usually stops long before the last. With the
// penalty growing with the squared distance, buckets hold about one each.
class PenaltyQueue {
 public:
  using Candidate = ScanImage::OffsetPenalty;

  // Orders the candidates, with sorted, start and fill as working arrays.
  PenaltyQueue(VtDArray<Candidate>& candidates, VtDArray<Candidate>& sorted, VtDArray<int>& start,
               VtDArray<int>& fill)
      : items_(&candidates), start_(start) {
    const int n = candidates.count();
    float top = 0.0f;
    for (const Candidate& c : candidates) top = std::max(top, c.penalty);
    const float perBucket = float(n) / top;
    if (!(top > 0.0f) || !(top < FLT_MAX) || !(perBucket < FLT_MAX)) {
      // One penalty for all (or none that maps): a plain stable sort.
      std::stable_sort(candidates.begin(), candidates.end(),
                       [](const Candidate& a, const Candidate& b) { return a.penalty < b.penalty; });
      start_.setCount(2);
      start_[0] = 0;
      start_[1] = n;
      bucket_ = 1;  // already in order
      next_ = 0;
      end_ = n;
      return;
    }
    auto bucketOf = [&](float penalty) { return std::min(n - 1, int(penalty * perBucket)); };
    start_.setCount(n + 1);
    for (int b = 0; b <= n; ++b) start_[b] = 0;
    for (const Candidate& c : candidates) ++start_[bucketOf(c.penalty) + 1];
    for (int b = 0; b < n; ++b) start_[b + 1] += start_[b];
    fill = start_;
    sorted.setCount(n);
    for (const Candidate& c : candidates) sorted[fill[bucketOf(c.penalty)]++] = c;
    items_ = &sorted;
  }

  // The next candidate in order, or null when all have been handed out.
  const Candidate* next() {
    while (next_ == end_) {
      if (bucket_ + 1 >= start_.count()) return nullptr;
      next_ = start_[bucket_];
      end_ = start_[++bucket_];
      sortRange(next_, end_);
    }
    return &(*items_)[next_++];
  }

 private:
  void sortRange(int lo, int hi) {
    VtDArray<Candidate>& items = *items_;
    for (int i = lo + 1; i < hi; ++i) {
      const Candidate c = items[i];
      int j = i;
      for (; j > lo && c.penalty < items[j - 1].penalty; --j) items[j] = items[j - 1];
      items[j] = c;
    }
  }

  VtDArray<Candidate>* items_;
  VtDArray<int>& start_;
  int bucket_ = 0;
  int next_ = 0;
  int end_ = 0;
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
  VtDArray<OffsetPenalty>& candidates = work.candidates;
  candidates.setCount(range.width() * range.height());
  int n = 0;
  float least = FLT_MAX;
  for (int y = range.y0; y < range.y1; ++y) {
    const float dy = float(y) + scanImage.originY - request.y;
    for (int x = range.x0; x < range.x1; ++x) {
      const float dx = float(x) + scanImage.originX - request.x;
      const float d = dx * dx + dy * dy;
      const float penalty = d * scale;
      // A NaN penalty could never win (every comparison with it fails); it
      // is left out so that the ordering sees a strict one.
      if (d < radius2 && penalty == penalty) {
        candidates[n++] = OffsetPenalty{x, y, penalty};
        least = std::min(least, penalty);
      }
    }
  }
  candidates.setCount(n);
  if (n == 0 || least >= FLT_MAX) return result;

  ShapedImage& shape = work.shape;
  VtDArray<int> rowOrder;
  if (fast)
    shape.build(scanImage);
  else
    rowOrder = contrastRowOrder(scanImage);
  float best = FLT_MAX;
  PenaltyQueue queue(candidates, work.sorted, work.start, work.fill);
  while (const OffsetPenalty* next = queue.next()) {
    const OffsetPenalty& c = *next;
    if (!(c.penalty < best)) break;
    const int wx = c.x - range.x0, wy = c.y - range.y0;
    const float distance =
        fast ? shape.distanceUnless(window, wx, wy, c.penalty, best)
             : weightedDistanceUnless(scanImage, window, wx, wy, c.penalty, best, rowOrder.begin());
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
