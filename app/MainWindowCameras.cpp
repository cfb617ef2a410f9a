// What the cameras dialog changes in the working model: each operation
// changes one thing of a camera set or camera and posts what depends on it.
#include <cmath>
#include <cstdio>

#include "app/MainWindow.h"
#include "capture/VhErrorScope.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtTrace.h"
#include "toolkit/math/VtPose.h"
#include "windows/CamerasWindow.h"

// Applies single edits to the camera sets in cameraSets and posts, through a Transaction, the
// updates that follow from them. Where an edit calls cameraSets.combined.update(), it does so
// before posting, so that the redraws work from the new merged calibration. Several image settings
// share _cameraSetImageChanged as their last step, and edits of a camera's motion or parameters
// discard the stored axis paths through _dropCameraAxisPaths. Operations that can be refused
// return the reason as text or report it; an empty text means the edit was done or there was
// nothing to do.
typedef MainWindow::Impl MW;

namespace {

// The calibration-frame transform that the set's current frame uses;
// null when the camera has none.
VtCoordSystem* currentCameraTransform(CameraSet* set) {
  const int camera = set->currentCamera;
  if (camera < 0 || camera >= set->cameraTransforms.count()) return nullptr;
  VtDArray<VtCoordSystem>& transforms = set->cameraTransforms[camera];
  if (transforms.isEmpty()) return nullptr;
  // Frames count from 1 and the array from 0, and a frame outside the range takes the nearest end:
  // with 10 transforms, frame 0 gives element 0 and frame 14 gives element 9.
  int k = set->currentFrame;
  if (k < 1) k = 1;
  if (k > transforms.count()) k = transforms.count();
  // Points into the set's own array, so _setCameraMotion edits the stored transform in place. The
  // pointer must not be kept across a change of that array.
  return &transforms[k - 1];
}

}  // namespace

void MW::_cameraSetFrameChanged(CameraSet* set) {
  if (!set) return;
  setCurrentFrame(set->currentFrame);
  // The frame is passed on for whichever set changed; the frame id and the 2D view follow only the
  // current set.
  if (set != cameraSets.current) return;
  Transaction t;
  _setCurrentFrameId(t, set->currentFrame);
  postRedraw2DView(t);
}

void MW::_moveCameraSet(int index) {
  const int p = cameraSets.indexOf(cameraSets.current);
  // The argument is an offset from the current set's position, not a position: with the current
  // set at 1 of three, 1 swaps it with the set at 2 and -1 with the set at 0. An offset of 2 or
  // more swaps the two ends and leaves the sets between them in place.
  const int q = p + index;
  const int n = cameraSets.sets.count();
  if (p < 0 || q < 0 || q >= n || q == p) return;
  CameraSet* moved = cameraSets.sets[p];
  cameraSets.sets[p] = cameraSets.sets[q];
  cameraSets.sets[q] = moved;
  cameraSets.combined.update();
  Transaction t;
  postRedraw2DView(t);
  postRedraw3DView(t);
}

void MW::_applyPlacements() {
  CameraSet* current = cameraSets.current;
  if (!current) return;
  VtCoordSystem inverse;
  // Taken once before the loop, because the loop also repositions the current set. Each set ends
  // up placed relative to the current one, whose own product with this inverse is the identity.
  inverse.setInverse(current->placementTransform);
  for (CameraSet* set : cameraSets.sets) {
    VtCoordSystem relative;
    VtCoordSystemMultiply(relative, set->placementTransform, inverse);
    VtPoint translation, rotation;
    matrixToPose(relative, translation, rotation);
    setCameraSetTranslationRotation(cameraSets, *set, translation, rotation);
  }
  Transaction t;
  postUpdateMeasuredPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
}

bool MW::_cameraMotion(VtPoint& translation, VtPoint& rotation) const {
  if (!_hasCurrentCamera()) return false;
  const VtCoordSystem* m = currentCameraTransform(cameraSets.current);
  if (!m) return false;
  matrixToPose(*m, translation, rotation);
  return true;
}

// Replaces the transform of one calibration frame only, the one the current frame selects. Without
// a current camera it returns an empty text, just as on success. It posts no update itself, unlike
// _resetCameraMotion.
VtStr MW::_setCameraMotion(const VtPoint& translation, const VtPoint& rotation) {
  if (!_hasCurrentCamera()) return VtStr("");
  if (!_currentCameraSetIsMaster()) return VtStr("Only a camera from the master camera set can have motion.");
  VtCoordSystem* m = currentCameraTransform(cameraSets.current);
  if (!m) return VtStr("The current camera has no motion.");
  poseToMatrix(*m, translation, rotation);
  cameraSets.combined.update();
  _dropCameraAxisPaths();
  return VtStr("");
}

