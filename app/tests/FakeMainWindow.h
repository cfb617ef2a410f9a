/*
 * Lets the controller's logic run in tests with no window: a subclass of MainWindow::Impl
 * overrides the hooks through which the controller reaches its windows. A test sets the answer
 * fields, calls the controller, then looks at the recorded hook names, the stored arguments and
 * the controller's own state. A few hooks do real work because later steps rely on it, such as
 * posting a redraw, keeping the scene frame, emptying the exception handler or making a take set.
 * The constructor also links the window's events into the controller's event graph, so a
 * transaction passes through them in the expected order.
 */
#pragma once
// A controller without a window, for the controller's tests: every hook
// call is recorded by name, in order, and hooks answer from settable values.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/MainWindow.h"
#include "animation/VagGraphicModel.h"
#include "setup/PendravineProject.h"
#include "toolkit/VtExceptionHandler.h"

namespace pvtest {

// One object serves as both the controller and its window. Answers default to false, zero, null or
// an empty text in most cases, so a test sets only those its path needs.
class FakeMainWindow : public MainWindow::Impl {
 public:
  // The main window's five events, wired as the main window wires them, so
  // that chains through the redraws can be followed without a window.
  class NamedEvent : public Event {
   public:
    // Keeps the name as a pointer without copying it, so it must stay valid as long as the event.
    // The members below pass string literals.
    NamedEvent(FakeMainWindow* fake, const char* name) : fake(fake), name_(name) {}
    // Tells the events apart by address. The play-controls event posts what depends on it; the
    // next one sets the frame id from the current set, which carries the chain on, and does
    // nothing when no set is current. The two redraws and the frame-scale event have no action and
    // are there to be seen in the trace.
    void handle(Transaction& t) override {
      if (this == &fake->playControlsFrameChanged) postDependents(t);
      if (this == &fake->updateCurrentFrameIdFromPlayControls && fake->cameraSets.current)
        fake->_setCurrentFrameId(t, fake->cameraSets.current->currentFrame);
    }
    // This is the text that appears after "Handling event " in a transaction's trace, so the tests
    // compare against it.
    const char* name() const override { return name_; }
    FakeMainWindow* fake;
    const char* name_;
  };

  // The event members are initialized before this body runs, so they can be linked here. Each link
  // puts the dependent after its source within a transaction; it does not by itself cause the
  // dependent to be handled.
  FakeMainWindow() {
    playControlsFrameChanged.addDependent(updateCurrentFrameIdFromPlayControls);
    updateCurrentFrameIdFromPlayControls.addDependent(currentFrameIdChanged);
    // The casts give the list one element type, which the loop needs because the events have
    // different classes. With these links the 2D redraw waits for all five sources, so one redraw
    // at the end shows the finished state.
    for (Event* e :
         {(Event*)&sceneCurrentFrameChanged, (Event*)&predictedPositionsChanged, (Event*)&updateSelectedGlob,
          (Event*)&currentFrameIdChanged, (Event*)&templateTransformChanged})
      e->addDependent(redraw2DView);
    // The 3D redraw waits for three events only. A change of the selected glob or of the template
    // transform does not lead to it through these links.
    for (Event* e : {(Event*)&sceneCurrentFrameChanged, (Event*)&predictedPositionsChanged,
                     (Event*)&currentFrameIdChanged})
      e->addDependent(redraw3DView);
    currentFrameIdChanged.addDependent(updateFrameScaleValue);
  }

  // The events hold a pointer to this object and are its members, so the pointer stays valid as
  // long as they do.
  NamedEvent playControlsFrameChanged{this, "PlayControlsFrameChanged"};
  NamedEvent updateCurrentFrameIdFromPlayControls{this, "UpdateCurrentFrameIdFromPlayControls"};
  NamedEvent redraw2DView{this, "Redraw2DView"};
  NamedEvent redraw3DView{this, "Redraw3DView"};
  NamedEvent updateFrameScaleValue{this, "UpdateFrameScaleValueEvent"};

  // The hooks called so far, oldest first.
  std::vector<std::string> calls;
  // Texts given to showError, and the last title.
  std::vector<std::string> errors;
  std::string title;

  // Forgets the hook names only. Errors, the title and the stored arguments keep their values, so
  // a test that reuses them must reset them itself.
  void clearCalls() { calls.clear(); }
  // Counts exact matches of the hook's name. A misspelled name gives 0 and no error, which matters
  // in tests that expect 0.
  int callCount(const std::string& hook) const {
    int n = 0;
    for (const std::string& c : calls) n += c == hook;
    return n;
  }

