#pragma once
// A DLT camera calibration in the 3-D view: per calibrated camera a glyph
// (its image rectangle as a pyramid, its number, optionally its image
// axes), the rays to its ground footprint with the footprint's outline, and
// on request the volume that all calibrated cameras see together.
#include <cstdint>

#include "animation/VagDrawable.h"
#include "capture/VhDltSet.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtLensDistortion.h"
#include "toolkit/math/VtPoint.h"

class VagMaterial;
class VhCalibration;

class VhagDltDrawable : public VagDrawable {
 public:
  // The four ground corners of one camera's footprint.
  typedef VtDArray<VtPoint> Extents;

  static const int kColorCount = 8;
  // How far rays that never reach the ground are followed.
  static constexpr float kFarDistance = 2500.0f;

  VhagDltDrawable() = default;
  VhagDltDrawable(const VhagDltDrawable&) = delete;
  VhagDltDrawable& operator=(const VhagDltDrawable&) = delete;
  ~VhagDltDrawable() override;

  // Takes over the cameras of the data at the calibration frame and
  // recomputes extents, colours, materials and volume. Data that does not
  // hold all its cameras (left by a failed read) gives no cameras.
  void setCalibration(const VhCalibrationData& data, int frame);
  void draw(bool pushMatrix) override;

  // At least one non-zero (or NaN) coefficient.
  bool isCalibrated(int camera) const;

  VhDlt_t dlt;
  VtDArray<Extents> extents;
  VtDArray<unsigned int> colors;
  VtDArray<VagMaterial*> materials;
  VtDArray<VtDArray<VtPoint>> volume;
  VtDArray<int64_t> volumeTags;
  bool showAllCameras = true;
  uint32_t labelColor = 0;
  float groundHeight = 0;
  int rayMode = 0;
  int selectedCamera = 0;
  bool showVolume = false;
  bool showAxes = false;
  bool showFrustum = true;

 private:
  void computeFromCalibration(const VhCalibration& calibration);
  void computeVolume(const VhCalibration& calibration);
  void deleteMaterials();
  // The corners of camera's image rectangle in its glyph.
  void glyphCorners(int camera, const VtPoint& p, VtPoint corners[4]) const;
  void drawGlyph(int camera, const VtPoint& p);
  // The camera's number beside its glyph as the view shows it; drawn after
  // every glyph and over them, so that no glyph, its own or another's,
  // hides it.
  void drawLabel(int camera, const VtPoint& p);
  void drawRays(int camera, const VtPoint& p);
  void drawVolume();
};

// The region stored in the extra parameters, or the whole image (0 to 512
// in x and y) when it is all zero.
VtGlobImageRegion VhagImageRegion(const VhCalibrationData::ExtraParameters& parameters);
// Where the ray through image point (x, y) of camera c meets y = height;
// a ray that does not reach it in front of the camera is followed for
// 2500 of its lengths.
VtPoint VhagGroundPoint(const VhCalibration& calibration, int c, float x, float y, float height);
// The point 2500 units along the ray through image point (x, y).
VtPoint VhagFarPoint(const VhCalibration& calibration, int c, float x, float y);
// The four sides and the far end of camera c's view pyramid.
void VhagCameraFrustum(const VhCalibration& calibration, int c, VtDArray<VtDArray<VtPoint>>& out);

// Triangle (p, u, w) with normal (w - u) x (p - u); a degenerate one is not
// drawn.
void VhagDrawTriangle(const VtPoint& p, const VtPoint& u, const VtPoint& w);
void VhagDrawSegment(const VtPoint& a, const VtPoint& b);
// The part of the footprint edge a-b that lies on the ground, cut where a
// corner beyond the far limit leaves it.
void VhagDrawFootprintEdge(const VtPoint& a, const VtPoint& b, const VtPoint& position, float farDistance,
                           float groundHeight);

// Camera number (index + 1): its position and footprint corners when it is
// calibrated.
bool VhagCameraCorners(const VhagDltDrawable& drawable, int cameraNumber, VtPoint& position,
                       VtPoint corners[4]);
void VhagCameraPositions(const VhagDltDrawable& drawable, VtDArray<VtPoint>& positions);
// The ray direction through a raw digitiser point of camera c.
VtPoint VhagRawToRay(float rawX, float rawY, int c, const VhagDltDrawable& drawable);
// Image point to raw digitiser point.
void VhagImageToRaw(float x, float y, int& rawX, int& rawY);
// The midpoint of the closest points of the rays through a raw point of
// camera c and one of camera d; the result is half their distance.
float VhagTriangulate(const VhagDltDrawable& drawable, int c, const VtPoint2D& rawC, int d,
                      const VtPoint2D& rawD, VtPoint& midpoint);
