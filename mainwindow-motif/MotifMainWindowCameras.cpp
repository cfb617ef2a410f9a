// The cameras dialog of the main window: built once at start-up, its edits
// forwarded to the controller, and the controller's changes shown in it.
#include <algorithm>
#include <cmath>

#include "mainwindow-motif/MotifMainWindow.h"
#include "media/VgImageFile.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtInterpolate.h"

// This is the layer between the cameras dialog and the main window's controller. The hooks pass
// the controller's changes to the dialog, and most do nothing while it has no widgets, so the
// controller may call them at any time. The client goes the other way: each edit in the dialog
// becomes a call on impl, followed by a dialog refresh or redraw where the edit needs one here.
// The last method works on pixels instead, straightening the current set's image for the lens and
// then applying its gamma.
typedef MotifMainWindow::Impl MW;
typedef MW::CamerasDialogMotifClient Client;

// ---- The hooks ----

void MW::createCamerasWindow() {
  // A second call finds the widgets and returns, so callers need not check first. The camera sets
  // and the client are handed over before create, so they are in place while the widgets are
  // built.
  if (!camerasDialog.hasNoWidget()) return;
  camerasDialog.setCameraSets(&cameraSets);
  camerasDialog.setMotifClient(camerasWindowClient(), &camerasDialogMotifClient);
  camerasDialog.create(camerasDialog, mainForm, "camerasDialog", VwArgList());
}

// Null until the widgets exist: the controller then makes its choices itself
// instead of waiting for the tree to report them.
CamerasWindow* MW::camerasWindow() { return camerasDialog.hasNoWidget() ? nullptr : &camerasDialog; }

// Hiding a dialog that was never built does not build it; showing one does.
void MW::setCamerasWindowVisible(bool visible) {
  if (!visible) {
    if (!camerasDialog.hasNoWidget()) camerasDialog.hide();
    return;
  }
  createCamerasWindow();
  camerasDialog.show();
}

void MW::refreshCamerasWindow() {
  if (!camerasDialog.hasNoWidget()) camerasDialog.refreshCameraFields();
}

void MW::masterCameraSetChanged() {
  if (!camerasDialog.hasNoWidget()) camerasDialog.refreshCameraSetList();
}

void MW::clearCamerasWindow() {
  if (!camerasDialog.hasNoWidget()) camerasDialog.clearCameraSets();
}

void MW::addCameraSetToCamerasWindow(CameraSet* cameraSet) {
  if (!camerasDialog.hasNoWidget()) camerasDialog.addCameraSet(cameraSet);
}

bool MW::camerasWindowWasOpen() { return camerasDialog.isOpen(); }
void MW::restoreCamerasWindowState(const WindowState& state) { camerasDialog.restore(state); }

// ---- The dialog's client ----

void Client::goToCameraSetFrame(CameraSet* set) { impl->_cameraSetFrameChanged(set); }
void Client::makeMaster() { impl->_makeMasterCameraSet(); }

// The tree is refreshed after the move, since it would otherwise still list the sets in their old
// order.
void Client::moveCameraSet(int step) {
  impl->_moveCameraSet(step);
  impl->camerasDialog.refreshCameraSetList();
}

// An empty text means success, and only then are the fields refreshed and both views redrawn,
// under one transaction. Any other text goes back to the caller with nothing refreshed.
VtStr Client::optimizeSync(bool withFrameRate) {
  const VtStr text = impl->optimizeSync(impl->cameraSets.current, withFrameRate, "Sync");
  if (text.isEmpty()) {
    impl->refreshCamerasWindow();
    Transaction t;
    impl->postRedraw2DView(t);
    impl->postRedraw3DView(t);
  }
  return text;
}

VtStr Client::optimizeTransformForRange() { return impl->optimizeTransformForRange(); }
VtStr Client::optimizeTransformForFrame() { return impl->optimizeTransformForFrame(); }
void Client::applyToScene() { impl->_applyPlacements(); }
VtStr Client::optimizeCameraMotion(int first, int last, float smoothness, float currentWeight,
                                   float sceneMarkerWeight) {
  return impl->optimizeCameraMotion(first, last, smoothness, currentWeight, sceneMarkerWeight);
}

// Null when the controller has no motion to give, so that the dialog can tell this from a
// transform of zeros.
VtNullable<TransRot> Client::cameraTransform() {
  TransRot value;
  if (!impl->_cameraMotion(value.translation, value.rotation)) return VtNullable<TransRot>();
  return value;
}

VtStr Client::setCameraTransform(const TransRot& transform) {
  return impl->_setCameraMotion(transform.translation, transform.rotation);
}

void Client::resetCameraMotion() { impl->_resetCameraMotion(); }
VtStr Client::setDeinterlace(bool on) { return impl->_setDeinterlace(on); }
void Client::setFieldDominance(int value) { impl->_setFieldDominance(value); }
void Client::setImageRotation(int value) { impl->_setRotation(value); }
void Client::setDeres(int level) { impl->_setDeres(level); }

