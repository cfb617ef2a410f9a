// File > Export Calibration... and File > Export Capture Project...: the
// working model handed to the capture tools. Every document goes through
// its own writer; the ".prj" that names them is written last, so a folder
// left by a failed export has no project file pointing into it.
#include <cstring>
#include <iostream>

#include "capture/VhProject.h"
#include "capture/VhRawData.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "media/VgImageFile.h"
#include "setup/GlobIdData.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "widgets/VwMessageBox.h"
#include "windows/motif/SelectFile.h"

// Writes the working model out, either as a calibration file alone or as a project file with a
// folder of documents beside it. Each command first checks that there is something to export, then
// gets a path from a file dialog created on first use, and passes it to the function that writes.
// A project export gathers the raw frames and ids in memory before it creates the folder, then
// writes the documents one by one, each path being kept for the project file. Failures collect in
// the global error list, which reportPendingError shows.
typedef MotifMainWindow::Impl MW;

namespace {

// The file name of the open project without its extension; null without one.
VtStr projectBaseName(const VtStr& projectPath) {
  // For "/work/take1.ext" this is "take1". The commands use a null result to tell that there is no
  // name to propose.
  if (projectPath.isNull()) return VtStr();
  VtStr dir, base, ext;
  VtSplitPath(projectPath, &dir, &base, &ext);
  return base;
}

// An unchanged document is referenced at its own file; a changed one is
// written to the path. False (the path emptied) when the write failed.
template <class T, class Write>
bool saveDocumentForExport(const FileObj<T>& holder, VtStr& path, Write write) {
  // The path is replaced by the document's own, so the project file may name a file outside the
  // export folder.
  if (holder.isUnchangedSinceSaved()) {
    path = holder.path;
    return true;
  }
  std::cerr << "Saving " << path.chars() << "\n";
  // Remembers the newest error before the write, so that only errors added by this write count as
  // its failure.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  // Both are needed: a writer that returns true but reported an error has failed too.
  if (write(*holder.data, path) && !VtErrorAddedSince(mark)) return true;
  path = VtStr();
  return false;
}

}  // namespace

bool MW::anyCameraSetPlaced() const {
  for (const CameraSet* set : cameraSets.sets)
    for (float v : set->placement)
      if (!(v == 0.0f)) return true;
  return false;
}

bool MW::_projectHasCalibration() const { return !cameraSets.combined.merged.isEmpty(); }

bool MW::_allCamerasCalibrated() const {
  const CombinedCameras& combined = cameraSets.combined;
  // True when there are no cameras at all, so callers have to check for that themselves.
  for (int n = 0; n < combined.cameraCount(); ++n)
    if (!combined.isCameraValid(n)) return false;
  return true;
}

// ---- Calibration ----

void MW::exportCalibrationCommand() {
  if (!_projectHasCalibration()) {
    showError("The current project has no calibration.");
    return;
  }
  // The data folder when there is one, else the project's; once used, the
  // folder the user went to. A missing folder would be offered for creation.
  const bool fresh = exportCalibrationFileDialog.isUncreated();
  const VtStr folder = fresh || exportCalibrationFileDialog.directory().isNull()
                           ? _dialogStartFolder(VtCalibDir())
                           : exportCalibrationFileDialog.directory();
  // The pattern and folder are set only at creation; afterwards the dialog keeps the folder the
  // user chose.
  if (fresh) {
    exportCalibrationFileDialog.create(mainForm, "exportCalibrationFileDialog");
    exportCalibrationFileDialog.setFileName("*.cal");
    exportCalibrationFileDialog.setDirectory(folder, false);
  }
  const VtStr base = projectBaseName(projectPath);
  // With a project "take1" the proposal is take1.cal in the folder, without one just the folder.
  const VtStr proposed = base.isNull() ? folder : VtJoinPath(folder, base + ".cal");
  const VtStr path = SelectFile(exportCalibrationFileDialog, proposed, "Export Calibration", SelectFileSave);
  if (path.isNull()) return;
  writeCalibration(path);
  reportPendingError();
}

// ---- Capture project ----

