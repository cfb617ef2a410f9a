#pragma once
// The calibration a camera set works with: per camera its calibration
// frames, the eleven DLT coefficients in force at the current frame, whether
// the camera is calibrated, its lens and image region, and the geometry
// derived from the current coefficients (VhCalibrationGeometry.cpp).
//
// A camera is invalid (no calibration), valid from base coefficients (no
// frames), or valid from frames (its coefficients follow setFrame). The
// derived geometry of a valid camera always matches its coefficients.
//
// Camera coordinates of a world point p = (X, Y, Z) are
//   (u', v', w) = (L1 X + L2 Y + L3 Z + 10 L4, L5 X + L6 Y + L7 Z + 10 L8,
//                  L9 X + L10 Y + L11 Z + 1),
// its ideal image point x = 256 + u'/w, y = 256 - v'/w (y downwards). The
// lens maps an ideal point to the observed one through VtUndistortPoint and
// back through VtDistortPoint.
#include <iosfwd>

#include "capture/VhCalibrationData.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

// What a camera's image-point rays are made of, taken out of the
// calibration once for a run of globs of that camera.
struct VhImageRayCaster {
  VtLensDistortion lens;
  VtPoint origin;  // the camera centre
  VtPoint axisU;
  VtPoint axisV;
  VtPoint axisW;

  // The direction of the ray through the observed point, as imagePointRay.
  VtPoint direction(float x, float y) const;
};

class VhCalibration {
 public:
  static const int kCoefficientCount = VhCalibrationData::kCoefficientCount;
  static const int kMarkerWord = 9532010;

  VhCalibration();
  explicit VhCalibration(const VhCalibrationData& data);
  VhCalibration(const VhCalibration& other);
  VhCalibration& operator=(const VhCalibration& other);
  ~VhCalibration();

  // Camera count, validity, frames, K, lens and current coefficients, all
  // floats exactly; names and image regions are not compared.
  bool operator==(const VhCalibration& other) const;
  bool operator!=(const VhCalibration& other) const { return !(*this == other); }

  // ---- Cameras ----
  int cameraCount() const { return cameraCount_; }
  // New cameras are cleared as by clearCamera.
  void setCameraCount(int n);
  // Invalid, zero coefficients and geometry, K 0 with the default lens, no
  // frames; the name and the image region stay.
  void clearCamera(int c);
  // Every camera invalid and without frames; the rest stays.
  void clear();
  // No camera valid and none with a frame.
  bool isEmpty() const;
  bool isCameraValid(int c) const { return valid_[c] != 0; }
  // Coefficients, extra parameters and validity of the other's camera oc;
  // frames and geometry stay as they are.
  void copyCamera(int c, const VhCalibration& other, int oc);
  // The eleven values become camera c's current coefficients; the camera is
  // valid and its geometry follows them. Frames stay as they are.
  void setCameraCoefficients(int c, const float coefficients[kCoefficientCount]);
  // Camera c takes the lens values (radial, tangential, centre and scale)
  // of the other's camera oc, and K becomes 0 so that those values stay in
  // force (setK would replace them). Name and image region stay.
  void copyLens(int c, const VhCalibration& other, int oc);

  float coefficient(int c, int k) const { return coefficients_[k][c]; }
  // The current coefficients of camera c (11 values).
  void currentCoefficients(int c, VtArray<float>& out) const;
  const VhCalibrationData::ExtraParameters& extraParameters(int c) const { return extraParameters_[c]; }
  VtLensDistortion lens(int c) const { return extraParameters_[c].lens(); }

  // ---- Calibration frames ----
  int frameCount(int c) const { return frames_[c].count(); }
  VtDArray<int> frameIds(int c) const;
  // The frame with that number, clamped to the first and the last; null
  // when camera c has none.
  const VtDArray<float>* frameCoefficients(int c, int frame) const;
  // Every camera with frames takes its frame clamp(frame - 1, 0, n - 1).
  void setFrame(int frame);
  // Stores the current coefficients as frame n (1..frameCount(c) + 1;
  // n = frameCount(c) + 1 appends). Other numbers are ignored.
  void storeFrame(int c, int n);

  // ---- Lens ----
  // K and the lens VtLensDistortion(k), also for k = 0 (the default lens).
  void setK(int c, float k);
  // The lens record (a DISTORTION block), K 0 so that it stays in force.
  void setLens(int c, const VtLensDistortion& lens);

