#pragma once
// Every pair of points of an array that lie within a distance of each other,
// without comparing all pairs: the points are sorted into cubic cells of the
// distance's size, and each cell is compared with itself and with 13 of its
// 26 neighbours, so that each pair of neighbouring cells is examined once.
// The model uses it to find coincident vertices of different bodies.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "toolkit/VtArray.h"
#include "toolkit/math/VtPoint.h"

template <class PointArray>
class VtSortedBoxNearestFunc {
 public:
  // The integer cell of a point. 64-bit, from a clamped quotient, so that
  // coordinates far beyond the int range still have a defined cell.
  struct Box {
    int64_t x, y, z;
  };

  explicit VtSortedBoxNearestFunc(const PointArray& points) : points_(points) {}

  // Calls action(i, j) once for every unordered pair of distinct points whose
  // squared distance is at most distance squared. A distance not above 0 or
  // not finite does nothing; a point with a coordinate that is not finite is
  // never paired. Pairs in one cell come in index order; a pair across two
  // cells comes with the point of the earlier cell first.
  template <class Action>
  void forEachPairWithin(Action action, float distance) const;

 private:
  // The point is copied in so that the sweep reads the work array alone.
  struct Entry {
    Box box;
    VtPoint point;
    int index;
  };

  static int64_t cellOf(float v, float d) {
    // Far enough from the int64 limits that neighbour arithmetic stays exact.
    constexpr float kLimit = 4.0e18f;
    float q = std::floor(v / d);
    if (!(q < kLimit)) q = kLimit;
    if (!(q > -kLimit)) q = -kLimit;
    return int64_t(q);
  }
  static bool less(const Box& a, const Box& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.z < b.z;
  }
  static bool same(const Box& a, const Box& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

  const PointArray& points_;
};

template <class PointArray>
template <class Action>
void VtSortedBoxNearestFunc<PointArray>::forEachPairWithin(Action action, float d) const {
  if (!(d > 0) || !std::isfinite(d)) return;
  const float d2 = d * d;
  const int n = points_.count();
  VtDArray<Entry> work;
  work.setCount(n);
  int count = 0;
  for (int i = 0; i < n; ++i) {
    const VtPoint& p = points_[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
    work[count++] = Entry{Box{cellOf(p.x, d), cellOf(p.y, d), cellOf(p.z, d)}, p, i};
  }
  work.setCount(count);
  Entry* e = work.items();
  std::sort(e, e + count, [](const Entry& a, const Entry& b) {
    if (!same(a.box, b.box)) return less(a.box, b.box);
    return a.index < b.index;
  });

  auto test = [&](const Entry& a, const Entry& b) {
    const VtPoint& p = a.point;
    const VtPoint& q = b.point;
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    if (dx * dx + dy * dy + dz * dz <= d2) action(a.index, b.index);
  };
  // The run [begin, end) against the entries of row (x, y) from cell z - 1
  // to z + 1; the cursor only moves forward over the whole sweep.
  auto againstRow = [&](int begin, int end, int& cursor, int64_t x, int64_t y, int64_t z) {
    const Box first{x, y, z - 1};
    while (cursor < count && less(e[cursor].box, first)) ++cursor;
    for (int k = cursor; k < count && e[k].box.x == x && e[k].box.y == y && e[k].box.z <= z + 1; ++k)
      for (int r = begin; r < end; ++r) test(e[r], e[k]);
  };

  int rows[4] = {0, 0, 0, 0};
  for (int begin = 0; begin < count;) {
    const Box cell = e[begin].box;
    int end = begin + 1;
    while (end < count && same(e[end].box, cell)) ++end;
    for (int a = begin; a < end; ++a)
      for (int b = a + 1; b < end; ++b) test(e[a], e[b]);
    const Box next{cell.x, cell.y, cell.z + 1};
    for (int k = end; k < count && same(e[k].box, next); ++k)
      for (int r = begin; r < end; ++r) test(e[r], e[k]);
    againstRow(begin, end, rows[0], cell.x, cell.y + 1, cell.z);
    againstRow(begin, end, rows[1], cell.x + 1, cell.y - 1, cell.z);
    againstRow(begin, end, rows[2], cell.x + 1, cell.y, cell.z);
    againstRow(begin, end, rows[3], cell.x + 1, cell.y + 1, cell.z);
    begin = end;
  }
}
