#pragma once
// A transform as a pose: translation x, y, z, then the angles about x, y and
// z in degrees (axis order 3, 2, 1), the fields poseToMatrix reads.
#include "toolkit/math/VtCoordSystem.h"

struct PoseRecord {
  explicit PoseRecord(const VtCoordSystem& transform);

  float x, y, z;
  float angleX, angleY, angleZ;
  // The six fields in order, as poseToMatrix takes them.
  const float* values() const { return &x; }
};
