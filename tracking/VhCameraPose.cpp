// Camera poses and fields of view, to and from calibrations.
#include "tracking/VhCameraPose.h"

#include <cmath>

#include "capture/VhCalibration.h"
#include "capture/VhCalibrationData.h"
#include "capture/VhDltSet.h"
#include "toolkit/math/VtCoordSystemInverse.h"

namespace {

// Half-widths of the reference image about the DLT centre.
const double kHalfWidth = 256.0;
const double kHalfHeight = 220.0;
// Rays are asked for in coordinates of this reference image, whatever the real size of the window.
const double kWidth = 512.0;
const double kHeight = 440.0;

// The vector must not have zero length.
VtPoint normalized(const VtPoint& v) { return v / v.length(); }

VtPoint toPoint(const VhDlt_t::Double3& d) { return VtPoint(float(d.x), float(d.y), float(d.z)); }

// The edges of an image as its left, right, bottom and top edge points.
struct Edges {
  float left, right, top, bottom, centreX, centreY;
};

// Pixel i of a w-pixel row is centred at i * 512 / w.
Edges imageEdges(int w, int h) {
  // The outer edges lie half a pixel beyond the first and last pixel centres. For w = 1024 they
  // are -0.25 and 511.75, and the centre is 255.75, midway between them and not at 256.
  Edges e;
  e.left = float(-kHalfWidth / w);
  e.right = float((w - 0.5) * kWidth / w);
  e.centreX = float(0.5 * (w - 1) * kWidth / w);
  e.top = float(-kHalfHeight / h);
  e.bottom = float((h - 0.5) * kHeight / h);
  e.centreY = float(0.5 * (h - 1) * kHeight / h);
  return e;
}

// Angles between the opposite edge rays, and the pose looking along the
// bisector of the vertical edge rays with its x axis across axisU.
void poseFromEdgeRays(const VtPoint& dL, const VtPoint& dR, const VtPoint& dB, const VtPoint& dT,
                      const VtPoint& axisU, const VtPoint& position, VtCoordSystem& pose, float& fovX,
                      float& fovY) {
  // The rays must be of equal length, as both callers ensure, or the sum below would not be the
  // bisector.
  fovX = angleBetween(dL, dR);
  fovY = angleBetween(dB, dT);
  // The camera looks along its negative z axis, hence the sign. The two cross products then give a
  // y at right angles to z and `axisU`, and an x that is `axisU` without its part along z. Lengths
  // are put right only afterwards, as the products need directions alone.
  VtPoint z = -(dB + dT) / 2.0f;
  VtPoint y = VtCross(z, axisU);
  VtPoint x = VtCross(y, z);
  x = normalized(x);
  y = normalized(y);
  z = normalized(z);
  pose = VhCameraPoseFromAxes(x, y, z, position);
}

// Tangent of the half angle per reference pixel: 90 degrees over 256 gives 1 / 256.
float halfAngleScale(float fov, double half) { return float(std::tan(double(fov) / 2.0) / half); }

}  // namespace

// The axes become the rows of the rotation, which is how setCameraGeometry reads them back, with
// the eye in row 3.
VtCoordSystem VhCameraPoseFromAxes(const VtPoint& right, const VtPoint& up, const VtPoint& back,
                                   const VtPoint& eye) {
  return VtCoordSystem(VtMatrix3(right, up, back), eye);
}

// Needs no unit vectors and stays accurate for small angles, where an arc cosine of the dot
// product loses digits. The result lies between 0 and pi.
float angleBetween(const VtPoint& a, const VtPoint& b) {
  return std::atan2(VtCross(a, b).length(), a.dot(b));
}

// ---- VhDlt_t pose members -----------------------------------------------------

void VhDlt_t::setCameraGeometry(int c, const VtCoordSystem& pose, float fovX, float fovY, float scaleX,
                                float scaleY) {
  // Scales the pose's x axis so that 256 reference pixels from the centre span the tangent of half
  // the field of view, times the correction factor.
  const double kx = float(std::tan(double(fovX) / 2.0) / kHalfWidth * double(scaleX));
  const double ky = float(std::tan(double(fovY) / 2.0) / kHalfHeight * double(scaleY));
  Double3 p, u, v, a;
  p.x = pose.m[3][0], p.y = pose.m[3][1], p.z = pose.m[3][2];
  // The axis point lies one step along the viewing direction, against the pose's third row.
  a.x = p.x - pose.m[2][0], a.y = p.y - pose.m[2][1], a.z = p.z - pose.m[2][2];
  u.x = pose.m[0][0] * kx, u.y = pose.m[0][1] * kx, u.z = pose.m[0][2] * kx;
  v.x = pose.m[1][0] * ky, v.y = pose.m[1][1] * ky, v.z = pose.m[1][2] * ky;
  positions_[c] = p;
  axisPoints_[c] = a;
  axesU_[c] = u;
  axesV_[c] = v;
}

