#pragma once
// The "Cameras" dialog: the Motif view of the cameras window. A tree of the
// camera sets above one of two panes: the camera set's timing, placement and
// image settings, or the selected camera's parameters and transform. Edits go
// through the window logic or to the main window through MotifClient.
#include <X11/Intrinsic.h>

#include "setup/CameraSet.h"
#include "setup/PendravineProject.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "windows/CamerasWindow.h"
#include "windows/motif/LabelText.h"
#include "windows/motif/PVDialog.h"

class CamerasDialog_LocalData;

class MotifCamerasDialog : public PVDialog<MotifCamerasDialog>, public CamerasWindow {
 public:
  // A camera's lens as the camera pane shows it; null for an unknown value.
  struct CameraParams {
    VtNullable<float> focalLength;
    VtNullable<float> apertureWidth;
    VtNullable<float> apertureHeight;
  };

  // The main window's side. An error text is null on success; any other
  // value is shown in an error box on the dialog. Operations without a
  // camera set act on the main window's current camera set, which the tree
  // keeps equal to the dialog's; camera operations on its current camera.
  class MotifClient {
   public:
    virtual void goToCameraSetFrame(CameraSet* set) = 0;
    virtual void makeMaster() = 0;
    virtual void moveCameraSet(int step) = 0;
    virtual VtStr optimizeSync(bool withFrameRate) = 0;
    virtual VtStr optimizeTransformForRange() = 0;
    virtual VtStr optimizeTransformForFrame() = 0;
    virtual void applyToScene() = 0;
    virtual VtStr optimizeCameraMotion(int first, int last, float smoothness, float currentWeight,
                                       float sceneMarkerWeight) = 0;
    virtual VtNullable<TransRot> cameraTransform() = 0;
    virtual VtStr setCameraTransform(const TransRot& transform) = 0;
    virtual void resetCameraMotion() = 0;
    virtual VtStr setDeinterlace(bool on) = 0;
    virtual void setFieldDominance(int value) = 0;
    virtual void setImageRotation(int value) = 0;
    virtual void setDeres(int level) = 0;
    virtual void removeCameraSet(CameraSet* set) = 0;
    virtual void cameraGeometryChanged() = 0;
    virtual void openModel(CameraSet* set, const VtStr& path) = 0;
    virtual void removeModel(CameraSet* set) = 0;
    virtual void openCalibration(CameraSet* set, const VtStr& path) = 0;
    virtual void importCameraParams(CameraSet* set, const VtStr& path) = 0;
    virtual void exportCameraParams(CameraSet* set, const VtStr& path, bool baked) = 0;
    virtual void exportImageFeatures(CameraSet* set, const VtStr& path) = 0;
    virtual void setYScale(float value) = 0;
    virtual void setFrameOffset(int frames) = 0;
    virtual void setGamma(float value) = 0;
    virtual void setLinearize(bool on) = 0;
    virtual void setPlacementOffset(float x, float y) = 0;
    virtual void setCameraParams(const VtNullable<float>& focalLength, const VtNullable<float>& apertureWidth,
                                 const VtNullable<float>& apertureHeight) = 0;
    virtual CameraParams cameraParams() = 0;
    virtual void setRayWeight(float weight) = 0;
    virtual float rayWeight() = 0;

   protected:
    ~MotifClient() = default;
  };

  MotifCamerasDialog();
  ~MotifCamerasDialog() override;

  virtual void setMotifClient(CamerasWindow::Client* client, MotifClient* motifClient);
  using PVDialog<MotifCamerasDialog>::hasNoWidget;
  bool hasNoWidget() override;
  Impl* impl() override;
  void createContents(Widget childArea) override;

  // ---- Driven by the main window ----
  void addCameraSet(CameraSet* set);
  void removeCameraSet(CameraSet* set);
  void clearCameraSets();
  void refreshCameraSetList();
  void updateCameraSetFields();
  void refreshCameraSet(CameraSet* set);
  // Shows the fields of the selected camera again; nothing otherwise.
  void refreshCameraFields();
  // The same for a selected camera set.
  void refreshCameraSetFields();
  void restoreWindowState(const WindowState& state);
  WindowState windowState() const;

  CamerasDialog_LocalData* localData() const { return data_; }

 private:
  CamerasDialog_LocalData* data_;
};
