// Opening a project: the file is read into a temporary project, installed
// step by step into the controller's members and dropped; File > New
// installs an empty one the same way.
#include <cfloat>
#include <iostream>
#include <vector>

#include "app/KeptMessages.h"
#include "app/MainWindow.h"
#include "app/SourceFiles.h"
#include "app/UndoRecorder.h"
#include "animation/VagAnim.h"
#include "setup/CameraParams.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "windows/TrackingWindow.h"

bool MainWindow::Impl::openProject(const char* path) {
  const VtStr file(path);
  // The first frame the project shows may not load: that is no failure of
  // the open, and is told with the rest in one box.
  VtExceptionHandler frameLoads;
  {
    FrameFailureRun loads(frameFailures);
    _readProject(file);
    loads.finish(frameLoads);
  }
  // Said with the project's other messages, in the same box; never over
  // an error, whose newest entry decides that the open failed.
  if (!projectOpenFailed && !VtGlobalExceptionHandler().hasError()) {
    const VtStr missing = missingSourceFilesWarning(cameraSets.sets);
    if (!missing.isNull()) {
      // It names the files whose frames would not load.
      VtReportWarningStr(missing);
    } else {
      std::vector<const VtExceptionHandler::Entry*> loads;
      for (const VtExceptionHandler::Entry* e = frameLoads.newestEntry(); e; e = e->next())
        loads.insert(loads.begin(), e);
      for (const VtExceptionHandler::Entry* e : loads) VtReportWarningStr(e->message());
    }
  }
  // Installed, even where a first frame would not load (a missing picture,
  // a named pipe): the window names the project it shows, before the
  // messages are shown over it.
  if (!projectOpenFailed) {
    projectPath = VtAbsolutePath(file);
    markProjectSaved();
    _updateTitle();
  }
  // A camera set may have shown its own error already; the flag still says so.
  const bool shownError = reportPendingError();
  return !projectOpenFailed && !shownError;
}

void MainWindow::Impl::_readProject(const VtStr& path) {
  projectOpenFailed = false;
  PendravineProject project;
  // Taken before the read: a write between the two shows as a change.
  const VtFileIdentity identity = VtIdentifyFile(path);
  project.readFile(path);
  if (VtGlobalExceptionHandler().hasError()) {
    projectOpenFailed = true;
    return;
  }
  // The working model is taken aside first: a project whose camera sets or
  // calibration fail is not left half installed under the old name.
  PendravineProject previous;
  _fillProject(previous);
  // The sets' calibrations already hold the cameras of the project's own
  // calibration file: read again, it would undo what was calibrated since.
  const VtStr previousCalibration = previous.calibrationPath;
  previous.calibrationPath = VtStr();
  if (_installProjectCompletely(project)) {
    _rememberProjectFile(path, identity);
    _noteUnloadedReferences(project);
    return;
  }
  projectOpenFailed = true;
  const VtExceptionHandler failure(VtGlobalExceptionHandler());
  VtGlobalExceptionHandler().clear();
  _installProjectCompletely(previous);
  calibrationPath = previousCalibration;
  VtGlobalExceptionHandler() = failure;
}

void MainWindow::Impl::_clearSelectionsAndHandles() {
  clearSceneSelections();
  detachRotateHandle();
  detachTranslateHandle();
}

void MainWindow::Impl::_removeAllCameraSets() {
  while (cameraSets.sets.count() > 0) {
    _removeCameraSet(cameraSets.sets[cameraSets.sets.count() - 1]);
    calibrationPath = VtStr();
  }
}

void MainWindow::Impl::_restoreWindowStates(const PendravineProject& project) {
  restoreThreeDViewState(project.threeDViewOptions);
  restoreCamerasWindowState(project.camerasOptions);
  restoreMarkerWindowState(project.markerOptions);
  restoreVariablesWindowState(project.varOptions);
  restoreSetupWindowState(project.problemSetupOptions);
  restoreTrackingWindowState(project.trackingOptions);
  restoreKeyFramesWindowState(project.keyFramesOptions);
  restoreColorCubeWindowState(project.colorCubeOptions);
}

