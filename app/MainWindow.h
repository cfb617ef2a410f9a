#pragma once
// The controller of the program: it owns the working model of the open
// set-up project (camera sets, problem set-up documents, motion, animation
// sets, analysis manager and working settings) and propagates every change
// through its events. It never touches a widget: whatever must be shown or
// asked goes through the user-interface hooks, pure here, which the main
// window implements.
#include <cstdint>
#include <utility>

#include "app/FrameImageTransform.h"
#include "capture/VhRawData.h"
#include "motion/VaMotion.h"
#include "setup/CameraSet.h"
#include "setup/CameraSets.h"
#include "setup/FileObj.h"
#include "setup/GlobIdData.h"
#include "setup/ProblemSetupData.h"
#include "solver/VhpAnalyzeManager.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtPoint.h"
#include "windows/Transaction.h"

class CamerasWindow;
class ImageTracker;
class MarkerWindow;
class MotifMainWindow;
class PendravineProject;
class ProblemSetupWindow;
class TrackingWindow;
class VagAnim;
class VagBody;
class VagGraphicModel;
class VagScene;
class VhProject;
struct GlobRun;
struct ProblemSetupPaths;
struct ThreeDViewOptions;
struct WindowState;

// The window object that main creates; its implementation is the
// controller.
class MainWindow {
 public:
  class Impl;

  virtual ~MainWindow() = default;
  virtual Impl* impl() = 0;
  virtual const Impl* constImpl() const = 0;

  bool hasSelectedGlobs() const;
  int selectedGlobCount() const;
  // Needs a current camera set.
  int currentFrameId() const;
};

class MainWindow::Impl {
 public:
  // A first and a last frame.
  typedef std::pair<int, int> FrameRange;
  // Draws a scene; handed to the camera-view drawing of the main window.
  typedef void (*SceneDrawCallback)(VagScene* scene, void* data);

  // The adapters through which the dialogs' window logic reports back; each
  // holds only its controller.
  class TrackingWindowClient {
   public:
    explicit TrackingWindowClient(Impl* impl) : impl(impl) {}
    Impl* impl;
  };
  class SetupDialogClient {
   public:
    explicit SetupDialogClient(Impl* impl) : impl(impl) {}
    Impl* impl;
  };
  class MarkerDialogClient {
   public:
    explicit MarkerDialogClient(Impl* impl) : impl(impl) {}
    Impl* impl;
  };
  class CamerasWindowClient {
   public:
    explicit CamerasWindowClient(Impl* impl) : impl(impl) {}
    Impl* impl;
  };

  // Mouse modes of the 2-D view.
  enum MouseMode {
    kSelectGlob = 1,
    kSelectPoint = 2,
    kSelectMarker = 3,
    kPickMarkerColors = 4,
    kPickBackgroundColors = 5,
    kDigitize = 6,
    kIdGlobs = 7,
    kRotateBody = 8,
    kTranslateBody = 9,
  };
  // The match runs of one image that glob finding keeps.
  static const int kGlobRunCapacity = 16384;
  // The "no mark" and "whole range" extremes: the largest float and double.
  static constexpr double kNoMark = 3.4028234663852886e38;
  static constexpr double kWholeRange = 1.7976931348623157e308;

  Impl();
  virtual ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Whether a mark is set: the first mark is at minus the largest float
  // while none is.
  bool hasMarks() const { return firstMarkTime != -kNoMark; }

