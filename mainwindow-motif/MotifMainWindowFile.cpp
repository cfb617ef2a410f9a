// The File menu's project, calibration, animation and motion commands. Each
// command asks for a path and hands it to an operation that takes the path,
// so the operations can be driven without the dialogs. A refused file
// changes nothing of the working model.
#include "capture/VhCalibrationData.h"
#include "animation/VagAnim.h"
#include "animation/VagGraphicModel.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "motion/VaAnimData.h"
#include "road/CameraCalibrationSteps.h"
#include "road/RoadSteps.h"
#include "animation/VagAnimFromDescription.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "widgets/VwExceptionDialog.h"
#include "widgets/VwMessageBox.h"
#include "windows/Transaction.h"
#include "windows/motif/SelectFile.h"

namespace {

// The dialog opens in the folder with the file selected. A folder that is
// missing would have the dialog ask at once whether to create it: the
// dialog's own default folder serves instead.
void placeInFolder(VwFSDialog& dialog, const VtStr& folder, const VtStr& file) {
  dialog.setDirectory(folder, false);
  if (VtIsDirectory(folder.chars())) dialog.selectPath(VtJoinPath(folder, file), false);
}

}  // namespace

Widget MotifMainWindow::Impl::_view2DWidget() {
  Widget view = glView.widget();
  return view ? view : mainForm;
}

// ---- The questions of New and Open Motion ----

bool MotifMainWindow::Impl::confirmClearProject() {
  return VwAskQuestionDefaultLast(mainForm, "Clear current project?", "Clear", "Cancel") == 1;
}

bool MotifMainWindow::Impl::confirmMotionVariableCount(int motionCount, int setupCount) {
  VtStr text;
  text.format(
      "The motion is not compatible with the problem setup.  The motion has %d variables, but the "
      "  problem setup has %d variables.",
      motionCount, setupCount);
  const char* convert = setupCount < motionCount ? "Remove Variables" : "Add Variables";
  return VwAskQuestionDefaultLast(mainForm, text.chars(), convert, "Cancel") == 1;
}

// ---- Projects ----

void MotifMainWindow::Impl::newProjectCommand() {
  newProject();
  _dropCalibrationResult();
}

void MotifMainWindow::Impl::_prepareProjectDialog() {
  if (!openProjectDlg.isUncreated()) return;
  openProjectDlg.create(mainForm, "openProjectDlg");
  const VtStr folder = _dialogStartFolder(VtSetupProjectDir());
  openProjectDlg.setDirectory(folder, false);
  openProjectDlg.setFileName("*.pvp");
  openProjectDlg.selectPath(folder, false);
}

void MotifMainWindow::Impl::openProjectCommand() {
  if (!mayDropProject("closing it")) return;
  _prepareProjectDialog();
  const VtStr path = SelectFile(openProjectDlg, projectPath, "Open Project", SelectFileOpen);
  if (path.isNull()) return;
  openProjectFile(path);
}

bool MotifMainWindow::Impl::openProjectFile(const VtStr& path) {
  if (!openProject(path.chars())) return false;
  _dropCalibrationResult();
  {
    Transaction t;
    postRedraw2DView(t);
    postRedraw3DView(t);
    postSetupWindowUpdate(t);
  }
  markerDialog.rebuildIfShown();
  return true;
}

void MotifMainWindow::Impl::saveProjectAsCommand() { _saveProjectAsking(); }

bool MotifMainWindow::Impl::_saveProjectAsking() {
  _prepareProjectDialog();
  const VtStr path = SelectFile(openProjectDlg, projectPath, "Save Project", SelectFileSave);
  if (path.isNull()) return false;
  return saveProjectAs(path);
}

bool MotifMainWindow::Impl::saveProjectAs(const VtStr& path) {
  // Another window or program saved this project since this window read or
  // saved it: its work would go without a word. Cancel, the default, keeps
  // both the file and this window's changes.
  const bool changed = projectChangedElsewhere(path);
  if (changed) {
    const VtStr question =
        VtBaseName(path) + " was changed by another program since it was opened. Overwrite it?";
    if (VwAskQuestionDefaultLast(mainForm, question.chars(), "Overwrite", "Cancel") != 1) return false;
  }
  overwriteChangedProject = changed;
  const bool saved = road::saveProject(*this, path);
  overwriteChangedProject = false;
  if (!saved) {
    // A failed save must not look like success: its reasons are shown now.
    reportPendingError();
    return false;
  }
  return true;
}

// ---- Calibration ----

void MotifMainWindow::Impl::openCalibrationCommand() {
  if (cameraSets.combined.cameraCount() == 0) {
    showError("There are no camera sets.");
    return;
  }
  if (calFileSelectionDialog.isUncreated()) {
    calFileSelectionDialog.create(mainForm, "calFileSelectionDialog");
    // The data folder when there is one, else the project's.
    placeInFolder(calFileSelectionDialog, _dialogStartFolder(VtCalibDir()), "pendravine.cal");
    calFileSelectionDialog.setTitle("Calibration Selection");
  }
  const VtStr path = SelectFile(calFileSelectionDialog, calibrationPath, "Open Calibration", SelectFileOpen);
  if (path.isNull()) return;
  openCalibrationFile(path);
}

