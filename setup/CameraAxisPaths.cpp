/*
 * Traces one camera through its calibration frames as three point paths, rebuilding the camera for
 * each frame and offsetting its position along its own axes.
 */
#include "setup/CameraAxisPaths.h"

#include <cmath>

#include "capture/VhCalibration.h"

void fillCameraAxisPath(VtDArray<VtPoint>& path, const CombinedCameras& cameras, int n, float e0, float e1,
                        float e2) {
  // A camera index out of range, or a negative frame count, leaves the path empty.
  const int frames = n >= 0 && n < cameras.cameraCount() ? cameras.calibrationFrameCount(n) : 0;
  path.setCount(frames < 0 ? 0 : frames);
  VhCalibration calibration;
  calibration.setCameraCount(cameras.cameraCount());
  for (int j = 1; j <= path.count(); ++j) {
    // What the combined cameras hold at frame j, built aside.
    cameras.buildCamera(calibration, n, j);
    const VtPoint& p = calibration.position(n);
    const VtPoint& u = calibration.axisU(n);
    const VtPoint& v = calibration.axisV(n);
    const VtPoint& a = calibration.axisPoint(n);
    const VtPoint d(a.x - p.x, a.y - p.y, a.z - p.z);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // If the axis point coincides with the position, s is 0 and the point stays at the position,
    // avoiding a division by zero.
    const float s = length > 0.0f ? 20.0f / length : 0.0f;
    path[j - 1] =
        VtPoint(p.x + s * (e0 * u.x + e1 * v.x + e2 * d.x), p.y + s * (e0 * u.y + e1 * v.y + e2 * d.y),
                p.z + s * (e0 * u.z + e1 * v.z + e2 * d.z));
  }
}

void computeCameraAxisPaths(VtArray<VtDArray<VtPoint>>& paths, const CombinedCameras& cameras, int n) {
  paths.setCount(3);
  // Row 0 gives the position itself; in the others, 5 * s * d moves 5 * 20 = 100 units towards the
  // axis point, whatever its distance.
  static const float kTable[3][3] = {{0, 0, 0}, {1280, 0, 5}, {0, 1280, 5}};
  for (int a = 0; a < 3; ++a)
    fillCameraAxisPath(paths[a], cameras, n, kTable[a][0], kTable[a][1], kTable[a][2]);
}
