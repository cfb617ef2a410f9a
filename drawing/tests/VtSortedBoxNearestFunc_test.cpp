// The near-pair search over points against what all pairs give.
#include "animation/VtSortedBoxNearestFunc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<int, int>> Pairs;

// Pairs stay in the order and orientation the callback receives them, so a caller can check both,
// and a pair reported twice shows up twice.
Pairs nearPairs(const VtDArray<VtPoint>& points, float distance) {
  Pairs out;
  VtSortedBoxNearestFunc<VtDArray<VtPoint>>(points).forEachPairWithin(
      [&out](int i, int j) { out.emplace_back(i, j); }, distance);
  return out;
}

// Unordered, each as (smaller, larger).
std::set<std::pair<int, int>> unordered(const Pairs& pairs) {
  // The set merges (1, 0) with (0, 1) and drops repeats, so a comparison through it cannot notice
  // a pair reported twice; the caller has to compare counts as well.
  std::set<std::pair<int, int>> out;
  // std::minmax returns references into p, which is harmless here because insert converts them to
  // a pair of ints while p is still alive.
  for (auto p : pairs) out.insert(std::minmax(p.first, p.second));
  return out;
}

TEST(VtSortedBoxNearestFuncTest, Cases) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<VtPoint> points;
    float distance;
    Pairs pairs;  // in the order reported
  };
  // Expected pairs are not sorted by index: across the boundary at 0.01, point 1 (x 0.0099) comes
  // before point 0 (x 0.0101), giving {1, 0}. The rows with an unusable distance use coincident
  // points, so an empty result there comes from the distance and not from the spacing.
  const Case cases[] = {
      {"no points", {}, 0.01f, {}},
      {"exactly the distance apart", {{0, 0, 0}, {0.01f, 0, 0}}, 0.01f, {{0, 1}}},
      {"slightly farther", {{0, 0, 0}, {std::nextafter(0.01f, 1.0f), 0, 0}}, 0.01f, {}},
      {"across a cell boundary", {{0.0101f, 0, 0}, {0.0099f, 0, 0}}, 0.01f, {{1, 0}}},
      {"negative coordinates: -0.005 lies in cell -1, beside 0.004 in cell 0",
       {{0.004f, 0, 0}, {-0.005f, 0, 0}},
       0.01f,
       {{1, 0}}},
      {"two cells apart is never near", {{-0.005f, 0, 0}, {0.011f, 0, 0}}, 0.01f, {}},
      {"three coincident points", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 0.01f, {{0, 1}, {0, 2}, {1, 2}}},
      {"diagonal neighbour cell (x+1, y-1, z-1)",
       {{0.0099f, 0.0101f, 0.0101f}, {0.0101f, 0.0099f, 0.0099f}},
       0.01f,
       {{0, 1}}},
      {"zero distance", {{0, 0, 0}, {0, 0, 0}}, 0.0f, {}},
      {"negative distance", {{0, 0, 0}, {0, 0, 0}}, -1.0f, {}},
      {"infinite distance", {{0, 0, 0}, {0, 0, 0}}, inf, {}},
      {"NaN distance", {{0, 0, 0}, {0, 0, 0}}, nan, {}},
      {"non-finite coordinates are never paired",
       {{nan, 0, 0}, {nan, 0, 0}, {inf, 0, 0}, {inf, 0, 0}},
       0.01f,
       {}},
      {"coordinates far beyond the int range",
       {{3e30f, 0, 0}, {3e30f, 0, 0}, {-3e30f, 0, 0}, {1, 0, 0}},
       0.01f,
       {{0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VtDArray<VtPoint> points;
    for (const VtPoint& p : c.points) points.append(p);
    // Comparing vectors checks order, orientation and repeats together; EXPECT lets the remaining
    // cases run after a mismatch.
    EXPECT_EQ(c.pairs, nearPairs(points, c.distance));
  }
}

TEST(VtSortedBoxNearestFuncTest, SameAsAllPairsOnSeams) {
  // Points of several bodies whose seams share positions, and stray points
  // near the seams at about the distance.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
  std::uniform_real_distribution<float> jitter(-0.012f, 0.012f);
  VtDArray<VtPoint> points;
  // The count is tested after each append, so one pass can add up to three points: p as the 6th,
  // its duplicate as the 7th, then a stray as the 8th.
  while (points.count() < 5000) {
    const VtPoint p(coordinate(random), coordinate(random), coordinate(random));
    points.append(p);
    if (points.count() % 3 == 0) points.append(p);
    // The stray keeps z and moves up to 0.012 in x and in y, so it can land on either side of the
    // 0.01 limit.
    if (points.count() % 7 == 0) points.append(VtPoint(p.x + jitter(random), p.y + jitter(random), p.z));
  }
  const float d = 0.01f;
  std::set<std::pair<int, int>> expected;
  // Starting j above i yields each pair once as (smaller, larger), the form unordered() produces.
  for (int i = 0; i < points.count(); ++i)
    for (int j = i + 1; j < points.count(); ++j) {
      const float dx = points[i].x - points[j].x, dy = points[i].y - points[j].y,
                  dz = points[i].z - points[j].z;
      // The limit is inclusive, as in the case of points exactly the distance apart.
      if (dx * dx + dy * dy + dz * dz <= d * d) expected.insert({i, j});
    }
  const Pairs got = nearPairs(points, d);
  EXPECT_EQ(expected.size(), got.size());  // each pair once
  EXPECT_EQ(expected, unordered(got));
  // Guards against a point set with so few near pairs that the comparison would prove little.
  EXPECT_GT(expected.size(), 1000u);
}

}  // namespace
