/*
 * Converts between a pose in degrees and a VtCoordSystem. Both directions go through radians and
 * share kOrder, so angles read back from a matrix belong to the same axis order that built it;
 * changing the order in one direction alone would break the round trip.
 */
#include "toolkit/math/VtPose.h"

#include "toolkit/math/VtEuler.h"

namespace {

const int kOrder[3] = {3, 2, 1};
const double kPi = 3.14159265358979323846;

}  // namespace

VtCoordSystem& poseToMatrix(VtCoordSystem& out, const VtPoint& translation, const VtPoint& angles) {
  const float radians[3] = {float(angles.x * kPi / 180.0), float(angles.y * kPi / 180.0),
                            float(angles.z * kPi / 180.0)};
  VtMatrix3 rotation;
  VtEulerToMatrix(rotation, radians, kOrder);
  // Starting from the identity gives the parts that neither setter writes a defined value,
  // whatever out held before.
  out = VtCoordSystem::identity;
  out.setRotation(rotation);
  out.setTranslation(translation);
  return out;
}

VtCoordSystem& poseToMatrix(VtCoordSystem& out, const float pose[6]) {
  return poseToMatrix(out, VtPoint(pose[0], pose[1], pose[2]), VtPoint(pose[3], pose[4], pose[5]));
}

void matrixToPose(const VtCoordSystem& transform, VtPoint& translation, VtPoint& angles) {
  translation = transform.getTranslation();
  float radians[3];
  VtMatrixToEuler(radians, kOrder, transform.getRotation());
  angles = VtPoint(float(radians[0] * 180.0 / kPi), float(radians[1] * 180.0 / kPi),
                   float(radians[2] * 180.0 / kPi));
}
