// Optimize Camera Motion: one master camera's transforms refitted over a
// range from the solved motion, and its axis paths for the views.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "app/CameraOptimisation.h"
#include "app/MainWindow.h"
#include "setup/CameraAxisPaths.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// The master frame's globs of the optimised camera alone.
class MWSetMeasuredFunc : public SetMeasuredFunc {
 public:
  MWSetMeasuredFunc(MainWindow::Impl* impl, int camera) : impl(impl), camera(camera) {}
  void operator()(VhpAnalyzeManager& manager, int frame) override {
    impl->_feedAnalysisFrame(frame, camera, manager);
  }
  MainWindow::Impl* impl;
  int camera;
};

}  // namespace

VtStr MainWindow::Impl::optimizeCameraMotion(int first, int last, float smoothing, float currentWeight,
                                             float sceneMarkerWeight) {
  CameraSet* set = cameraSets.current;
  if (!set || set != cameraSets.master || set->currentCamera < 0)
    return VtStr("Only a camera from the master camera set can be optimized.");
  const int camera = _globalCameraNumber(set, set->currentCamera) - 1;
  if (cameraSets.combined.calibrationFrameCount(camera) <= 0)
    return VtStr("The current camera has no motion.");
  if (!motion.data || motion.data->frameCount() == 0)
    return VtStr(
        "There are no frames of motion in the scene.\nOnly frames that have motion are used in the "
        "optimization.");
  MWSetMeasuredFunc measured(this, camera);
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  // Without smoothing the solve leaves the smoothed set alone: a set kept
  // from an earlier run would be drawn as this run's.
  VtDArray<VtDArray<VtPoint>> smoothed;
  if (!optimizeCamera(cameraSets, camera, *problemSetup.probDef.data, *problemSetup.bodyDef.data,
                      *motion.data, first, last, measured, smoothing, currentWeight, sceneMarkerWeight,
                      cameraAxisPaths2, smoothed)) {
    // The reason goes to the operator once, as the text of the box.
    VtExceptionHandler::Entry* newest = VtGlobalExceptionHandler().newestEntry();
    const VtStr text =
        newest && newest != mark ? newest->message() : VtStr("The camera could not be optimized.");
    VtGlobalExceptionHandler().printAndClearSince(mark, std::cerr);
    return text;
  }
  cameraAxisPaths3 = smoothed;
  computeCameraAxisPaths(cameraAxisPaths1, cameraSets.combined, camera);
  cameraAxisPathsCamera = camera;
  _updateMeasuredPositions();
  Transaction t;
  postUpdatePredictedPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
  return VtStr();
}

void MainWindow::Impl::_updateCameraAxisPaths(int camera) {
  if (cameraAxisPaths3.count() > 0) return;
  if (camera < 0) {
    cameraAxisPaths1.clear();
    cameraAxisPaths2.clear();
    cameraAxisPathsCamera = -1;
    return;
  }
  if (cameraAxisPaths1.count() > 0 && cameraAxisPathsCamera == camera) return;
  // A solved set of another camera would be drawn as if it were this one's.
  if (cameraAxisPathsCamera != camera) cameraAxisPaths2.clear();
  computeCameraAxisPaths(cameraAxisPaths1, cameraSets.combined, camera);
  cameraAxisPathsCamera = camera;
}

double MainWindow::Impl::defaultRayTolerance() const {
  const double kImageErrorPx = 0.5, kTimes = 3.0, kFloor = 0.1;
  const VhCalibration& cal = cameraSets.combined.merged;
  const CameraSet* set = cameraSets.master ? cameraSets.master : cameraSets.current;
  const double width = set ? set->pictureWidth() : 512.0;
  // The volume's centre: the point the cameras' axes pass nearest to, taken
  // as the mean of the cameras' positions, which stand around it.
  double cx = 0, cy = 0, cz = 0;
  int n = 0;
  for (int k = 0; k < cal.cameraCount(); ++k) {
    const VhImageRayCaster r = cal.rayCaster(k);
    cx += r.origin.x;
    cy += r.origin.y;
    cz += r.origin.z;
    ++n;
  }
  if (n == 0) return kFloor * 2;
  cx /= n;
  cy /= n;
  cz /= n;
  double worst = 0;
  for (int k = 0; k < cal.cameraCount(); ++k) {
    const VhImageRayCaster r = cal.rayCaster(k);
    const double u = std::sqrt(double(r.axisU.x) * r.axisU.x + double(r.axisU.y) * r.axisU.y +
                               double(r.axisU.z) * r.axisU.z);
    const double w = std::sqrt(double(r.axisW.x) * r.axisW.x + double(r.axisW.y) * r.axisW.y +
                               double(r.axisW.z) * r.axisW.z);
    if (!(w > 0)) continue;
    const double d = std::sqrt((r.origin.x - cx) * (r.origin.x - cx) + (r.origin.y - cy) * (r.origin.y - cy) +
                               (r.origin.z - cz) * (r.origin.z - cz));
    // World units per reference unit there, then per pixel.
    worst = std::max(worst, d * u / w * 512.0 / width);
  }
  return std::max(kFloor, kTimes * kImageErrorPx * worst);
}
