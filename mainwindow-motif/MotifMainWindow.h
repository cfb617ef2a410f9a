#pragma once
#include <functional>
// The main window: the facade that main creates, and its implementation,
// which is at once the controller and the owner of everything the user
// interface needs: the menus, the 2-D view, the frame scale, the play
// controls, the bottom form and the dialogs.
#include <X11/Intrinsic.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "animation/VagDrawable.h"
#include "animation/VagMaterial.h"
#include "graphics/VgGLConfig.h"
#include "graphics/VgOffscreenTarget.h"
#include "graphics/VgwColorChooserDialog2.h"
#include "graphics/VgwGLWidget.h"
#include "graphics/VgwManipHandler.h"
#include "graphics/VgwRenderDialog.h"
#include "mainwindow/ImageManip.h"
#include "mainwindow/MarkerOverlay.h"
#include "mainwindow/Picking.h"
#include "mainwindow/View2DLensGrid.h"
#include "mainwindow/export/FeatureTracks.h"
#include "mainwindow/export/TakeExports.h"
#include "mainwindow-motif/MotifGraphicalFrameScale.h"
#include "mainwindow/optimize/Minimize.h"
#include "road/LabelRange.h"
#include "road/RoadController.h"
#include "scene/MWScene.h"
#include "scene/VagBodyHandles.h"
#include "scene/VhagDltDrawable.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtByteBuffer.h"
#include "toolkit/VtNullable.h"
#include "tracking/VhCameraRay.h"
#include "widgets/VwCallbackHandler.h"
#include "widgets/VwFSDialog.h"
#include "widgets/VwInputEventHandler.h"
#include "widgets/VwLoadBkgImageDialog.h"
#include "widgets/VwOptionMenu.h"
#include "widgets/VwPlayControls.h"
#include "widgets/VwRangeDialog.h"
#include "widgets/VwWorkingDialog.h"
#include "windows/ImportCameraSet.h"
#include "windows/motif/CubeDialog.h"
#include "windows/motif/DeleteGlobsDlg.h"
#include "windows/motif/GenLocalsDlg.h"
#include "windows/motif/HideOptions.h"
#include "windows/motif/KeyFramesDialog.h"
#include "windows/motif/MarkerPathsDialog.h"
#include "windows/motif/MotifCamerasDialog.h"
#include "windows/motif/MotifImportCameraSetsView.h"
#include "windows/motif/MotifMarkerDialog.h"
#include "windows/motif/MotifSetupDialog.h"
#include "windows/motif/MotifThreeDDialog.h"
#include "windows/motif/ReidGlobsDlg.h"
#include "windows/motif/ScaleTextDialog.h"
#include "windows/motif/SecondaryAnimsDialog.h"
#include "windows/motif/TrackingDialog.h"
#include "windows/motif/UnidGlobsDlg.h"
#include "windows/motif/VaguFlipBookSceneHandler.h"
#include "windows/motif/VagwFlipBookDialog.h"
#include "windows/motif/VarDialog.h"

class CalibrationPreview;
class MotifHostWait;
class IntensityLUT;

// A whole base-10 int, sign allowed, nothing else around it.
bool parseGlobId(const char* text, int& value);

// The multiples of ten that playToPreviousTen and playToNextTen play to:
// the largest not above frame - 1, the smallest not below frame + 1.
int64_t previousTenTarget(int frame);
int64_t nextTenTarget(int frame);

class MotifMainWindow : public MainWindow {
 public:
  class Impl;

  MotifMainWindow();
  ~MotifMainWindow() override;
  MotifMainWindow(const MotifMainWindow&) = delete;
  MotifMainWindow& operator=(const MotifMainWindow&) = delete;

  MainWindow::Impl* impl() override;
  const MainWindow::Impl* constImpl() const override;
  Impl* motifImpl() { return impl_; }

  void setDeveloperMode(bool on);
  void buildWidgets(Widget shell);
  void manage();
  void initGraphics();
  void crashSave();
  bool openProject(const VtStr& path);

 private:
  Impl* impl_ = nullptr;
};

// The main window's play controls: the transport's frame queries answered
// from the current camera set and the frame scale's viewed range.
class MWPlayer : public VwPlayer {
 public:
  explicit MWPlayer(MotifMainWindow::Impl* window) : window(window) {}

  int currentFrame() override;
  void setCurrentFrame(int frame) override;
  int rangeStart();
  int rangeEnd();
  bool atRangeStart() { return isFirstFrame(); }
  bool atRangeEnd() { return isLastFrame(); }
  void goToRangeStart() { goFirstFrame(); }
  void goToRangeEnd() { goLastFrame(); }
  int frameAfter(int frame) { return frame + 1; }
  int frameBefore(int frame) { return frame - 1; }
  bool isFirstFrame() override;
  bool isLastFrame() override;
  void goFirstFrame() override;
  void goLastFrame() override;
  int nextFrame(int frame) override { return frame + 1; }
  int previousFrame(int frame) override { return frame - 1; }
  void frameChanged() override;

  MotifMainWindow::Impl* window;
};

// What the flip book renders from the main window: the current camera's
// image of each frame with the scene drawn through that camera.
class MWFlipBookSceneHandler : public VaguFlipBookDialog_SceneHandler {
 public:
  explicit MWFlipBookSceneHandler(MotifMainWindow::Impl* window) : window(window) {}

  void setScene(VagAnim*, void*, VgDrawingArea*) override {}
  VagAnim* scene() override;
  void setFrame(int frame) override;
  void render(float frameTime) override;
  int currentFrame() override;
  int frameCount(int first, int last) override { return last >= first ? last - first + 1 : 0; }
  int nextFrame(int frame) override { return frame + 1; }
  int previousFrame(int frame) override { return frame - 1; }
  bool hasFrame(int) override { return true; }
  void audioFormat(int*, int*, int*) override {}

  MotifMainWindow::Impl* window;
};

// The events of the main window.
class MainWindowEventManager {};

