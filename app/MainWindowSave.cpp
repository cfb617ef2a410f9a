// Saving a project: a fresh project is filled from the working model,
// member by member, and written. Unchanged documents stay references,
// changed ones go inline.
#include <cstring>
#include <iostream>

#include "app/MainWindow.h"
#include "setup/CameraParams.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtTrace.h"

namespace {

// Compares bytes, not numbers, so a matrix that is nearly the identity, or holds -0.0 where
// identity holds 0.0, counts as a real transform and is written to the project.
bool isIdentity(const VtCoordSystem& c) { return memcmp(c.m, VtCoordSystem::identity.m, sizeof c.m) == 0; }

}  // namespace

// Expects a freshly built project: several settings are assigned only when they differ from a
// fixed value, so anything already in those fields would stay. With withDocuments false, the
// problem, motion and camera set documents keep their empty FileSource while the rest is still
// filled.
void MainWindow::Impl::_fillProject(PendravineProject& project, bool withDocuments) {
  saveWindowStates(project);
  project.syncPointNames = cameraSets.syncPointNames;
  project.keyFrames = keyFrames;
  project.markerNames = markerNames;
  project.calibrationPath = calibrationPath;
  // Marks are held as times, not frames, so they mean the same moment for camera sets with
  // different frame rates.
  project.markedRange = std::make_pair(firstMarkTime, lastMarkTime);
  // From here to labelTolerance, a setting equal to the value tested is left as the fresh project
  // has it. A globSize of 4 is not assigned, while 5 is. A value tested here has to agree with the
  // project's own default, or the setting would change on reload.
  if (globSize != 4) project.globSize = globSize;
  // Unnamed is binary, so that older projects save as they were read.
  if (globCentroid != 0) project.globCentroid = globCentroid;
  if (undoHistoryMiB != kDefaultUndoHistoryMiB) project.undoHistoryMiB = undoHistoryMiB;
  if (markerSize != 0.3f) project.markerSize = markerSize;
  if (templateSize != 10) project.templateSize = templateSize;
  if (trackingMaxError != 0.01f) project.trackingMaxError = trackingMaxError;
  if (trackingNormalization != 1) project.trackingPreprocessing = trackingNormalization;
  if (trackingAdaptivePercent != 0) project.trackingAdaptivePercent = trackingAdaptivePercent;
  if (trackingSearchExtension != 10) project.trackingSearchExtension = uint64_t(trackingSearchExtension);
  if (labelTolerance > 0) project.labelTolerance = labelTolerance;
  project.calibrationWandMm = calibrationWandMm;
  project.calibrationLFrameMm = calibrationLFrameMm;
  project.calibrationFrames = calibrationFrames;
  project.calibrationUncertaintyLimit = calibrationUncertaintyLimit;
  project.markerPaths = markerPathOptions;

  const int cameraCount = cameraSets.combined.cameraCount();
  for (int i = 0; i < cameraCount; ++i) {
    // The combined cameras are numbered from 0 here.
    if (!cameraSets.combined.isCameraValid(i)) continue;
    const VtDArray<VtCoordSystem>* transforms = cameraSets.combined.cameraTransforms(i);
    const int frames = cameraSets.combined.calibrationFrameCount(i);
    // Frames are numbered from 1 while the array starts at 0, hence j - 1. Both limits are needed:
    // with a frame count of 5 and 3 stored transforms the loop stops after 3. A camera without an
    // array is skipped by the null test.
    for (int j = 1; transforms && j <= frames && j <= transforms->count(); ++j) {
      const VtCoordSystem& transform = (*transforms)[j - 1];
      if (isIdentity(transform)) continue;
      VtTrace() << "Adding frame transform for frame " << j << " to the project.\n";
      project.addCameraFrameTransform(i, coordSystemToFrameTransform(j, transform));
    }
  }

  project.graphicModelPath = graphicModelPath;
  project.graphicScalingPath = graphicScalingPath;
  // A document that cannot be written as text is left out; its messages stay.
  auto source = [withDocuments](const auto& holder, FileSource& out) {
    // A failed toFileSource may have filled part of out, so out is reset to an empty source
    // instead of keeping half a document.
    if (withDocuments && !holder.toFileSource(out)) out = FileSource();
  };
  source(problemSetup.probDef, project.problemDefinition);
  source(problemSetup.bodyDef, project.bodyDefinition);
  source(problemSetup.limits, project.limits);
  source(problemSetup.searchParams, project.searchParameters);
  source(motion, project.motion);

  for (const CameraSet* set : cameraSets.sets) {
    PendravineProject::CameraSet d;
    // Just the fields belonging to the set's kind are filled; the others keep their defaults, so
    // the kind can be told from which of them are present.
    switch (set->kind) {
      case kCameraSetRawData:
        d.imageDir = set->imageDir;
        break;
      case kCameraSetTake:
        d.take = set->takePath;
        break;
      case kCameraSetMovie:
        d.movie = set->moviePath;
        break;
      case kCameraSetImageSequence:
        // Directory and pattern are joined into one path: "shots" and "a.png" give "shots/a.png".
        d.imagePattern = set->imageDir + VtStr("/") + set->imagePattern;
        d.imageStart = set->imageStart;
        d.imageEnd = set->imageEnd;
        break;
      default:
        break;
    }
    source(set->rawData, d.rawData);
    source(set->globIds, d.globIds);
    source(set->calibration, d.calibration);
    d.syncPointFrames = set->syncPointFrames;
    // startTime is a float, so writing it directly would turn a given 0.1 into 0.10000000149.
    // While the given double still rounds to startTime, the given one is written. Once startTime
    // has been changed by other means the two differ, and startTime itself is written.
    d.startTime = float(set->startTimeGiven) == set->startTime ? set->startTimeGiven : double(set->startTime);
    d.frameRate = set->frameRate;
    // Compared by pointer, so at most one set is marked, and none when there is no master.
    d.isMaster = set == cameraSets.master;
    d.deinterlace = set->deinterlace;
    d.fieldDominance = set->fieldDominance;
    d.yScale = set->yScale;
    d.imageFrameOffset = set->imageFrameOffset;
    d.gamma = set->gamma;
    d.linearize = set->linearize;
    d.placementOffset[0] = set->placementOffset[0];
    d.placementOffset[1] = set->placementOffset[1];
    d.imageRotation = set->imageRotation;
    _projectAnimations(set->anims, d.animations);
    // placement holds six numbers: the first three are the translation, the last three the
    // rotation.
    d.translation = VtPoint(set->placement[0], set->placement[1], set->placement[2]);
    d.rotation = VtPoint(set->placement[3], set->placement[4], set->placement[5]);
    d.markers = set->markers;
    d.colorData = set->colorData;
    d.imageTrackers = set->imageTrackers;
    // The array has to be sized before its elements are assigned. Of the camera parameters,
    // filmBackHeight is the one carried over here.
    d.cameraParams.setCount(set->cameraParams.count());
    for (int i = 0; i < set->cameraParams.count(); ++i)
      d.cameraParams[i].filmBackHeight = set->cameraParams[i].filmBackHeight;
    // Sets are appended in the order of cameraSets.sets, the same order in which cameras are
    // numbered across sets.
    project.cameraSets.push_back(d);
  }
  _projectAnimations(secondaryAnims, project.animations);
  // Comes last, when every camera set already has its entry in project.
  if (withDocuments) _keepUnloadedReferences(project);
}

