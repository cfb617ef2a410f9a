// Camera parameters of the current camera: export of its calibration as a
// camera-parameter file, import of such a file into the camera, and the
// camera placed at the 3-D viewer's camera.
#include <algorithm>
#include <iostream>

#include "capture/VhErrorScope.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "toolkit/VtExceptionHandler.h"

typedef MotifMainWindow::Impl MW;

namespace {

// The set's picture size; a take's set learns it from the frames it shows.
// Zero each way while the set has shown none.
void cameraSetImageSize(const CameraSet& set, int size[2]) {
  size[0] = set.imageWidth;
  size[1] = set.imageHeight;
  if (size[0] <= 0 || size[1] <= 0) {
    size[0] = set.imageBufferWidth;
    size[1] = set.imageBufferHeight;
  }
  if (size[0] <= 0 || size[1] <= 0) size[0] = size[1] = 0;
}

// Both angles of view of a camera placed at the viewer: 45 degrees.
const float kViewFieldOfView = 0.785398f;

}  // namespace

bool MW::exportCameraParams(CameraSet* set, const VtStr& path, bool baked) {
  if (!set || set->currentCamera < 0) return false;
  const VhCalibration* source = set->calibration.data;
  int camera = set->currentCamera;
  if (baked) {
    source = &cameraSets.combined.merged;
    camera = _globalCameraNumber(set, set->currentCamera) - 1;
  }
  // A camera without coefficients would be written as a camera at the origin.
  if (!source || camera >= source->cameraCount() || !source->isCameraValid(camera)) {
    VtReportError("The current camera has no params.");
    return false;
  }
  const FrameRange range = _cameraSetFrameRange(set);
  int size[2];
  cameraSetImageSize(*set, size);
  VtNullable<float> filmBack;
  if (set->currentCamera < set->cameraParams.count())
    filmBack = set->cameraParams[set->currentCamera].filmBackHeight;
  CameraParams params;
  cameraParamsFromCalibration(params, *source, filmBack, size, camera, range.first, range.second);
  VhErrorMark mark;
  return params.writeFile(path) && !mark.errorSince();
}

bool MW::importCameraParams(CameraSet* set, const VtStr& path) {
  if (!set || set->currentCamera < 0) return false;
  CameraParams params;
  bool read = false;
  {
    // The reader starts on an empty chain; what the caller had pending
    // comes back under the reader's own entries, which alone judge it.
    VhChainAside aside;
    params.readFile(path);
    read = !VtErrorAddedSince(nullptr);
  }
  if (!read) return false;
  int size[2];
  cameraSetImageSize(*set, size);
  if (size[0] > 0) params.imageSize = CameraParams::IntPair{size[0], size[1]};
  return installCameraParams(set, params);
}

bool MW::installCameraParams(CameraSet* set, const CameraParams& params) {
  if (!set || set->currentCamera < 0) return false;
  const int camera = set->currentCamera;
  if (set->cameraParamTable.count() <= camera) set->cameraParamTable.resize(camera + 1);

  const FrameRange range = _cameraSetFrameRange(set);
  for (const CameraParams::Frame* f : params.frames)
    if (f->frameId < range.first || f->frameId > range.second) {
      VtReportError(
          "The camera parameters has values for frame %d, but the frame range of this camera set is %d-%d.",
          f->frameId, range.first, range.second);
      return false;
    }

  // Built aside, so that parameters that make no camera leave the old one.
  VhCalibration calibration(*set->calibration.data);
  if (calibration.cameraCount() <= camera)
    calibration.setCameraCount(std::max(set->cameraCount(), camera + 1));
  VhErrorMark mark;
  if (!setCameraFromParams(calibration, camera, params) || mark.errorSince()) {
    if (!mark.errorSince()) VtReportError("The camera parameters could not be installed.");
    return false;
  }
  set->cameraParamTable[camera] = params;
  *set->calibration.data = calibration;
  set->rebuildCameraTransforms();
  _setCombinedCamerasToSceneFrame();
  // The axis paths drawn for the camera went with its old pose.
  cameraAxisPaths3.clear();
  cameraAxisPaths1.clear();
  cameraAxisPaths2.clear();

  if (set == cameraSets.current) {
    CameraLens lens;
    lens.focalLength = params.focalLength;
    if (!params.cameraAperture.isNull()) {
      lens.apertureWidth = params.cameraAperture.value().width;
      lens.apertureHeight = params.cameraAperture.value().height;
    }
    setCurrentCameraLens(lens);
  }

  refreshCamerasWindow();
  Transaction t;
  // The camera moved: so do the 3-D positions measured through it.
  postUpdateMeasuredPositions(t);
  postUpdatePredictedPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
  return true;
}

void MW::setCameraFromView(const VtCoordSystem& viewTransform) {
  if (!_hasCurrentCamera()) {
    std::cerr << "No current camera\n";
    return;
  }
  CameraSet* set = cameraSets.current;
  CameraParams params;
  params.rotationMatrix = viewTransform.getRotation();
  params.translation = viewTransform.getTranslation();
  params.fovX = kViewFieldOfView;
  params.fovY = kViewFieldOfView;
  int size[2];
  cameraSetImageSize(*set, size);
  if (size[0] > 0) params.imageSize = CameraParams::IntPair{size[0], size[1]};
  installCameraParams(set, params);
}
