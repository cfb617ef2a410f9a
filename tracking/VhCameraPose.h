#pragma once
// A calibrated camera as a pose with horizontal and vertical field-of-view
// angles, and a camera lens completed from those angles. The pose members
// of VhDlt_t (capture/VhDltSet.h) are defined with this code.
//
// The reference image is 512 units wide and 440 high, its DLT centre at
// (256, 256), 36 units below the image's centre row. A measured image of
// w x h pixels fills it, pixel i of a row centred at i * 512 / w (and
// likewise down with 440 and h). Angles are in radians.
#include "toolkit/VtArray.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtLensDistortion.h"
#include "toolkit/math/VtPoint.h"

class VhCalibration;

// atan2(|a x b|, a . b), in [0, pi].
float angleBetween(const VtPoint& a, const VtPoint& b);

// The pose of a camera, or of a 3-D view's eye, from its axes: image right,
// image up and back (away from what it looks at) as the rotation's rows,
// translated to the eye. The axes are taken as given, neither normalised
// nor made orthogonal.
VtCoordSystem VhCameraPoseFromAxes(const VtPoint& right, const VtPoint& up, const VtPoint& back,
                                   const VtPoint& eye);

// Pose and angles of a calibration's camera c over an image region given in
// image units; an all-zero region gives zero angles.
void VhCameraPoseAndFieldOfView(const VhCalibration& calibration, int c, const VtGlobImageRegion& region,
                                VtCoordSystem& pose, float& fovX, float& fovY);

struct CameraLens {
  CameraLens() = default;
  // The aperture height given, the rest completed from the angles.
  CameraLens(const VtNullable<float>& apertureHeight, float fovX, float fovY);

  VtNullable<float> focalLength;
  VtNullable<float> apertureWidth;  // film back, in the unit of the focal length
  VtNullable<float> apertureHeight;

  // The first member that is set decides the other two; with none set
  // nothing changes.
  void completeFromFieldOfView(float fovX, float fovY);
};
