/*
 * Pairwise checks on the markers and globs of one frame, with one answer per marker or glob and no
 * image access. The functions keep no state and do not call each other, so their order is free.
 * Parallel vectors are matched by index and may differ in length.
 */
#include "tracking/SharedMatches.h"

#include <algorithm>
#include <cmath>

std::vector<bool> sharedMatches(const std::vector<ImagePoint>& at, const std::vector<bool>& kept,
                                float apart) {
  std::vector<bool> shared(at.size(), false);
  for (size_t i = 0; i < at.size(); ++i)
    for (size_t j = i + 1; j < at.size(); ++j) {
      // A match beyond the end of `kept` counts as not kept.
      if (i >= kept.size() || j >= kept.size() || !kept[i] || !kept[j]) continue;
      // Marks spread along a chain: at x 0, 3 and 6 with `apart` 4 all three are marked, though
      // the outer two lie 6 apart.
      if (std::hypot(at[i].x - at[j].x, at[i].y - at[j].y) < apart) shared[i] = shared[j] = true;
    }
  return shared;
}

float blobRadius(int pixels) { return std::max(1.0f, std::sqrt(float(std::max(pixels, 0)) / float(M_PI))); }

std::vector<bool> uncontestedClaims(const std::vector<int>& glob, const std::vector<float>& distance) {
  std::vector<bool> stands(glob.size(), false);
  for (size_t i = 0; i < glob.size(); ++i) {
    if (glob[i] < 0 || i >= distance.size()) continue;
    bool clear = true;
    // Distances 2 and 5 on one glob: 4 < 5, so the first stands and the second falls. With 2 and 4
    // both fall. A rival without a distance also defeats the claim.
    for (size_t j = 0; j < glob.size() && clear; ++j)
      if (j != i && glob[j] == glob[i]) clear = j < distance.size() && 2 * distance[i] < distance[j];
    stands[i] = clear;
  }
  return stands;
}

bool continuesFrom(const std::vector<ImagePoint>& before, int own, ImagePoint shift, ImagePoint next) {
  // Without a known glob of its own there is nothing to contradict the step.
  if (own < 0 || own >= int(before.size())) return true;
  auto distance = [&](const ImagePoint& p) {
    return std::hypot(p.x + shift.x - next.x, p.y + shift.y - next.y);
  };
  const float mine = distance(before[size_t(own)]);
  const ImagePoint& o = before[size_t(own)];
  for (size_t g = 0; g < before.size(); ++g) {
    // A glob on the same spot (a found glob and a placed one) is its own.
    if (std::hypot(before[g].x - o.x, before[g].y - o.y) < 1) continue;
    // A tie passes. With globs at x 10 (own) and 20 and a shift of 4, `next` at 16 is 2 from its
    // own and 8 from the other; at 21 it is 7 against 3 and is refused.
    if (distance(before[g]) < mine) return false;
  }
  return true;
}

bool mergedBlob(int pixels, int typical) { return typical > 0 && float(pixels) > 1.6f * float(typical); }

std::vector<int> nearerPredictions(const std::vector<ImagePoint>& at,
                                   const std::vector<ImagePoint>& predicted, const std::vector<bool>& kept) {
  std::vector<int> nearer(at.size(), -1);
  auto distance = [](const ImagePoint& a, const ImagePoint& b) { return std::hypot(a.x - b.x, a.y - b.y); };
  for (size_t k = 0; k < at.size() && k < predicted.size() && k < kept.size(); ++k) {
    if (!kept[k]) continue;
    float best = distance(at[k], predicted[k]);
    // Predictions of markers not kept still compete here.
    for (size_t j = 0; j < predicted.size(); ++j)
      if (j != k && distance(at[k], predicted[j]) < best) {
        best = distance(at[k], predicted[j]);
        nearer[k] = int(j);
      }
  }
  return nearer;
}