  // ---- Answers ----
  int viewWidth = 640;
  int viewHeight = 480;
  // These two are handed out together by selectedBody.
  AnimSet* selectedBodyAnimSet = nullptr;
  int selectedBodyId = 0;
  // While this is null, markerPosition returns false and leaves the caller's point as it was.
  VtNullable<VtPoint> markerPositionResult;
  // What the image readers were last asked for.
  std::string lastImagePath;
  std::string lastChannel;
  // Stays -1 until loadChannelImage is called, so a test can tell an untouched value from frame
  // index 0.
  int lastFrameIndex = -1;
  // Shared by loadChannelImage and loadImageFile, so it holds the transform of whichever ran last.
  FrameImageTransform lastTransform;
  // The answer of frameScaleRange, which returns through two references. frameScaleRangeValue has
  // its own field further down, and setting one does not change the other.
  FrameRange frameScaleRangeResult = FrameRange(0, 0);
  // What the frame-scale hooks were last given.
  FrameRange lastRange = FrameRange(0, 0);
  FrameRange lastViewRange = FrameRange(0, 0);
  int lastFrame = 0;
  bool lastSensitive = false;
  // The window pointers are null by default, which stands for a window that has not been made.
  // This class does not delete what a test puts here.
  TrackingWindow* trackingWindowResult = nullptr;
  ProblemSetupWindow* problemSetupWindowResult = nullptr;
  CamerasWindow* camerasWindowResult = nullptr;
  float currentCameraKResult = 0.0f;
  bool currentCameraCalibratedResult = false;
  VagAnim* attachRotateHandleResult = nullptr;
  VagAnim* attachTranslateHandleResult = nullptr;
  // Also written by setSceneFrame, so a value set by a test lasts only until the controller next
  // sets the scene frame.
  int sceneFrameResult = 0;
  // True makes every frame a motion frame. When false, motionFrames decides frame by frame.
  bool setAnalyzeManagerFromMotionResult = false;
  CamerasWindowClient* camerasWindowClientResult = nullptr;
  bool hasMarkerResult = false;
  VtNullable<VtPoint> measuredPositionResult = VtNullable<VtPoint>();
  // True forces the answer to true. With false, an error waiting in the exception handler is still
  // reported.
  bool reportPendingErrorResult = false;
  FrameRange cameraSetFrameRangeResult = FrameRange(0, 0);
  bool frameHasMotionResult = false;
  int playRangeStartResult = 0;
  int playRangeEndResult = 0;
  bool importTakeResult = false;
  // Has an effect only together with importTakeResult, because importTake returns before looking
  // at it otherwise.
  bool readTakeFiles = false;
  // Marker positions (id, point) by frame, for the motion hooks.
  std::map<int, std::vector<std::pair<int, VtPoint>>> motionFrames;
  bool openMovieResult = false;
  bool importImageSetResult = false;
  VtNullable<FrameRange> frameScaleMarksResult = VtNullable<FrameRange>();
  FrameRange frameScaleRangeValueResult = FrameRange(0, 0);
  int frameScaleCurrentFrameResult = 0;
  VtStr globIdTextResult = VtStr("");
  MarkerWindow* markerWindowResult = nullptr;
  VagBody* selectedMainBodyResult = nullptr;
  bool confirmClearProjectResult = false;
  // What askSaveChanges returns. The question it was asked is kept in the next field.
  SaveChangesAnswer saveChangesAnswer = kKeepChanges;
  std::string saveChangesQuestion;
  bool saveProjectToItsPathResult = false;
  bool confirmMotionVariableCountResult = false;
  bool threeDWindowWasOpenResult = false;
  bool camerasWindowWasOpenResult = false;
  bool markerWindowWasOpenResult = false;
  bool variablesWindowWasOpenResult = false;
  bool setupWindowWasOpenResult = false;
  bool trackingWindowWasOpenResult = false;
  bool keyFramesWindowWasOpenResult = false;
  bool colorCubeWindowWasOpenResult = false;
  bool loadChannelImageResult = false;
  bool loadMovieImageResult = false;
  int loadImageFileResult = 0;