void MW::exportCaptureProjectCommand() {
  if (cameraSets.combined.cameraCount() == 0) {
    showError("No camera sets have been loaded.");
    return;
  }
  // Asked only when some cameras are calibrated and others are not. A project without any
  // calibration goes on without a question, and its calibration entry stays empty.
  if (_projectHasCalibration() && !_allCamerasCalibrated() &&
      VwAskChoice(mainForm, "Some cameras have no calibration.", "Export Anyway", "Cancel", 50) == 0)
    return;
  if (exportProjectDialog.isUncreated()) {
    exportProjectDialog.create(mainForm, "exportProjectFileDialog");
    exportProjectDialog.setFileName("*.prj");
    resetExportProjectDirectory();
  }
  VtStr folder = exportProjectDialog.directory();
  if (folder.isNull()) folder = VtCaptureDir();
  const VtStr base = projectBaseName(projectPath);
  const VtStr proposed = base.isNull() ? VtStr() : VtJoinPath(folder, base + ".prj");
  const VtStr path = SelectFile(exportProjectDialog, proposed, "Export Capture Project", SelectFileSave);
  if (path.isNull()) return;
  exportCaptureProject(path);
}

bool MW::exportCaptureProject(const VtStr& path) {
  // Errors left by earlier commands would otherwise be shown as this export's.
  VtGlobalExceptionHandler().clear();
  VtStr dir, base, ext;
  VtSplitPath(path, &dir, &base, &ext);
  if (ext.isNull() || !(ext == "prj")) {
    showError("Capture projects must have .prj extension.");
    return false;
  }
  // "/out/take1.prj" gives the folder /out/take1 and the stem /out/take1/take1, so the raw data
  // goes to /out/take1/take1.raw. The project file itself stays beside the folder.
  const VtStr folder = VtJoinPath(dir.isNull() ? VtStr(".") : dir, base);
  const VtStr stem = VtJoinPath(folder, base);

  // The combined frames of every camera over the master's range.
  const int cameras = cameraSets.combined.cameraCount();
  // An empty range: without a master set the loop below does not run, and raw data and ids are
  // written without frames.
  int first = 1, last = 0;
  if (cameraSets.master) {
    const FrameRange range = cameraSetFrameRange(cameraSets.master);
    first = range.first;
    last = range.second;
  }
  VhRawData raw;
  raw.cameraCount = cameras;
  GlobIdData ids(last > 0 ? last : 0, cameras);
  {
    // Declared outside the loop, as each frame is built into the same two objects.
    VhRDFrame frame;
    VtDArray<GIDCamera*> frameIds;
    for (int f = first; f <= last; ++f) {
      _buildCombinedFrame(frame, frameIds, cameraSets.sets, f, f);
      raw.addFrame(frame);
      // Ids are stored under camera numbers counted from 1. Cameras without ids on a frame get no
      // entry.
      for (int c = 0; c < frameIds.count(); ++c)
        if (frameIds[c] && !frameIds[c]->isEmpty()) ids.addFrameCam(f, c + 1, *frameIds[c]);
    }
    // The id objects belong to this function. They are freed once, after the last frame, because
    // every pass hands the same array on to the next.
    for (GIDCamera* c : frameIds) delete c;
  }

  if (!VtMakeDirectories(folder)) {
    showError(VtStr("Could not create directory ") + folder + ".");
    return false;
  }
  // Stops at the first document that fails, with its reasons shown.
  auto fail = [this]() {
    reportPendingError();
    return false;
  };
  VhProject project;

  const VtStr rawPath = stem + ".raw";
  std::cerr << rawPath.chars() << "...";
  const bool rawWritten = raw.writeFile(rawPath);
  // Ends the trace line before the result is looked at, so a failure's messages start on a new
  // line.
  std::cerr << "\n";
  if (!rawWritten) return fail();
  const VtStr gidPath = stem + ".gid";
  std::cerr << gidPath.chars() << "...";
  const bool idsWritten = ids.writeFile(gidPath);
  std::cerr << "\n";
  if (!idsWritten) return fail();

  VtStr motionPath = stem + ".vmo";
  if (!motion.saveForExport(motionPath)) return fail();
  VtStr problemPath = stem + ".pdf";
  if (!saveDocumentForExport(problemSetup.probDef, problemPath,
                             [](const VhProbDefData& d, const VtStr& p) { return d.writeFile(p.chars()); }))
    return fail();
  VtStr limitsPath = stem + ".lmt";
  if (!saveDocumentForExport(problemSetup.limits, limitsPath,
                             [](const VhLimitData& d, const VtStr& p) { return d.writeFile(p.chars()); }))
    return fail();
  // The body definition's writer needs the problem definition too, and gets the one in memory,
  // whether or not it was just written.
  const VhProbDefData& problem = *problemSetup.probDef.data;
  VtStr bodyPath = stem + ".bdf";
  if (!saveDocumentForExport(
          problemSetup.bodyDef, bodyPath,
          [&problem](const VhBodyDefData& d, const VtStr& p) { return d.writeFile(p.chars(), problem); }))
    return fail();

  VtStr calibrationFile;
  if (_projectHasCalibration()) {
    // The calibration's own file is named only if no set has been placed; a placement, or a
    // calibration without a file, calls for a new one. Without a calibration the entry stays null.
    if (anyCameraSetPlaced() || calibrationPath.isNull()) {
      calibrationFile = stem + ".cal";
      std::cerr << calibrationFile.chars() << "\n";
      if (!writeCalibration(calibrationFile)) return fail();
    } else {
      calibrationFile = calibrationPath;
    }
  }

  const VtStr imagesDir = VtJoinPath(folder, "images");
  VtStr imagesEntry;
  // Images are not essential: if their folder cannot be made, the reason is shown and the export
  // goes on with an empty images entry.
  if (VtMakeDirectories(imagesDir)) {
    imagesEntry = imagesDir;
    _writeExportImages(imagesDir);
  } else {
    VtReportError("Could not create directory %s.", imagesDir.chars());
    reportPendingError();
  }

  project.setRawDataFile(rawPath);
  project.setGlobIdFile(gidPath);
  project.setProblemDefFile(problemPath);
  project.setBodyDefFile(bodyPath);
  project.setLimitsFile(limitsPath);
  project.setSearchParamsFile(problemSetup.searchParams.path);
  project.setCalibrationFile(calibrationFile);
  VtStr model = graphicModelPath;
  // The project names the model without its compression suffix: "a.obj.gz" becomes "a.obj". Each
  // suffix is tried once in this order, so "a.Z.gz" loses both but "a.gz.Z" only the last. A name
  // that is nothing but the suffix is kept.
  for (const char* suffix : {".gz", ".Z"}) {
    const int n = int(strlen(suffix));
    if (model.length() > n && strcmp(model.chars() + model.length() - n, suffix) == 0)
      model = VtStr(model.chars(), model.length() - n);
  }
  project.setGraphicsModelFile(model);
  project.setGraphicScalingFile(graphicScalingPath);
  project.setMotionFile(motionPath);
  project.setImagesDir(imagesEntry);

  std::cerr << path.chars() << "\n";
  project.setFileName(path);
  const bool written = project.writeFile(path.chars());
  // Called on success too, as errors may have been added since the last report without ending the
  // export.
  reportPendingError();
  return written;
}