// True only for the file that was last opened or saved here. With no remembered file, or when
// saving under another name, there is nothing to compare and the answer is false. Both paths are
// made absolute, so a relative spelling of the same file still matches.
bool MainWindow::Impl::projectChangedElsewhere(const VtStr& path) const {
  if (projectFileSeen.isNull() || VtAbsolutePath(path) != projectFileSeen) return false;
  return VtIdentifyFile(path) != projectFileIdentity;
}

// A null path forgets the file, which makes projectChangedElsewhere answer false until another one
// is remembered.
void MainWindow::Impl::_rememberProjectFile(const VtStr& path, const VtFileIdentity& identity) {
  projectFileSeen = path.isNull() ? VtStr() : VtAbsolutePath(path);
  projectFileIdentity = identity;
}

bool MainWindow::Impl::saveProject(const VtStr& path) {
  // Another program's save would be lost without a word, and this model's
  // title would still say saved.
  if (!overwriteChangedProject && projectChangedElsewhere(path)) {
    VtReportError("%s was changed by another program since it was opened.", VtBaseName(path).chars());
    return false;
  }
  PendravineProject project;
  _fillProject(project);
  if (!project.writeFile(path)) return false;
  // The identity is read again after writing. With the old one kept, the next save would take this
  // save for another program's change and refuse. A failed write returns earlier and leaves the
  // remembered identity as it was.
  _rememberProjectFile(path, VtIdentifyFile(path));
  return true;
}
