#pragma once
// "3D View": a second 3-D view of the project's animations, apart from the
// main window's. The operator looks at the model, the predicted markers,
// the raw 3-D points, the camera rays and the cameras from any side, picks
// a marker, a point or a ray, poses bodies of the master animation with
// handles, and sets up the floor, the rendering and the background. All
// project data comes from the client; the main window fills the scene.
#include <GL/glx.h>
#include <X11/Intrinsic.h>

#include "animation/VagDrawable.h"
#include "animation/VagMaterial.h"
#include "graphics/VgwColorChooserDialog2.h"
#include "graphics/VgwManipHandler.h"
#include "graphics/VgwRenderDialog.h"
#include "scene/VagBodyHandles.h"
#include "setup/PendravineProject.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtNullable.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"
#include "tracking/VhCameraRay.h"
#include "widgets/VwCallbackHandler.h"
#include "windows/ThreeDViewSettings.h"
#include "windows/motif/HideOptions.h"
#include "windows/motif/PVDialog.h"
#include "windows/motif/VagwFloorDialog.h"
#include "windows/motif/VagwSceneManip.h"

class MotifThreeDDialog;
class VagScene;

// What the dialog asks of the project and tells it. Positions are scene
// coordinates, marker ids the project's marker numbers (0 none), camera
// indexes count from 0.
class AbstractThreeDDialogClient {
 public:
  virtual ~AbstractThreeDDialogClient() = default;
  virtual void selectionChanged() = 0;
  // Ids ascending: the correspondence lines bisect them.
  virtual void predictedMarkerPositions(VtDArray<VtPoint>& points, VtDArray<int>& ids) = 0;
  virtual void rawPointPositions(VtDArray<VtPoint>& points, VtDArray<int>& ids) = 0;
  // The rays through the current frame's globs of the one selected marker.
  virtual void cameraRays(VtDArray<Ray>& rays, VtDArray<int>& cameraIndexes) = 0;
  virtual void selectMarker(int id) = 0;
  virtual void setCurrentCamera(int index) = 0;
  // 0 unless exactly one marker is selected.
  virtual int selectedMarker() = 0;
  virtual VtDArray<int> selectedMarkers() = 0;
  virtual int currentCamera() = 0;
  // Null without a current camera.
  virtual VtNullable<VtCoordSystem> currentCameraTransform() = 0;
  virtual void bodyMoved() = 0;
  // Draw into the current GL context.
  virtual void renderCameras() = 0;
  virtual void renderCameraPaths() = 0;
  virtual void renderRawPath() = 0;
  // With the raw points: the markers whose position on the frame a fill
  // method gave, each in its method's style.
  virtual void renderFilledMarkers() {}
  // The 3-D points the labelling found on the frame, labelled and ghosts.
  virtual void renderLabelPoints() {}
  virtual float markerSize() = 0;
  virtual bool selectedMarkerHasPosition() = 0;
  // useSelected moves the selected marker there; otherwise a new marker.
  virtual void placeMarker(const VtPoint& point, bool useSelected) = 0;
  virtual void generateCamera(const VtCoordSystem& viewTransform) = 0;
};

// The dialog's contents: the viewer, the sub-dialogs, the handles and the
// commands.
class ThreeDDialog_LocalData {
 public:
  // The client's data over the scene: markers, raw points, rays, cameras
  // and paths, as the Show toggles ask. Not pickable.
  class Drawable : public VagDrawable {
   public:
    explicit Drawable(ThreeDDialog_LocalData* owner) : owner(owner) {}
    void draw(bool pushMatrix) override;
    bool isPickable() const override { return false; }
    ThreeDDialog_LocalData* owner;
  };
  class HideOptionsClient : public HideOptions::Client {
   public:
    explicit HideOptionsClient(ThreeDDialog_LocalData* owner) : owner(owner) {}
    void hiddenChanged() override;
    ThreeDDialog_LocalData* owner;
  };
  struct ShowToggle {
    Widget toggle = nullptr;
    bool state = false;
  };
  // Indexes of showToggles, in menu order.
  enum {
    kSkin,
    kBones,
    kHiddenBodies,
    kMarkers,
    kRawPoints,
    kRawPath,
    kRays,
    kCameras,
    kCameraPaths,
  };

  explicit ThreeDDialog_LocalData(MotifThreeDDialog* dialog);
  ThreeDDialog_LocalData(const ThreeDDialog_LocalData&) = delete;
  ThreeDDialog_LocalData& operator=(const ThreeDDialog_LocalData&) = delete;
  ~ThreeDDialog_LocalData();