void MW::_writeExportImages(const VtStr& imagesDir) {
  // The loop changes the current camera to reach each image, so the selection is remembered here
  // and restored at the end.
  CameraSet* rememberedSet = cameraSets.current;
  const int rememberedCamera = rememberedSet ? rememberedSet->currentCamera : 0;
  const int cameras = cameraSets.combined.cameraCount();
  for (int j = 1; j <= cameras; ++j) {
    int s = -1, c = -1;
    // j is the camera's number over all sets, from 1; the split takes it from 0 and gives the set
    // and the camera within it.
    if (!cameraSets.combined.splitCameraNumber(j - 1, s, c)) continue;
    CameraSet* set = cameraSets.sets[s];
    _selectCameraSetAndCamera(set, c);
    // Tested after the selection, because the image belongs to the set and not to the single
    // camera. A set without one adds no file.
    if (!set->image) continue;
    VtStr name;
    // Frame id first, then the camera number: frame 12 of camera 3 becomes "12.3.jpeg". The number
    // runs over all sets, so cameras of different sets cannot share a name.
    name.format("%d.%d.jpeg", _currentFrameId(), j);
    const VtStr file = VtJoinPath(imagesDir, name);
    std::cerr << "Saving image to " << file.chars() << "\n";
    VgWriteImage(file, set->imageBufferWidth, set->imageBufferHeight, 100, set->image, VG_IMAGE_JPEG);
  }
  if (rememberedSet) _selectCameraSetAndCamera(rememberedSet, rememberedCamera);
}