void Client::removeCameraSet(CameraSet* set) {
  // The tree lets go of the set before the set is deleted.
  impl->camerasDialog.removeCameraSet(set);
  // Comes second because the dialog still needs the set's pointer to find its entry.
  impl->_removeCameraSetFromModel(set);
}

void Client::cameraGeometryChanged() { impl->_cameraParamsChanged(); }
void Client::openModel(CameraSet* set, const VtStr& path) { impl->_setCameraSetAnimation(set, path); }
void Client::removeModel(CameraSet* set) { impl->_clearCameraSetAnimations(set); }
void Client::openCalibration(CameraSet* set, const VtStr& path) { impl->_openCalibration(set, path); }
void Client::importCameraParams(CameraSet* set, const VtStr& path) { impl->importCameraParams(set, path); }
void Client::exportCameraParams(CameraSet* set, const VtStr& path, bool baked) {
  impl->exportCameraParams(set, path, baked);
}
void Client::exportImageFeatures(CameraSet*, const VtStr& path) { impl->exportFeatureTracks(path); }
void Client::setYScale(float value) { impl->_setYScale(value); }
void Client::setFrameOffset(int frames) { impl->_setFrameOffset(frames); }
void Client::setGamma(float value) { impl->_setGamma(value); }
void Client::setLinearize(bool on) { impl->_setLinearize(on); }
void Client::setPlacementOffset(float x, float y) { impl->_setImageOffsets(x, y); }

// The three values stay nullable on their way to the controller, so a field without a value
// arrives as null and not as zero.
void Client::setCameraParams(const VtNullable<float>& focalLength, const VtNullable<float>& apertureWidth,
                             const VtNullable<float>& apertureHeight) {
  CameraLens lens;
  lens.focalLength = focalLength;
  lens.apertureWidth = apertureWidth;
  lens.apertureHeight = apertureHeight;
  impl->setCurrentCameraLens(lens);
}

// The way back from setCameraParams: the same three values, copied from the controller's lens into
// the dialog's own type.
MotifCamerasDialog::CameraParams Client::cameraParams() {
  const CameraLens lens = impl->_cameraParams();
  MotifCamerasDialog::CameraParams params;
  params.focalLength = lens.focalLength;
  params.apertureWidth = lens.apertureWidth;
  params.apertureHeight = lens.apertureHeight;
  return params;
}

void Client::setRayWeight(float weight) { impl->_setCameraValue(weight); }
float Client::rayWeight() { return impl->_cameraValue(); }

// ---- The frame image as the camera set's settings want it ----

void MW::applyImageAdjustments() {
  CameraSet* set = cameraSets.current;
  // Without a current set or a loaded image there is nothing to adjust.
  if (!set || !set->image) return;
  int w = 0, h = 0;
  // Both the set's switch and a calibrated current camera are needed, as the coefficient comes
  // from the calibration.
  if (set->linearize && currentCameraCalibrated()) {
    const float k = currentCameraK(_currentCameraIndex());
    uint32_t* source = _editableBackgroundImage(w, h);
    if (k != 0.0f && source && w > 0 && h > 0) {
      // A second buffer is needed because each pixel is fetched from another place in the source;
      // writing in place would overwrite pixels still to be read. It is handed to setImage and not
      // freed here.
      uint32_t* out = new uint32_t[size_t(w) * size_t(h)];
      // Goes over the output pixels and looks up where each lies in the bent picture, so every
      // output pixel is written once and no holes appear.
      for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
          // The distortion works in a frame of 512 by 440 whatever the image size, so positions
          // are scaled into it and back. With w = 640, column 320 becomes x = 256; if the lens
          // left it there, 256 * 640 / 512 + 0.5 would truncate to 320 again.
          float x = float(j) * 512.0f / float(w);
          float y = float(h - i - 1) * 440.0f / float(h);
          VtDistortRadial512(x, y, k);
          uint32_t value = 255;
          // Places outside the source keep the value 255. The test also comes before the
          // conversion to int, so no negative or NaN position becomes an index.
          if (x >= 0 && x < 512 && y >= 0 && y < 440) {
            // Adding 0.5 rounds to the nearest column, which can step past the edge: x = 511.9
            // with w = 640 gives 640, and the minimum brings it back to 639.
            const int column = std::min(w - 1, int(x * float(w) / 512.0f + 0.5f));
            const int row = std::min(h - 1, int(y * float(h) / 440.0f + 0.5f));
            value = source[size_t(row) * size_t(w) + size_t(column)];
          }
          out[size_t(h - i - 1) * size_t(w) + size_t(j)] = value;
        }
      set->setImage(out, w, h, true);
    }
  }
  // Only a finite gamma above 0 makes a table; any other leaves the image.
  if (std::isfinite(set->gamma) && set->gamma > 0.0f && set->gamma != 1.0f) {
    // Fetched again rather than reused, because the lens step may have replaced the image; the
    // gamma then works on the straightened pixels.
    uint32_t* pixels = _editableBackgroundImage(w, h);
    VgApplyGamma(pixels, w, h, set->gamma);
  }
}