  // The menus, the viewer "sceneManip" and its popup items.
  void createContents(Widget childArea);
  bool isShown(int toggle) const { return showToggles[toggle].state; }

  // ---- View menu ----
  void aimAtBody();
  void aimAtCamera();
  void aimAtMarkers();
  void aimAtPoints();
  void generateCamera();
  void lookThroughCamera();
  // ---- Show menu ----
  void showToggled();
  // ---- Body menu ----
  void selectParent();
  void selectChild();
  void selectPreviousSibling();
  void selectNextSibling();
  // ---- Options menu ----
  void rendering();
  void floor();
  void backgroundColour();
  // ---- Modes ----
  void setMode(int newMode);
  void selectMarkerMode() { setMode(2); }
  void selectPointMode() { setMode(3); }
  void selectRayMode() { setMode(4); }
  void rotateBodyMode();
  void translateBodyMode();
  // A view mode chosen from the viewer's own popup.
  void viewModeChosen();
  void selectionChangedHandling();
  void updateRotateHandle();
  void updateTranslateHandle();
  // Two marker rays placed a point in the scene.
  void markerPointPlaced(const VtPoint& point);
  // A plain button-1 press in modes 2 to 4.
  void pick(XEvent* event);

  VwCallbackHandler<ThreeDDialog_LocalData> callbacks;
  VagAnim* masterAnimation = nullptr;
  MotifThreeDDialog* dialog;
  VagwSceneManip viewer;
  VagMaterial overrideMaterial;
  VgwRenderDialog renderDialog;
  VagwFloorDialog floorDialog;
  VgwColorChooserDialog2 backgroundChooser;
  Drawable drawable;
  VagRotHandle rotateHandle;
  VagTransHandle translateHandle;
  VgwManipHandler handleHandler;
  // 1 view, 2 select marker, 3 select point, 4 select ray, 5 rotate body,
  // 6 translate body.
  int mode = 1;
  AbstractThreeDDialogClient* client = nullptr;
  GLXContext* sharedContextSlot = nullptr;
  HideOptions hideOptions;
  HideOptionsClient hideOptionsClient;
  ShowToggle showToggles[kThreeDViewShowCount];
  ThreeDViewOptions defaultOptions;

 private:
  // Moves the selection to another body of the primary body's animation.
  void navigate(int which);
  // The mean of the selected markers' positions among the given ones.
  bool selectedMarkersCentre(bool raw, VtPoint& centre);
  void aimAt(const VtPoint* point);
  Widget parentWidget() const;
  static void bodyMovedByRotation(VagRotHandle*, void* data);
  static void bodyMovedByTranslation(VagTransHandle*, void* data);
  static void selectionChanged(VagSceneManip*, void* data);
  static void modeChanged(VagSceneManip*, void* data, bool notify);
  static void markerPlaced(VagSceneManip*, void* data, const VtPoint& point, bool shift);
  static void viewerInput(VgwGLWidget*, void* data, XEvent* event);
  static void renderApplied(VgwRenderDialog* dialog, void* data);
  static void floorChanged(VagwFloorDialog* dialog, void* data);
  static void backgroundChanged(VgwColorChooserDialog2* chooser, void* data);
};

class MotifThreeDDialog : public PVDialog<MotifThreeDDialog> {
 public:
  MotifThreeDDialog();
  ~MotifThreeDDialog() override;

  void createContents(Widget childArea) override;

  // Both before the first show.
  void setClient(AbstractThreeDDialogClient* client) { localData->client = client; }
  void setSharedContextSlot(GLXContext* slot) { localData->sharedContextSlot = slot; }
  // The only animation whose bodies the handles move.
  void setMasterAnimation(VagAnim* animation) { localData->masterAnimation = animation; }
  // The viewer's scene, into which the main window puts the animations.
  VagSceneManip& scene() { return localData->viewer; }
  // Nothing while "Rays" is off or before the widgets exist.
  void redrawIfRaysShown();
  // At once, while shown.
  void redrawNow();
  void requestRedrawIfShown();
  // The body menu's sensitivity and the rotate handle follow a selection
  // the main window made.
  void selectionSetByMainWindow();
  // Only what differs from the defaults captured at construction.
  ThreeDViewOptions captureOptions() const;
  // Toggles set without notification; nothing is redrawn.
  void applyOptions(const ThreeDViewOptions& options);

  ThreeDDialog_LocalData* localData;
};