class MotifMainWindow::Impl : public RoadController,
                              public MainWindowEventManager,
                              public GUI<MotifMainWindow::Impl> {
 public:
  // One entry of the Mouse Mode menu.
  struct MouseModeButton {
    int mode;
    Widget button;
  };
  // A pixel of the 2-D view.
  struct ViewPixel {
    int x = 0;
    int y = 0;
  };

  // ---- The main window's events ----
  class PlayControlsFrameChangedEvent : public StandardEvent {
   public:
    PlayControlsFrameChangedEvent() : StandardEvent("PlayControlsFrameChanged") {}
  };
  class UpdateCurrentFrameIdFromPlayControlsEvent : public Event {
   public:
    explicit UpdateCurrentFrameIdFromPlayControlsEvent(Impl* impl) : impl(impl) {}
    void handle(Transaction& t) override;
    const char* name() const override { return "UpdateCurrentFrameIdFromPlayControls"; }
    Impl* impl;
  };
  class Redraw2DViewEvent : public Event {
   public:
    explicit Redraw2DViewEvent(Impl* impl) : impl(impl) {}
    void handle(Transaction&) override { impl->_requestRedraw2DView(); }
    const char* name() const override { return "Redraw2DView"; }
    Impl* impl;
  };
  class Redraw3DViewEvent : public Event {
   public:
    explicit Redraw3DViewEvent(Impl* impl) : impl(impl) {}
    void handle(Transaction&) override { impl->_requestRedraw3DView(); }
    const char* name() const override { return "Redraw3DView"; }
    Impl* impl;
  };
  class UpdateFrameScaleValueEvent : public Event {
   public:
    explicit UpdateFrameScaleValueEvent(Impl* impl) : impl(impl) {}
    void handle(Transaction& t) override;
    const char* name() const override { return "UpdateFrameScaleValueEvent"; }
    Impl* impl;
  };

  void postPlayControlsFrameChanged(Transaction& t) { t.post(playControlsFrameChanged); }
  void postUpdateCurrentFrameIdFromPlayControls(Transaction& t) {
    t.post(updateCurrentFrameIdFromPlayControls);
  }
  void postUpdateFrameScaleValue(Transaction& t) { t.post(updateFrameScaleValue); }

  // ---- Dialog clients (MotifMainWindowDialogs.cpp; the cameras, hide
  // options and 3-D clients in MotifMainWindowCameras.cpp,
  // MotifMainWindowSetupDialog.cpp and MotifMainWindowThreeD.cpp) ----
  // No virtual operations: the mark of a client that answers for the main
  // window.
  class DialogClient {};
  // setValues answers for setting the variables, analyzeFrame for analysing
  // the frame.
  class VarDialogClient : public VarDialog::Client, public DialogClient {
   public:
    explicit VarDialogClient(Impl* impl) : impl(impl) {}
    VtDArray<VarInfo> variables(int which) override;
    void setValues(const VtArray<VarValue>& values) override;
    void analyzeFrame() override;
    Impl* impl;
  };
  // The Marker Paths window's paths and settings, through the functions
  // the batch's fill-gaps and filter steps call.
  class MarkerPathsDialogClient : public MarkerPathsWindowClient {
   public:
    explicit MarkerPathsDialogClient(Impl* impl) : impl(impl) {}
    bool computePaths(MarkerPaths& out) override;
    MarkerPathOptions markerPathOptions() override { return impl->markerPathOptions; }
    bool setFill(const std::vector<MarkerFillStep>& methods, const std::vector<int>& markers,
                 MarkerPaths& out) override;
    bool setFilter(double cutoffHz, const std::vector<int>& markers, MarkerPaths& out) override;
    int currentFrame() override;
    void goToFrame(int frame) override;
    std::vector<int> selectedMarkers() override;
    void showError(const std::string& text) override;
    Impl* impl;

   private:
    bool changed(bool set);
  };
  // goToFrame answers for a key frame chosen in the dialog.
  class KeyFramesDialogClient : public KeyFramesDialog::Client {
   public:
    explicit KeyFramesDialogClient(Impl* impl) : impl(impl) {}
    int currentFrame() override;
    void goToFrame(int frame) override;
    Impl* impl;
  };

  // The cameras dialog's edits, forwarded to the controller. Pairs with the
  // controller's names: goToCameraSetFrame is cameraSetFrameChanged,
  // cameraTransform/setCameraTransform cameraMotion/setCameraMotion,
  // setImageRotation setRotation, exportImageFeatures exportFeatureTracks,
  // setPlacementOffset setImageOffsets, removeModel clearCameraSetAnimations,
  // applyToScene applyPlacements, cameraGeometryChanged cameraParamsChanged,
  // setCameraParams setCurrentCameraLens, rayWeight/setRayWeight
  // cameraValue/setCameraValue; the others keep their names.
  class CamerasDialogMotifClient : public MotifCamerasDialog::MotifClient {
   public:
    explicit CamerasDialogMotifClient(Impl* impl) : impl(impl) {}
    void goToCameraSetFrame(CameraSet* set) override;
    void makeMaster() override;
    void moveCameraSet(int step) override;
    VtStr optimizeSync(bool withFrameRate) override;
    VtStr optimizeTransformForRange() override;
    VtStr optimizeTransformForFrame() override;
    void applyToScene() override;
    VtStr optimizeCameraMotion(int first, int last, float smoothness, float currentWeight,
                               float sceneMarkerWeight) override;
    VtNullable<TransRot> cameraTransform() override;
    VtStr setCameraTransform(const TransRot& transform) override;
    void resetCameraMotion() override;
    VtStr setDeinterlace(bool on) override;
    void setFieldDominance(int value) override;
    void setImageRotation(int value) override;
    void setDeres(int level) override;
    void removeCameraSet(CameraSet* set) override;
    void cameraGeometryChanged() override;
    void openModel(CameraSet* set, const VtStr& path) override;
    void removeModel(CameraSet* set) override;
    void openCalibration(CameraSet* set, const VtStr& path) override;
    void importCameraParams(CameraSet* set, const VtStr& path) override;
    void exportCameraParams(CameraSet* set, const VtStr& path, bool baked) override;
    void exportImageFeatures(CameraSet* set, const VtStr& path) override;
    void setYScale(float value) override;
    void setFrameOffset(int frames) override;
    void setGamma(float value) override;
    void setLinearize(bool on) override;
    void setPlacementOffset(float x, float y) override;
    void setCameraParams(const VtNullable<float>& focalLength, const VtNullable<float>& apertureWidth,
                         const VtNullable<float>& apertureHeight) override;
    MotifCamerasDialog::CameraParams cameraParams() override;
    void setRayWeight(float weight) override;
    float rayWeight() override;
    Impl* impl;
  };

  // hiddenChanged answers for the bodies changed: the 2-D view shows them.
  class HideOptionsClient : public HideOptions::Client {
   public:
    explicit HideOptionsClient(Impl* impl) : impl(impl) {}
    void hiddenChanged() override;
    Impl* impl;
  };

  // The 3D View dialog's questions and reports. Pairs with the main
  // window's names: predictedMarkerPositions is visibleMarkerPositions (the
  // markers whose bodies the 3-D scene shows), rawPointPositions
  // markerPositions (the measured positions), cameraRays selectedMarkerRays,
  // setCurrentCamera selectCamera, currentCamera currentCameraIndex,
  // currentCameraTransform currentCameraParams (the camera's pose),
  // bodyMoved markersEdited, renderCameras showCalibration,
  // renderCameraPaths drawMeasuredPaths, renderRawPath drawRawPath,
  // placeMarker deleteMarkerPosition (a marker made or moved at the point),
  // generateCamera setCameraFromView; the others keep their names.
  // selectMarker has no partner there; setFrame has none here (nothing in
  // the dialog sets the frame).
  class ThreeDDialogClient : public AbstractThreeDDialogClient {
   public:
    explicit ThreeDDialogClient(Impl* impl) : impl(impl) {}
    void selectionChanged() override;
    void predictedMarkerPositions(VtDArray<VtPoint>& points, VtDArray<int>& ids) override;
    void rawPointPositions(VtDArray<VtPoint>& points, VtDArray<int>& ids) override;
    void cameraRays(VtDArray<Ray>& rays, VtDArray<int>& cameraIndexes) override;
    void selectMarker(int id) override;
    void setCurrentCamera(int index) override;
    int selectedMarker() override;
    VtDArray<int> selectedMarkers() override;
    int currentCamera() override;
    VtNullable<VtCoordSystem> currentCameraTransform() override;
    void bodyMoved() override;
    void renderCameras() override;
    void renderCameraPaths() override;
    void renderRawPath() override;
    void renderFilledMarkers() override;
    void renderLabelPoints() override;
    float markerSize() override;
    bool selectedMarkerHasPosition() override;
    void placeMarker(const VtPoint& point, bool useSelected) override;
    void generateCamera(const VtCoordSystem& viewTransform) override;
    // Whether the marker's body is hidden in the 3-D scene.
    bool isMarkerHidden(int id);
    Impl* impl;
    VhagDltDrawable calibration;
  };

  // The secondary animations as the dialog lists them: the children of the
  // controller's secondary animation set.
  class SecondaryAnimsDialogClient : public SecondaryAnimsDialog::AnimSet {
   public:
    explicit SecondaryAnimsDialogClient(Impl* impl) : impl(impl) {}
    int count() const override;
    const VaAnimData& animData(int i) const override;
    Impl* impl;
  };

  // Pan and zoom of the 2-D view against the current camera set; without
  // one, the questions answer neutral values and the changes do nothing.
  class ImageManipClient : public ImageManip::Client {
   public:
    explicit ImageManipClient(Impl* impl) : impl(impl) {}
    float zoom() override;
    void setZoom(float factor) override;
    void imageSize(int& width, int& height) override;
    float yScale() override;
    void imageOffset(int& x, int& y) override;
    void setImageOffset(int x, int y) override;
    void viewChanged() override;
    void placeImage() override;
    Impl* impl;
  };

  explicit Impl(MotifMainWindow* window);
  ~Impl() override;

  // ---- Dialogs (MotifMainWindowDialogs.cpp) ----
  // A window-state dialog's widgets under mainForm on first use, then shown
  // where it stood (or at its default position without stored geometry).
  template <class D>
  void _showStateDialog(D& dialog, const char* name);
  // A plain dialog's widgets under the parent on first use.
  void _createOnce(VwDialogBase& dialog, Widget parent, const char* name);
  // A glob dialog of the current camera set made once under mainForm with
  // its OK hook; false, after the error box, without a current camera set
  // or, when the selected markers are asked for, without one.
  template <class D>
  bool _prepareGlobDialog(D& dialog, decltype(D::okHook) ok, const char* name,
                          VtDArray<int>* markers = nullptr);
  // Nothing calls these three.
  void showSecondaryAnimsWindow();
  void prepareGlobIdsSelection();
  void prepareRawDataSelection();
  void _prepareBatchSelection(VwFSDialog& dialog, const char* title, const char* file);
  static void _globSizeChanged(VwScaleText* scale, void* data);
  static void _markerSizeChanged(VwScaleText* scale, void* data);
  static void _globColorChanged(VgwColorChooserDialog2* dialog, void* data);
  static void _renderOk(VgwRenderDialog* dialog, void* data);
  static void _genLocalsOk(GenLocalsDlg* dialog, void* data);
  static void _findIdOk(VwIntDialog* dialog, void* data);
  // Generate Locals over the frames of a frame choice of the master set.
  void _generateLocals(int choice);

  // The scene's first light as a directional light from the viewer.
  void _setUpSceneLight();
  // The handles' move reports and their input from the 2-D view.
  void _setUpHandles();
  // After a handle moved the body: the pose read back, the variables and
  // the 3-D view shown again.
  void _bodyMovedByHandle();
  // The handles, the Body menu and the 3-D view follow the main scene's
  // selection.
  void _showMainSelectionEverywhere();

  // Creates every widget of the main window under the shell, once.
  void build(Widget shell);
  void initGraphics();
  // Saves the working model to the crash path; called from the crash handler.
  void crashSave();

  // The facade that owns this object.
  MotifMainWindow* mainWindow();

  // ---- User-interface hooks ----
  void followSelectedGlob() override;
  void updateMarkerWindow(double value) override;
  void refreshSetupWindow() override;
  void autoAdvance() override;
  void postSetupWindowUpdate(Transaction& t) override;
  void postRedraw2DView(Transaction& t) override;
  void postRedraw3DView(Transaction& t) override;
  TrackingWindow* trackingWindow() override;
  ProblemSetupWindow* problemSetupWindow() override;
  CamerasWindow* camerasWindow() override;
  void createTrackingWindow() override;
  void addAnimationToScenes(AnimSet& animSet) override;
  void removeAnimationFromScenes(AnimSet& animSet) override;
  void updateColorCube() override;
  void updateMouseModeMenu() override;
  void setFrameScaleRange(FrameRange range, FrameRange viewRange, int frame) override;
  void setFrameScaleSensitive(bool sensitive) override;
  void redrawColorCube() override;
  void redraw2DViewNow() override;
  void redraw3DViewNow() override;
  void updateImageViewCentre() override;
  VagAnim* attachRotateHandle() override;
  void detachRotateHandle() override;
  VagAnim* attachTranslateHandle() override;
  void detachTranslateHandle() override;
  void setSceneFrame(int frame) override;
  void setThreeDSceneFrame(int frame) override;
  int sceneFrame() override;
  void refreshCamerasWindow() override;
  void refreshVariablesWindow() override;
  void trackerMatched(ImageTracker* tracker, int flag, const VtPoint2D& position, float error) override;
  void templateScored(int marker, float score) override;
  void drawSceneInCameraView(SceneDrawCallback draw, void* data) override;
  void viewBounds(int& x0, int& x1, int& y0, int& y1) override;
  // The rays of the current measured frame's globs identified as the
  // marker, through the valid cameras of the merged calibration.
  void _markerRays(int id, VtDArray<Ray>& rays) const;
  CamerasWindowClient* camerasWindowClient() override;
  bool hasMarker(int count) override;
  VtNullable<VtPoint> measuredPosition(int marker) override;
  void remapMotionToMasterCameraSet(CameraSet* newMaster) override;
  void masterCameraSetChanged() override;
  void clearCamerasWindow() override;
  void refreshKeyFramesWindow() override;
  bool reportPendingError() override;
  void initSceneGraphics() override;
  void checkModelAgainstProblemDefinition() override;
  void addCameraSetToCamerasWindow(CameraSet* cameraSet) override;
  void deleteGraphicModel(VagGraphicModel* model) override;
  void setTitle(const VtStr& title) override;
  void frameScaleRange(int& first, int& last) override;
  int frameAfter(int frame) override;
  int frameBefore(int frame) override;
  void showError(const VtStr& text) override;
  FrameRange cameraSetFrameRange(CameraSet* cameraSet) override;
  void showSetupSelection() override;
  void deleteMarker(Transaction& t, int marker) override;
  void deleteMarkers(Transaction& t, const VtDArray<int>& markers) override;
  void setMarkerPosition(int marker, const VtPoint& point) override;
  void markersChanged() override;
  void markerEdited(int marker, const VtStr& name, const VtPoint& point) override;
  void remapAnimation() override;
  int playRangeStart() override;
  int playRangeEnd() override;
  void saveWindowStates(PendravineProject& project) override;
  void clearSceneSelections() override;
  void resetExportProjectDirectory() override;
  bool importImageSet(const VtStr& pattern, int first, int last, bool deinterlace) override;
  void addSecondaryAnimations(AnimSet& parent, const VtDArray<VaAnimData>& descriptions) override;
  // The drawable of one secondary animation, or null with the reasons
  // pending: BVH, HTR and ASF/AMC through the foreign-format loader, the
  // program's own descriptions through the description loader.
  VagAnim* _newSecondaryAnim(const VaAnimData& description);
  void showMarks(const VtNullable<FrameRange>& marks) override;
  void updateFrameScaleMarks() override;
  VtNullable<FrameRange> frameScaleMarks() override;
  FrameRange frameScaleRangeValue() override;
  int frameScaleCurrentFrame() override;
  void setCurrentFrame(int frame) override;
  VtStr globIdText() override;
  void setGlobIdText(const VtStr& text) override;
  void setGlobIdEditable(bool editable) override;
  void createProblemSetupWindow() override;
  void createCamerasWindow() override;
  bool markerPosition(VtPoint& point, int marker) override;
  void selectCameraSetRoot(CameraSet* cameraSet) override;
  MarkerWindow* markerWindow() override;
  VagBody* selectedMainBody() override;
  void selectedBody(AnimSet*& animSet, int& bodyId) override;
  bool confirmClearProject() override;
  SaveChangesAnswer askSaveChanges(const VtStr& question) override;
  bool saveProjectToItsPath() override;
  bool confirmMotionVariableCount(int motionCount, int setupCount) override;
  bool threeDWindowWasOpen() override;
  bool camerasWindowWasOpen() override;
  bool markerWindowWasOpen() override;
  bool variablesWindowWasOpen() override;
  bool setupWindowWasOpen() override;
  bool trackingWindowWasOpen() override;
  bool keyFramesWindowWasOpen() override;
  bool colorCubeWindowWasOpen() override;
  void restoreThreeDViewState(const ThreeDViewOptions& options) override;
  void restoreCamerasWindowState(const WindowState& state) override;
  void restoreMarkerWindowState(const WindowState& state) override;
  void restoreVariablesWindowState(const WindowState& state) override;
  void restoreSetupWindowState(const WindowState& state) override;
  void restoreTrackingWindowState(const WindowState& state) override;
  void restoreKeyFramesWindowState(const WindowState& state) override;
  void restoreColorCubeWindowState(const WindowState& state) override;
  void setThreeDWindowVisible(bool visible) override;
  void setCamerasWindowVisible(bool visible) override;
  void setMarkerWindowVisible(bool visible) override;
  void setVariablesWindowVisible(bool visible) override;
  void setKeyFramesWindowVisible(bool visible) override;
  void setColorCubeWindowVisible(bool visible) override;
  void setMatchModeToggle(bool on) override;
  void applyImageAdjustments() override;
  void redraw2DViewIfRealized() override;

  // ---- Commands ----
  // File
  void newProjectCommand();
  void openProjectCommand();
  void openCalibrationCommand();
  void openAnimationCommand();
  void openMotionCommand();
  void saveProjectCommand();
  void saveProjectAsCommand();
  void saveMotionAsCommand();
  void importCaptureProjectCommand();
  void importMovieCommand();
  void importImageSetCommand();
  void importTakeCommand();
  void importCameraSetsCommand();
  void exportJpegCommand();
  void exportRgbCommand();
  void exportCamMotionCommand();
  void exportCalibrationCommand();
  // The calibration in anipose's TOML layout, and Tools > Calibrate
  // Cameras (MotifMainWindowCalibrate.cpp).
  void importCalibrationTomlCommand();
  VtStr selectTomlCalibrationFile(const char* title, int mode);
  void exportCalibrationTomlCommand();
  void calibrateCamerasCommand();
  struct CalibrateDialog;
  CalibrateDialog* calibrateDialog = nullptr;
  void _runCalibration();
  void _applyCalibration();
  void _cancelCalibration();
  void _showProposedCalibration();
  // Its state; its widgets go with the main window's.
  void _deleteCalibrateDialog();
  // The dialog's result goes, and the dialog closes: the project changed.
  void _dropCalibrationResult();
  // The dialog's view of the cameras it proposes; null before it is built.
  CalibrationPreview* calibrationPreview();
  // What follows a calibration installed from a file: the measured and
  // predicted positions and both views brought up to date.
  void _calibrationInstalled();
  void exportCaptureProjectCommand();
  void exportAnimationCommand();
  void exportMasterAnimationCommand();
  void exportToveraMarkerPathsCommand();
  void exportMarkerPathsC3DCommand();
  void exportMarkerPathsTRCCommand();
  void exportMotionAsBVHCommand();
  void exportMotionAsASFCommand();
  void exportMotionAsHTRCommand();
  void importAnimationCommand();
  void exitCommand();
  // View
  void aimAtSelectedGlob() override;
  void followSelectedGlobChanged();
  // Globs
  void findForward();
  void findReverse();
  void findGapForward();
  void findGapReverse();
  void reidGlobs();
  void idFromMotion();
  void autoIdForward();
  void autoIdReverse();
  void autoIdForwardRange();
  // Globs > Label Range: the tolerance asked (kept in the project), then the
  // master set's marked frames labelled in 3-D under the work dialog with
  // Stop. One call, so that an undo history can wrap it whole.
  void labelRange();
  // Label Range's work without the question, with these settings.
  void labelRangeWith(const road::LabelSettings& settings);
  // The tolerance question; false for Cancel. Tests answer it here.
  bool _askLabelTolerance(double& tolerance);
  std::function<bool(double&)> labelToleranceAnswer;
  // What the last Label Range found: per frame its 3-D points, for the 3D
  // View, and the frames whose unlabelled globs are its ghosts.
  road::LabelReport labelReport;
  // Whether glob g of the current camera and frame is a ghost Label Range
  // left: unlabelled on a frame it labelled, in the master set.
  bool _isLabelGhost(int glob) const;
  // The 3D View's labelled and ghost points of the scene's frame.
  void _renderLabelPoints();
  void autoIdReverseRange();
  void trackForward();
  void trackReverse();
  void trackReplaceForward();
  void trackReplaceReverse();
  void trackForwardToMark();
  void trackReverseToMark();
  void trackAnalyzeForward();
  void trackAnalyzeReverse();
  void trackAnalyzeForwardToMark();
  void trackAnalyzeReverseToMark();
  void stopTracking();
  void unidGlob();
  void unidRange();
  void deleteUnided();
  void deleteSelectedGlobs();
  // Motion (MotifMainWindowMotion.cpp). The range commands work on the
  // master set's marked range; without a master or marks they change no
  // frame but still refresh and post.
  void analyzeSceneFrame();
  void analyzeMarkedRange();
  void copyFrame();
  void pasteFrame();
  void zeroFrame() { zeroFrames(sceneFrame(), sceneFrame()); }
  void zeroRange();
  void deleteFrame() { deleteFrames(sceneFrame(), sceneFrame()); }
  void deleteRange();
  // The motion frames with ids in [first, last].
  void deleteFrames(int first, int last);
  void zeroFrames(int first, int last);
  // Refresh of the variables window and, in one transaction, the given
  // events and both redraws.
  void _motionEdited(bool predicted);
  // Show: reads every toggle
  void showTogglesChanged();
  // Marker
  void generateLocal();
  void generateLocals();
  // Tools
  void flipBook();
  void batchLinearize();
  void batchProcess();
  void generateRawData();
  void batchComposite();
  void optimizeSyncAndMotion();
  void stats();
  // Process
  void expandImage();
  void enhanceImage();
  void contrastImage();
  void blurImage();
  void improveImage();
  // Window
  void showSetupWindow();
  void showCamerasWindow();
  void showThreeDWindow();
  void showKeyFramesWindow();
  void showMarkerPathsWindow();
  void markerSelectionShown() override;
  void showMarkerWindow();
  void showVariablesWindow();
  void showColorCubeWindow();
  void showTrackingWindow();
  // Hot Keys
  void nextFrame();
  void prevFrame();
  void setFirstMark();
  void setLastMark();
  void playStop();
  void playReverseStop();
  void digitizeAtPointer();  // reads the key event of the activation
  void goToFirstMark();
  void goToLastMark();
  void selectNextMarker();
  void selectPrevMarker();
  // Options
  void renderingOptions();
  void globSizeOptions();
  void markerSizeOptions();
  void globColorOptions();
  // Typed digits and Enter, and the bottom form
  void typeNumber();  // reads the digit from the button's userData
  void activateLastFocusedTextField();
  void findId();
  void globIdEntered();
  void marksTyped();
  void markViewed();
  void processCommand();
  void setProcessingOperation();  // reads the value from the button's userData
  void textFieldFocused();        // stores the field in lastFocusedTextField

  // ---- Camera placement and timing (optimize/Optimize.cpp) ----
  // The current set's placement over a range of master frames; type 1
  // scores how well each marker's rays meet, type 2 how close they pass
  // the model's markers.
  class RangeTransformError : public Function {
   public:
    RangeTransformError(Impl* impl, FrameRange range, int type) : impl(impl), range(range), type(type) {}
    float evaluate(const VtArray<float>& parameters) override {
      return impl->transformError(parameters, range, type);
    }
    Impl* impl;
    FrameRange range;
    int type;
  };
  // A set's start time and, with a second parameter, its frame rate.
  class SyncError : public Function {
   public:
    SyncError(Impl* impl, CameraSet* set) : impl(impl), set(set) {}
    float evaluate(const VtArray<float>& parameters) override { return impl->_syncError(parameters, set); }
    Impl* impl;
    CameraSet* set;
  };
  // With a name, inside the work dialog ("Optimizing " and the name); the
  // X events are served and Stop is tested between passes either way.
  void optimize(VtArray<float>& parameters, const VtArray<float>& steps, Function& function,
                const char* name);
  // Empty texts are success; others are for an error box.
  VtStr optimizeTransform(FrameRange range);
  VtStr optimizeTransformForFrame();
  VtStr optimizeTransformForRange();
  bool hasIdentifiedGlobs(CameraSet* set, FrameRange range);
  float transformError(const VtArray<float>& parameters, FrameRange range, int type);
  float modelRayError(int frame, int& rayCount);
  float modelRayErrorOfRange(FrameRange range);
  // A set's timing; a null name runs without a work dialog of its own.
  VtStr optimizeSync(CameraSet* set, bool withFrameRate, const char* name);
  // The mean model error over the master's frames; the largest float when
  // no ray meets a model marker, so that no timing wins by seeing nothing.
  float syncMotionError();
  float _syncError(const VtArray<float>& parameters, CameraSet* set);
  VtStr optimizeSyncAndMotion(bool withFrameRates);
  // The identified globs of master frame f over all sets as rays, by marker.
  void _identifiedRays(int frame, std::map<int, VtDArray<Ray>>& rays);
  // The combined cameras, the measured positions and the analysis frame
  // back at the scene frame, after an evaluation moved them.
  void _backToSceneFrame();

  // ---- Frame navigation and idle work ----
  void requestIdleWork();
  void requestDeferredFrameChange();
  void applyDeferredFrameChange();
  static Boolean idleWorkProc(XtPointer client);
  void idleWork();
  void playToPreviousTen();
  void playToNextTen();
  MWPlayer& playerRef() { return player; }
  // One step of an auto-id job; clears the job when it ends.
  void _autoId(int step, bool range);
  // ---- Tracking and glob-id commands (MotifMainWindowTracking.cpp,
  // MotifMainWindowGlobCommands.cpp) ----
  void _beginTracking(int step, bool toMark, bool replace, bool analyse);
  void _track(int step, bool toMark, bool replace);
  // The work dialog of a job that runs on the idle turns (Auto Id and
  // Track over a range, to the mark): titled with the command, naming the
  // camera and "frame f of n", its Stop ending the job. Shown from the
  // job's first idle turn, hidden when it ends.
  struct JobProgress {
    const char* title = nullptr;  // null: no job
    int from = 0, to = 0;         // the frame it starts on and the one it ends at
  };
  JobProgress jobProgress;
  void _startJobProgress(const char* title, int to);
  // The frame of the mark in the step's direction on the current set.
  int _markFrameOfStep(int step);
  void _showJobProgress();
  // "Keep existing globs?" answered once for a command run over the
  // cameras of a set one after another: the answer holds for the same
  // command, marks and markers on the set's other cameras.
  struct KeptAnswer {
    bool valid = false;
    int step = 0;
    bool analyse = false;
    double firstMark = 0, lastMark = 0;
    VtDArray<int> markers;
    const CameraSet* set = nullptr;
    std::vector<int> cameras;  // those the answer was used on
    int answer = 0;
  };
  KeptAnswer keptAnswer;
  int _keepGlobsAnswer(int step, bool analyse);
  // A question box titled "Query": 1 the first button, 0 the second, 2 the
  // third (and a closed box with three). Tests answer through
  // questionAnswer instead.
  int _askQuestion(const char* text, const char* first, const char* second, const char* third);
  std::function<int(const char*)> questionAnswer;
  // A box titled "Warning" with the text; tests read it through
  // warningShown instead.
  void _showWarning(const std::string& text);
  std::function<void(const char*)> warningShown;
  void _find(int step, bool gap);
  void _postGlobIdChange(bool predicted);
  // Ids outside 1 .. 32767 are refused ("Invalid marker id."); false when
  // nothing was changed.
  bool _reid(int from, int to, const FrameCamScope& scope);
  void _unidRange(const VtDArray<int>& ids, const FrameCamScope& scope);
  void _deleteUnided(const FrameCamScope& scope);
  static void _reidOk(ReidGlobsDlg* dialog, void* data);
  static void _unidRangeOk(UnidGlobsDlg* dialog, void* data);
  static void _deleteUnidedOk(DeleteGlobsDlg* dialog, void* data);

  // ---- Channel, movie and image-file frames ----
  // One live image from the first acquisition host (no menu entry).
  void grabImage();

  // ---- Glob finding and image processing (images/MatchModeAndRawData.cpp, images/ImageProcessing.cpp) ----
  void setMatchMode(bool on);
  void setMatchThreshold(int value);
  // Every camera of the current set on frames first..last into its raw data.
  int findGlobs(int operation, VwWorkingDialog* dialog, int first, int last, bool replace = false);
  void generateRawData(int operation);
  // Asks before Generate Raw Data replaces identified frames of the marks;
  // true when there are none or the operator goes on, *replace then telling
  // whether the frames' globs go (the operator agreed to it).
  bool mayReplaceIdentification(bool* replace);
  void showWorkDialog(const VtStr& title, const VtStr& message);
  void dispatchPendingEvents();
  // A transaction that makes the frame current, as the operator steps.
  void _stepToFrame(int frame);

  // ---- Frame loops (Generate Raw Data, the batch operations) ----
  // While a loop steps cameras and frames, the views' redraw requests are
  // held with the updates (frameLoops) instead of drawn for every step:
  // the loop draws the 2-D view itself to show its progress, at most once
  // per display refresh, and the end of the outermost loop carries out
  // every request still held, so that none is lost and the last state is
  // drawn.
  class FrameLoopViews {
   public:
    explicit FrameLoopViews(Impl* impl);
    ~FrameLoopViews();
    FrameLoopViews(const FrameLoopViews&) = delete;
    FrameLoopViews& operator=(const FrameLoopViews&) = delete;
    // Whether the loop should draw its progress now: a display refresh
    // gone by since the loop began or last drew.
    bool drawDue() const;
    // The held updates released and the 2-D view drawn now.
    void draw2DView();

   private:
    Impl* impl_;
  };
  struct HeldRedraws {
    bool view2D = false;
    bool view3D = false;
    std::chrono::steady_clock::time_point lastDrawn;
    std::chrono::steady_clock::duration lastDrawTime{};  // what the last draw of a range job took
  };
  HeldRedraws heldRedraws;
  // A range job (Track and Track/Analyze to Mark, Auto Id Range) goes on
  // one frame per idle turn. From its first step to its end the views are
  // held as in a frame loop, and drawn, with the updates held for them, when
  // a screen's refresh at 30 a second is due (or four times the last draw's
  // time, where a draw takes longer, so that drawing keeps to about a fifth
  // of the job's time) and when the job ends: it shows the same last frame,
  // its progress and Stop unchanged.
  bool rangeJobViewsHeld = false;
  void _holdRangeJobViews();
  void _paceRangeJobViews();
  // The 2-D view's draws so far and the frame the last one showed.
  int views2DDrawn = 0;
  int frameOfLast2DDraw = 0;
  // A redraw of a view, now or, while a frame loop runs, when it is due.
  void _requestRedraw2DView();
  void _requestRedraw3DView();
  // The frame scale moved to the current frame.
  void _showCurrentFrameOnScale();
  // ---- Colour picking, colour files, image export (images/ColourPicking.cpp) ----
  // The background pixel at column x, buffer row y; false (and 0) outside.
  bool pixelColor(int x, int y, int& red, int& green, int& blue) const;
  // Rows y - 1, y, y + 1, each left to right; 0 outside the image.
  void pixelNeighbourhood(int x, int y, uint32_t out[9]) const;
  // What a pick does at an image pixel in the Pick Colors mouse modes.
  void _pickColorAtPixel(int x, int y);
  // 0 SGI, 1 JPEG; quality 100; the writer's error stays pending.
  void writeBackgroundImage(const VtStr& path, int format);
  // The current camera's colour entry (made when missing); null, with
  // "There is no current camera set." pending, without a current camera.
  ColorData* _currentCameraColors();
  bool writeColors(const VtStr& path);
  bool readColors(const VtStr& path);
  // File > Export Image: 0 SGI ("rgb"), 1 JPEG ("jpeg").
  void exportImage(int format);
  // Save Colors and Open Colors of the current camera (no menu reaches them).
  void saveColors();
  void openColors();
  void _prepareColorsDialog();
  // ---- Marks and marker stepping (MotifMainWindowMarks.cpp) ----
  void _setMarksAndShow(int first, int last);
  void _goToMark(bool last);
  // Steps 1 to 4 of a typed mark's Return; false when a field was refused.
  bool _applyTypedMarks();
  void _stepSelectedMarker(int step);
  // ---- Glob-id entry and typed digits (MotifMainWindowGlobIds.cpp) ----
  // The digit at the field's insertion point, refused (with a trace) when
  // the field is insensitive, read-only or full.
  void typeNumberInto(Widget field, unsigned digit);
  void assignGlobId(int id);
  void _postGlobIdUpdates();

  // ---- The 2-D view (MotifMainWindowDraw2D.cpp) ----
  // Buttons 1 and 2 of the view; motion goes to pointerMoved.
  class GLWidgetInputHandler : public VwWidgetInputEventHandler {
   public:
    explicit GLWidgetInputHandler(Impl* impl) : impl(impl) {}
    Widget widget() override { return impl->glView.widget(); }
    void onButtonPress(XEvent* event) override;
    void onMotion(XEvent* event) override;
    void onButtonRelease(XEvent* event) override;
    Impl* impl;
  };
  void draw2DView();
  // state: Shift 1, Control 4, Alt 8, buttons 0x100, 0x200, 0x400.
  void pointerMoved(unsigned state, int x, int y);
  void buttonPressed(unsigned state, int button, int x, int y);
  // Button 1's press in the Pick Colors modes: the view pixel's image colour.
  void pickColor(int x, int y);
  void zoom2DView(int steps);
  void pan2DView(int dx, int dy);
  // View > Zoom In and Zoom Out: kMenuZoomSteps steps of zoom2DView (about
  // 1.5 times); Fit Picture: the current set's zoom that shows the whole
  // picture, centred in the view.
  static constexpr int kMenuZoomSteps = 20;
  void zoomIn();
  void zoomOut();
  void fitPicture();
  // The set's zoom and the image offset that keeps the view centre
  // fractions at the window's middle.
  void _setView2DScale(CameraSet* set, float scale);
  // The fitted zoom with the picture centred; false without a picture or
  // a view to fit it to.
  bool _fitView2D(CameraSet* set);
  // The first picture of a set that the view shows is fitted when it is
  // larger than the view, and left at the set's zoom otherwise.
  void _placeFirstPicture(CameraSet* set);
  // The picture as a view zoomed out draws it (view2DShrunkPicture).
  std::vector<uint32_t> shrunkPicture;
  void showPixelValue(float x, float y);
  void imagePlacement(int& left, int& right, int& bottom, int& top);
  static bool isDigitizeMode(int mode) { return mode == kDigitize; }
  // The view's size in pixels; 0 x 0 before it exists.
  void _viewSize(int& width, int& height);
  // A view pixel to reference coordinates of the current camera.
  VtPoint2D _viewPixelToReference(int a, int b);
  void _drawOverlays();
  // Tracking's overlays (MotifMainWindowDraw2DTracking.cpp).
  void _drawTemplateOutlines();
  void _drawSearchRegions();
  GLWidgetInputHandler glInputHandler{this};

  // ---- The marker overlay (MotifMainWindowScene.cpp) ----
  // Drawn by the main scene through the current camera: the predicted and
  // measured marker positions the Show toggles ask for.
  class MainDrawable : public VagDrawable {
   public:
    explicit MainDrawable(Impl* impl) : impl(impl) {}
    void draw(bool more) override;
    Impl* impl;
  };
  MarkerPointSets markerPointSets();
  // The view centred on the selected globs and redrawn at once.
  void _aimAtSelectedGlobs();

  // ---- The camera pass (MotifMainWindowCameraPass.cpp) ----
  // Hides what only the 3-D views show and culls back faces in every
  // animation of the main scene, before it is drawn through a camera.
  void _prepareSceneForCameraPass();
  // The scene's render pass; data is the Impl.
  static void _renderSceneInCamera(VagScene* scene, void* data);
  // Only the frustum of the scene's shadow pass reads it; the camera pass
  // has its own projection.
  VgGLConfig cameraPassConfig;
  // A camera with a lens: the scene drawn through the pinhole into the
  // off-screen target, then laid over the view on the lens's grid. False
  // (nothing drawn) when the lens leaves the picture as it is or the GL
  // cannot draw off the screen.
  // The scene through the current camera, through its lens when asked
  // and it has one; a pick, which reads no pixels, goes through the pinhole
  // at the point the lens shows (_pickThroughLens).
  void _drawSceneInCamera(SceneDrawCallback draw, void* data, bool throughLens);
  bool _drawSceneThroughLens(const VhCalibration& calibration, const CameraViewMatrices& view,
                             SceneDrawCallback draw, void* data);
  void _drawSceneThroughPinhole(const CameraViewMatrices& view, SceneDrawCallback draw, void* data);
  VgOffscreenTarget cameraPassTarget;
  // The last lens grid and what it was made of (the picture's size, the
  // lens, the target): the grid costs more than the pass it bends.
  View2DLensGrid cameraPassGrid;
  std::vector<float> cameraPassGridKey;

  // ---- Picking (MotifMainWindowPicking.cpp) ----
  struct RawPath {
    int first = 1;
    int last = 0;
    VtDArray<VtNullable<VtPoint>> points;  // frames first..last
  };
  void viewButtonReleased(int button, unsigned state, int x, int y);
  void selectGlobNear(const VtPoint2D& at, bool add);
  void _clickGlob(int glob, bool add);
  VtDArray<int> globsInSelectionBox();
  void selectGlobsInBox(int mode);
  // The new glob's index, -1 when none was made.
  int _digitizeGlob(const VtPoint2D& at, bool replace, Transaction& t);
  // Whether the marker's body is hidden: which 0 the main scene, 1 the 3-D view.
  bool _isMarkerHidden(int id, int which);
  void visibleMarkerPositions(bool mainScene, VtDArray<VtPoint>& points, VtDArray<int>& ids);
  // The current camera's calibration when it is calibrated, else null.
  const VhCalibration* _currentCalibration();
  VtDArray<int> markersInSelectionBox(const VtDArray<VtPoint>& points, const VtDArray<int>& ids);
  void _selectMarkersWithMode(const VtDArray<int>& ids, int mode, Transaction& t);
  void selectMarkersInBox(int mode, Transaction& t);
  void selectVisibleMarkersInBox(int mode, Transaction& t);
  int _closestPos(const VtDArray<VtPoint>& points, const VtDArray<int>& ids, int x, int y);
  int _closestPoint(int x, int y);
  void selectClosestPoint(int x, int y, Transaction& t);
  void selectClosestVisibleMarker(int x, int y, Transaction& t);
  void digitizeKeyPressed(XEvent* event);
  void digitizeAt(int x, int y);
  RawPath _calcRawPath(int id);
  const MarkerPaths& _threeDPaths();
  double frameError(int frame, RayStats& stats);
  // frameError with the grouping storage of a whole range.
  double _frameError(int frame, RayStats& stats, MarkerRays& rays);
  // frameError of count master frames from first, side by side on the
  // workers; the same figures as one frame after another.
  void _frameErrors(int first, int count, double* errors, RayStats* stats);
  double rangeError(RayStats& stats, int first, int last);
  void showStats();

  // ---- Bodies in the 2-D view (MotifMainWindowBodyPick.cpp) ----
  // Button 2: the body under the view pixel, seen through the current
  // camera, becomes the main scene's selection (none on a miss).
  void pickBodyInView(int x, int y);
  // A pick's view point (y upwards) moved to where the pinhole shows what
  // the current camera's lens shows there; unchanged without a lens.
  void _pickThroughLens(float& x, float& y);
  // The view's projection onto the current image, as the view draws with it.
  void _loadImageProjection();
  // The model's polygons at the scene frame through the current camera:
  // outlined in the view and written to "polygons.out" in the working
  // folder. False without a motion frame or a calibrated camera, or when
  // the file cannot be written (the reason on the error chain).
  bool dumpPolygons();
  void _drawPolygonOutlines(const VtDArray<VtArray<VtPoint2D>>& polygons);

  // Every text field at or below root records itself on gaining focus.
  void trackTextFieldFocus(Widget root);

  // ---- Members ----
  float viewCentreX = 0.5f;
  float viewCentreY = 0.5f;
  bool idleWorkInstalled = false;
  XtWorkProcId idleWorkId = 0;  // taken out again if the window goes first
  // While an acquisition host is waited for, idle work is held: asked for
  // meanwhile, it is installed once the wait ends.
  int idleWorkHeld = 0;
  bool idleWorkWanted = false;
  std::unique_ptr<MotifHostWait> hostWait;
  // How Exit and the window manager's close end the process once nothing
  // unsaved is lost; tests put their own in.
  std::function<void(int)> endProcess = [](int status) { exit(status); };
  // The title's mark of unsaved changes is looked at again a moment after
  // the operator's input and after idle work (MotifMainWindowUnsaved.cpp).
  void scheduleUnsavedMarkCheck();
  // ---- Edit (MotifMainWindowEdit.cpp) ----
  void undoCommand();
  void redoCommand();
  // Before each menu command: its entry's label names the changes to come.
  void _menuCommandStarting();
  bool undoHeld() override;
  void undoHistoryChanged() override;
  void showUndoNote(const std::string& note) override;
  void _fillUndoHistory();
  void _undoHistoryEntryChosen();
  Widget undoButton = nullptr;
  Widget redoButton = nullptr;
  Widget undoHistoryCascade = nullptr;
  Widget undoHistoryPane = nullptr;
  // Options > Undo History...: the history's bound in MiB.
  void undoHistoryOptions();
  static void _undoHistorySizeChanged(VwScaleText* scale, void* data);
  ScaleTextDialog undoHistoryDialog;
  void _watchInput(Widget shell);
  static void _unsavedMarkCheck(XtPointer client, XtIntervalId*);
  static void _windowManagerClose(Widget, XtPointer client, XtPointer);
  XtIntervalId unsavedMarkTimer = 0;
  // The shell whose input is watched, until it or this window goes.
  Widget watchedShell = nullptr;
  static void _watchedShellDestroyed(Widget, XtPointer client, XtPointer);
  // Set by a tracking or auto-id command until its first step has run: a
  // step that stops then did nothing, which the message box says too.
  bool jobStarting = false;
  struct JobStepEnd {
    bool& starting;
    ~JobStepEnd() { starting = false; }
  };
  void _startAutoId(int step, bool range);
  void stepStopped(const char* text) override;
  bool alternativeHotKeys = false;
  float selectionBox[4] = {0, 0, 0, 0};
  bool selectionBoxShown = false;
  VtNullable<ViewPixel> pressPosition;
  bool digitizePointShown = false;
  float digitizePoint[2] = {0, 0};
  VtNullable<ViewPixel> lastPointerPosition;
  int autoIdStep = 0;
  bool stopRequested = false;
  Widget mainForm = nullptr;
  Widget menuBar = nullptr;
  Widget followSelectedGlobToggle = nullptr;
  Widget showToggles[14] = {};
  Widget globIdForm = nullptr;
  Widget globIdField = nullptr;
  Widget firstMarkText = nullptr;
  Widget lastMarkText = nullptr;
  Widget mouseModeOptionMenu = nullptr;
  Widget pixelValueLabel = nullptr;
  Widget matchToggle = nullptr;
  Widget globCentroidToggle = nullptr;
  Widget lastFocusedTextField = nullptr;
  MotifGraphicalFrameScale frameScale;
  VwOptionMenu autoAdvanceMenu;
  VgwGLWidget glView;
  // Drawn over the 2-D view through the current camera.
  MWScene scene;
  // Turn and move the selected body in Rotate Body and Translate Body.
  VagRotHandle rotateHandle;
  VagTransHandle translateHandle;
  VgwManipHandler manipHandler;
  MainDrawable mainDrawable{this};
  // Show > Cameras: the merged calibration's cameras in the camera pass.
  VhagDltDrawable calibrationDrawable;
  MWPlayer player;
  VwWorkingDialog workDialog;
  VwFSDialog imageFileDialog;
  VwFSDialog colorsFileDialog;
  // Open Project... and Save Project As... share one dialog, as Open
  // Motion... and Save Motion As... share another.
  VwFSDialog openProjectDlg;
  VwFSDialog calFileSelectionDialog;
  VwFSDialog animFileSelectionDialog;
  VwFSDialog motionFileDialog;
  void _prepareProjectDialog();
  // File > Export Capture Project...'s dialog.
  VwFSDialog exportProjectDialog;
  void _prepareMotionDialog();
  // What the File menu's commands do with the path they asked for. Each
  // answers whether it took the file; a refused one is shown and changes
  // nothing.
  bool openProjectFile(const VtStr& path);
  bool saveProjectAs(const VtStr& path);
  // Save Project As...: asks for a path; true when the project was saved.
  bool _saveProjectAsking();
  bool openCalibrationFile(const VtStr& path);
  bool openAnimationFile(const VtStr& path);
  // The description's model and motion become the graphic model and the
  // motion; the reasons of a failure stay pending.
  void _openAnimation(const VtStr& path);
  bool openMotionFile(const VtStr& path);
  bool saveMotionFile(const VtStr& path);
  // The 2-D view, where some commands show their messages.
  Widget _view2DWidget();

  // ---- File-menu imports (MotifMainWindowImport.cpp) ----
  // Reads the project to import from and installs the chosen camera sets.
  class ImportCameraSetsModel : public ImportCameraSet::Model {
   public:
    explicit ImportCameraSetsModel(Impl* impl) : impl(impl) {}
    bool readProject(const VtStr& path) override;
    VtDArray<VtStr> cameraSetNames() override;
    // True when every position was installed; a failure takes the sets of
    // this import out again before it is shown.
    bool importCameraSets(const VtArray<int>& positions) override;
    VtStr defaultDirectory() override;

    PendravineProject project;
    Impl* impl;
  };
  // What the imports do with the path they asked for; each answers whether
  // a camera set was added (and made current).
  bool importCaptureProject(const VtStr& path);
  bool importMovie(const VtStr& path);
  bool importImages(const VtStr& path, int first, int last);
  bool importTakeFile(const VtStr& path);
  void _importImagesFromDialog();
  // The directory, with a '/' when it has none at its end, and the pattern.
  static VtStr _imageSetPattern(const VtStr& directory, const VtStr& pattern);
  void _showImportedCameraSet(CameraSet* set);
  VwFSDialog importCaptureProjectDlg;
  VwFSDialog importMovieDlg;
  VwFSDialog takeFileDialog;
  VwLoadBkgImageDialog importImagesDlg;
  ImportCameraSetsModel importCameraSetsModel{this};
  MotifImportCameraSetsView importCameraSetsView{&importCameraSetsModel};
  ImportCameraSetController importCameraSetController{&importCameraSetsModel, &importCameraSetsView};

  // ---- Exports of the calibration and the capture project (export/) ----
  // The folder beside the ".prj" with every document, then the ".prj";
  // false, with the reason shown, at the first document that fails.
  bool exportCaptureProject(const VtStr& path);
  // One JPEG per camera with an image at the current frame.
  void _writeExportImages(const VtStr& imagesDir);
  // A placement value of a set that is not exactly 0 (NaN included).
  bool anyCameraSetPlaced() const;
  // The merged calibration holds a calibrated camera / every camera is
  // calibrated.
  bool _projectHasCalibration() const;
  bool _allCamerasCalibrated() const;
  VwFSDialog exportCalibrationFileDialog;
  VwFSDialog tomlCalibrationFileDialog;

  // ---- Camera parameters of the current camera (CameraParamsCommands.cpp) ----
  // The set's current camera over the set's frame range; baked, the merged
  // calibration's camera of the same number across all sets. False with
  // the reasons pending.
  bool exportCameraParams(CameraSet* set, const VtStr& path, bool baked);
  // Reads the file and installs it for the set's current camera; a file
  // that cannot be read or installed leaves the camera as it was.
  bool importCameraParams(CameraSet* set, const VtStr& path);
  // Stores the parameters as the set's current camera's and makes them its
  // calibration; parameters for frames outside the set's range are refused.
  bool installCameraParams(CameraSet* set, const CameraParams& params);
  bool setCurrentCameraLens(const CameraLens& lens) { return _setCurrentCameraLens(lens); }
  // Places the current camera at the 3-D viewer's camera.
  void setCameraFromView(const VtCoordSystem& viewTransform);

  // ---- Exports of marker paths and 2-D feature tracks (export/) ----
  // The larger of the solver's marker count and the highest image-tracker id.
  int _markerPathCount() const;
  // The raw paths of markers 1..count over the master's range, gathered in
  // one pass over the frames; markers without a solver position are empty.
  VtDArray<RawPath> _calcRawPaths(int count);
  // One unbound path "marker<id>" per marker with a position; false, with
  // the reasons pending, when the file could not be written.
  bool exportMarkerPaths(const VtStr& path);
  // The image positions of markers 1..the highest id of the current set's
  // glob ids in the current camera, over its raw data's frames.
  VtDArray<VtDArray<FrameFeature>> _featureTracks() const;
  int _largestMarkerIdOfSet(const CameraSet* set) const;
  bool exportFeatureTracks(const VtStr& path);
  VwFSDialog exportMarkerPathsDlg;

  // ---- Exports of camera motion and animations (export/) ----
  // Camera n (from 1, over all sets) as a motion of the synthesized camera,
  // one frame per master frame, numbered as the master's frames. False,
  // the motion untouched, for a number no set holds or without a master.
  bool makeCameraMotion(VaMotion& motion, int camera);
  bool makeCurrentCameraMotion(VaMotion& motion);
  // The current camera's motion written to the path; false with the reason
  // shown.
  bool exportCamMotion(const VtStr& path);
  // Asks for the animation file, then writes it with its side files.
  void exportAnimation(bool master);
  // The mapping, the motion and the camera motion beside the animation
  // description at the path; false at the first write that failed, with
  // its reason shown.
  bool writeAnimationExport(const VtStr& path, bool master);
  VwFSDialog exportCamMotionFileDialog;
  VwFSDialog exportAnimFileDialog;

  // ---- Exports for the rest of a pipeline, and the import beside the
  // solve (export/PipelineExports.cpp) ----
  // The path chosen in the dialog (made on first use in the folder, with
  // the project's name and the extension proposed), or null when cancelled.
  VtStr _choosePipelineExportPath(VwFSDialog& dialog, const char* widgetName, const VtStr& folder,
                                  const char* extension, const char* title);
  // Where a file dialog starts: the folder given when it exists, else the
  // project's folder, else the home folder; never a folder that is not
  // there, into which the dialog would move and ask at once to create it.
  VtStr _dialogStartFolder(const VtStr& folder) const;
  // A progress callback over the work dialog (shown with the title): the
  // bar follows, Stop stops.
  ExportProgress _workDialogProgress(const char* title, const char* message);
  // The export run as its command runs it, the reasons shown; false when
  // it failed or was stopped.
  bool exportMarkerPathsAs(bool c3d, const VtStr& path);
  bool exportMotionAs(MotionExportFormat format, const VtStr& path);
  // The file as a secondary animation of the 3-D view, drawn there and over
  // the 2-D view; an animation that cannot be read shows the reader's
  // message and changes nothing.
  bool importAnimationFile(const VtStr& path);
  // The skeleton an AMC without one of its name is to be read with, asked
  // for in the AMC's folder among its ".asf" files; null when cancelled.
  VtStr chooseSkeletonFor(const VtStr& amcPath);
  VwFSDialog exportC3DDialog;
  VwFSDialog exportTRCDialog;
  VwFSDialog exportBVHDialog;
  VwFSDialog exportASFDialog;
  VwFSDialog exportHTRDialog;
  VwFSDialog importAnimationDialog;
  VwFSDialog importSkeletonDialog;
  VtDArray<MouseModeButton> mouseModeButtons;
  PlayControlsFrameChangedEvent playControlsFrameChanged;
  UpdateCurrentFrameIdFromPlayControlsEvent updateCurrentFrameIdFromPlayControls;
  Redraw2DViewEvent redraw2DView;
  Redraw3DViewEvent redraw3DView;
  UpdateFrameScaleValueEvent updateFrameScaleValue;
  // The dialogs, empty until first shown.
  MotifMarkerDialog markerDialog;
  VarDialog varDialog;
  KeyFramesDialog keyFramesDialog;
  MarkerPathsDialog markerPathsDialog;
  // Every marker's path as the 3-D view draws filled markers, valid while
  // threeDPathsValid.
  MarkerPaths threeDPaths;
  TrackingDialog trackingDialog;
  VgwRenderDialog renderDialog;
  ScaleTextDialog globSizeDialog;
  ScaleTextDialog markerSizeDialog;
  VgwColorChooserDialog2 colorDialog;
  DeleteGlobsDlg deleteGlobsDialog;
  ReidGlobsDlg reidGlobsDialog;
  UnidGlobsDlg unidGlobsDialog;
  GenLocalsDlg genLocalsDialog;
  VwIntDialog findIdDialog;
  CubeDialog cubeDialog;
  MotifCamerasDialog camerasDialog;
  CamerasDialogMotifClient camerasDialogMotifClient;
  MWFlipBookSceneHandler flipBookSceneHandler{this};
  VagwFlipBookDialog flipBookDialog;
  MotifSetupDialog setupDialog{&problemSetup};
  HideOptions hideOptions;
  HideOptionsClient hideOptionsClient;
  // The override colour of the rendering options, compiled in the 2-D view.
  VagMaterial overrideMaterial;
  SecondaryAnimsDialog secondaryAnimsDialog;
  SecondaryAnimsDialogClient secondaryAnimsDialogClient;
  // Glob ids and raw data of a batch: prepared, never shown.
  VwFSDialog globIdsSelectionDialog;
  VwFSDialog rawDataSelectionDialog;
  // The 2-D view's context, which the set-up dialog's viewer shares lists with.
  GLXContext sharedContext = nullptr;
  VarDialogClient varDialogClient;
  KeyFramesDialogClient keyFramesDialogClient;
  MarkerPathsDialogClient markerPathsDialogClient;
  ImageManipClient imageManipClient;
  ThreeDDialogClient threeDDialogClient;
  MotifThreeDDialog threeDDialog;
  // Copy Frame's copy, owned; null when nothing is copied.
  VaFrame* copiedFrame = nullptr;
  // The glob colour that Options > Glob Color... edits, packed as the colour
  // chooser packs it.
  unsigned globColor = 0x00ff00u;

 private:
  void _buildFileMenu(Widget pane);
  void _buildEditMenu(Widget pane);
  void _buildEditKeys(Widget pane);
  void _buildViewMenu(Widget pane);
  void _buildGlobsMenu(Widget pane);
  void _buildMotionMenu(Widget pane);
  void _buildShowMenu(Widget pane);
  void _buildBodyMenu(Widget pane);
  void _buildMarkerMenu(Widget pane);
  void _buildToolsMenu(Widget pane);
  void _buildProcessMenu(Widget pane);
  void _buildWindowMenu(Widget pane);
  void _buildHotKeysMenu(Widget pane);
  void _buildOptionsMenu(Widget pane);
  void _buildHiddenMenu(Widget pane);
  void _buildBottomForm();
  void _buildButtonForm(Widget bottomForm, Widget marksForm);

  static void _mouseModeActivated(Widget w, XtPointer client, XtPointer call);
  static void _showToggled(Widget w, XtPointer client, XtPointer call);
  static void _matchToggled(Widget w, XtPointer client, XtPointer call);
  static void _globCentroidToggled(Widget w, XtPointer client, XtPointer call);
  static void _optionsMenuShown(Widget w, XtPointer client, XtPointer call);
  static void _matchThresholdChanged(Widget w, XtPointer client, XtPointer call);
  static void _drawView(VgwGLWidget* view, void* data);
  static void _frameScaleValueChanged(void* client);
  static int _frameScaleMarksChanged(void* client);
  static int _frameScaleRangeChanged(void* client);
  static void _initView(VgwGLWidget* view, void* data);
  static void _viewInput(VgwGLWidget* view, void* data, XEvent* event);

  MotifMainWindow* mainWindow_;
  CamerasWindowClient camerasWindowClient_;
};
