/*
 * Implements RoadController's window hooks for a run with no display. Hooks that would draw or
 * refresh do nothing, window getters return null, and questions get fixed answers. What has to be
 * read back later is held in a few members: the setters of the frame scale, the scene frame and
 * the glob id text store a value that the matching getters return. The window states make a longer
 * trip, stored by the restore methods when a project is opened and copied out by saveWindowStates,
 * so the restore calls have to come first.
 */
#pragma once
// The road controller without a window, for the batch program: nothing is
// drawn or asked. The scene's frame, the frame scale and the marks are kept
// as plain values, the window states of the project opened are written back
// unchanged when it is saved, and every message a step leaves (shown
// errors, pending errors) is collected, in order, for the caller to print.
#include <string>
#include <vector>

#include "road/RoadController.h"
#include "setup/PendravineProject.h"

// The scene's frame and the frame scale's current frame are separate values here: setSceneFrame
// changes only the first, setCurrentFrame and setFrameScaleRange only the second. Code that needs
// both to agree has to set both.
class HeadlessController : public RoadController {
 public:
  HeadlessController();
  ~HeadlessController() override;

  // The messages collected so far, oldest first, and their removal.
  std::vector<std::string> takeMessages();

  void followSelectedGlob() override {}
  bool drawsPictures() const override { return false; }
  void updateMarkerWindow(double) override {}
  void refreshSetupWindow() override {}
  void autoAdvance() override {}
  void postSetupWindowUpdate(Transaction&) override {}
  void postRedraw2DView(Transaction&) override {}
  void postRedraw3DView(Transaction&) override {}
  // The window getters return null for the whole run, so code that calls them has to test the
  // result before using it.
  TrackingWindow* trackingWindow() override { return nullptr; }
  ProblemSetupWindow* problemSetupWindow() override { return nullptr; }
  CamerasWindow* camerasWindow() override { return nullptr; }
  void createTrackingWindow() override {}
  void addAnimationToScenes(AnimSet&) override {}
  void removeAnimationFromScenes(AnimSet&) override {}
  void updateColorCube() override {}
  void updateMouseModeMenu() override {}
  // The two ranges are kept apart: the play range and frameScaleRange() read the first,
  // frameScaleRangeValue() the second. After a call with 1 to 100, 20 to 40 and 25, playRangeEnd()
  // gives 100, frameScaleRangeValue() 20 to 40 and frameScaleCurrentFrame() 25.
  void setFrameScaleRange(FrameRange range, FrameRange viewRange, int frame) override;
  void setFrameScaleSensitive(bool) override {}
  void redrawColorCube() override {}
  void redraw2DViewNow() override {}
  void redraw3DViewNow() override {}
  void updateImageViewCentre() override {}
  VagAnim* attachRotateHandle() override { return nullptr; }
  void detachRotateHandle() override {}
  VagAnim* attachTranslateHandle() override { return nullptr; }
  void detachTranslateHandle() override {}
  void setSceneFrame(int frame) override { sceneFrame_ = frame; }
  // The frame is dropped: sceneFrame() reports only what setSceneFrame() was given.
  void setThreeDSceneFrame(int) override {}
  int sceneFrame() override { return sceneFrame_; }
  void refreshCamerasWindow() override {}
  void refreshVariablesWindow() override {}
  void trackerMatched(ImageTracker*, int, const VtPoint2D&, float) override {}
  void templateScored(int, float) override {}
  void drawSceneInCameraView(SceneDrawCallback, void*) override {}
  // Reports a fixed picture of 640 by 480 whose upper bounds, 639 and 479, are inclusive.
  void viewBounds(int& x0, int& x1, int& y0, int& y1) override;
  CamerasWindowClient* camerasWindowClient() override { return nullptr; }
  // Compares against the highest marker id and doesn't look up a single one: with a highest id of
  // 12, 12 gives true and 13 false, whether or not the ids below are all in use.
  bool hasMarker(int count) override { return analyzeManager.maxMarkerId() >= count; }
  VtNullable<VtPoint> measuredPosition(int) override { return VtNullable<VtPoint>(); }
  void remapMotionToMasterCameraSet(CameraSet*) override {}
  void masterCameraSetChanged() override {}
  void clearCamerasWindow() override {}
  void refreshKeyFramesWindow() override {}
  // The pending messages are collected; true when one was an error.
  bool reportPendingError() override;
  void initSceneGraphics() override {}
  void checkModelAgainstProblemDefinition() override {}
  void addCameraSetToCamerasWindow(CameraSet*) override {}
  // Deletes the model, so the caller must not use the pointer afterwards.
  void deleteGraphicModel(VagGraphicModel* model) override;
  void setTitle(const VtStr&) override {}
  void frameScaleRange(int& first, int& last) override;
  // A plain step of one, neither clamped to the frame scale nor wrapped: after 100 comes 101 even
  // when the range ends at 100. The caller has to check the end itself, and likewise the start for
  // frameBefore.
  int frameAfter(int frame) override { return frame + 1; }
  int frameBefore(int frame) override { return frame - 1; }
  void showError(const VtStr& text) override;
  // Asks the set directly, so the pointer must not be null.
  FrameRange cameraSetFrameRange(CameraSet* cameraSet) override { return cameraSet->frameRange(); }
  void showSetupSelection() override {}
  void deleteMarker(Transaction&, int) override {}
  void deleteMarkers(Transaction&, const VtDArray<int>&) override {}
  void setMarkerPosition(int, const VtPoint&) override {}
  void markersChanged() override {}
  void markerEdited(int, const VtStr&, const VtPoint&) override {}
  void remapAnimation() override {}
  int playRangeStart() override { return frameScaleRange_.first; }
  int playRangeEnd() override { return frameScaleRange_.second; }
  void saveWindowStates(PendravineProject& project) override;
  void clearSceneSelections() override {}
  void resetExportProjectDirectory() override {}
  // Runs the base's import and, when it fails, also collects the message that the import left.
  bool importImageSet(const VtStr& pattern, int first, int last, bool deinterlace) override;
  void addSecondaryAnimations(AnimSet&, const VtDArray<VaAnimData>&) override {}
  void showMarks(const VtNullable<FrameRange>&) override {}
  void updateFrameScaleMarks() override {}
  // Worked out by the base on each call and not stored here, which is why showMarks and
  // updateFrameScaleMarks have nothing to keep.
  VtNullable<FrameRange> frameScaleMarks() override { return _markedFrameRange(); }
  FrameRange frameScaleRangeValue() override { return frameScaleView_; }
  int frameScaleCurrentFrame() override { return frameScaleFrame_; }
  void setCurrentFrame(int frame) override { frameScaleFrame_ = frame; }
  VtStr globIdText() override { return globIdText_; }
  void setGlobIdText(const VtStr& text) override { globIdText_ = text; }
  void setGlobIdEditable(bool) override {}
  void createProblemSetupWindow() override {}
  void createCamerasWindow() override {}
  // The point is left unwritten; a caller may read it only after a true result.
  bool markerPosition(VtPoint&, int) override { return false; }
  void selectCameraSetRoot(CameraSet*) override {}
  MarkerWindow* markerWindow() override { return nullptr; }
  VagBody* selectedMainBody() override { return nullptr; }
  void selectedBody(AnimSet*& animSet, int& bodyId) override;
  // Nobody is there to ask: the open project is replaced, and a motion
  // whose variables differ from the set-up's is refused.
  bool confirmClearProject() override { return true; }
  // Each take is saved by its own step; nothing unsaved is asked about.
  SaveChangesAnswer askSaveChanges(const VtStr&) override { return kDropChanges; }
  // False tells the caller that nothing was written.
  bool saveProjectToItsPath() override { return false; }
  bool confirmMotionVariableCount(int, int) override { return false; }
  bool threeDWindowWasOpen() override { return false; }
  bool camerasWindowWasOpen() override { return false; }
  bool markerWindowWasOpen() override { return false; }
  bool variablesWindowWasOpen() override { return false; }
  bool setupWindowWasOpen() override { return false; }
  bool trackingWindowWasOpen() override { return false; }
  bool keyFramesWindowWasOpen() override { return false; }
  bool colorCubeWindowWasOpen() override { return false; }
  // The restore methods only store the state, as there is no window to apply it to. A new kind of
  // window state needs both a restore method that stores it and a line in saveWindowStates, or it
  // is lost when the project is saved.
  void restoreThreeDViewState(const ThreeDViewOptions& options) override;
  void restoreCamerasWindowState(const WindowState& state) override { states_.camerasOptions = state; }
  void restoreMarkerWindowState(const WindowState& state) override { states_.markerOptions = state; }
  void restoreVariablesWindowState(const WindowState& state) override { states_.varOptions = state; }
  void restoreSetupWindowState(const WindowState& state) override { states_.problemSetupOptions = state; }
  void restoreTrackingWindowState(const WindowState& state) override { states_.trackingOptions = state; }
  void restoreKeyFramesWindowState(const WindowState& state) override { states_.keyFramesOptions = state; }
  void restoreColorCubeWindowState(const WindowState& state) override { states_.colorCubeOptions = state; }
  void setThreeDWindowVisible(bool) override {}
  void setCamerasWindowVisible(bool) override {}
  void setMarkerWindowVisible(bool) override {}
  void setVariablesWindowVisible(bool) override {}
  void setKeyFramesWindowVisible(bool) override {}
  void setColorCubeWindowVisible(bool) override {}
  void setMatchModeToggle(bool) override {}
  void applyImageAdjustments() override {}
  void redraw2DViewIfRealized() override {}

 private:
  // Adds one message, the prefix directly followed by the text, so the prefix brings its own colon
  // and space.
  void collect(const char* prefix, const VtStr& text);

  int sceneFrame_ = 0;
  // First beyond last is an empty range: until setFrameScaleRange is called, a loop from
  // playRangeStart() to playRangeEnd() runs over no frame.
  FrameRange frameScaleRange_ = FrameRange(1, 0);
  FrameRange frameScaleView_ = FrameRange(1, 0);
  int frameScaleFrame_ = 0;
  VtStr globIdText_ = VtStr("");
  // The window states of the project opened, kept for its save.
  PendravineProject states_;
  // Grows until takeMessages empties it.
  std::vector<std::string> messages_;
};