  // ---- Conversion and files ----
  // False (nothing changed) for data that does not hold all its cameras.
  bool assign(const VhCalibrationData& data);
  void toCalibrationData(VhCalibrationData& data) const;
  // A calibration with n > 0 cameras accepts only a file of n cameras.
  // False, with the calibration unchanged, on any error.
  bool read(std::istream& in);
  bool readFile(const char* path);
  bool write(std::ostream& out) const;
  // Writes beside the file and renames over it only when all went well.
  bool writeFile(const char* path) const;

  // ---- Geometry (no validity checks: callers test isCameraValid) ----
  void dltTransform(const VtPoint& p, int c, VtPoint& out) const;
  void projectIdeal(const VtPoint& p, int c, float& x, float& y) const;
  // Where the camera's image shows p: the ideal point through the lens.
  void projectPoint(const VtPoint& p, int c, float& x, float& y) const;
  bool isPointVisible(const VtPoint& p, int c) const;
  // Rows (L1, L5, L9, 0), (L2, L6, L10, 0), (L3, L7, L11, 0),
  // (10 L4, 10 L8, 1, 1), negated (but for its fourth column) when the
  // determinant of its 3x3 block is positive, so that the third camera
  // coordinate grows from the camera into the scene.
  void cameraMatrix(VtCoordSystem& out, int c) const;
  void inverseCameraMatrix(VtCoordSystem& out, int c) const;
  // The ray through an observed image point, from the camera centre; the
  // direction is not normalised (one unit of the third camera coordinate).
  void imagePointRay(VtPoint& origin, VtPoint& direction, int c, float x, float y) const;
  VhImageRayCaster rayCaster(int c) const;
  // The coefficients of a camera matrix (scaled so that m[3][2] is 1); the
  // camera becomes valid.
  void setCameraMatrix(const VtCoordSystem& m, int c);
  // Moves every projected point dx right and dy down, and the lens centre
  // with it; K becomes 0 so that the explicit lens values stay in force.
  void shiftImage(int c, float dx, float dy);
  // Afterwards the camera shows p where it showed p·t before.
  void transformCamera(const VtCoordSystem& t, int c);
  // Afterwards the camera shows p·v where it showed p before.
  void moveCamera(const VtCoordSystem& v, int c);

  const VtPoint& position(int c) const { return positions_[c]; }
  const VtPoint& axisU(int c) const { return axesU_[c]; }
  const VtPoint& axisV(int c) const { return axesV_[c]; }
  const VtPoint& axisW(int c) const { return axesW_[c]; }
  const VtPoint& axisPoint(int c) const { return axisPoints_[c]; }

 private:
  void updateGeometry(int c);
  void setCurrent(int c, const float* l);

  VtDArray<VtDArray<VtDArray<float> > > frames_;
  int marker_;
  int cameraCount_ = 0;
  VtDArray<VtPoint> positions_;
  VtDArray<VtPoint> axesU_;
  VtDArray<VtPoint> axesV_;
  VtDArray<VtPoint> axesW_;
  VtDArray<VtPoint> axisPoints_;
  VtDArray<float> coefficients_[kCoefficientCount];
  VtDArray<VhCalibrationData::ExtraParameters> extraParameters_;
  VtDArray<int> valid_;
};

// Inline: rays are cast per glob, by the thousand a frame range.
inline VtPoint VhImageRayCaster::direction(float x, float y) const {
  VtDistortPoint(x, y, lens);
  const float u = x - 256.0f;
  const float v = 256.0f - y;
  const VtPoint& a = axisU;
  const VtPoint& b = axisV;
  const VtPoint& w = axisW;
  return VtPoint(u * a.x + v * b.x + w.x, u * a.y + v * b.y + w.y, u * a.z + v * b.z + w.z);
}

inline VhImageRayCaster VhCalibration::rayCaster(int c) const {
  VhImageRayCaster r;
  r.lens = lens(c);
  r.origin = positions_[c];
  r.axisU = axesU_[c];
  r.axisV = axesV_[c];
  r.axisW = axesW_[c];
  return r;
}

inline void VhCalibration::imagePointRay(VtPoint& origin, VtPoint& direction, int c, float x, float y) const {
  const VhImageRayCaster r = rayCaster(c);
  origin = r.origin;
  direction = r.direction(x, y);
}
