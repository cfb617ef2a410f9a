#pragma once
// The solver's model of one calibrated camera, built from the eleven DLT
// coefficients L0..L10 and a lens record. In centred coordinates
// u = x − 256, v = 256 − y (x, y after lens correction):
//   u = (L0 X + L1 Y + L2 Z + 10 L3) / (L8 X + L9 Y + L10 Z + 1)
//   v = (L4 X + L5 Y + L6 Z + 10 L7) / (L8 X + L9 Y + L10 Z + 1)
#include <ostream>

#include "solver/VpVector.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtLensDistortion.h"

struct VpImage_t;
class VhCalibrationData;

class VpCamera {
 public:
  // No check: a singular coefficient set gives non-finite fields.
  VpCamera(const double l[11], const VtLensDistortion& lens);
  ~VpCamera() {}

  // Null when all eleven are exactly 0.0 (a NaN is not), or when the
  // geometry they give is not finite.
  static VpCamera* create(const double l[11], const VtLensDistortion& lens);

  // The ideal image position, without lens.
  void project(const VpPosVector& p, double& x, double& y) const;
  // project, then the lens undone: the position in the measured image.
  void projectToImage(const VpPosVector& p, double& x, double& y) const;
  // projectToImage as a new double[2] the caller deletes with delete[].
  double* imagePosition(const VpPosVector& p) const;
  // The point's depth in units of centerDirection.
  double depth(const VpPosVector& p) const;
  // The ray from the focal point through a measured pixel position, weight 1.
  void imageRay(double x, double y, VpImage_t& ray) const;

  VpPosVector focalPoint;
  VpPosVector imageCenter;
  VpPosVector perXPixel;
  VpPosVector perYPixel;
  VpPosVector centerDirection;
  VpPosVector projectionRows[3];
  VtLensDistortion lens;
};

std::ostream& operator<<(std::ostream& out, const VpCamera& camera);

// Builders from a calibration. Each gives a null camera where the data is
// incomplete (an array shorter than the camera count, a frame of fewer than
// eleven values) or the coefficients are all zero.
VtLensDistortion solverCameraLens(const VhCalibrationData& data, int i);
VpCamera* makeSolverCamera(const VhCalibrationData& data, int i);
void makeSolverCameras(VtDArray<VpCamera*>& cameras, const VhCalibrationData& data);
// Frame k counts from 1.
VpCamera* makeFrameSolverCamera(const VhCalibrationData& data, int i, int k);
// One row per frame, one column per camera; flat holds every camera once
// and is the only array to delete them through.
void makeFrameSolverCameraTable(VtDArray<VtDArray<VpCamera*>>& table, VtDArray<VpCamera*>& flat,
                                const VhCalibrationData& data, int frameCount);
void deleteFrameSolverCameraTable(VtDArray<VtDArray<VpCamera*>>& table, VtDArray<VpCamera*>& flat);
void deleteSolverCamera(VpCamera** camera);
