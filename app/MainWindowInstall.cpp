// Installing camera sets from a project's descriptions, the sets made
// directly by the imports, and the choice of the master camera set.
#include <cstdio>
#include <sstream>
#include <string>

#include "app/MainWindow.h"
#include "setup/CameraSets.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtTrace.h"
#include "windows/CamerasWindow.h"

CameraSet* MainWindow::Impl::_installCameraSet(const PendravineProject::CameraSet& d) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  const int before = cameraSets.sets.count();
  bool created = false;
  switch (cameraSetKindOf(d)) {
    case kCameraSetTake:
      created = importTake(d.take, d.deinterlace);
      break;
    case kCameraSetMovie:
      created = _addMovieCameraSet(d.movie, d.deinterlace);
      break;
    case kCameraSetImageSequence:
      fputs("Importing image set\n", stderr);
      // A pattern without files keeps its set in its place, so that later
      // sets keep their camera numbers and the set saves back as it was
      // read; the reason stays as a warning.
      _importImageSet(d.imagePattern, d.imageStart, d.imageEnd, d.deinterlace);
      fputs("Done importing image set\n", stderr);
      created = cameraSets.sets.count() > before;
      break;
    case kCameraSetBlank:
      _addBlankCameraSet();
      created = true;
      break;
    default:
      created = !reportPendingError() && _addRawDataCameraSet(d.rawData.path, d.rawData.contents, d.imageDir);
      break;
  }
  CameraSet* set = cameraSets.sets.count() > before ? cameraSets.sets.last() : nullptr;
  // Nothing half-built is left behind: the project install is all or
  // nothing, and an import gets no partial set.
  auto fail = [this, set]() -> CameraSet* {
    if (set) _removeCameraSet(set);
    return nullptr;
  };
  if (!created || !set || VtErrorAddedSince(mark)) return fail();

  set->fieldDominance = d.fieldDominance;
  set->syncPointFrames = d.syncPointFrames;
  set->startTime = float(d.startTime);
  set->startTimeGiven = d.startTime;
  set->frameRate = d.frameRate;
  set->yScale = d.yScale;
  set->imageFrameOffset = d.imageFrameOffset;
  set->gamma = d.gamma;
  set->linearize = d.linearize;
  set->placementOffset[0] = d.placementOffset[0];
  set->placementOffset[1] = d.placementOffset[1];
  set->imageRotation = d.imageRotation;

  if (set->kind != kCameraSetRawData && !set->rawData.load(d.rawData)) return fail();

  const VtExceptionHandler::Entry* beforeIds = VtGlobalExceptionHandler().newestEntry();
  if (!set->globIds.load(d.globIds, *set->rawData.data)) {
    // Only what this load added is downgraded, all of it: a missing file
    // leaves more than one error.
    VtDowngradeErrorsSince(beforeIds);
    VtReportWarning("Could not read glob ids for camera set %s\n", set->name.chars());
  }
  _indexGlobIdsByRawData(set);

  if (!d.calibration.contents.isNull() || !d.calibration.path.isNull()) {
    const VtExceptionHandler::Entry* beforeCalibration = VtGlobalExceptionHandler().newestEntry();
    if (!set->calibration.load(d.calibration)) {
      VtDowngradeErrorsSince(beforeCalibration);
      set->calibrationUnread = !d.calibration.contents.isNull();
    }
    set->rebuildCameraTransforms();
  }

  _addProjectAnimations(set->anims, d.animations);

  setCameraSetTranslationRotation(cameraSets, *set, d.translation, d.rotation);
  set->markers = d.markers;
  set->colorData = d.colorData;
  set->imageTrackers = d.imageTrackers;
  set->cameraParams.resize(d.cameraParams.count());
  for (int i = 0; i < d.cameraParams.count(); ++i) {
    set->cameraParams[i] = CameraExtInfo();
    set->cameraParams[i].filmBackHeight = d.cameraParams[i].filmBackHeight;
  }
  if (d.isMaster && !cameraSets.master) _setMasterCameraSet(set);
  addCameraSetToCamerasWindow(set);
  return set;
}

bool MainWindow::Impl::_addRawDataCameraSet(const VtStr& path, const VtStr& text, const VtStr& imageDir) {
  VhRawData* raw = new VhRawData;
  if (text.isNull()) {
    raw->readFile(path);
  } else {
    std::istringstream in(std::string(text.chars(), size_t(text.length())));
    raw->read(in);
  }
  if (reportPendingError()) {
    delete raw;
    return false;
  }
  CameraSet* set = _createCameraSet(kCameraSetRawData, VtBaseName(path));
  _setRawData(set, raw, text, path);
  if (!imageDir.isNull()) {
    set->imageDir = imageDir;
    set->imagePattern = "#.jpeg";
  }
  _buildImageList(set);
  set->currentFrame = set->rawData.data->firstFrameId();
  return true;
}

void MainWindow::Impl::_setRawData(CameraSet* set, VhRawData* rawData, const VtStr& text, const VtStr& path) {
  delete set->rawData.data;
  set->rawData.data = rawData;
  if (text.isNull())
    set->rawData.markSaved();
  else
    set->rawData.dropSnapshot();
  set->rawData.path = path;
}

bool MainWindow::Impl::_addMovieCameraSet(const VtStr& path, bool deinterlace) {
  CameraSet* set = _createCameraSet(kCameraSetMovie, VtBaseName(path));
  set->deinterlace = deinterlace;
  openMovie(set, path);
  set->moviePath = path;
  set->currentFrame = cameraSetFrameRange(set).first;
  return true;
}

void MainWindow::Impl::_indexGlobIdsByRawData(CameraSet* set) {
  GlobIdData* ids = set->globIds.data;
  const VhRawData* raw = set->rawData.data;
  if (!ids || !raw || ids->count() > 0 || raw->frameCount == 0) return;
  ids->validate(*raw);
}

void MainWindow::Impl::_selectCameraSet(CameraSet* set) {
  if (!set) return;
  // The cameras window reports the choice back through its client; without
  // a window the choice is made here.
  if (CamerasWindow* window = camerasWindow())
    window->selectCameraSet(set);
  else
    _selectCameraSetAndCamera(set, set->currentCamera >= 0 ? set->currentCamera : 0);
  if (!cameraSets.master) _makeMasterCameraSet();
}

void MainWindow::Impl::_makeMasterCameraSet() {
  const bool isMaster = _currentCameraSetIsMaster();
  VtTracef("_makeMasterCameraSet: _currentCameraSetIsMaster(): %d\n", isMaster ? 1 : 0);
  if (isMaster || !cameraSets.current) return;
  remapMotionToMasterCameraSet(cameraSets.current);
  _setMasterCameraSet(cameraSets.current);
  masterCameraSetChanged();
  Transaction t;
  postUpdateSceneCurrentFrame(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
}
