/*
 * Computes a parabola's vertex from offsets to its second point.
 */
#include "windows/NumericHelpers.h"

float parabolaVertex(float x0, float y0, float x1, float y1, float x2, float y2) {
  const float d2 = x2 - x1;
  const float d0 = x0 - x1;
  const float e0 = y0 - y1;
  const float e2 = y2 - y1;
  const float p = e0 * d2;
  const float q = e2 * d0;
  // (0, 4), (1, 1), (3, 1) give 12 / 12 + 1 = 2.
  const float numerator = d2 * p - d0 * q;
  const float denominator = (p - q) * 2.0f;
  if (denominator == 0.0f) return x1;
  return numerator / denominator + x1;
}
