#include "windows/NumericHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ParabolaVertex, FindsTheVertexThroughThreePoints) {
  struct Case {
    float x0, y0, x1, y1, x2, y2, expected;
  } cases[] = {
      {0, 4, 1, 1, 3, 1, 2},   // (x - 2)² from the lower, best and upper bracket points
      {0, 1, 1, 0, 2, 1, 1},   // symmetric bracket: the best point itself
      {-1, 9, 0, 4, 4, 4, 2},  // (x - 2)² again, points given unevenly
      {0, 1, 1, 1, 2, 1, 1},   // three equal errors: no vertex, the best point
      {0, 0, 1, 2, 2, 4, 1},   // on a rising line: no vertex either
  };
  for (const Case& c : cases) {
    const float x = parabolaVertex(c.x0, c.y0, c.x1, c.y1, c.x2, c.y2);
    EXPECT_TRUE(std::isfinite(x));
    EXPECT_FLOAT_EQ(c.expected, x) << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1;
  }
}

}  // namespace
