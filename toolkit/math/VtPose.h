#pragma once
// A placement as a pose: translation x, y, z and angles about x, y and z in
// degrees, rotated in the axis order (3, 2, 1).
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

// pose: x, y, z, angle x, angle y, angle z (degrees). Returns out.
VtCoordSystem& poseToMatrix(VtCoordSystem& out, const float pose[6]);
VtCoordSystem& poseToMatrix(VtCoordSystem& out, const VtPoint& translation, const VtPoint& angles);
// The translation row and the angles of the rotation in degrees (x, y, z).
void matrixToPose(const VtCoordSystem& transform, VtPoint& translation, VtPoint& angles);
