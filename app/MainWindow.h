#pragma once
// The controller of the program: it owns the working model of the open
// set-up project (camera sets, problem set-up documents, motion, animation
// sets, analysis manager and working settings) and propagates every change
// through its events. It never touches a widget: whatever must be shown or
// asked goes through the user-interface hooks, pure here, which the main
// window implements.
#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/FrameFailures.h"
#include "app/FrameImageTransform.h"
#include "app/FrameLoad.h"
#include "app/GlobOperations.h"
#include "capture/VhGlobId.h"
#include "capture/VhRawData.h"
#include "motion/VaMotion.h"
#include "setup/CameraSet.h"
#include "setup/CameraSets.h"
#include "setup/FileObj.h"
#include "setup/GlobIdData.h"
#include "setup/PendravineProject.h"
#include "setup/ProblemSetupData.h"
#include "solver/VhpAnalyzeManager.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtPoint.h"
#include "tracking/ImageTracker.h"
#include "tracking/VhCameraPose.h"
#include "windows/CamerasWindow.h"
#include "windows/MarkerWindow.h"
#include "windows/ProblemSetupWindow.h"
#include "windows/TrackingWindow.h"
#include "windows/Transaction.h"

class CamerasWindow;
class MarkerWindow;
class ProblemSetupWindow;
class TrackingWindow;
class UndoRecorder;
class VagAnim;
class VagBody;
class VagGraphicModel;
class VagScene;
class VhProject;
class WorkerPool;
struct GlobRun;
struct ThreeDViewOptions;
struct WindowState;