  // ---- User-interface hooks ----
  virtual MotifMainWindow* mainWindow() = 0;
  virtual void followSelectedGlob() = 0;
  virtual void updateMarkerWindow(double value) = 0;
  virtual void refreshSetupWindow() = 0;
  virtual void autoAdvance() = 0;
  virtual void postSetupWindowUpdate(Transaction& t) = 0;
  virtual void postRedraw2DView(Transaction& t) = 0;
  virtual void postRedraw3DView(Transaction& t) = 0;
  virtual TrackingWindow* trackingWindow() = 0;
  virtual ProblemSetupWindow* problemSetupWindow() = 0;
  virtual CamerasWindow* camerasWindow() = 0;
  virtual float currentCameraK(int camera) = 0;
  virtual void createTrackingWindow() = 0;
  virtual bool currentCameraCalibrated() = 0;
  virtual void addAnimationToScenes(AnimSet& animSet) = 0;
  virtual void removeAnimationFromScenes(AnimSet& animSet) = 0;
  virtual void updateColorCube() = 0;
  virtual void updateMouseModeMenu() = 0;
  virtual void setFrameScaleRange(FrameRange range, FrameRange viewRange, int frame) = 0;
  virtual void setFrameScaleSensitive(bool sensitive) = 0;
  virtual void redrawColorCube() = 0;
  virtual void redraw2DViewNow() = 0;
  virtual void redraw3DViewNow() = 0;
  virtual void updateImageViewCentre() = 0;
  virtual VagAnim* attachRotateHandle() = 0;
  virtual void detachRotateHandle() = 0;
  virtual VagAnim* attachTranslateHandle() = 0;
  virtual void detachTranslateHandle() = 0;
  virtual void setSceneFrame(int frame) = 0;
  virtual void setThreeDSceneFrame(int frame) = 0;
  virtual int sceneFrame() = 0;
  virtual void refreshCamerasWindow() = 0;
  virtual void refreshVariablesWindow() = 0;
  virtual void trackerMatched(ImageTracker* tracker, int flag, const VtPoint2D& position, float error) = 0;
  virtual void templateScored(int marker, float score) = 0;
  virtual void drawSceneInCameraView(SceneDrawCallback draw, void* data) = 0;
  virtual void viewBounds(int& x0, int& x1, int& y0, int& y1) = 0;
  virtual bool setAnalyzeManagerFromMotion(int frame) = 0;
  virtual void analyzeFrame(int frame, int previous) = 0;
  virtual void markerPositions(int frame, VtDArray<VtPoint>& points, VtDArray<int>& ids) = 0;
  virtual CamerasWindowClient* camerasWindowClient() = 0;
  virtual bool hasMarker(int count) = 0;
  virtual VtNullable<VtPoint> measuredPosition(int marker) = 0;
  virtual void remapMotionToMasterCameraSet(CameraSet* newMaster) = 0;
  virtual void masterCameraSetChanged() = 0;
  virtual void clearCamerasWindow() = 0;
  virtual void refreshKeyFramesWindow() = 0;
  virtual bool reportPendingError() = 0;
  virtual void initSceneGraphics() = 0;
  virtual void checkModelAgainstProblemDefinition() = 0;
  virtual void addCameraSetToCamerasWindow(CameraSet* cameraSet) = 0;
  virtual void deleteGraphicModel(VagGraphicModel* model) = 0;
  virtual void setTitle(const VtStr& title) = 0;
  virtual void frameScaleRange(int& first, int& last) = 0;
  virtual int frameAfter(int frame) = 0;
  virtual int frameBefore(int frame) = 0;
  virtual void showError(const VtStr& text) = 0;
  virtual FrameRange cameraSetFrameRange(CameraSet* cameraSet) = 0;
  virtual void showSetupSelection() = 0;
  virtual void deleteMarker(Transaction& t, int marker) = 0;
  virtual void deleteMarkers(Transaction& t, const VtDArray<int>& markers) = 0;
  virtual void setMarkerPosition(int marker, const VtPoint& point) = 0;
  virtual void markersChanged() = 0;
  virtual void markerEdited(int marker, const VtStr& name, const VtPoint& point) = 0;
  virtual void remapAnimation() = 0;
  virtual void installProblemSetupFromCaptureProject(const VhProject& project) = 0;
  virtual void installProblemSetup(const ProblemSetupPaths& paths) = 0;
  virtual bool frameHasMotion(int frame) = 0;
  virtual int playRangeStart() = 0;
  virtual int playRangeEnd() = 0;
  virtual void saveWindowStates(PendravineProject& project) = 0;
  virtual void clearSceneSelections() = 0;
  virtual void resetExportProjectDirectory() = 0;
  virtual bool importTake(const VtStr& path, bool deinterlace) = 0;
  virtual bool openMovie(CameraSet* cameraSet, const VtStr& path) = 0;
  virtual bool importImageSet(const VtStr& pattern, int first, int last, bool deinterlace) = 0;
  virtual void addSecondaryAnimations(AnimSet& parent, const VtDArray<VaAnimData>& descriptions) = 0;
  virtual void showMarks(const VtNullable<FrameRange>& marks) = 0;
  virtual void updateFrameScaleMarks() = 0;
  virtual VtNullable<FrameRange> frameScaleMarks() = 0;
  virtual FrameRange frameScaleRangeValue() = 0;
  virtual int frameScaleCurrentFrame() = 0;
  virtual void setCurrentFrame(int frame) = 0;
  virtual VtStr globIdText() = 0;
  virtual void setGlobIdText(const VtStr& text) = 0;
  virtual void setGlobIdEditable(bool editable) = 0;
  virtual void createProblemSetupWindow() = 0;
  virtual void createCamerasWindow() = 0;
  virtual bool markerPosition(VtPoint& point, int marker) = 0;
  virtual void selectCameraSetRoot(CameraSet* cameraSet) = 0;
  virtual MarkerWindow* markerWindow() = 0;
  virtual VagBody* selectedMainBody() = 0;
  virtual void selectedBody(AnimSet*& animSet, int& bodyId) = 0;
  virtual bool confirmClearProject() = 0;
  virtual bool confirmMotionVariableCount(int motionCount, int setupCount) = 0;
  virtual bool threeDWindowWasOpen() = 0;
  virtual bool camerasWindowWasOpen() = 0;
  virtual bool markerWindowWasOpen() = 0;
  virtual bool variablesWindowWasOpen() = 0;
  virtual bool setupWindowWasOpen() = 0;
  virtual bool trackingWindowWasOpen() = 0;
  virtual bool keyFramesWindowWasOpen() = 0;
  virtual bool colorCubeWindowWasOpen() = 0;
  virtual void restoreThreeDViewState(const ThreeDViewOptions& options) = 0;
  virtual void restoreCamerasWindowState(const WindowState& state) = 0;
  virtual void restoreMarkerWindowState(const WindowState& state) = 0;
  virtual void restoreVariablesWindowState(const WindowState& state) = 0;
  virtual void restoreSetupWindowState(const WindowState& state) = 0;
  virtual void restoreTrackingWindowState(const WindowState& state) = 0;
  virtual void restoreKeyFramesWindowState(const WindowState& state) = 0;
  virtual void restoreColorCubeWindowState(const WindowState& state) = 0;
  virtual void setThreeDWindowVisible(bool visible) = 0;
  virtual void setCamerasWindowVisible(bool visible) = 0;
  virtual void setMarkerWindowVisible(bool visible) = 0;
  virtual void setVariablesWindowVisible(bool visible) = 0;
  virtual void setKeyFramesWindowVisible(bool visible) = 0;
  virtual void setColorCubeWindowVisible(bool visible) = 0;
  virtual void setMatchModeToggle(bool on) = 0;
  virtual void applyImageAdjustments() = 0;
  virtual void redraw2DViewIfRealized() = 0;
  virtual bool loadChannelImage(const VtStr& channel, int frameIndex,
                                const FrameImageTransform& transform) = 0;
  virtual bool loadMovieImage(CameraSet* cameraSet, int frame, const FrameImageTransform& transform) = 0;
  virtual int loadImageFile(const char* path, const FrameImageTransform& transform) = 0;

