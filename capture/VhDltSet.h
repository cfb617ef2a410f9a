#pragma once
// The calibration of several cameras in double precision, for deriving
// camera poses and fields of view from a calibration and a calibration from
// poses and fields of view. One coefficient set per camera: no calibration
// frames, no validity flags.
//
// The coefficients mean what they mean for VhCalibration; the geometry is
// the camera centre, the world change for one unit of u' and of v', and the
// point of the optical axis one unit of the third camera coordinate in
// front of the centre. A camera whose coefficients are all zero has no
// calibration and zero geometry.
#include <cstdint>

#include "capture/VhCalibrationData.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

class VhDlt_t {
 public:
  static const int kCoefficientCount = VhCalibrationData::kCoefficientCount;

  struct Double3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
  };

  int64_t cameraCount() const { return cameraCount_; }
  // New cameras get default parameters, zero coefficients and geometry.
  void setCameraCount(int64_t n);

  // The data's extra parameters as they are (K is not expanded) and its
  // base coefficients; its calibration frames are not looked at. False,
  // with nothing changed, for data that does not hold all its cameras.
  bool setFromCalibrationData(const VhCalibrationData& data);
  // setFromCalibrationData, then computeCameraMatrices.
  bool setCalibration(const VhCalibrationData& data);
  // Camera count, extra parameters and the coefficients rounded to float as
  // base coefficients.
  void toCalibrationData(VhCalibrationData& data) const;
  // Unchanged on failure.
  bool readFile(const char* path);
  bool writeFile(const char* path) const;

  // The geometry of every camera from its coefficients.
  void computeCameraMatrices();
  // The coefficients of camera c from its geometry.
  void setCoefficientsFromGeometry(int c);

  bool isCameraValid(int c) const;
  bool hasGeometry(int c) const;
  void clearCamera(int c);

  // With u = x - 256, v = 256 - y: axisPoint + u axisU + v axisV, where the
  // ray through (x, y) meets the plane one unit in front of the camera.
  VtPoint pointAtUnitDepth(int c, float x, float y) const;
  // (axisPoint - position) + u axisU + v axisV, not normalised; no lens.
  VtPoint rayDirection(int c, float x, float y) const;
  VtPoint unitRayDirection(int c, float x, float y) const;

  // ---- Poses and fields of view (tracking/VhCameraPose.cpp) ----
  // Pose rows: image right, image up, backwards (the camera looks along
  // -z), position. Angles in radians.
  void setCameraGeometry(int c, const VtCoordSystem& pose, float fovX, float fovY, float scaleX,
                         float scaleY);
  void measurePoseAndFieldOfView(int c, int w, int h, VtCoordSystem& pose, float& fovX, float& fovY) const;
  void setFromPoseAndFieldOfView(int c, int w, int h, const VtCoordSystem& pose, float fovX, float fovY);

  const VhCalibrationData::ExtraParameters& extraParameters(int c) const { return extraParameters_[c]; }
  double coefficient(int c, int k) const { return coefficients_[k][c]; }
  void setCoefficient(int c, int k, double v) { coefficients_[k][c] = v; }
  const Double3& position(int c) const { return positions_[c]; }
  const Double3& axisU(int c) const { return axesU_[c]; }
  const Double3& axisV(int c) const { return axesV_[c]; }
  const Double3& axisPoint(int c) const { return axisPoints_[c]; }

 private:
  void computeCamera(int c);

  VtDArray<VhCalibrationData::ExtraParameters> extraParameters_;
  VtDArray<double> coefficients_[kCoefficientCount];
  VtDArray<Double3> positions_;
  VtDArray<Double3> axesU_;
  VtDArray<Double3> axesV_;
  VtDArray<Double3> axisPoints_;
  int64_t cameraCount_ = 0;
};