// The documents the problem set-up window installs together.
struct ProblemSetupPaths {
  VtStr graphicModel;
  VtStr problemDefinition;
  VtStr bodyDefinition;
  VtStr limits;
  VtStr searchParams;
};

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
  // Forwards to the tracking settings. setPreprocessing answers for the
  // normalisation method, setTemplate and clearTemplate for resetting and
  // clearing the templates, setAutoSetTemplate for setting the template when
  // selected (MainWindowClients.cpp).
  class TrackingWindowClient : public TrackingWindow::Client {
   public:
    explicit TrackingWindowClient(Impl* impl) : impl(impl) {}
    void setMaxError(float maxError) override;
    void setTemplateSize(int size) override;
    int templateSize() override;
    void setSearchExtension(int extension) override;
    void setPreprocessing(int mode) override;
    void setAdaptivePercent(int percent) override;
    void setTemplate() override;
    void clearTemplate() override;
    void setAutoSetTemplate(bool on) override;
    Impl* impl;
  };
  // The problem set-up window's reports. Pairs: bodySelectionChanged is the
  // selection change, selectedMarkerChanged the marker selection's,
  // markerAdded the marker created, markerDeleted/markersDeleted deleting
  // markers, markerBound the marker edited, markerMoved setting a marker's
  // position, problemDefinitionMappingImported the mapping changed, the
  // three "loaded" the documents opened, importFromCaptureProject the
  // install from a capture project, problemSpecOpened the install from a
  // record of paths (MainWindowClients.cpp).
  class SetupDialogClient : public ProblemSetupWindow::Client {
   public:
    explicit SetupDialogClient(Impl* impl) : impl(impl) {}
    void redrawViews(Transaction& t) override;
    void bodySelectionChanged() override;
    void selectedMarkerChanged(Transaction& t) override;
    void markerAdded(Transaction& t, int id) override;
    void markerDeleted(Transaction& t, int id) override;
    void markersDeleted(Transaction& t, const VtArray<int>& ids) override;
    void markerBound(Transaction& t, int id, const VtStr& bodyName, const VtPoint& local) override;
    void markerMoved(Transaction& t, int id, const VtPoint& local) override;
    void problemDefinitionMappingImported() override;
    void bodyDefinitionLoaded() override;
    void limitsLoaded() override;
    void searchParamsLoaded() override;
    void importFromCaptureProject(const VhProject& project) override;
    void problemSpecOpened(const VhProbSpecData& spec) override;
    float markerSize() override;
    Impl* impl;
  };
  // The marker window's questions and edits. Pairs: positionedMarkers is
  // the local marker positions, markerLocal/setMarkerLocal the marker's
  // local position, selectBodyOfMarker the marker chosen in the window,
  // removeMarkers deleting several, markerName the marker's owner's name.
  class MarkerDialogClient : public MarkerWindow::Client {
   public:
    explicit MarkerDialogClient(Impl* impl) : impl(impl) {}
    void positionedMarkers(VtArray<VtPoint>& points, VtArray<int>& ids) override;
    void allMarkerPositions(VtArray<VtPoint>& points, VtArray<int>& ids) override;
    void markerIds(VtArray<int>& ids) override;
    void selectMarkers(const VtArray<int>& ids) override;
    void selectBodyOfMarker(int id) override;
    void setMarkerWeight(int id, float weight) override;
    void setMarkerLocal(int id, const VtPoint& local) override;
    VtNullable<VtPoint> markerLocal(int id) override;
    VtNullable<float> markerWeight(int id) override;
    void deleteMarker(int id) override;
    void removeMarkers(const VtArray<int>& ids) override;
    VtDArray<int> selectedMarkers() override;
    VtStr markerName(int id) override;
    Impl* impl;
  };
  // The cameras window's reports: the camera sets changed, or another set
  // or camera was picked (MainWindowClients.cpp).
  class CamerasWindowClient : public CamerasWindow::Client {
   public:
    explicit CamerasWindowClient(Impl* impl) : impl(impl) {}
    void camerasChanged() override;
    void cameraSetChanged(CameraSet* set, int camera) override;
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

  // ---- Events ----
  // An update action of the controller.
  class LocalAction : public Event {
   public:
    explicit LocalAction(Impl* impl) : impl(impl) {}
    Impl* impl;
  };
  class CurrentFrameIdChangedEvent : public StandardEvent {
   public:
    CurrentFrameIdChangedEvent() : StandardEvent("CurrentFrameIdChanged") {}
  };
  class SelectedGlobChangedEvent : public StandardEvent {
   public:
    SelectedGlobChangedEvent() : StandardEvent("SelectedGlobChanged") {}
  };
  class SceneCurrentFrameChangedEvent : public StandardEvent {
   public:
    SceneCurrentFrameChangedEvent() : StandardEvent("SceneCurrentFrameChanged") {}
  };
  class PredictedPositionsChangedEvent : public StandardEvent {
   public:
    PredictedPositionsChangedEvent() : StandardEvent("PredictedPositionsChanged") {}
  };
  class BackgroundImageChangedEvent : public StandardEvent {
   public:
    BackgroundImageChangedEvent() : StandardEvent("BackgroundImageChanged") {}
  };
  class TemplateTransformChangedEvent : public StandardEvent {
   public:
    TemplateTransformChangedEvent() : StandardEvent("TemplateTransformChanged") {}
  };
  class TrackingTemplatesChangedEvent : public StandardEvent {
   public:
    TrackingTemplatesChangedEvent() : StandardEvent("TrackingTemplatesChanged") {}
  };
  class UpdateSelectedGlobEvent : public Event {
   public:
    explicit UpdateSelectedGlobEvent(Impl* impl) : impl(impl) {}
    void handle(Transaction& t) override {
      if (!impl->_holdForFrameLoop(*this)) impl->_updateSelectedGlob(t);
    }
    const char* name() const override { return "UpdateSelectedGlob"; }
    Impl* impl;
  };
  class MaybeUpdateTrackingTemplatesEvent : public Event {
   public:
    explicit MaybeUpdateTrackingTemplatesEvent(Impl* impl) : impl(impl) {}
    void handle(Transaction& t) override { impl->_maybeUpdateTrackingTemplates(t); }
    const char* name() const override { return "MaybeUpdateTrackingTemplates"; }
    Impl* impl;
  };
  class UpdateTrackingWindowTemplateEvent : public Event {
   public:
    explicit UpdateTrackingWindowTemplateEvent(Impl* impl) : impl(impl) {}
    void handle(Transaction& t) override { impl->_updateTrackingWindowTemplate(t); }
    const char* name() const override { return "UpdateTrackingWindowTemplate"; }
    Impl* impl;
  };
  class UpdateSceneCurrentFrameEvent : public Event {
   public:
    explicit UpdateSceneCurrentFrameEvent(Impl* impl) : impl(impl) {}
    void handle(Transaction& t) override {
      if (!impl->_holdForFrameLoop(*this)) impl->_updateSceneCurrentFrame(t);
    }
    const char* name() const override { return "UpdateSceneCurrentFrame"; }
    Impl* impl;
  };
  class ReconfigureAnalyzeManagerEvent : public LocalAction {
   public:
    explicit ReconfigureAnalyzeManagerEvent(Impl* impl) : LocalAction(impl) {}
    void handle(Transaction& t) override { impl->_reconfigureAnalyzeManagerAction(t); }
    const char* name() const override { return "ReconfigureAnalyzeManager"; }
  };
  class UpdateMeasuredPositionsEvent : public Event {
   public:
    explicit UpdateMeasuredPositionsEvent(Impl* impl) : impl(impl) {}
    void handle(Transaction& t) override { impl->_updateMeasuredPositionsAction(t); }
    const char* name() const override { return "UpdateMeasuredPositionsEvent"; }
    Impl* impl;
  };
  class UpdatePredictedPositionsEvent : public Event {
   public:
    explicit UpdatePredictedPositionsEvent(Impl* impl) : impl(impl) {}
    void handle(Transaction& t) override { impl->_updatePredictedPositions(t); }
    const char* name() const override { return "UpdatePredictedPositionsEvent"; }
    Impl* impl;
  };
  class UpdateTemplateTransformsEvent : public LocalAction {
   public:
    explicit UpdateTemplateTransformsEvent(Impl* impl) : LocalAction(impl) {}
    void handle(Transaction& t) override {
      if (!impl->_holdForFrameLoop(*this)) impl->_updateTemplateTransforms(t);
    }
    const char* name() const override { return "UpdateTemplateTransform"; }
  };
  class UpdateBackgroundImageEvent : public Event {
   public:
    explicit UpdateBackgroundImageEvent(Impl* impl) : impl(impl) {}
    void handle(Transaction& t) override { impl->_updateBackgroundImageAction(t); }
    const char* name() const override { return "UpdateBackgroundImage"; }
    Impl* impl;
  };

  Impl();
  virtual ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Whether a mark is set: the first mark is at minus the largest float
  // while none is.
  bool hasMarks() const { return firstMarkTime != -kNoMark; }

  // ---- Posting the events ----
  void postCurrentFrameIdChanged(Transaction& t) { t.post(currentFrameIdChanged); }
  void postSelectedGlobChanged(Transaction& t) { t.post(selectedGlobChanged); }
  void postSceneCurrentFrameChanged(Transaction& t) { t.post(sceneCurrentFrameChanged); }
  void postPredictedPositionsChanged(Transaction& t) { t.post(predictedPositionsChanged); }
  void postBackgroundImageChanged(Transaction& t) { t.post(backgroundImageChanged); }
  void postTemplateTransformChanged(Transaction& t) { t.post(templateTransformChanged); }
  void postTrackingTemplatesChanged(Transaction& t) { t.post(trackingTemplatesChanged); }
  void postUpdateSelectedGlob(Transaction& t) { t.post(updateSelectedGlob); }
  void postMaybeUpdateTrackingTemplates(Transaction& t) { t.post(maybeUpdateTrackingTemplates); }
  void postUpdateTrackingWindowTemplate(Transaction& t) { t.post(updateTrackingWindowTemplate); }
  void postUpdateSceneCurrentFrame(Transaction& t) { t.post(updateSceneCurrentFrame); }
  void postReconfigureAnalyzeManager(Transaction& t) { t.post(reconfigureAnalyzeManager); }
  void postUpdateMeasuredPositions(Transaction& t) { t.post(updateMeasuredPositions); }
  void postUpdatePredictedPositions(Transaction& t) { t.post(updatePredictedPositions); }
  void postUpdateTemplateTransforms(Transaction& t) { t.post(updateTemplateTransforms); }
  void postUpdateBackgroundImage(Transaction& t) { t.post(updateBackgroundImage); }

  // Stores the frame id in the current set and posts CurrentFrameIdChanged,
  // changed or not.
  void _setCurrentFrameId(Transaction& t, int frameId);

  // ---- Frame loops ----
  // While a loop steps cameras and frames through the event graph (Generate
  // Raw Data, the batch operations), the updates that serve only what is
  // shown (the selection, the scene's frame, the templates, the frame
  // scale) are held instead of handled at every step; the loop releases
  // them before it draws and when it ends, so that none is lost.
  int frameLoops = 0;
  EventSet heldUpdates;
  bool releasingHeldUpdates = false;
  // True, with e kept for the release, while a frame loop runs.
  bool _holdForFrameLoop(Event& e);
  // The held updates handled now, in one transaction.
  void _releaseHeldUpdates();

  // ---- What the update actions do ----
  void _updateSelectedGlob(Transaction& t);
  void _maybeUpdateTrackingTemplates(Transaction& t);
  void _updateTrackingWindowTemplate(Transaction& t);
  void _updateSceneCurrentFrame(Transaction& t);
  void _reconfigureAnalyzeManagerAction(Transaction& t);
  void _updateMeasuredPositionsAction(Transaction& t);
  void _updatePredictedPositions(Transaction& t);
  void _updateTemplateTransforms(Transaction& t);
  void _updateBackgroundImageAction(Transaction& t);

  // ---- Camera sets and the current selection ----
  // The track target of digitizing and tracking.
  struct SearchRegion {
    float x = 0;
    float y = 0;
    float radius = 0;
    float one = 1.0f;
    float maxError = 0;
  };
  // Max error, normalization method, adaptive percent, search extension.
  struct TrackerSettings {
    float maxError;
    int normalization;
    int adaptivePercent;
    int64_t searchExtension;
  };
  struct TemplateParameters {
    int normalization;
    int size;
    float adaptiveFraction;
  };
  // One change applied to an image tracker.
  class ImageTrackerFunc {
   public:
    virtual ~ImageTrackerFunc() = default;
    virtual void operator()(ImageTracker& tracker) const = 0;
  };
  class SetMaxError : public ImageTrackerFunc {
   public:
    explicit SetMaxError(float value) : value(value) {}
    void operator()(ImageTracker& tracker) const override;
    float value;
  };
  class SetSearchExtension : public ImageTrackerFunc {
   public:
    explicit SetSearchExtension(int64_t value) : value(value) {}
    void operator()(ImageTracker& tracker) const override;
    int64_t value;
  };
  class SetAdaptivePercent : public ImageTrackerFunc {
   public:
    explicit SetAdaptivePercent(int value) : value(value) {}
    void operator()(ImageTracker& tracker) const override;
    int value;
  };
  class SetNormalizationMethod : public ImageTrackerFunc {
   public:
    explicit SetNormalizationMethod(int value) : value(value) {}
    void operator()(ImageTracker& tracker) const override;
    int value;
  };

  CameraSet* _currentCameraSet() const { return cameraSets.current; }
  bool _hasCurrentCameraSet() const { return cameraSets.current != nullptr; }
  int currentCameraSetIndex() const;
  bool _hasCurrentCamera() const { return cameraSets.current && cameraSets.current->currentCamera >= 0; }
  int _currentCameraIndex() const { return cameraSets.current->currentCamera; }
  int _currentCameraNumber() const { return _currentCameraIndex() + 1; }
  int _currentCameraNumber(const CameraSet* set) const { return set->currentCamera + 1; }
  int _currentFrameId() const { return cameraSets.current->currentFrame; }
  int _cameraCount() const { return cameraSets.current->cameraCount(); }
  bool _hasMasterCameraSet() const { return cameraSets.master != nullptr; }
  bool _currentCameraSetIsMaster() const {
    return cameraSets.master && cameraSets.master == cameraSets.current;
  }
  // (1, -1) for the current set when there is none.
  FrameRange _cameraSetFrameRange(const CameraSet* set) const;
  FrameRange _masterFrameRange() const { return _cameraSetFrameRange(cameraSets.master); }
  int _sceneFrame() { return sceneFrame(); }
  // The one selected glob, else -1.
  int _selectedGlob() const { return selectedGlobs.count() == 1 ? selectedGlobs[0] : -1; }
  VhRawData* _currentRawData() const { return cameraSets.current->rawData.data; }
  bool _hasRawDataFrames() const;
  GlobIdData* _currentGlobIds() const { return cameraSets.current->globIds.data; }
  // Null beyond the raw data's frames or the frame's cameras.
  VhRDCamera* _rawDataCameraAt(int frame, int camera, const CameraSet* set = nullptr) const;
  bool _globPosition(int glob, float& x, float& y) const;
  uint32_t* _currentImage() const { return cameraSets.current->image; }
  void _currentImageSize(int& width, int& height) const;
  float _imageZoom(const CameraSet* set) const { return set->zoom; }
  float _imageYScale(const CameraSet* set) const { return set->kind == kCameraSetRawData ? 2.0f : 1.0f; }
  int _globalCameraNumber(const CameraSet* set, int index) const;
  // Null and 0 when no set holds the number.
  CameraSet* _cameraOfNumber(int number, int& index) const;
  int _largestGlobId() const;
  VaMotion* _motion() const { return motion.data; }
  AnimSet& _modelAnimation() { return modelAnims; }
  bool _hasGlobIds(const CameraSet* set) const;
  void _markerPositions(VtDArray<VtPoint>& points, VtDArray<int>& ids) {
    markerPositions(sceneFrame(), points, ids);
  }
  bool _frameHasMotion() { return frameHasMotion(sceneFrame()); }
  int _frameStep(int frame, int direction) { return direction == 1 ? frameAfter(frame) : frameBefore(frame); }
  void _refreshVariablesWindow() { refreshVariablesWindow(); }
  double _firstMarkTime() const { return firstMarkTime; }
  double _lastMarkTime() const { return lastMarkTime; }
  double _markTime(int which) const { return which == 1 ? lastMarkTime : firstMarkTime; }
  void _setMarkTimes(double first, double last) {
    firstMarkTime = first;
    lastMarkTime = last;
  }
  static float _defaultMarkerSize() { return 0.3f; }
  void _toViewNormalized(float x, float y, float& nx, float& ny);
  void _imageViewBounds(const CameraSet* set, const int placement[2], const int viewport[4], float& left,
                        float& right, float& bottom, float& top) const;
  static void _glImagePoint(float x, float y, float& gx, float& gy) {
    gx = x;
    gy = y - 1;
  }
  float _cameraWeight(int globalCamera);
  float _currentCameraWeight() {
    return _cameraWeight(_globalCameraNumber(cameraSets.current, _currentCameraIndex()));
  }
  int _totalCameraCount() const;
  FrameRange _currentCameraSetFrameRange() const;
  VhGIDFrameCam* _globIdRecord() const;
  int _globIdOf(int glob) const;
  bool _isGlobIdentified(int glob) const { return _globIdOf(glob) != 0; }
  double _sceneMasterTime();
  bool _isWithinMarks(int frame) const;
  void _markTimesFromFrames(int first, int last);
  // The current set's marked range as frames; null without one.
  VtNullable<FrameRange> _markedFrameRange() const;
  void _showMarks();
  void _selectMarker(int id);
  VtDArray<int> _selectedMarkers() const;
  void _refreshTrackingWindow();

  // ---- Globs and glob ids (MainWindowGlobs.cpp) ----
  // Frames and cameras from 1 unless named an index; -1, null or no change
  // for a frame, camera or glob the data does not have.
  int _globIndexWithId(int markerId, int frame, int camera, const CameraSet* set) const;
  VtNullable<VtPoint2D> _globPositionWithId(int markerId, int frame, int cameraIndex,
                                            const CameraSet* set) const;
  int _globWithId(int markerId) const;
  // The id moves to the glob from any other glob of that frame and camera.
  void _setGlobId(int glob, int markerId, CameraSet* set, int cameraIndex, int frame);
  int _addGlob(const VtPoint2D& position, CameraSet* set, int camera, int frame);
  void _growGlobIds(int frame, int camera, int count, CameraSet* set);
  void _deleteGlobs(const VtDArray<int>& globs, int frame, CameraSet* set, int camera);
  VhGIDFrameCam* _globIdRecord(int frame, int camera, const CameraSet* set) const;
  VhGIDFrameCam* _globIdRecord(int frame, int camera) const {
    return _globIdRecord(frame, camera, cameraSets.current);
  }
  void _unidGlobs(const VtDArray<int>& globs, int frame, int camera);
  void _unidGlobs(const VtDArray<int>& globs);
  void _unidGlob(int glob, int frame, int camera);
  void _unidSelectedGlob();
  VtDArray<int> _selectedGlobIds() const;
  void _selectGlob(int glob);
  void _selectGlobsOfSelectedMarkers();
  // What follows a glob selection made in the 2-D view, by a click or a
  // box: the markers of the selected globs become the selected markers
  // (none for globs without an id), the windows, the templates and the
  // glob-id field follow, so that frame changes keep every one of them.
  void _selectMarkersOfSelectedGlobs();
  // Before a job that carries the selection over frames: names, once, the
  // selected globs it leaves behind because they have no id. Silent when
  // none or all are identified (the job itself says the latter).
  void _reportUncarriedGlobs() const;
  void _updateGlobIdField();
  int _currentId() const;
  bool _globDisplacement(int frame, int step, int markerId, CameraSet* set, int cameraIndex,
                         GlobDisplacement& out);
  VtPoint2D _imageToReference(const VtPoint2D& pixel, const CameraSet* set, int cameraIndex) const;
  VtPoint2D _referenceToImage(const VtPoint2D& reference, const CameraSet* set, int cameraIndex) const;
  CameraSet* _cameraOfGlobalNumber(int number, int& index) const { return _cameraOfNumber(number, index); }
  VtDArray<CameraSet*> _cameraSetsInScope(const FrameCamScope& scope) const;
  // The camera numbers of the set (from 1) that the scope covers.
  VtDArray<int> _camerasInScope(const FrameCamScope& scope, const CameraSet* set) const;
  bool _forEachFrameCam(const FrameCamScope& scope, FrameCamOperation& operation, int* frame = nullptr,
                        int* camera = nullptr);
  // Where a set's globs come from at a master frame: none (null frame), one
  // frame of the set, or between that frame and the later one, t of the
  // way (globs identified in both).
  struct CombinedSource {
    const VhRDFrame* frame = nullptr;
    const VhRDFrame* later = nullptr;
    float t = 0;
    const GlobIdData* globIds = nullptr;
  };
  CombinedSource _combinedSource(const CameraSet* set, int masterFrame) const;
  // One frame of the globs of all the sets at the master frame, each set's
  // cameras numbered on after the previous set's; the entries of ids are
  // owned (the old ones are deleted).
  void _buildCombinedFrame(VhRDFrame& out, VtDArray<GIDCamera*>& ids, const VtDArray<CameraSet*>& sets,
                           int masterFrame, int number);
  // The identified globs of the combined frame as the analysis manager's
  // rays, each with its camera's weight; cameras without a solver camera
  // (entry c - 1 for camera c) give none.
  void _setMeasuredGlobs(const VtArray<VpCamera*>& cameras);
  void _setMeasuredGlobsOf(const VhRDFrame& frame, const VtDArray<GIDCamera*>& ids,
                           const VtArray<VpCamera*>& cameras);
  void _setMeasuredGlobsOf(const VhRDFrame& frame, const VtDArray<GIDCamera*>& ids,
                           const VtArray<VpCamera*>& cameras, VhpAnalyzeManager& manager);

  // Three times the calibration's image error limit (half a pixel), in
  // world units at the distance of the cameras from the volume's centre:
  // rays of one marker meet within it, rays of two markers seldom do.
  double defaultRayTolerance() const;
  // A ray farther than this from where the solved skeleton puts its marker
  // (world units) is a glob labelled with another marker: Analyze solves
  // its frame again without it, and the marker paths leave it out.
  double outlyingRayDistance() const { return kOutlierTolerances * defaultRayTolerance(); }
  static constexpr int kOutlierRounds = 4;
  static constexpr double kOutlierTolerances = 4.0;

  // ---- Markers and measured data (MainWindowMarkers.cpp) ----
  // Ids up to the solver's real marker count are solver markers; any other
  // is a local marker of a camera set.
  bool _isSolverMarker(int id) const;
  CameraSet* _cameraSetOfLocalMarker(int id) const;
  Marker* _localMarker(int id) const;
  // The solver bone's name; empty for a local marker.
  VtStr _markerBodyName(int id) const;
  // The label the exports give marker id: its own name, or "marker<id>".
  std::string _markerLabel(int id) const;
  VtStr _markerOwnerName(int id) const;
  int _nextLocalMarkerId() const;
  void _allMarkerPositions(VtDArray<VtPoint>& points, VtDArray<int>& ids);
  bool _hasMarkerPosition(int id);
  VtDArray<int> _allLocalMarkerIds() const;
  VtNullable<float> _markerWeight(int id) const;
  // (0, 0, 0) for an id without a position; empty when the frame cannot be
  // loaded.
  VtDArray<VtPoint> _markerPositionsAt(int frame, const VtDArray<int>& ids);
  // Solver markers first, then every set's local markers: world positions
  // at a frame, local ones without. Appends to the lists.
  void _markerPositionsFor(const VtNullable<int>& frame, VtDArray<VtPoint>& points, VtDArray<int>& ids);
  // The model animation's motion frame at its current frame, or null.
  VaFrame* _motionFrame() const;
  // A world point as the marker's local position: through the inverse of
  // the owning set's placement, or into the solver marker's bone at the
  // current motion frame; null when neither can be made.
  VtNullable<VtPoint> _markerLocalPosition(int id, const VtPoint& world);
  bool _setMarkerFromWorld(int id, const VtPoint& world);
  void _generateLocal(int id);
  // The set-up window created a marker: the solver is configured again and
  // the new marker measured, loaded and selected.
  void _markerCreated(Transaction& t, int id);
  // A local marker selects its set's animation root, a solver marker its
  // body in the set-up window.
  void _markerChosenInMarkerWindow(int id);
  // The pair's motion, mapping, scalings and model leave both animations and
  // are freed (the model through hook deleteGraphicModel), and its child
  // pairs likewise, out of both animations and released.
  void _clearCameraSetAnimation(AnimSet& pair);
  // The same with the models handed to freeModel instead of the hook.
  void _clearCameraSetAnimation(AnimSet& pair, const std::function<void(VagGraphicModel*)>& freeModel);
  // The set shows the model of the path in place of what it showed.
  void _setCameraSetAnimation(CameraSet* set, const VtStr& modelPath);
  void _selectCameraSetInCamerasWindow(CameraSet* set);
  // A marker at a picked world point: on the selected body of the model
  // (the selected marker moved there, or a new marker through the set-up
  // window), or a local marker of the set whose animation body is selected.
  void _createMarkerAtPoint(const VtPoint& world, bool onSelected);
  // What the set-up window's client passes on: both redraws; and, after it
  // opened a body definition, limits or search parameters, the solver
  // configured again and everything that follows it, in one transaction.
  void _redrawViews(Transaction& t);
  // After the marker selection changed: the raw path goes stale, the
  // selected glob and the templates follow, both views and the marker and
  // set-up windows are brought up to date.
  void _markerSelectionChanged(Transaction& t);
  void _setupDocumentOpened();
  void _bodyDefinitionOpened() { _setupDocumentOpened(); }
  void _limitsOpened() { _setupDocumentOpened(); }
  void _searchParamsOpened() { _setupDocumentOpened(); }
  void _updateMeasuredPositions();
  // Master frame f into the analysis manager without touching the combined
  // frame; onlyCamera 0 or more keeps that camera's globs alone, -1 all.
  void _feedAnalysisFrame(int frame, int onlyCamera);
  // The same into another manager (the camera-motion solve's own).
  void _feedAnalysisFrame(int frame, int onlyCamera, VhpAnalyzeManager& manager);
  // Refits the current camera's transforms over first .. last from the
  // solved motion (the master set's cameras only); the null text on
  // success, else the reason.
  VtStr optimizeCameraMotion(int first, int last, float smoothing, float currentWeight,
                             float sceneMarkerWeight);
  // The axis paths the 3-D view draws for camera number camera + 1 (-1:
  // none): an optimisation's three sets while its smoothed set is held,
  // else the camera's own paths over its calibration frames, made again
  // only when they were dropped or belong to another camera.
  void _updateCameraAxisPaths(int camera);
  // A camera's transforms changed: the paths are made again when drawn.
  void _dropCameraAxisPaths();
  // The solver's cameras at the frame. Kept (and owned) here and made again
  // only when the calibration they come from changes: building them is a
  // good part of feeding one frame to the analysis.
  const VtDArray<VpCamera*>& _solverCameras(int frame);
  void _setCombinedCamerasToSceneFrame();
  // The scene frame's values into the analysis manager; false (and not
  // loaded) when the motion lacks the frame.
  bool _reloadAnalysisFrame();
  void _refreshRawPathEntry(int frame);
  // Local markers go from their sets and their ids from the glob ids; solver
  // markers through the problem set-up window, which is told every time.
  void _deleteMarkers(const VtDArray<int>& ids);
  void _deleteMarker(int id);
  struct CameraRay {
    int camera = 0;
    VtPoint origin;
    VtPoint direction;
  };
  // Through a point in glob reference coordinates of the camera (number
  // across sets) at the master frame; null for a camera no set has.
  VtNullable<CameraRay> _cameraRay(const VtPoint2D& point, int camera, int frame) const;
  VtNullable<VtPoint> _nearestPointOnRay(const VtPoint& point, const VtPoint2D& imagePoint, int camera,
                                         int frame) const;

  void _setCurrentCameraSet(CameraSet* set);
  void _setCurrentCamera(int index);
  void _selectCameraSetAndCamera(CameraSet* set, int index);
  void _goToMasterFrame(int masterFrame, Transaction& t);
  void _setMouseMode(int mode, Transaction& t);
  void _setSelectedGlobs(const VtDArray<int>& globs);
  void _setSelectedMarkers(const VtDArray<int>& markers);
  void _setMasterCameraSet(CameraSet* set);
  // Every camera set is made here, so that each frees its movie and
  // drawables through the same functions: appended to the camera sets, its
  // animation pair added to the scenes.
  CameraSet* _createCameraSet(CameraSetKind kind, const VtStr& name);

  // ---- Installing camera sets and the master ----
  // The new set, or null (nothing of it left) when it was not created.
  CameraSet* _installCameraSet(const PendravineProject::CameraSet& description);
  bool _addRawDataCameraSet(const VtStr& path, const VtStr& text, const VtStr& imageDir);
  void _setRawData(CameraSet* set, VhRawData* rawData, const VtStr& text, const VtStr& path);
  bool _addMovieCameraSet(const VtStr& path, bool deinterlace);
  void _indexGlobIdsByRawData(CameraSet* set);
  void _selectCameraSet(CameraSet* set);
  void _selectCameraSet(int index) { _selectCameraSet(cameraSets.cameraSet(index)); }
  void _makeMasterCameraSet();
  // A set that is not among the camera sets changes nothing.
  void _removeCameraSet(CameraSet* set);
  void _setCurrentImage(uint32_t* pixels, int width, int height, bool owned);
  void _releaseCurrentImage();
  // The cameras window reports that the camera sets changed.
  void _camerasChanged();

  // ---- What the cameras dialog edits (MainWindowCameras.cpp) ----
  // Those on the current set or camera do nothing without one; an error
  // text is empty on success.
  void _cameraSetFrameChanged(CameraSet* set);
  // Swaps the current set with the one index places away; nothing when
  // either position lies outside the list.
  void _moveCameraSet(int index);
  // Every set's placement re-expressed relative to the current set's, which
  // becomes the identity.
  void _applyPlacements();
  // The current camera's transform at the calibration frame of the current
  // frame; false when the camera has no calibration frames.
  bool _cameraMotion(VtPoint& translation, VtPoint& rotation) const;
  VtStr _setCameraMotion(const VtPoint& translation, const VtPoint& rotation);
  void _resetCameraMotion();
  VtStr _setDeinterlace(bool on);
  void _setFieldDominance(int value);
  void _setRotation(int value);
  void _setDeres(int level);
  // The master is given up first; the set is deleted.
  void _removeCameraSetFromModel(CameraSet* set);
  void _cameraParamsChanged();
  void _clearCameraSetAnimations(CameraSet* set);
  bool _openCalibration(CameraSet* set, const VtStr& path);
  void _setYScale(float value);
  void _setFrameOffset(int frames);
  void _setGamma(float value);
  void _setLinearize(bool on);
  void _setImageOffsets(float x, float y);
  // The lens of the current camera; false, with "The current camera has no
  // calibration." pending, when an uncalibrated camera's lens is incomplete.
  bool _setCurrentCameraLens(const CameraLens& lens);
  // Null members where nothing is known (no set, no calibration).
  CameraLens _cameraParams();
  void _setCameraValue(float value);
  float _cameraValue();
  // Raw-data globs in any frame of the set.
  bool _hasRawDataGlobs(const CameraSet* set) const;
  // A * change of the current set: the image reloaded (or only re-placed)
  // and a 2-D redraw, in a transaction of its own.
  void _cameraSetImageChanged(bool reload);

  ImageTracker* _imageTracker(int markerId) const { return _imageTrackerIn(markerId, cameraSets.current); }
  ImageTracker* _imageTrackerIn(int markerId, const CameraSet* set) const;
  bool _setsTemplateWhenSelected(int markerId, const CameraSet* set) const;
  bool _hasTemplate(int markerId, const CameraSet* set) const;
  TrackerSettings _imageTrackerSettings(int markerId, const CameraSet* set) const;
  // The tracker stops following the defaults, whose present values it
  // keeps as its own settings.
  void _keepOwnSettings(ImageTracker& tracker) const;
  int64_t _searchExtension(int markerId, const CameraSet* set) const {
    return _imageTrackerSettings(markerId, set).searchExtension;
  }
  TemplateParameters _templateParameters(const ImageTracker* tracker) const;
  SearchRegion _makeTrackTarget(float x, float y, int markerId, const CameraSet* set,
                                float searchRadius) const;
  void _applyToSelectedTrackers(const ImageTrackerFunc& func);
  // What the tracking window edits.
  void setMaxError(float value);
  void setTemplateSize(int value);
  int templateSizeSetting() const { return templateSize; }
  void setSearchExtension(int value);
  void setNormalizationMethod(int value);
  void setAdaptivePercent(int value);
  void resetTemplates();
  void clearTemplates();
  void setTemplateWhenSelected(bool value);

  // Frames of a time, in single precision: mode 1 at or above, 2 at or
  // below (both within 0.001 frame), any other the nearest; saturated to the
  // int range.
  int _frameAtTime(const CameraSet* set, int mode, float time) const;
  int _clampedFrameAtTime(const CameraSet* set, int mode, float time) const;
  VtNullable<FrameRange> _frameRangeOfTimes(double firstTime, double lastTime, const CameraSet* set) const;
  // 1 the current frame, 2 key frames, 3 marked frames, 4 all frames.
  VtDArray<int> _framesOf(const CameraSet* set, int choice) const;

  // ---- Frame images and the background image ----
  // 0 when no image was found (a blank placeholder is installed instead).
  // A temporary image is its caller's to draw (the flip book's frame): the
  // 2-D view is not redrawn with it.
  int _loadFrameImage(int frameId, bool temporary, CameraSet* set, int camera);
  int _loadCurrentCameraImage(int frameId, bool temporary);
  void _updateBackgroundImage();
  // The source frame and field mode of a frame id of the current set.
  void _sourceFrame(int frameId, int& source, int& fieldMode) const;
  void _sourceFrameOf(const CameraSet* set, int frameId, int& source, int& fieldMode) const;
  // Where the frame of the camera comes from and its transform: what the
  // 2-D view loads (`_loadFrameImage`) and tracking reads (`runFrameLoad`);
  // a job of no source when the frame has none.
  FrameLoadJob _frameLoadJob(int frameId, const CameraSet* set, int camera) const;
  // Null when the frame has no image file.
  VtStr _frameImagePath(int source, const CameraSet* set, int camera) const;
  VtStr _currentFrameImagePath(int source) const;
  void _buildImageList(CameraSet* set);
  void _setImageSizeFromFile(CameraSet* set, const VtStr& path);
  CameraSet* _addBlankCameraSet();
  VtStr _channelName(const CameraSet* set, int camera) const;
  // How the messages of a run name a camera of the set: its channel, else
  // its number from 1.
  VtStr _cameraLabel(const CameraSet* set, int camera) const;
  // Installs the image, transformed, as the current set's background image;
  // the pixels are array-allocated and taken over when owned.
  void _setBackgroundImage(uint32_t* pixels, int width, int height, int kind, bool owned,
                           const FrameImageTransform& transform, bool notify);
  bool _hasBackgroundImage() const;
  // The background image after the set has been made to own it.
  uint32_t* _editableBackgroundImage(int& width, int& height);
  // What the image-set import does for the hook of the main window; false
  // when no image file matched ("No frames found matching " + path is then
  // left as a warning; the set stays).
  bool _importImageSet(const VtStr& path, int first, int last, bool deinterlace);
  // Pixel operations on the background image (y from the top for the first;
  // buffer coordinates for the others). Nothing is read or written outside.
  void setBackgroundPixel(int x, int y, int red, int green, int blue);
  void sampleBackgroundImage(int width, int height, uint32_t* destination, float x, float y) const;
  void copyBackgroundBlock(int width, int height, uint32_t* destination, int x, int y) const;
  // The largest image the transforms accept, in words.
  static const uint64_t kMaxImageWords = uint64_t(1) << 28;

  // ---- Bringing the views in line with the model ----
  // False without a master camera set.
  // ---- Projects (app/MainWindowProject.cpp) ----
  bool openProject(const char* path);
  void _readProject(const VtStr& path);
  void _installProject(const PendravineProject& project);
  // False when a camera set or the project calibration stopped the install.
  // Every replacement of the open project goes through here: it starts
  // from a clean selection and the Select Glob mouse mode.
  bool _installProjectCompletely(const PendravineProject& project);
  bool _installProjectSteps(const PendravineProject& project);
  void newProject();
  void _updateTitle();
  void _clearSelectionsAndHandles();
  void _removeAllCameraSets();
  void _restoreWindowStates(const PendravineProject& project);
  void _setSceneMotion(AnimSet& pair, VaMotion* motion);

  // ---- Saving (app/MainWindowSave.cpp) ----
  // The project as the working model stands, without writing it. Without
  // documents, each document's source is left empty (nothing is written
  // out for it).
  void _fillProject(PendravineProject& project, bool withDocuments = true);
  // Refuses, with "<name> was changed by another program since it was
  // opened.", to write over the project's own file when another program
  // wrote it since this model read or saved it, unless
  // overwriteChangedProject is set (the window asked first).
  bool saveProject(const VtStr& path);
  // Whether path is the file this model was read from or last saved to, and
  // another program has written it since.
  bool projectChangedElsewhere(const VtStr& path) const;
  // Notes the file as this model's own, as it stands now.
  void _rememberProjectFile(const VtStr& path, const VtFileIdentity& identity);

  // ---- Files the open could not read (app/ProjectReferences.cpp) ----
  // A file the project names (its key as the project file words it, and
  // the camera set from 0 for a set's glob ids or calibration, else -1)
  // that the open left unread, with its holder as the open left it.
  struct UnloadedReference {
    std::string key;
    VtStr path;
    int set = -1;
    VtStr model;     // GFX_SCALING: the model it scales
    VtStr contents;  // a document written in the project that did not read
    std::unique_ptr<FileObjCopy> asOpened;
  };
  std::vector<UnloadedReference> unloadedReferences;
  FileObjBase* _referenceHolder(const UnloadedReference& r);
  VtStr* _referencePath(const UnloadedReference& r);
  // After an open: what the project names and the model does not hold.
  void _noteUnloadedReferences(const PendravineProject& project);
  // Into a project being saved: each unread file that nothing has taken
  // the place of is named again.
  void _keepUnloadedReferences(PendravineProject& project);
  // One sentence per unread file, naming it and whether it is there.
  std::vector<std::string> unloadedReferenceMessages() const;
  // An animation of the project or of a camera set (its list's parent and
  // its place in that list) that the open could not show: a file missing,
  // or no scene to show it in.
  struct UnbuiltAnimation {
    const AnimSet* parent = nullptr;
    int index = 0;
    VaAnimData description;
  };
  std::vector<UnbuiltAnimation> unbuiltAnimations;
  // The project's animation descriptions into the parent, through hook
  // addSecondaryAnimations; those it did not build are noted.
  void _addProjectAnimations(AnimSet& parent, const VtDArray<VaAnimData>& descriptions);
  // The parent's animations as a save writes them: those shown, with the
  // unbuilt ones back at their places.
  void _projectAnimations(const AnimSet& parent, VtDArray<VaAnimData>& out) const;

  // ---- Unsaved changes (app/MainWindowUnsaved.cpp) ----
  // Whether a save now would write other than what the last open, New or
  // save left: the settings as the project file words them, and each
  // document's path, saved state and contents. The places and open flags
  // of the dialogs are left aside: they hold no work.
  bool hasUnsavedChanges();
  // What a save would write now becomes the state the changes are told
  // from; the title loses its mark.
  void markProjectSaved();
  // Puts the title's mark of unsaved changes in line with the model.
  void refreshUnsavedMark();
  // True when closing the project loses nothing: it has no changes, or the
  // operator had it saved (and the save went well) or let the changes go.
  // `before` ends the question: "exiting" or "closing it".
  bool mayDropProject(const char* before);
  // The settings part of what a save writes, as the file has it.
  std::string _settingsText();
  // The holders of every document a save writes, in the save's order.
  std::vector<const FileObjBase*> _documentHolders() const;
  // The last component of the project path, or "Untitled" without one.
  VtStr _projectName() const;
  // How many frames from first to last hold an identified glob of the set.
  static int identifiedFrameCount(const CameraSet& set, int first, int last);

  // ---- Undo and Redo (app/MainWindowUndo.cpp) ----
  // Null while nothing is recorded: a controller without a window (the
  // batch) keeps no history at all.
  std::unique_ptr<UndoRecorder> undoRecorder;
  std::string undoStepName;  // the command the changes not yet recorded belong to
  // The history's bound, a project option.
  static constexpr int kDefaultUndoHistoryMiB = 256;
  int undoHistoryMiB = kDefaultUndoHistoryMiB;
  void enableUndo();
  // What changed before, unrecorded, becomes a step; the changes from now
  // on belong to the command named.
  void startUndoStep(const char* name);
  // Names the changes not yet recorded, unless a command already did: for
  // the windows' edits, which report after they changed the project.
  void nameUndoStep(const char* name) {
    if (undoStepName.empty()) undoStepName = name;
  }
  // The changes since the last step as one step of the command named last;
  // nothing while a command still runs (undoHeld).
  void recordUndoStep();
  bool undoStep();
  bool redoStep();
  // Back or on until `position` steps of the history are done.
  void moveUndoHistoryTo(size_t position);
  // After a step was put back: everything made from the documents follows.
  void _undoApplied(bool cameras, bool motionChanged, bool setupChanged);
  // A command that goes on over idle turns is still running.
  virtual bool undoHeld() { return false; }
  // The history or its position changed (the Edit menu follows).
  virtual void undoHistoryChanged() {}
  // The history's notes (steps dropped, history cleared).
  virtual void showUndoNote(const std::string& note);
  // ---- Graphic model, problem set-up and motion (app/MainWindowSetup.cpp) ----
  void _installProblemSetup(const VtStr& graphicModel, const VtStr& graphicScaling,
                            const FileSource& problemDef, const FileSource& bodyDef,
                            const FileSource& searchParams, const FileSource& limits);
  bool _loadProblemAndBodyDefinition(const FileSource& problemDef, const FileSource& bodyDef);
  bool _loadSearchParameters(const FileSource& source);
  bool _loadLimits(const FileSource& source);
  void _loadGraphicModel(const VtStr& path);
  void _setGraphicModel(VagAnim* anim, const VtStr& motionPath);
  void _clearGraphicModel();
  void _loadGraphicScaling(const VtStr& path);
  bool _setMotion(FileObj<VaMotion>& given);
  void _reconfigureAnalyzeManager();
  // What the main window's two install hooks do: the documents installed
  // together, then the measured and predicted positions and the redraws.
  void _installProblemSetupFromPaths(const ProblemSetupPaths& paths);
  void _installProblemSetupFromCaptureProject(const VhProject& project);

  bool _updateSceneFrame();
  void _sceneFrameChanged();
  void _updateFrameScale(int frameId);
  void _updateFrameScaleForCurrentFrame();
  VtNullable<FrameRange> _viewFrameRange() const;
  void _setMarksToFrameRange();
  void _setMarkFrames(int first, int last);
  void _applyWindowOpenFlags();
  void _showProblemSetupWindow(bool show);
  void _showTrackingWindow(bool show);
  void _refreshTrackingWindowIfShown();
  // Null entries are mixed values among the selected markers.
  struct SelectedTrackerSettings {
    VtNullable<float> maxError;
    VtNullable<int> normalization;
    VtNullable<int> adaptivePercent;
    VtNullable<int64_t> searchExtension;
  };
  SelectedTrackerSettings _selectedTrackerSettings() const;

  // ---- The frame scale reports ----
  // A new current frame: propagated unless it is the current one.
  void frameScaleValueChanged();
  // New marks: stored as times, first not after last, and shown.
  void frameScaleMarksChanged();
  // A new viewed range: stored as times; a current frame outside it moves
  // to the nearer end.
  void frameScaleRangeChanged();

  // ---- Marker tracking (app/MainWindowTracking.cpp) ----
  // Pixels read by matching: a camera's private image or the current set's.
  struct ImageView {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
  };
  // A reference position and the error relative to the region's maximum
  // error: below 1 for a match, 2 (at (0, 0)) for none. The match error
  // itself, FLT_MAX without a match, is kept also when it was too high.
  struct TrackResult {
    VtPoint2D position = VtPoint2D(0, 0);
    float relativeError = 2;
    float error = FLT_MAX;
    float maxError = 0;
    // Matched, but with the template reaching the picture's edge, where the
    // match charges pixels beyond it: not kept, however small its error.
    bool atEdge = false;
  };
  // The selected markers' 3-D positions at a master frame and their
  // velocities over the step before it (0 without that frame's motion).
  struct MarkerMotion {
    VtDArray<int> ids;
    VtDArray<VtPoint> positions;
    VtDArray<VtPoint> velocities;
    double t0 = 0;
    int step = 0;
    bool isNull = true;
  };
  ImageView _currentImageView() const;
  VtPoint2D _referenceToView(const VtPoint2D& reference, const ImageView& image, const CameraSet* set,
                             int cameraIndex) const;
  VtPoint2D _viewToReference(const VtPoint2D& pixel, const ImageView& image, const CameraSet* set,
                             int cameraIndex) const;
  // Matching touches only the marker's tracker and writes its lines to the
  // log, so that different markers may be matched on different threads.
  bool _matchTemplate(const SearchRegion& region, int markerId, const CameraSet* set, const ImageView& image,
                      std::ostream& log, VtPoint2D& position, float& error) const;
  TrackResult _trackMarker(const SearchRegion& region, int markerId, const CameraSet* set, int cameraIndex,
                           const ImageView& image, std::ostream& log) const;
  // The same against the given tracker (the marker's, or a copy that one
  // camera's tracking keeps of its own), with the marker's settings.
  TrackResult _trackMarker(const SearchRegion& region, ImageTracker* tracker, int markerId,
                           const CameraSet* set, int cameraIndex, const ImageView& image,
                           std::ostream& log) const;
  VtNullable<SearchRegion> _predictFromGlobDisplacement(int markerId, int step, int frame, CameraSet* set,
                                                        int cameraIndex, const ImageView& image);
  // Null when the motion is null or the camera has no calibration.
  VtNullable<SearchRegion> _predictFromMotion(const MarkerMotion& motion, int index, const CameraSet* set,
                                              int cameraIndex, int target, const ImageView& image) const;
  VtNullable<SearchRegion> _predictSearchRegion(const MarkerMotion& motion, int index, int step,
                                                CameraSet* set, int cameraIndex, int from,
                                                const ImageView& image);
  MarkerMotion _markerMotion(int frame, int step, const VtDArray<int>& markers);
  VtDArray<VtPoint> _markerPositionsOfIds(int frame, const VtDArray<int>& markers);
  void _updateTemplate(int markerId, CameraSet* set, int cameraIndex, const VtPoint2D& reference,
                       const ImageView& image);
  // The adaptation of _updateTemplate without its hook: it touches only the
  // marker's tracker, so adaptations of different markers may run side by
  // side. False when the marker has no template; else the pixel adapted at.
  bool _adaptTemplate(int markerId, CameraSet* set, int cameraIndex, const VtPoint2D& reference,
                      const ImageView& image, VtPoint2D& pixel);
  // The same on the given tracker, the marker's or a copy of it: a copy
  // adapts beside the use of the marker's own and is kept or dropped later.
  bool _adaptTemplate(ImageTracker& tracker, const CameraSet* set, int cameraIndex,
                      const VtPoint2D& reference, const ImageView& image, VtPoint2D& pixel) const;
  void _placeTemplateAtGlob(int glob, bool& placed);
  // Fresh templates for the markers from their globs in the current image.
  void _setTemplatesFromCurrentImage(const VtDArray<int>& markers);
  // How markers' templates are made from their globs in the current image:
  // Fresh grabs every one; Again grabs those that have a template (a new
  // size or preprocessing); OnSelection grabs those that set their template
  // when selected, and a kept template only follows its glob.
  enum class TemplateMaking { Fresh, Again, OnSelection };
  void _makeTrackingTemplates(const VtDArray<int>& markers, TemplateMaking how);
  // With a current camera: the default preprocessing follows the selected
  // markers' trackers when they agree, then their templates are made as on
  // selection.
  void _prepareSelectedTemplates();
  // Of two matches closer than 5 pixels the one with the larger relative
  // error (the first on a tie) is dropped: its error becomes 2.
  void _dropCloseGlobs(const VtDArray<int>& ids, std::vector<TrackResult>& results, const ImageView& image,
                       const CameraSet* set, int cameraIndex, std::ostream& log) const;
  // The new glob of the marker, -1 when it was not found; the match's
  // result goes to `result` when given.
  int _trackGlob(const SearchRegion& region, int markerId, bool replace, TrackResult* result = nullptr);
  // Whether the marker's template placed on the image position (as its
  // tracker last placed it) reaches beyond the picture, or so near its edge
  // that the match samples pixels outside it, which the match error charges
  // as unlike the template whatever the picture shows.
  bool _templateReachesEdge(int markerId, const CameraSet* set, const VtPoint2D& pixel,
                            const ImageView& image) const;
  // The unidentified glob of the frame (camera index from 0) whose blob
  // holds the reference position, within its radius in the image's pixels
  // (at least one pixel); the nearest of several, -1 without one.
  int _unidentifiedGlobAt(const VtPoint2D& reference, const CameraSet* set, int cameraIndex, int frame,
                          const ImageView& image) const;
  // A tracked marker's new glob in the frame, with its id: it takes the
  // place of the unidentified glob it landed on (one that glob finding
  // made of the same blob); -1 when it could not be added.
  int _addTrackedGlob(const VtPoint2D& reference, int markerId, CameraSet* set, int cameraIndex, int frame,
                      const ImageView& image);
  // The matches of the markers in the current camera's picture, each in
  // its region (as given to _trackGlob), side by side on the worker pool;
  // each marker's lines go to log in the markers' order. A match good
  // enough has its template's adaptation there made at once, on a copy of
  // its tracker that _keepAdaptedTemplates puts in place once the glob is
  // kept. The same results as matching and adapting one by one: each task
  // reads and writes only its own marker's tracker.
  struct GlobMatches {
    std::vector<TrackResult> results;
    std::vector<ImageTracker> adapted;
    std::vector<char> isAdapted;
    std::vector<VtPoint2D> adaptedAt;  // the pixel the template adapted at
  };
  GlobMatches _trackGlobMatches(const std::vector<SearchRegion>& regions, const std::vector<int>& markerIds,
                                std::ostream& log);
  // The glob of a match _trackGlobMatches made, as _trackGlob keeps it; -1
  // when the match was not good enough. Without adapt the marker's template
  // is left as it is, for _keepAdaptedTemplates.
  int _keepTrackedGlob(int markerId, bool replace, const TrackResult& result, bool adapt = true);
  // The adapted templates of the matches kept (their indices), in place of
  // their markers' trackers, reported in the markers' order.
  void _keepAdaptedTemplates(GlobMatches& matches, const std::vector<int>& markerIds,
                             const std::vector<size_t>& kept);
  bool _trackAnalyze(int step, bool toMark);
  bool _frameInTrackRange(int frame, bool toMark);
  bool _hasGlobsToKeep(int step, bool analyse);
  ImageTracker* _selectedMarkerTracker() const;
  void _showSelectedTemplate();
  // While tracking, with the tracking window shown: the patch of the current
  // image under the single selected marker's glob of the current frame,
  // seen through its template, and so the match. Nothing when it is closed.
  void _showTrackedPatch();
  void _previewTemplateAtPointer(const VtPoint2D& pointer);
  void _showTrackerDefaultsState();
  WorkerPool& _workerPool();

  // ---- User-interface hooks ----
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
  // The markers selected changed (the Marker Paths window plots them).
  virtual void markerSelectionShown() {}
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
  // The question of unsaved changes, with Save, Don't Save and Cancel.
  enum SaveChangesAnswer { kSaveChanges, kDropChanges, kKeepChanges };
  virtual SaveChangesAnswer askSaveChanges(const VtStr& question) = 0;
  // File > Save Project: saves to the project's own path, asking for one
  // when it has none; true when the project was saved.
  virtual bool saveProjectToItsPath() = 0;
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
  // The 3-D view's paths of every marker; made stale with the raw path,
  // except by a change of the markers selected, which only picks another.
  bool threeDPathsValid = false;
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
  // The wand's markers along it and the L-frame's four markers (x, y, z
  // each) of Tools > Calibrate Cameras, millimetres, as the project keeps
  // them; empty for the defaults.
  std::vector<double> calibrationWandMm;
  std::vector<double> calibrationLFrameMm;
  // Its L-frame's and wand's frames (first, last each) and its uncertainty
  // limit (mm, degrees); empty for the defaults.
  std::vector<double> calibrationFrames;
  std::vector<double> calibrationUncertaintyLimit;
  int64_t trackingSearchExtension = 10;
  // Label Range's tolerance: rays meet within it (world units); 0 for the
  // default the calibration gives.
  float labelTolerance = 0;
  int templateSize = 10;
  // How the marker paths are filled and filtered wherever they are computed.
  MarkerPathOptions markerPathOptions;
  VtDArray<int> keyFrames;
  // The markers' own names by id, from 1, as the project holds them; the
  // marker paths' exports label each marker with its name.
  VtDArray<VtStr> markerNames;
  int globSize = 4;
  // How glob finding places a glob (GlobCentroid: 0 binary, 1 weighted). A
  // new project gets the weighted one; a project file that does not name
  // it, the binary one it was made with.
  int globCentroid = 1;
  VtStr graphicModelPath;
  VtStr graphicScalingPath;
  ProblemSetupData problemSetup;
  VtStr searchParamsPath;
  FileObj<VaMotion> motion;
  AnimSet secondaryAnims;
  AnimSet modelAnims;
  VtStr projectPath;
  bool projectOpenFailed = false;  // the last _readProject put the previous model back
  // The file the model was read from or last saved to (absolute), and that
  // file as it was then.
  VtStr projectFileSeen;
  VtFileIdentity projectFileIdentity;
  bool overwriteChangedProject = false;  // set while a save the operator confirmed runs
  // What a save wrote, or would have written, at the last open, New or save
  // (markProjectSaved); nothing counts as changed before the first.
  bool savedStateTaken = false;
  std::string savedSettings;
  std::vector<std::unique_ptr<FileObjCopy>> savedDocuments;
  bool unsavedMarkShown = false;
  VhpAnalyzeManager analyzeManager;
  VtDArray<GIDCamera*> combinedGlobIds;
  VhRDFrame combinedFrame;
  VtDArray<VpCamera*> solverCameras;
  std::vector<float> solverCamerasSource;
  VtDArray<VtDArray<VtPoint>> cameraAxisPaths1;
  VtDArray<VtDArray<VtPoint>> cameraAxisPaths2;
  VtDArray<VtDArray<VtPoint>> cameraAxisPaths3;
  int cameraAxisPathsCamera = -1;  // whose paths cameraAxisPaths1 holds
  GlobRun* globRuns = nullptr;     // malloc'd, kGlobRunCapacity records
  int globRunCount = 0;
  int imageKind = 0;  // 0 none, 1 colour, 2 grey
  bool frameImageShown = true;
  // While a temporary image is installed (_loadFrameImage).
  bool loadingTemporaryImage = false;
  // While set, a frame change installs no picture: work on the globs alone
  // that nobody watches needs none.
  bool picturesHeld = false;
  // The collector of the running command over frames and cameras, while
  // one runs (FrameFailureRun): frame loads that fail report there instead
  // of to the operator.
  FrameFailures* frameFailures = nullptr;
  // The markers selected for the commands while there is no problem set-up
  // window to hold them (a controller without a window).
  VtDArray<int> markerSelection;
  // Threads of the tracking work; 0 as many as there are cores.
  int trackingWorkers = 0;
  std::unique_ptr<WorkerPool> workerPool;

  // ---- Events, in their fixed order ----
  CurrentFrameIdChangedEvent currentFrameIdChanged;
  SelectedGlobChangedEvent selectedGlobChanged;
  SceneCurrentFrameChangedEvent sceneCurrentFrameChanged;
  PredictedPositionsChangedEvent predictedPositionsChanged;
  BackgroundImageChangedEvent backgroundImageChanged;
  TemplateTransformChangedEvent templateTransformChanged;
  TrackingTemplatesChangedEvent trackingTemplatesChanged;
  UpdateSelectedGlobEvent updateSelectedGlob;
  MaybeUpdateTrackingTemplatesEvent maybeUpdateTrackingTemplates;
  UpdateTrackingWindowTemplateEvent updateTrackingWindowTemplate;
  UpdateSceneCurrentFrameEvent updateSceneCurrentFrame;
  ReconfigureAnalyzeManagerEvent reconfigureAnalyzeManager;
  UpdateMeasuredPositionsEvent updateMeasuredPositions;
  UpdatePredictedPositionsEvent updatePredictedPositions;
  UpdateTemplateTransformsEvent updateTemplateTransforms;
  UpdateBackgroundImageEvent updateBackgroundImage;
};