  // ---- Working model ----
  VtDArray<int> selectedGlobs;
  bool rawPathValid = false;
  bool frameChangePending = false;
  TrackingWindowClient trackingWindowClient;
  SetupDialogClient setupDialogClient;
  MarkerDialogClient markerDialogClient;
  bool analysisFrameLoaded = false;
  CameraSets cameraSets;
  int mouseMode = kSelectGlob;
  VtStr calibrationPath;
  int rawPathFirstFrame = 1;
  int rawPathLastFrame = 0;
  VtDArray<VtNullable<VtPoint>> rawPath;
  int trackStep = 0;  // 0 none, 1 forward, -1 reverse
  bool trackToMark = false;
  bool trackReplace = false;
  bool trackAnalyze = false;
  double firstMarkTime = -kNoMark;
  double lastMarkTime = kNoMark;
  double viewStartTime = -kWholeRange;
  double viewEndTime = kWholeRange;
  // View > Follow Selected Glob (the hook of the same name acts on it).
  bool followSelectedGlobOn = false;
  bool showMarkers = true;
  bool showRawPoints = true;
  bool showGlobs = true;
  bool showGlobPath = false;
  bool camerasShown = false;
  // Track Forward, Track Reverse, Analyze Forward, Analyze Reverse,
  // Track/Analyze Forward, Track/Analyze Reverse.
  bool showSearchRadius[6] = {false, false, false, false, false, false};
  uint8_t* matchBuffer = nullptr;  // malloc'd, one value per pixel
  float markerSize = 0.3f;
  bool drawMarkerSizes = true;
  float trackingMaxError = 0.01f;
  int trackingNormalization = 1;
  int trackingAdaptivePercent = 0;
  int64_t trackingSearchExtension = 10;
  int templateSize = 10;
  VtDArray<int> keyFrames;
  int globSize = 4;
  VtStr graphicModelPath;
  VtStr graphicScalingPath;
  ProblemSetupData problemSetup;
  VtStr searchParamsPath;
  FileObj<VaMotion> motion;
  AnimSet secondaryAnims;
  AnimSet modelAnims;
  VtStr projectPath;
  VhpAnalyzeManager analyzeManager;
  VtDArray<GIDCamera*> combinedGlobIds;
  VhRDFrame combinedFrame;
  VtDArray<VtDArray<VtPoint>> cameraAxisPaths1;
  VtDArray<VtDArray<VtPoint>> cameraAxisPaths2;
  VtDArray<VtDArray<VtPoint>> cameraAxisPaths3;
  GlobRun* globRuns = nullptr;  // malloc'd, kGlobRunCapacity records
  int globRunCount = 0;
  int imageKind = 0;  // 0 none, 1 colour, 2 grey
  bool frameImageShown = true;
};