// Resets every calibration frame of the current camera to the identity, not just the frame being
// shown. The number of transforms stays the same, so the camera still counts as having motion
// frames.
void MW::_resetCameraMotion() {
  if (!_hasCurrentCamera()) return;
  CameraSet* set = cameraSets.current;
  if (set->currentCamera >= set->cameraTransforms.count()) return;
  for (VtCoordSystem& m : set->cameraTransforms[set->currentCamera]) m = VtCoordSystem::identity;
  cameraSets.combined.update();
  _dropCameraAxisPaths();
  Transaction t;
  postUpdateMeasuredPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
}

// A set without raw data counts as having no globs. Null entries in the frame list are skipped,
// and the first frame with a glob ends the search.
bool MW::_hasRawDataGlobs(const CameraSet* set) const {
  const VhRawData* raw = set->rawData.data;
  if (!raw) return false;
  for (const VhRDFrame* f : raw->frames)
    if (f && f->globCount() > 0) return true;
  return false;
}

namespace {

// Frame n of the raw data and its glob ids become the fields 2n - 1 and 2n.
void splitIntoFields(CameraSet* set) {
  // Dereferenced without a test, so the set must have raw data; _setDeinterlace checks this before
  // calling.
  const VhRawData* raw = set->rawData.data;
  VtTracef("Raw data contains %d frames.\n", raw->frameCount);
  VhRawData* split = new VhRawData;
  split->fileFormat = raw->fileFormat;
  // Frames are looked up by number, and a number without a frame leaves both of its fields out.
  // Frame 3 becomes fields 5 and 6.
  for (int n = 1; n <= raw->lastFrameId(); ++n) {
    const VhRDFrame* f = raw->frame(n);
    if (!f) continue;
    VhRDFrame copy(*f);
    copy.number = 2 * n - 1;
    split->addFrame(copy);
    copy.number = 2 * n;
    split->addFrame(copy);
  }
  const GlobIdData* ids = set->globIds.data;
  GlobIdData* splitIds = new GlobIdData;
  if (ids) {
    // Frames and cameras count from 1 in record() and newFrameCam(), while the container itself is
    // indexed from 0.
    for (int f = 1; f <= ids->count(); ++f)
      for (int c = 1; c <= (*ids)[f - 1].count(); ++c) {
        const VhGIDFrameCam* record = ids->record(f, c);
        if (!record) continue;
        for (int field : {2 * f - 1, 2 * f}) {
          VhGIDFrameCam* r = splitIds->newFrameCam(field, c, record->ids.count());
          if (r) r->ids = record->ids;
        }
      }
  }
  // The old data goes only now, since the loops above read raw and ids through these same
  // pointers. The set ends up with a GlobIdData even if it had none before.
  delete set->rawData.data;
  set->rawData.data = split;
  set->rawData.dropSnapshot();
  delete set->globIds.data;
  set->globIds.data = splitIds;
  set->globIds.dropSnapshot();
}

}  // namespace

VtStr MW::_setDeinterlace(bool on) {
  CameraSet* set = cameraSets.current;
  if (!set) return VtStr("");
  if (!on && _hasRawDataGlobs(set))
    return VtStr("Deinterlacing cannot be disabled if this camera set has globs.");
  if (set->deinterlace == on) return VtStr("");
  // Read before the rate and frames change: afterwards the same frame number would stand for a
  // different time. The frame to show is found from this time further down.
  const float time = set->frameToTime(set->currentFrame);
  if (on) {
    // Each frame turns into two fields, so a rate of 30 becomes 60 and the take keeps its
    // duration.
    set->frameRate *= 2.0f;
    if (set->rawData.data) splitIntoFields(set);
  } else {
    set->frameRate *= 0.5f;
  }
  set->deinterlace = on;
  // The selected globs named globs of the old frames.
  _setSelectedGlobs(VtDArray<int>());
  refreshCamerasWindow();
  const int frame = _clampedFrameAtTime(set, 3, time);
  const FrameRange range = _cameraSetFrameRange(set);
  setFrameScaleRange(range, range, frame);
  Transaction t;
  _setCurrentFrameId(t, frame);
  postRedraw2DView(t);
  return VtStr("");
}

