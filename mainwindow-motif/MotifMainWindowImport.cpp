// The File menu's imports: each adds one camera set (Import Camera Sets
// one or more) and makes it current. A source that cannot be read is shown
// and leaves the camera sets as they were.
#include "capture/VhProject.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "setup/PendravineProject.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "widgets/VwExceptionDialog.h"
#include "windows/Transaction.h"
#include "windows/motif/SelectFile.h"

typedef MotifMainWindow::Impl MW;

namespace {

void prepareFileDialog(VwFSDialog& dialog, Widget parent, const char* name, const VtStr& folder,
                       const char* pattern, const VtStr& selection) {
  if (!dialog.isUncreated()) return;
  dialog.create(parent, name);
  dialog.setDirectory(folder, false);
  dialog.setFileName(pattern);
  // A missing folder would have the dialog ask at once to create it.
  if (VtIsDirectory(folder.chars())) dialog.selectPath(selection, false);
}

// A path that names a camera set is refused at its entry when the project's
// file could not hold it, with the words the save would use, so that no
// project holds a set its save then refuses.
bool cameraSetPathTaken(MW& w, const VtStr& path) {
  VtGlobalExceptionHandler().clear();
  if (projectCanTakePath(path)) return true;
  w.showError(VtGlobalExceptionHandler().newestEntry()->message());
  VtGlobalExceptionHandler().clear();
  return false;
}

}  // namespace

void MW::_showImportedCameraSet(CameraSet* set) {
  addCameraSetToCamerasWindow(set);
  _selectCameraSet(set);
}

// ---- Capture projects ----

void MW::importCaptureProjectCommand() {
  prepareFileDialog(importCaptureProjectDlg, mainForm, "importCaptureProjectDlg", VtCaptureDir(), "*.prj",
                    VtCaptureDir());
  const VtStr path = SelectFile(importCaptureProjectDlg, VtStr(), "Import Capture Project", SelectFileOpen);
  if (path.isNull()) return;
  importCaptureProject(path);
}

bool MW::importCaptureProject(const VtStr& path) {
  VhProject project;
  VtGlobalExceptionHandler().clear();
  project.readFile(path);
  if (VwReportPendingError(mainForm)) return false;
  if (project.rawDataFile().isEmpty()) {
    showError("No Raw Data specified in the project.");
    return false;
  }
  if (!_addRawDataCameraSet(project.rawDataFile(), VtStr(), project.imagesDir())) return false;
  CameraSet* set = cameraSets.sets.last();

  if (project.globIdFile().isEmpty()) {
    // Made here, so the next project save carries them inline.
    _indexGlobIdsByRawData(set);
    set->globIds.dropSnapshot();
  } else {
    FileSource ids;
    ids.path = project.globIdFile();
    VtGlobalExceptionHandler().clear();
    const bool loaded = set->globIds.load(ids, *set->rawData.data);
    VwReportPendingError(mainForm);
    // Kept without glob ids: records of the raw data's frames, none set.
    if (!loaded) _indexGlobIdsByRawData(set);
  }

  if (!project.calibrationFile().isEmpty()) {
    FileSource calibration;
    calibration.path = project.calibrationFile();
    VtGlobalExceptionHandler().clear();
    if (set->calibration.load(calibration)) {
      set->rebuildCameraTransforms();
      cameraSets.combined.update();
    } else {
      VwReportPendingError(mainForm);
    }
  }
  _showImportedCameraSet(set);
  return true;
}

// ---- Movies, image sets and takes ----

void MW::importMovieCommand() {
  prepareFileDialog(importMovieDlg, mainForm, "importMovieDlg", VtFlipbookDir(), "*.mov", VtFlipbookDir());
  const VtStr path = SelectFile(importMovieDlg, VtStr(), "Import Movie", SelectFileOpen);
  if (path.isNull()) return;
  importMovie(path);
}

bool MW::importMovie(const VtStr& path) {
  if (!cameraSetPathTaken(*this, path)) return false;
  _addMovieCameraSet(path, false);
  CameraSet* set = cameraSets.sets.last();
  // A movie that will not open leaves a warning and keeps its set.
  if (VwReportPendingError(mainForm)) {
    _removeCameraSet(set);
    return false;
  }
  _showImportedCameraSet(set);
  return true;
}