  // ---- Hooks ----
  void followSelectedGlob() override { record("followSelectedGlob"); }
  // Arguments that a hook leaves unnamed are not kept. A test can see that such a hook was called,
  // how often and in what order, but not with what.
  void updateMarkerWindow(double) override { record("updateMarkerWindow"); }
  void refreshSetupWindow() override { record("refreshSetupWindow"); }
  void autoAdvance() override { record("autoAdvance"); }
  void postSetupWindowUpdate(Transaction&) override { record("postSetupWindowUpdate"); }
  // Besides recording, this posts the event, so the redraw also shows up in the transaction's
  // trace. A redraw reached through the event links does not pass here and is not counted in
  // calls.
  void postRedraw2DView(Transaction& t) override {
    record("postRedraw2DView");
    t.post(redraw2DView);
  }
  void postRedraw3DView(Transaction& t) override {
    record("postRedraw3DView");
    t.post(redraw3DView);
  }
  TrackingWindow* trackingWindow() override {
    record("trackingWindow");
    return trackingWindowResult;
  }
  ProblemSetupWindow* problemSetupWindow() override {
    record("problemSetupWindow");
    return problemSetupWindowResult;
  }
  CamerasWindow* camerasWindow() override {
    record("camerasWindow");
    return camerasWindowResult;
  }
  float currentCameraK(int) override {
    record("currentCameraK");
    return currentCameraKResult;
  }
  void createTrackingWindow() override { record("createTrackingWindow"); }
  bool currentCameraCalibrated() override {
    record("currentCameraCalibrated");
    return currentCameraCalibratedResult;
  }
  void addAnimationToScenes(AnimSet&) override { record("addAnimationToScenes"); }
  void removeAnimationFromScenes(AnimSet&) override { record("removeAnimationFromScenes"); }
  void updateColorCube() override { record("updateColorCube"); }
  void updateMouseModeMenu() override { record("updateMouseModeMenu"); }
  // Keeps the three arguments of the latest call only; an earlier call's values are overwritten.
  void setFrameScaleRange(FrameRange range, FrameRange view, int frame) override {
    record("setFrameScaleRange");
    lastRange = range;
    lastViewRange = view;
    lastFrame = frame;
  }
  void setFrameScaleSensitive(bool sensitive) override {
    record("setFrameScaleSensitive");
    lastSensitive = sensitive;
  }
  void redrawColorCube() override { record("redrawColorCube"); }
  void redraw2DViewNow() override { record("redraw2DViewNow"); }
  void redraw3DViewNow() override { record("redraw3DViewNow"); }
  void updateImageViewCentre() override { record("updateImageViewCentre"); }
  VagAnim* attachRotateHandle() override {
    record("attachRotateHandle");
    return attachRotateHandleResult;
  }
  void detachRotateHandle() override { record("detachRotateHandle"); }
  VagAnim* attachTranslateHandle() override {
    record("attachTranslateHandle");
    return attachTranslateHandleResult;
  }
  void detachTranslateHandle() override { record("detachTranslateHandle"); }
  // The scene keeps the frame it is given.
  void setSceneFrame(int frame) override {
    // Storing the frame makes a later sceneFrame() agree with what the controller set, as a real
    // scene would. setThreeDSceneFrame below only records and leaves this value alone.
    record("setSceneFrame");
    sceneFrameResult = frame;
  }
  void setThreeDSceneFrame(int) override { record("setThreeDSceneFrame"); }
  int sceneFrame() override {
    record("sceneFrame");
    return sceneFrameResult;
  }
  void refreshCamerasWindow() override { record("refreshCamerasWindow"); }
  void refreshVariablesWindow() override { record("refreshVariablesWindow"); }
  void trackerMatched(ImageTracker*, int, const VtPoint2D&, float) override { record("trackerMatched"); }
  void templateScored(int, float) override { record("templateScored"); }
  void drawSceneInCameraView(SceneDrawCallback, void*) override { record("drawSceneInCameraView"); }
  // Bounds include the last pixel, hence the minus one: a width of 640 gives 0 to 639 and a height
  // of 480 gives 0 to 479.
  void viewBounds(int& x0, int& x1, int& y0, int& y1) override {
    record("viewBounds");
    x0 = 0;
    x1 = viewWidth - 1;
    y0 = 0;
    y1 = viewHeight - 1;
  }
  // With motion frames given, a frame the map holds is a motion frame and
  // answers the marker positions it lists.
  bool setAnalyzeManagerFromMotion(int frame) override {
    record("setAnalyzeManagerFromMotion");
    return setAnalyzeManagerFromMotionResult || motionFrames.count(frame) != 0;
  }
  void analyzeFrame(int, int) override { record("analyzeFrame"); }
  // Appends to both arrays in step, so points[i] belongs to ids[i], and does not empty them first.
  // A frame the map lacks adds nothing, even when setAnalyzeManagerFromMotionResult makes it count
  // as a motion frame.
  void markerPositions(int frame, VtDArray<VtPoint>& points, VtDArray<int>& ids) override {
    record("markerPositions");
    auto it = motionFrames.find(frame);
    if (it == motionFrames.end()) return;
    for (const auto& entry : it->second) {
      ids.append(entry.first);
      points.append(entry.second);
    }
  }
  CamerasWindowClient* camerasWindowClient() override {
    record("camerasWindowClient");
    return camerasWindowClientResult;
  }
  bool hasMarker(int) override {
    record("hasMarker");
    return hasMarkerResult;
  }
  VtNullable<VtPoint> measuredPosition(int) override {
    record("measuredPosition");
    return measuredPositionResult;
  }
  void remapMotionToMasterCameraSet(CameraSet*) override { record("remapMotionToMasterCameraSet"); }
  void masterCameraSetChanged() override { record("masterCameraSetChanged"); }
  void clearCamerasWindow() override { record("clearCamerasWindow"); }
  void refreshKeyFramesWindow() override { record("refreshKeyFramesWindow"); }
  // Answers from the chain as the main window does: the pending messages
  // are taken (the newest into `errors`), true when the newest was an error.
  bool reportPendingError() override {
    record("reportPendingError");
    VtExceptionHandler& chain = VtGlobalExceptionHandler();
    // The error state is read before clear(), which empties the handler and would lose it. The
    // newest entry is asked for only when there is a message, and older messages are dropped
    // without being kept.
    const bool error = chain.hasError();
    if (chain.hasMessages()) errors.push_back(chain.newestEntry()->message().chars());
    chain.clear();
    return reportPendingErrorResult || error;
  }
  void initSceneGraphics() override { record("initSceneGraphics"); }
  void checkModelAgainstProblemDefinition() override { record("checkModelAgainstProblemDefinition"); }
  void addCameraSetToCamerasWindow(CameraSet*) override { record("addCameraSetToCamerasWindow"); }
  // Freed as the main window frees it, without its display lists.
  void deleteGraphicModel(VagGraphicModel* model) override {
    record("deleteGraphicModel");
    // The hook takes ownership: the model is gone when it returns, so the caller must not use the
    // pointer again.
    delete model;
  }
  void setTitle(const VtStr& text) override {
    record("setTitle");
    // A std::string must not be built from a null pointer, so a null text is kept as an empty one.
    // The same guard is used wherever a VtStr is stored here.
    title = text.chars() ? text.chars() : "";
  }
  void frameScaleRange(int& first, int& last) override {
    record("frameScaleRange");
    first = frameScaleRangeResult.first;
    last = frameScaleRangeResult.second;
  }
  // Neighbouring frames are plain plus and minus one with no range check: frameBefore(1) gives 0.
  // Any limit has to come from the controller.
  int frameAfter(int frame) override {
    record("frameAfter");
    return frame + 1;
  }
  int frameBefore(int frame) override {
    record("frameBefore");
    return frame - 1;
  }
  void showError(const VtStr& text) override {
    record("showError");
    errors.push_back(text.chars() ? text.chars() : "");
  }
  FrameRange cameraSetFrameRange(CameraSet*) override {
    record("cameraSetFrameRange");
    return cameraSetFrameRangeResult;
  }
  void showSetupSelection() override { record("showSetupSelection"); }
  void deleteMarker(Transaction&, int) override { record("deleteMarker"); }
  void deleteMarkers(Transaction&, const VtDArray<int>&) override { record("deleteMarkers"); }
  void setMarkerPosition(int, const VtPoint&) override { record("setMarkerPosition"); }
  void markersChanged() override { record("markersChanged"); }
  void markerEdited(int, const VtStr&, const VtPoint&) override { record("markerEdited"); }
  void remapAnimation() override { record("remapAnimation"); }
  void installProblemSetupFromCaptureProject(const VhProject&) override {
    record("installProblemSetupFromCaptureProject");
  }
  void installProblemSetup(const ProblemSetupPaths&) override { record("installProblemSetup"); }
  bool frameHasMotion(int) override {
    record("frameHasMotion");
    return frameHasMotionResult;
  }
  int playRangeStart() override {
    record("playRangeStart");
    return playRangeStartResult;
  }
  int playRangeEnd() override {
    record("playRangeEnd");
    return playRangeEndResult;
  }
  void saveWindowStates(PendravineProject&) override { record("saveWindowStates"); }
  void clearSceneSelections() override { record("clearSceneSelections"); }
  void resetExportProjectDirectory() override { record("resetExportProjectDirectory"); }
  // With importTakeResult set, a take set is made as the main window would;
  // with readTakeFiles also its take file is read, as the main window does.
  bool importTake(const VtStr& path, bool deinterlace) override {
    record("importTake");
    if (!importTakeResult) return false;
    // Made through the controller, so the new set joins its list and is owned there like any
    // other.
    CameraSet* set = _createCameraSet(kCameraSetTake, path);
    if (readTakeFiles) {
      // The file has to be read first, because the image range, the cameras and the frame range
      // below are all taken from the loaded take. The current frame comes last and starts at the
      // first frame of the range.
      set->take.readFile(path);
      set->imageStart = set->take.firstFrame;
      set->imageEnd = set->take.lastFrame;
      set->takePath = path;
      set->deinterlace = deinterlace;
      set->collectTakeCameras();
      set->currentFrame = set->frameRange().first;
    }
    return true;
  }
  // Gives only the prepared answer. Even when that is true, no movie is attached to the set, so a
  // test that needs one must attach it.
  bool openMovie(CameraSet*, const VtStr&) override {
    record("openMovie");
    return openMovieResult;
  }
  bool importImageSet(const VtStr&, int, int, bool) override {
    record("importImageSet");
    return importImageSetResult;
  }
  void addSecondaryAnimations(AnimSet&, const VtDArray<VaAnimData>&) override {
    record("addSecondaryAnimations");
  }
  void showMarks(const VtNullable<FrameRange>&) override { record("showMarks"); }
  void updateFrameScaleMarks() override { record("updateFrameScaleMarks"); }
  // Null stands for no marks. showMarks and updateFrameScaleMarks only record, so marks shown by
  // the controller do not come back through this answer.
  VtNullable<FrameRange> frameScaleMarks() override {
    record("frameScaleMarks");
    return frameScaleMarksResult;
  }
  FrameRange frameScaleRangeValue() override {
    record("frameScaleRangeValue");
    return frameScaleRangeValueResult;
  }
  int frameScaleCurrentFrame() override {
    record("frameScaleCurrentFrame");
    return frameScaleCurrentFrameResult;
  }
  // Records only: neither the current set's frame nor the frame-scale answer changes.
  void setCurrentFrame(int) override { record("setCurrentFrame"); }
  VtStr globIdText() override {
    record("globIdText");
    return globIdTextResult;
  }
  void setGlobIdText(const VtStr&) override { record("setGlobIdText"); }
  void setGlobIdEditable(bool) override { record("setGlobIdEditable"); }
  void createProblemSetupWindow() override { record("createProblemSetupWindow"); }
  void createCamerasWindow() override { record("createCamerasWindow"); }
  // Success and the point come from one nullable field, so a test cannot set up a true answer
  // without a position. The marker id is ignored and each marker gets the same point.
  bool markerPosition(VtPoint& point, int) override {
    record("markerPosition");
    if (markerPositionResult.isNull()) return false;
    point = markerPositionResult.value();
    return true;
  }
  void selectCameraSetRoot(CameraSet*) override { record("selectCameraSetRoot"); }
  MarkerWindow* markerWindow() override {
    record("markerWindow");
    return markerWindowResult;
  }
  VagBody* selectedMainBody() override {
    record("selectedMainBody");
    return selectedMainBodyResult;
  }
  // Fills both references on every call, so the caller's old values never survive.
  void selectedBody(AnimSet*& animSet, int& bodyId) override {
    record("selectedBody");
    animSet = selectedBodyAnimSet;
    bodyId = selectedBodyId;
  }
  bool confirmClearProject() override {
    record("confirmClearProject");
    return confirmClearProjectResult;
  }
  // Keeps the question so that a test can check its wording, then returns the prepared answer
  // without waiting for a user.
  SaveChangesAnswer askSaveChanges(const VtStr& question) override {
    record("askSaveChanges");
    saveChangesQuestion = question.chars() ? question.chars() : "";
    return saveChangesAnswer;
  }
  bool saveProjectToItsPath() override {
    record("saveProjectToItsPath");
    return saveProjectToItsPathResult;
  }
  bool confirmMotionVariableCount(int, int) override {
    record("confirmMotionVariableCount");
    return confirmMotionVariableCountResult;
  }
  // The "was open" answers are independent fields, so a test can describe any mix of open and
  // closed windows.
  bool threeDWindowWasOpen() override {
    record("threeDWindowWasOpen");
    return threeDWindowWasOpenResult;
  }
  bool camerasWindowWasOpen() override {
    record("camerasWindowWasOpen");
    return camerasWindowWasOpenResult;
  }
  bool markerWindowWasOpen() override {
    record("markerWindowWasOpen");
    return markerWindowWasOpenResult;
  }
  bool variablesWindowWasOpen() override {
    record("variablesWindowWasOpen");
    return variablesWindowWasOpenResult;
  }
  bool setupWindowWasOpen() override {
    record("setupWindowWasOpen");
    return setupWindowWasOpenResult;
  }
  bool trackingWindowWasOpen() override {
    record("trackingWindowWasOpen");
    return trackingWindowWasOpenResult;
  }
  bool keyFramesWindowWasOpen() override {
    record("keyFramesWindowWasOpen");
    return keyFramesWindowWasOpenResult;
  }
  bool colorCubeWindowWasOpen() override {
    record("colorCubeWindowWasOpen");
    return colorCubeWindowWasOpenResult;
  }
  // The restore hooks drop the state they are given. A test can check which windows are restored
  // and in what order, but not the restored values.
  void restoreThreeDViewState(const ThreeDViewOptions&) override { record("restoreThreeDViewState"); }
  void restoreCamerasWindowState(const WindowState&) override { record("restoreCamerasWindowState"); }
  void restoreMarkerWindowState(const WindowState&) override { record("restoreMarkerWindowState"); }
  void restoreVariablesWindowState(const WindowState&) override { record("restoreVariablesWindowState"); }
  void restoreSetupWindowState(const WindowState&) override { record("restoreSetupWindowState"); }
  void restoreTrackingWindowState(const WindowState&) override { record("restoreTrackingWindowState"); }
  void restoreKeyFramesWindowState(const WindowState&) override { record("restoreKeyFramesWindowState"); }
  void restoreColorCubeWindowState(const WindowState&) override { record("restoreColorCubeWindowState"); }
  // Showing or hiding a window here does not change the matching "was open" answer.
  void setThreeDWindowVisible(bool) override { record("setThreeDWindowVisible"); }
  void setCamerasWindowVisible(bool) override { record("setCamerasWindowVisible"); }
  void setMarkerWindowVisible(bool) override { record("setMarkerWindowVisible"); }
  void setVariablesWindowVisible(bool) override { record("setVariablesWindowVisible"); }
  void setKeyFramesWindowVisible(bool) override { record("setKeyFramesWindowVisible"); }
  void setColorCubeWindowVisible(bool) override { record("setColorCubeWindowVisible"); }
  void setMatchModeToggle(bool) override { record("setMatchModeToggle"); }
  void applyImageAdjustments() override { record("applyImageAdjustments"); }
  void redraw2DViewIfRealized() override { record("redraw2DViewIfRealized"); }
  // Stores the request before returning the prepared answer, so the channel, index and transform
  // can be checked for a failed load too.
  bool loadChannelImage(const VtStr& channel, int frameIndex, const FrameImageTransform& transform) override {
    record("loadChannelImage");
    lastChannel = channel.chars() ? channel.chars() : "";
    lastFrameIndex = frameIndex;
    lastTransform = transform;
    return loadChannelImageResult;
  }
  // Unlike the two loaders around it, this one stores nothing, so lastTransform still holds an
  // earlier request after a movie load.
  bool loadMovieImage(CameraSet*, int, const FrameImageTransform&) override {
    record("loadMovieImage");
    return loadMovieImageResult;
  }
  // The path is copied into a std::string, so it must not be null and need not outlive the call.
  int loadImageFile(const char* path, const FrameImageTransform& transform) override {
    record("loadImageFile");
    lastImagePath = path;
    lastTransform = transform;
    return loadImageFileResult;
  }

 private:
  // Each hook passes its own name as a literal. Renaming a hook means changing that text as well,
  // and the names the tests compare with.
  void record(const char* hook) { calls.push_back(hook); }
};

}  // namespace pvtest