// With reload the background image is fetched again; without it only the view's centre is
// adjusted. Either way only the 2D view is redrawn.
void MW::_cameraSetImageChanged(bool reload) {
  Transaction t;
  if (reload)
    postUpdateBackgroundImage(t);
  else
    updateImageViewCentre();
  postRedraw2DView(t);
}

void MW::_setFieldDominance(int value) {
  if (!cameraSets.current) return;
  cameraSets.current->fieldDominance = value;
  _cameraSetImageChanged(true);
}

void MW::_setRotation(int value) {
  if (!cameraSets.current) return;
  cameraSets.current->imageRotation = value;
  _cameraSetImageChanged(true);
}

void MW::_setDeres(int level) {
  CameraSet* set = cameraSets.current;
  if (!set) return;
  // The zoom changes by a factor of two per level, so it must be computed before deres is
  // overwritten. Going from level 0 to 2 multiplies it by 4, and going back multiplies it by 0.25.
  set->zoom *= std::ldexp(1.0f, level - set->deres);
  set->deres = level;
  _releaseCurrentImage();
  _cameraSetImageChanged(true);
}

void MW::_removeCameraSetFromModel(CameraSet* set) {
  if (!set || cameraSets.indexOf(set) < 0) return;
  // The master role is given up and announced while the set still exists, so that
  // cameraSets.master never refers to a removed set.
  if (set == cameraSets.master) {
    _setMasterCameraSet(nullptr);
    masterCameraSetChanged();
  }
  _removeCameraSet(set);
  cameraSets.combined.update();
  Transaction t;
  postUpdateMeasuredPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
}

// All three must go together: _updateCameraAxisPaths returns at once while cameraAxisPaths3 has
// content, and it recomputes for an unchanged camera only when cameraAxisPaths1 is empty. That is
// why cameraAxisPathsCamera can stay as it is.
void MW::_dropCameraAxisPaths() {
  cameraAxisPaths1.clear();
  cameraAxisPaths2.clear();
  cameraAxisPaths3.clear();
}

void MW::_cameraParamsChanged() {
  _dropCameraAxisPaths();
  cameraSets.combined.update();
  Transaction t;
  postUpdateMeasuredPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
}

void MW::_clearCameraSetAnimations(CameraSet* set) {
  if (!set) return;
  // Selections and scene entries are dropped first, so that the scenes no longer show the
  // animations when they are cleared.
  clearSceneSelections();
  for (AnimSet* child : set->anims.children) removeAnimationFromScenes(*child);
  // With what each child shows: its model, motion, mapping and scalings.
  _clearCameraSetAnimation(set->anims);
  if (CamerasWindow* w = camerasWindow()) w->fillCameraSetContents(set);
  Transaction t;
  postRedraw2DView(t);
  postRedraw3DView(t);
}

bool MW::_openCalibration(CameraSet* set, const VtStr& path) {
  if (!set) return false;
  // Set before loading so that only errors raised by this load count. An error reported during the
  // load makes the call fail even if load() returns true.
  VhErrorMark mark;
  FileSource source;
  source.path = path;
  if (!set->calibration.load(source) || mark.errorSince()) return false;
  // The transforms are rebuilt from the new calibration before the combined one is updated from
  // the sets.
  set->rebuildCameraTransforms();
  cameraSets.combined.update();
  refreshCamerasWindow();
  Transaction t;
  postUpdateMeasuredPositions(t);
  postUpdatePredictedPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
  return true;
}

void MW::_setYScale(float value) {
  if (!cameraSets.current) return;
  cameraSets.current->yScale = value;
  _cameraSetImageChanged(false);
}

void MW::_setFrameOffset(int frames) {
  CameraSet* set = cameraSets.current;
  if (!set) return;
  set->imageFrameOffset = frames;
  _showMarks();
  Transaction t;
  // With a master set, this set's frame is found again from the master's current time. Without one
  // the frame id stays, and only the image and the 2D view are refreshed.
  if (cameraSets.master) {
    const float time = cameraSets.master->frameToTime(cameraSets.master->currentFrame);
    _setCurrentFrameId(t, _clampedFrameAtTime(set, 3, time));
  }
  postUpdateBackgroundImage(t);
  postRedraw2DView(t);
}

void MW::_setGamma(float value) {
  if (!cameraSets.current) return;
  cameraSets.current->gamma = value;
  _cameraSetImageChanged(true);
}

