#include "windows/motif/SelectFile.h"

#include <Xm/TextF.h>

#include <cstdio>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtTrace.h"
#include "widgets/VwExceptionDialog.h"
#include "widgets/VwFSDialog.h"
#include "widgets/VwMessageBox.h"

VtStr VtNearestExistingDirectory(const VtStr& path) {
  VtStr p = path;
  while (!p.isNull() && !VtIsDirectory(p.chars())) p = VtDirName(p);
  return p;
}

namespace {

void placeDialog(VwFSDialog& dialog, const VtStr& defaultPath, int mode) {
  if (defaultPath.isNull()) {
    VtTracef("SelectFile: default_path is null\n");
    if (mode != SelectFileOpen) return;
    VtStr dir = dialog.directory();
    VtTracef("dir=%s\n", dir.isNull() ? "" : dir.chars());
    dir = VtNearestExistingDirectory(dir);
    dialog.setDirectory(dir, false);
    dialog.selectPath(dir);
    return;
  }
  VtStr dir = VtDirName(defaultPath);
  if (mode == SelectFileOpen) dir = VtNearestExistingDirectory(dir);
  VtStr select = defaultPath;
  if (dir.isNull()) {
    dir = ".";
    select = VtStr("./") + defaultPath;
  }
  dialog.setDirectory(dir, false);
  const VtStr selectDir = VtDirName(select);
  if (!selectDir.isNull() && !VtIsDirectory(selectDir.chars()) && dialog.selectionText) {
    // The file dialog would move into the missing folder and ask at once
    // whether to create it: it lists the nearest folder instead and shows the
    // whole default path in its field (a save asks about the folder on OK).
    dialog.selectPath(VtNearestExistingDirectory(selectDir));
    dialog.show();
    dialog.selection = select;
    XmTextFieldSetString(dialog.selectionText, const_cast<char*>(select.chars()));
    return;
  }
  dialog.selectPath(select);
}

// Whether the chosen path passes the mode's check; a refusal is shown.
bool acceptable(VwFSDialog& dialog, const VtStr& path, int mode) {
  Widget over = dialog.dialogWidget();
  if (mode == SelectFileSave) {
    if (VtFileExists(path.chars()))
      return VwAskQuestionDefaultLast(over, "File exists.  Overwrite?", "Yes", "No") == 1;
    VtGlobalExceptionHandler().clear();
    if (VtCheckWritable(path, VtGlobalExceptionHandler())) return true;
    VwReportPendingError(over);
    return false;
  }
  if (VtFileIsMissing(path.chars())) {
    VwShowError(over, "File does not exist.");
    return false;
  }
  if (!VtFileExists(path.chars())) {
    VwShowError(over, "Insufficient access to read file.  Check permissions.");
    return false;
  }
  if (VtIsDirectory(path.chars())) {
    VwShowError(over, "File is a directory.");
    return false;
  }
  VtGlobalExceptionHandler().clear();
  if (VtCheckReadable(path, VtGlobalExceptionHandler())) return true;
  VwReportPendingError(over);
  return false;
}

}  // namespace

VtStr SelectFile(VwFSDialog& dialog, const VtStr& defaultPath, const VtStr& title, int mode) {
  dialog.setTitle(title);
  placeDialog(dialog, defaultPath, mode);
  for (;;) {
    const int result = dialog.runModal();
    if (result == VwDialogClose) {
      dialog.hide();
      return VtStr();
    }
    // The dialog went away during the wait: nothing will end another one.
    if (result == VwDialogWaiting) return VtStr();
    if (result != VwDialogOk) continue;
    const VtStr path = dialog.selectedPath();
    if (acceptable(dialog, path, mode)) {
      dialog.hide();
      return path;
    }
  }
}
