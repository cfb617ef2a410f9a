// The normal of a flexible polygon from its vertex strip.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/VaLine.h"

namespace {

VtDArray<VaFlexibleVertex> strip(const std::vector<VtPoint>& points) {
  VtDArray<VaFlexibleVertex> out;
  for (const VtPoint& p : points) {
    VaFlexibleVertex v;
    v.setPosition(p);
    out.append(v);
  }
  return out;
}

TEST(VaVertexStripNormal, UnitNormalOfTheStrip) {
  struct Case {
    std::vector<VtPoint> points;
    VtPoint normal;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}},
      {{{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, {0, 0, -1}},
      // One triangle, not of unit size, in the plane x = 2.
      {{{2, 0, 0}, {2, 3, 0}, {2, 3, 5}}, {1, 0, 0}},
      // Nothing to take a direction from: the zero vector, never NaN.
      {{}, {0, 0, 0}},
      {{{1, 2, 3}, {4, 5, 6}}, {0, 0, 0}},
      {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}}, {0, 0, 0}},
      {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0, 0, 0}},
      {{{0, 0, 0}, {inf, 0, 0}, {0, 1, 0}}, {0, 0, 0}},
      {{{0, 0, 0}, {nan, 0, 0}, {0, 1, 0}}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points.size());
    VtPoint n(9, 9, 9);
    VaVertexStripNormal(n, strip(c.points));
    EXPECT_NEAR(n.x, c.normal.x, 1e-6);
    EXPECT_NEAR(n.y, c.normal.y, 1e-6);
    EXPECT_NEAR(n.z, c.normal.z, 1e-6);
  }
}

}  // namespace