void MW::importImageSetCommand() {
  if (importImagesDlg.isUncreated()) {
    importImagesDlg.okHook = [](VwLoadBkgImageDialog*, void* impl) {
      static_cast<MW*>(impl)->_importImagesFromDialog();
    };
    importImagesDlg.clientData = this;
    importImagesDlg.create(mainForm, "importImagesDlg");
  }
  importImagesDlg.show();
}

void MW::_importImagesFromDialog() {
  importImagesDlg.hide();
  VtStr path;
  int first = 1, last = 1;
  if (importImagesDlg.isSingleImage()) {
    path = importImagesDlg.filePath();
  } else {
    path = _imageSetPattern(importImagesDlg.directory(), importImagesDlg.fileTemplate());
    importImagesDlg.getStart(&first, 0, false);
    importImagesDlg.getEnd(&last, 0, false);
  }
  importImages(path, first, last);
}

VtStr MW::_imageSetPattern(const VtStr& directory, const VtStr& pattern) {
  VtStr dir = directory;
  if (!dir.isEmpty() && dir.chars()[dir.length() - 1] != '/') dir += "/";
  return dir + pattern;
}

bool MW::importImages(const VtStr& path, int first, int last) {
  if (!cameraSetPathTaken(*this, path)) return false;
  const int before = cameraSets.sets.count();
  const bool found = importImageSet(path, first, last, false);
  // The set is added even without matching files, as a project keeps it.
  if (cameraSets.sets.count() > before) _showImportedCameraSet(cameraSets.sets.last());
  return found;
}

void MW::importTakeCommand() {
  const VtStr folder = VtJoinPath(VtDataDir(), "takes") + "/";
  prepareFileDialog(takeFileDialog, mainForm, "takeFileDialog", folder, "*.tak", folder);
  const VtStr path = SelectFile(takeFileDialog, VtStr(), "Import Take", SelectFileOpen);
  if (path.isNull()) return;
  importTakeFile(path);
}

bool MW::importTakeFile(const VtStr& path) {
  if (!cameraSetPathTaken(*this, path)) return false;
  const bool added = importTake(path, false);
  reportPendingError();
  if (!added) return false;
  _showImportedCameraSet(cameraSets.sets.last());
  Transaction t;
  postRedraw2DView(t);
  return true;
}

// ---- Camera sets of another set-up project ----

void MW::importCameraSetsCommand() {
  if (importCameraSetsView.hasNoWidget())
    importCameraSetsView.create(importCameraSetsView, mainForm, "importCameraSetsDlg", VwArgList());
  importCameraSetsView.show();
}

bool MW::ImportCameraSetsModel::readProject(const VtStr& path) {
  // Read aside: the names listed and the sets imported never come apart.
  PendravineProject read;
  VtGlobalExceptionHandler().clear();
  if (!read.readFile(path) || VtGlobalExceptionHandler().hasError()) return false;
  project = read;
  return true;
}

VtDArray<VtStr> MW::ImportCameraSetsModel::cameraSetNames() { return ::cameraSetNames(project); }

VtStr MW::ImportCameraSetsModel::defaultDirectory() { return VtSetupProjectDir(); }

bool MW::ImportCameraSetsModel::importCameraSets(const VtArray<int>& positions) {
  if (positions.count() == 0) {
    impl->reportPendingError();
    return false;
  }
  VtDArray<CameraSet*> added;
  bool failed = false;
  for (int position : positions) {
    if (position < 0 || position >= int(project.cameraSets.size())) {
      VtReportError("There is no camera set %d in the project.", position + 1);
      failed = true;
      break;
    }
    CameraSet* set = impl->_installCameraSet(project.cameraSets[size_t(position)]);
    if (set) added.append(set);
    if (!set || VtGlobalExceptionHandler().hasError()) {
      failed = true;
      break;
    }
    // What the set's install downgraded to warnings.
    impl->reportPendingError();
  }
  if (failed) {
    // All or nothing: the sets of this import go again, so the project is
    // as it was before.
    for (int i = added.count() - 1; i >= 0; --i) impl->_removeCameraSet(added[i]);
    impl->reportPendingError();
    return false;
  }
  impl->_selectCameraSet(added[0]);
  impl->reportPendingError();
  return true;
}
