#pragma once
// The marker overlay of the 2-D view, free of the display: which point sets
// the Show toggles draw, and the GL matrix that carries world points
// through a camera's calibration into the view's image coordinates.
#include "toolkit/VtArray.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

class VhCalibration;

struct MarkerPointSets {
  VtDArray<VtPoint> predicted;
  VtDArray<int> predictedIds;
  VtDArray<VtPoint> measured;
  VtDArray<int> measuredIds;
};
// Raw Points on: the measured points, and with Markers on the visible
// predicted ones too; Raw Points off: the visible predicted points when
// Markers is on; both off: nothing. The predicted ids come out ascending,
// as the marker drawing searches them.
MarkerPointSets chooseMarkerPointSets(bool showMarkers, bool showRawPoints, const VtDArray<VtPoint>& visible,
                                      const VtDArray<int>& visibleIds, const VtDArray<VtPoint>& measured,
                                      const VtDArray<int>& measuredIds);

// Column-major, for glMultMatrixf under the view's image projection: world
// point p of camera c goes to the GL vertex of its ideal projection in a
// width x height image (the overlays' image point, one lower). Depth grows
// from the camera over 0.05 to 20 units of the calibration's third
// coordinate; points behind the camera are clipped.
void cameraImageMatrix(const VhCalibration& calibration, int c, int width, int height, float out[16]);

// cameraImageMatrix split in two, so that the scene can be lit through the
// camera: `eye` is rigid (GL's eye axes: x to the image's right, y up it,
// the camera at the origin looking down -z) and becomes the scene's own
// transform; `projection` (column-major, for glMultMatrixf under the image
// projection) carries eye points on to where cameraImageMatrix puts them.
// The camera matrix fixes the handedness of the camera coordinates, so
// `eye` is always a rotation and front faces keep their winding.
struct CameraViewMatrices {
  VtCoordSystem eye;
  float projection[16] = {};
};
// False when the calibration has no viewing axes (its coefficient rows are
// zero or parallel): there is nothing to light, and out is left as it was.
bool cameraViewMatrices(const VhCalibration& calibration, int c, int width, int height,
                        CameraViewMatrices& out);
