#pragma once
// Areas of a camera's image in which found globs are not wanted.
#include "toolkit/VtArray.h"
#include "toolkit/math/VtLensDistortion.h"

struct VhCircularMask {
  float x = 0.0f, y = 0.0f, radius = 0.0f;

  // Inside or on the border of at least one circle; no square root.
  static bool containsAny(const VtArray<VhCircularMask>& masks, float x, float y);
  bool operator==(const VhCircularMask& o) const { return x == o.x && y == o.y && radius == o.radius; }
};

struct VhRectangularMask {
  float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;

  bool contains(float x, float y) const { return x1 <= x && x <= x2 && y1 <= y && y <= y2; }
  // Bounds in the order minimum x, maximum x, minimum y, maximum y (the
  // field order of an image region).
  VhRectangularMask clampedTo(const VtGlobImageRegion& bounds) const;
  bool isEmpty() const { return x1 == x2 || y1 == y2; }
  bool operator==(const VhRectangularMask& o) const {
    return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
  }
};

template <>
struct VtBytewiseMovable<VhCircularMask> : std::true_type {};
template <>
struct VtBytewiseMovable<VhRectangularMask> : std::true_type {};