void MainWindow::Impl::_setSceneMotion(AnimSet& pair, VaMotion* given) {
  // The scenes show no motion rather than one without frames.
  VaMotion* shown = given && given->frameCount() > 0 ? given : nullptr;
  for (VagAnim* anim : pair.anims)
    if (anim) anim->setMotion(shown);
}

void MainWindow::Impl::_installProject(const PendravineProject& project) {
  _installProjectCompletely(project);
}

bool MainWindow::Impl::_installProjectCompletely(const PendravineProject& project) {
  _clearSelectionsAndHandles();
  // Nothing of the old project stays selected, so the steps below (the
  // camera set's selection, which selects the selected markers' globs) start
  // from none; at the end the windows show it, as at a fresh start.
  _setSelectedGlobs(VtDArray<int>());
  _setSelectedMarkers(VtDArray<int>());
  const bool installed = _installProjectSteps(project);
  Transaction cleared;
  _setMouseMode(kSelectGlob, cleared);
  updateMouseModeMenu();
  _markerSelectionChanged(cleared);
  // Another project: the steps of the one before cannot be undone in it.
  if (undoRecorder) {
    undoRecorder->reset();
    undoHistoryChanged();
  }
  return installed;
}

bool MainWindow::Impl::_installProjectSteps(const PendravineProject& project) {
  unloadedReferences.clear();
  unbuiltAnimations.clear();
  _removeAllCameraSets();
  clearCamerasWindow();
  cameraSets.syncPointNames = project.syncPointNames;
  keyFrames = project.keyFrames;
  markerNames = project.markerNames;
  refreshKeyFramesWindow();
  _restoreWindowStates(project);

  for (const PendravineProject::CameraSet& description : project.cameraSets) {
    KeptMessages keep;
    CameraSet* set = _installCameraSet(description);
    if (!set || keep.stepFailed()) return false;
  }

  _setSceneMotion(modelAnims, nullptr);
  delete motion.data;
  delete motion.snapshot;
  motion.data = new VaMotion;
  motion.snapshot = new VaMotion;
  motion.path = VtStr();

  _installProblemSetup(project.graphicModelPath, project.graphicScalingPath, project.problemDefinition,
                       project.bodyDefinition, project.searchParameters, project.limits);

  _setSceneMotion(modelAnims, nullptr);
  {
    // Judged by its own result: a set-up message above it does not make a
    // good motion look failed. A failed load changes nothing: the holder
    // keeps the empty motion given to it above, which the set-up hands back.
    KeptMessages keep;
    motion.load(project.motion);
  }
  _setSceneMotion(modelAnims, motion.data);
  reportPendingError();

  if (!project.calibrationPath.isNull()) {
    KeptMessages keep;
    cameraSets.combined.loadCalibrationFile(project.calibrationPath);
    if (keep.stepFailed()) return false;
    calibrationPath = project.calibrationPath;
  }

  checkModelAgainstProblemDefinition();

  _clearCameraSetAnimation(secondaryAnims);
  _addProjectAnimations(secondaryAnims, project.animations);

  const int cameraCount = cameraSets.combined.cameraCount();
  for (int i = 0; i < project.cameraFrameTransforms.count(); ++i) {
    const VtDArray<FrameTransform>& transforms = project.cameraFrameTransforms[i];
    for (int k = 0; k < transforms.count(); ++k) {
      const FrameTransform& transform = transforms[k];
      VtDArray<VtCoordSystem>* stored = i < cameraCount ? cameraSets.combined.cameraTransforms(i) : nullptr;
      if (transform.frameId < 1 || !stored) {
        // An index of -1, or a camera nobody has, is no transform.
        VtReportWarning("Frame transform of camera %d for frame %d skipped.", i + 1, transform.frameId);
        continue;
      }
      if (stored->count() < transform.frameId) stored->setCount(transform.frameId);
      (*stored)[transform.frameId - 1] = frameTransformToCoordSystem(transform);
    }
  }

  for (CameraSet* set : cameraSets.sets) {
    const float pose[6] = {set->placement[0], set->placement[1], set->placement[2],
                           set->placement[3], set->placement[4], set->placement[5]};
    setCameraSetPlacement(cameraSets, *set, pose);
  }

  initSceneGraphics();

  if (cameraSets.sets.count() > 0) {
    if (!cameraSets.master) _setMasterCameraSet(cameraSets.sets[0]);
    if (project.markedRange.isNull()) {
      _selectCameraSet(cameraSets.master);
      _setMarksToFrameRange();
    } else {
      firstMarkTime = project.markedRange.value().first;
      lastMarkTime = project.markedRange.value().second;
      _selectCameraSet(cameraSets.master);
    }
    _updateSceneFrame();
  } else {
    _setCurrentCameraSet(nullptr);
  }

  viewStartTime = -DBL_MAX;
  viewEndTime = DBL_MAX;
  _updateFrameScale(cameraSets.current ? cameraSets.current->currentFrame : 0);

  templateSize = project.templateSize.isNull() ? 10 : project.templateSize.value();
  markerPathOptions = project.markerPaths;
  trackingMaxError = project.trackingMaxError.isNull() ? 0.01f : project.trackingMaxError.value();
  trackingNormalization = 1;
  trackingAdaptivePercent =
      project.trackingAdaptivePercent.isNull() ? 0 : project.trackingAdaptivePercent.value();
  trackingSearchExtension =
      project.trackingSearchExtension.isNull() ? 10 : int64_t(project.trackingSearchExtension.value());
  calibrationWandMm = project.calibrationWandMm;
  calibrationLFrameMm = project.calibrationLFrameMm;
  labelTolerance = project.labelTolerance.isNull() ? 0.0f : project.labelTolerance.value();
  calibrationFrames = project.calibrationFrames;
  calibrationUncertaintyLimit = project.calibrationUncertaintyLimit;
  if (TrackingWindow* w = trackingWindow()) {
    if (w->isCreated()) {
      w->setTemplateSize(templateSize);
      _refreshTrackingWindowIfShown();
    }
  }

  _applyWindowOpenFlags();

  globSize = project.globSize.isNull() ? 4 : project.globSize.value();
  globCentroid = project.globCentroid.isNull() ? 0 : project.globCentroid.value();
  undoHistoryMiB = project.undoHistoryMiB.isNull() ? kDefaultUndoHistoryMiB : project.undoHistoryMiB.value();
  markerSize = project.markerSize.isNull() ? 0.3f : project.markerSize.value();

  resetExportProjectDirectory();
  return true;
}

void MainWindow::Impl::newProject() {
  // Unsaved work gets its own question; a project without changes keeps
  // the plain one.
  if (hasUnsavedChanges()) {
    if (!mayDropProject("closing it")) return;
  } else if (!confirmClearProject()) {
    return;
  }
  PendravineProject empty;
  empty.globCentroid = 1;  // a new project places its globs by their grey levels
  _installProject(empty);
  if (VtGlobalExceptionHandler().hasError()) return;
  projectPath = VtStr();
  _rememberProjectFile(VtStr(), VtFileIdentity());
  markProjectSaved();
  _updateTitle();
  // Without a camera set there are no marks: the fields and the frame scale
  // must not keep the old project's.
  _showMarks();
  Transaction t;
  postRedraw2DView(t);
  postRedraw3DView(t);
  postSetupWindowUpdate(t);
}

void MainWindow::Impl::_updateTitle() {
  VtStr title = projectPath.isNull() ? VtStr("Pendravine") : _projectName();
  if (unsavedMarkShown) title = title + VtStr(" *");
  setTitle(title);
}
