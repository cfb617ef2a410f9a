// File > Export Marker Paths (C3D)..., Export Marker Paths (TRC)..., Export
// Motion As > BVH..., ASF/AMC..., HTR..., and File > Import Animation...:
// the take handed to the rest of a motion-capture pipeline, and a reference
// animation brought in beside the solve.
#include <cstdlib>
#include <memory>

#include "animation/VagAnim.h"
#include "mainwindow/AnimationImport.h"
#include "mainwindow/export/TakeExports.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "windows/Transaction.h"
#include "windows/motif/SelectFile.h"

typedef MotifMainWindow::Impl MW;

VtStr MW::_dialogStartFolder(const VtStr& folder) const {
  if (!folder.isNull() && VtIsDirectory(folder.chars())) return folder;
  if (!projectPath.isNull()) {
    const VtStr own = VtDirName(projectPath);
    if (!own.isNull() && VtIsDirectory(own.chars())) return own;
  }
  const char* home = getenv("HOME");
  if (home && *home && VtIsDirectory(home)) return VtStr(home);
  return VtStr("/");
}

VtStr MW::_choosePipelineExportPath(VwFSDialog& dialog, const char* widgetName, const VtStr& folder,
                                    const char* extension, const char* title) {
  // A missing folder would have the dialog ask at once whether to create
  // it: the project's own folder serves instead, else the dialog's default.
  const VtStr start = _dialogStartFolder(folder);
  const bool startThere = !start.isNull() && VtIsDirectory(start.chars());
  if (dialog.isUncreated()) {
    dialog.create(mainForm, widgetName);
    if (startThere) dialog.setDirectory(start, false);
    dialog.setFileName(VtStr("*") + extension);
  }
  VtStr proposed;
  if (!projectPath.isNull() && startThere) {
    VtStr base;
    VtSplitPath(projectPath, nullptr, &base, nullptr);
    proposed = VtJoinPath(start, base + extension);
  }
  return SelectFile(dialog, proposed, title, SelectFileSave);
}

ExportProgress MW::_workDialogProgress(const char* title, const char* message) {
  showWorkDialog(title, message);
  auto shown = std::make_shared<int>(-1);
  return [this, shown](int done, int total) {
    // The bar moves by whole percents: redrawing it is dearer than a frame.
    const int percent = total > 0 ? int(int64_t(done) * 100 / total) : 100;
    if (percent != *shown) {
      *shown = percent;
      workDialog.setProgress(float(percent));
      dispatchPendingEvents();
    }
    return !stopRequested;
  };
}

bool MW::exportMarkerPathsAs(bool c3d, const VtStr& path) {
  VtGlobalExceptionHandler().clear();
  const char* title = c3d ? "Export Marker Paths (C3D)" : "Export Marker Paths (TRC)";
  const ExportProgress progress = _workDialogProgress(title, "Gathering the marker paths...");
  const bool written =
      c3d ? exportMarkerPathsC3D(*this, path, progress) : exportMarkerPathsTRC(*this, path, progress);
  workDialog.hide();
  reportPendingError();
  // The analysis frame was loaded again: the views show it.
  Transaction t;
  postRedraw2DView(t);
  postRedraw3DView(t);
  return written;
}

bool MW::exportMotionAs(MotionExportFormat format, const VtStr& path) {
  VtGlobalExceptionHandler().clear();
  const bool written = exportSolvedMotion(*this, format, path, ExportProgress());
  reportPendingError();
  return written;
}

void MW::exportMarkerPathsC3DCommand() {
  // Nothing to export is said before a file is chosen, or asked over.
  VtGlobalExceptionHandler().clear();
  if (!mayHaveMarkerPaths(*this)) {
    reportPendingError();
    return;
  }
  const VtStr path = _choosePipelineExportPath(exportC3DDialog, "exportC3DDlg", VtMarkerDir(), ".c3d",
                                               "Export Marker Paths (C3D)");
  if (!path.isNull()) exportMarkerPathsAs(true, path);
}

void MW::exportMarkerPathsTRCCommand() {
  VtGlobalExceptionHandler().clear();
  if (!mayHaveMarkerPaths(*this)) {
    reportPendingError();
    return;
  }
  const VtStr path = _choosePipelineExportPath(exportTRCDialog, "exportTRCDlg", VtMarkerDir(), ".trc",
                                               "Export Marker Paths (TRC)");
  if (!path.isNull()) exportMarkerPathsAs(false, path);
}

void MW::exportMotionAsBVHCommand() {
  const VtStr path = _choosePipelineExportPath(exportBVHDialog, "exportBVHDlg", VtMotionDir(), ".bvh",
                                               "Export Motion As BVH");
  if (!path.isNull()) exportMotionAs(MotionExportFormat::Bvh, path);
}

void MW::exportMotionAsASFCommand() {
  const VtStr path = _choosePipelineExportPath(exportASFDialog, "exportASFDlg", VtMotionDir(), ".asf",
                                               "Export Motion As ASF/AMC");
  if (!path.isNull()) exportMotionAs(MotionExportFormat::AsfAmc, path);
}

void MW::exportMotionAsHTRCommand() {
  const VtStr path = _choosePipelineExportPath(exportHTRDialog, "exportHTRDlg", VtMotionDir(), ".htr",
                                               "Export Motion As HTR");
  if (!path.isNull()) exportMotionAs(MotionExportFormat::Htr, path);
}

// ---- Import Animation ----

bool MW::importAnimationFile(const VtStr& path) {
  VtGlobalExceptionHandler().clear();
  VaAnimData description;
  if (!animationDescriptionForFile(path, description)) {
    reportPendingError();
    return false;
  }
  // One skeleton for many motions under other names, as motion libraries
  // ship them: the operator names it.
  if (animationNeedsSkeleton(description)) {
    description.asf.path = chooseSkeletonFor(description.amc.path);
    if (description.asf.path.isNull()) return false;
  }
  const int before = secondaryAnims.children.count();
  VtDArray<VaAnimData> descriptions;
  descriptions.append(description);
  // A failed load shows the reader's message and adds nothing.
  addSecondaryAnimations(secondaryAnims, descriptions);
  if (secondaryAnims.children.count() == before) return false;
  initSceneGraphics();
  secondaryAnimsDialog.refresh();
  Transaction t;
  postRedraw2DView(t);
  postRedraw3DView(t);
  return true;
}

VtStr MW::chooseSkeletonFor(const VtStr& amcPath) {
  if (importSkeletonDialog.isUncreated()) importSkeletonDialog.create(mainForm, "importSkeletonDlg");
  importSkeletonDialog.setDirectory(VtDirName(VtAbsolutePath(amcPath)), false);
  importSkeletonDialog.setFileName("*.asf");
  VtStr title;
  title.format("Skeleton (ASF) of %s", VtBaseName(amcPath).chars());
  return SelectFile(importSkeletonDialog, VtStr(), title, SelectFileOpen);
}

void MW::importAnimationCommand() {
  if (importAnimationDialog.isUncreated()) {
    importAnimationDialog.create(mainForm, "importAnimationDlg");
    VtStr start = VtMotionDir();
    if (!VtIsDirectory(start.chars()) && !projectPath.isNull()) start = VtDirName(projectPath);
    if (VtIsDirectory(start.chars())) importAnimationDialog.setDirectory(start, false);
    importAnimationDialog.setFileName("*");
  }
  const VtStr path = SelectFile(importAnimationDialog, VtStr(), "Import Animation", SelectFileOpen);
  if (!path.isNull()) importAnimationFile(path);
}
