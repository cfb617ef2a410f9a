/*
 * Splits a transform into translation and angles through matrixToPose and keeps them as six
 * floats.
 */
#include "tracking/PoseRecord.h"

#include "toolkit/math/VtPose.h"

PoseRecord::PoseRecord(const VtCoordSystem& transform) {
  VtPoint translation, angles;
  matrixToPose(transform, translation, angles);
  x = translation.x;
  y = translation.y;
  z = translation.z;
  angleX = angles.x;
  angleY = angles.y;
  angleZ = angles.z;
}