bool MotifMainWindow::Impl::openCalibrationFile(const VtStr& path) {
  // Either layout, and only one that fits the camera sets.
  VhCalibrationData data;
  std::vector<std::string> notes;
  const bool loaded = road::readFittingCalibration(*this, path, data, notes) &&
                      cameraSets.combined.distributeCalibration(data);
  const bool failed = VwReportPendingError(_view2DWidget()) || !loaded;
  if (failed) return false;
  calibrationPath = path;
  _calibrationInstalled();
  return true;
}

void MotifMainWindow::Impl::_calibrationInstalled() {
  // Show > Cameras computes the axis paths again from the new calibration.
  cameraAxisPaths3.clear();
  cameraAxisPaths1.clear();
  cameraAxisPaths2.clear();
  _updateMeasuredPositions();
  Transaction t;
  postUpdatePredictedPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
}

// ---- Animation ----

void MotifMainWindow::Impl::openAnimationCommand() {
  if (cameraSets.combined.merged.isEmpty()) {
    showError("No calibration has been opened.");
    return;
  }
  if (animFileSelectionDialog.isUncreated()) {
    animFileSelectionDialog.create(mainForm, "animFileSelectionDialog");
    animFileSelectionDialog.setTitle("Animation Selection");
    placeInFolder(animFileSelectionDialog, VtAnimDir(), "pendravine.anm");
  }
  VtStr path;
  for (;;) {
    if (animFileSelectionDialog.runModal() != VwDialogOk) {
      animFileSelectionDialog.hide();
      return;
    }
    path = animFileSelectionDialog.selectedPath();
    VtGlobalExceptionHandler().clear();
    if (VtCheckReadable(path, VtGlobalExceptionHandler())) break;
    VwReportPendingError(animFileSelectionDialog.dialogWidget());
  }
  animFileSelectionDialog.hide();
  openAnimationFile(path);
}

bool MotifMainWindow::Impl::openAnimationFile(const VtStr& path) {
  _openAnimation(path);
  if (VwReportPendingError(_view2DWidget())) return false;
  Transaction t;
  postRedraw2DView(t);
  postRedraw3DView(t);
  postSetupWindowUpdate(t);
  return true;
}

void MotifMainWindow::Impl::_openAnimation(const VtStr& path) {
  VaAnimData description;
  description.readFile(path);
  if (VtGlobalExceptionHandler().hasError()) return;
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VagAnim* anim = VagNewAnimFromDescription(description, false);
  if (!anim) return;
  if (VtErrorAddedSince(mark)) {
    VagClearAnim(*anim);
    delete anim;
    return;
  }
  _setGraphicModel(anim, description.motionFile().path);
}

// ---- Motion ----

void MotifMainWindow::Impl::_prepareMotionDialog() {
  if (!motionFileDialog.isUncreated()) return;
  motionFileDialog.create(mainForm, "motionFileDialog");
  motionFileDialog.setFileName("*.vmo");
  motionFileDialog.setDirectory(VtMotionDir(), false);
}

void MotifMainWindow::Impl::openMotionCommand() {
  const VagAnim* anim = modelAnims.anims[0];
  if (!anim || !anim->graphicModel()) {
    showError("No model has been loaded.");
    return;
  }
  if (!anim->mapping()) {
    showError("There is no graphic mapping in the animation.");
    return;
  }
  _prepareMotionDialog();
  const VtStr path = SelectFile(motionFileDialog, motion.path, "Open Motion", SelectFileOpen);
  if (path.isNull()) return;
  openMotionFile(path);
}

bool MotifMainWindow::Impl::openMotionFile(const VtStr& path) {
  FileObj<VaMotion> loaded;
  FileSource source;
  source.path = path;
  VtGlobalExceptionHandler().clear();
  if (!loaded.load(source)) {
    reportPendingError();
    return false;
  }
  // Refused conversion: the loaded holder goes, the old motion stays.
  if (!_setMotion(loaded)) return false;
  rawPathValid = false;
  threeDPathsValid = false;
  Transaction t;
  postUpdatePredictedPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
  return true;
}

void MotifMainWindow::Impl::saveMotionAsCommand() {
  if (motion.data->frameCount() == 0) {
    showError("No motion has been created or loaded.");
    return;
  }
  _prepareMotionDialog();
  const VtStr path = SelectFile(motionFileDialog, motion.path, "Save Motion", SelectFileSave);
  if (path.isNull()) return;
  saveMotionFile(path);
}

bool MotifMainWindow::Impl::saveMotionFile(const VtStr& path) {
  VtGlobalExceptionHandler().clear();
  if (!motion.data->writeFile(path, VtGlobalExceptionHandler())) {
    // The holder keeps its old path and state: a project saved next must
    // not name a file that was never written.
    reportPendingError();
    return false;
  }
  motion.markSaved();
  motion.path = path;
  return true;
}