void VhDlt_t::measurePoseAndFieldOfView(int c, int w, int h, VtCoordSystem& pose, float& fovX,
                                        float& fovY) const {
  const Edges e = imageEdges(w, h);
  const VtPoint dL = unitRayDirection(c, e.left, e.centreY);
  const VtPoint dR = unitRayDirection(c, e.right, e.centreY);
  const VtPoint dB = unitRayDirection(c, e.centreX, e.bottom);
  const VtPoint dT = unitRayDirection(c, e.centreX, e.top);
  // `axisU` goes in unnormalised here; its length cancels when the axes are normalised.
  poseFromEdgeRays(dL, dR, dB, dT, toPoint(axesU_[c]), toPoint(positions_[c]), pose, fovX, fovY);
}

void VhDlt_t::setFromPoseAndFieldOfView(int c, int w, int h, const VtCoordSystem& pose, float fovX,
                                        float fovY) {
  const VtMatrix3 rt = pose.getRotation();
  VtMatrix3 r = rt;
  VtCoordSystem q = pose;
  float sx = 1.0f, sy = 1.0f;
  // A first guess with no correction, which the rounds below measure and improve. They need only
  // the geometry, so the coefficients are set once at the end.
  setCameraGeometry(c, q, fovX, fovY, 1.0f, 1.0f);
  // The measured pose looks along the bisector of the window's edges, not
  // through the DLT centre: two rounds correct the scales and the rotation.
  for (int round = 0; round < 2; ++round) {
    VtCoordSystem measured;
    float mx = 0, my = 0;
    measurePoseAndFieldOfView(c, w, h, measured, mx, my);
    // The factor grows by wanted over measured tangent: 0.5 wanted and 0.4 measured multiply it by
    // 1.25. The half-width cancels out. Factors accumulate over the rounds because each geometry
    // is built anew from the wanted field of view.
    sx = (halfAngleScale(fovX, kHalfWidth) / halfAngleScale(mx, kHalfWidth)) * sx;
    sy = (halfAngleScale(fovY, kHalfHeight) / halfAngleScale(my, kHalfHeight)) * sy;
    VtMatrix3 rmInverse, correction;
    // The correction is the turn from the measured to the wanted rotation; it is the identity once
    // both agree, and `r` then stays put.
    VtMatrix3Inverse(rmInverse, measured.getRotation());
    VtMatrix3Multiply(correction, rmInverse, rt);
    VtMatrix3Multiply(r, r, correction);
    q.setRotation(r);
    setCameraGeometry(c, q, fovX, fovY, sx, sy);
  }
  setCoefficientsFromGeometry(c);
}

// ---- Calibrations and lenses --------------------------------------------------

CameraLens::CameraLens(const VtNullable<float>& apertureHeight, float fovX, float fovY)
    : apertureHeight(apertureHeight) {
  // Runs after the height is stored, as it derives the other lens values from one already known.
  completeFromFieldOfView(fovX, fovY);
}

void VhCameraPoseAndFieldOfView(const VhCalibration& calibration, int c, const VtGlobImageRegion& region,
                                VtCoordSystem& pose, float& fovX, float& fovY) {
  VhCalibrationData data;
  calibration.toCalibrationData(data);
  VhDlt_t dlt;
  dlt.setFromCalibrationData(data);
  // Must come before any ray is asked for.
  dlt.computeCameraMatrices();
  // Edge rays are taken through the region's middle lines, so for an off-centre region the pose
  // looks at the region and not along the camera's own axis.
  const float xM = (region.left_edge_x + region.right_edge_x) / 2.0f;
  const float yM = (region.top_edge_y + region.bottom_edge_y) / 2.0f;
  const VtPoint dL = normalized(dlt.rayDirection(c, region.left_edge_x, yM));
  const VtPoint dR = normalized(dlt.rayDirection(c, region.right_edge_x, yM));
  const VtPoint dB = normalized(dlt.rayDirection(c, xM, region.bottom_edge_y));
  const VtPoint dT = normalized(dlt.rayDirection(c, xM, region.top_edge_y));
  poseFromEdgeRays(dL, dR, dB, dT, normalized(toPoint(dlt.axisU(c))), toPoint(dlt.position(c)), pose, fovX,
                   fovY);
}

// The first value known, in the order focal length, width, height, decides, and the other two are
// overwritten to suit it. With none known nothing changes. Half-angle tangents of 0.8 and 0.5 give
// e = 1 and f = 1.6, so a height of 24 yields focal length 24 and width 38.4. The vertical field
// of view must not be zero, as both ratios divide by its tangent.
void CameraLens::completeFromFieldOfView(float fovX, float fovY) {
  const double tx = std::tan(double(fovX) / 2.0);
  const double ty = std::tan(double(fovY) / 2.0);
  const float e = float(0.5 / ty);  // focal length per aperture height
  const float f = float(tx / ty);   // aperture width per height
  if (!focalLength.isNull()) {
    const float h = focalLength.value() / e;
    apertureWidth = f * h;
    apertureHeight = h;
  } else if (!apertureWidth.isNull()) {
    const float h = apertureWidth.value() / f;
    focalLength = e * h;
    apertureHeight = h;
  } else if (!apertureHeight.isNull()) {
    const float h = apertureHeight.value();
    focalLength = e * h;
    apertureWidth = f * h;
  }
}