void MW::_setLinearize(bool on) {
  if (!cameraSets.current) return;
  cameraSets.current->linearize = on;
  _cameraSetImageChanged(true);
}

void MW::_setImageOffsets(float x, float y) {
  CameraSet* set = cameraSets.current;
  if (!set) return;
  set->placementOffset[0] = x;
  set->placementOffset[1] = y;
  updateImageViewCentre();
  // The offsets also affect measured positions and the 3D view, so this does not end in
  // _cameraSetImageChanged, which redraws 2D only.
  Transaction t;
  postUpdateMeasuredPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
}

namespace {

// The camera's angles of view in the merged calibration over the set's
// image; false without a valid camera there.
bool fieldOfView(const CameraSets& sets, int number, const CameraSet* set, float& fovX, float& fovY) {
  const VhCalibration& merged = sets.combined.merged;
  // The number counts from 0 here; callers subtract 1 from _globalCameraNumber, so a 0 from there
  // arrives as -1 and is rejected.
  if (number < 0 || number >= merged.cameraCount() || !merged.isCameraValid(number)) return false;
  // A take's set learns its size from the frames it shows.
  int width = set->imageWidth, height = set->imageHeight;
  // If either dimension is missing, both are replaced, so a width and a height from different
  // sources are never mixed.
  if (width <= 0 || height <= 0) {
    width = set->imageBufferWidth;
    height = set->imageBufferHeight;
  }
  if (width <= 0 || height <= 0) return false;
  VtCoordSystem pose;
  VhCameraPoseAndFieldOfView(merged, number, VtGlobImageRegion::forImageSize(width, height), pose, fovX,
                             fovY);
  return std::isfinite(fovX) && std::isfinite(fovY) && fovX > 0 && fovY > 0;
}

}  // namespace

bool MW::_setCurrentCameraLens(const CameraLens& given) {
  if (!_hasCurrentCamera()) return false;
  CameraSet* set = cameraSets.current;
  CameraLens lens = given;
  float fovX = 0, fovY = 0;
  // With a usable field of view, the lens is completed from it. Otherwise the given lens must
  // already hold focal length and both aperture sizes, or the call reports an error and stores
  // nothing.
  if (currentCameraCalibrated() &&
      fieldOfView(cameraSets, _globalCameraNumber(set, set->currentCamera) - 1, set, fovX, fovY)) {
    lens.completeFromFieldOfView(fovX, fovY);
  } else if (lens.focalLength.isNull() || lens.apertureWidth.isNull() || lens.apertureHeight.isNull()) {
    VtReportError("The current camera has no calibration.");
    return false;
  }
  if (set->cameraParams.count() <= set->currentCamera) set->cameraParams.resize(set->currentCamera + 1);
  // Only the aperture height is kept. _cameraParams derives the rest again from this height and
  // the calibration's angles of view.
  set->cameraParams[set->currentCamera].filmBackHeight = lens.apertureHeight;
  return true;
}

CameraLens MW::_cameraParams() {
  if (!_hasCurrentCamera() || !currentCameraCalibrated()) return CameraLens();
  CameraSet* set = cameraSets.current;
  float fovX = 0, fovY = 0;
  if (!fieldOfView(cameraSets, _globalCameraNumber(set, set->currentCamera) - 1, set, fovX, fovY))
    return CameraLens();
  // The list may be shorter than the camera's index, as it grows only when a lens is set; a
  // missing height is then taken as 1.0.
  VtNullable<float> filmBack;
  if (set->currentCamera < set->cameraParams.count())
    filmBack = set->cameraParams[set->currentCamera].filmBackHeight;
  return CameraLens(filmBack.isNull() ? VtNullable<float>(1.0f) : filmBack, fovX, fovY);
}

// Stores the current camera's ray weight. Missing entries up to that camera are filled with 1.0:
// for camera index 2 and an empty list, the result is 1, 1, value.
void MW::_setCameraValue(float value) {
  if (!_hasCurrentCamera()) return;
  CameraSet* set = cameraSets.current;
  while (set->rayWeights.count() <= set->currentCamera) set->rayWeights.append(1.0f);
  set->rayWeights[set->currentCamera] = value;
  Transaction t;
  postUpdateMeasuredPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
}

float MW::_cameraValue() {
  if (!_hasCurrentCamera()) return 1.0f;
  return _currentCameraWeight();
}
