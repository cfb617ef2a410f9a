#pragma once
// The paths a camera's axes take over its calibration frames, for drawing
// a moving camera: its centre, and two points 100 units ahead of it along
// the optical axis, moved along the image's x and y directions.
#include "setup/CameraSets.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtPoint.h"

// One point per calibration frame j (index j - 1) of camera n (counted from
// 0 over all sets): position + s (e0 axisU + e1 axisV + e2 d), with d the
// axis point less the position and s = 20 / |d|. The cameras are not
// changed.
void fillCameraAxisPath(VtDArray<VtPoint>& path, const CombinedCameras& cameras, int n, float e0, float e1,
                        float e2);
// Three paths: the centre, then (1280, 0, 5) and (0, 1280, 5).
void computeCameraAxisPaths(VtArray<VtDArray<VtPoint>>& paths, const CombinedCameras& cameras, int n);
